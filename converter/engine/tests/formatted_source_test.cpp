/*
 * Runs dictionary conversions through a FormattedSource on small files and compares the resulting
 * dictionary bytes, outcome counts and reported events with expected ones. A single Recorder
 * serves as both the converter's report and the source's format report, so one list shows the
 * order in which the two speak. Most tests write input into a fresh folder, build a source around
 * a recorder, pass both to ConvertDictionaries and then read the events. Where our own line format
 * is involved, a run without any source gives the baseline. One test also calls the file reader
 * directly to look at line numbers and the folding count.
 */
#include "converter/engine/formatted_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "converter/engine/conversion_engine.h"
#include "core/bounded_read.h"
#include "core/unicode_text.h"
#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;
using tama::testing::DictionaryFileBytes;
using tama::testing::Encoded;
using tama::testing::ReadFile;
using tama::testing::WorkingFolder;
using tama::testing::WriteFile;
using Result = ConversionOutcome::Result;

// Records what a run reports, the format reads among it, as short texts.
class Recorder final : public ConversionReport, public FormatReport {
  public:
    void FileStarted(const std::string& fileName) override { events.push_back("file " + fileName); }
    void FileUnreadable(const std::string& fileName, const FileReadError& error) override {
        events.push_back("unreadable " + fileName + " errno " + std::to_string(error.errorNumber));
    }
    void LineTaken(std::u16string_view reading, std::u16string_view word) override {
        events.push_back("line " + ToUtf8(reading) + " " + ToUtf8(word));
    }
    // Counts and progress leave no event, so tests that compare the whole list need not foresee
    // how often the converter reports them.
    void ReadingCount(std::int32_t) override {}
    void WordCount(std::int32_t) override {}
    // The kind is recorded as its enum number, so reordering the enumerators changes the texts the
    // tests expect.
    void ProblemFound(const LineProblem& p) override {
        events.push_back("problem " + p.fileName + ":" + std::to_string(p.line) + " kind " +
                         std::to_string(static_cast<int>(p.kind)));
    }
    void RecordBuilt(std::int32_t, std::int32_t) override {}
    void TableRefused(const BuildError&) override { events.push_back("refused"); }
    void WritingStarted() override {}
    void WriteFailed(const std::string&, const WriteResult&) override {}
    void Yield() override {}
    // Never asks to stop, so a run ends only by the converter's own decision.
    bool StopRequested() override { return false; }

    void FormatRead(const std::string& fileName, const FormattedFileRead& read) override {
        events.push_back("read " + fileName + " as " + std::string(TextFormatName(read.format)) +
                         " " + std::string(CharacterEncodingName(read.encoding)));
    }

    // Filled in call order by both interfaces; tests index it, so a new event text in any override
    // shifts their positions.
    std::vector<std::string> events;
};

TEST(FormattedSource, BuildsFromEachFormatWhatOurLinesOfTheSamePairsBuild) {
    const WorkingFolder folder("tama-formatted-each");
    // One file and what detection should say of it, written as FormatRead words it: format, a
    // space, encoding.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* detected;
    };
    // The UTF-16LE byte order mark, put by hand ahead of the encoded text.
    Bytes ime = {0xFF, 0xFE};
    const Bytes imeText =
        Encoded("UTF-16LE",
                u"!Microsoft IME Dictionary Tool\r\nか\t蚊\t名詞\r\nあ\t愛\t名詞\r\n"
                u"あ\t藍\t名詞\r\n");
    ime.insert(ime.end(), imeText.begin(), imeText.end());
    // Each case holds the same three pairs with か first. The annotation, the word classes, the #
    // codes and the empty third CSV column must leave no trace in the dictionary.
    const Case cases[] = {
        {"a.skk", Encoded("EUC-JP-MS", u";; okuri-nasi entries.\nか /蚊/\nあ /愛/藍;annotation/\n"),
         "skk euc-jp"},
        {"a.txt", ime, "tsv utf-16le"},
        {"a.csv",
         Encoded("UTF-8", u"\"か\",\"蚊\",\"名詞\"\n\"あ\",\"愛\",\"名詞\"\n\"あ\",\"藍\",\"\"\n"),
         "csv utf-8"},
        {"a.t", Encoded("EUC-JP-MS", u"か #T35 蚊\nあ #T35*5 愛 #CN 藍\n"), "canna euc-jp"},
        {"a.u", Encoded("UTF-8", u"か 蚊\nあ 愛\nあ 藍\n"), "tama utf-8"},
        {"b.u", Encoded("CP932", u"か 蚊\nあ 愛\nあ 藍\n"), "tama shift_jis"},
    };
    // あ comes before か here although the inputs give か first, while 愛 and 藍 keep their input order
    // under あ.
    const Bytes expected = DictionaryFileBytes({{u"あ", {u"愛", u"藍"}}, {u"か", {u"蚊"}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.name, c.bytes);
        Recorder recorder;
        // Empty options force neither format nor encoding, so both have to be detected.
        FormattedSource source({}, recorder);
        const ConversionOutcome outcome =
            ConvertDictionaries({c.name}, recorder, "TAMA.DIC", source);
        // All cases write the same TAMA.DIC. Without this check, a run that wrote nothing could
        // pass on the bytes the case before it left behind.
        EXPECT_EQ(outcome.result, Result::Written);
        EXPECT_EQ(ReadFile("TAMA.DIC"), expected);
        ASSERT_FALSE(recorder.events.empty());
        EXPECT_EQ(recorder.events[0], std::string("read ") + c.name + " as " + c.detected);
    }
}

