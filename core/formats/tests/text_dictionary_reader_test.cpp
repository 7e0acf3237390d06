#include "core/formats/text_dictionary_reader.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <tuple>

#include "core/legacy_text.h"
#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;

TEST(DecodeEucJp, DecodesAsWindowsDoes) {
    EXPECT_EQ(DecodeEucJp(tama::testing::EucJp(u"あい 愛\r\nｱ①～")), u"あい 愛\r\nｱ①～");
    EXPECT_EQ(DecodeEucJp(Bytes{0xA4, 0xA2, 0x8E, 0xB1}), u"あｱ");
    EXPECT_EQ(DecodeEucJp(Bytes{}), u"");
}

TEST(DecodeEucJp, ReplacesBrokenBytesAndNulButKeepsEveryLineFeed) {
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

// Decodes with iconv over the whole input, recovering from each error as DecodeEucJp does.
std::u16string DecodeWithIconv(const Bytes& bytes) {
    iconv_t cd = iconv_open("UTF-16LE", "EUC-JP-MS");
    std::u16string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        char* in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes.data() + i));
        std::size_t inLeft = bytes.size() - i;
        std::u16string piece(inLeft, u'\0');
        char* op = reinterpret_cast<char*>(piece.data());
        std::size_t outLeft = piece.size() * 2;
        const bool ok = iconv(cd, &in, &inLeft, &op, &outLeft) != static_cast<std::size_t>(-1);
        const int error = errno;
        piece.resize(piece.size() - outLeft / 2);
        out += piece;
        i = bytes.size() - inLeft;
        if (ok) break;
        out += u'\uFFFD';
        if (error == EINVAL) break;
        const auto euc = [&](std::size_t k) {
            return k < bytes.size() && bytes[k] >= 0xA1 && bytes[k] <= 0xFE;
        };
        if ((euc(i) || bytes[i] == 0x8E) && euc(i + 1)) {
            i += 2;
        } else if (bytes[i] == 0x8F && euc(i + 1) && euc(i + 2)) {
            i += 3;
        } else {
            i += 1;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    // A byte 0x80 to 0x9F alone, which iconv takes for a C1 control, is no EUC-JP text to the
    // reader: nothing else decodes to those characters.
    std::replace_if(
        out.begin(), out.end(), [](char16_t c) { return c >= 0x80 && c <= 0x9F; }, u'\uFFFD');
    for (char16_t& c : out) {
        if (c == u'\0') c = u'\uFFFD';
    }
    return out;
}

// Byte soup weighted towards the bytes that start, continue and end sequences and lines.
Bytes ByteSoup(std::uint32_t& state) {
    const std::uint8_t interesting[] = {0x00, 0x0A, 0x0D, 0x20, 0x41, 0x7F, 0x80, 0x8D,
                                        0x8E, 0x8F, 0x90, 0xA0, 0xA1, 0xA4, 0xA9, 0xAD,
                                        0xB0, 0xF4, 0xF9, 0xFC, 0xFE, 0xFF};
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    Bytes bytes(next() % 12);
    for (std::uint8_t& b : bytes) {
        b = (next() >> 8) % 3 == 0 ? static_cast<std::uint8_t>(next() >> 16)
                                   : interesting[(next() >> 16) % 22];
    }
    return bytes;
}

TEST(DecodeEucJp, AgreesWithIconvOnAnyBytes) {
    std::uint32_t state = 12345;
    for (int round = 0; round < 3000; ++round) {
        const Bytes bytes = ByteSoup(state);
        ASSERT_EQ(DecodeEucJp(bytes), DecodeWithIconv(bytes)) << ::testing::PrintToString(bytes);
    }
}

