#pragma once

// The new content of a file, written beside it and put in its place only once complete, so
// that the old file is either kept whole or replaced whole.

#include <filesystem>
#include <string>

namespace tama {

class AtomicFileWrite {
  public:
    enum class Kind {
        // A file in the target's folder that no name leads to (O_TMPFILE): a process killed
        // while writing leaves nothing behind. It gets a name only when it is put in place.
        Unnamed,
        // A hidden file beside the target, removed again on every path but a kill.
        Named,
    };
    // The step of Commit that failed.
    enum class Step { None, Close, Replace };

    // Opens the new file in target's folder. Unnamed falls back to Named where the folder's
    // file system, or a missing /proc, does not allow it. fd() is -1 and error() the errno
    // when no file could be made.
    explicit AtomicFileWrite(const std::filesystem::path& target, Kind preferred = Kind::Unnamed);
    ~AtomicFileWrite();
    AtomicFileWrite(const AtomicFileWrite&) = delete;
    AtomicFileWrite& operator=(const AtomicFileWrite&) = delete;

    int fd() const { return fd_; }
    int error() const { return error_; }
    Kind kind() const { return kind_; }

    // Closes the file and renames it over the target; an unnamed file is linked in first under
    // a short hidden name. On failure, errno tells why and the file is removed when the object
    // goes; the target is untouched.
    Step Commit();

    // Closes the file and puts it under the target's name only where no file stands there yet
    // (Replace with EEXIST otherwise), leaving no other name: what stands there is never lost.
    Step CommitAsNew();

  private:
    bool LinkIn();

    std::filesystem::path target_;
    std::string name_;  // the hidden name, once the file has one
    int fd_ = -1;
    int error_ = 0;
    Kind kind_ = Kind::Unnamed;
    bool committed_ = false;
};

// The folder that holds file, where its new content is written: "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& file);

// The hidden names are this prefix and six random characters, short enough that a target
// whose own name has the longest length a folder allows still has a temporary name.
inline constexpr char kTemporaryNamePrefix[] = ".tama-";

}  // namespace tama
