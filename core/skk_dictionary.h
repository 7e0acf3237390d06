#pragma once

// SKK dictionaries: "reading /candidate/candidate/.../" lines. Only the entries without
// okurigana (okuri-nasi) become pairs: an entry whose reading ends in a latin letter after
// kana, or any entry between ";; okuri-ari entries." and ";; okuri-nasi entries.", is left out
// and counted. A candidate's annotation after ";" is dropped and counted; a candidate written
// as (concat "...") is decoded, its octal escapes (\057 for "/", \073 for ";") included; any
// other program candidate is left out. Lines starting with ";" are comments.

#include <string>
#include <string_view>

#include "core/text_formats.h"

namespace tama {

FormatReading ReadSkkDictionary(std::u16string_view text, const FormatOptions& options = {});

// The candidate as an SKK dictionary writes it: as it stands, or, when it holds a "/" or ";"
// (or would read as a program), as a (concat "...") form with those characters escaped.
std::u16string SkkCandidate(std::u16string_view word);

}  // namespace tama
