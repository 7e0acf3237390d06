#pragma once

// What an input is, told by its first bytes before anything of it is decoded: our own binary
// dictionary (by a header that fits the file's size, whatever the file is called), text, or
// something that is no text in any encoding (zero bytes out of UTF-16's pattern, the magic of
// a binary dictionary, an archive or a program), which no text reader should turn into pairs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/file_read_error.h"

namespace tama {

// How much of an input is looked at: the head of the file.
inline constexpr std::size_t kInputHeadBytes = 4096;

// Why the head is no text, or nothing when it may be.
std::optional<FileReadError::Content> NotTextContent(std::span<const std::uint8_t> head);

// Dictionary: HasDictionaryHeader (core/dictionary_reader.h).
enum class InputContent { Text, Dictionary, NotText };

struct InputLook {
    InputContent content = InputContent::Text;
    FileReadError::Content notText = FileReadError::Content::ZeroBytes;  // for NotText
};

InputLook LookAtInput(std::span<const std::uint8_t> head, std::uint64_t fileSize);

// Opens a regular file and looks at its head; nothing when it cannot be opened or read (its
// reader then says why, as it always has).
std::optional<InputLook> LookAtFile(const std::string& fileName);

}  // namespace tama
