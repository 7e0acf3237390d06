#include "core/file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/file_calls.h"
#include "core/write_backup.h"
#include "testing/file_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;
using tama::testing::ReadFile;
using tama::testing::WriteFile;
namespace fs = std::filesystem;
using Failure = WriteResult::Failure;

// A content of a short lead and four pieces, the last one short.
struct Content {
    Bytes lead = Bytes(340, 0x11);
    Bytes bytes = Bytes(3 * kWritePieceBytes + 1000, 0x22);
    FileContent view() const { return FileContent{lead, bytes}; }
    Bytes whole() const {
        Bytes all = lead;
        all.insert(all.end(), bytes.begin(), bytes.end());
        return all;
    }
};

// The steps a fault can be put on. CreateTemporary fails both ways of making the file.
enum class Call {
    CreateTemporary,
    Write,
    Fchmod,
    Fsync,
    Close,
    Linkat,
    Rename,
    OpenInPlace,
    ReadOld,
    Reserve,
    WriteInPlace,
    Truncate,
    Lock,
};

// The one fault of a test: the call fails with error once it has gone through `passes` times;
// lasting, every later call of it fails too.
struct Fault {
    Call call;
    int passes = 0;
    int error = EIO;
    bool lasting = false;
};
std::optional<Fault> fault;
int seen = 0;            // calls of the faulty step so far
bool noUnnamed = false;  // O_TMPFILE is refused, as on file systems without it
// No file can be made in this folder, as for a user who may not; empty for none.
std::string closedFolder;

bool InClosedFolder(const char* path) {
    return !closedFolder.empty() && fs::path(path).parent_path() == closedFolder;
}

bool Fails(Call call) {
    if (!fault || fault->call != call) return false;
    const int n = seen++;
    if (n == fault->passes || (fault->lasting && n > fault->passes)) {
        errno = fault->error;
        return true;
    }
    return false;
}

const FileCalls& Real() { return SystemFileCalls(); }

const FileCalls kFaultyCalls = {
    [](const char* path, int flags, mode_t mode) {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            if (noUnnamed) {
                errno = EOPNOTSUPP;
                return -1;
            }
            if (path == closedFolder) {
                errno = EACCES;
                return -1;
            }
            if (Fails(Call::CreateTemporary)) return -1;
        } else if ((flags & O_ACCMODE) == O_RDWR && Fails(Call::OpenInPlace)) {
            return -1;
        }
        return Real().open(path, flags, mode);
    },
    [](char* pattern, int flags) {
        if (InClosedFolder(pattern)) {
            errno = EACCES;
            return -1;
        }
        return Fails(Call::CreateTemporary) ? -1 : Real().mkostemp(pattern, flags);
    },
    [](int fd, const void* data, std::size_t size) -> ssize_t {
        return Fails(Call::Write) ? -1 : Real().write(fd, data, size);
    },
    [](int fd, const void* data, std::size_t size, off_t at) -> ssize_t {
        return Fails(Call::WriteInPlace) ? -1 : Real().pwrite(fd, data, size, at);
    },
    [](int fd, void* data, std::size_t size, off_t at) -> ssize_t {
        return Fails(Call::ReadOld) ? -1 : Real().pread(fd, data, size, at);
    },
    [](int fd, mode_t mode) { return Fails(Call::Fchmod) ? -1 : Real().fchmod(fd, mode); },
    [](int fd) { return Fails(Call::Fsync) ? -1 : Real().fsync(fd); },
    [](int fd) {
        if (Fails(Call::Close)) {
            Real().close(fd);  // as a failed close does, it is closed all the same
            return -1;
        }
        return Real().close(fd);
    },
    [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
        return Fails(Call::Linkat) ? -1 : Real().linkat(fromFolder, from, toFolder, to, flags);
    },
    [](const char* from, const char* to) {
        return Fails(Call::Rename) ? -1 : Real().rename(from, to);
    },
    [](int fd, off_t offset, off_t length) {
        return Fails(Call::Reserve) ? fault->error : Real().fallocate(fd, offset, length);
    },
    [](int fd, off_t length) { return Fails(Call::Truncate) ? -1 : Real().ftruncate(fd, length); },
    [](int fd, int operation) { return Fails(Call::Lock) ? -1 : Real().flock(fd, operation); },
    [](const char* path) { return Real().unlink(path); },
    [](const char* path, struct stat* info) { return Real().stat(path, info); },
    [](int fd, struct stat* info) { return Real().fstat(fd, info); },
    [](mode_t mask) { return Real().umask(mask); },
};

class WriteFileSafelyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("tama-writer-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fault.reset();
        seen = 0;
        noUnnamed = false;
        closedFolder.clear();
        // The backups of writes in place into closed folders go here, not into the user's.
        state_ = folder_.string() + "-state";
        fs::remove_all(state_);
        ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
    }
    void TearDown() override {
        ::chmod(folder_.c_str(), 0755);
        fs::remove_all(folder_);
        fs::remove_all(state_);
        ::unsetenv("XDG_STATE_HOME");
    }

    // The files in the state folder's backup folder.
    std::vector<fs::path> StateContents() const {
        std::vector<fs::path> names;
        std::error_code error;
        for (const auto& e : fs::directory_iterator(StateFolder(), error))
            names.push_back(e.path().filename());
        return names;
    }

    std::vector<fs::path> FolderContents() const {
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Writes the content to target with fault injected, and expects the write to fail at the
    // faulty step, telling so, with the old file not lost.
    void ExpectFailureAt(const fs::path& target, const Fault& injected, Failure failure) {
        fault = injected;
        seen = 0;
        const WriteResult result = WriteFileSafely(target, content_.view());
        EXPECT_GT(seen, injected.passes) << "the step was not reached";
        EXPECT_EQ(result.status, WriteResult::Status::Failed);
        EXPECT_EQ(result.failure, failure);
        EXPECT_EQ(result.errorNumber, injected.error);
        EXPECT_FALSE(result.oldFileLost);
    }

    fs::path folder_;
    std::string state_;
    Content content_;
    const Bytes old_ = Bytes(5000, 0xAB);
};

TEST_F(WriteFileSafelyTest, LeavesTheOldFileAndNoTemporaryFileWhicheverStepFails) {
    struct Case {
        const char* step;
        Fault fault;
        Failure failure;
        bool unnamedOnly = false;
    };
    const Case cases[] = {
        {"create the temporary file",
         {Call::CreateTemporary, 0, ENOSPC, true},
         Failure::CreateTemporary},
        {"write the lead", {Call::Write, 0, EIO}, Failure::Write},
        {"write the third piece", {Call::Write, 3, ENOSPC}, Failure::Write},
        {"set the permissions", {Call::Fchmod, 0, EPERM}, Failure::SetPermissions},
        {"flush", {Call::Fsync, 0, EIO}, Failure::Flush},
        {"close", {Call::Close, 0, EIO}, Failure::Close},
        {"link the unnamed file in", {Call::Linkat, 0, ENOSPC}, Failure::Rename, true},
        {"rename", {Call::Rename, 0, EXDEV}, Failure::Rename},
    };
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, old_);
    ::chmod(target.c_str(), 0640);
    const ReplacedFileCalls faulty(kFaultyCalls);
    for (const bool unnamed : {true, false}) {
        if (unnamed && AtomicFileWrite(folder_ / "probe").kind() != AtomicFileWrite::Kind::Unnamed)
            continue;  // the file system has no unnamed files
        noUnnamed = !unnamed;
        for (const Case& c : cases) {
            if (c.unnamedOnly && !unnamed) continue;
            SCOPED_TRACE(std::string(c.step) + (unnamed ? ", unnamed" : ", named"));
            ExpectFailureAt(target, c.fault, c.failure);
            EXPECT_EQ(ReadFile(target), old_);
            EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
            EXPECT_EQ(FolderContents(), std::vector<fs::path>{"TAMA.DIC"});
        }
    }
}

