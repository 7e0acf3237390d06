#pragma once

// The one writer of the files these programs make for the user (a dictionary, an exported text
// dictionary): the new content goes to a file beside the target and replaces it only once it
// is complete and on the disk, so a failure at any step leaves the old file as it was.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace tama {

// The content goes to the file in pieces of this many bytes; the last piece may be shorter.
inline constexpr std::int32_t kWritePieceBytes = 64 * 1024;

// Called after each piece of the content's bytes has been written, in order, with the index of
// the last byte written so far and the index of the last byte; the last call has lastWritten ==
// lastIndex. A caller that shows a text at each multiple of a step shows those in (the previous
// call's lastWritten, lastWritten], starting after -1. Returns whether to go on.
using WriteProgress = std::function<bool(std::int32_t lastWritten, std::int32_t lastIndex)>;

// Asked once, just before the target is replaced; returns whether to replace it. It runs while
// no other save of these programs can replace a file in the target's folder (an advisory lock
// on the folder), so a check of the target made here (has another program written it since it
// was read?) and the replace are one step against the other saves. Those saves wait meanwhile:
// the answer should not wait on the user unless the check found something to ask about.
using ReplaceQuestion = std::function<bool()>;

// Called over and over while the file, and then its folder, are flushed to the disk, which on
// slow media takes seconds: the flush runs on a thread of its own meanwhile, and the call comes
// on the writer's thread about every kFlushWaitInterval, so that a window can keep processing
// its events.
using FlushWait = std::function<void()>;
inline constexpr std::chrono::milliseconds kFlushWaitInterval{10};

// Called over and over while another program holds the lock of the target's folder (it is
// saving a file there), about every kLockWaitInterval, so that a window can keep processing
// its events and a stop request is seen; returns whether to go on waiting. When it says no,
// the write ends Stopped with nothing changed.
using LockWait = std::function<bool()>;
inline constexpr std::chrono::milliseconds kLockWaitInterval{10};

struct WriteResult {
    enum class Status { Written, Stopped, Failed };
    // The step that failed, or why the target is not replaced at all.
    enum class Failure {
        None,
        CreateTemporary,  // the temporary file beside the target cannot be created
        Write,            // also: the target cannot be read, opened or reserved room for in place
        SetPermissions,
        Flush,  // the data cannot be forced to the disk
        Close,
        Rename,  // the complete file cannot be put in place of the target
        // Refusals, before anything is written:
        ReadOnly,        // the target exists and the user may not write it
        NotRegularFile,  // the target is a folder, a device, a FIFO or the like
        DanglingLink,    // the target is a symbolic link that leads to no file
        // Refusals of a write in place, before any byte of the file is changed:
        FileSwapped,  // another file or a link took the target's name after it was looked at
        NoBackup,     // no copy of the old bytes can be made, beside the file or elsewhere
        BackupLeft,   // an earlier write in place did not end: backup still holds its old bytes
    };
    Status status = Status::Written;
    Failure failure = Failure::None;
    int errorNumber = 0;  // errno of the failed call or check; 0 when no call failed
    // Only after a failed write in place: the old bytes could not be put back either (the file
    // was read back and holds neither the old content nor the new).
    bool oldFileLost = false;
    // Where the old bytes are when oldFileLost (empty when no backup had been made yet), and
    // the backup an earlier write left for BackupLeft.
    std::filesystem::path backup{};

    bool ok() const { return status == Status::Written; }
};

// A file's new content: lead first, without progress of its own (a dictionary's header), then
// bytes in pieces, which progress counts.
struct FileContent {
    std::span<const std::uint8_t> lead;
    std::span<const std::uint8_t> bytes;
};

// Old files up to this size can be written in place: their bytes are kept in memory to be put
// back if the write fails part way.
inline constexpr std::int64_t kInPlaceLimitBytes = 64 * 1024 * 1024;

// Writes content to a new file in the target's folder, flushes it to disk and renames it over
// path, keeping an existing file's permissions and, where allowed, its owner; where the file
// system allows, the new file has no name until it is linked in just before the rename, so a
// killed process leaves nothing or, between the link and the rename, a hidden file named
// kTemporaryNamePrefix and six characters. A symbolic link stays: its target is the file
// replaced. A target that is read-only, not a regular file, or a link that leads nowhere is
// refused before anything is written, and an empty path fails as a file that cannot be created
// (CreateTemporary, ENOENT).
//
// Two kinds of existing file are written in place instead, as a rename would lose something:
// one with more than one hard link (the other names would keep the old bytes), and a writable
// one in a folder where the user may not create the temporary file. The file is opened without
// following a link and must be the one looked at (else FileSwapped). The old bytes are read
// and copied to a backup on the disk (see core/write_backup.h; none to be made is NoBackup, one
// left by an earlier write that did not end is BackupLeft), the whole new size is reserved
// before any byte is overwritten (a full disk fails there), and on a failure or a stop part way
// the old bytes are put back and the file read back to tell whether they are (oldFileLost, the
// backup then kept). The backup goes once the new bytes are on the disk, so a kill leaves the
// old bytes whole in the file or in the backup. In place, replaceNow is asked before the
// backup is made, and progress follows it. Files larger than kInPlaceLimitBytes are not
// written in place: a linked one is replaced (losing its links), one in a folder that cannot
// be written fails to create its temporary file.
//
// A stop asked by progress or by replaceNow ends with Stopped; on failure or a stop the old
// file is left byte-identical (unless oldFileLost) and no temporary file stays. While writing,
// a file-size limit fails the write (Write, EFBIG) instead of killing the process. When this
// thread is already inside a write in the same folder (a replaceNow that saves again), the lock
// cannot be had: the write fails at the replace (Rename, or Write in place) with EDEADLK.
// Without whileFlushing, the flushes run on the caller's thread; without whileLocked, a lock
// held by another program is waited for without end.
WriteResult WriteFileSafely(const std::filesystem::path& path, const FileContent& content,
                            const WriteProgress& progress = nullptr,
                            const ReplaceQuestion& replaceNow = nullptr,
                            const FlushWait& whileFlushing = nullptr,
                            const LockWait& whileLocked = nullptr);

// Writes content, in order and in the same pieces, to an open descriptor that is no file to
// replace (tamadic's standard output: a pipe, or a file the shell opened). A failure (Write,
// with errno) or a stop leaves there what was written so far; a file-size limit fails the
// write instead of killing the process.
WriteResult WriteStream(int fd, const FileContent& content,
                        const WriteProgress& progress = nullptr);

}  // namespace tama
