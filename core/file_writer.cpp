#include "core/file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <future>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/atomic_file.h"
#include "core/file_calls.h"
#include "core/write_backup.h"

namespace tama {

namespace {

using Failure = WriteResult::Failure;

WriteResult Failed(Failure failure, int errorNumber) {
    return WriteResult{WriteResult::Status::Failed, failure, errorNumber};
}

const WriteResult kStopped{WriteResult::Status::Stopped, Failure::None, 0};
const WriteResult kWritten{WriteResult::Status::Written, Failure::None, 0};

// Ignores a signal for the length of a scope.
class IgnoredSignal {
  public:
    explicit IgnoredSignal(int signal) : signal_(signal) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        restore_ = ::sigaction(signal_, &ignore, &previous_) == 0;
    }
    ~IgnoredSignal() {
        if (restore_) ::sigaction(signal_, &previous_, nullptr);
    }
    IgnoredSignal(const IgnoredSignal&) = delete;
    IgnoredSignal& operator=(const IgnoredSignal&) = delete;

  private:
    int signal_;
    struct sigaction previous_ {};
    bool restore_ = false;
};

// Forces fd's data to the disk as FsyncRetryingInterrupts does, errno included. With a wait,
// the flush runs on a thread of its own while this thread calls wait until it is done; the
// thread has ended when this returns, also when wait throws.
int Flush(int fd, const FlushWait& wait) {
    if (!wait) return FsyncRetryingInterrupts(fd);
    struct Outcome {
        int result;
        int error;
    };
    std::future<Outcome> flushed;
    try {
        flushed = std::async(std::launch::async, [fd] {
            const int r = FsyncRetryingInterrupts(fd);
            return Outcome{r, r == 0 ? 0 : errno};
        });
    } catch (...) {
        // No thread or no memory for one to be had: the flush waits here.
        return FsyncRetryingInterrupts(fd);
    }
    while (flushed.wait_for(kFlushWaitInterval) != std::future_status::ready) wait();
    const Outcome outcome = flushed.get();
    errno = outcome.error;
    return outcome.result;
}

// Gives the new file the old one's permissions and, where allowed, its owner; a new file gets
// what the umask leaves of 0666, as any newly created file would.
bool TakeOverAttributes(int fd, const std::filesystem::path& target) {
    struct stat existing {};
    if (CurrentFileCalls().stat(target.c_str(), &existing) == 0) {
        // Only root may give a file away; for anyone else it stays theirs, which loses nothing.
        const int ignored = ::fchown(fd, existing.st_uid, existing.st_gid);
        (void)ignored;
        return CurrentFileCalls().fchmod(fd, existing.st_mode & 07777) == 0;
    }
    const mode_t mask = CurrentFileCalls().umask(0);
    CurrentFileCalls().umask(mask);
    return CurrentFileCalls().fchmod(fd, 0666 & ~mask) == 0;
}

// Why the file at path must not be replaced, if it must not. A name where nothing stands yet
// is fine, and so is one that cannot be looked at: creating the temporary file tells why.
std::optional<WriteResult> RefusalOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    if (S_ISLNK(info.st_mode) && CurrentFileCalls().stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
            return Failed(Failure::DanglingLink, errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) return Failed(Failure::NotRegularFile, 0);
    // Renaming over a file needs only the folder's permission, so the file's own is asked here.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return Failed(Failure::ReadOnly, errno);
    } else if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        // Root passes the access test for every file; a file that no one may write is
        // read-only for root too.
        return Failed(Failure::ReadOnly, 0);
    }
    return std::nullopt;
}

// A symbolic link stays a link: its target is the file replaced.
std::filesystem::path FileToReplace(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target;
}

// Makes the rename itself durable; a failure here cannot undo it, so it is not reported. The
// file counts as written by then, so not even the wait may fail it: what it throws is dropped.
void SyncFolder(const std::filesystem::path& folder, const FlushWait& wait) noexcept {
    const int fd = CurrentFileCalls().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    try {
        Flush(fd, wait);
    } catch (...) {
    }
    ::close(fd);
}