TEST(DecodeEucJp, DecodesEveryTwoBytePairAndStoresItAsEachAloneWould) {
    // The pairs' table is made when the project is built: each pair must come out as iconv
    // gives it alone here and now, and be stored as its text's own bytes.
    class Collect final : public TextDictionaryReader::Lines {
      public:
        bool Take(std::span<const DictionaryLine> lines,
                  std::span<const StoredFields> stored) override {
            for (std::size_t j = 0; j < lines.size(); ++j) {
                texts.emplace_back(lines[j].second);
                bytes.emplace_back(stored[j].second.begin(), stored[j].second.end());
            }
            return true;
        }
        bool GoOn() override { return true; }
        std::vector<std::u16string> texts;
        std::vector<Bytes> bytes;
    };
    const tama::testing::WorkingFolder folder("tama-every-pair");
    Bytes file;
    std::vector<Bytes> pairs;
    for (int lead = 0xA1; lead <= 0xFE; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            pairs.push_back({static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)});
            file.insert(file.end(), {'x', '\t', pairs.back()[0], pairs.back()[1], '\n'});
        }
    }
    tama::testing::WriteFile("pairs.u", file);
    Collect lines;
    TextDictionaryReader reader;
    ASSERT_EQ(reader.Read("pairs.u", lines).status, TextDictionaryRead::Status::Read);
    ASSERT_EQ(lines.texts.size(), pairs.size());
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        ASSERT_EQ(lines.texts[k], DecodeWithIconv(pairs[k])) << ::testing::PrintToString(pairs[k]);
        ASSERT_EQ(lines.bytes[k], ToLegacyBytes(lines.texts[k]))
            << ::testing::PrintToString(pairs[k]);
    }
}

TEST(DecodeEucJp, DecodesInPartsAsInOneGo) {
    std::uint32_t state = 999;
    for (int round = 0; round < 3000; ++round) {
        const Bytes bytes = ByteSoup(state);
        const std::u16string whole = DecodeEucJp(bytes);
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            std::u16string parts;
            const std::size_t done = AppendDecodedEucJp(std::span(bytes).first(cut), parts, false);
            ASSERT_GE(done + 2, cut);
            AppendDecodedEucJp(std::span(bytes).subspan(done), parts, true);
            ASSERT_EQ(parts, whole) << ::testing::PrintToString(bytes) << " cut at " << cut;
        }
    }
}

// What a reader gives for one line, as text, so that lines compare whole.
struct LineSeen {
    std::int32_t count;
    std::u16string first;
    std::u16string second;
    bool textAfterCarriageReturn;
    bool textLeftOutAfterCarriageReturn = false;
    bool operator==(const LineSeen&) const = default;
};

void PrintTo(const LineSeen& line, std::ostream* out) {
    *out << line.count << " " << ::testing::PrintToString(line.first) << " "
         << ::testing::PrintToString(line.second) << (line.textAfterCarriageReturn ? " CR" : "")
         << (line.textLeftOutAfterCarriageReturn ? " left out" : "");
}

LineSeen Seen(const DictionaryLine& line) {
    return {line.count, std::u16string(line.first), std::u16string(line.second),
            line.textAfterCarriageReturn, line.textLeftOutAfterCarriageReturn};
}

// The lines of bytes as the whole text decoded at once, split at each LF and then into fields.
std::vector<LineSeen> LinesOfTheWholeText(const Bytes& bytes, std::size_t held) {
    const std::u16string text = DecodeEucJp(bytes);
    std::vector<LineSeen> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(u'\n', start), text.size());
        LineSeen line =
            Seen(SplitDictionaryLine(std::u16string_view(text).substr(start, end - start)));
        line.first = line.first.substr(0, held);
        line.second = line.second.substr(0, held);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Keeps every line; stops when told to. Checks that each line's stored forms are what the
