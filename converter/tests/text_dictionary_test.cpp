/*
 * Follows a dictionary from bytes to lines: decoding EUC-JP, splitting the text at line feeds, and
 * loading a whole file or getting an error. The decoder and splitter work on data in memory, so
 * only the loading test needs files.
 */
#include "converter/text_dictionary.h"

#include <gtest/gtest.h>

#include "converter/tests/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;

TEST(DecodeEucJp, DecodesAsWindowsDoes) {
    EXPECT_EQ(DecodeEucJp(tama::testing::EucJp(u"あい 愛\r\nｱ①～")), u"あい 愛\r\nｱ①～");
    // Both characters take two bytes but give one UTF-16 unit each; 0x8E introduces half-width
    // katakana.
    EXPECT_EQ(DecodeEucJp(Bytes{0xA4, 0xA2, 0x8E, 0xB1}), u"あｱ");
    EXPECT_EQ(DecodeEucJp(Bytes{}), u"");
}

TEST(DecodeEucJp, ReplacesBrokenBytesAndNulButKeepsEveryLineFeed) {
    // What follows a replacement shows how many bytes were skipped: one for A4 before 0A, two for
    // A9 A1. NUL decodes normally and is replaced afterwards.
    const std::pair<Bytes, std::u16string> cases[] = {
        {{0xA4, 0x0A, 'a'}, u"\uFFFD\na"},        // lead byte before a line feed
        {{'a', 0x00, 'b'}, u"a\uFFFDb"},          // NUL
        {{0xA4, 0xA2, 0xA4}, u"あ\uFFFD"},        // cut off by the end of the file
        {{0xFF, 0xA4, 0xA2}, u"\uFFFDあ"},        // a byte that starts nothing
        {{0xA9, 0xA1, 0xA4, 0xA2}, u"\uFFFDあ"},  // a well-formed pair the table lacks
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(DecodeEucJp(bytes), text) << ::testing::PrintToString(bytes);
    }
}

TEST(ForEachTextLine, SplitsAtLineFeedsOnly) {
    const std::pair<std::u16string, std::vector<std::u16string>> cases[] = {
        {u"a\r\nb\n", {u"a\r", u"b"}},
        {u"a\n\nb", {u"a", u"", u"b"}},
        {u"\n", {u""}},
        {u"", {}},
    };
    for (const auto& [text, lines] : cases) {
        std::vector<std::u16string> seen;
        // Copies each line, since the view points into text.
        ForEachTextLine(text, [&](std::u16string_view line) { seen.emplace_back(line); });
        EXPECT_EQ(seen, lines);
    }
}

TEST(LoadTextDictionary, ReadsAWholeFileOrSaysWhyNot) {
    const tama::testing::WorkingFolder folder("tama-load");
    folder.Write("a.u", u"あ 愛\n");
    const TextDictionary loaded = LoadTextDictionary("a.u");
    EXPECT_TRUE(loaded.loaded);
    EXPECT_EQ(loaded.text, u"あ 愛\n");

    const TextDictionary missing = LoadTextDictionary("missing.u");
    EXPECT_FALSE(missing.loaded);
    EXPECT_EQ(missing.error, "No such file or directory");

    std::filesystem::create_directory("folder.u");
    // Opening a directory for reading succeeds, so the loader has to refuse it by its file type.
    EXPECT_FALSE(LoadTextDictionary("folder.u").loaded);
}

}  // namespace
}  // namespace tama
