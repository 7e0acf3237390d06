#include "core/formats/text_dictionary_line.h"

#include <gtest/gtest.h>

#include <string>

namespace tama {
namespace {

struct SplitCase {
    std::u16string line;
    std::int64_t count;  // 64 bits, so that the struct needs no padding
    std::u16string first;
    std::u16string second;
    bool textAfterCarriageReturn = false;
    bool textLeftOutAfterCarriageReturn = false;
};

TEST(SplitDictionaryLine, FollowsTheSeparatorOfTheFirstField) {
    const SplitCase cases[] = {
        {u"  あい  愛", 2, u"あい", u"愛"},
        {u"あい\t愛\r", 3, u"あい", u"愛"},
        {u"あい 愛\t情", 2, u"あい", u"愛\t情"},  // after a blank, only blanks separate
        {u"あい\t愛 情", 2, u"あい", u"愛 情"},
        {u"あい \t愛", 2, u"あい", u"\t愛"},
        {u"あい\r愛", 2, u"あい", u"愛", true},
        {u"あい", 1, u"あい", u""},
        {u"\tあい", 2, u"", u"あい"},
        {u"   ", 0, u"", u""},
        {u"", 0, u"", u""},
        {u"あ\t\t\t愛\t\t余\t分", 4, u"あ", u"愛"},  // later fields change nothing
        {u"あ 愛\r\r", 3, u"あ", u"愛"},             // a run of CRs counts once
        {u"あ\r 愛", 2, u"あ", u" 愛", true},        // after a CR, a blank no longer separates
        {u"あ ", 2, u"あ", u""},
        // Text after a CR inside the line is flagged; blanks and tabs alone are not text.
        {u"あ 亜\rい 胃\rう", 4, u"あ", u"亜", true, true},
        {u"あ\r亜\r胃", 3, u"あ", u"亜", true, true},  // the third field, after a CR, is left out
        {u"あ 亜\r \t ", 3, u"あ", u"亜"},
        {u"\rあ", 2, u"", u"あ", true},
    };
    for (const SplitCase& c : cases) {
        const DictionaryLine fields = SplitDictionaryLine(c.line);
        SCOPED_TRACE(::testing::PrintToString(c.line));
        EXPECT_EQ(fields.count, c.count);
        EXPECT_EQ(fields.first, c.first);
        EXPECT_EQ(fields.second, c.second);
        EXPECT_EQ(fields.textAfterCarriageReturn, c.textAfterCarriageReturn);
        EXPECT_EQ(fields.textLeftOutAfterCarriageReturn, c.textLeftOutAfterCarriageReturn);
    }
}

}  // namespace
}  // namespace tama
