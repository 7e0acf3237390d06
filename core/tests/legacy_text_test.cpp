#include "core/legacy_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tama {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct CodeCase {
    std::u16string text;
    // Two bytes form a big-endian value read as signed: "あ" is 0x82A0 = 33440, and 33440 - 65536 =
    // -32096. Single bytes such as "a" stay positive.
    std::int16_t code;
};

TEST(LegacyCode, IsTheSignedCodePage932ValueOfTheFirstCharacter) {
    const CodeCase cases[] = {
        {u"ぁ", kLegacySmallA},   {u"ん", kLegacyN},          {u"ヴ", kLegacyVu},
        {u"０", kLegacyWideZero}, {u"ｚ", kLegacyWideSmallZ}, {u"a", 97},
        {u"\uFF71", 177},         {u"あい", -32096},          {u"𠀋", 63},  // no code page 932 form
        {u"\u301C", -32416},  // best fit: the wave dash becomes 0x8160
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LegacyCode(c.text), c.code) << "for U+" << std::hex << int(c.text[0]);
    }
    EXPECT_EQ(kLegacySmallA, -32097);
    EXPECT_EQ(kLegacyN, -32015);
}

TEST(LegacyCode, RefusesAnEmptyText) {
    EXPECT_THROW(LegacyCode(u""), std::invalid_argument);
    EXPECT_THROW(InitialSlot(u""), std::invalid_argument);
}

TEST(InitialSlot, GivesHiraganaTheirSlotsAndVuSlot84) {
    // The slot is the code's distance from small "ぁ" plus one: "ん" gives -32015 + 32097 + 1 = 83.
    // "ヴ" would give 246 by that rule, so its 84 is an exception. Only the first character counts,
    // as "あいう" shows.
    const std::pair<std::u16string, int> cases[] = {
        {u"ぁ", 1},  {u"あいう", 2}, {u"お", 10}, {u"か", 11},   {u"ゎ", 78},
        {u"わ", 79}, {u"を", 82},    {u"ん", 83}, {u"ヴぁ", 84},
    };
    for (const auto& [reading, slot] : cases) EXPECT_EQ(InitialSlot(reading), slot);
}

TEST(InitialSlot, PutsEveryTwoByteCharacterBelowSmallAIntoSlot0) {
    // These codes lie below -32097, so the distance rule would give zero or less; the ideographic
    // comma, 0x8141, would give -349. They share slot 0 instead.
    for (const char16_t c :
         {u'\u3001', u'\u30FC', u'\u30FB', u'\u301C', u'\uFF01', u'０', u'\uFF21'}) {
        EXPECT_EQ(InitialSlot(std::u16string(1, c) + u"あ"), 0) << "for U+" << std::hex << int(c);
    }
}

TEST(InitialSlot, GivesNoSlotToOtherInitials) {
    // The distance rule still yields a number here, "a" giving 97 + 32098 = 32195, but HasSlot
    // must reject it. The last two agree because a character without a form is coded as "?", 63.
    const std::pair<std::u16string, int> cases[] = {
        {u"\u30A2", 163},   {u"\u4E9C", 1537}, {u"a", 32195},
        {u"\uFF71", 32275}, {u"?", 32161},     {u"𠀋", 32161},
    };
    for (const auto& [reading, slot] : cases) {
        EXPECT_EQ(InitialSlot(reading), slot);
        EXPECT_FALSE(HasSlot(InitialSlot(reading)));
    }
}

TEST(LegacyCodeOfBytes, ReadsTheSameCodeAndSlotOffTheBytesAsOffTheText) {
    // Every character, alone and followed by another, and a surrogate pair.
    std::vector<std::u16string> texts = {u"\U0001F600", u"\U0001F600あ", u"あ\U0001F600"};
    // The counter is wider than 16 bits so that it can reach 0x10000 and end the loop. Lone
    // surrogates are included; U+0000 is not.
    for (char32_t c = 1; c < 0x10000; ++c) {
        texts.push_back(std::u16string(1, static_cast<char16_t>(c)));
        texts.push_back(std::u16string(1, static_cast<char16_t>(c)) + u"ん");
    }
    for (const std::u16string& text : texts) {
        const std::vector<std::uint8_t> bytes = ToLegacyBytes(text);
        ASSERT_EQ(LegacyCodeOfBytes(bytes), LegacyCode(text)) << static_cast<int>(text[0]);
        ASSERT_EQ(InitialSlotOfBytes(bytes), InitialSlot(text)) << static_cast<int>(text[0]);
    }
    EXPECT_THROW(LegacyCodeOfBytes({}), std::invalid_argument);
}

