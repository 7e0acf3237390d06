#include "core/write_backup.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/file_calls.h"
#include "core/file_writer.h"

namespace tama {

namespace {

// The target as the writer writes it: links followed, absolute.
std::filesystem::path Resolved(const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
    if (error) resolved = std::filesystem::absolute(target, error).lexically_normal();
    return error ? target : resolved;
}

// One file name that stands for a whole path: "/" and "%" written as their %XX forms.
std::string EscapedPath(const std::string& path) {
    std::string name;
    name.reserve(path.size() + 16);
    for (const char c : path) {
        if (c == '%') {
            name += "%25";
        } else if (c == '/') {
            name += "%2F";
        } else {
            name += c;
        }
    }
    return name;
}

// Whether a backup of target stands at place: a regular file that this user, root or the
// target's owner made. In a folder that others may write too (/tmp), a file someone else put
// under the name is not taken for the old bytes, nor offered to be put back.
bool IsBackupAt(const std::filesystem::path& place, const std::filesystem::path& target) {
    struct stat info {};
    if (::lstat(place.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    struct stat file {};
    return info.st_uid == ::geteuid() || info.st_uid == 0 ||
           (::stat(target.c_str(), &file) == 0 && info.st_uid == file.st_uid);
}

// The whole of a backup, which is never larger than a file that is written in place.
bool ReadBackup(const std::filesystem::path& backup, std::vector<std::uint8_t>& bytes) {
    const int fd = CurrentFileCalls().open(backup.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return false;
    struct stat info {};
    bool read = ::fstat(fd, &info) == 0;
    if (read && (!S_ISREG(info.st_mode) || info.st_size > kInPlaceLimitBytes)) {
        errno = S_ISREG(info.st_mode) ? EFBIG : EINVAL;
        read = false;
    }
    if (read) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (read && done < bytes.size()) {
            const ssize_t n = CurrentFileCalls().pread(fd, bytes.data() + done, bytes.size() - done,
                                                       static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = EIO;  // cut meanwhile: not the whole of the old bytes
                read = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return read;
}

}  // namespace

std::filesystem::path StateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::filesystem::path base;
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            const passwd* user = ::getpwuid(::geteuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/') return {};
        base = std::filesystem::path(home) / ".local" / "state";
    }
    return base / "tama-dictionary-tools";
}

BackupPlaces BackupPlacesOf(const std::filesystem::path& target) {
    const std::filesystem::path resolved = Resolved(target);
    BackupPlaces places;
    places.beside = FolderOf(resolved) / ("." + resolved.filename().string() + kBackupSuffix);
    const std::filesystem::path state = StateFolder();
    if (!state.empty())
        places.inStateFolder = state / (EscapedPath(resolved.string()) + kBackupSuffix);
    return places;
}

std::optional<std::filesystem::path> LeftoverBackupOf(const std::filesystem::path& target) {
    const BackupPlaces places = BackupPlacesOf(target);
    for (const std::filesystem::path& place : {places.beside, places.inStateFolder}) {
        if (!place.empty() && IsBackupAt(place, target)) return place;
    }
    return std::nullopt;
}

int RestoreFromBackup(const std::filesystem::path& target, const std::filesystem::path& backup) {
    std::vector<std::uint8_t> old;
    if (!ReadBackup(backup, old)) return errno;
    // Not through a link put under the name since: the bytes go into the file itself.
    const std::filesystem::path path = Resolved(target);
    const int fd =
        CurrentFileCalls().open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return errno;
    struct stat info {};
    bool restored = ::fstat(fd, &info) == 0;
    if (restored && !S_ISREG(info.st_mode)) {
        errno = EINVAL;
        restored = false;
    }
    restored = restored && WriteAllAt(fd, old.data(), old.size(), 0) &&
               CurrentFileCalls().ftruncate(fd, static_cast<off_t>(old.size())) == 0 &&
               FsyncRetryingInterrupts(fd) == 0;
    const int error = restored ? 0 : errno;
    if (CurrentFileCalls().close(fd) != 0 && restored) return errno;
    if (!restored) return error;
    // Only now is the backup no longer the one whole copy.
    if (CurrentFileCalls().unlink(backup.c_str()) != 0 && errno != ENOENT) return errno;
    const int folder = ::open(FolderOf(backup).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        FsyncRetryingInterrupts(folder);
        ::close(folder);
    }
    return 0;
}

}  // namespace tama