// dictionary stores of its fields.
class LineList : public TextDictionaryReader::Lines {
  public:
    bool Take(std::span<const DictionaryLine> taken,
              std::span<const StoredFields> stored) override {
        EXPECT_EQ(taken.size(), stored.size());
        for (std::size_t j = 0; j < taken.size(); ++j) {
            const DictionaryLine& line = taken[j];
            lines.push_back(Seen(line));
            notEucJpAt.push_back(stored[j].notEucJpAt);
            bytesInFile.emplace_back(stored[j].firstBytesInFile, stored[j].secondBytesInFile);
            for (const auto& [text, bytes, whole] :
                 {std::tuple(line.first, stored[j].first, stored[j].firstWhole),
                  std::tuple(line.second, stored[j].second, stored[j].secondWhole)}) {
                EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), ToLegacyBytes(text));
                EXPECT_EQ(whole, !FirstUnrepresentable(text).has_value());
            }
            if (stopAfterLine && lines.size() >= *stopAfterLine) return false;
        }
        return true;
    }
    bool GoOn() override {
        ++goOns;
        return !stopAtGoOn;
    }
    std::vector<LineSeen> lines;
    std::vector<std::int64_t> notEucJpAt;  // each line's
    // Each line's fields' bytes in the file, where they were cut.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bytesInFile;
    std::optional<std::size_t> stopAfterLine;
    bool stopAtGoOn = false;
    int goOns = 0;
};

// Lines weighted towards separators, carriage returns and broken sequences.
Bytes LineSoup(std::uint32_t& state) {
    const std::uint8_t interesting[] = {' ',  ' ',  '\t', '\t', '\r', '\n', '\n',
                                        0x00, 0xA4, 0xA2, 0xB0, 0xA1, 0x8E, 0xB1,
                                        0x8F, 0xA2, 0xAF, 0xFF, 'a',  0x80, 0xA9};
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    Bytes bytes(next() % 40);
    for (std::uint8_t& b : bytes) {
        b = (next() >> 8) % 5 == 0 ? static_cast<std::uint8_t>(next() >> 16)
                                   : interesting[(next() >> 16) % sizeof interesting];
    }
    return bytes;
}