TEST(LegacyBytes, WriteSaysWhetherEveryCharacterHadAForm) {
    const std::pair<std::u16string, bool> cases[] = {
        {u"あa愛", true},
        {u"", true},
        {u"aé", false},
        {u"\U0001F600", false},
        {std::u16string{char16_t{0xD800}, u'a'}, false},
        {u"\uFF71\uFF9Eあ\U0002000B", false}};
    for (const auto& [text, stored] : cases) {
        std::vector<std::uint8_t> out = {7};
        EXPECT_EQ(AppendLegacyBytes(text, out), stored) << ::testing::PrintToString(text);
        std::vector<std::uint8_t> expected = {7};
        const std::vector<std::uint8_t> bytes = ToLegacyBytes(text);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        EXPECT_EQ(out, expected);
        EXPECT_EQ(LegacyLength(text), bytes.size()) << ::testing::PrintToString(text);
    }
}

TEST(LegacyBytes, ConvertBothWays) {
    const std::pair<std::u16string, Bytes> cases[] = {
        {u"あa", {0x82, 0xA0, 0x61}},
        {u"、，", {0x81, 0x41, 0x81, 0x43}},
        {u"ヴ愛藍", {0x83, 0x94, 0x88, 0xA4, 0x97, 0x95}},
        {u"\uFF71", {0xB1}},
        {u"", {}},
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(ToLegacyBytes(text), bytes);
        EXPECT_EQ(FromLegacyBytes(bytes), text);
    }
}

TEST(LegacyBytes, PreparedAtOnceAreWhatEachAloneGives) {
    // Characters looked up many at a time, some of them with no form among them (whole runs
    // that iconv refuses go one by one), then each compared with iconv's answer for it alone.
    std::u16string characters;
    for (char16_t c = u'ぁ'; c <= u'ヶ'; ++c) characters.push_back(c);  // all with a form
    for (char32_t c = 0x20; c < 0x10000; c += 7) {
        // A surrogate on its own is not a character iconv could convert, so the reference would
        // have nothing to say about it.
        if (c < 0xD800 || c > 0xDFFF) characters.push_back(static_cast<char16_t>(c));
    }
    PrepareLegacyBytes(characters);
    iconv_t cd = iconv_open("CP932", "UTF-16LE");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (const char16_t c : characters) {
        // UTF-16LE puts the low byte first.
        char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        char out[4];
        char* ip = in;
        char* op = out;
        std::size_t inLeft = 2;
        std::size_t outLeft = sizeof out;
        // Returns the descriptor to its initial state, so a character iconv refused cannot affect
        // the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool converted =
            iconv(cd, &ip, &inLeft, &op, &outLeft) != static_cast<std::size_t>(-1);
        const Bytes alone = converted ? Bytes(out, op) : Bytes{'?'};
        ASSERT_EQ(ToLegacyBytes(std::u16string(1, c)), alone) << static_cast<unsigned>(c);
    }
    iconv_close(cd);
}

TEST(LegacyBytes, ReplaceWhatCodePage932CannotHoldByOneQuestionMark) {
    // A surrogate pair is one character; a lone surrogate is one too.
    EXPECT_EQ(ToLegacyBytes(u"あ𠀋い"), (Bytes{0x82, 0xA0, '?', 0x82, 0xA2}));
    // The "x" after the lone surrogate must survive; it is not taken as the second half of a pair.
    EXPECT_EQ(ToLegacyBytes(std::u16string{char16_t(0xD800), u'x'}), (Bytes{'?', 'x'}));
    EXPECT_EQ(ToLegacyBytes(u"\u00E9"), (Bytes{'?'}));
    // The result is a whole code point, so the surrogate pair in the next case comes back as
    // 0x2000B.
    EXPECT_EQ(FirstUnrepresentable(u"あ\u00E9𠀋"), std::optional<char32_t>(0xE9));
    EXPECT_EQ(FirstUnrepresentable(u"あ𠀋"), std::optional<char32_t>(0x2000B));
    // A literal question mark and a best-fit character both count as representable.
    EXPECT_EQ(FirstUnrepresentable(u"あ?\u301C"), std::nullopt);
    // Order and duplicates are kept: U+00E9 appears twice in the result.
    EXPECT_EQ(Unrepresentable(u"\u00E9あ𠀋\u00E9?\u301C"), U"\u00E9𠀋\u00E9");
    EXPECT_EQ(Unrepresentable(u"あ?\u301C"), U"");
}

