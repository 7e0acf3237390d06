/*
 * Checks the dictionary writer by its exact output and by reading that output back. StartReading
 * sets the reading that later AddWord calls are paired with, one line a word, and Take hands over
 * the text and its warnings together. The first test splits each line again with the reader's
 * functions, so writer and reader must agree on the separator; the second covers text that is
 * still written, but altered or ambiguous, and so warned of.
 */
#include "core/formats/text_dictionary_writer.h"

#include <gtest/gtest.h>

#include "core/formats/text_dictionary_line.h"
#include "core/formats/text_dictionary_reader.h"
#include "testing/text_fixtures.h"

namespace tama {
namespace {

using Kind = TextExportWarning::Kind;

std::string EucJpText(const std::u16string& text) {
    const tama::testing::Bytes bytes = tama::testing::EucJp(text);
    return std::string(bytes.begin(), bytes.end());
}

TEST(TextDictionaryWriter, WritesALinePerWordThatSplitsBackIntoItsFields) {
    struct Case {
        std::u16string reading;
        std::u16string word;
        std::u16string line;
    };
    const Case cases[] = {
        {u"あい", u"愛", u"あい\t愛\n"},
        {u"あい", u"愛 情", u"あい\t愛 情\n"},   // blanks in the word after a tab
        {u"あい", u"愛\t情", u"あい 愛\t情\n"},  // a tab in the word: a blank separates
        {u"あい", u" 前", u"あい\t 前\n"},
        {u"あい", u"", u"あい\t\n"},
        {u"、", u"①髙～", u"、\t①髙～\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        TextDictionaryWriter writer(TextEncoding::EucJp);
        writer.StartReading(c.reading, 0);
        writer.AddWord(c.word, 0);
        const TextExport out = writer.Take();
        EXPECT_EQ(out.text, EucJpText(c.line));
        EXPECT_TRUE(out.warnings.empty());
        // The size less one leaves out the closing LF, which ends the line and is no part of the
        // word.
        const std::u16string decoded = DecodeEucJp(
            std::span(reinterpret_cast<const std::uint8_t*>(out.text.data()), out.text.size() - 1));
        const DictionaryLine fields = SplitDictionaryLine(decoded);
        EXPECT_EQ(fields.first, c.reading);
        EXPECT_EQ(fields.second, c.word);
    }
}

TEST(TextDictionaryWriter, WarnsOfWhatALineCannotCarryAtWhereItsTextStands) {
    TextDictionaryWriter writer(TextEncoding::EucJp);
    writer.StartReading(u"\uFFFDあ", 10);  // no words: neither written nor warned of
    writer.StartReading(u"か\uFFFD", 20);
    writer.AddWord(u"蚊", 21);
    // A tab alone in a word passes without warning, but a blank and a tab together do not split
    // back.
    writer.AddWord(u"a b\tc", 22);
    writer.StartReading(u"さ", 30);
    writer.AddWord(u"\U0001F600", 31);  // one character, two code units
    writer.AddWord(u"x\ny", 32);
    TextExport out = writer.Take();
    EXPECT_EQ(out.text, EucJpText(u"か?\t蚊\nか? a b\tc\nさ\t?\nさ\tx\ny\n"));
    // The reading's bad character is warned of once, at 20 with an empty word, though two lines
    // carry its "?". Warnings keep the original text, not the replacement.
    const std::vector<TextExportWarning> warnings = {
        {Kind::Unencodable, 20, u"か\uFFFD", u"", U'\uFFFD'},
        {Kind::NotSplitBack, 22, u"か\uFFFD", u"a b\tc", 0},
        {Kind::Unencodable, 31, u"さ", u"\U0001F600", U'\U0001F600'},
        {Kind::NotSplitBack, 32, u"さ", u"x\ny", 0},
    };
    EXPECT_EQ(out.warnings, warnings);

    // Take empties the writer; UTF-8 holds every character.
    EXPECT_TRUE(writer.Take().text.empty());
    TextDictionaryWriter utf8(TextEncoding::Utf8);
    utf8.StartReading(u"さ", 0);
    utf8.AddWord(u"\U0001F600\uFFFD", 1);
    out = utf8.Take();
    EXPECT_EQ(out.text, "さ\t\U0001F600\uFFFD\n");
    EXPECT_TRUE(out.warnings.empty());
}

}  // namespace
}  // namespace tama
