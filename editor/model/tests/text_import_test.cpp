#include "editor/model/text_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "core/bounded_read.h"
#include "core/dictionary_builder.h"
#include "core/dictionary_writer.h"
#include "core/formats/text_dictionary_reader.h"
#include "core/formats/text_encoding.h"
#include "core/legacy_text.h"
#include "core/message_text.h"
#include "core/unicode_text.h"
#include "editor/model/dictionary_saver.h"
#include "testing/reference_dictionary.h"
#include "testing/text_fixtures.h"

namespace tama::editor {
namespace {

using tama::testing::Bytes;
using tama::testing::EucJp;
using tama::testing::WorkingFolder;
using Kind = ImportProblem::Kind;

// Copies the entries out by value, so a list taken before an import stays as it was while the
// dictionary changes and can be compared afterwards.
std::vector<DicEntry> ListOf(const EditorDictionary& d) {
    std::vector<DicEntry> out;
    out.reserve(static_cast<std::size_t>(d.EntryCount()));
    for (std::int32_t i = 0; i < d.EntryCount(); ++i) out.push_back(d.Entry(i).Copy());
    return out;
}

// The occupied slots and the end sentinel: what an undone import must give back exactly (the
// first of an empty slot carries no meaning).
std::vector<std::pair<int, SlotInfo>> OccupiedSlots(const EditorDictionary& d) {
    std::vector<std::pair<int, SlotInfo>> out;
    // The bound is inclusive so that the end sentinel is looked at too. A sentinel with a count of
    // -1 passes the test for a nonzero count and is kept with its first, so a wrong end position
    // shows up in a comparison.
    for (int s = 0; s <= kEndSentinel; ++s) {
        const SlotInfo& info = d.Slots()[static_cast<std::size_t>(s)];
        if (info.count != 0) out.emplace_back(s, info);
    }
    return out;
}

// One read over four names, two of which cannot be read. A line that cannot be stored becomes a
// problem and a file that cannot be read becomes an unreadable entry; neither ends the read, so
// b.u still gives its pair after missing.u has failed.
TEST(ReadTextDictionaries, TakesThePairsInFileOrderAndNamesEachLineItCannotStore) {
    const WorkingFolder folder("tama-import-read");
    folder.Write("a.u",
                 u"あい 愛\n"          // 1
                 u"   \n"              // 2: blanks only, skipped
                 u"\tむよみ\n"         // 3: no reading
                 u"カタカナ 片仮名\n"  // 4: no slot
                 u"あお\n"             // 5: no word
                 u"あか\t赤\r\n"       // 6: the CR ends the word
                 u"いし 石 余り\n"     // 7: a third field is ignored
                 u"えん 丂\n"          // 8: EUC-JP holds it, code page 932 does not
                 u"丂い 字\n"          // 9: an initial without a form has no slot
                 u"あい 愛\n"          // 10: a repeat is kept for AddEntry to skip
                 u"ヴぁ ｳﾞｧｲｵﾘﾝ\n"     // 11
                 u"、 読点の語句にしては長い三十二バイト超の語句\n"  // 12: longer than 32 bytes
                 u"かい 貝");                                        // 13: no final LF
    // Line 2: bytes that are not EUC-JP decode to U+FFFD.
    tama::testing::WriteFile(
        "b.u", Bytes{0xA4, 0xA2, ' ', 0xFF, 0xFE, 0x41, '\n', 0xA4, 0xB5, ' ', 0xBA, 0xB9, '\n'});
    // A folder with a file's name must be told apart from a missing file: the read reports
    // Kind::Folder for it and Kind::Open with ENOENT for missing.u. The name is relative, so this
    // needs the working folder to be the current directory.
    std::filesystem::create_directory("folder.u");

    const ImportReading r = ReadTextDictionaries({"a.u", "missing.u", "b.u", "folder.u"});
    // Each pair once: line 10 repeats line 1.
    const std::vector<DicEntry> pairs = {
        {u"あい", u"愛"},
        {u"あか", u"赤"},
        {u"いし", u"石"},
        {u"ヴぁ", u"ｳﾞｧｲｵﾘﾝ"},
        {u"、", u"読点の語句にしては長い三十二バイト超の語句"},
        {u"かい", u"貝"},
        {u"さ", u"差"},
    };
    EXPECT_EQ(r.pairs, pairs);
    const std::vector<ImportPlace> places = {{0, 1},  {0, 6},  {0, 7}, {0, 11},
                                             {0, 12}, {0, 13}, {2, 2}};
    EXPECT_EQ(r.places, places);
    EXPECT_EQ(r.repeats, 1);
    // Problems come in the order of files and lines. The last field is the character that cannot
    // be encoded, or 0 for the other kinds. In b.u the bytes FF and FE become one U+FFFD each and
    // 0x41 stays "A", so the word is three characters long and the first of them is the one
    // reported.
    const std::vector<ImportProblem> problems = {
        {Kind::NoReading, "a.u", 3, u"", u"むよみ", 0},
        {Kind::NoSlot, "a.u", 4, u"カタカナ", u"片仮名", 0},
        {Kind::NoWord, "a.u", 5, u"あお", u"", 0},
        {Kind::Unencodable, "a.u", 8, u"えん", u"丂", U'丂'},
        {Kind::NoSlot, "a.u", 9, u"丂い", u"字", 0},
        {Kind::Unencodable, "b.u", 1, u"あ", u"\uFFFD\uFFFDA", U'\uFFFD'},
    };
    EXPECT_EQ(r.problems, problems);
    EXPECT_EQ(r.ProblemCount(Kind::NoSlot), 2);
    // Read means that the read went through to its end, not that all went well. Unreadable files
    // and refused lines show in their own lists and in Clean().
    EXPECT_EQ(r.status, ImportReading::Status::Read);
    ASSERT_EQ(r.unreadable.size(), 2u);
    EXPECT_EQ(r.unreadable[0].fileName, "missing.u");
    EXPECT_EQ(r.unreadable[0].error.kind, FileReadError::Kind::Open);
    EXPECT_EQ(r.unreadable[0].error.errorNumber, ENOENT);
    EXPECT_EQ(r.unreadable[1].fileName, "folder.u");
    EXPECT_EQ(r.unreadable[1].error.kind, FileReadError::Kind::Folder);
    EXPECT_FALSE(r.Clean());

    // A blank line is skipped without a problem, so it does not keep a file from being clean.
    folder.Write("good.u", u"あ 亜\n\n");
    EXPECT_TRUE(ReadTextDictionaries({"good.u"}).Clean());
}

// The EUC-JP bytes of a reading "あ" followed by two hiragana that spell n (below 83 * 83), so
// that lines can have as many distinct readings as a test needs.
Bytes ReadingBytes(int n) {
    // The lead byte 0xA4 selects the hiragana row, whose 83 characters run from 0xA1 to 0xF3, so n
    // is written as two digits in base 83. For n = 100 the digits are 1 and 17, giving 0xA2 and
    // 0xB2, the reading "ああげ". From 83 * 83 = 6889 on, the first digit would leave the row.
    return {0xA4, 0xA2,
            0xA4, static_cast<std::uint8_t>(0xA1 + n / 83),
            0xA4, static_cast<std::uint8_t>(0xA1 + n % 83)};
}

void Append(Bytes& bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}
// Takes the ASCII parts of a line and literals with raw EUC-JP bytes. A char above 0x7F may be
// negative, but its conversion to an unsigned byte gives the same bit pattern back.
void Append(Bytes& bytes, const std::string& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// Records what a read reports, and stops it after a number of stop questions.
class RecordingReport final : public ImportReadReport {
  public:
    // The three vectors grow together, so one index gives the file, the bytes read and the file
    // size of the same call.
    void Progress(const std::string& fileName, std::uint64_t bytesRead,
                  std::uint64_t fileBytes) override {
        files.push_back(fileName);
        read.push_back(bytesRead);
        sizes.push_back(fileBytes);
    }
    // The count goes up before the comparison, so question number stopAt is the first answered
    // with yes. With stopAt = 2 the first question lets the read go on and the second ends it; the
    // default is too large for a test to reach.
    bool StopRequested() override { return ++questions >= stopAt; }

    std::vector<std::string> files;
    std::vector<std::uint64_t> read;
    std::vector<std::uint64_t> sizes;
    int questions = 0;
    int stopAt = std::numeric_limits<int>::max();
};

TEST(ImportPairs, HoldEachReadingOnceWithTheBytesItsRecordTakes) {
    const WorkingFolder folder("tama-import-pairs");
    folder.Write("a.u", u"あい 愛\nかい 貝ｶｲ\nあい 藍\nかい 貝ｶｲ\n");
    const ImportReading r = ReadTextDictionaries({"a.u"});
    EXPECT_EQ(r.pairs,
              (std::vector<DicEntry>{{u"あい", u"愛"}, {u"かい", u"貝ｶｲ"}, {u"あい", u"藍"}}));
    ASSERT_EQ(r.pairs.ReadingCount(), 2u);
    EXPECT_EQ(r.pairs.Reading(0), u"あい");
    EXPECT_EQ(r.pairs.ReadingOf(2), 0u);
    EXPECT_EQ(r.pairs.ReadingBytes(1), 4u);
    EXPECT_EQ(r.pairs.WordBytes(1), 4u);  // half-width kana take a byte each

    // Pairs given as they are keep their repeats, for the plan to find present.
    const std::vector<DicEntry> given = {{u"あ", u"亜"}, {u"い", u"胃"}, {u"あ", u"亜"}};
    const ImportPairs pairs(given);
    EXPECT_EQ(pairs, given);
    EXPECT_EQ(pairs.ReadingCount(), 2u);
    const ImportPairs kept = pairs.Kept({false, true});
    EXPECT_EQ(kept, (std::vector<DicEntry>{{u"い", u"胃"}}));
    EXPECT_EQ(kept.ReadingOf(0), 0u);
    EXPECT_EQ(CheckImport(EditorDictionary(), pairs).alreadyPresent, 1);
}

// A CR directly before the LF, or followed by blanks alone, ends the line quietly. Text after it
// gives a warning, since a file with CR line ends would otherwise lose all but its first pair
// unnoticed: cr-only.u holds three pairs and yields one.
TEST(ReadTextDictionaries, WarnsOfTextAfterACarriageReturnAndTakesTheLineAsSplit) {
    const WorkingFolder folder("tama-import-cr");
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<DicEntry> pairs;
        std::vector<std::int32_t> warnedLines;
    };
    const std::vector<Case> cases = {
        // Lines ending in CR alone are one line: only its first pair is taken.
        {"cr-only.u", u"あい\t愛\rかき\t柿\rさくら\t桜\r", {{u"あい", u"愛"}}, {1}},
        {"crlf.u", u"あい\t愛\r\nかき\t柿\r\n", {{u"あい", u"愛"}, {u"かき", u"柿"}}, {}},
        // Blanks and tabs after a CR are no text; a CR inside the reading is, and it is the
        // only separator after it.
        {"trailing.u",
         u"あい 愛\r \t\nかき\rくけ 柿\n",
         {{u"あい", u"愛"}, {u"かき", u"くけ 柿"}},
         {2}},
        // A line that cannot be stored is still warned of.
        {"bad.u", u"カキ 牡蠣\rかき 柿\n", {}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write(c.name, c.text);
        const ImportReading r = ReadTextDictionaries({c.name});
        EXPECT_EQ(r.pairs, c.pairs);
        std::vector<std::int32_t> warned;
        // The other kinds are passed over because a line can have two problems: the one in bad.u
        // has a katakana reading without a slot as well as text after its CR.
        for (const ImportProblem& p : r.problems) {
            if (p.kind != Kind::TextAfterCarriageReturn) continue;
            EXPECT_EQ(p.fileName, c.name);
            warned.push_back(p.line);
        }
        EXPECT_EQ(warned, c.warnedLines);
        EXPECT_EQ(r.ProblemCount(Kind::TextAfterCarriageReturn),
                  static_cast<std::int32_t>(c.warnedLines.size()));
        // A warning is enough to make a reading unclean, even when the pair of the warned line was
        // taken.
        EXPECT_EQ(r.Clean(), c.warnedLines.empty());
    }
}

TEST(ReadTextDictionaries, RefusesALineWhoseRecordPassesTheFormatsLimit) {
    const WorkingFolder folder("tama-import-long");
    // A record of "あ" and a word of w ASCII bytes is 2 + 2 + 1 + 1 + w + 1 bytes long.
    const std::size_t fitting = kMaxRecordLength - 7;
    Bytes text;
    Append(text, EucJp(u"あい 愛\n"));                                   // 1
    Append(text, EucJp(u"あ " + std::u16string(40000, u'亜') + u"\n"));  // 2: 80,000 bytes
    Append(text, "\xA4\xA2 " + std::string(fitting, 'x') + "\n");        // 3: just fits
    Append(text, "\xA4\xA2 " + std::string(fitting + 1, 'y') + "\n");    // 4: one byte more
    // 5: a line longer than the reader keeps of a field, refused at its real size.
    Append(text, "\xA4\xA4 " + std::string(3 * kHeldFieldCharacters / 2, 'z') + "\n");
    Append(text, EucJp(u"かき 柿\n"));  // 6
    tama::testing::WriteFile("long.u", text);

    const ImportReading r = ReadTextDictionaries({"long.u"});
    ASSERT_EQ(r.pairs.size(), 3u);
    EXPECT_EQ(r.pairs[0], (DicEntry{u"あい", u"愛"}));
    EXPECT_EQ(r.pairs[1].word.size(), fitting);
    EXPECT_EQ(r.pairs[2], (DicEntry{u"かき", u"柿"}));
    ASSERT_EQ(r.problems.size(), 3u);
    const std::vector<std::pair<std::int32_t, std::size_t>> refused = {
        {2, 80007}, {4, kMaxRecordLength + 1}, {5, 3 * kHeldFieldCharacters / 2 + 7}};
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.problems[i].kind, Kind::RecordTooLong);
        EXPECT_EQ(r.problems[i].fileName, "long.u");
        EXPECT_EQ(r.problems[i].line, refused[i].first);
        EXPECT_EQ(r.problems[i].value, refused[i].second);
        // A problem keeps only what a message shows of the word, and the one character that
        // tells the message to cut it.
        EXPECT_EQ(r.problems[i].word.size(), kMessageTextCharacters + 1);
    }
    EXPECT_EQ(r.status, ImportReading::Status::Read);
}

TEST(ReadTextDictionaries, StopsAtTheLineWhosePairsNoDictionaryCouldHold) {
    const WorkingFolder folder("tama-import-limit");
    // Distinct pairs of few readings and short words: the entry limit comes first. The line
    // after the one that passes it would be a problem, but is never read.
    const auto distinctPairs = [](int count) {
        Bytes text;
        for (int i = 0; i < count; ++i) {
            Append(text, ReadingBytes(i % 6000));
            Append(text, " " + std::to_string(i) + "\n");
        }
        return text;
    };
    Bytes many = distinctPairs(kMaxEntries + 1);
    Append(many, EucJp(u"カキ 牡蠣\n"));
    tama::testing::WriteFile("many.u", many);
    // The records' bytes come first: each line a new reading (6 bytes) with a word of 40,000,
    // 40,011 bytes of records, so the 50th line passes 2,000,000.
    Bytes large;
    for (int i = 0; i < 60; ++i) {
        Append(large, ReadingBytes(i));
        Append(large, " " + std::string(40000, 'x') + "\n");
    }
    tama::testing::WriteFile("large.u", large);
    folder.Write("small.u", u"あ 亜\n");

    struct Case {
        std::vector<std::string> files;
        ImportLimitPassed::Kind kind;
        std::string file;
        std::int32_t line;
        std::size_t value;
    };
    const std::vector<Case> cases = {
        {{"many.u"},
         ImportLimitPassed::Kind::Entries,
         "many.u",
         kMaxEntries + 1,
         static_cast<std::size_t>(kMaxEntries) + 1},
        // small.u's "あ 亜" takes 9 bytes.
        {{"small.u", "large.u", "small.u"},
         ImportLimitPassed::Kind::RecordBytes,
         "large.u",
         50,
         9 + 50 * 40011},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ImportReading r = ReadTextDictionaries(c.files);
        EXPECT_EQ(r.status, ImportReading::Status::LimitPassed);
        EXPECT_EQ(r.limit.kind, c.kind);
        EXPECT_EQ(r.limit.fileName, c.file);
        EXPECT_EQ(r.limit.line, c.line);
        EXPECT_EQ(r.limit.value, c.value);
        EXPECT_TRUE(r.pairs.empty());
        EXPECT_TRUE(r.problems.empty());
        EXPECT_FALSE(r.Clean());
    }

    // Records of exactly 2,000,000 bytes are read whole; one byte more passes the limit.
    for (const std::size_t last : {39450u, 39451u}) {
        SCOPED_TRACE(last);
        Bytes exact;
        for (int i = 0; i < 50; ++i) {
            Append(exact, ReadingBytes(i));
            Append(exact, " " + std::string(i < 49 ? 40000 : last, 'x') + "\n");
        }
        tama::testing::WriteFile("exact.u", exact);
        const ImportReading r = ReadTextDictionaries({"exact.u"});
        if (last == 39450u) {
            EXPECT_EQ(r.status, ImportReading::Status::Read);
            EXPECT_EQ(r.pairs.size(), 50u);
        } else {
            EXPECT_EQ(r.status, ImportReading::Status::LimitPassed);
            EXPECT_EQ(r.limit.value, 2000001u);
        }
    }

    // One pair fewer is read whole; repeats take no room.
    many = distinctPairs(kMaxEntries);
    Append(many, ReadingBytes(0));
    Append(many, " 0\n");
    tama::testing::WriteFile("many.u", many);
    const ImportReading r = ReadTextDictionaries({"many.u"});
    EXPECT_EQ(r.status, ImportReading::Status::Read);
    EXPECT_EQ(r.pairs.size(), static_cast<std::size_t>(kMaxEntries));
    EXPECT_EQ(r.repeats, 1);
}

// The first file needs enough lines to be read in several pieces, as progress and stop questions
// come with the pieces. The second is a single line, to show the change from one file to the next.
TEST(ReadTextDictionaries, ReportsProgressAndStopsWhenAsked) {
    const WorkingFolder folder("tama-import-stop");
    Bytes text;
    for (int i = 0; i < 20000; ++i) {
        Append(text, ReadingBytes(i % 6000));
        Append(text, " " + std::to_string(i) + "\n");
    }
    tama::testing::WriteFile("a.u", text);
    folder.Write("b.u", u"あ 亜\n");

    RecordingReport report;
    ImportReading r = ReadTextDictionaries({"a.u", "b.u"}, report);
    EXPECT_EQ(r.status, ImportReading::Status::Read);
    // 20,000 numbered words and the one pair of b.u.
    EXPECT_EQ(r.pairs.size(), 20001u);
    // From nothing to the whole of each file, never back.
    ASSERT_FALSE(report.read.empty());
    EXPECT_EQ(report.files.front(), "a.u");
    EXPECT_EQ(report.read.front(), 0u);
    EXPECT_EQ(report.files.back(), "b.u");
    EXPECT_EQ(report.read.back(), report.sizes.back());
    // The index of the last report on a.u, found as the one before the first report on b.u. It
    // must tell the full size of a.u, or a progress display would leave the file unfinished.
    const auto lastOfA = static_cast<std::size_t>(
        std::find(report.files.begin(), report.files.end(), "b.u") - report.files.begin() - 1);
    EXPECT_EQ(report.read[lastOfA], text.size());
    EXPECT_TRUE(std::is_sorted(report.read.begin(),
                               report.read.begin() + static_cast<std::ptrdiff_t>(lastOfA) + 1));
    EXPECT_GT(report.questions, 2);  // asked as the pieces come, not once a file

    RecordingReport stopping;
    // Stopping at the second question lets the read begin before it is told to end, so there is
    // work to throw away.
    stopping.stopAt = 2;
    r = ReadTextDictionaries({"a.u", "b.u"}, stopping);
    EXPECT_EQ(r.status, ImportReading::Status::Stopped);
    EXPECT_TRUE(r.pairs.empty());
    // The first yes is final: the read asks no further question and does not go on to b.u, for
    // which no progress is reported.
    EXPECT_EQ(stopping.questions, 2);
    EXPECT_EQ(std::count(stopping.files.begin(), stopping.files.end(), "b.u"), 0);
}

// The cap on kept problems holds for each kind by itself. Were it shared, the many lines without a
// slot would push out the single line without a word that follows them.
TEST(ReadTextDictionaries, KeepsTheFirstProblemsOfEachKindAndCountsThemAll) {
    const WorkingFolder folder("tama-import-many-problems");
    std::u16string text;
    for (std::size_t i = 0; i < kImportProblemsKept + 50; ++i) text += u"カキ 牡蠣\n";
    text += u"あ\n" + std::u16string(1000, u'ア') + u" 長\n";
    folder.Write("a.u", text);
    const ImportReading r = ReadTextDictionaries({"a.u"});
    // The 50 extra lines and the long katakana line at the end come to 51 beyond the cap. They are
    // counted though they are not kept, so a message can give the true number.
    EXPECT_EQ(r.ProblemCount(Kind::NoSlot), static_cast<std::int32_t>(kImportProblemsKept) + 51);
    EXPECT_EQ(r.ProblemCount(Kind::NoWord), 1);
    ASSERT_EQ(r.problems.size(), kImportProblemsKept + 1);
    EXPECT_EQ(r.problems.back().kind, Kind::NoWord);
    // The line without a word follows kImportProblemsKept + 50 others, which makes it number
    // kImportProblemsKept + 51.
    EXPECT_EQ(r.problems.back().line, static_cast<std::int32_t>(kImportProblemsKept) + 51);
}

TEST(ApplyImport, AddsByAddEntrysRuleAndSkipsWhatIsPresent) {
    EditorDictionary d;
    d.AddEntry(u"あい", u"愛");
    d.AddEntry(u"かい", u"貝");
    d.SetSaved(true);
    const std::vector<DicEntry> before = ListOf(d);
    const std::uint64_t generation = d.Generation();
    const std::vector<DicEntry> pairs = {
        {u"あい", u"藍"}, {u"あい", u"愛"}, {u"あ", u"亜"},   {u"かい", u"貝"},
        {u"あい", u"藍"}, {u"ヴ", u"ヴ"},   {u"、", u"読点"},
    };

    const ImportCheck check = CheckImport(d, pairs);
    EXPECT_TRUE(check.fits());
    EXPECT_EQ(check.newEntries, 4);
    EXPECT_EQ(check.alreadyPresent, 3);
    EXPECT_EQ(ListOf(d), before);  // checking changes nothing
    EXPECT_EQ(d.Generation(), generation);

    // One new word a reading: the pairs added one by one leave the same list.
    EditorDictionary byHand = d;
    for (const DicEntry& p : pairs) byHand.AddEntry(p.reading, p.word);

    std::vector<std::int32_t> progress;
    const ImportResult result = ApplyImport(d, pairs, [&](std::int32_t done, std::int32_t total) {
        EXPECT_EQ(total, 7);
        progress.push_back(done);
        return true;
    });
    EXPECT_TRUE(result.applied());
    EXPECT_EQ(ListOf(d), ListOf(byHand));
    EXPECT_EQ(OccupiedSlots(d), OccupiedSlots(byHand));
    EXPECT_FALSE(d.Saved());
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 7);
    // In the pairs' order, each at its index in the list the import leaves.
    EXPECT_EQ(result.added, (std::vector<std::int32_t>{2, 1, 5, 0}));
    EXPECT_EQ(d.Entry(2), (DicEntry{u"あい", u"藍"}));
}