// An exclusive advisory lock on the target's folder, held from just before the last question
// to the caller until the file is in place. It is on the folder rather than on the file: the
// rename puts a new file under the name, so a save that waited on the old file's lock would
// then go on beside one that locked the new file; a file not yet made has nothing to lock; and
// the folder needs no lock file that a killed process would leave behind. Where the folder
// cannot be opened or locked (no read permission, a network file system without flock), the
// write goes on unlocked, as before there was a lock.
//
// Another program's lock is waited for by asking again every kLockWaitInterval, with wait
// called in between: a blocking flock would hold the thread, its window and its stop requests
// for as long as the other program takes.
class FolderLock {
  public:
    FolderLock(const std::filesystem::path& folder, const LockWait& wait) {
        fd_ = CurrentFileCalls().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        struct stat info {};
        if (fd_ < 0 || CurrentFileCalls().fstat(fd_, &info) != 0) {
            Release();
            return;
        }
        id_ = {info.st_dev, info.st_ino};
        // flock locks belong to the open file, so a second lock taken by the thread that holds
        // one would wait for itself for ever.
        if (std::find(Held().begin(), Held().end(), id_) != Held().end()) {
            error_ = EDEADLK;
            Release();
            return;
        }
        for (;;) {
            if (CurrentFileCalls().flock(fd_, wait ? LOCK_EX | LOCK_NB : LOCK_EX) == 0) break;
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK || !wait) {
                Release();
                return;
            }
            if (!wait()) {
                stopped_ = true;
                Release();
                return;
            }
            std::this_thread::sleep_for(kLockWaitInterval);
        }
        Held().push_back(id_);
    }
    ~FolderLock() {
        if (fd_ < 0) return;
        std::erase(Held(), id_);
        Release();  // closing the folder releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // EDEADLK when this thread holds the folder's lock already; 0 otherwise.
    int error() const { return error_; }
    // The wait for another program's lock said to give up: nothing may be changed.
    bool stopped() const { return stopped_; }

  private:
    using Id = std::pair<dev_t, ino_t>;
    static std::vector<Id>& Held() {
        thread_local std::vector<Id> held;
        return held;
    }
    void Release() {
        const int saved = errno;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        errno = saved;
    }

    int fd_ = -1;
    Id id_{};
    int error_ = 0;
    bool stopped_ = false;
};