TEST(FormattedSource, NamesEachPairsOwnLineInWhatTheConverterSays) {
    const WorkingFolder folder("tama-formatted-lines");
    WriteFile("a.skk", Encoded("UTF-8", u";; comment\nあ /愛/\n\nカナ /仮名/家名/\nい /胃/☃/\n"));
    Recorder recorder;
    FormattedSource source({TextFormat::Skk, CharacterEncoding::Utf8, false}, recorder);
    ConvertDictionaries({"a.skk"}, recorder, "TAMA.DIC", source);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{
                                   "read a.skk as skk utf-8",
                                   "file a.skk",
                                   "line あ 愛",
                                   "line カナ 仮名",
                                   "problem a.skk:4 kind 0",
                                   "line カナ 家名",
                                   "line い 胃",
                                   "line い ☃",
                                   "problem a.skk:5 kind 2",
                               }));
}

TEST(FormattedSource, ReadsOurEucJpLinesWithTheConvertersOwnReader) {
    const WorkingFolder folder("tama-formatted-ours");
    // Lines whose reading the converter's own rules decide: a CR inside, a tab first, blanks.
    const std::u16string text = u"  あ 愛\r藍\n\t無\nい\t胃\t\t意\n";
    folder.Write("a.u", text);
    Recorder plain;
    // The baseline: the converter reads the file itself, with no source in between.
    ConvertDictionaries({"a.u"}, plain, "plain.dic");
    // Once with the format left to detection and once with it given; the encoding is left open
    // both times.
    for (const std::optional<TextFormat> format :
         {std::optional<TextFormat>(), std::optional<TextFormat>(TextFormat::Tama)}) {
        Recorder recorder;
        FormattedSource source({format, std::nullopt, false}, recorder);
        ConvertDictionaries({"a.u"}, recorder, "formatted.dic", source);
        std::vector<std::string> events = recorder.events;
        // Only the detecting run reports a format read. That event is checked and removed so the
        // rest can match the baseline one for one.
        if (!format) {
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events[0], "read a.u as tama euc-jp");
            events.erase(events.begin());
        }
        EXPECT_EQ(events, plain.events);
        EXPECT_EQ(ReadFile("formatted.dic"), ReadFile("plain.dic"));
    }
    // The same lines in another encoding go through the decoded text: the lines are the same.
    WriteFile("a.u", Encoded("CP932", text));
    Recorder decoded;
    FormattedSource source({TextFormat::Tama, CharacterEncoding::ShiftJis, false}, decoded);
    ConvertDictionaries({"a.u"}, decoded, "decoded.dic", source);
    // With the encoding given as well, a read event comes first again; the comparison starts after
    // it. The file keeps the name a.u because file and problem events contain it.
    EXPECT_EQ(std::vector<std::string>(decoded.events.begin() + 1, decoded.events.end()),
              plain.events);
}

TEST(FormattedSource, FoldsReadingsOnlyWhenAsked) {
    const WorkingFolder folder("tama-formatted-fold");
    // The second reading is half-width: ｶ and a separate voicing mark, two characters that fold
    // into the single が.
    folder.Write("a.u", u"カナ 仮名\nｶﾞ 蛾\n");
    for (const bool fold : {false, true}) {
        Recorder recorder;
        FormattedSource source({TextFormat::Tama, std::nullopt, fold}, recorder);
        const ConversionOutcome outcome =
            ConvertDictionaries({"a.u"}, recorder, "TAMA.DIC", source);
        if (fold) {
            EXPECT_EQ(outcome.result, Result::Written);
            EXPECT_EQ(ReadFile("TAMA.DIC"),
                      DictionaryFileBytes({{u"かな", {u"仮名"}}, {u"が", {u"蛾"}}}));
        } else {
            // Unfolded, neither reading is accepted, which leaves no entry to write.
            EXPECT_EQ(outcome.result, Result::NothingToWrite);
        }
    }
    const FormattedFileRead read =
        ReadFormattedDictionaryFile("a.u", {TextFormat::Tama, std::nullopt, true});
    EXPECT_EQ(read.reading->foldedReadings, 2);
    ASSERT_EQ(read.LineCount(), 2u);
    EXPECT_EQ(read.Line(1).fields.first, u"が");
    EXPECT_EQ(read.Line(1).number, 2);
}

