#include "editor/model/reading_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tama::editor {
namespace {

struct Case {
    std::u16string typed;
    std::u16string kept;
};

TEST(ReadingFilter, KeepsHiraganaSymbolsBelowWideZeroAndVu) {
    const std::vector<Case> cases = {
        {u"アイウ", u"あいう"},          // katakana become hiragana
        {u"ｱｲｳ", u"あいう"},             // half-width katakana too
        {u"ｶﾞｷﾞﾊﾟﾎﾟｳﾞ", u"がぎぱぽヴ"},  // a half-width mark composes with its kana
        {u"ｯﾞ", u"っ゛"},                // no composed form: the mark stays on its own
        {u"ヴァ", u"ヴぁ"},              // ヴ has no hiragana form and stays
        {u"ヵヶ", u""},                  // neither has one: dropped as katakana
        {u"abcXYZ019", u""},             // ASCII letters and digits vanish
        {u"ａｂ０９", u""},              // so do full-width ones
        {u"ＡＺａｚぁ", u"ぁ"},          // up to ｚ, the last one before ぁ
        {u"ー、。！", u"ー、。！"},      // full-width symbols below "０" stay
        {u"-,.!", u"－，．！"},          // ASCII symbols become full-width ones
        {u"a b", u"　"},                 // a blank becomes the full-width space
        {u"漢字かな", u"かな"},          // kanji vanish
        {u"ｰ", u"ー"},
        {u"あ😀い", u"あい"},  // a character outside code page 932 vanishes
        {u"あいうえおかきくけこさしすせそたちつ", u"あいうえおかきくけこさしすせそた"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilterReadingInput(c.typed), c.kept)
            << std::string(c.typed.begin(), c.typed.end()).size();
    }
}

TEST(ReadingFilter, CutsAfterSixteenCharactersNotBytes) {
    const std::u16string twenty(20, u'あ');
    EXPECT_EQ(FilterReadingInput(twenty), std::u16string(16, u'あ'));
    // Dropped characters do not count toward the sixteen.
    EXPECT_EQ(FilterReadingInput(u"ABC" + twenty), std::u16string(16, u'あ'));
}

TEST(WordCut, KeepsThirtyTwoLegacyBytes) {
    const std::vector<Case> cases = {
        {std::u16string(16, u'語'), std::u16string(16, u'語')},
        {std::u16string(20, u'語'), std::u16string(16, u'語')},
        {std::u16string(40, u'a'), std::u16string(32, u'a')},
        {u"a" + std::u16string(16, u'語'), u"a" + std::u16string(15, u'語')},  // no half character
        {u"😀語", u"?語"},  // what the file cannot hold shows as "?" at once
    };
    for (const Case& c : cases) EXPECT_EQ(CutWord(c.typed), c.kept);
}

}  // namespace
}  // namespace tama::editor