TEST_F(WriteFileSafelyTest, PutsTheOldBytesBackWhicheverStepOfAWriteInPlaceFails) {
    struct Case {
        const char* step;
        Fault fault;
        Failure failure;
    };
    // The backup is written (write), flushed with its folder (the first two fsyncs), closed
    // (the first close) and linked in before the file's own steps.
    const Case cases[] = {
        {"open the file", {Call::OpenInPlace, 0, EACCES}, Failure::Write},
        {"read the old bytes", {Call::ReadOld, 0, EIO}, Failure::Write},
        {"make the backup", {Call::CreateTemporary, 0, ENOSPC, true}, Failure::NoBackup},
        {"write the backup", {Call::Write, 0, EIO}, Failure::NoBackup},
        {"write the backup here and in the state folder",
         {Call::Write, 0, ENOSPC, true},
         Failure::NoBackup},
        {"flush the backup", {Call::Fsync, 0, EIO}, Failure::NoBackup},
        {"close the backup", {Call::Close, 0, EIO}, Failure::NoBackup},
        {"link the backup in", {Call::Linkat, 0, EMLINK}, Failure::NoBackup},
        {"reserve the room", {Call::Reserve, 0, ENOSPC}, Failure::Write},
        {"write the lead", {Call::WriteInPlace, 0, EIO}, Failure::Write},
        {"write the second piece", {Call::WriteInPlace, 2, ENOSPC}, Failure::Write},
        {"write the last piece", {Call::WriteInPlace, 4, EIO}, Failure::Write},
        {"cut to the new size", {Call::Truncate, 0, EIO}, Failure::Write},
        {"flush", {Call::Fsync, 2, EIO}, Failure::Flush},
        {"close", {Call::Close, 1, EIO}, Failure::Close},
    };
    // Both reasons to write in place: a second name, and a folder the user may not write.
    for (const bool linked : {true, false}) {
        for (const Bytes& old : {old_, Bytes(content_.whole().size() + 7000, 0xCD)}) {
            const fs::path target = folder_ / "TAMA.DIC";
            WriteFile(target, old);
            ::chmod(target.c_str(), 0604);
            if (linked) fs::create_hard_link(target, folder_ / "OTHER.DIC");
            const std::vector<fs::path> contents = FolderContents();
            const ReplacedFileCalls faulty(kFaultyCalls);
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.step) + (linked ? ", linked" : ", closed folder") +
                             ", old size " + std::to_string(old.size()));
                if (!linked) closedFolder = folder_.string();
                ExpectFailureAt(target, c.fault, c.failure);
                EXPECT_EQ(ReadFile(target), old);
                if (linked) {
                    EXPECT_EQ(ReadFile(folder_ / "OTHER.DIC"), old);
                }
                EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0604));
                EXPECT_EQ(FolderContents(), contents);  // no backup, no temporary file
                EXPECT_TRUE(StateContents().empty());
                EXPECT_FALSE(LeftoverBackupOf(target));
            }
            closedFolder.clear();
            fs::remove(folder_ / "OTHER.DIC");
        }
    }
}

TEST_F(WriteFileSafelyTest, PutsTheOldBytesBackWhenAWriteInPlaceStops) {
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, old_);
    fs::create_hard_link(target, folder_ / "OTHER.DIC");
    // In place, the question comes before the first byte is written, then the pieces.
    std::vector<int> calls;
    WriteResult result = WriteFileSafely(
        target, content_.view(),
        [&](std::int32_t lastWritten, std::int32_t) {
            calls.push_back(lastWritten);
            return calls.size() < 3;
        },
        [&] {
            calls.push_back(-1);
            EXPECT_EQ(ReadFile(target), old_);
            return true;
        });
    EXPECT_EQ(result.status, WriteResult::Status::Stopped);
    EXPECT_FALSE(result.oldFileLost);
    constexpr int kPiece = kWritePieceBytes;
    EXPECT_EQ(calls, (std::vector<int>{-1, kPiece - 1, 2 * kPiece - 1}));
    EXPECT_EQ(ReadFile(target), old_);

    EXPECT_FALSE(LeftoverBackupOf(target));

    result = WriteFileSafely(target, content_.view(), nullptr, [] { return false; });
    EXPECT_EQ(result.status, WriteResult::Status::Stopped);
    EXPECT_EQ(ReadFile(target), old_);
    EXPECT_EQ(ReadFile(folder_ / "OTHER.DIC"), old_);
    EXPECT_EQ(FolderContents(), (std::vector<fs::path>{"OTHER.DIC", "TAMA.DIC"}));
}

TEST_F(WriteFileSafelyTest, TakesNoOtherUsersFileUnderTheBackupsNameForTheOldBytes) {
    // In a folder that others may write (/tmp), another user put a file under the backup's
    // name: it is neither offered as the old bytes nor in the way of the write, whose backup
    // goes to the state folder instead.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file another user's";
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, old_);
    fs::create_hard_link(target, folder_ / "OTHER.DIC");
    const fs::path planted = folder_ / ".TAMA.DIC.tama-backup";
    const Bytes theirs(100, 0x66);
    WriteFile(planted, theirs);
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(planted.c_str(), kNobody, kNobody), 0);
    EXPECT_FALSE(LeftoverBackupOf(target));
    const WriteResult result = WriteFileSafely(target, content_.view());
    ASSERT_TRUE(result.ok()) << std::strerror(result.errorNumber);
    EXPECT_EQ(ReadFile(folder_ / "OTHER.DIC"), content_.whole());
    EXPECT_EQ(ReadFile(planted), theirs);
    EXPECT_TRUE(StateContents().empty());
}