TEST(TextDictionaryReader, GivesTheLinesOfTheWholeTextWhateverThePiecesItReads) {
    const tama::testing::WorkingFolder folder("tama-reader-pieces");
    std::uint32_t state = 4242;
    for (int round = 0; round < 1500; ++round) {
        const Bytes bytes = LineSoup(state);
        tama::testing::WriteFile("a.u", bytes);
        for (const std::size_t held : {kHeldFieldCharacters, std::size_t{2}}) {
            const std::vector<LineSeen> whole = LinesOfTheWholeText(bytes, held);
            for (const std::size_t piece : {1U, 2U, 3U, 7U, 64U}) {
                TextDictionaryReader reader(piece, held);
                LineList list;
                ASSERT_EQ(reader.Read("a.u", list).status, TextDictionaryRead::Status::Read);
                ASSERT_EQ(list.lines, whole) << ::testing::PrintToString(bytes) << " in pieces of "
                                             << piece << ", fields held to " << held;
            }
        }
    }
}

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// The rule of splitting a line stands three times: SplitDictionaryLine on text, and in the
// reader on bytes, once for a line that lies whole in a piece and once for a line that comes in
// parts. Each line here must split as the table says by all three: the text of the whole line,
// and the reader with pieces that hold it whole or cut it anywhere, after a line that puts it
// off a piece's start, with and without a line feed after it, and with its fields held short.
TEST(SplitDictionaryLine, SplitsTrickyLinesAsTheReaderDoesWhateverThePieces) {
    const tama::testing::WorkingFolder folder("tama-reader-tricky");
    using tama::testing::EucJp;
    const std::u16string longReading(3000, u'あ');
    const std::u16string longWord(5000, u'愛');
    const std::u16string r = u"\uFFFD";
    struct Case {
        const char* name;
        Bytes line;
        LineSeen expected;
    };
    const Case cases[] = {
        {"leading blanks, a run of blanks", EucJp(u"  あい  愛"), {2, u"あい", u"愛", false}},
        {"a run of tabs", EucJp(u"あい\t\t\t愛"), {2, u"あい", u"愛", false}},
        {"a blank after a tab is text", EucJp(u"あい\t \t愛"), {3, u"あい", u" ", false}},
        {"a tab after a blank is text", EucJp(u"あい 愛\t情"), {2, u"あい", u"愛\t情", false}},
        {"a tab starts an empty reading", EucJp(u"\tあい"), {2, u"", u"あい", false}},
        {"a tab alone", EucJp(u"\t"), {2, u"", u"", false}},
        {"a leading blank before a tab", EucJp(u" \tあ"), {2, u"", u"あ", false}},
        {"a reading alone", EucJp(u"あい"), {1, u"あい", u"", false}},
        {"blanks only", EucJp(u"   "), {0, u"", u"", false}},
        {"nothing", {}, {0, u"", u"", false}},
        {"a CR before the line feed", EucJp(u"あい\t愛\r"), {3, u"あい", u"愛", false}},
        {"an empty word between a tab and a CR", EucJp(u"あ\t\r"), {3, u"あ", u"", false}},
        {"a CR alone between fields", EucJp(u"お\r尾"), {2, u"お", u"尾", true}},
        {"lines that end in CR alone", EucJp(u"あ 亜\rい 胃"), {3, u"あ", u"亜", true, true}},
        {"blanks and tabs after a CR", EucJp(u"あ 亜\r \t"), {3, u"あ", u"亜", false}},
        {"a reading without a slot", EucJp(u"アイ 愛"), {2, u"アイ", u"愛", false}},
        {"ASCII", EucJp(u"abc\tdef ghi"), {2, u"abc", u"def ghi", false}},
        {"half-width katakana", EucJp(u"ｱｲ\tｳｴ"), {2, u"ｱｲ", u"ｳｴ", false}},
        {"three-byte characters", EucJp(u"丂\t丄丅"), {2, u"丂", u"丄丅", false}},
        {"lead bytes before separators",
         Bytes{0xA4, ' ', 0xA2, '\t', 'x'},
         {2, r, r + u"\tx", false}},
        // 0x80 alone stands for U+0080 in the table Windows decodes with, a C1 control that no
        // text of a dictionary is: both it and 0xFF are bytes that are not EUC-JP.
        {"bytes above 0x7F that are no kana",
         Bytes{0xFF, '\t', 0x80, 0xA4, 0xA2},
         {2, r, r + u"あ", false}},
        {"a NUL", Bytes{'a', 0x00, '\t', 'b'}, {2, u"a" + r, u"b", false}},
        {"a cut-short triple",
         Bytes{'a', '\t', 0x8F, 0xB0, ' ', 'b'},
         {2, u"a", r + r + u" b", false}},
        {"long fields",
         EucJp(longReading + u"\t" + longWord + u" 情"),
         {2, longReading, longWord + u" 情", false}},
        {"a long third field", EucJp(u"あ 愛 " + longWord), {3, u"あ", u"愛", false}},
        {"a long third field after a CR",
         EucJp(u"あ 愛\r" + longWord),
         {3, u"あ", u"愛", true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Seen(SplitDictionaryLine(DecodeEucJp(c.line))), c.expected);
        for (const std::size_t held : {kHeldFieldCharacters, std::size_t{2}}) {
            LineSeen expected = c.expected;
            expected.first = expected.first.substr(0, held);
            expected.second = expected.second.substr(0, held);
            for (const bool lineFeed : {true, false}) {
                const Bytes file = Joined({{'x', '\n'}, c.line, lineFeed ? Bytes{'\n'} : Bytes{}});
                tama::testing::WriteFile("a.u", file);
                for (const std::size_t piece : {1U, 2U, 3U, 7U, 64U, 32768U}) {
                    TextDictionaryReader reader(piece, held);
                    LineList list;
                    ASSERT_EQ(reader.Read("a.u", list).status, TextDictionaryRead::Status::Read);
                    // A file that ends after "x\n" has no line after it.
                    if (c.line.empty() && !lineFeed) {
                        EXPECT_EQ(list.lines.size(), 1u);
                        continue;
                    }
                    ASSERT_EQ(list.lines.size(), 2u) << "in pieces of " << piece;
                    EXPECT_EQ(list.lines[1], expected)
                        << "in pieces of " << piece << ", fields held to " << held
                        << (lineFeed ? "" : ", at the end of the file");
                }
            }
        }
    }
}

TEST(TextDictionaryReader, SplitsAtLineFeedsOnlyAndNotesTextAfterACarriageReturn) {
    const tama::testing::WorkingFolder folder("tama-reader-lines");
    const std::pair<std::u16string, std::vector<LineSeen>> cases[] = {
        {u"あい 愛\r\nか\n", {{3, u"あい", u"愛", false}, {1, u"か", u"", false}}},
        {u"a\n\nb", {{1, u"a", u"", false}, {0, u"", u"", false}, {1, u"b", u"", false}}},
        {u"\n", {{0, u"", u"", false}}},
        {u"", {}},
        // Lines that end in CR alone make one line; what follows a CR is flagged.
        {u"あ 亜\rい 胃\rう 鵜\r", {{5, u"あ", u"亜", true, true}}},
        {u"あ 亜 胃\rう\n", {{4, u"あ", u"亜", true, true}}},
        {u"あ\r亜\n", {{2, u"あ", u"亜", true}}},
        {u"あ 亜\r\r\n", {{3, u"あ", u"亜", false}}},
        {u"あ 亜\r \t\n", {{3, u"あ", u"亜", false}}},  // only blanks and tabs after it
    };
    for (const auto& [text, lines] : cases) {
        SCOPED_TRACE(::testing::PrintToString(text));
        folder.Write("a.u", text);
        TextDictionaryReader reader;
        LineList list;
        EXPECT_EQ(reader.Read("a.u", list).status, TextDictionaryRead::Status::Read);
        EXPECT_EQ(list.lines, lines);
    }
}

TEST(TextDictionaryReader, NotesWhereTheFirstBytesThatAreNotEucJpStandWhateverThePieces) {
    const tama::testing::WorkingFolder folder("tama-reader-broken");
    Bytes longLine = {0xA4, 0xA2, ' '};
    for (int i = 0; i < 100; ++i) longLine.insert(longLine.end(), {0xA4, 0xA2});
    longLine.insert(longLine.end(), {0xFF, 0xFE, '\n'});
    const std::pair<Bytes, std::vector<std::int64_t>> cases[] = {
        {{0xA4, 0xA2, ' ', 0xFF, '\n'}, {3}},
        {{' ', ' ', 0xFF, 0xFE, ' ', 'x', '\n'}, {2}},
        {{0xA4, 0xA2, ' ', 0x00, '\n'}, {3}},  // no text holds a NUL
        // A lead byte cut short by the line's end, and by the file's.
        {{0xA4, 0xA2, 0xA4, 0xA4, ' ', 'x', '\n', 0xA4, 0xA2, ' ', 0xA4, '\n', 'x', 0xA4},
         {-1, 10, 13}},
        {{0xA4, 0xA2, ' ', 'x', ' ', 0xFF, '\n'}, {-1}},         // a third field is not read
        {{0xA4, 0xA2, ' ', 0xA4, 0xA4, 0xFF, 0x8F, '\n'}, {5}},  // the first of two
        {longLine, {203}},
    };
    for (const auto& [bytes, offsets] : cases) {
        tama::testing::WriteFile("a.u", bytes);
        for (const std::size_t piece : {1U, 2U, 3U, 7U, 64U, 32768U}) {
            SCOPED_TRACE(::testing::PrintToString(bytes) + " in pieces of " +
                         std::to_string(piece));
            TextDictionaryReader reader(piece);
            LineList list;
            ASSERT_EQ(reader.Read("a.u", list).status, TextDictionaryRead::Status::Read);
            EXPECT_EQ(list.notEucJpAt, offsets);
        }
    }
}

// A field longer than the reader holds is cut, and its size in the file told, so that a
// refusal of it can name its real size; a field held whole tells none.
TEST(TextDictionaryReader, TellsTheSizeInTheFileOfAFieldItCuts) {
    const tama::testing::WorkingFolder folder("tama-reader-cut");
    Bytes bytes = {'a', 'b', ' ', ' '};
    for (int i = 0; i < 20; ++i) bytes.insert(bytes.end(), {0xB0, 0xA1});  // 亜, 40 bytes
    bytes.insert(bytes.end(), {'\n', 'x', '\t', 'y', '\n'});
    tama::testing::WriteFile("a.u", bytes);
    for (const std::size_t piece : {1U, 3U, 7U, 64U, 32768U}) {
        SCOPED_TRACE(piece);
        TextDictionaryReader reader(piece, 10);
        LineList list;
        ASSERT_EQ(reader.Read("a.u", list).status, TextDictionaryRead::Status::Read);
        ASSERT_EQ(list.lines.size(), 2u);
        EXPECT_EQ(list.lines[0].second, std::u16string(10, u'亜'));
        EXPECT_EQ(list.bytesInFile,
                  (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 40}, {0, 0}}));
    }
}