TEST(ApplyImport, KeepsTheCandidateOrderOfTheFileAndOfTheList) {
    // SKK's order for あい, and a word the list already has, which stays behind the new ones.
    EditorDictionary d;
    d.AddEntry(u"あい", u"藍");
    d.AddEntry(u"あ", u"亜");
    const std::vector<DicEntry> pairs = {{u"あい", u"愛"}, {u"かい", u"貝"}, {u"あい", u"哀"},
                                         {u"かい", u"会"}, {u"あい", u"相"}, {u"あい", u"藍"},
                                         {u"あい", u"挨"}, {u"あ", u"阿"}};
    const ImportResult result = ApplyImport(d, pairs);
    ASSERT_TRUE(result.applied());
    EXPECT_EQ(ListOf(d), (std::vector<DicEntry>{{u"あ", u"阿"},
                                                {u"あ", u"亜"},
                                                {u"あい", u"愛"},
                                                {u"あい", u"哀"},
                                                {u"あい", u"相"},
                                                {u"あい", u"挨"},
                                                {u"あい", u"藍"},
                                                {u"かい", u"貝"},
                                                {u"かい", u"会"}}));
    EXPECT_EQ(result.check.alreadyPresent, 1);
    EXPECT_EQ(result.added, (std::vector<std::int32_t>{2, 7, 3, 8, 4, 5, 0}));
}