TEST_F(WriteFileSafelyTest, SaysSoWhenTheOldBytesCannotBePutBack) {
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, old_);
    fs::create_hard_link(target, folder_ / "OTHER.DIC");
    const ReplacedFileCalls faulty(kFaultyCalls);
    fault = Fault{Call::WriteInPlace, 2, EIO, true};
    const WriteResult result = WriteFileSafely(target, content_.view());
    EXPECT_EQ(result.status, WriteResult::Status::Failed);
    EXPECT_EQ(result.failure, Failure::Write);
    EXPECT_EQ(result.errorNumber, EIO);
    EXPECT_TRUE(result.oldFileLost);
    // The backup stays, with the whole of the old bytes, and is found where it is told.
    ASSERT_FALSE(result.backup.empty());
    EXPECT_EQ(ReadFile(result.backup), old_);
    EXPECT_EQ(LeftoverBackupOf(target), result.backup);
    EXPECT_EQ(result.backup.filename(), ".TAMA.DIC.tama-backup");
    // A second write in place must not put the damaged bytes in the backup's place.
    fault.reset();
    const WriteResult again = WriteFileSafely(target, content_.view());
    EXPECT_EQ(again.failure, Failure::BackupLeft);
    EXPECT_EQ(again.backup, result.backup);
    EXPECT_EQ(ReadFile(result.backup), old_);
    // Putting them back makes the file, under both its names, as it was.
    EXPECT_EQ(RestoreFromBackup(target, result.backup), 0);
    EXPECT_EQ(ReadFile(target), old_);
    EXPECT_EQ(ReadFile(folder_ / "OTHER.DIC"), old_);
    EXPECT_FALSE(LeftoverBackupOf(target));
    EXPECT_EQ(FolderContents(), (std::vector<fs::path>{"OTHER.DIC", "TAMA.DIC"}));
}

// The flushes and renames the writer asked for, in order: "rename", or "fsync" with whether
// the descriptor was a folder's and its inode. The faults of kFaultyCalls still apply.
struct Flushed {
    std::string call;
    bool folder = false;
    ino_t inode = 0;
    bool operator==(const Flushed&) const = default;
};
std::vector<Flushed> flushes;
FileCalls RecordingFlushes() {
    FileCalls calls = kFaultyCalls;
    calls.fsync = [](int fd) {
        struct stat info {};
        Real().fstat(fd, &info);
        flushes.push_back({"fsync", S_ISDIR(info.st_mode), info.st_ino});
        return Fails(Call::Fsync) ? -1 : Real().fsync(fd);
    };
    calls.rename = [](const char* from, const char* to) {
        flushes.push_back({"rename"});
        return Fails(Call::Rename) ? -1 : Real().rename(from, to);
    };
    return calls;
}

ino_t InodeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(WriteFileSafelyTest, FlushesTheFolderAfterTheRenameAndTheFileAfterAnUndoInPlace) {
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, old_);
    const FileCalls calls = RecordingFlushes();
    const ReplacedFileCalls recording(calls);
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(waiting ? "flushed on a thread" : "flushed here");
        flushes.clear();
        ASSERT_TRUE(WriteFileSafely(target, content_.view(), nullptr, nullptr,
                                    waiting ? FlushWait([] {}) : FlushWait())
                        .ok());
        // The new file before it takes the name, the folder after: else a power cut can undo
        // the rename, or leave the name on a file whose bytes never reached the disk.
        EXPECT_EQ(flushes, (std::vector<Flushed>{{"fsync", false, InodeOf(target)},
                                                 {"rename"},
                                                 {"fsync", true, InodeOf(folder_)}}));
    }

    // In place, a failure part way puts the old bytes back and flushes them too.
    fs::create_hard_link(target, folder_ / "OTHER.DIC");
    WriteFile(target, old_);
    flushes.clear();
    fault = Fault{Call::WriteInPlace, 2, EIO};
    const WriteResult failed = WriteFileSafely(target, content_.view());
    EXPECT_EQ(failed.failure, Failure::Write);
    EXPECT_FALSE(failed.oldFileLost);
    EXPECT_EQ(ReadFile(target), old_);
    const auto ofTarget =
        std::count(flushes.begin(), flushes.end(), Flushed{"fsync", false, InodeOf(target)});
    EXPECT_EQ(ofTarget, 1) << "the old bytes put back were not flushed";
}

