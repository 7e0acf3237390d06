#include "editor/model/file_identity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "core/dictionary_format.h"
#include "core/dictionary_reader.h"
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

std::uint64_t HashOf(std::span<const std::uint8_t> first, std::span<const std::uint8_t> rest) {
    ContentHash hash;
    hash.Add(first);
    hash.Add(rest);
    return hash.Value();
}

Bytes Sample(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return bytes;
}

TEST(ContentHash, IsTheSameHoweverTheBytesAreSplit) {
    // Over several blocks of four words, and a part of one.
    const Bytes bytes = Sample(109);
    const std::span<const std::uint8_t> all(bytes);
    const std::uint64_t whole = HashOf(all, {});
    for (std::size_t split = 0; split <= bytes.size(); ++split) {
        SCOPED_TRACE(split);
        EXPECT_EQ(HashOf(all.first(split), all.subspan(split)), whole);
    }
    // Many small pieces, shorter than a word.
    ContentHash pieces;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        pieces.Add(all.subspan(i, std::min<std::size_t>(3, bytes.size() - i)));
    EXPECT_EQ(pieces.Value(), whole);

    // A save remembers the header and body it wrote; a load, the file it read whole.
    const WorkingFolder folder("tama-identity");
    const auto path = folder.path() / "TAMA.DIC";
    WriteFile(path, bytes);
    EXPECT_TRUE(WithBytes(StatFile(path), all.first(340 % 109), all.subspan(340 % 109))
                    .SameContent(IdentityOf(path)));
}

TEST(ContentHash, TellsApartBytesThatDifferAnywhere) {
    const Bytes bytes = Sample(109);
    const std::uint64_t original = HashOf(bytes, {});
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        SCOPED_TRACE(i);
        Bytes changed = bytes;
        changed[i] ^= 0x01;
        EXPECT_NE(HashOf(changed, {}), original);
    }
    // Words swapped, side by side and a block apart, and zero bytes added at the end.
    for (const std::ptrdiff_t apart : {8, 32, 40}) {
        SCOPED_TRACE(apart);
        Bytes swapped = bytes;
        std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + apart);
        EXPECT_NE(HashOf(swapped, {}), original);
    }
    Bytes longer = bytes;
    longer.push_back(0);
    EXPECT_NE(HashOf(longer, {}), original);
    EXPECT_NE(HashOf(Bytes(8, 0), {}), HashOf(Bytes(16, 0), {}));
}

// A file of bytes in a working folder of its own, and what the editor remembers of it.
struct RememberedFile {
    explicit RememberedFile(Bytes written) : bytes(std::move(written)) {
        WriteFile(path, bytes);
        remembered = Remembered(path, bytes);
    }
    const WorkingFolder folder{"tama-identity"};
    const std::filesystem::path path = folder.path() / "TAMA.DIC";
    const Bytes bytes;
    FileIdentity remembered;
};

TEST(StillTheSame, SeesARewriteOfTheSameSizeThatKeepsTheTime) {
    const RememberedFile file({1, 2, 3, 4, 5});
    const timespec modified = ModifiedOf(file.path);

    // Another program writes other bytes of the same size and puts the time back, as a copy
    // keeping times does (or a write within one tick of the clock).
    WriteFile(file.path, Bytes{1, 2, 9, 4, 5});
    SetModified(file.path, modified);
    EXPECT_EQ(StatFile(file.path).size, file.remembered.size);
    EXPECT_EQ(StatFile(file.path).modified, file.remembered.modified);
    EXPECT_FALSE(StillTheSame(file.path, file.remembered));
}

TEST(StillTheSame, TakesAFileThatWasOnlyTouchedAsUnchanged) {
    const RememberedFile file({1, 2, 3, 4, 5});
    timespec later = ModifiedOf(file.path);
    later.tv_sec += 100;
    SetModified(file.path, later);
    ASSERT_NE(StatFile(file.path).modified, file.remembered.modified);
    EXPECT_TRUE(StillTheSame(file.path, file.remembered));

    // Written again with the same bytes: unchanged as well.
    WriteFile(file.path, file.bytes);
    EXPECT_TRUE(StillTheSame(file.path, file.remembered));
}

