#include "core/input_content.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "core/bounded_read.h"
#include "core/dictionary_reader.h"
#include "core/formats/text_encoding.h"

namespace tama {
namespace {

struct Magic {
    std::string_view bytes;
    FileReadError::Content content;
};

constexpr std::array<Magic, 9> kMagics = {{
    {"KAKASI", FileReadError::Content::KakasiDictionary},
    {"MAG#", FileReadError::Content::CannaDictionary},
    {"\x1F\x8B", FileReadError::Content::Compressed},
    {"BZh", FileReadError::Content::Compressed},
    {std::string_view("\xFD"
                      "7zXZ\0",
                      6),
     FileReadError::Content::Compressed},
    {"\x28\xB5\x2F\xFD", FileReadError::Content::Compressed},
    {"PK\x03\x04", FileReadError::Content::Compressed},
    {"\x7F"
     "ELF",
     FileReadError::Content::Program},
    {"\xCA\xFE\xBA\xBE", FileReadError::Content::Program},
}};

// Zero bytes a text may hold by mistake before it is taken for something else.
constexpr std::size_t kZeroBytesTolerated = 3;

}  // namespace

std::optional<FileReadError::Content> NotTextContent(std::span<const std::uint8_t> head) {
    const std::string_view start(reinterpret_cast<const char*>(head.data()), head.size());
    for (const Magic& magic : kMagics) {
        if (start.starts_with(magic.bytes)) return magic.content;
    }
    // UTF-16 has zero bytes in its ASCII: those are text.
    const auto zeros = static_cast<std::size_t>(std::count(head.begin(), head.end(), 0));
    if (zeros <= kZeroBytesTolerated || Utf16ByZeroBytes(head)) return std::nullopt;
    return FileReadError::Content::ZeroBytes;
}

InputLook LookAtInput(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
    if (HasDictionaryHeader(head, fileSize)) return {InputContent::Dictionary, {}};
    if (const auto content = NotTextContent(head)) return {InputContent::NotText, *content};
    return {};
}

std::optional<InputLook> LookAtFile(const std::string& fileName) {
    // Only the head is read, so no limit on the file's size: our own lines are read at any
    // size, and a file of zeros past the limit of a file read whole is still no text.
    const InputFile file = InputFile::Open(fileName, std::numeric_limits<std::uint64_t>::max());
    if (!file.opened()) return std::nullopt;
    std::vector<std::uint8_t> head(kInputHeadBytes);
    std::size_t used = 0;
    while (used < head.size()) {
        const ssize_t n = ::pread(file.descriptor(), head.data() + used, head.size() - used,
                                  static_cast<off_t>(used));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    head.resize(used);
    return LookAtInput(head, file.size());
}

}  // namespace tama