TEST_F(WriteFileSafelyTest, KeepsSetIdAndStickyBitsAndGivesANewFileWhatTheUmaskLeaves) {
    struct Case {
        mode_t umask;
        std::optional<mode_t> existing;  // none: the file is new
        mode_t expected;
    };
    const Case cases[] = {
        {022, 04755, 04755}, {022, 02755, 02755}, {022, 01644, 01644},
        {022, 06710, 06710}, {077, 0640, 0640},   {077, {}, 0600},
        {002, {}, 0664},     {022, {}, 0644},     {0, {}, 0666},
    };
    const fs::path target = folder_ / "TAMA.DIC";
    const mode_t before = ::umask(022);
    for (const Case& c : cases) {
        char trace[64];
        std::snprintf(trace, sizeof trace, "umask %03o, mode %s%04o", c.umask,
                      c.existing ? "" : "new, expected ", c.existing ? *c.existing : c.expected);
        SCOPED_TRACE(trace);
        fs::remove(target);
        if (c.existing) {
            WriteFile(target, old_);
            ASSERT_EQ(::chmod(target.c_str(), *c.existing), 0);
        }
        ::umask(c.umask);
        const WriteResult result = WriteFileSafely(target, content_.view());
        ::umask(022);
        ASSERT_TRUE(result.ok()) << std::strerror(result.errorNumber);
        EXPECT_EQ(ReadFile(target), content_.whole());
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected);
    }
    ::umask(before);
}

TEST_F(WriteFileSafelyTest, RetriesEachCallThatASignalInterrupted) {
    struct Case {
        const char* step;
        Fault fault;
        bool inPlace;
    };
    const Case cases[] = {
        {"write a piece", {Call::Write, 2, EINTR}, false},
        {"flush", {Call::Fsync, 0, EINTR}, false},
        {"lock the folder", {Call::Lock, 0, EINTR}, false},
        {"read the old bytes", {Call::ReadOld, 0, EINTR}, true},
        {"write a piece in place", {Call::WriteInPlace, 2, EINTR}, true},
        {"flush in place", {Call::Fsync, 2, EINTR}, true},
        {"lock the folder in place", {Call::Lock, 0, EINTR}, true},
    };
    const fs::path target = folder_ / "TAMA.DIC";
    const ReplacedFileCalls faulty(kFaultyCalls);
    for (const Case& c : cases) {
        for (const bool waiting : {false, true}) {
            SCOPED_TRACE(std::string(c.step) + (waiting ? ", waiting" : ""));
            WriteFile(target, old_);
            if (c.inPlace) fs::create_hard_link(target, folder_ / "OTHER.DIC");
            fault = c.fault;
            seen = 0;
            const WriteResult result = WriteFileSafely(
                target, content_.view(), nullptr, nullptr, waiting ? FlushWait([] {}) : FlushWait(),
                waiting ? LockWait([] { return true; }) : LockWait());
            EXPECT_GT(seen, c.fault.passes) << "the step was not reached";
            EXPECT_TRUE(result.ok()) << std::strerror(result.errorNumber);
            EXPECT_EQ(ReadFile(target), content_.whole());
            fs::remove(folder_ / "OTHER.DIC");
            EXPECT_EQ(FolderContents(), std::vector<fs::path>{"TAMA.DIC"});
        }
    }
}

// pwrite as a file-size limit makes it: bytes up to the limit are written, the first past it
// fails with EFBIG.
off_t sizeLimit = 0;
ssize_t LimitedPwrite(int fd, const void* data, std::size_t size, off_t at) {
    if (at >= sizeLimit) {
        errno = EFBIG;
        return -1;
    }
    return Real().pwrite(fd, data,
                         std::min<std::size_t>(size, static_cast<std::size_t>(sizeLimit - at)), at);
}

TEST_F(WriteFileSafelyTest, CallsTheFileDamagedOnlyWhenItReadsBackOtherThanItWas) {
    // Each undo here fails at a step, yet the file ends up with its old bytes: a flush that
    // fails again, and a size limit below the old size that stops the bytes past it from being
    // written back, which were never overwritten.
    struct Case {
        const char* what;
        Fault fault;
        Failure failure;
        bool stop;
    };
    const Case cases[] = {
        {"the flush fails for good", {Call::Fsync, 2, EIO, true}, Failure::Flush, false},
        {"the new size is cut again", {Call::Truncate, 0, EIO, true}, Failure::Write, false},
        {"a stop under a size limit", {Call::Rename, 0, 0}, Failure::None, true},
    };
    const fs::path target = folder_ / "TAMA.DIC";
    const Bytes old(content_.whole().size() + 70000, 0xCD);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(target, old);
        fs::create_hard_link(target, folder_ / "OTHER.DIC");
        FileCalls calls = kFaultyCalls;
        if (c.stop) {
            sizeLimit = static_cast<off_t>(content_.whole().size() + 100);
            calls.pwrite = LimitedPwrite;
        }
        const ReplacedFileCalls faulty(calls);
        fault = c.fault;
        seen = 0;
        const WriteResult result = WriteFileSafely(
            target, content_.view(), [&](std::int32_t, std::int32_t) { return !c.stop; });
        EXPECT_EQ(result.status,
                  c.stop ? WriteResult::Status::Stopped : WriteResult::Status::Failed);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_FALSE(result.oldFileLost);
        EXPECT_EQ(ReadFile(target), old);
        EXPECT_FALSE(LeftoverBackupOf(target));
        fs::remove(folder_ / "OTHER.DIC");
    }
}

