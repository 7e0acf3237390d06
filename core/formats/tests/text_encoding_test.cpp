#include "core/formats/text_encoding.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/formats/text_dictionary_reader.h"
#include "core/formats/text_formats.h"
#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;
using tama::testing::Encoded;

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A fixture file of each kind the readers meet, and what detection must make of it.
struct DetectionCase {
    const char* name;
    Bytes bytes;
    CharacterEncoding encoding;
    bool byteOrderMark;
    TextFormat format;
    std::u16string text;
    std::vector<std::size_t> replaced;
};

TEST(TextDetection, FindsTheEncodingAndTheFormatOfEachKindOfFile) {
    const std::u16string skk = u";; okuri-nasi entries.\nあい /愛/藍/\n";
    const std::u16string ime = u"!Microsoft IME Dictionary Tool\r\nあい\t愛\t名詞\r\n";
    const std::u16string csv = u"\"あい\",\"愛\",\"名詞\"\r\n\"かな\",\"仮,名\",\"名詞\"\r\n";
    const std::u16string canna = u"あい #T35 愛 #CN 藍\nかんじ #T35*3 漢字\n";
    const std::u16string ours = u"あい 愛\nかな\t仮名\n";
    const std::u16string google = u"あい\t愛\t名詞\t\nかな\t仮名\t名詞\tメモ\n";
    // Half-width katakana in Shift_JIS are single bytes A1 to DF, which pair up into kanji
    // when read as EUC-JP: both decode without error, and Shift_JIS gives more kana.
    const std::u16string halfWidth = u"ｱｲ /ｱｲｳｴ/\n";
    // And the other way round: EUC-JP hiragana and kanji of rows that Shift_JIS reads as
    // half-width forms without error, its kana as "､" and "･", which text seldom holds.
    const std::u16string eucAlike = u"あ /愛愛/\n";
    const DetectionCase cases[] = {
        {"SKK in EUC-JP",
         Encoded("EUC-JP-MS", skk),
         CharacterEncoding::EucJp,
         false,
         TextFormat::Skk,
         skk,
         {}},
        {"SKK in UTF-8",
         Encoded("UTF-8", skk),
         CharacterEncoding::Utf8,
         false,
         TextFormat::Skk,
         skk,
         {}},
        {"the Windows export: UTF-16LE, a BOM, CRLF",
         Cat({0xFF, 0xFE}, Encoded("UTF-16LE", ime)),
         CharacterEncoding::Utf16Le,
         true,
         TextFormat::Tsv,
         ime,
         {}},
        {"UTF-16BE with a BOM",
         Cat({0xFE, 0xFF}, Encoded("UTF-16BE", ime)),
         CharacterEncoding::Utf16Be,
         true,
         TextFormat::Tsv,
         ime,
         {}},
        {"UTF-8 with a BOM",
         Cat({0xEF, 0xBB, 0xBF}, Encoded("UTF-8", csv)),
         CharacterEncoding::Utf8,
         true,
         TextFormat::Csv,
         csv,
         {}},
        {"Canna in EUC-JP",
         Encoded("EUC-JP-MS", canna),
         CharacterEncoding::EucJp,
         false,
         TextFormat::Canna,
         canna,
         {}},
        {"ours in Shift_JIS",
         Encoded("CP932", ours),
         CharacterEncoding::ShiftJis,
         false,
         TextFormat::Tama,
         ours,
         {}},
        {"tab-separated with a comment column",
         Encoded("CP932", google),
         CharacterEncoding::ShiftJis,
         false,
         TextFormat::Tsv,
         google,
         {}},
        {"Shift_JIS that also decodes as EUC-JP",
         Encoded("CP932", halfWidth),
         CharacterEncoding::ShiftJis,
         false,
         TextFormat::Skk,
         halfWidth,
         {}},
        {"EUC-JP that also decodes as Shift_JIS",
         Encoded("EUC-JP-MS", eucAlike),
         CharacterEncoding::EucJp,
         false,
         TextFormat::Skk,
         eucAlike,
         {}},
        {"UTF-16LE without a BOM, by its zero bytes",
         Encoded("UTF-16LE", ime),
         CharacterEncoding::Utf16Le,
         false,
         TextFormat::Tsv,
         ime,
         {}},
        {"UTF-16BE without a BOM, by its zero bytes",
         Encoded("UTF-16BE", canna),
         CharacterEncoding::Utf16Be,
         false,
         TextFormat::Canna,
         canna,
         {}},
        {"UTF-16LE with a lone surrogate",
         Cat({0xFF, 0xFE}, Cat(Encoded("UTF-16LE", u"あ\t"), {0x00, 0xD8, 0x41, 0x00, 0x0A, 0x00})),
         CharacterEncoding::Utf16Le,
         true,
         TextFormat::Tama,
         u"あ\t\uFFFDA\n",
         {2}},
    };
    for (const DetectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText decoded = DecodeDetected(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding);
        EXPECT_EQ(decoded.byteOrderMark, c.byteOrderMark);
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.replaced, c.replaced);
        EXPECT_EQ(DetectTextFormat(decoded.text), c.format);
    }
    // The two alike cases are real ambiguities, not files the other encoding refuses.
    EXPECT_TRUE(DecodeText(Encoded("CP932", halfWidth), CharacterEncoding::EucJp).replaced.empty());
    EXPECT_TRUE(
        DecodeText(Encoded("EUC-JP-MS", eucAlike), CharacterEncoding::ShiftJis).replaced.empty());
}

