/*
 * Feeds small dictionary texts written out in the tests to the readers for SKK, TSV, CSV, Canna
 * and Anthy, and compares the pairs, problems and counts that come back with what each table
 * lists. The table tests pass through one shared check, which first copies a reading into plain
 * structs that compare and print easily. Further tests cover telling formats apart, also from the
 * head of a file, the table of formats, undecodable bytes, kana folding, and writers whose output
 * must read back as it went in. The tests share no state and may run in any order.
 */
#include "core/formats/text_formats.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/formats/anthy_dictionary.h"
#include "core/formats/canna_dictionary.h"
#include "core/formats/csv_dictionary.h"
#include "core/formats/skk_dictionary.h"
#include "core/formats/tsv_dictionary.h"
#include "core/unicode_text.h"

namespace tama {
namespace {

using Kind = FormatProblem::Kind;

// A pair copied out of a FormatReading into strings of its own, so that it can be compared as a
// whole and stays usable without the reading it came from.
struct Pair {
    std::u16string reading;
    std::u16string word;
    std::int32_t line;
    bool operator==(const Pair&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it must stay in
// the namespace of Pair. The text is turned into UTF-8 because a char stream has no output for
// UTF-16 strings.
void PrintTo(const Pair& p, std::ostream* os) {
    *os << ToUtf8(p.reading) << " " << ToUtf8(p.word) << " :" << p.line;
}

struct Problem {
    Kind kind;
    std::int32_t line;
    bool operator==(const Problem&) const = default;
};

// The kind is shown as its number, since a scoped enumeration has no stream output of its own.
void PrintTo(const Problem& p, std::ostream* os) {
    *os << "kind " << static_cast<int>(p.kind) << " :" << p.line;
}

// A FormatPair gives its text only through the reading it belongs to, hence the lookups by p.
// Order and duplicates are kept, so comparing the result also checks the order of candidates.
std::vector<Pair> PairsOf(const FormatReading& reading) {
    std::vector<Pair> pairs;
    for (const FormatPair& p : reading.pairs)
        pairs.push_back(
            {std::u16string(reading.Reading(p)), std::u16string(reading.Word(p)), p.line});
    return pairs;
}

std::vector<Problem> ProblemsOf(const FormatReading& reading) {
    std::vector<Problem> problems;
    for (const FormatProblem& p : reading.problems) problems.push_back({p.kind, p.line});
    return problems;
}

// What a reader should make of a small file, and what it should count.
struct Counts {
    // Every count starts at 0, and a case names just those it expects to differ, so a count left
    // out of a case is still checked, against 0. Designated initializers must follow the order of
    // these fields.
    std::int32_t partsOfSpeech = 0;
    std::int32_t comments = 0;
    // Counts entries, not candidates.
    std::int32_t okuriAri = 0;
    std::int32_t affixes = 0;
    std::int32_t numericTemplates = 0;
    std::int32_t headerLines = 0;
    std::int32_t commentLines = 0;
};

struct ReaderCase {
    const char* name;
    std::u16string text;
    std::vector<Pair> pairs;
    std::vector<Problem> problems;
    Counts counts;
};

// Uses EXPECT throughout, so one run reports all the differences of a case, and the trace adds the
// case's name to each. Pairs and problems are compared in order, with their line numbers.
void ExpectRead(TextFormat format, const ReaderCase& c) {
    SCOPED_TRACE(c.name);
    // No replaced positions and no options are passed, so the tables test reading with the
    // defaults; folding and undecodable bytes have tests of their own below.
    const FormatReading read = ReadFormattedText(format, c.text);
    EXPECT_EQ(read.format, format);
    EXPECT_EQ(PairsOf(read), c.pairs);
    EXPECT_EQ(ProblemsOf(read), c.problems);
    EXPECT_EQ(read.partsOfSpeechDropped, c.counts.partsOfSpeech);
    EXPECT_EQ(read.commentsDropped, c.counts.comments);
    EXPECT_EQ(read.okuriAriLeftOut, c.counts.okuriAri);
    EXPECT_EQ(read.affixesLeftOut, c.counts.affixes);
    EXPECT_EQ(read.numericTemplatesLeftOut, c.counts.numericTemplates);
    EXPECT_EQ(read.headerLinesSkipped, c.counts.headerLines);
    EXPECT_EQ(read.commentLinesSkipped, c.counts.commentLines);
}

// An annotation counts as a dropped comment even when it is empty: "藍;indigo" and "哀;" give 2. An
// entry such as "あt", kana with a Latin letter at its end, is okuri-ari, while "pc" is kept.
// ">あるk" counts as okuri-ari and not as an affix, and a lone ">" is an ordinary reading.
TEST(SkkDictionary, ReadsOkuriNasiEntriesAndCountsWhatItLeavesOut) {
    // In the concat case \057 is a slash and \073 a semicolon in octal, which would otherwise end
    // the candidate or start its annotation. The strings of one concat are joined, so "a\073b" "c"
    // gives a;bc, and a bare semicolon inside quotes belongs to the word.
    const ReaderCase cases[] = {
        {"candidates in order, annotations dropped",
         u";; -*- coding: euc-jp -*-\nあい /愛/藍;indigo/哀;/\nかん /缶/\n",
         {{u"あい", u"愛", 2}, {u"あい", u"藍", 2}, {u"あい", u"哀", 2}, {u"かん", u"缶", 3}},
         {},
         {.comments = 2, .commentLines = 1}},
        {"concat escapes",
         u"ゆーあーるえる /(concat \"http:\\057\\057\")/(concat \"a\\073b\" \"c\")/"
         u"(concat \"\\\"q\\\\\")/(concat \"x;y\");note/\n",
         {{u"ゆーあーるえる", u"http://", 1},
          {u"ゆーあーるえる", u"a;bc", 1},
          {u"ゆーあーるえる", u"\"q\\", 1},
          {u"ゆーあーるえる", u"x;y", 1}},
         {},
         {.comments = 1}},
        {"programs left out, words in parentheses kept",
         u"きょう /(skk-current-date)/(笑)/今日/\n",
         {{u"きょう", u"(笑)", 1}, {u"きょう", u"今日", 1}},
         {{Kind::Program, 1}},
         {}},
        {"okuri-ari by the shape of each entry, wherever it stands",
         u";; okuri-ari entries.\nあt /会/\nおお /大/\n;; okuri-nasi entries.\nあるk /歩/\n"
         u"えー /A/\npc /ＰＣ/\nカタカナN /片/\nびたみん /ビタミン/\n",
         {{u"おお", u"大", 3},
          {u"えー", u"A", 6},
          {u"pc", u"ＰＣ", 7},
          {u"びたみん", u"ビタミン", 9}},
         {},
         {.okuriAri = 3, .commentLines = 2}},
        {"prefixes, suffixes and numeric templates left out and counted",
         u"お> /御/\n>さん /様/\n>あるk /歩/\nだい# /第#1/\n#がつ /#1月/\n> /大なり/\n"
         u"かな /仮名/\n",
         {{u">", u"大なり", 6}, {u"かな", u"仮名", 7}},
         {},
         {.okuriAri = 1, .affixes = 2, .numericTemplates = 2}},
        {"CRLF, blank lines, broken lines",
         u"あ /亜/\r\n\r\nいい\r\nう 宇\r\n /無/\r\nえ //\r\nお /尾",
         {{u"あ", u"亜", 1}, {u"お", u"尾", 7}},
         {{Kind::NotTheFormat, 3},
          {Kind::NotTheFormat, 4},
          {Kind::NotTheFormat, 5},
          {Kind::NoWord, 6}},
         {}},
    };
    for (const ReaderCase& c : cases) ExpectRead(TextFormat::Skk, c);
}

TEST(TsvDictionary, ReadsExportsWithAndWithoutTheirHeader) {
    const ReaderCase cases[] = {
        {"the Windows export",
         u"!Microsoft IME Dictionary Tool\r\n!Version:\r\n!Format:WORDLIST\r\n\r\n"
         u"あい\t愛\t名詞\r\nかな\t仮名\t名詞\tコメント\r\n",
         {{u"あい", u"愛", 5}, {u"かな", u"仮名", 6}},
         {},
         {.partsOfSpeech = 2, .comments = 1, .headerLines = 3}},
        {"two columns, an empty part of speech",
         u"あい\t愛\nい\t胃\t\t\nう\t宇 宙\n",
         {{u"あい", u"愛", 1}, {u"い", u"胃", 2}, {u"う", u"宇 宙", 3}},
         {},
         {}},
        {"no tab, no reading, no word",
         u"あい 愛\n\t愛\nあ\t\t名詞\n   \nお\t尾",
         {{u"お", u"尾", 5}},
         {{Kind::NotTheFormat, 1}, {Kind::NotTheFormat, 2}, {Kind::NoWord, 3}},
         {}},
        {"Gboard's and Kotoeri's comment lines",
         u"# Gboard Dictionary version:1\n// Kotoeri\nあい\t愛\tja-JP\n",
         {{u"あい", u"愛", 3}},
         {},
         {.partsOfSpeech = 1, .commentLines = 2}},
    };
    for (const ReaderCase& c : cases) ExpectRead(TextFormat::Tsv, c);
}

TEST(CsvDictionary, QuotesAsRfc4180Quotes) {
    const ReaderCase cases[] = {
        {"quoted fields",
         u"\"あい\",\"愛\",\"名詞\"\r\n\"かんま\",\"a,b\",\"記号\"\r\n\"くおーと\",\"\"\"q\"\"\","
         u"\"\"\r\n",
         {{u"あい", u"愛", 1}, {u"かんま", u"a,b", 2}, {u"くおーと", u"\"q\"", 3}},
         {},
         {.partsOfSpeech = 2}},
        {"unquoted fields, a line break in quotes, a comment",
         u"あい,愛\n\"かい\",\"一\n二\",名詞,メモ\nう,宇\n",
         {{u"あい", u"愛", 1}, {u"かい", u"一\n二", 2}, {u"う", u"宇", 4}},
         {},
         {.partsOfSpeech = 1, .comments = 1}},
        {"bad records, then a quote that never closes",
         u"あい\n,愛\nう,\n\nえ,絵\n\"お\",\"尾\n",
         {{u"え", u"絵", 5}},
         {{Kind::NotTheFormat, 1},
          {Kind::NotTheFormat, 2},
          {Kind::NoWord, 3},
          {Kind::UnclosedQuote, 6}},
         {}},
        {"Kotoeri's comment lines",
         u"// ことえり辞書\n\"あい\",\"愛\",\"名詞\"\n#x,y\n",
         {{u"あい", u"愛", 2}},
         {},
         {.partsOfSpeech = 1, .commentLines = 2}},
    };
    for (const ReaderCase& c : cases) ExpectRead(TextFormat::Csv, c);
}

// Parts of speech are counted by tag, not by word: #T35*10, #JN and #T35 make 3 for four words.
// The tag of a line without words counts too, unlike in the TSV case. A backslash keeps a blank
// inside a word or lets a word begin with #, and @ means the reading only when it is the whole
// word.
TEST(CannaDictionary, TakesEveryWordUnderItsTags) {
    const ReaderCase cases[] = {
        {"several tags and words",
         u"かんじ #T35*10 漢字 幹事 #JN 感じ\nあい #T35 愛\n",
         {{u"かんじ", u"漢字", 1},
          {u"かんじ", u"幹事", 1},
          {u"かんじ", u"感じ", 1},
          {u"あい", u"愛", 2}},
         {},
         {.partsOfSpeech = 3}},
        {"escapes, comments, lines without words",
         u"# comment\nすぺーす #T35 a\\ b \\#c\nなし #T35\n\tたぶ\t#CN\t束\n",
         {{u"すぺーす", u"a b", 2}, {u"すぺーす", u"#c", 2}, {u"たぶ", u"束", 4}},
         {{Kind::NoWord, 3}},
         {.partsOfSpeech = 3, .commentLines = 1}},
        {"a C comment block, tab-separated fields, \"!\" as a reading",
         u"/* Copyright\n * notice */\n/* $Id$ */\nあい\t#T35\t愛\n! #T35 ！\n",
         {{u"あい", u"愛", 4}, {u"!", u"！", 5}},
         {},
         {.partsOfSpeech = 2, .commentLines = 3}},
        {"@ for the reading itself, \\@ for the sign",
         u"でも #CJ @ #T35 デモ\nあっと #T35 \\@ @@\n",
         {{u"でも", u"でも", 1},
          {u"でも", u"デモ", 1},
          {u"あっと", u"@", 2},
          {u"あっと", u"@@", 2}},
         {},
         {.partsOfSpeech = 3}},
    };
    for (const ReaderCase& c : cases) ExpectRead(TextFormat::Canna, c);
}

TEST(AnthyDictionary, TakesEachEntrysReadingAndWordAndDropsItsDefinition) {
    const ReaderCase cases[] = {
        {"anthy-dic-tool --dump",
         u"#anthy 0.4\n# Anthyの個人用辞書\n#\nかんじ 5 漢字\n品詞 = 名詞\nな接続 = y\n"
         u"さ接続 = y\n\nふーばー 1 foo bar\n品詞 = 名詞\n\nあい 1 愛\n\n",
         {{u"かんじ", u"漢字", 4}, {u"ふーばー", u"foo bar", 9}, {u"あい", u"愛", 12}},
         {},
         {.partsOfSpeech = 2, .commentLines = 3}},
        {"lines out of shape",
         u"品詞 = 名詞\nよみ 単語\nよみ 1\nかな 2 仮名\n品詞 = 名詞\n",
         {{u"かな", u"仮名", 4}},
         {{Kind::NotTheFormat, 1}, {Kind::NotTheFormat, 2}, {Kind::NotTheFormat, 3}},
         {.partsOfSpeech = 1}},
    };
    for (const ReaderCase& c : cases) ExpectRead(TextFormat::Anthy, c);
}

TEST(TextFormats, DetectsEachFormatByTheShapeOfItsLines) {
    // Several texts could pass for a neighbouring format: Canna lines separated by tabs look like
    // TSV, a Canna reading "!" looks like the Windows export's header, and our own lines may hold
    // commas as CSV does.
    const struct {
        const char* name;
        std::u16string text;
        TextFormat format;
    } cases[] = {
        {"Canna after a C comment block",
         u"/* Copyright\n *\n * notice\n */\n\n/* $Id$ */\nあい #T35 愛\nかな #T35 仮名\n",
         TextFormat::Canna},
        {"Canna with tab-separated fields", u"あい\t#T35\t愛\nかな\t#T35*2\t仮名\t#CN\t哉\n",
         TextFormat::Canna},
        {"Canna whose first reading is \"!\"", u"! #T35 ！\n!? #T35 ！？\nあい #T35 愛\n",
         TextFormat::Canna},
        {"unquoted comma-separated fields", u"あい,愛,名詞\nかな,仮名,名詞\n", TextFormat::Csv},
        {"quoted fields across lines", u"\"あい\",\"愛\n恋\n慕\",名詞\n\"かな\",\"仮\n名\",名詞\n",
         TextFormat::Csv},
        {"Kotoeri's comment, then quoted fields", u"// よみ,単語\n\"あい\",\"愛\",\"名詞\"\n",
         TextFormat::Csv},
        {"Gboard's export", u"# Gboard Dictionary version:1\nあい\t愛\tja-JP\nかな\t仮名\tja-JP\n",
         TextFormat::Tsv},
        {"the Windows export, two columns", u"!Microsoft IME Dictionary Tool\nあい\t愛\n",
         TextFormat::Tsv},
        {"Anthy's dump by its first line", u"#anthy 0.4\n#\nあい 1 愛\n品詞 = 名詞\n\n",
         TextFormat::Anthy},
        {"Anthy's dump without its comments",
         u"あい 1 愛\n品詞 = 名詞\nな接続 = y\n\nかな 3 仮名\n品詞 = 名詞\n\n", TextFormat::Anthy},
        {"ours, a comma in a word", u"あい 愛,哀\nかな 仮名\n", TextFormat::Tama},
        {"ours, a comma in a reading and a blank before it", u"あ、い 愛\nか ,\n",
         TextFormat::Tama},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectTextFormat(c.text), c.format);
        // A head cut after any of its line breaks tells the same format or none.
        for (std::size_t end = c.text.find(u'\n'); end != std::u16string::npos;
             end = c.text.find(u'\n', end + 1)) {
            // The cut keeps the line break itself, so the head ends in a whole line. It may still
            // end inside a comment block or a quoted field.
            const std::optional<TextFormat> head =
                DetectTextFormatOfHead(std::u16string_view(c.text).substr(0, end + 1));
            // No answer is replaced by the expected format and passes; only a wrong answer fails.
            EXPECT_EQ(head.value_or(c.format), c.format) << "cut after " << end;
        }
    }
}

TEST(TextFormats, TellsWhetherTheLinesOfAHeadDecide) {
    const auto lines = [](std::u16string_view line, int count) {
        std::u16string out;
        for (int i = 0; i < count; ++i) out += std::u16string(line) + u"\n";
        return out;
    };
    // Detection decides after 200 lines that are not comments. The cases stand on both sides of
    // that limit: 200 lines give an answer, 199 give none, and 300 comment lines before them do
    // not count. A change of the limit must change both numbers here.
    const std::u16string ours = lines(u"あい 愛", 200);
    const struct {
        const char* name;
        std::u16string head;
        std::optional<TextFormat> format;
    } cases[] = {
        {"an SKK marker at once", u";; -*- coding: euc-jp -*-\n", TextFormat::Skk},
        {"Anthy's first line at once", u"#anthy 0.4\n", TextFormat::Anthy},
        {"all the lines looked at", ours, TextFormat::Tama},
        {"all of them after comments", lines(u"; a comment", 300) + ours, TextFormat::Tama},
        {"and whatever comes after them", ours + lines(u"あい /愛/", 300), TextFormat::Tama},
        {"one line fewer", lines(u"あい /愛/", 199), std::nullopt},
        {"only comments", lines(u"# a comment", 500), std::nullopt},
        {"inside a comment block", u"/* a block\n" + lines(u"あい #T35 愛", 300), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectTextFormatOfHead(c.head), c.format);
    }
}

TEST(TextFormats, HoldsEachFormatOnceUnderANameOfItsOwn) {
    const std::span<const TextFormatInfo> formats = TextFormats();
    // A new format must raise this number. The size also serves below as the first value past the
    // last format, which holds as long as the formats are numbered from 0 without gaps.
    ASSERT_EQ(formats.size(), 7u);
    for (const TextFormatInfo& info : formats) {
        SCOPED_TRACE(std::string(info.name));
        // Compares addresses, not contents: a second row for the same format would fail here,
        // since the lookup can give only one of the two.
        EXPECT_EQ(&TextFormatInfoOf(info.format), &info);
        EXPECT_EQ(TextFormatByName(info.name), info.format);
        EXPECT_FALSE(info.label.empty());
        // What a row says it reads, it reads as itself; ours and the dictionary are read
        // elsewhere (the converter's lines, the dictionary reader).
        const bool readHere = info.format != TextFormat::Tama && info.format != TextFormat::Dic;
        EXPECT_EQ(info.read != nullptr, readHere);
        // Also run for the two formats whose read is null, so ReadFormattedText must cope with a
        // row without a reader and still name the format asked for.
        EXPECT_EQ(ReadFormattedText(info.format, u"あい 愛\n").format, info.format);
    }
    EXPECT_EQ(TextFormatByName("auto"), std::nullopt);
    // A format added without its row is told at once, not read as another.
    EXPECT_THROW(TextFormatInfoOf(static_cast<TextFormat>(formats.size())), std::logic_error);
}

TEST(TextFormats, NamesTheLinesOfUndecodableBytesInFileOrder) {
    const std::u16string text = u"あ /亜/\n\uFFFD /x/\nい /\uFFFD\uFFFD/\n";
    const std::vector<std::size_t> replaced = {6, 15, 16};
    const FormatReading read = ReadFormattedText(TextFormat::Skk, text, replaced);
    EXPECT_EQ(ProblemsOf(read),
              (std::vector<Problem>{{Kind::Undecodable, 2}, {Kind::Undecodable, 3}}));
    // A line named as undecodable still gives its pair.
    EXPECT_EQ(read.pairs.size(), 3u);
}

TEST(TextFormats, FoldsReadingsOnlyWhenAskedAndCountsTheLines) {
    const std::u16string text = u"カナ /仮名/家名/\nかな /かな/\nｶﾞ /蛾/\n";
    FormatOptions fold;
    fold.foldKana = true;
    const FormatReading folded = ReadFormattedText(TextFormat::Skk, text, {}, fold);
    EXPECT_EQ(PairsOf(folded), (std::vector<Pair>{{u"かな", u"仮名", 1},
                                                  {u"かな", u"家名", 1},
                                                  {u"かな", u"かな", 2},
                                                  {u"が", u"蛾", 3}}));
    // Lines are counted, not pairs: カナ has two candidates but counts once, ｶﾞ counts once, and かな
    // needs no folding.
    EXPECT_EQ(folded.foldedReadings, 2);
    const FormatReading kept = ReadFormattedText(TextFormat::Skk, text);
    EXPECT_EQ(kept.Reading(kept.pairs[0]), u"カナ");
    EXPECT_EQ(kept.foldedReadings, 0);
}

TEST(SkkDictionary, WritesCandidatesThatReadBack) {
    // Each word but the first holds something the format gives a meaning to: a slash ends a
    // candidate, a semicolon starts an annotation, an opening parenthesis may start a program, and
    // quotes and backslashes need escaping within concat.
    const std::u16string words[] = {u"愛", u"a/b", u"x;y", u"(skk-x)", u"q\"\\", u"(concat"};
    for (const std::u16string& word : words) {
        const std::u16string line = u"あ /" + SkkCandidate(word) + u"/\n";
        const FormatReading read = ReadSkkDictionary(line);
        // Must be an ASSERT, because the next line takes the first pair.
        ASSERT_EQ(read.pairs.size(), 1u) << ToUtf8(line);
        EXPECT_EQ(read.Word(read.pairs[0]), word);
        EXPECT_TRUE(read.problems.empty());
    }
    // Pins the written form itself, since reading back would accept other escapes too: the slash
    // is 57 in octal.
    EXPECT_EQ(SkkCandidate(u"a/b"), u"(concat \"a\\057b\")");
}

TEST(CsvDictionary, WritesFieldsThatReadBack) {
    const std::u16string line = CsvField(u"あ") + u"," + CsvField(u"a,\"b\"\nc") + u"\r\n";
    const FormatReading read = ReadCsvDictionary(line);
    EXPECT_EQ(PairsOf(read), (std::vector<Pair>{{u"あ", u"a,\"b\"\nc", 1}}));
}

}  // namespace
}  // namespace tama