TEST_F(WriteFileSafelyTest, RefusesAWriteInPlaceIntoAFileOrLinkSwappedInAfterTheCheck) {
    // Between the look at TAMA.DIC (two names: written in place) and its open, another file or
    // a link to an unrelated file takes the name; the unrelated file must not get the bytes.
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a symbolic link" : "a file");
        const fs::path target = folder_ / "TAMA.DIC";
        const fs::path unrelated = folder_ / "unrelated";
        WriteFile(target, old_);
        fs::create_hard_link(target, folder_ / "OTHER.DIC");
        const Bytes theirs(3000, 0x5A);
        WriteFile(unrelated, theirs);
        if (link) {
            fs::create_symlink(unrelated, folder_ / "swap");
        } else {
            fs::create_hard_link(unrelated, folder_ / "swap");
        }
        static fs::path swapFrom;
        static fs::path swapTo;
        swapFrom = folder_ / "swap";
        swapTo = target;
        FileCalls calls = kFaultyCalls;
        calls.open = [](const char* path, int flags, mode_t mode) {
            if ((flags & O_ACCMODE) == O_RDWR && path == swapTo)
                ::rename(swapFrom.c_str(), swapTo.c_str());
            return Real().open(path, flags, mode);
        };
        const ReplacedFileCalls swapping(calls);
        const WriteResult result = WriteFileSafely(target, content_.view());
        EXPECT_EQ(result.status, WriteResult::Status::Failed);
        EXPECT_EQ(result.failure, Failure::FileSwapped);
        EXPECT_EQ(ReadFile(unrelated), theirs);
        EXPECT_EQ(ReadFile(folder_ / "OTHER.DIC"), old_);
        EXPECT_FALSE(LeftoverBackupOf(target));
        for (const char* name : {"TAMA.DIC", "OTHER.DIC", "unrelated"}) fs::remove(folder_ / name);
        EXPECT_TRUE(FolderContents().empty());
    }
}

// The kill test's table: every call counts as a step, and the one numbered killAt kills the
// process before it is made.
int killAt = -1;
int steps = 0;
void Step() {
    if (steps++ == killAt) ::raise(SIGKILL);
}
const FileCalls kKillingCalls = {
    [](const char* path, int flags, mode_t mode) {
        Step();
        if ((flags & O_TMPFILE) == O_TMPFILE && (noUnnamed || path == closedFolder)) {
            errno = noUnnamed ? EOPNOTSUPP : EACCES;
            return -1;
        }
        return Real().open(path, flags, mode);
    },
    [](char* pattern, int flags) {
        Step();
        if (InClosedFolder(pattern)) {
            errno = EACCES;
            return -1;
        }
        return Real().mkostemp(pattern, flags);
    },
    [](int fd, const void* data, std::size_t size) -> ssize_t {
        Step();
        return Real().write(fd, data, size);
    },
    [](int fd, const void* data, std::size_t size, off_t at) -> ssize_t {
        Step();
        // Half of a piece at a time, so that a kill lands inside a piece too.
        return Real().pwrite(fd, data, size > 1 ? size / 2 : size, at);
    },
    [](int fd, void* data, std::size_t size, off_t at) -> ssize_t {
        Step();
        return Real().pread(fd, data, size, at);
    },
    [](int fd, mode_t mode) {
        Step();
        return Real().fchmod(fd, mode);
    },
    [](int fd) {
        Step();
        return Real().fsync(fd);
    },
    [](int fd) {
        Step();
        return Real().close(fd);
    },
    [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
        Step();
        return Real().linkat(fromFolder, from, toFolder, to, flags);
    },
    [](const char* from, const char* to) {
        Step();
        return Real().rename(from, to);
    },
    [](int fd, off_t offset, off_t length) {
        Step();
        return Real().fallocate(fd, offset, length);
    },
    [](int fd, off_t length) {
        Step();
        return Real().ftruncate(fd, length);
    },
    [](int fd, int operation) {
        Step();
        return Real().flock(fd, operation);
    },
    [](const char* path) {
        Step();
        return Real().unlink(path);
    },
    [](const char* path, struct stat* info) {
        Step();
        return Real().stat(path, info);
    },
    [](int fd, struct stat* info) {
        Step();
        return Real().fstat(fd, info);
    },
    [](mode_t mask) {
        Step();
        return Real().umask(mask);
    },
};

