// Preloaded (LD_PRELOAD) into a program under test: a read of the file that the environment
// variable TAMA_TEST_FAILING_READ names ("NAME:BYTES", NAME without its folder) fails with EIO
// once BYTES of it have been read, as a read from a failing disk or a lost network folder does.
// Reads before give at most the bytes up to there. Everything else goes to the real read.

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read real = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
    const char* failing = std::getenv("TAMA_TEST_FAILING_READ");
    const char* colon = failing != nullptr ? std::strrchr(failing, ':') : nullptr;
    if (colon == nullptr) return real(fd, buffer, size);

    char link[32];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0) return real(fd, buffer, size);
    path[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    const auto nameLength = static_cast<std::size_t>(colon - failing);
    if (std::strlen(name) != nameLength || std::strncmp(name, failing, nameLength) != 0)
        return real(fd, buffer, size);

    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const auto bound = static_cast<off_t>(std::strtoll(colon + 1, nullptr, 10));
    if (at < 0 || at >= bound) {
        errno = EIO;
        return -1;
    }
    const auto left = static_cast<size_t>(bound - at);
    return real(fd, buffer, size < left ? size : left);
}
