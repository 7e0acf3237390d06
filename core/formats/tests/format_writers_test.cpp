// Each export form read back by its reader: the round trip gives the entries again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/formats/skk_dictionary.h"
#include "core/formats/text_encoding.h"
#include "core/formats/text_formats.h"
#include "core/formats/tsv_dictionary.h"
#include "core/unicode_text.h"

namespace tama {
namespace {

using Kind = FormatWriteWarning::Kind;

// Owns its two strings, because the text that a reading gives out belongs to objects that ReadBack
// destroys when it returns.
struct Entry {
    std::u16string reading;
    std::u16string word;
    bool operator==(const Entry&) const = default;
};

// Found by GoogleTest through argument-dependent lookup, so a failed comparison shows the words as
// UTF-8 text and not as lists of code units.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << ToUtf8(e.reading) << " " << ToUtf8(e.word);
}

// Numbers the entries from 0 in the order given. Warnings report this number in their "at", so the
// expected lists in the last test are positions in its tables.
std::vector<FormatEntry> EntriesOf(const std::vector<Entry>& entries) {
    std::vector<FormatEntry> out;
    out.reserve(entries.size());
    std::int32_t at = 0;
    for (const Entry& e : entries) out.push_back({e.reading, e.word, at++});
    return out;
}

// What detection and the detected reader make of written bytes.
std::vector<Entry> ReadBack(const std::string& bytes, TextFormat format,
                            CharacterEncoding encoding) {
    // The decoder is given the bytes alone. The expected encoding and format serve for comparison,
    // so a writer whose output is detected as something else fails here.
    const DecodedText decoded = DecodeDetected(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // entries cannot do.
    EXPECT_EQ(decoded.encoding, encoding);
    EXPECT_TRUE(decoded.replaced.empty());
    EXPECT_EQ(DetectTextFormat(decoded.text), format);
    // Reads in the format asked for, not in the one detected, so after a failed detection the
    // entries are still compared.
    const FormatReading read = ReadFormattedText(format, decoded.text, decoded.replaced);
    EXPECT_TRUE(read.problems.empty());
    std::vector<Entry> entries;
    for (const FormatPair& p : read.pairs)
        entries.push_back({std::u16string(read.Reading(p)), std::u16string(read.Word(p))});
    return entries;
}

// Readings and words that strain the forms: "/" and ";" are SKK's own signs, "(笑)" opens as a
// program candidate does, and the quotes and backslash could be taken for quoting. あい stands in
// three places, so that grouping shows, and "、" comes late, so that sorting shows.
const std::vector<Entry> kEntries = {
    {u"あい", u"愛"}, {u"あい", u"a/b;c"}, {u"かな", u"仮 名"},
    {u"、", u"，"},   {u"あい", u"(笑)"},  {u"ヴ", u"\"q\"\\"},
};

TEST(TsvDictionaryWriter, WritesWhatItsReaderReadsBackInEitherForm) {
    for (const bool windows : {false, true}) {
        SCOPED_TRACE(windows);
        TsvWriteOptions options;
        options.windows = windows;
        // The tab-separated form keeps the entries' order and does not gather a reading's words:
        // the result is compared with kEntries as it stands.
        const FormatWrite written = WriteTsvDictionary(EntriesOf(kEntries), options);
        EXPECT_TRUE(written.warnings.empty());
        EXPECT_EQ(ReadBack(written.bytes, TextFormat::Tsv,
                           windows ? CharacterEncoding::Utf16Le : CharacterEncoding::Utf8),
                  kEntries);
    }
    TsvWriteOptions windows;
    windows.windows = true;
    windows.partOfSpeech = u"人名";
    const std::vector<Entry> one = {{u"あ", u"亜"}};
    // Pins the exact Windows form: byte order mark, header line, CR LF line ends and the chosen
    // part of speech in the third column.
    EXPECT_EQ(WriteTsvDictionary(EntriesOf(one), windows).bytes,
              EncodeText(u"\uFEFF!Microsoft IME Dictionary Tool\r\nあ\t亜\t人名\r\n",
                         CharacterEncoding::Utf16Le));
    // A first reading that starts with what reads as a byte order mark keeps it.
    const std::vector<Entry> zeroWidth = {{u"\uFEFFあ", u"亜"}};
    EXPECT_EQ(ReadBack(WriteTsvDictionary(EntriesOf(zeroWidth)).bytes, TextFormat::Tsv,
                       CharacterEncoding::Utf8),
              zeroWidth);
    // Without options there is no mark and no header, lines end in LF, and the third column is 名詞.
    EXPECT_EQ(WriteTsvDictionary(EntriesOf(one)).bytes,
              "\xE3\x81\x82\t\xE4\xBA\x9C\t"
              "\xE5\x90\x8D\xE8\xA9\x9E\n");
}

TEST(SkkDictionaryWriter, WritesOneLinePerReadingThatItsReaderReadsBack) {
    for (const CharacterEncoding encoding : {CharacterEncoding::EucJp, CharacterEncoding::Utf8}) {
        SCOPED_TRACE(std::string(CharacterEncodingName(encoding)));
        // One expected order serves both encodings: 、 あ か ヴ begin with A1A2, A4A2, A4AB, A5F4 in
        // EUC-JP and E38081, E38182, E3818B, E383B4 in UTF-8, ascending in both.
        const FormatWrite written = WriteSkkDictionary(EntriesOf(kEntries), encoding);
        EXPECT_TRUE(written.warnings.empty());
        // The words of a reading come together, in the entries' order; the readings in
        // ascending order of their bytes, as SKK's bisection needs them: "、" first.
        EXPECT_EQ(ReadBack(written.bytes, TextFormat::Skk, encoding),
                  (std::vector<Entry>{{u"、", u"，"},
                                      {u"あい", u"愛"},
                                      {u"あい", u"a/b;c"},
                                      {u"あい", u"(笑)"},
                                      {u"かな", u"仮 名"},
                                      {u"ヴ", u"\"q\"\\"}}));
    }
    // A dictionary keeps symbol readings of one initial in the order they came: the export
    // sorts them all the same.
    for (const CharacterEncoding encoding : {CharacterEncoding::EucJp, CharacterEncoding::Utf8}) {
        // ー sorts before ＃ in both encodings (A1BC and A1F4, E383BC and EFBC83). The full-width ＃
        // is not the ASCII "#" of a numeric template, so these readings are carried.
        const FormatWrite symbols = WriteSkkDictionary(
            EntriesOf({{u"＃い", u"井"}, {u"＃あ", u"亜"}, {u"ー", u"長"}}), encoding);
        EXPECT_EQ(ReadBack(symbols.bytes, TextFormat::Skk, encoding),
                  (std::vector<Entry>{{u"ー", u"長"}, {u"＃あ", u"亜"}, {u"＃い", u"井"}}));
    }
    const FormatWrite written = WriteSkkDictionary(EntriesOf({{u"あ", u"a/b"}}));
    EXPECT_EQ(written.bytes,
              ";; -*- coding: euc-jp -*-\n;; okuri-nasi entries.\n"
              "\xA4\xA2 /(concat \"a\\057b\")/\n");
}

TEST(FormatWriters, LeaveOutWhatTheFormCannotCarryAndSayWhatBecameOfCharacters) {
    const std::vector<Entry> odd = {
        {u"あ", u"a\tb"}, {u"!あ", u"x"}, {u"い", u""}, {u"う", u"☃"}, {u"え", u"絵"},
    };
    const FormatWrite tsv = WriteTsvDictionary(EntriesOf(odd));
    std::vector<std::pair<Kind, std::int32_t>> seen;
    for (const FormatWriteWarning& w : tsv.warnings) seen.emplace_back(w.kind, w.at);
    // UTF-8 holds the snowman: only the tab, the header-like reading and the empty word.
    EXPECT_EQ(seen, (std::vector<std::pair<Kind, std::int32_t>>{
                        {Kind::LeftOut, 0}, {Kind::LeftOut, 1}, {Kind::LeftOut, 2}}));

    // By position: 0 holds a blank, 1 reads as okuri-ari, 2 starts a comment, 3 has a character
    // EUC-JP lacks, 4 has no word, 5 is a prefix and 6 a numeric template.
    const std::vector<Entry> skkOdd = {
        {u"あ い", u"x"}, {u"あk", u"有"}, {u";", u"x"},        {u"う", u"☃"},
        {u"え", u""},     {u"お>", u"御"}, {u"だい#", u"第#1"},
    };
    const FormatWrite skk = WriteSkkDictionary(EntriesOf(skkOdd));
    seen.clear();
    for (const FormatWriteWarning& w : skk.warnings) seen.emplace_back(w.kind, w.at);
    // The unencodable character of entry 3 is reported after the entries left out, so warnings do
    // not follow entry order throughout. The use of back() below relies on this.
    EXPECT_EQ(seen, (std::vector<std::pair<Kind, std::int32_t>>{{Kind::LeftOut, 0},
                                                                {Kind::LeftOut, 1},
                                                                {Kind::LeftOut, 2},
                                                                {Kind::LeftOut, 4},
                                                                {Kind::LeftOut, 5},
                                                                {Kind::LeftOut, 6},
                                                                {Kind::Unencodable, 3}}));
    EXPECT_EQ(skk.warnings.back().character, U'☃');
    // Entry う is kept, with "?" in place of the snowman: an unencodable character does not leave
    // its entry out.
    EXPECT_NE(skk.bytes.find("\xA4\xA6 /?/\n"), std::string::npos);
}

}  // namespace
}  // namespace tama