// A list as text, for a failure to show.
std::string Shown(const EditorDictionary& d) {
    std::string out;
    for (const DicEntry& e : ListOf(d)) out += ToUtf8(e.reading) + " " + ToUtf8(e.word) + ", ";
    return out;
}

// The pairs of each reading added one by one from the last to the first, a repeated pair at
// its first place: AddEntry puts each in front, so the reading's new words stand in the pairs'
// order, where the import puts them.
EditorDictionary AddedByHand(EditorDictionary d, const std::vector<DicEntry>& pairs) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (std::find(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(i), pairs[i]) ==
            pairs.begin() + static_cast<std::ptrdiff_t>(i))
            order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return pairs[a].reading < pairs[b].reading;
    });
    for (std::size_t i = 0; i < order.size();) {
        std::size_t end = i;
        while (end < order.size() && pairs[order[end]].reading == pairs[order[i]].reading) ++end;
        for (std::size_t k = end; k-- > i;)
            d.AddEntry(pairs[order[k]].reading, pairs[order[k]].word);
        i = end;
    }
    return d;
}

TEST(ApplyImport, FindsThePresentWordsOfPairsReadEachOnce) {
    // A read gives each pair once, so its pairs are compared with the list's words alone: one
    // by one, or through a set when the reading has many.
    for (const int present : {3, 20}) {
        SCOPED_TRACE(present);
        const auto word = [](int n) { return u"語" + std::u16string(1, char16_t(u'0' + n)); };
        EditorDictionary d;
        for (int n = 0; n < present; ++n) d.AddEntry(u"あ", word(n));
        ImportPairs pairs;
        const std::uint32_t a = pairs.AddReading(u"あ", LegacyLength(u"あ"));
        const std::uint32_t i = pairs.AddReading(u"い", LegacyLength(u"い"));
        for (const std::u16string& w : {word(1), std::u16string(u"新"), word(present - 1)})
            pairs.AddPair(a, w, LegacyLength(w));
        pairs.AddPair(i, u"胃", LegacyLength(u"胃"));
        ASSERT_FALSE(pairs.MayRepeat());
        const EditorDictionary expected = AddedByHand(d, pairs.Copies());
        const ImportResult result = ApplyImport(d, pairs);
        ASSERT_TRUE(result.applied());
        EXPECT_EQ(result.check.alreadyPresent, 2);
        EXPECT_EQ(Shown(d), Shown(expected));
        EXPECT_EQ(OccupiedSlots(d), OccupiedSlots(expected));
    }
}