TEST(FormattedSource, ReportsUnreadableFilesAndReadsTheOthers) {
    const WorkingFolder folder("tama-formatted-unreadable");
    WriteFile("b.skk", Encoded("UTF-8", u"あ /愛/\n"));
    Recorder recorder;
    FormattedSource source({}, recorder);
    // One name that doesn't exist and one that is a directory, both ahead of the good file, show
    // that a failure doesn't end the run.
    const ConversionOutcome outcome =
        ConvertDictionaries({"gone.skk", ".", "b.skk"}, recorder, "TAMA.DIC", source);
    EXPECT_EQ(outcome.result, Result::Written);
    EXPECT_EQ(outcome.unreadableFiles, 2);
    // Each unreadable file gives a file event and then its error, so the directory's error sits at
    // index 3. On Linux, 2 is ENOENT and 21 is EISDIR.
    EXPECT_EQ(recorder.events[0], "file gone.skk");
    EXPECT_EQ(recorder.events[1], "unreadable gone.skk errno 2");
    EXPECT_EQ(recorder.events[3], "unreadable . errno 21");
}

// Runs as the test converter_tests_failing_part, under tama_failing_read, which fails the reads
// of big.skk after its first part.
TEST(FormattedSourceWithAFailingRead, LeavesOutAllOfAFileReadPartByPart) {
    // Only the variable's presence counts, not its value. Without the failing reads big.skk would
    // load in full and the expectations below would not hold.
    if (std::getenv("TAMA_TEST_FAILING_READ") == nullptr)
        GTEST_SKIP() << "runs under tama_failing_read only";
    const WorkingFolder folder("tama-formatted-failing-part");
    WriteFile("b.skk", Encoded("UTF-8", u"あい /愛/\n"));
    // A word for b.skk's reading, and new readings enough to go past the first part.
    std::u16string big = u"あい /藍/\n";
    // Runs until the text passes 1,572,864 UTF-16 units; the UTF-8 file is larger still, since
    // kana and kanji take three bytes each. The number in each reading keeps the readings
    // distinct.
    for (int i = 0; big.size() < (std::size_t{3} << 19); ++i) {
        const std::string n = std::to_string(i);
        big += u"さ" + std::u16string(n.begin(), n.end()) + u" /紗/\n";
    }
    WriteFile("big.skk", Encoded("UTF-8", big));
    Recorder recorder;
    FormattedSource source({TextFormat::Skk, std::nullopt, false}, recorder);
    const ConversionOutcome outcome =
        ConvertDictionaries({"b.skk", "big.skk"}, recorder, "TAMA.DIC", source);
    EXPECT_EQ(outcome.result, Result::Written);
    EXPECT_EQ(outcome.unreadableFiles, 1);
    // b.skk alone gives one reading with one word. If anything of big.skk's first part stayed, あい
    // would also hold 藍, or the さ readings would raise the count.
    EXPECT_EQ(outcome.readingCount, 1);
    EXPECT_EQ(outcome.wordCount, 1);
    EXPECT_EQ(ReadFile("TAMA.DIC"), DictionaryFileBytes({{u"あい", {u"愛"}}}));
    // Searched for rather than indexed, because the number of events before it depends on how much
    // was read before the failure.
    EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(),
                        "unreadable big.skk errno " + std::to_string(EIO)),
              recorder.events.end());
}

TEST(FormattedSource, RefusesNoTextBeyondTheFormattedReadLimitByItsHead) {
    // Our own lines are read a piece at a time at any size, so the look at the head that
    // refuses zero bytes must not stop at the limit of a file read whole: a sparse file of
    // zeros one byte past it was read to its end as one line.
    const WorkingFolder folder("tama-formatted-large-zeros");
    WriteFile("zeros.u", {});
    // Growing the empty file fills it with zero bytes without writing them out, which keeps a file
    // of this size cheap to make.
    std::filesystem::resize_file("zeros.u", kMaxInputFileBytes + 1);
    Recorder recorder;
    FormattedSource source({TextFormat::Tama, std::nullopt, false}, recorder);
    const ConversionOutcome outcome =
        ConvertDictionaries({"zeros.u"}, recorder, "TAMA.DIC", source);
    // The file counts as unreadable rather than as a text without usable lines, and with no other
    // input nothing is written.
    EXPECT_EQ(outcome.result, Result::NothingToWrite);
    EXPECT_EQ(outcome.unreadableFiles, 1);
    // Comparing the whole list also proves that no line was taken. The errno is 0 because the
    // content is refused; no system call failed.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"file zeros.u", "unreadable zeros.u errno 0"}));
}

}  // namespace
}  // namespace tama