TEST(StillTheSame, TellsAChangedSizeAndAFileThatIsGone) {
    const RememberedFile file({1, 2, 3, 4, 5});

    WriteFile(file.path, Bytes{1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(StillTheSame(file.path, file.remembered));

    std::filesystem::remove(file.path);
    EXPECT_FALSE(StillTheSame(file.path, file.remembered));
    EXPECT_FALSE(IdentityOf(file.path).known);
    // Nothing was known and nothing is there: nothing has changed.
    EXPECT_TRUE(StillTheSame(file.path, FileIdentity{}));
    // A file where nothing was known is new.
    WriteFile(file.path, file.bytes);
    EXPECT_FALSE(StillTheSame(file.path, FileIdentity{}));

    // A folder put in its place is not the file.
    std::filesystem::remove(file.path);
    std::filesystem::create_directory(file.path);
    EXPECT_FALSE(IdentityOf(file.path).known);
    EXPECT_FALSE(StillTheSame(file.path, file.remembered));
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

// Read a piece at a time: sizes around the pieces and the dictionary's limit hash as the
// bytes do whole; a file past the limit keeps its own size, so it never passes for the part
// of it that was read.
TEST(IdentityOf, HashesEverySizeAsTheBytesWholeAndALargerFileApart) {
    const WorkingFolder folder("tama-identity-sizes");
    const auto path = folder.path() / "TAMA.DIC";
    constexpr std::size_t kLimit = kHeaderBytes + kMaxReadBodyBytes + 1;
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
          std::size_t{65537}, std::size_t{200000}, kLimit - 1, kLimit}) {
        SCOPED_TRACE(size);
        const Bytes bytes = Sample(size);
        WriteFile(path, bytes);
        const FileIdentity now = IdentityOf(path);
        EXPECT_TRUE(now.known);
        EXPECT_EQ(now.size, static_cast<std::int64_t>(size));
        EXPECT_EQ(now.hash, Remembered(path, bytes).hash);
        EXPECT_TRUE(StillTheSame(path, Remembered(path, bytes)));
    }
    const Bytes larger = Sample(kLimit + 5000);
    WriteFile(path, larger);
    const FileIdentity now = IdentityOf(path);
    EXPECT_TRUE(now.known);
    EXPECT_EQ(now.size, static_cast<std::int64_t>(larger.size()));
    const Bytes part(larger.begin(), larger.begin() + static_cast<std::ptrdiff_t>(kLimit));
    EXPECT_FALSE(now.SameContent(Remembered(path, part)));

    // Something other than a file in its place is nothing known, and a FIFO does not wait
    // for a writer.
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(IdentityOf(path).known);
}

TEST(IsSameFile, KnowsTheFileByEveryNameAndLink) {
    const WorkingFolder folder("tama-same-file");
    const auto dictionary = folder.path() / "TAMA.DIC";
    WriteFile(dictionary, Bytes{1, 2, 3});
    WriteFile(folder.path() / "OTHER.DIC", Bytes{1, 2, 3});
    std::filesystem::create_hard_link(dictionary, folder.path() / "hard.u");
    std::filesystem::create_symlink(dictionary, folder.path() / "soft.u");
    std::filesystem::create_directory(folder.path() / "sub");
    std::filesystem::create_symlink(folder.path() / "sub", folder.path() / "sublink");
    std::filesystem::create_symlink(folder.path() / "gone.u", folder.path() / "dangling.u");
    struct Case {
        std::filesystem::path other;
        bool same;
    };
    const Case cases[] = {
        {dictionary, true},
        {folder.path() / "hard.u", true},
        {folder.path() / "soft.u", true},
        {folder.path() / "sub" / ".." / "TAMA.DIC", true},
        {folder.path() / "sublink" / ".." / "TAMA.DIC", true},
        {folder.path() / "OTHER.DIC", false},  // the same bytes, another file
        {folder.path() / "TAMA.u", false},
        {folder.path() / "dangling.u", false},
        {{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other.string());
        EXPECT_EQ(IsSameFile(dictionary, c.other), c.same);
        EXPECT_EQ(IsSameFile(c.other, dictionary), c.same);
    }

    // A name that is not there yet is the same as itself, however it is written.
    const auto missing = folder.path() / "NEW.DIC";
    EXPECT_TRUE(IsSameFile(missing, folder.path() / "sub" / ".." / "NEW.DIC"));
    EXPECT_FALSE(IsSameFile(missing, dictionary));
}

}  // namespace
}  // namespace tama::editor