TEST(LegacyBytes, DecodeBrokenBytesToAValidText) {
    EXPECT_EQ(FromLegacyBytes(Bytes{0x82, 0xA0, 0x82}), u"あ");         // lone lead at the end
    EXPECT_EQ(FromLegacyBytes(Bytes{0x82, 0x0A, 0x61}), u"\uFFFD\na");  // lead before a non-trail

    // Appended after what the text held, and only what the bytes encode: a text made of many
    // such pieces keeps each whole.
    std::u16string text = u"x";
    // The lone lead byte 0x82 must be dropped here. Carried over to the later piece, it would join
    // "a" (0x61) as 0x8261, a full-width "Ｂ".
    AppendFromLegacyBytes(Bytes{0x82, 0xA0, 0x82}, text);
    AppendFromLegacyBytes(Bytes{}, text);
    AppendFromLegacyBytes(Bytes{'a', 0xB1, 0x88, 0x9F}, text);  // ASCII, half-width ｱ, 亜
    EXPECT_EQ(text, u"xあaｱ亜");
}

TEST(DecodesWhole, SaysWhetherTheBytesDecodeToTheirCharactersWhole) {
    struct Case {
        Bytes bytes;
        bool whole;
    };
    const Case cases[] = {
        {{}, true},
        {{'a', 0xB1, 0x88, 0x9F}, true},   // ASCII, half-width ｱ, 亜
        {{0x82, 0xA0, 0x82}, false},       // a lone lead at the end
        {{0x82, 0x0A, 0x61}, false},       // a lead before a non-trail
        {{0x85, 0x40}, false},             // an unassigned pair
        {{0x80}, false},                   // a byte that is no character
        {{0x83, 0x94, 0x81, 0x5B}, true},  // ヴー
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodesWhole(c.bytes), c.whole);
        // What the bytes decode to holds no replacement exactly when they are whole, short of
        // the lead byte dropped at the end.
        if (c.bytes.empty() || c.bytes.back() != 0x82) {
            EXPECT_EQ(FromLegacyBytes(c.bytes).find(u'\uFFFD') == std::u16string::npos, c.whole);
        }
    }
}

TEST(CutToLegacyBytes, KeepsWholeCharactersWithinTheLimit) {
    const std::u16string sixteen(16, u'あ');
    const std::u16string seventeen(17, u'あ');
    const std::u16string forty(40, u'a');
    // Sixteen two-byte characters fill the 32 bytes exactly; a seventeenth would need 34.
    EXPECT_EQ(CutToLegacyBytes(sixteen, 32), sixteen);
    EXPECT_EQ(CutToLegacyBytes(seventeen, 32), sixteen);
    EXPECT_EQ(CutToLegacyBytes(forty, 32), std::u16string(32, u'a'));
    EXPECT_EQ(CutToLegacyBytes(u"aあい", 4), u"aあ");       // the cut falls inside い: dropped
    EXPECT_EQ(CutToLegacyBytes(u"\u301C", 32), u"\uFF5E");  // what the file gives back
    EXPECT_EQ(CutToLegacyBytes(u"😀語", 32), u"?語");
    EXPECT_EQ(CutToLegacyBytes(u"あ", 0), u"");
}

TEST(CompareCodeUnits, OrdersByCodeUnitsWithPrefixesFirst) {
    EXPECT_LT(CompareCodeUnits(u"あ", u"あい"), 0);
    EXPECT_GT(CompareCodeUnits(u"ヴ", u"ん"), 0);
    // 0xFF01 must compare as unsigned: taken as a signed 16-bit value it would be negative and
    // sort before U+3001 in the next case.
    EXPECT_LT(CompareCodeUnits(u"\uFF01", u"\uFFFD"), 0);
    EXPECT_GT(CompareCodeUnits(u"\uFF01", u"\u3001"), 0);
    EXPECT_EQ(CompareCodeUnits(u"あ", u"あ"), 0);
    EXPECT_NE(CompareCodeUnits(u"ア", u"あ"), 0);
}

}  // namespace
}  // namespace tama
