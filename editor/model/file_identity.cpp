#include "editor/model/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "core/dictionary_format.h"
#include "core/dictionary_reader.h"

namespace tama::editor {

namespace {

// bits must be 1 to 63, as a shift by 64 is undefined.
std::uint64_t RotateLeft(std::uint64_t v, int bits) { return (v << bits) | (v >> (64 - bits)); }

}  // namespace

namespace {

// For a given word, different states give different results: the exclusive or, the multiplication
// by an odd number and the rotation can each be undone.
std::uint64_t Mix(std::uint64_t state, std::uint64_t word) {
    return RotateLeft((state ^ word) * 0x9E3779B97F4A7C15ull, 31);
}

// memcpy permits any alignment of p, and the byte swap gives big-endian machines the same hash as
// little-endian ones.
std::uint64_t WordAt(const std::uint8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

}  // namespace

void ContentHash::MixBlock(const std::uint8_t* block) {
    for (std::size_t k = 0; k < kLanes; ++k) lanes_[k] = Mix(lanes_[k], WordAt(block + 8 * k));
}

void ContentHash::Add(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;  // its data may be null, which memcpy must not be given
    length_ += bytes.size();
    std::size_t i = 0;
    // Complete a block begun by the piece before.
    if (pendingBytes_ != 0) {
        // With 20 bytes pending, a piece of 5 only raises that to 25, while a piece of 40 gives
        // its first 12 to the block and goes on from there.
        i = std::min(bytes.size(), kBlock - pendingBytes_);
        std::memcpy(pending_.data() + pendingBytes_, bytes.data(), i);
        pendingBytes_ += i;
        if (pendingBytes_ < kBlock) return;
        MixBlock(pending_.data());
        pendingBytes_ = 0;
    }
    // From i = 0, 70 bytes give blocks at 0 and 32 and leave 6 pending.
    for (; i + kBlock <= bytes.size(); i += kBlock) MixBlock(bytes.data() + i);
    pendingBytes_ = bytes.size() - i;
    std::memcpy(pending_.data(), bytes.data() + i, pendingBytes_);
}

std::uint64_t ContentHash::Value() const {
    // The unfinished block's words, zero-padded, then the lanes in turn and the length last,
    // so that bytes that differ only in trailing zeros differ.
    std::array<std::uint64_t, kLanes> lanes = lanes_;
    std::array<std::uint8_t, kBlock> tail{};
    std::memcpy(tail.data(), pending_.data(), pendingBytes_);
    // Lanes that got no pending byte stay as they are: 10 pending bytes are mixed as two words,
    // into lanes 0 and 1.
    for (std::size_t k = 0; 8 * k < pendingBytes_; ++k)
        lanes[k] = Mix(lanes[k], WordAt(tail.data() + 8 * k));
    std::uint64_t v = lanes[0];
    for (std::size_t k = 1; k < kLanes; ++k) v = Mix(v, lanes[k]);
    v = Mix(v, 0) ^ length_;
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
    // O_NONBLOCK: a FIFO put in the file's place must not wait for a writer before fstat can
    // refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FileIdentity{};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileIdentity{};
    }
    // Hashed a piece at a time as it is read; up to one byte past the largest dictionary the
    // editor loads, which is enough to tell a larger file from any that was loaded.
    constexpr std::uint64_t kReadLimit = kHeaderBytes + kMaxReadBodyBytes + 1;
    std::array<std::uint8_t, 64 * 1024> piece{};
    ContentHash hash;
    std::uint64_t read = 0;
    while (read < kReadLimit) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), kReadLimit - read));
        const ssize_t n = ::read(fd, piece.data(), wanted);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return FileIdentity{};
        }
        if (n == 0) break;
        hash.Add(std::span<const std::uint8_t>(piece.data(), static_cast<std::size_t>(n)));
        read += static_cast<std::uint64_t>(n);
    }
    ::close(fd);  // read only: nothing to report
    FileIdentity identity = before;
    identity.size =
        std::max(static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(read));
    identity.hash = hash.Value();
    return identity;
}

bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) return true;
    // A name not there, or a link to nothing: compared as names, with what of them exists
    // resolved, so that a file written there next is the one the other names.
    std::error_code errorA;
    std::error_code errorB;
    const std::filesystem::path nameA = std::filesystem::weakly_canonical(a, errorA);
    const std::filesystem::path nameB = std::filesystem::weakly_canonical(b, errorB);
    return !errorA && !errorB && nameA == nameB;
}

bool StillTheSame(const std::filesystem::path& path, const FileIdentity& remembered) {
    return IdentityOf(path).SameContent(remembered);
}

}  // namespace tama::editor
