#pragma once

// SKK dictionaries: "reading /candidate/candidate/.../" lines. Only the entries without
// okurigana (okuri-nasi) become pairs: an entry whose reading is kana followed by one ASCII
// letter is left out and counted, wherever it stands (the section comments are not trusted:
// files are merged and shuffled), and so are prefix and suffix entries ("お>", ">さん") and
// numeric templates ("#" in the reading), which are no words of their own. A candidate's annotation
// after ";" is dropped and counted; a candidate written as (concat "...") is decoded, its octal
// escapes (\057 for "/", \073 for ";") included; any other program candidate is left out. Lines
// starting with ";" are comments.

#include <span>
#include <string>
#include <string_view>

#include "core/formats/text_encoding.h"
#include "core/formats/text_formats.h"

namespace tama {

FormatReading ReadSkkDictionary(std::u16string_view text, const FormatOptions& options = {});

// The candidate as an SKK dictionary writes it: as it stands, or, when it holds a "/" or ";"
// (or would read as a program), as a (concat "...") form with those characters escaped.
std::u16string SkkCandidate(std::u16string_view word);

// An okuri-nasi dictionary: a comment naming the encoding and the section, then one line per
// reading in ascending order of its bytes in the encoding (as skkdic-sort sorts, so that SKK's
// bisection finds each), its words in the entries' order, each as SkkCandidate
// writes it. A reading that is empty, holds a blank, "/" or a line break, starts with ";" or
// would read back as okuri-ari, an affix or a numeric template, and an empty word, cannot be
// carried: left out, with a warning.
FormatWrite WriteSkkDictionary(std::span<const FormatEntry> entries,
                               CharacterEncoding encoding = CharacterEncoding::EucJp);

}  // namespace tama
