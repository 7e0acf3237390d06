#pragma once

// What the editor remembers of the file it loaded or saved, to tell at the next save (or when
// the window becomes active again) whether another program has written it since.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>

namespace tama::editor {

struct FileIdentity {
    bool known = false;  // false: nothing remembered, or the file is gone or unreadable
    std::int64_t size = 0;
    std::int64_t modified = 0;  // modification time, nanoseconds since the epoch
    std::uint64_t hash = 0;     // of the bytes

    bool SameContent(const FileIdentity& other) const {
        return known == other.known && size == other.size && hash == other.hash;
    }
};

// A hash of bytes given in pieces, the same however they are split: a file read whole and the
// header and body it was written from hash alike. It takes eight bytes a step, so hashing a
// dictionary at the format's limit costs a fraction of a millisecond.
class ContentHash {
  public:
    void Add(std::span<const std::uint8_t> bytes);
    std::uint64_t Value() const;

  private:
    // Four words of 8 bytes at a time, each into a lane of its own, so that the lanes' chains
    // of multiplications run side by side: a chain of one was most of a save's hashing, done
    // three times a save over the whole file.
    static constexpr std::size_t kLanes = 4;
    static constexpr std::size_t kBlock = 8 * kLanes;
    void MixBlock(const std::uint8_t* block);

    std::array<std::uint64_t, kLanes> lanes_ = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull,
                                                0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
    std::array<std::uint8_t, kBlock> pending_{};  // the bytes of an unfinished block
    std::size_t pendingBytes_ = 0;
    std::uint64_t length_ = 0;
};

// The modification time of path, or nothing known when it cannot be looked at. Taken before
// a file is read, so a write that comes between shows as a newer time.
FileIdentity StatFile(const std::filesystem::path& path);

// identity (from StatFile) completed with the bytes that were read or written, given whole or
// as a first part and the rest (a header and a body).
FileIdentity WithBytes(FileIdentity identity, std::span<const std::uint8_t> bytes,
                       std::span<const std::uint8_t> rest = {});

// What the file at path holds now: StatFile completed with the hash of its bytes, read with a
// plain file read a piece at a time, whatever they hold. Nothing known when it is gone, not a
// regular file or cannot be read; a file too large to be a dictionary (about 2 MB) has its
// size and the hash of that much of it, so it never passes for one that was loaded.
FileIdentity IdentityOf(const std::filesystem::path& path);

// Whether the file at path still holds what remembered describes: the same size and the same
// bytes. The bytes are compared whenever the file exists, as a rewrite of the same size may
// keep the modification time (or land within one tick of it); a file that was only touched
// (same bytes, new time) counts as unchanged. A file that is gone is the same only when
// nothing was remembered either.
bool StillTheSame(const std::filesystem::path& path, const FileIdentity& remembered);

// Whether a and b name the same file: the same device and inode, so any name, hard link or
// symbolic link of it; or, where either is not there (yet), the same name once made absolute
// and its links resolved. A write to the one replaces the other.
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tama::editor