TEST_F(WriteFileSafelyTest, AKillAtAnyStepOfAWriteInPlaceLeavesTheOldBytesWholeAndFound) {
    struct Case {
        const char* what;
        bool linked;
        bool unnamed;
    };
    const Case cases[] = {
        {"linked", true, true},
        {"linked, no unnamed files", true, false},
        {"in a closed folder", false, true},
    };
    const fs::path target = folder_ / "TAMA.DIC";
    const Bytes fresh = content_.whole();
    for (const Case& c : cases) {
        bool finished = false;
        int killed = 0;
        int partly = 0;  // kills that left the file part new, part old
        for (int at = 0; at < 400 && !finished; ++at) {
            SCOPED_TRACE(std::string(c.what) + ", killed at step " + std::to_string(at));
            WriteFile(target, old_);
            if (c.linked) fs::create_hard_link(target, folder_ / "OTHER.DIC");
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                noUnnamed = !c.unnamed;
                if (!c.linked) closedFolder = folder_.string();
                killAt = at;
                steps = 0;
                const ReplacedFileCalls killing(kKillingCalls);
                _exit(WriteFileSafely(target, content_.view()).ok() ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const Bytes now = ReadFile(target);
            const std::optional<fs::path> backup = LeftoverBackupOf(target);
            if (backup) {
                // Never a part of the old bytes: a backup is whole or has no name.
                EXPECT_EQ(ReadFile(*backup), old_);
            }
            if (WIFEXITED(status)) {
                EXPECT_EQ(WEXITSTATUS(status), 0);
                EXPECT_EQ(now, fresh);
                EXPECT_FALSE(backup);
                finished = true;
            } else {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
                ++killed;
                if (now != old_ && now != fresh) {
                    EXPECT_TRUE(backup) << "the old bytes are nowhere";
                }
                partly += now != old_ && now != fresh;
                if (backup) {
                    EXPECT_EQ(RestoreFromBackup(target, *backup), 0);
                    EXPECT_EQ(ReadFile(target), old_);
                    EXPECT_FALSE(LeftoverBackupOf(target));
                }
            }
            if (c.linked) {
                EXPECT_EQ(ReadFile(folder_ / "OTHER.DIC"), ReadFile(target));
            }
            // What a kill may leave besides: the hidden files not yet renamed.
            for (const fs::path& name : FolderContents()) {
                if (name.string().rfind(kTemporaryNamePrefix, 0) == 0) fs::remove(folder_ / name);
            }
            fs::remove(folder_ / "OTHER.DIC");
            fs::remove(target);
            EXPECT_TRUE(FolderContents().empty());
            if (!c.linked) {
                EXPECT_TRUE(StateContents().empty());
            }
        }
        EXPECT_TRUE(finished);
        EXPECT_GT(killed, 20);  // the write has that many steps at least
        EXPECT_GT(partly, 5);   // and the kills fell inside the overwrite too
    }
}

TEST_F(WriteFileSafelyTest, WritesAFileWithHardLinksInPlaceSoEveryNameHasTheNewBytes) {
    const fs::path target = folder_ / "TAMA.DIC";
    fs::create_directory(folder_ / "elsewhere");
    for (const Bytes& old : {old_, Bytes(content_.whole().size() * 2, 0xCD)}) {
        SCOPED_TRACE(old.size());
        WriteFile(target, old);
        ::chmod(target.c_str(), 0604);
        fs::create_hard_link(target, folder_ / "elsewhere" / "COPY.DIC");
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);

        const WriteResult result = WriteFileSafely(target, content_.view());
        ASSERT_TRUE(result.ok()) << std::strerror(result.errorNumber);
        EXPECT_EQ(ReadFile(target), content_.whole());
        EXPECT_EQ(ReadFile(folder_ / "elsewhere" / "COPY.DIC"), content_.whole());
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(after.st_mode & 07777, 0604u);
        EXPECT_EQ(FolderContents(), (std::vector<fs::path>{"TAMA.DIC", "elsewhere"}));
        fs::remove(folder_ / "elsewhere" / "COPY.DIC");
    }
}

// Runs fn as a user who may not create files in folder: this user unless it is root, for whom
// every folder is open, else the unprivileged "nobody". Returns fn's exit code, or -1 when no
// such user can be had.
int AsUserWhoCannotWrite(const fs::path& folder, int (*fn)(const fs::path&), const fs::path& arg) {
    ::chmod(folder.c_str(), 0555);
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) _exit(100);
        if (::access(folder.c_str(), W_OK) == 0) _exit(100);
        _exit(fn(arg));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(folder.c_str(), 0755);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 100) return -1;
    return WEXITSTATUS(status);
}