TEST(TextDictionaryReader, StopsWhenToldAndAsksToGoOnOnlyInLongLines) {
    const tama::testing::WorkingFolder folder("tama-reader-stop");
    folder.Write("a.u", u"a\nb\nc\n");
    TextDictionaryReader reader(2);
    LineList list;
    list.stopAfterLine = 1;
    EXPECT_EQ(reader.Read("a.u", list).status, TextDictionaryRead::Status::Stopped);
    EXPECT_EQ(list.lines.size(), 1u);
    EXPECT_EQ(list.goOns, 0);  // no line went on through a whole piece

    // A line of a megabyte: asked after each piece it fills, and stopped there.
    folder.Write("long.u", u"あ " + std::u16string(500000, u'愛') + u"\nい\n");
    TextDictionaryReader pieces(4096);
    LineList whole;
    EXPECT_EQ(pieces.Read("long.u", whole).status, TextDictionaryRead::Status::Read);
    EXPECT_EQ(whole.goOns, 1000002 / 4096 - 1);
    ASSERT_EQ(whole.lines.size(), 2u);
    EXPECT_EQ(whole.lines[0].second.size(), 500000u);

    LineList stopped;
    stopped.stopAtGoOn = true;
    EXPECT_EQ(pieces.Read("long.u", stopped).status, TextDictionaryRead::Status::Stopped);
    EXPECT_EQ(stopped.goOns, 1);
    EXPECT_TRUE(stopped.lines.empty());
}

