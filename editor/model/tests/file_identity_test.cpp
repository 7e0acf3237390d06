#include "editor/model/file_identity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/file_fixtures.h"
#include "testing/text_fixtures.h"

namespace tama::editor {
namespace {

using tama::testing::Bytes;
using tama::testing::WorkingFolder;
using tama::testing::WriteFile;

// The identity the editor keeps of a file it has just read or written.
FileIdentity Remembered(const std::filesystem::path& path, const Bytes& bytes) {
    return WithBytes(StatFile(path), bytes);
}

// Sets the file's modification time (and access time) to the given one.
void SetModified(const std::filesystem::path& path, const timespec& modified) {
    const timespec times[2] = {modified, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec ModifiedOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mtim;
}

TEST(StillTheSame, SeesARewriteOfTheSameSizeThatKeepsTheTime) {
    const WorkingFolder folder("tama-identity");
    const auto path = folder.path() / "TAMA.DIC";
    const Bytes bytes = {1, 2, 3, 4, 5};
    WriteFile(path, bytes);
    const FileIdentity remembered = Remembered(path, bytes);
    const timespec modified = ModifiedOf(path);

    // Another program writes other bytes of the same size and puts the time back, as a copy
    // keeping times does (or a write within one tick of the clock).
    WriteFile(path, Bytes{1, 2, 9, 4, 5});
    SetModified(path, modified);
    EXPECT_EQ(StatFile(path).size, remembered.size);
    EXPECT_EQ(StatFile(path).modified, remembered.modified);
    EXPECT_FALSE(StillTheSame(path, remembered));
}

TEST(StillTheSame, TakesAFileThatWasOnlyTouchedAsUnchanged) {
    const WorkingFolder folder("tama-identity");
    const auto path = folder.path() / "TAMA.DIC";
    const Bytes bytes = {1, 2, 3, 4, 5};
    WriteFile(path, bytes);
    const FileIdentity remembered = Remembered(path, bytes);
    timespec later = ModifiedOf(path);
    later.tv_sec += 100;
    SetModified(path, later);
    ASSERT_NE(StatFile(path).modified, remembered.modified);
    EXPECT_TRUE(StillTheSame(path, remembered));

    // Written again with the same bytes: unchanged as well.
    WriteFile(path, bytes);
    EXPECT_TRUE(StillTheSame(path, remembered));
}

TEST(StillTheSame, TellsAChangedSizeAndAFileThatIsGone) {
    const WorkingFolder folder("tama-identity");
    const auto path = folder.path() / "TAMA.DIC";
    const Bytes bytes = {1, 2, 3, 4, 5};
    WriteFile(path, bytes);
    const FileIdentity remembered = Remembered(path, bytes);

    WriteFile(path, Bytes{1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(StillTheSame(path, remembered));

    std::filesystem::remove(path);
    EXPECT_FALSE(StillTheSame(path, remembered));
    EXPECT_FALSE(IdentityOf(path).known);
    // Nothing was known and nothing is there: nothing has changed.
    EXPECT_TRUE(StillTheSame(path, FileIdentity{}));
    // A file where nothing was known is new.
    WriteFile(path, bytes);
    EXPECT_FALSE(StillTheSame(path, FileIdentity{}));

    // A folder put in its place is not the file.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_FALSE(IdentityOf(path).known);
    EXPECT_FALSE(StillTheSame(path, remembered));
}

TEST(IdentityOf, IsWhatTheEditorRemembersOfTheSameBytes) {
    const WorkingFolder folder("tama-identity");
    const auto path = folder.path() / "TAMA.DIC";
    const Bytes bytes = {7, 0, 7, 0xFF};
    WriteFile(path, bytes);
    const FileIdentity now = IdentityOf(path);
    const FileIdentity remembered = Remembered(path, bytes);
    EXPECT_TRUE(now.known);
    EXPECT_EQ(now.size, 4);
    EXPECT_EQ(now.modified, remembered.modified);
    EXPECT_EQ(now.hash, remembered.hash);
}

}  // namespace
}  // namespace tama::editor
