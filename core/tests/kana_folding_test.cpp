#include "core/kana_folding.h"

#include <gtest/gtest.h>

namespace tama {
namespace {

TEST(KanaFolding, MakesKatakanaAndHalfWidthKanaHiraganaAndLeavesTheRest) {
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    const Case cases[] = {
        {u"カナ", u"かな"},
        {u"ｶﾞｯｺｳ", u"がっこう"},  // a voiced mark composes with the kana before it
        {u"ﾊﾟﾝ", u"ぱん"},
        {u"ｳﾞ", u"ヴ"},  // code page 932 has no hiragana vu
        {u"ヵヶ", u"ヵヶ"},
        {u"ｱﾞ", u"あ゛"},  // no composed form: the mark stays a character of its own
        {u"abc漢字ー", u"abc漢字ー"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FoldKana(c.in), c.out);
        EXPECT_EQ(KanaFoldChanges(c.in), c.in != c.out);
    }
}

}  // namespace
}  // namespace tama
