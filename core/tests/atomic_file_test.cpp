/*
 * Tests that AtomicFileWrite replaces a file as a whole or not at all, for both ways of making the
 * temporary file. Each test works in a fresh folder, writes through the descriptor, and then
 * compares the target's bytes and the folder's listing. Inner blocks end the writer's life before
 * the last checks, so these also cover what its destructor does.
 */
#include "core/atomic_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "testing/file_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;
using tama::testing::ReadFile;
using tama::testing::WriteFile;
namespace fs = std::filesystem;
using Kind = AtomicFileWrite::Kind;

// Each case runs with the way of making the file that it names; an unnamed file falls back to
// a named one where the file system has none, which the test then says.
class AtomicFileWriteTest : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        // The process number keeps test processes that run side by side apart; what an earlier one
        // with the same number left is removed first.
        folder_ = fs::temp_directory_path() / ("tama-atomic-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Sorted because a directory iterator promises no order, while the tests compare whole lists
    // and look at the first name.
    std::vector<std::string> FolderContents() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static void Write(const AtomicFileWrite& file, const std::string& text) {
        // A short write fails the test too. The assertion leaves only this helper, so the calling
        // test runs on after a failure.
        ASSERT_EQ(::write(file.fd(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    fs::path folder_;
};

TEST_P(AtomicFileWriteTest, ReplacesTheTargetOnlyWhenCommitted) {
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, Bytes{'o', 'l', 'd'});
    {
        AtomicFileWrite file(target, GetParam());
        ASSERT_GE(file.fd(), 0) << std::strerror(file.error());
        Write(file, "new");
        EXPECT_EQ(ReadFile(target), (Bytes{'o', 'l', 'd'}));
        // Asks the file rather than GetParam(), as the kind asked for may not be the kind made.
        if (file.kind() == Kind::Unnamed) {
            EXPECT_EQ(FolderContents(), std::vector<std::string>{"TAMA.DIC"});
        } else {
            ASSERT_EQ(FolderContents().size(), 2u);
            // With start position 0, rfind can match only at the beginning, so 0 means the name
            // has the prefix. The temporary name is expected to sort before "TAMA.DIC".
            EXPECT_EQ(FolderContents()[0].rfind(kTemporaryNamePrefix, 0), 0u);
        }
        ASSERT_EQ(file.Commit(), AtomicFileWrite::Step::None) << std::strerror(errno);
    }
    EXPECT_EQ(ReadFile(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"TAMA.DIC"});
}

TEST_P(AtomicFileWriteTest, LeavesNothingWhenNotCommitted) {
    const fs::path target = folder_ / "TAMA.DIC";
    {
        AtomicFileWrite file(target, GetParam());
        ASSERT_GE(file.fd(), 0) << std::strerror(file.error());
        Write(file, "new");
    }
    EXPECT_TRUE(FolderContents().empty());
}

TEST_P(AtomicFileWriteTest, WorksForATargetWhoseNameHasTheLongestLengthAllowed) {
    // A temporary name made by adding to the target's own would exceed NAME_MAX here and could not
    // be created.
    const fs::path target = folder_ / std::string(NAME_MAX, 'D');
    AtomicFileWrite file(target, GetParam());
    ASSERT_GE(file.fd(), 0) << std::strerror(file.error());
    Write(file, "new");
    ASSERT_EQ(file.Commit(), AtomicFileWrite::Step::None) << std::strerror(errno);
    EXPECT_EQ(ReadFile(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(FolderContents(), std::vector<std::string>{target.filename()});
}

TEST_P(AtomicFileWriteTest, TellsWhyNoFileCanBeMade) {
    const AtomicFileWrite file(folder_ / "missing" / "TAMA.DIC", GetParam());
    // The constructor reports failure through fd() and error(), and the missing folder is not
    // created for it.
    EXPECT_EQ(file.fd(), -1);
    EXPECT_EQ(file.error(), ENOENT);
}

TEST_P(AtomicFileWriteTest, RemovesTheFileWhenItCannotReplaceTheTarget) {
    // A folder stands at the target's name: rename cannot put a file there.
    const fs::path target = folder_ / "TAMA.DIC";
    fs::create_directory(target);
    fs::create_directory(target / "inside");
    {
        AtomicFileWrite file(target, GetParam());
        ASSERT_GE(file.fd(), 0) << std::strerror(file.error());
        Write(file, "new");
        // Commit names the step that failed and errno holds the cause, so errno is checked before
        // any other call can change it.
        EXPECT_EQ(file.Commit(), AtomicFileWrite::Step::Replace);
        EXPECT_EQ(errno, EISDIR);
    }
    // The listing does not go into subfolders, so the folder at the target's name is the one entry
    // left once the temporary file is gone.
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"TAMA.DIC"});
}

INSTANTIATE_TEST_SUITE_P(BothKinds, AtomicFileWriteTest,
                         ::testing::Values(Kind::Unnamed, Kind::Named),
                         [](const ::testing::TestParamInfo<Kind>& instance) {
                             // Becomes the end of each test's name, where GoogleTest allows only
                             // letters, digits and underscores.
                             return instance.param == Kind::Unnamed ? "Unnamed" : "Named";
                         });

}  // namespace
}  // namespace tama