TEST_F(WriteFileSafelyTest, WritesAWritableFileInAFolderTheUserCannotWriteInPlace) {
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, old_);
    ::chmod(target.c_str(), 0666);
    const int code = AsUserWhoCannotWrite(
        folder_,
        [](const fs::path& path) {
            const WriteResult result = WriteFileSafely(path, Content().view());
            return result.ok() ? 0 : 1 + static_cast<int>(result.failure);
        },
        target);
    if (code < 0) GTEST_SKIP() << "no user who cannot write " << folder_;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(target), content_.whole());
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0666));
    EXPECT_EQ(FolderContents(), std::vector<fs::path>{"TAMA.DIC"});

    // A file that is not there yet cannot be made: that stays a failure to create the file.
    const int newFile = AsUserWhoCannotWrite(
        folder_,
        [](const fs::path& path) {
            const WriteResult result = WriteFileSafely(path, Content().view());
            return result.failure == Failure::CreateTemporary && result.errorNumber == EACCES ? 0
                                                                                              : 1;
        },
        folder_ / "NEW.DIC");
    EXPECT_EQ(newFile, 0);
    EXPECT_EQ(FolderContents(), std::vector<fs::path>{"TAMA.DIC"});
}

// Runs in a child process: a file-size limit below the new content's size makes reserving the
// room fail, as a full disk would. Exits with 3 when that is what it reports.
[[noreturn]] void WriteInPlaceUnderAFileSizeLimit(const fs::path& target) {
    const rlimit limit{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const WriteResult r = WriteFileSafely(target, Content().view());
    std::fprintf(stderr, "%s", std::strerror(r.errorNumber));
    std::_Exit(r.failure == Failure::Write && r.errorNumber == EFBIG && !r.oldFileLost ? 3 : 0);
}

TEST_F(WriteFileSafelyTest, AWriteInPlaceThatFindsNoRoomChangesNoByte) {
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, old_);
    fs::create_hard_link(target, folder_ / "OTHER.DIC");
    EXPECT_EXIT(WriteInPlaceUnderAFileSizeLimit(target), ::testing::ExitedWithCode(3),
                "File too large");
    EXPECT_EQ(ReadFile(target), old_);
}

TEST_F(WriteFileSafelyTest, ASecondSaveChecksOnlyOnceTheFirstHasReplacedTheFile) {
    // The second save runs in another process, started while the first is asked whether to
    // replace; its own question, made under the same lock, must already see the new file.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "renamed");
        const fs::path target = folder_ / "TAMA.DIC";
        WriteFile(target, old_);
        if (linked) fs::create_hard_link(target, folder_ / "OTHER.DIC");
        // Started before the first save, so that it shares none of its open files.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        const pid_t second = ::fork();
        if (second == 0) {
            char c = 0;
            if (::read(go[0], &c, 1) != 1) _exit(2);
            const WriteResult r = WriteFileSafely(target, FileContent{}, nullptr, [&] {
                return ReadFile(target) == Content().whole();
            });
            _exit(r.ok() ? 0 : 1);
        }
        ::close(go[0]);
        const WriteResult first = WriteFileSafely(target, content_.view(), nullptr, [&] {
            EXPECT_EQ(::write(go[1], "g", 1), 1);
            // Long enough for the second save to reach the lock.
            ::usleep(300000);
            return true;
        });
        ::close(go[1]);
        ASSERT_TRUE(first.ok()) << std::strerror(first.errorNumber);
        int status = 0;
        ASSERT_EQ(::waitpid(second, &status, 0), second);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the second save's question saw the old file";
        EXPECT_TRUE(ReadFile(target).empty());  // the second save wrote its empty content
        fs::remove(folder_ / "OTHER.DIC");
        fs::remove(target);
    }
    EXPECT_TRUE(FolderContents().empty());  // no lock file
}

TEST_F(WriteFileSafelyTest, ASaveInsideAnotherSavesQuestionFailsInsteadOfWaitingForItself) {
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, old_);
    WriteResult inner;
    const WriteResult outer = WriteFileSafely(target, content_.view(), nullptr, [&] {
        inner = WriteFileSafely(folder_ / "OTHER.DIC", content_.view());
        return true;
    });
    EXPECT_TRUE(outer.ok());
    EXPECT_EQ(inner.status, WriteResult::Status::Failed);
    EXPECT_EQ(inner.failure, Failure::Rename);
    EXPECT_EQ(inner.errorNumber, EDEADLK);
    EXPECT_EQ(FolderContents(), std::vector<fs::path>{"TAMA.DIC"});
    // Once the first is done, the folder is free again.
    EXPECT_TRUE(WriteFileSafely(folder_ / "OTHER.DIC", content_.view()).ok());
}

}  // namespace
}  // namespace tama
