/*
 * Opens inputs and reads them into memory under a byte limit. Open judges the descriptor it got
 * rather than the name, and leaves the InputFile with either an owned descriptor or an error.
 * ReadBoundedFile hands that descriptor and its size to ReadBoundedDescriptor, which takes the
 * size as a hint and counts the bytes itself. Reading starts at the descriptor's current position.
 */
#include "core/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/dictionary_reader.h"

namespace tama {
namespace {

FileReadError TooLargeError(std::uint64_t limit, std::uint64_t size) {
    return {FileReadError::Kind::TooLarge, 0, limit, size};
}

BoundedBytes NotRead(const FileReadError& error) {
    BoundedBytes out;
    out.error = error;
    return out;
}

}  // namespace

InputFile InputFile::Open(const std::string& fileName, std::uint64_t limit) {
    InputFile file;
    file.limit_ = limit;
    // O_NONBLOCK: opening a FIFO must not wait for a writer before fstat can refuse it.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A socket cannot be opened by name, so it fails here and never reaches the S_ISREG test
        // below.
        file.error_ = IsSocket(fileName, error)
                          ? FileReadError{FileReadError::Kind::NotRegularFile, 0}
                          : FileReadError{FileReadError::Kind::Open, error};
        return file;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        file.error_ = {FileReadError::Kind::Read, errno};
    } else if (S_ISDIR(info.st_mode)) {
        file.error_ = {FileReadError::Kind::Folder, EISDIR};
    } else if (!S_ISREG(info.st_mode)) {
        file.error_ = {FileReadError::Kind::NotRegularFile, 0};
    } else if (static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)) > limit) {
        file.error_ = TooLargeError(limit, static_cast<std::uint64_t>(info.st_size));
    } else {
        // Ownership passes to file here; the refusals above fall through to the close instead.
        file.fd_ = fd;
        file.size_ = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
        return file;
    }
    ::close(fd);
    return file;
}

// The source is left with -1, so just one of the two objects closes the descriptor.
InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      limit_(other.limit_),
      error_(other.error_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        limit_ = other.limit_;
        error_ = other.error_;
    }
    return *this;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);  // read only: nothing to report
}

BoundedBytes ReadBoundedFile(const std::string& fileName, std::uint64_t limit) {
    // Must outlive the read below, since its destructor closes the descriptor.
    const InputFile file = InputFile::Open(fileName, limit);
    if (!file.opened()) return NotRead(file.error());
    return ReadBoundedDescriptor(file.descriptor(), file.size(), limit);
}

BoundedBytes ReadBoundedDescriptor(int fd, std::uint64_t sizeHint, std::uint64_t limit) {
    if (sizeHint > limit) return NotRead(TooLargeError(limit, sizeHint));
    BoundedBytes out;
    // One byte more than expected, so that the read which meets the end has room; never more
    // than one byte past the limit, which is enough to tell that the input goes on past it.
    const std::uint64_t most = limit + 1;
    std::vector<std::uint8_t>& bytes = out.bytes;
    bytes.resize(static_cast<std::size_t>(std::min(sizeHint + 1, most)));
    std::size_t used = 0;
    for (;;) {
        // A full buffer has to grow first: a read of zero bytes returns 0, which would pass for
        // the end of the input.
        if (used == bytes.size()) {
            if (used >= most) return NotRead(TooLargeError(limit, 0));
            // With sizeHint 0 and limit 10000 the buffer goes 1, 4096, 8192, 10001; filling the
            // last means the input is too large, and its size is given as 0 because the total is
            // unknown.
            const std::uint64_t grown = std::max<std::uint64_t>(2 * std::uint64_t{used}, 4096);
            bytes.resize(static_cast<std::size_t>(std::min(grown, most)));
        }
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return NotRead({FileReadError::Kind::Read, errno});
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > limit) return NotRead(TooLargeError(limit, 0));
    bytes.resize(used);
    out.read = true;
    return out;
}

}  // namespace tama
