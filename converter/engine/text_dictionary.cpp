#include "converter/engine/text_dictionary.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <vector>

namespace tama {
namespace {

// glibc's EUC-JP-MS table is asked once per distinct byte sequence and the answers are kept,
// so decoding costs a table lookup per character instead of two iconv passes. Entries are
// filled lazily with relaxed atomics: two threads that race store the same value.
constexpr std::uint32_t kKnown = 1u << 31;
constexpr std::uint32_t kCharacter = 1u << 16;  // low 16 bits: the character
constexpr std::uint32_t kLonger = 1u << 17;     // the bytes so far start a longer sequence
constexpr std::uint32_t kBroken = 1u << 18;
constexpr char16_t kReplacement = u'\uFFFD';

std::array<std::atomic<std::uint32_t>, 0x100> singleTable{};
std::array<std::atomic<std::uint32_t>, 0x10000> pairTable{};
std::array<std::atomic<std::uint32_t>, 0x10000> tripleTable{};  // after 0x8F

std::uint32_t AskIconv(const std::uint8_t* bytes, std::size_t length) {
    struct Handle {
        iconv_t cd = iconv_open("UTF-16LE", "EUC-JP-MS");
        ~Handle() {
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    };
    thread_local Handle handle;
    if (handle.cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv lacks EUC-JP-MS");
    iconv(handle.cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes));
    std::size_t inLeft = length;
    char16_t out[4];
    char* op = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    if (iconv(handle.cd, &in, &inLeft, &op, &outLeft) != static_cast<std::size_t>(-1) &&
        inLeft == 0 && sizeof out - outLeft == sizeof(char16_t)) {
        return kKnown | kCharacter | out[0];
    }
    return kKnown | (errno == EINVAL ? kLonger : kBroken);
}

template <std::size_t N>
std::uint32_t Lookup(std::array<std::atomic<std::uint32_t>, N>& table, std::size_t index,
                     const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t entry = table[index].load(std::memory_order_relaxed);
    if (entry == 0) {
        entry = AskIconv(bytes, length);
        table[index].store(entry, std::memory_order_relaxed);
    }
    return entry;
}

bool IsEucByte(std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

// How many bytes one replacement stands for. A well-formed pair or triple that the table
// lacks goes whole, so the characters after it keep their alignment; otherwise only the first
// byte goes, so a line feed after a broken lead byte still ends its line.
std::size_t BrokenSequenceLength(const std::uint8_t* p, std::size_t left) {
    if (left >= 2 && (IsEucByte(p[0]) || p[0] == 0x8E) && IsEucByte(p[1])) return 2;
    if (left >= 3 && p[0] == 0x8F && IsEucByte(p[1]) && IsEucByte(p[2])) return 3;
    return 1;
}

}  // namespace

std::u16string DecodeEucJp(std::span<const std::uint8_t> bytes) {
    std::u16string text;
    DecodeEucJpInto(bytes, text);
    return text;
}

void DecodeEucJpInto(std::span<const std::uint8_t> bytes, std::u16string& text) {
    // No EUC-JP sequence gives more than one UTF-16 unit per byte.
    text.resize(bytes.size());
    char16_t* out = text.data();
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        std::uint32_t entry = Lookup(singleTable, p[i], p + i, 1);
        std::size_t length = 1;
        if (entry & kLonger) {
            if (i + 1 == n) {  // cut off by the end of the file
                *out++ = kReplacement;
                break;
            }
            length = 2;
            entry = Lookup(pairTable, (std::size_t{p[i]} << 8) | p[i + 1], p + i, 2);
            if (entry & kLonger) {
                if (i + 2 == n) {
                    *out++ = kReplacement;
                    break;
                }
                length = 3;
                entry = p[i] == 0x8F
                            ? Lookup(tripleTable, (std::size_t{p[i + 1]} << 8) | p[i + 2], p + i, 3)
                            : AskIconv(p + i, 3);
            }
        }
        if (entry & kCharacter) {
            const auto c = static_cast<char16_t>(entry & 0xFFFF);
            *out++ = c == u'\0' ? kReplacement : c;  // no dictionary text may hold a NUL
            i += length;
        } else {
            *out++ = kReplacement;
            i += BrokenSequenceLength(p + i, n - i);
        }
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
}

TextDictionary LoadTextDictionary(const std::string& fileName) {
    TextDictionary result;
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = {FileReadError::Kind::Open, errno};
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        result.error = S_ISDIR(info.st_mode) ? FileReadError{FileReadError::Kind::Folder, EISDIR}
                                             : FileReadError{FileReadError::Kind::Read, errno};
        ::close(fd);
        return result;
    }
    // Read into place; the file may still grow or shrink while it is read.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1);
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.error = {FileReadError::Kind::Read, errno};
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    bytes.resize(size);
    ::close(fd);
    result.bytes = std::move(bytes);
    result.loaded = true;
    return result;
}

}  // namespace tama
