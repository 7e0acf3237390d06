#pragma once

// Opening and reading an input without letting its size decide what is allocated: a regular
// file is refused by the size fstat gives before a byte of it is read, and whatever comes in
// past that size (a file that grows, a pipe) is counted against the same limit as it comes.

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_read_error.h"

namespace tama {

// The largest text dictionary read: over a hundred times the 2,000,000 bytes of records a
// dictionary holds, room for any input they could come from (a wide encoding, comments,
// notes, repeats), and still an allocation that any machine affords.
inline constexpr std::uint64_t kMaxInputFileBytes = std::uint64_t{256} << 20;

// A file opened for reading, or why it was not. Before anything is read it refuses a folder,
// a device, FIFO or socket (which may never end, and is not waited on for a writer), and a
// regular file of more than limit bytes.
class InputFile {
  public:
    static InputFile Open(const std::string& fileName, std::uint64_t limit = kMaxInputFileBytes);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    bool opened() const { return fd_ >= 0; }
    const FileReadError& error() const { return error_; }  // when not opened
    int descriptor() const { return fd_; }
    std::uint64_t size() const { return size_; }  // as fstat gave it
    std::uint64_t limit() const { return limit_; }

  private:
    InputFile() = default;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t limit_ = 0;
    FileReadError error_;
};

// An input read whole, or why it was not (then bytes is empty).
struct BoundedBytes {
    bool read = false;
    FileReadError error;
    std::vector<std::uint8_t> bytes;
};

// Reads a regular file whole through InputFile::Open: at most limit bytes are ever held.
BoundedBytes ReadBoundedFile(const std::string& fileName, std::uint64_t limit = kMaxInputFileBytes);

// Reads an open descriptor to its end, holding room for sizeHint bytes (the size fstat gave,
// 0 for a pipe or a terminal) and growing as bytes come; refused as TooLarge unread when
// sizeHint is over limit, and once more than limit bytes have come, before they are held.
BoundedBytes ReadBoundedDescriptor(int fd, std::uint64_t sizeHint,
                                   std::uint64_t limit = kMaxInputFileBytes);

}  // namespace tama