TEST(ApplyImport, PlacesEveryPairAsAddEntryDoesWhateverTheOrderOfTheListAndThePairs) {
    // A loaded list whose slots are out of code-unit order, with a reading in two runs and an
    // entry the header filed under another slot; pairs shuffled, repeated and already present.
    const std::vector<std::u16string> readings = {u"、", u"ー", u"あ",   u"あい", u"あいう",
                                                  u"い", u"か", u"かき", u"かぎ", u"さ",
                                                  u"ん", u"ヴ", u"ぁ",   u"ゃ"};
    std::uint32_t seed = 12345;
    const auto random = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    EntryList entries;
    entries.push_back({u"ー", u"長音"});
    entries.push_back({u"、", u"読点"});
    entries.push_back({u"ー", u"棒"});
    entries.push_back({u"かき", u"柿"});
    entries.push_back({u"あ", u"亜"});
    entries.push_back({u"あい", u"愛"});
    entries.push_back({u"か", u"蚊"});  // filed under slot 2 by the header
    entries.push_back({u"さ", u"差"});
    entries.push_back({u"さ", u"左"});
    SlotTable slots{};
    slots[0] = SlotInfo{0, 3};
    slots[1] = SlotInfo{3, 1};  // "かき" under "ぁ"
    slots[2] = SlotInfo{4, 3};
    slots[21] = SlotInfo{7, 2};
    const EditorDictionary loaded(std::move(entries), slots);

    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<DicEntry> pairs;
        const std::uint32_t count = 1 + random(40);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::u16string& reading =
                readings[random(static_cast<std::uint32_t>(readings.size()))];
            const std::u16string words[] = {u"亜", u"愛", u"長音", u"読点",
                                            u"柿", u"差", u"語",   u"棒"};
            pairs.push_back({reading, words[random(8)]});
        }
        EditorDictionary d = loaded;
        const EditorDictionary expected = AddedByHand(loaded, pairs);
        const ImportResult result = ApplyImport(d, pairs);
        ASSERT_TRUE(result.applied());
        EXPECT_EQ(Shown(d), Shown(expected));
        EXPECT_EQ(OccupiedSlots(d), OccupiedSlots(expected));
        EXPECT_EQ(d.EntryCount() - loaded.EntryCount(),
                  static_cast<std::int32_t>(result.added.size()));
        EXPECT_EQ(result.check.newEntries + result.check.alreadyPresent,
                  static_cast<std::int32_t>(pairs.size()));
        // Each pair that went in stands at its index, in the pairs' order: the first of the
        // reading's new ones in front, the next ones after it.
        std::vector<std::int32_t> positions = result.added;
        std::size_t matched = 0;
        for (std::size_t k = 0; k < pairs.size() && matched < positions.size(); ++k) {
            if (d.Entry(positions[matched]) == pairs[k]) ++matched;
        }
        EXPECT_EQ(matched, positions.size());
        std::sort(positions.begin(), positions.end());
        EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end());

        // Deleting what was added, in one pass, gives the list back.
        d.DeleteEntries(positions);
        EXPECT_EQ(ListOf(d), ListOf(loaded));
        EXPECT_EQ(OccupiedSlots(d), OccupiedSlots(loaded));
    }
}

// Readings that share their first four code units, and more, read out of order: each goes in
// at its place in code-unit order, its new words in the pairs' order in front of those it had,
// and none is taken for another or split in two.
TEST(ApplyImport, PlacesReadingsThatShareTheirFirstUnitsInCodeUnitOrder) {
    EditorDictionary d;
    d.AddEntry(u"あいうえお", u"尾");
    d.AddEntry(u"あいうえか", u"蚊");
    const std::vector<DicEntry> pairs = {
        {u"あいうえかき", u"柿"}, {u"あいうえお", u"緒"},     {u"あいうえおか", u"岡"},
        {u"あいうえか", u"課"},   {u"あいうえお", u"尾"},     {u"あいうえあ", u"亜"},
        {u"あいうえかき", u"垣"}, {u"あいうえおかあ", u"丘"},
    };
    ASSERT_TRUE(ApplyImport(d, pairs).applied());
    EXPECT_EQ(ListOf(d), (std::vector<DicEntry>{{u"あいうえあ", u"亜"},
                                                {u"あいうえお", u"緒"},
                                                {u"あいうえお", u"尾"},
                                                {u"あいうえおか", u"岡"},
                                                {u"あいうえおかあ", u"丘"},
                                                {u"あいうえか", u"課"},
                                                {u"あいうえか", u"蚊"},
                                                {u"あいうえかき", u"柿"},
                                                {u"あいうえかき", u"垣"}}));
}