TEST(TextDetection, WeighsLinesSoThatAFewOddOnesDoNotTurnTheFileOver) {
    std::u16string skk;
    for (const char16_t* line :
         {u"あい /愛/藍/", u"かな /仮名/", u"さくら /桜/", u"たけ /竹/", u"なつ /夏/", u"はる /春/",
          u"まつ /松/", u"やま /山/", u"らん /蘭/", u"わに /鰐/"})
        skk += std::u16string(line) + u"\n";
    // One stray byte in UTF-8: the file stays UTF-8 and only that line is replaced.
    const Bytes stray = Cat(Encoded("UTF-8", skk), {'x', ' ', '/', 0xA4, 0xA2, '/', '\n'});
    const DecodedText utf8 = DecodeDetected(stray);
    EXPECT_EQ(utf8.encoding, CharacterEncoding::Utf8);
    EXPECT_EQ(utf8.replaced.size(), 2u);
    // EUC-JP with a line of an extension row it lacks (row 12, which Shift_JIS reads as
    // half-width kana without error) and a line of half-width kana: still EUC-JP.
    const Bytes extension =
        Cat(Cat(Encoded("EUC-JP-MS", skk), {0xAC, 0xA4, ' ', '/', 0xAC, 0xA5, '/', '\n'}),
            Encoded("EUC-JP-MS", u"ｱｲ /愛/\n"));
    const DecodedText euc = DecodeDetected(extension);
    EXPECT_EQ(euc.encoding, CharacterEncoding::EucJp);
    EXPECT_EQ(WeighLines(extension), CharacterEncoding::EucJp);
    // And Shift_JIS with a line EUC-JP alone decodes stays Shift_JIS.
    const Bytes sjis = Cat(Encoded("CP932", skk), Encoded("EUC-JP-MS", u"あ /亜/\n"));
    EXPECT_EQ(DecodeDetected(sjis).encoding, CharacterEncoding::ShiftJis);
    // Zero bytes on both sides of the pairs are no UTF-16.
    EXPECT_EQ(Utf16ByZeroBytes(Bytes{'a', 0, 0, 'b', 'c', 0, 0, 'd'}), std::nullopt);
}

// The converter's EUC-JP decoder, which the file reads weigh lines with.
void ConverterEucJp(std::span<const std::uint8_t> bytes, std::u16string& text) {
    AppendDecodedEucJp(bytes, text, true);
}

Bytes Lines(const char* charset, std::u16string_view line, int count) {
    std::u16string text;
    for (int i = 0; i < count; ++i) text += std::u16string(line) + u"\n";
    return Encoded(charset, text);
}

// Lines and the encoding their vote gives, with iconv's EUC-JP and with the converter's.
struct WeighCase {
    const char* name;
    Bytes bytes;
    CharacterEncoding encoding;
};

