#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <utility>

#include "core/file_calls.h"

namespace tama {

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

namespace {

std::string RandomName(const std::filesystem::path& folder) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uint8_t random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // No entropy to be had: the process and the clock still keep two writers apart, and a
        // taken name is tried again anyway.
        const auto seed = static_cast<std::uint64_t>(::getpid()) * 2654435761u ^
                          static_cast<std::uint64_t>(::time(nullptr));
        for (std::size_t i = 0; i < sizeof random; ++i)
            random[i] = static_cast<std::uint8_t>(seed >> (8 * i));
    }
    std::string name = kTemporaryNamePrefix;
    // The - 1 leaves out the array's closing NUL, so 62 letters remain: a byte of 65 gives 65 % 62
    // = 3, the letter D.
    for (const std::uint8_t r : random) name.push_back(kLetters[r % (sizeof kLetters - 1)]);
    return (folder / name).string();
}

}  // namespace

AtomicFileWrite::AtomicFileWrite(const std::filesystem::path& target, Kind preferred)
    : target_(target) {
    const std::filesystem::path folder = FolderOf(target);
    // Linking an unnamed file in goes through /proc/self/fd, which every process may use; the
    // AT_EMPTY_PATH way needs a capability.
    if (preferred == Kind::Unnamed && ::access("/proc/self/fd", X_OK) == 0) {
        fd_ = CurrentFileCalls().open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            kind_ = Kind::Unnamed;
            return;
        }
    }
    kind_ = Kind::Named;
    name_ = (folder / (std::string(kTemporaryNamePrefix) + "XXXXXX")).string();
    fd_ = CurrentFileCalls().mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        // No file was made, so the name must not stay behind for the destructor to unlink.
        name_.clear();
    }
}

AtomicFileWrite::~AtomicFileWrite() {
    const int saved = errno;  // the caller may still be about to read why something failed
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !name_.empty()) CurrentFileCalls().unlink(name_.c_str());
    errno = saved;
}

bool AtomicFileWrite::LinkIn() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const std::filesystem::path folder = FolderOf(target_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = RandomName(folder);
        // linkat does not replace an existing file, so the new one can't be linked straight over
        // the target and needs a hidden name first. Only a taken name (EEXIST) leads to another
        // attempt.
        if (CurrentFileCalls().linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(),
                                      AT_SYMLINK_FOLLOW) == 0) {
            name_ = std::move(name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

AtomicFileWrite::Step AtomicFileWrite::Commit() {
    // This has to come before the close, since a nameless file vanishes with its last descriptor.
    if (kind_ == Kind::Unnamed && !LinkIn()) return Step::Replace;
    const int fd = fd_;
    // Reset first, so that the destructor doesn't close the same number again even when this close
    // fails.
    fd_ = -1;
    if (CurrentFileCalls().close(fd) != 0) return Step::Close;
    if (CurrentFileCalls().rename(name_.c_str(), target_.c_str()) != 0) return Step::Replace;
    committed_ = true;
    return Step::None;
}

AtomicFileWrite::Step AtomicFileWrite::CommitAsNew() {
    // A link, unlike a rename, fails where the name is taken.
    if (kind_ == Kind::Unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (CurrentFileCalls().linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(),
                                      AT_SYMLINK_FOLLOW) != 0)
            return Step::Replace;
    }
    const int fd = std::exchange(fd_, -1);
    if (CurrentFileCalls().close(fd) != 0) {
        const int error = errno;
        if (kind_ == Kind::Unnamed) CurrentFileCalls().unlink(target_.c_str());
        errno = error;
        return Step::Close;
    }
    if (kind_ == Kind::Named &&
        CurrentFileCalls().linkat(AT_FDCWD, name_.c_str(), AT_FDCWD, target_.c_str(), 0) != 0)
        return Step::Replace;
    // The hidden name goes when the object does.
    return Step::None;
}

}  // namespace tama