// A slot and the whole list each have a highest count. The check looks at all pairs before the
// first one goes in, so an import is taken whole or not at all.
TEST(ApplyImport, RefusesAWholeImportThatAFullSlotOrListCannotTake) {
    EntryList entries;
    for (int i = 0; i < kMaxSlotEntries - 1; ++i)
        entries.push_back({u"あ" + std::u16string(1, static_cast<char16_t>(0x4E00 + i)), u"語"});
    SlotTable slots{};
    // One place is left in the slot of "あ". The first is 0 because the list has no other entries.
    slots[2] = SlotInfo{0, kMaxSlotEntries - 1};
    EditorDictionary d(std::move(entries), slots);
    const std::vector<DicEntry> before = ListOf(d);
    const SlotTable beforeSlots = d.Slots();
    const std::uint64_t generation = d.Generation();

    // The "か" pair would fit, but the two new "あ" pairs would not: nothing goes in.
    const std::vector<DicEntry> tooMany = {{u"か", u"蚊"}, {u"あ", u"亜"}, {u"あい", u"愛"}};
    ImportResult result = ApplyImport(d, tooMany);
    EXPECT_FALSE(result.applied());
    EXPECT_EQ(result.check.outcome, ImportCheck::Outcome::SlotFull);
    EXPECT_EQ(result.check.fullSlot, 2);
    // The count covers all new pairs, also those for which there is no room, so it is 3 and not
    // the number that would have fitted.
    EXPECT_EQ(result.check.newEntries, 3);
    EXPECT_TRUE(result.added.empty());
    EXPECT_EQ(ListOf(d), before);
    EXPECT_EQ(d.Slots(), beforeSlots);
    // An unchanged generation shows that the list was not touched at all, which is stronger than
    // having been changed and put back.
    EXPECT_EQ(d.Generation(), generation);
    EXPECT_TRUE(d.Saved());

    // Pairs already present, and repeats, take no room: this fills the slot exactly.
    const std::vector<DicEntry> fitting = {
        {u"あ\u4E00", u"語"}, {u"あ", u"亜"}, {u"あ", u"亜"}, {u"か", u"蚊"}};
    // The same dictionary is used after the refusal. Of the four pairs one is present and one is a
    // repeat, so one new entry goes into slot 2 and one into that of "か".
    result = ApplyImport(d, fitting);
    EXPECT_TRUE(result.applied());
    EXPECT_EQ(result.added.size(), 2u);
    EXPECT_EQ(d.Slots()[2].count, kMaxSlotEntries);

    // A list one entry short of full takes one new pair, not two.
    EntryList many;
    SlotTable manySlots{};
    std::int32_t first = 0;
    // Fills the slots from 1 up with at most 30,000 entries each, a number that fits the 16-bit
    // count, until one place is left in the list. The minimum gives the last slot what remains.
    // Slot s gets the character 0x3041 + s - 1, so slot 1 is "ぁ".
    for (int s = 1; first < kMaxEntries - 1; ++s) {
        const std::int32_t count = std::min<std::int32_t>(30000, kMaxEntries - 1 - first);
        for (std::int32_t i = 0; i < count; ++i)
            many.push_back({std::u16string(1, static_cast<char16_t>(0x3041 + s - 1)), u"語"});
        manySlots[static_cast<std::size_t>(s)] = SlotInfo{first, static_cast<std::int16_t>(count)};
        first += count;
    }
    EditorDictionary full(std::move(many), manySlots);
    // Both pairs are new and there is one place, so the list is what is full here and not the
    // slot. In the next call "ぁ 語" is already in slot 1, which leaves one new pair for the one
    // place.
    result = ApplyImport(full, std::vector<DicEntry>{{u"ん", u"運"}, {u"ん", u"雲"}});
    EXPECT_EQ(result.check.outcome, ImportCheck::Outcome::ListFull);
    EXPECT_EQ(full.EntryCount(), kMaxEntries - 1);
    EXPECT_TRUE(full.Saved());
    result = ApplyImport(full, std::vector<DicEntry>{{u"ん", u"運"}, {u"ぁ", u"語"}});
    EXPECT_TRUE(result.applied());
    EXPECT_EQ(full.EntryCount(), kMaxEntries);
}

TEST(ApplyImport, StoppedPartWayLeavesTheListAsItWas) {
    EntryList entries;
    entries.push_back({u"あ", u"亜"});
    entries.push_back({u"か", u"蚊"});
    SlotTable slots{};
    slots[2] = SlotInfo{0, 1};
    slots[6] = SlotInfo{1, 1};
    slots[kEndSentinel] = SlotInfo{2, -1};
    EditorDictionary d(std::move(entries), slots);
    const std::vector<DicEntry> before = ListOf(d);
    const auto beforeSlots = OccupiedSlots(d);
    const std::vector<DicEntry> pairs = {
        {u"あい", u"愛"}, {u"あ", u"亜"}, {u"かき", u"柿"}, {u"あ", u"阿"}, {u"さ", u"差"}};
    for (const std::int32_t stopAt : {1, 3, 5}) {
        SCOPED_TRACE(stopAt);
        const ImportResult result =
            ApplyImport(d, pairs, [&](std::int32_t done, std::int32_t) { return done < stopAt; });
        EXPECT_EQ(result.status, ImportResult::Status::Stopped);
        EXPECT_TRUE(result.added.empty());
        EXPECT_EQ(ListOf(d), before);
        EXPECT_EQ(OccupiedSlots(d), beforeSlots);
        EXPECT_TRUE(d.Saved());
    }
    // Memory running out part way leaves it as well.
    EXPECT_THROW(ApplyImport(d, pairs,
                             [](std::int32_t done, std::int32_t) -> bool {
                                 if (done >= 4) throw std::bad_alloc();
                                 return true;
                             }),
                 std::bad_alloc);
    EXPECT_EQ(ListOf(d), before);
    EXPECT_EQ(OccupiedSlots(d), beforeSlots);
    EXPECT_TRUE(d.Saved());
}

