/*
 * Pins down how bounded reading treats input at, above and without a known size, by running it on
 * real files, pipes and one huge sparse file. Paths go through ReadBoundedFile and open
 * descriptors through ReadBoundedDescriptor; both results carry either the bytes or an error whose
 * kind, size and limit are compared. The last test goes through ReadFormattedDictionaryFile
 * instead, in a child process with little address space, and learns the outcome from the exit code
 * alone.
 */
#include "core/bounded_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/formats/formatted_dictionary.h"
#include "testing/file_fixtures.h"
#include "testing/sanitizers.h"
#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;
using Kind = FileReadError::Kind;

TEST(BoundedRead, ReadsRegularFilesUpToTheLimitAndRefusesTheRestUnread) {
    const tama::testing::WorkingFolder folder("tama-bounded-read");
    constexpr std::uint64_t kLimit = 100;
    tama::testing::WriteFile("empty.u", {});
    tama::testing::WriteFile("limit.u", Bytes(kLimit, 'a'));
    tama::testing::WriteFile("over.u", Bytes(kLimit + 1, 'a'));
    std::filesystem::create_symlink("limit.u", "link.u");
    std::filesystem::create_directory("folder.u");
    // No process opens the other end, so a plain blocking open for reading would hang the test
    // here instead of failing it.
    ASSERT_EQ(::mkfifo("fifo.u", 0600), 0);
    std::filesystem::create_symlink("/dev/zero", "zero.u");
    tama::testing::BindSocket("socket.u");
    // One file and its expected outcome. In rows with read set, kind, errorNumber and size are
    // mere fillers: the loop moves on before comparing them.
    struct Case {
        const char* name;
        bool read;
        std::size_t bytes;  // read
        Kind kind;          // not read
        int errorNumber;
        std::uint64_t size;
    };
    const Case cases[] = {
        {"empty.u", true, 0, Kind::Open, 0, 0},
        {"limit.u", true, kLimit, Kind::Open, 0, 0},  // the limit itself is read
        {"link.u", true, kLimit, Kind::Open, 0, 0},
        {"over.u", false, 0, Kind::TooLarge, 0, kLimit + 1},
        {"missing.u", false, 0, Kind::Open, ENOENT, 0},
        {"folder.u", false, 0, Kind::Folder, EISDIR, 0},
        {"fifo.u", false, 0, Kind::NotRegularFile, 0, 0},  // not waited on for a writer
        {"zero.u", false, 0, Kind::NotRegularFile, 0, 0},  // a device never ends
        {"socket.u", false, 0, Kind::NotRegularFile, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoundedBytes got = ReadBoundedFile(c.name, kLimit);
        EXPECT_EQ(got.read, c.read);
        EXPECT_EQ(got.bytes.size(), c.bytes);
        if (c.read) continue;
        EXPECT_EQ(got.error.kind, c.kind);
        EXPECT_EQ(got.error.errorNumber, c.errorNumber);
        EXPECT_EQ(got.error.size, c.size);
        if (c.kind == Kind::TooLarge) {
            EXPECT_EQ(got.error.limit, kLimit);
        }
    }
}

TEST(BoundedRead, CountsAPipeAgainstTheLimitAsItComes) {
    constexpr std::uint64_t kLimit = 1000;
    // Nothing, exactly the limit, one byte past it (1001) and well past it (3000).
    for (const std::uint64_t sent : {std::uint64_t{0}, kLimit, kLimit + 1, 3 * kLimit}) {
        SCOPED_TRACE(sent);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const Bytes bytes(sent, 'x');
        // The whole text is written before anyone reads, so it must fit in the pipe's buffer or
        // this call would block for good; raise kLimit with that in mind. Closing the write end
        // afterwards is what lets the reader meet the end of the data.
        ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(sent));
        ::close(ends[1]);
        // The size passed is 0 although bytes may be waiting, so a refusal can only come from
        // counting what arrives. The descriptor stays the caller's to close.
        const BoundedBytes got = ReadBoundedDescriptor(ends[0], 0, kLimit);
        ::close(ends[0]);
        EXPECT_EQ(got.read, sent <= kLimit);
        if (got.read) {
            EXPECT_EQ(got.bytes, bytes);
        } else {
            EXPECT_TRUE(got.bytes.empty());
            EXPECT_EQ(got.error.kind, Kind::TooLarge);
            EXPECT_EQ(got.error.size, 0u);  // a pipe has no size to name
            EXPECT_EQ(got.error.limit, kLimit);
        }
    }
}

TEST(BoundedRead, RefusesADescriptorByTheSizeItIsSaidToHaveBeforeReadingIt) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "abc", 3), 3);
    ::close(ends[1]);
    // The pipe holds 3 bytes, far below the limit of 100, so only the stated size of 101 can cause
    // the refusal.
    const BoundedBytes got = ReadBoundedDescriptor(ends[0], 101, 100);
    EXPECT_FALSE(got.read);
    EXPECT_EQ(got.error.kind, Kind::TooLarge);
    EXPECT_EQ(got.error.size, 101u);
    EXPECT_EQ(got.error.limit, 100u);
    char left[4] = {};
    EXPECT_EQ(::read(ends[0], left, sizeof left), 3);  // nothing of it was read
    ::close(ends[0]);
}

// Refuses a sparse file of 10 GiB, which costs no disk, under an address space too small to
// hold it: a reader that sized its buffer by the file would fail the allocation instead.
[[noreturn]] void ReadHugeSparseFileWithLittleMemory(const std::string& format) {
    {
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        // The first field of statm is the total program size in pages. The cap is what is already
        // mapped plus 64 MiB, so the process can go on running but cannot map 10 GiB.
        const std::size_t room =
            pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + (std::size_t{64} << 20);
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    try {
        // Any format other than "skk" leaves the choice empty, so the two runs cover a named
        // format and an unnamed one.
        const FormatChoice choice{format == "skk" ? std::optional(TextFormat::Skk) : std::nullopt,
                                  std::nullopt, false};
        const FormattedFileRead read = ReadFormattedDictionaryFile("huge.skk", choice);
        const bool refused = read.status == FormattedFileRead::Status::Unreadable &&
                             read.error.kind == Kind::TooLarge &&
                             read.error.size == (std::uint64_t{10} << 30) &&
                             read.error.limit == kMaxInputFileBytes;
        // Exit code 7 means refused with exactly the expected error, 1 any other result, and 2 an
        // exception, such as a failed allocation.
        std::_Exit(refused ? 7 : 1);
    } catch (...) {
        std::_Exit(2);
    }
}

TEST(BoundedReadDeathTest, RefusesAHugeFileByItsSizeBeforeHoldingIt) {
    if (tama::testing::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer cannot live under an address-space limit";
    const tama::testing::WorkingFolder folder("tama-bounded-huge");
    {
        const int fd = ::open("huge.skk", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Extending an empty file this way leaves a hole: its size reads as 10 GiB with no data
        // written.
        ASSERT_EQ(::ftruncate(fd, off_t{10} << 30), 0);
        ::close(fd);
    }
    for (const std::string format : {"skk", "auto"}) {
        SCOPED_TRACE(format);
        // The statement runs in a child process, so the lowered limit never reaches the test
        // runner or the next format. The empty pattern accepts any error output.
        EXPECT_EXIT(ReadHugeSparseFileWithLittleMemory(format), ::testing::ExitedWithCode(7), "");
    }
}

}  // namespace
}  // namespace tama