void ExpectWeighed(std::span<const WeighCase> cases) {
    for (const WeighCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WeighLines(c.bytes), c.encoding);
        EXPECT_EQ(WeighLines(c.bytes, ConverterEucJp), c.encoding);
    }
}

TEST(TextDetection, CountsTheLinesUntilTheRestCouldNotTurnTheCount) {
    // Each line a vote for one encoding: an EUC-JP kanji (E0 FE) that is no Shift_JIS, and
    // Shift_JIS katakana, which EUC-JP reads as C1 controls at best. The last lines decide, so
    // that a count that stops too soon gives the other encoding.
    const Bytes euc = Encoded("EUC-JP-MS", u"珱 /珱/\n");
    const Bytes sjis = Encoded("CP932", u"アイ /アイ/\n");
    ASSERT_TRUE(DecodeText(euc, CharacterEncoding::EucJp).replaced.empty());
    ASSERT_FALSE(DecodeText(euc, CharacterEncoding::ShiftJis).replaced.empty());
    const auto times = [](const Bytes& line, int count) {
        Bytes out;
        for (int i = 0; i < count; ++i) out = Cat(out, line);
        return out;
    };
    Bytes unended = Cat(times(euc, 10), times(sjis, 11));
    unended.pop_back();
    // UTF-8 lines among ASCII ones: one in ten may be stray, wherever it stands.
    const Bytes good = Encoded("UTF-8", u"あい /愛/\n");
    const Bytes stray = {0xA4, 0xA2, ' ', '/', 0xB0, 0xA6, '/', '\n'};
    const Bytes ascii = Lines("UTF-8", u"ai /ai/", 5);
    const WeighCase cases[] = {
        {"ten EUC-JP lines, then ten Shift_JIS: a tie", Cat(times(euc, 10), times(sjis, 10)),
         CharacterEncoding::EucJp},
        {"ten EUC-JP lines, then eleven Shift_JIS", Cat(times(euc, 10), times(sjis, 11)),
         CharacterEncoding::ShiftJis},
        {"the same, the last line without its LF", unended, CharacterEncoding::ShiftJis},
        {"ten Shift_JIS lines, then ten EUC-JP: a tie", Cat(times(sjis, 10), times(euc, 10)),
         CharacterEncoding::EucJp},
        {"ten Shift_JIS lines, then nine EUC-JP", Cat(times(sjis, 10), times(euc, 9)),
         CharacterEncoding::ShiftJis},
        {"ASCII lines vote for neither", Cat(ascii, Cat(sjis, times(ascii, 4))),
         CharacterEncoding::ShiftJis},
        {"one stray line, then nine of UTF-8", Cat(stray, Cat(ascii, times(good, 9))),
         CharacterEncoding::Utf8},
        {"two stray lines, then eighteen of UTF-8", Cat(times(stray, 2), times(good, 18)),
         CharacterEncoding::Utf8},
        {"two stray lines, then seventeen of UTF-8", Cat(times(stray, 2), times(good, 17)),
         CharacterEncoding::EucJp},
    };
    ExpectWeighed(cases);
}