// The whole file at fd, of size bytes, into memory.
bool ReadAllAt(int fd, std::vector<std::uint8_t>& bytes, std::size_t size) {
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = CurrentFileCalls().pread(fd, bytes.data() + done, size - done,
                                                   static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            // Shorter than fstat said: another program cut it meanwhile.
            bytes.resize(done);
            return true;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The copy of the old bytes that a write in place keeps on the disk while it overwrites them.
class Backup {
  public:
    Backup() = default;
    ~Backup() = default;
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;

    // Writes old to a new backup of target and makes it durable; nullopt when it is there.
    std::optional<WriteResult> Make(const std::filesystem::path& target,
                                    std::span<const std::uint8_t> old, const FlushWait& wait) {
        const BackupPlaces places = BackupPlacesOf(target);
        // What an earlier write left is the one copy of what the file held before it.
        if (auto left = LeftoverBackupOf(target)) return Left(*left);
        std::filesystem::path place = places.beside;
        int error = MakeAt(place, old, wait);
        // A folder closed to the user, a name too long for one more suffix, one that another
        // user's file took (no backup of ours, as LeftoverBackupOf found), or a file system
        // without room, where the state folder may have some.
        if ((error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG ||
             error == EEXIST || error == ENOSPC || error == EDQUOT) &&
            !places.inStateFolder.empty()) {
            place = places.inStateFolder;
            std::error_code ignored;
            std::filesystem::create_directories(FolderOf(FolderOf(place)), ignored);
            // The old bytes are the user's: the folder is for no one else's eyes.
            ::mkdir(FolderOf(place).c_str(), 0700);
            error = MakeAt(place, old, wait);
        }
        if (error == EEXIST) return Left(place);
        if (error != 0) return Failed(Failure::NoBackup, error);
        return std::nullopt;
    }

    // Once the new bytes are on the disk, or the old ones are back.
    void Remove(const FlushWait& wait) {
        if (path_.empty()) return;
        if (CurrentFileCalls().unlink(path_.c_str()) == 0) SyncFolder(FolderOf(path_), wait);
        path_.clear();
    }

    const std::filesystem::path& path() const { return path_; }

  private:
    static WriteResult Left(const std::filesystem::path& backup) {
        WriteResult result = Failed(Failure::BackupLeft, 0);
        result.backup = backup;
        return result;
    }

    // 0 or the errno of the step that failed; EEXIST when a file stands at place.
    int MakeAt(const std::filesystem::path& place, std::span<const std::uint8_t> old,
               const FlushWait& wait) {
        AtomicFileWrite file(place);
        if (file.fd() < 0) return file.error();
        if (!WriteAll(file.fd(), old.data(), old.size()) || Flush(file.fd(), wait) != 0)
            return errno;
        if (file.CommitAsNew() != AtomicFileWrite::Step::None) return errno;
        path_ = place;
        SyncFolder(FolderOf(place), wait);
        return 0;
    }

    std::filesystem::path path_;
};

// Writes the content over the file itself, once a copy of its old bytes is on the disk. Every
// failure or stop after the first changed byte puts the old bytes back.
class InPlaceWrite {
  public:
    // checked: the file as looked at before, which the one opened must be.
    InPlaceWrite(const std::filesystem::path& path, const FileContent& content,
                 const struct stat& checked)
        : path_(path), content_(content), checked_(checked) {}
    ~InPlaceWrite() {
        if (fd_ >= 0) ::close(fd_);
    }
    InPlaceWrite(const InPlaceWrite&) = delete;
    InPlaceWrite& operator=(const InPlaceWrite&) = delete;

    WriteResult Run(const WriteProgress& progress, const ReplaceQuestion& replaceNow,
                    const FlushWait& whileFlushing, const LockWait& whileLocked) {
        whileFlushing_ = whileFlushing;
        // O_NONBLOCK: something put under the name since it was looked at must not make the
        // open wait; O_NOFOLLOW: nor may a link put there lead the bytes into another file.
        fd_ = OpenChecked();
        if (fd_ < 0) return Failed(errno == ELOOP ? Failure::FileSwapped : Failure::Write, errno);
        // Locked before the old bytes are read: what is put back after a failure must be what
        // another save may have written just before.
        const FolderLock lock(FolderOf(path_), whileLocked);
        if (lock.stopped()) return kStopped;
        if (lock.error() != 0) return Failed(Failure::Write, lock.error());
        struct stat info {};
        if (CurrentFileCalls().fstat(fd_, &info) != 0) return Failed(Failure::Write, errno);
        if (!IsTheCheckedFile(fd_)) return Failed(Failure::FileSwapped, 0);
        if (!S_ISREG(info.st_mode)) return Failed(Failure::NotRegularFile, 0);
        if (!ReadAllAt(fd_, old_, static_cast<std::size_t>(info.st_size)))
            return Failed(Failure::Write, errno);

        // Asked while the file is as it was: the question may look at it.
        if (replaceNow && !replaceNow()) return kStopped;
        if (auto refused = backup_.Make(path_, old_, whileFlushing)) return *refused;
        const std::size_t newSize = content_.lead.size() + content_.bytes.size();
        // Room for the whole new content first, so a full disk fails before a byte changes.
        // It may make the file longer, which is all there is to undo until the first write.
        if (newSize > 0) {
            const int error = CurrentFileCalls().fallocate(fd_, 0, static_cast<off_t>(newSize));
            if (error != 0) return Undo(Failed(Failure::Write, error));
        }

        overwritten_ = true;
        if (!WriteAllAt(fd_, content_.lead.data(), content_.lead.size(), 0))
            return Undo(Failed(Failure::Write, errno));
        const std::span<const std::uint8_t> bytes = content_.bytes;
        const auto last = static_cast<std::int32_t>(bytes.size()) - 1;
        constexpr auto kPiece = static_cast<std::size_t>(kWritePieceBytes);
        for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
            const std::size_t size = std::min(kPiece, bytes.size() - at);
            if (!WriteAllAt(fd_, bytes.data() + at, size,
                            static_cast<off_t>(content_.lead.size() + at)))
                return Undo(Failed(Failure::Write, errno));
            if (progress && !progress(static_cast<std::int32_t>(at + size) - 1, last))
                return Undo(kStopped);
        }
        if (CurrentFileCalls().ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
            return Undo(Failed(Failure::Write, errno));
        if (Flush(fd_, whileFlushing) != 0) return Undo(Failed(Failure::Flush, errno));
        const int fd = std::exchange(fd_, -1);
        if (CurrentFileCalls().close(fd) != 0) {
            const int error = errno;
            // The flush went through, so the new bytes are most likely there; the caller is
            // told of a failure, so the file must hold what it held before.
            fd_ = OpenChecked();
            if (fd_ >= 0 && !IsTheCheckedFile(fd_)) ::close(std::exchange(fd_, -1));
            return Undo(Failed(Failure::Close, error));
        }
        backup_.Remove(whileFlushing);
        return kWritten;
    }

  private:
    // The file at path_ opened for writing, or -1 with errno (ELOOP for a link).
    int OpenChecked() const {
        return CurrentFileCalls().open(path_.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC,
                                       0);
    }

    bool IsTheCheckedFile(int fd) const {
        struct stat info {};
        return CurrentFileCalls().fstat(fd, &info) == 0 && info.st_dev == checked_.st_dev &&
               info.st_ino == checked_.st_ino;
    }

    // Puts the old bytes back (before the first write, only the old size) and returns result.
    // Whether they are back is read from the file itself, so a flush that failed after the
    // bytes went back does not call a sound file damaged: the backup goes only then.
    WriteResult Undo(WriteResult result) {
        const int saved = errno;
        if (fd_ >= 0) {
            if (overwritten_) WriteAllAt(fd_, old_.data(), old_.size(), 0);
            if (CurrentFileCalls().ftruncate(fd_, static_cast<off_t>(old_.size())) == 0 &&
                overwritten_)
                FsyncRetryingInterrupts(fd_);
        }
        std::vector<std::uint8_t> now;
        const bool restored = fd_ >= 0 && ReadAllAt(fd_, now, old_.size() + 1) && now == old_;
        result.oldFileLost = !restored;
        if (restored) {
            backup_.Remove(whileFlushing_);
        } else {
            result.backup = backup_.path();
        }
        errno = saved;
        return result;
    }

    std::filesystem::path path_;
    FileContent content_;
    struct stat checked_ {};
    FlushWait whileFlushing_;
    int fd_ = -1;
    std::vector<std::uint8_t> old_;
    Backup backup_;
    bool overwritten_ = false;  // a byte of the new content may have reached the file
};

}  // namespace

namespace {

// The lead, then the bytes in pieces with progress after each: Written, Stopped, or a failed
// write with its errno.
WriteResult WriteContent(int fd, const FileContent& content, const WriteProgress& progress) {
    if (!WriteAll(fd, content.lead.data(), content.lead.size()))
        return Failed(Failure::Write, errno);
    const std::span<const std::uint8_t> bytes = content.bytes;
    const auto last = static_cast<std::int32_t>(bytes.size()) - 1;
    constexpr auto kPiece = static_cast<std::size_t>(kWritePieceBytes);
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        const std::size_t size = std::min(kPiece, bytes.size() - at);
        if (!WriteAll(fd, bytes.data() + at, size)) return Failed(Failure::Write, errno);
        if (progress && !progress(static_cast<std::int32_t>(at + size) - 1, last)) return kStopped;
    }
    return kWritten;
}

}  // namespace

