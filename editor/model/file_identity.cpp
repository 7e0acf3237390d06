#include "editor/model/file_identity.h"

#include <sys/stat.h>

#include <bit>
#include <cstring>

#include "core/dictionary_reader.h"

namespace tama::editor {

namespace {

std::uint64_t RotateLeft(std::uint64_t v, int bits) { return (v << bits) | (v >> (64 - bits)); }

}  // namespace

void ContentHash::Mix(std::uint64_t word) {
    state_ = RotateLeft((state_ ^ word) * 0x9E3779B97F4A7C15ull, 31);
}

void ContentHash::Add(std::span<const std::uint8_t> bytes) {
    length_ += bytes.size();
    std::size_t i = 0;
    // Complete a word begun by the piece before.
    for (; pendingBytes_ != 0 && i < bytes.size(); ++i) {
        pending_ |= std::uint64_t{bytes[i]} << (8 * pendingBytes_);
        if (++pendingBytes_ == 8) {
            Mix(pending_);
            pending_ = 0;
            pendingBytes_ = 0;
        }
    }
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        Mix(word);
    }
    for (; i < bytes.size(); ++i) pending_ |= std::uint64_t{bytes[i]} << (8 * pendingBytes_++);
}

std::uint64_t ContentHash::Value() const {
    // The tail and the length go in last, so bytes that differ only in trailing zeros differ.
    std::uint64_t v = RotateLeft((state_ ^ pending_) * 0x9E3779B97F4A7C15ull, 31) ^ length_;
    v ^= v >> 33;
    v *= 0xFF51AFD7ED558CCDull;
    v ^= v >> 33;
    return v;
}

FileIdentity StatFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return FileIdentity{};
    FileIdentity identity;
    identity.known = true;
    identity.size = static_cast<std::int64_t>(info.st_size);
    identity.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                        static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return identity;
}

FileIdentity WithBytes(FileIdentity identity, std::span<const std::uint8_t> bytes,
                       std::span<const std::uint8_t> rest) {
    if (!identity.known) return identity;
    identity.size = static_cast<std::int64_t>(bytes.size() + rest.size());
    ContentHash hash;
    hash.Add(bytes);
    hash.Add(rest);
    identity.hash = hash.Value();
    return identity;
}

FileIdentity IdentityOf(const std::filesystem::path& path) {
    const FileIdentity before = StatFile(path);
    if (!before.known) return before;
    const DictionaryFileRead file = ReadDictionaryFileBytes(path);
    switch (file.status) {
        case DictionaryFileRead::Status::Read:
            return WithBytes(before, file.bytes);
        case DictionaryFileRead::Status::BodyTooLarge: {
            FileIdentity identity = WithBytes(before, file.bytes);
            identity.size = file.fileSize;
            return identity;
        }
        case DictionaryFileRead::Status::SystemError:
        case DictionaryFileRead::Status::NotRegularFile:
            break;
    }
    return FileIdentity{};
}

bool StillTheSame(const std::filesystem::path& path, const FileIdentity& remembered) {
    return IdentityOf(path).SameContent(remembered);
}

}  // namespace tama::editor