TEST(TextDetection, WeighsALineByItsBytesAsItsDecodingReadsIt) {
    // Two Shift_JIS lines, each spoilt by a lead byte that starts no pair, against one EUC-JP
    // line: spoilt, they vote for neither, and EUC-JP wins; read whole, they would win.
    const Bytes euc = Encoded("EUC-JP-MS", u"珱 /珱/\n");
    const Bytes kana = Encoded("CP932", u"アイ");
    const auto line = [&](std::initializer_list<std::uint8_t> tail) {
        Bytes out = kana;
        out.insert(out.end(), tail);
        return out;
    };
    const Bytes eucNul = Cat(Encoded("EUC-JP-MS", u"珱"), {0, '\n'});
    const WeighCase cases[] = {
        {"whole lines", Cat(Cat(line({'\n'}), line({'\n'})), euc), CharacterEncoding::ShiftJis},
        {"a lead byte before the LF", Cat(Cat(line({0x81, '\n'}), line({0x81, '\n'})), euc),
         CharacterEncoding::EucJp},
        {"a lead byte before a byte that is no trail",
         Cat(Cat(line({0x81, ' ', '\n'}), line({0x9F, 0x7F, '\n'})), euc),
         CharacterEncoding::EucJp},
        {"a lead byte that ends the sample", Cat(Cat(euc, line({0xE0, '\n'})), line({0xFC})),
         CharacterEncoding::EucJp},
        {"a NUL", Cat(Cat(line({0, '\n'}), line({'\0', ' ', '\n'})), euc),
         CharacterEncoding::EucJp},
        {"a NUL in EUC-JP lines", Cat(Cat(eucNul, eucNul), line({'\n'})),
         CharacterEncoding::ShiftJis},
        // EUC-JP's half-width kana (8E and a byte) are weighed as decoded: two such lines
        // outweigh the Shift_JIS line, which EUC-JP reads as C1 controls.
        {"EUC-JP of more than pairs",
         Cat(Encoded("EUC-JP-MS", u"ｱあ\nｲい\n"), Encoded("CP932", u"アイ\n")),
         CharacterEncoding::EucJp},
    };
    ExpectWeighed(cases);
}

TEST(TextDecoding, ReplacesWhatTheEncodingLacksAndKeepsTheLinesAligned) {
    struct Case {
        const char* name;
        Bytes bytes;
        CharacterEncoding encoding;
        std::u16string text;
        std::vector<std::size_t> replaced;
    };
    const Case cases[] = {
        {"UTF-8: overlong, surrogate, cut off",
         {'a', 0xC0, 0xAF, '\n', 0xED, 0xA0, 0x80, 0xE3},
         CharacterEncoding::Utf8,
         u"a\uFFFD\uFFFD\n\uFFFD\uFFFD\uFFFD\uFFFD",
         {1, 2, 4, 5, 6, 7}},
        {"UTF-8 outside the BMP",
         {0xF0, 0x9F, 0x98, 0x80},
         CharacterEncoding::Utf8,
         u"\U0001F600",
         {}},
        {"Shift_JIS: a lead byte before a line feed",
         {0x82, '\n', 0x82, 0xA0},
         CharacterEncoding::ShiftJis,
         u"\uFFFD\nあ",
         {0}},
        {"EUC-JP cut off at the end",
         {0xA4, 0xA2, 0xA4},
         CharacterEncoding::EucJp,
         u"あ\uFFFD",
         {1}},
        {"EUC-JP: a broken pair and a NUL",
         {0xA4, 0xA2, 0x20, 0xA4, 0x0A, 0x00, 0x0A},
         CharacterEncoding::EucJp,
         u"あ \uFFFD\n\uFFFD\n",
         {2, 4}},
        {"UTF-16LE of an odd length",
         {0x42, 0x30, 0x0A},
         CharacterEncoding::Utf16Le,
         u"あ\uFFFD",
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText decoded = DecodeText(c.bytes, c.encoding);
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.replaced, c.replaced);
    }
}

TEST(TextEncoding, EncodesAndSaysWhatItCouldNot) {
    std::vector<char32_t> missing;
    EXPECT_EQ(EncodeText(u"あ☃\U0001F600", CharacterEncoding::EucJp, &missing),
              std::string("\xA4\xA2??"));
    EXPECT_EQ(missing, (std::vector<char32_t>{U'☃', U'\U0001F600'}));
    EXPECT_EQ(EncodeText(u"あ\U0001F600", CharacterEncoding::Utf16Le),
              std::string("\x42\x30\x3D\xD8\x00\xDE", 6));
    EXPECT_EQ(EncodeText(u"あ", CharacterEncoding::Utf16Be), std::string("\x30\x42"));
    EXPECT_EQ(EncodeText(u"あ", CharacterEncoding::Utf8), std::string("\xE3\x81\x82"));
    for (const char* name : {"utf-8", "UTF-16LE", "euc-jp", "shift_jis", "cp932"})
        EXPECT_TRUE(CharacterEncodingByName(name).has_value()) << name;
    EXPECT_FALSE(CharacterEncodingByName("latin-1"));
}

}  // namespace
}  // namespace tama