WriteResult WriteFileSafely(const std::filesystem::path& givenPath, const FileContent& content,
                            const WriteProgress& progress, const ReplaceQuestion& replaceNow,
                            const FlushWait& whileFlushing, const LockWait& whileLocked) {
    // No file can be made under an empty name, as opening it would say; a temporary file
    // must not appear in the working directory meanwhile.
    if (givenPath.empty()) return Failed(Failure::CreateTemporary, ENOENT);
    if (auto refusal = RefusalOf(givenPath)) return *refusal;
    const std::filesystem::path path = FileToReplace(givenPath);

    // A file-size limit would otherwise kill the process with SIGXFSZ half-way through.
    const IgnoredSignal fileSizeLimit(SIGXFSZ);
    struct stat existing {};
    const bool exists = CurrentFileCalls().stat(path.c_str(), &existing) == 0 &&
                        S_ISREG(existing.st_mode) && existing.st_size <= kInPlaceLimitBytes;
    // A rename would leave the other names with the old bytes.
    if (exists && existing.st_nlink > 1)
        return InPlaceWrite(path, content, existing)
            .Run(progress, replaceNow, whileFlushing, whileLocked);

    AtomicFileWrite file(path);
    if (file.fd() < 0) {
        const int error = file.error();
        // The folder is closed to the user, the file is not (it passed the refusals).
        if (exists && (error == EACCES || error == EPERM || error == EROFS))
            return InPlaceWrite(path, content, existing)
                .Run(progress, replaceNow, whileFlushing, whileLocked);
        return Failed(Failure::CreateTemporary, error);
    }

    if (WriteResult written = WriteContent(file.fd(), content, progress); !written.ok())
        return written;

    if (!TakeOverAttributes(file.fd(), path)) return Failed(Failure::SetPermissions, errno);
    if (Flush(file.fd(), whileFlushing) != 0) return Failed(Failure::Flush, errno);
    {
        const FolderLock lock(FolderOf(path), whileLocked);
        if (lock.stopped()) return kStopped;
        if (lock.error() != 0) return Failed(Failure::Rename, lock.error());
        // The flush can take long; a stop asked meanwhile still keeps the old file.
        if (replaceNow && !replaceNow()) return kStopped;
        // Nothing after the rename may fail, not even for memory: the file counts as written.
        switch (file.Commit()) {
            case AtomicFileWrite::Step::Close:
                return Failed(Failure::Close, errno);
            case AtomicFileWrite::Step::Replace:
                return Failed(Failure::Rename, errno);
            case AtomicFileWrite::Step::None:
                break;
        }
    }
    SyncFolder(FolderOf(path), whileFlushing);
    return kWritten;
}

WriteResult WriteStream(int fd, const FileContent& content, const WriteProgress& progress) {
    const IgnoredSignal fileSizeLimit(SIGXFSZ);
    return WriteContent(fd, content, progress);
}

}  // namespace tama