// The format limits the words of one reading, the bytes of one record and the bytes of all
// records. All words of a reading share a record, so whether a pair fits depends on the entries
// present and on the pairs before it.
TEST(CheckImport, RefusesPairsThatWouldTakeTheDictionaryPastTheFormat) {
    struct Case {
        const char* name;
        std::vector<DicEntry> present;  // added to the dictionary first
        std::vector<DicEntry> pairs;
        ImportCheck::Outcome outcome;
        // The index of the first pair that passes the limit, followed by the count or byte size
        // that the dictionary would have reached with it.
        std::int32_t pair;
        std::size_t value;
    };
    // Makes words that begin with their number and are filled up with "x", so they differ from
    // each other while having the same length. The length must be at least that of the longest
    // number, because the subtraction is unsigned and would wrap.
    const auto words = [](const std::u16string& reading, int count, std::size_t length,
                          int from = 0) {
        std::vector<DicEntry> out;
        for (int i = from; i < from + count; ++i) {
            const std::string digits = std::to_string(i);
            const std::u16string number(digits.begin(), digits.end());
            out.push_back({reading, number + std::u16string(length - number.size(), u'x')});
        }
        return out;
    };
    const auto join = [](std::vector<DicEntry> a, const std::vector<DicEntry>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Records of "か" + two hiragana and one word of 64,000 bytes: 64,009 bytes each.
    std::vector<DicEntry> large;
    large.reserve(31);
    for (int i = 0; i < 31; ++i) {
        large.push_back({u"か" + std::u16string(1, static_cast<char16_t>(u'ぁ' + i)),
                         std::u16string(64000, u'x')});
    }
    // In the first case the index is 3 + 5 + 200 + 2 = 210: five repeats and the words of another
    // reading take up indexes but add nothing to the 250. In the second, "あ" goes from 30,007 to
    // 50,008 and then 70,009 bytes, as a further word costs its length + 1. In the third, the sum
    // is 1,987,286 after the first pair and 2,003,293 after the second.
    const std::vector<Case> cases = {
        // 250 words of "あ" there; the sixth new one is the 256th, whatever comes between.
        {"words", words(u"あ", 250, 3),
         join(join(words(u"あ", 3, 3, 250), words(u"あ", 5, 3)),
              join(words(u"い", 200, 3), words(u"あ", 3, 3, 253))),
         ImportCheck::Outcome::TooManyWords, 210, 256},
        // あ: 4 + 2 + 30,001 bytes; two more words of 20,000 make 70,009 bytes.
        {"record", words(u"あ", 1, 30000), join(words(u"い", 1, 3), words(u"あ", 2, 20000, 1)),
         ImportCheck::Outcome::RecordTooLong, 2, 70009},
        // 31 * 64,009 = 1,984,279 bytes there; a new record of 4 + 2 + 16,001 passes.
        {"body", large, join(words(u"い", 1, 3000), words(u"う", 1, 16000)),
         ImportCheck::Outcome::BodyTooLarge, 1, 1984279 + 3007 + 16007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDictionary d;
        for (const DicEntry& e : c.present) ASSERT_TRUE(d.AddEntry(e.reading, e.word).inserted());
        // Adding the starting entries marks a change, so the saved state is set by hand for the
        // check below to mean something.
        d.SetSaved(true);
        const std::vector<DicEntry> before = ListOf(d);
        const ImportResult result = ApplyImport(d, c.pairs);
        EXPECT_EQ(result.status, ImportResult::Status::Refused);
        EXPECT_EQ(result.check.outcome, c.outcome);
        EXPECT_EQ(result.check.pair, c.pair);
        EXPECT_EQ(result.check.value, c.value);
        EXPECT_EQ(ListOf(d), before);
        EXPECT_TRUE(d.Saved());

        // Without the pair that passes the limit, and those after it, the rest fits.
        const std::vector<DicEntry> fitting(c.pairs.begin(), c.pairs.begin() + c.pair);
        // The pairs before the reported index must pass, which shows that the index names the
        // first one too many and not a later one.
        EXPECT_TRUE(CheckImport(d, fitting).fits());
    }
}

// Only the last record may pass 65,534 bytes, as Save builds it: the import takes what Save
// can write and refuses what it cannot, and names the record that would not be the last.
// The format's limits to the byte: a record that is not the last of 65,534 bytes and records
// of 2,000,000 bytes in all fit; one byte more does not.
TEST(CheckImport, TakesTheFormatsLimitsToTheByte) {
    struct Case {
        const char* name;
        std::vector<DicEntry> present;
        std::vector<DicEntry> pairs;
        ImportCheck::Outcome outcome;
    };
    // あ: 2 + 2 + 0x00 + count + the word and its 0x00, い after it.
    const auto record = [](std::size_t length) {
        return std::vector<DicEntry>{{u"あ", std::u16string(length - 7, u'x')}, {u"い", u"x"}};
    };
    // 31 records of 64,009 bytes: 1,984,279; う's record of 6 + the word and its 0x00 after.
    std::vector<DicEntry> large;
    large.reserve(31);
    for (int i = 0; i < 31; ++i) {
        large.push_back({u"か" + std::u16string(1, static_cast<char16_t>(u'ぁ' + i)),
                         std::u16string(64000, u'x')});
    }
    const std::vector<Case> cases = {
        {"a record of 65,534 bytes", {}, record(65534), ImportCheck::Outcome::Fits},
        {"a record of 65,535 bytes", {}, record(65535), ImportCheck::Outcome::RecordTooLong},
        {"records of 2,000,000 bytes",
         large,
         {{u"う", std::u16string(15714, u'x')}},
         ImportCheck::Outcome::Fits},
        {"records of 2,000,001 bytes",
         large,
         {{u"う", std::u16string(15715, u'x')}},
         ImportCheck::Outcome::BodyTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDictionary d;
        for (const DicEntry& e : c.present) ASSERT_TRUE(d.AddEntry(e.reading, e.word).inserted());
        EXPECT_EQ(CheckImport(d, c.pairs).outcome, c.outcome);
    }
}

TEST(CheckImport, LetsOnlyTheLastRecordPassTheLengthOfOthers) {
    // あ: 2 + 2 + 0x00 + count, then two words of 'x's and their 0x00: 65,535 bytes.
    const std::vector<DicEntry> long65535 = {{u"あ", std::u16string(30000, u'x')},
                                             {u"あ", std::u16string(35527, u'x')}};
    struct Case {
        const char* name;
        std::vector<DicEntry> present;
        std::vector<DicEntry> after;  // imported after the long record's pairs
        bool fits;
    };
    const std::vector<Case> cases = {
        {"last of all", {}, {}, true},
        {"last, after a present reading", {{u"ぁ", u"x"}}, {}, true},
        {"a present reading after it", {{u"い", u"x"}}, {}, false},
        {"an imported reading after it", {}, {{u"い", u"x"}}, false},
        {"a longer reading of its slot after it", {}, {{u"あい", u"x"}}, false},
        {"an imported reading before it", {}, {{u"ぁ", u"x"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDictionary d;
        for (const DicEntry& e : c.present) ASSERT_TRUE(d.AddEntry(e.reading, e.word).inserted());
        std::vector<DicEntry> pairs = long65535;
        pairs.insert(pairs.end(), c.after.begin(), c.after.end());
        const ImportResult result = ApplyImport(d, pairs);
        if (!c.fits) {
            EXPECT_EQ(result.check.outcome, ImportCheck::Outcome::RecordTooLong);
            EXPECT_EQ(result.check.value, 65535u);
            // As Save would find it.
            for (const DicEntry& e : pairs) d.AddEntry(e.reading, e.word);
            EXPECT_EQ(BuildDictionaryForSave(d, nullptr).error.kind,
                      BuildError::Kind::RecordTooLong);
            continue;
        }
        ASSERT_TRUE(result.applied());
        EXPECT_EQ(BuildDictionaryForSave(d, nullptr).status, BuildResult::Status::Built);
    }
}

// The n-th reading of four hiragana beginning with first, in code-unit order.
std::u16string ShortReading(char16_t first, int n) {
    std::u16string reading(1, first);
    for (const int place : {83 * 83, 83, 1})
        reading += static_cast<char16_t>(u'ぁ' + n / place % 83);
    return reading;
}

// Whole readings are left out, the longest first and of one length the later in list order,
// until the import fits the format and what the editor reads; what stays is all there is.
TEST(FitImport, LeavesOutTheLongestReadingsUntilTheImportFits) {
    struct Case {
        const char* name;
        std::vector<DicEntry> present;
        std::vector<DicEntry> pairs;
        std::vector<std::u16string> leftOut;  // readings
        std::int32_t leftOutPairs;
    };
    std::vector<Case> cases;
    {
        Case c{"fits already",
               {{u"あ", u"亜"}},
               {{u"あ", u"亜"}, {u"い", u"胃"}, {u"あ", u"阿"}},
               {},
               0};
        cases.push_back(c);
    }
    {
        Case c{"32,768 under one slot", {}, {}, {ShortReading(u'あ', 32767)}, 1};
        for (int n = 0; n < 32768; ++n) c.pairs.push_back({ShortReading(u'あ', n), u"x"});
        c.pairs.push_back({u"いいいいいい", u"胃"});
        cases.push_back(c);
    }
    {
        // 7 * 286 readings of 100 words: 200,201 entries with the one present, 200 too many.
        Case c{"200,201 entries", {{u"あ", u"亜"}}, {}, {}, 200};
        for (char16_t first = u'か'; first < u'か' + 7; ++first) {
            for (int n = 0; n < 286; ++n) {
                for (int w = 1; w <= 100; ++w) {
                    const std::string digits = std::to_string(w);
                    c.pairs.push_back({ShortReading(first, n), {digits.begin(), digits.end()}});
                }
            }
        }
        for (int n = 284; n < 286; ++n) c.leftOut.push_back(ShortReading(u'か' + 6, n));
        cases.push_back(c);
    }
    {
        // Records of one kana: 30 of 64,007 bytes, one of 65,007, one of 14,776 and the
        // present one of 7: 2,000,000 bytes, a body the editor does not read. Of one length,
        // the later reading goes.
        Case c{"a body of 2,000,001 bytes", {{u"ぁ", u"x"}}, {}, {u"ぬ"}, 1};
        for (char16_t k = u'か'; k < u'か' + 30; ++k)
            c.pairs.push_back({std::u16string(1, k), std::u16string(64000, u'x')});
        c.pairs.push_back({std::u16string(1, u'か' + 30), std::u16string(65000, u'x')});
        c.pairs.push_back({u"ぬ", std::u16string(14769, u'x')});
        cases.push_back(c);
    }
    {
        // Only the last record may be longer: あ goes, whatever its length; う stays.
        Case c{"a long record before another",
               {{u"い", u"胃"}},
               {{u"あ", std::u16string(65529, u'x')}, {u"う", std::u16string(65530, u'x')}},
               {u"あ"},
               1};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDictionary d;
        for (const DicEntry& e : c.present) ASSERT_TRUE(d.AddEntry(e.reading, e.word).inserted());
        const ImportFit fit = FitImport(d, c.pairs);
        std::vector<DicEntry> expected;
        for (const DicEntry& pair : c.pairs) {
            if (std::find(c.leftOut.begin(), c.leftOut.end(), pair.reading) == c.leftOut.end())
                expected.push_back(pair);
        }
        EXPECT_EQ(fit.pairs, expected);
        EXPECT_EQ(fit.leftOutReadings, static_cast<std::int32_t>(c.leftOut.size()));
        EXPECT_EQ(fit.leftOutPairs, c.leftOutPairs);
        EXPECT_TRUE(CheckImport(d, fit.pairs).fits());
        // Asked between steps, it stops when told to, with nothing to take.
        std::int32_t asked = 0;
        const ImportFit stopped = FitImport(d, c.pairs, [&](std::int32_t, std::int32_t) {
            ++asked;
            return false;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(stopped.stopped);
        EXPECT_TRUE(stopped.pairs.empty());
    }
}

// The readers sort out such lines as problems, so pairs without a reading, slot or word are a
// caller's mistake here and throw instead of giving an outcome. The bad pair stands second, so
// looking at the first alone would not find it.
TEST(CheckImport, RefusesPairsAddEntryCannotTake) {
    const EditorDictionary d;
    for (const DicEntry& bad :
         {DicEntry{u"", u"語"}, DicEntry{u"カ", u"蚊"}, DicEntry{u"か", u""}}) {
        const std::vector<DicEntry> pairs = {{u"あ", u"亜"}, bad};
        EXPECT_THROW(CheckImport(d, pairs), std::invalid_argument);
    }
}

// A file's text in an encoding, as another input method writes it.
void WriteIn(const std::string& name, std::u16string_view text, CharacterEncoding encoding,
             bool byteOrderMark = false) {
    std::string bytes = EncodeText(text, encoding);
    // The mark is put in front as raw bytes after encoding, low byte first as UTF-16LE needs. For
    // other encodings the flag has no effect.
    if (byteOrderMark && encoding == CharacterEncoding::Utf16Le) bytes.insert(0, "\xFF\xFE");
    tama::testing::WriteFile(name, Bytes(bytes.begin(), bytes.end()));
}

TEST(ReadFormattedDictionaryImport, DetectsAnSkkFileAndTakesItsPairsAsOurLinesAreTaken) {
    const WorkingFolder folder("tama-import-skk");
    folder.Write("SKK-JISYO.T",
                 u";; -*- coding: euc-jp -*-\n"         // 1
                 u";; okuri-ari entries.\n"             // 2
                 u"おおきi /大/\n"                      // 3: left out, counted
                 u";; okuri-nasi entries.\n"            // 4
                 u"あい /愛/藍;植物/\n"                 // 5: the annotation dropped
                 u"かき /柿/(concat \"a\\057b\")/\n"    // 6
                 u"しごと /仕事/(skk-current-date)/\n"  // 7: a program, left out
                 u"漢字 /字/\n"                         // 8: no slot, as in our lines
                 u"あい /愛/\n");                       // 9: a repeat
    RecordingReport report;
    const ImportReading r = ReadFormattedDictionaryImport("SKK-JISYO.T", {}, report);
    EXPECT_EQ(r.status, ImportReading::Status::Read);
    EXPECT_EQ(r.format.format, TextFormat::Skk);
    EXPECT_EQ(r.format.encoding, CharacterEncoding::EucJp);
    EXPECT_TRUE(r.format.formatDetected);
    EXPECT_TRUE(r.format.encodingDetected);
    EXPECT_EQ(r.format.okuriAriLeftOut, 1);
    EXPECT_EQ(r.format.commentsDropped, 1);
    // In "a\057b" the escape is octal for "/", which cannot stand plainly inside a word because it
    // separates the words of a line. It is decoded after the line is split.
    const std::vector<DicEntry> pairs = {{u"あい", u"愛"},
                                         {u"あい", u"藍"},
                                         {u"かき", u"柿"},
                                         {u"かき", u"a/b"},
                                         {u"しごと", u"仕事"}};
    EXPECT_EQ(r.pairs, pairs);
    const std::vector<ImportPlace> places = {{0, 5}, {0, 5}, {0, 6}, {0, 6}, {0, 7}};
    EXPECT_EQ(r.places, places);
    EXPECT_EQ(r.repeats, 1);
    ASSERT_EQ(r.format.problems.size(), 1u);
    EXPECT_EQ(r.format.problems[0].kind, FormatProblem::Kind::Program);
    EXPECT_EQ(r.format.problems[0].line, 7);
    EXPECT_EQ(r.format.problemCount, 1);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].kind, Kind::NoSlot);
    EXPECT_EQ(r.problems[0].fileName, "SKK-JISYO.T");
    EXPECT_EQ(r.problems[0].line, 8);
    EXPECT_GT(report.questions, 0);  // the window can stop it
}

// The same table of entries is read with the format and encoding named, detected or mixed, and
// each result must also say which of the two were detected.
TEST(ReadFormattedDictionaryImport, ReadsWhatIsNamedOrDetectedAndFoldsReadingsWhenAsked) {
    const WorkingFolder folder("tama-import-named");
    const std::u16string tsv =
        u"!Microsoft IME Dictionary Tool\r\nかき\t柿\t名詞\r\nあい\t愛\t名詞\tメモ\r\n";
    WriteIn("sjis.txt", tsv, CharacterEncoding::ShiftJis);
    WriteIn("utf16.txt", tsv, CharacterEncoding::Utf16Le, true);
    WriteIn("kana.txt", u"カキ\t牡蠣\t名詞\nｶｷ\t柿\t名詞\n", CharacterEncoding::Utf8);
    WriteIn("words.csv", u"\"あ,い\",\"愛\",\"名詞\"\n\"かき\",\"柿\",\"名詞\"\n",
            CharacterEncoding::Utf8);
    WriteIn("canna.t", u"かき #T35 柿 #T35*10 垣\n", CharacterEncoding::EucJp);

    struct Case {
        const char* file;
        FormatChoice choice;
        TextFormat format;
        CharacterEncoding encoding;
        bool byteOrderMark;
        std::vector<DicEntry> pairs;
        std::int32_t partsOfSpeech;
        std::int32_t comments;
        std::int32_t folded;
        std::int32_t noSlot;
    };
    const std::vector<DicEntry> tsvPairs = {{u"かき", u"柿"}, {u"あい", u"愛"}};
    // In sjis.txt and utf16.txt both entries carry a part of speech and one has a comment, hence 2
    // and 1. The kana.txt readings are one full-width and one half-width: unfolded they give two
    // NoSlot problems, folded both become "かき". In words.csv the comma within quotes belongs to
    // the reading "あ,い".
    const std::vector<Case> cases = {
        {"sjis.txt", {}, TextFormat::Tsv, CharacterEncoding::ShiftJis, false, tsvPairs, 2, 1, 0, 0},
        {"utf16.txt", {}, TextFormat::Tsv, CharacterEncoding::Utf16Le, true, tsvPairs, 2, 1, 0, 0},
        {"sjis.txt",
         {TextFormat::Tsv, CharacterEncoding::ShiftJis, false},
         TextFormat::Tsv,
         CharacterEncoding::ShiftJis,
         false,
         tsvPairs,
         2,
         1,
         0,
         0},
        // Katakana readings have no slot unless they are folded.
        {"kana.txt", {}, TextFormat::Tsv, CharacterEncoding::Utf8, false, {}, 2, 0, 0, 2},
        {"kana.txt",
         {std::nullopt, std::nullopt, true},
         TextFormat::Tsv,
         CharacterEncoding::Utf8,
         false,
         {{u"かき", u"牡蠣"}, {u"かき", u"柿"}},
         2,
         0,
         2,
         0},
        {"words.csv",
         {TextFormat::Csv, std::nullopt, false},
         TextFormat::Csv,
         CharacterEncoding::Utf8,
         false,
         {{u"あ,い", u"愛"}, {u"かき", u"柿"}},
         2,
         0,
         0,
         0},
        {"canna.t",
         {TextFormat::Canna, CharacterEncoding::EucJp, false},
         TextFormat::Canna,
         CharacterEncoding::EucJp,
         false,
         {{u"かき", u"柿"}, {u"かき", u"垣"}},
         2,
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RecordingReport report;
        const ImportReading r = ReadFormattedDictionaryImport(c.file, c.choice, report);
        EXPECT_EQ(r.status, ImportReading::Status::Read);
        EXPECT_EQ(r.format.format, c.format);
        EXPECT_EQ(r.format.encoding, c.encoding);
        // An empty choice means that the value was detected, so each flag is the opposite of a
        // choice having been given.
        EXPECT_EQ(r.format.formatDetected, !c.choice.format);
        EXPECT_EQ(r.format.encodingDetected, !c.choice.encoding);
        EXPECT_EQ(r.format.byteOrderMark, c.byteOrderMark);
        EXPECT_EQ(r.pairs, c.pairs);
        EXPECT_EQ(r.format.partsOfSpeechDropped, c.partsOfSpeech);
        EXPECT_EQ(r.format.commentsDropped, c.comments);
        EXPECT_EQ(r.format.foldedReadings, c.folded);
        EXPECT_EQ(r.ProblemCount(Kind::NoSlot), c.noSlot);
    }
}

TEST(ReadFormattedDictionaryImport, TellsEachLineOnceWhateverPairsItGave) {
    const WorkingFolder folder("tama-import-line-once");
    folder.Write("words.t", u"カナ #T35 仮名 家名 哉 #CN 叶\nあい #T35 愛\nキ #T35 木 気\n");
    RecordingReport report;
    const ImportReading r =
        ReadFormattedDictionaryImport("words.t", {TextFormat::Canna, std::nullopt, false}, report);
    ASSERT_EQ(r.problems.size(), 2u);
    EXPECT_EQ(r.problems[0].line, 1);
    EXPECT_EQ(r.problems[1].line, 3);
    EXPECT_EQ(r.ProblemCount(Kind::NoSlot), 2);
    EXPECT_EQ(r.pairs, (std::vector<DicEntry>{{u"あい", u"愛"}}));
}

TEST(ReadFormattedDictionaryImport, TakesABinaryDictionaryByItsContentAndRefusesNoText) {
    const WorkingFolder folder("tama-import-dic");
    tama::testing::WriteFile(
        "OLD.bak", tama::testing::DictionaryFileBytes({{u"あ", {u"愛", u"亜"}}, {u"か", {u"蚊"}}}));
    tama::testing::WriteFile("kanwadict",
                             Bytes{'K', 'A', 'K', 'A', 'S', 'I', 0xFF, 0xFE, 0x14, 0, 0, 0});
    const std::vector<DicEntry> pairs = {{u"あ", u"愛"}, {u"あ", u"亜"}, {u"か", u"蚊"}};
    for (const FormatChoice& choice :
         {FormatChoice{}, FormatChoice{TextFormat::Tama, std::nullopt, false},
          FormatChoice{TextFormat::Dic, std::nullopt, false}}) {
        RecordingReport report;
        const ImportReading r = ReadFormattedDictionaryImport("OLD.bak", choice, report);
        EXPECT_EQ(r.status, ImportReading::Status::Read);
        EXPECT_EQ(r.format.format, TextFormat::Dic);
        EXPECT_EQ(r.pairs, pairs);
        EXPECT_TRUE(r.unreadable.empty());

        const ImportReading binary = ReadFormattedDictionaryImport("kanwadict", choice, report);
        ASSERT_EQ(binary.unreadable.size(), 1u);
        EXPECT_EQ(binary.unreadable[0].error.kind, FileReadError::Kind::NotText);
        EXPECT_EQ(binary.unreadable[0].error.content,
                  choice.format == TextFormat::Dic ? FileReadError::Content::NotOurDictionary
                                                   : FileReadError::Content::KakasiDictionary);
        EXPECT_TRUE(binary.pairs.empty());
    }
}

TEST(ReadFormattedDictionaryImport, ReadsOurOwnLinesAsReadTextDictionariesDoes) {
    const WorkingFolder folder("tama-import-ours");
    const std::u16string text = u"あい 愛\nカキ 牡蠣\nあか\t赤\rあお\t青\nかい 貝\nあい 愛\n";
    folder.Write("words.u", text);
    WriteIn("words8.u", text, CharacterEncoding::Utf8);
    const ImportReading expected = ReadTextDictionaries({"words.u"});
    ASSERT_EQ(expected.problems.size(), 2u);  // the line without a slot, the CR

    const std::vector<std::pair<const char*, FormatChoice>> cases = {
        {"words.u", {}},
        {"words.u", {TextFormat::Tama, std::nullopt, false}},
        {"words8.u", {}},
    };
    for (const auto& [file, choice] : cases) {
        SCOPED_TRACE(file);
        RecordingReport report;
        const ImportReading r = ReadFormattedDictionaryImport(file, choice, report);
        EXPECT_EQ(r.status, ImportReading::Status::Read);
        EXPECT_EQ(r.format.format, TextFormat::Tama);
        EXPECT_EQ(r.pairs, expected.pairs);
        EXPECT_EQ(r.places, expected.places);
        EXPECT_EQ(r.repeats, expected.repeats);
        ASSERT_EQ(r.problems.size(), expected.problems.size());
        for (std::size_t i = 0; i < r.problems.size(); ++i) {
            EXPECT_EQ(r.problems[i].kind, expected.problems[i].kind);
            EXPECT_EQ(r.problems[i].line, expected.problems[i].line);
            EXPECT_EQ(r.problems[i].fileName, file);
        }
        // EUC-JP goes through the converter's reader, UTF-8 through the formats' reader; both
        // read a piece at a time and tell their progress.
        const bool eucJp = std::string(file) == "words.u";
        EXPECT_EQ(r.format.encoding, eucJp ? CharacterEncoding::EucJp : CharacterEncoding::Utf8);
        EXPECT_FALSE(report.files.empty());
    }

    // A file that is not there is named as ReadTextDictionaries names it.
    RecordingReport report;
    const ImportReading missing = ReadFormattedDictionaryImport("none.txt", {}, report);
    ASSERT_EQ(missing.unreadable.size(), 1u);
    EXPECT_EQ(missing.unreadable[0].fileName, "none.txt");
    EXPECT_EQ(missing.unreadable[0].error.errorNumber, ENOENT);
    EXPECT_TRUE(missing.pairs.empty());
}

TEST(ReadFormattedDictionaryImport, RefusesAFileOverTheReadLimitByItsSize) {
    const WorkingFolder folder("tama-import-over-limit");
    // Sparse: one byte past the limit costs no disk, and is refused before it is read.
    tama::testing::WriteFile("over.txt", {});
    std::filesystem::resize_file("over.txt", kMaxInputFileBytes + 1);
    for (const FormatChoice& choice :
         {FormatChoice{TextFormat::Skk, std::nullopt, false},
          FormatChoice{TextFormat::Tama, CharacterEncoding::Utf8, false},
          FormatChoice{TextFormat::Tama, std::nullopt, true}}) {
        SCOPED_TRACE(static_cast<int>(*choice.format));
        RecordingReport report;
        const ImportReading r = ReadFormattedDictionaryImport("over.txt", choice, report);
        ASSERT_EQ(r.unreadable.size(), 1u);
        EXPECT_EQ(r.unreadable[0].fileName, "over.txt");
        EXPECT_EQ(r.unreadable[0].error.kind, FileReadError::Kind::TooLarge);
        EXPECT_EQ(r.unreadable[0].error.size, kMaxInputFileBytes + 1);
        EXPECT_EQ(r.unreadable[0].error.limit, kMaxInputFileBytes);
        EXPECT_TRUE(r.pairs.empty());
    }
}

TEST(ReadFormattedDictionaryImport, RefusesNoTextOverTheReadLimitByItsHead) {
    const WorkingFolder folder("tama-import-over-limit-zeros");
    // Our own lines are read at any size, a piece at a time; zeros are still no text.
    tama::testing::WriteFile("zeros.txt", {});
    std::filesystem::resize_file("zeros.txt", kMaxInputFileBytes + 1);
    for (const FormatChoice& choice :
         {FormatChoice{}, FormatChoice{TextFormat::Tama, std::nullopt, false}}) {
        SCOPED_TRACE(choice.format ? "tama" : "auto");
        RecordingReport report;
        const ImportReading r = ReadFormattedDictionaryImport("zeros.txt", choice, report);
        ASSERT_EQ(r.unreadable.size(), 1u);
        EXPECT_EQ(r.unreadable[0].error.kind, FileReadError::Kind::NotText);
        EXPECT_EQ(r.unreadable[0].error.content, FileReadError::Content::ZeroBytes);
        EXPECT_TRUE(r.pairs.empty());
    }
}

TEST(ReadFormattedDictionaryImport, StopsWhenAskedAndAtTheLimitOfADictionary) {
    const WorkingFolder folder("tama-import-formatted-limit");
    // An SKK file of one distinct pair more than a dictionary holds, then a line that would be
    // a problem but is never taken.
    Bytes many;
    Append(many, ";; okuri-nasi entries.\n");
    // The bound is inclusive, giving kMaxEntries + 1 pairs, all distinct by their number.
    for (int i = 0; i <= kMaxEntries; ++i) {
        Append(many, ReadingBytes(i % 6000));
        Append(many, " /" + std::to_string(i) + "/\n");
    }
    Append(many, EucJp(u"カキ /牡蠣/\n"));
    tama::testing::WriteFile("SKK-JISYO.M", many);

    RecordingReport report;
    const ImportReading r = ReadFormattedDictionaryImport("SKK-JISYO.M", {}, report);
    EXPECT_EQ(r.format.format, TextFormat::Skk);
    EXPECT_EQ(r.status, ImportReading::Status::LimitPassed);
    EXPECT_EQ(r.limit.kind, ImportLimitPassed::Kind::Entries);
    EXPECT_EQ(r.limit.fileName, "SKK-JISYO.M");
    EXPECT_EQ(r.limit.line, kMaxEntries + 2);
    EXPECT_TRUE(r.pairs.empty());
    EXPECT_TRUE(r.problems.empty());

    RecordingReport stopping;
    stopping.stopAt = 2;
    // A stop gives the same empty result as for plain lines, places included, and no question
    // follows the one answered with yes.
    const ImportReading stopped = ReadFormattedDictionaryImport("SKK-JISYO.M", {}, stopping);
    EXPECT_EQ(stopped.status, ImportReading::Status::Stopped);
    EXPECT_TRUE(stopped.pairs.empty());
    EXPECT_TRUE(stopped.places.empty());
    EXPECT_EQ(stopping.questions, 2);
}

}  // namespace
}  // namespace tama::editor