TEST(TextDictionaryReader, ReadsOnlyRegularFilesAndSaysWhyNot) {
    const tama::testing::WorkingFolder folder("tama-reader-files");
    folder.Write("a.u", u"あ 愛\n");
    std::filesystem::create_directory("folder.u");
    ASSERT_EQ(::mkfifo("fifo.u", 0600), 0);
    std::filesystem::create_symlink("/dev/zero", "zero.u");
    std::filesystem::create_symlink("a.u", "link.u");
    struct Case {
        const char* name;
        TextDictionaryRead::Status status;
        FileReadError::Kind kind;
        int errorNumber;
    };
    using Status = TextDictionaryRead::Status;
    using Kind = FileReadError::Kind;
    const Case cases[] = {
        {"a.u", Status::Read, Kind::Open, 0},
        {"link.u", Status::Read, Kind::Open, 0},  // a link to a regular file is read
        {"missing.u", Status::Unreadable, Kind::Open, ENOENT},
        {"folder.u", Status::Unreadable, Kind::Folder, EISDIR},
        {"fifo.u", Status::Unreadable, Kind::NotRegularFile, 0},  // not waited on for a writer
        {"zero.u", Status::Unreadable, Kind::NotRegularFile, 0},  // a device never ends
    };
    TextDictionaryReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineList list;
        const TextDictionaryRead read = reader.Read(c.name, list);
        EXPECT_EQ(read.status, c.status);
        if (c.status == Status::Read) {
            EXPECT_EQ(list.lines, (std::vector<LineSeen>{{2, u"あ", u"愛", false}}));
            continue;
        }
        EXPECT_TRUE(list.lines.empty());
        EXPECT_EQ(read.error.kind, c.kind);
        EXPECT_EQ(read.error.errorNumber, c.errorNumber);
    }
}

}  // namespace
}  // namespace tama
