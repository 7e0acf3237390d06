#include "text_dictionary.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tama {
namespace {

bool IsEucByte(std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

std::size_t BrokenSequenceLength(const std::uint8_t* p, std::size_t left) {
    if (left >= 2 && (IsEucByte(p[0]) || p[0] == 0x8E) && IsEucByte(p[1])) return 2;
    if (left >= 3 && p[0] == 0x8F && IsEucByte(p[1]) && IsEucByte(p[2])) return 3;
    return 1;
}

}  // namespace

std::u16string DecodeEucJp(std::span<const std::uint8_t> bytes) {
    iconv_t cd = iconv_open("UTF-16LE", "EUC-JP-MS");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv lacks EUC-JP-MS");
    struct Closer {
        iconv_t cd;
        ~Closer() { iconv_close(cd); }
    } closer{cd};

    // EUC-JP never takes more UTF-16 units than bytes, plus room for the replacements.
    std::vector<char16_t> out(bytes.size() + 1);
    char* in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes.data()));
    std::size_t inLeft = bytes.size();
    char* op = reinterpret_cast<char*>(out.data());
    std::size_t outLeft = out.size() * sizeof(char16_t);
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &op, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) throw std::logic_error("EUC-JP decoding overran its buffer");
        // One replacement for each broken sequence, then go on. A well-formed pair or
        // triple that the table lacks is skipped whole, so the characters after it keep their
        // alignment; otherwise only the first byte goes, so a line feed after a broken lead
        // byte still ends its line. A sequence cut off by the end of the file ends the text.
        const char16_t replacement = u'\uFFFD';
        std::memcpy(op, &replacement, sizeof replacement);
        op += sizeof replacement;
        outLeft -= sizeof replacement;
        if (errno == EINVAL) break;
        const std::size_t skip =
            BrokenSequenceLength(reinterpret_cast<const std::uint8_t*>(in), inLeft);
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }

    std::u16string text(out.data(),
                        static_cast<std::size_t>(reinterpret_cast<char16_t*>(op) - out.data()));
    for (char16_t& c : text) {
        if (c == u'\0') c = u'\uFFFD';
    }
    return text;
}

TextDictionary LoadTextDictionary(const std::string& fileName) {
    TextDictionary result;
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        result.error = std::strerror(S_ISDIR(info.st_mode) ? EISDIR : errno);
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
            result.error = std::strerror(errno);
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    bytes.resize(size);
    ::close(fd);
    result.text = DecodeEucJp(bytes);
    result.loaded = true;
    return result;
}

}  // namespace tama
