#include "converter/engine/run_preconditions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::WorkingFolder;
namespace fs = std::filesystem;

TEST(MissingCharacterSet, IsNoneWhereIconvHasThemAll) {
    // The names must be the ones this system's iconv knows; a test without them runs under
    // tama_hidden_charset (tamadic's and Form1's tests).
    EXPECT_EQ(MissingCharacterSet(), std::nullopt);
}

TEST(InputThatIsTheOutput, FindsTheOutputAmongTheInputsUnderAnyName) {
    const WorkingFolder folder("tama-same-file");
    folder.Write("a.u", u"あ 愛\n");
    folder.Write("b.u", u"い 胃\n");
    fs::create_symlink("a.u", "link.u");
    ASSERT_EQ(::link("b.u", "hard.u"), 0);
    fs::create_directory("sub");
    fs::create_symlink("gone.u", "dangling.u");
    struct Case {
        const char* output;
        std::vector<std::string> inputs;
        std::optional<std::size_t> found;
    };
    const Case cases[] = {
        {"TAMA.DIC", {"a.u", "b.u"}, std::nullopt},
        {"a.u", {"b.u", "a.u"}, 1},
        {"./a.u", {"a.u"}, 0},
        {"sub/../a.u", {"b.u", "a.u"}, 1},
        {"link.u", {"a.u"}, 0},  // through a symbolic link
        {"a.u", {"link.u"}, 0},
        {"hard.u", {"a.u", "b.u"}, 1},         // through a hard link
        {"gone.u", {"gone.u"}, std::nullopt},  // no file: nothing to destroy
        {"dangling.u", {"gone.u", "a.u"}, std::nullopt},
        {"a.u", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputThatIsTheOutput(c.output, c.inputs), c.found) << c.output;
    }
}

}  // namespace
}  // namespace tama
