#include "converter/engine/conversion_engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <thread>

#include "core/dictionary_reader.h"
#include "core/formats/text_dictionary_reader.h"
#include "core/unicode_text.h"
#include "testing/slow_flush.h"
#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;
using tama::testing::DictionaryFileBytes;
using tama::testing::ReadFile;
using tama::testing::WorkingFolder;
using Result = ConversionOutcome::Result;
using Events = std::vector<std::string>;

const char* const kReadKinds[] = {"open", "folder", "read", "not regular"};

// Records every report as a short text; answers the stop question through stopWhen.
class RecordingReport : public ConversionReport {
  public:
    void FileStarted(const std::string& fileName) override { Add("file " + fileName); }
    void FileUnreadable(const std::string& fileName, const FileReadError& error) override {
        Add("unreadable " + fileName + ": " + kReadKinds[static_cast<int>(error.kind)] + " errno " +
            std::to_string(error.errorNumber));
    }
    void LineTaken(std::u16string_view reading, std::u16string_view word) override {
        Add("line " + ToUtf8(reading) + " " + ToUtf8(word));
    }
    void ReadingCount(std::int32_t readings) override {
        Add("readings " + std::to_string(readings));
    }
    void WordCount(std::int32_t words) override { Add("words " + std::to_string(words)); }
    void ProblemFound(const LineProblem& p) override {
        static const char* const kKinds[] = {"no slot",    "too many words",
                                             "replaced",   "text after CR",
                                             "not EUC-JP", "text left out after CR"};
        static_assert(std::size(kKinds) == LineProblem::kKinds);
        Add("problem " + p.fileName + ":" + std::to_string(p.line) + " " +
            kKinds[static_cast<int>(p.kind)]);
        problems.push_back(p);
    }
    void RecordBuilt(std::int32_t number, std::int32_t readings) override {
        Add("built " + std::to_string(number) + "/" + std::to_string(readings));
    }
    void TableRefused(const BuildError& error) override {
        refusal = error;
        Add("refused " + ToUtf8(error.reading));
    }
    void WritingStarted() override { Add("writing"); }
    void WriteFailed(const std::string& path, const WriteResult& result) override {
        writeFailure = result;
        Add("write failed " + path);
    }
    void Yield() override {
        ++yields;
        if (!events.empty() && events.back() == "writing") ++yieldsWhileWriting;
    }
    bool StopRequested() override { return stopWhen && stopWhen(events); }

    // The events without the counters' reports, which most tests do not look at.
    Events Without(std::initializer_list<std::string_view> prefixes) const {
        Events kept;
        for (const std::string& e : events) {
            bool drop = false;
            for (std::string_view p : prefixes) drop = drop || e.rfind(p, 0) == 0;
            if (!drop) kept.push_back(e);
        }
        return kept;
    }

    Events events;
    std::vector<LineProblem> problems;
    BuildError refusal{};
    WriteResult writeFailure{};
    long yields = 0;
    long yieldsWhileWriting = 0;
    std::function<bool(const Events&)> stopWhen;

  private:
    void Add(std::string event) { events.push_back(std::move(event)); }
};

TEST(ConvertDictionaries, ReportsEachStepInOrderAndWritesTheMergedTable) {
    const WorkingFolder folder("tama-engine-order");
    folder.Write("a.u", u"あい 愛\n\n   \nあい 藍\n");
    folder.Write("b.u", u"あい 愛\nか 蚊\nあい 哀\n");
    RecordingReport report;
    const ConversionOutcome outcome = ConvertDictionaries({"a.u", "b.u"}, report);

    EXPECT_EQ(outcome.result, Result::Written);
    EXPECT_EQ(outcome.readingCount, 2);
    EXPECT_EQ(outcome.wordCount, 4);
    EXPECT_EQ(report.events, (Events{
                                 "file a.u",
                                 "line あい 愛",
                                 "readings 1",
                                 "words 1",
                                 "line あい 藍",
                                 "words 2",
                                 "file b.u",
                                 "line あい 愛",
                                 "words 2",  // seen before: reported, nothing added
                                 "line か 蚊",
                                 "readings 2",
                                 "words 3",
                                 "line あい 哀",
                                 "words 4",
                                 "built 1/2",
                                 "built 2/2",
                                 "writing",
                             }));
    // One yield per line (blank ones too) and per record; then one per written piece (the body
    // is one), one before the old file is replaced, and more while the disk takes its time.
    EXPECT_EQ(report.yields - report.yieldsWhileWriting, 4 + 3 + 2);
    EXPECT_GE(report.yieldsWhileWriting, 1 + 1);
    EXPECT_EQ(ReadFile("TAMA.DIC"),
              DictionaryFileBytes({{u"あい", {u"愛", u"藍", u"哀"}}, {u"か", {u"蚊"}}}));
}

// A report that shows no line of its own gets the counts once per batch of lines, no line's
// texts, and the problems in their order among the files, as a report of each line does.
TEST(ConvertDictionaries, GivesAReportThatAsksForNoLineTheCountsOncePerBatch) {
    class BatchReport : public RecordingReport {
      public:
        bool ReportsEachLine() const override { return false; }
    };
    const WorkingFolder folder("tama-engine-batch");
    folder.Write("a.u", u"あい 愛\nabc x\nあい 藍\n");
    folder.Write("b.u", u"あい 愛\nか 蚊\n漢 字\nあい 哀\n");
    BatchReport report;
    const ConversionOutcome outcome = ConvertDictionaries({"a.u", "b.u"}, report);

    EXPECT_EQ(outcome.result, Result::Written);
    EXPECT_EQ(outcome.readingCount, 2);
    EXPECT_EQ(outcome.wordCount, 4);
    EXPECT_EQ(report.events, (Events{
                                 "file a.u",
                                 "problem a.u:2 no slot",
                                 "readings 1",
                                 "words 2",
                                 "file b.u",
                                 "problem b.u:3 no slot",
                                 "readings 2",
                                 "words 4",
                                 "built 2/2",
                                 "writing",
                             }));
    EXPECT_EQ(ReadFile("TAMA.DIC"),
              DictionaryFileBytes({{u"あい", {u"愛", u"藍", u"哀"}}, {u"か", {u"蚊"}}}));

    // A stop asked for during a batch is seen at its end, and one during the build once the
    // records are built: nothing more is read, built or written.
    for (const std::string last : {"words 2", "built 2/2"}) {
        SCOPED_TRACE(last);
        BatchReport stopping;
        stopping.stopWhen = [&](const Events& e) { return !e.empty() && e.back() == last; };
        EXPECT_EQ(ConvertDictionaries({"a.u", "b.u"}, stopping).result, Result::Stopped);
        EXPECT_EQ(stopping.events.back(), last);
        EXPECT_EQ(ReadFile("TAMA.DIC"),
                  DictionaryFileBytes({{u"あい", {u"愛", u"藍", u"哀"}}, {u"か", {u"蚊"}}}));
    }
}

TEST(ConvertDictionaries, KeepsTheTableOrderOfSymbolsAndKana) {
    const WorkingFolder folder("tama-engine-table");
    // Symbols by the code-page-932 value of their initial, equal initials in read order,
    // then the other readings in code-unit order.
    folder.Write("a.u", u"あ 1\n！ 2\nー 3\nヴ 4\n、ん 5\nい 6\n、あ 7\nあ 8\nぁ 9\n");
    RecordingReport report;
    ASSERT_EQ(ConvertDictionaries({"a.u"}, report).result, Result::Written);
    const std::vector<ReadingGroup> expected = {
        {u"、ん", {u"5"}}, {u"、あ", {u"7"}},     {u"！", {u"2"}}, {u"ー", {u"3"}},
        {u"ぁ", {u"9"}},   {u"あ", {u"1", u"8"}}, {u"い", {u"6"}}, {u"ヴ", {u"4"}},
    };
    const Bytes written = ReadFile("TAMA.DIC");
    EXPECT_EQ(written, DictionaryFileBytes(expected));
    ASSERT_GE(written.size(), 340u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(written[340 + 2], 0x81);  // the first record is the ideographic comma's
    EXPECT_EQ(written[340 + 3], 0x41);
}

TEST(ConvertDictionaries, CountsWordsOfTheEmptyReadingButNeverWritesThem) {
    const WorkingFolder folder("tama-engine-empty");
    folder.Write("a.u", u"\t空\nあ\n\t空\n");
    RecordingReport report;
    const ConversionOutcome outcome = ConvertDictionaries({"a.u"}, report);
    EXPECT_EQ(outcome.readingCount, 1);
    EXPECT_EQ(outcome.wordCount, 2);
    EXPECT_EQ(report.Without({"built", "writing"}),
              (Events{"file a.u", "line  空", "words 1", "line あ ", "readings 1", "words 2",
                      "line  空", "words 2"}));
    EXPECT_EQ(ReadFile("TAMA.DIC"), DictionaryFileBytes({{u"あ", {u""}}}));
}

TEST(ConvertDictionaries, WritesNothingWhenNoLineGivesAReading) {
    const WorkingFolder folder("tama-engine-nothing");
    folder.Write("blank.u", u"  \n\n");
    folder.Write("tabs.u", u"\t語\n");
    const std::vector<std::vector<std::string>> runs = {{}, {"blank.u"}, {"blank.u", "tabs.u"}};
    for (const auto& files : runs) {
        RecordingReport report;
        EXPECT_EQ(ConvertDictionaries(files, report).result, Result::NothingToWrite);
        for (const std::string& e : report.events) {
            EXPECT_TRUE(e.rfind("file", 0) == 0 || e.rfind("line", 0) == 0 ||
                        e.rfind("words", 0) == 0)
                << e;
        }
        EXPECT_FALSE(std::filesystem::exists("TAMA.DIC"));
    }
}

TEST(ConvertDictionaries, ReportsAnUnreadableFileAndConvertsTheOthers) {
    const WorkingFolder folder("tama-engine-unreadable");
    folder.Write("b.u", u"あ 愛\n");
    RecordingReport report;
    const ConversionOutcome outcome = ConvertDictionaries({"gone.u", "b.u"}, report);
    EXPECT_EQ(outcome.result, Result::Written);
    EXPECT_EQ(outcome.unreadableFiles, 1);
    EXPECT_EQ(report.events[0], "file gone.u");
    EXPECT_EQ(report.events[1], "unreadable gone.u: open errno " + std::to_string(ENOENT));
    EXPECT_EQ(report.events[2], "file b.u");
    EXPECT_EQ(ReadFile("TAMA.DIC"), DictionaryFileBytes({{u"あ", {u"愛"}}}));
}

// Runs as the test converter_tests_failing_read, under tama_failing_read, which fails the reads
// of a.u after its first piece.
TEST(ConvertDictionariesWithAFailingRead, LeavesOutAllOfTheFileAndGoesOn) {
    if (std::getenv("TAMA_TEST_FAILING_READ") == nullptr)
        GTEST_SKIP() << "runs under tama_failing_read only";
    const WorkingFolder folder("tama-engine-failing-read");
    folder.Write("b.u", u"あい 愛\nかき 柿\n");
    // Words for b.u's readings (a long one, so that あい's record moves to a larger block), a
    // word of the empty reading, a line left out, and new readings enough to go past the first
    // piece.
    std::u16string a = u"あい 藍\nあい 藍色に染めた木綿の布\nかき 牡蠣\n\t空\n漢字 x\n";
    a += tama::testing::ManySaReadings(4000);
    folder.Write("a.u", a);
    ASSERT_GT(std::filesystem::file_size("a.u"), kReadPieceBytes);
    // Readings and words that a.u had added come anew.
    folder.Write("c.u", u"あい 哀\nさぁぁ 紗\n\t空\n");
    RecordingReport report;
    const ConversionOutcome outcome = ConvertDictionaries({"b.u", "a.u", "c.u"}, report);

    EXPECT_EQ(outcome.result, Result::Written);
    EXPECT_EQ(outcome.unreadableFiles, 1);
    EXPECT_EQ(outcome.readingCount, 3);
    EXPECT_EQ(outcome.wordCount, 5);
    EXPECT_EQ(outcome.problems, 0);  // a.u's line was told, but a.u is left out
    const auto failed = std::find(report.events.begin(), report.events.end(),
                                  "unreadable a.u: read errno " + std::to_string(EIO));
    ASSERT_NE(failed, report.events.end());
    // The counters go back to what b.u left before the failure is told.
    EXPECT_EQ(*(failed - 2), "readings 2");
    EXPECT_EQ(*(failed - 1), "words 2");
    EXPECT_EQ(*(failed + 1), "file c.u");
    EXPECT_EQ(
        ReadFile("TAMA.DIC"),
        DictionaryFileBytes({{u"あい", {u"愛", u"哀"}}, {u"かき", {u"柿"}}, {u"さぁぁ", {u"紗"}}}));
}

TEST(ConvertDictionaries, LeavesOutLinesItCannotStoreAndSaysWhere) {
    const WorkingFolder folder("tama-engine-problems");
    std::u16string text = u"カナ 仮名\n漢 字\nabc x\n\uFF71 y\nあ é\n";
    for (int i = 0; i < 103; ++i)
        text += u"い 語" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                std::u16string(static_cast<std::size_t>(i / 10), u'x') + u"\n";
    folder.Write("a.u", text);
    RecordingReport report;
    const ConversionOutcome outcome = ConvertDictionaries({"a.u"}, report);

    EXPECT_EQ(outcome.result, Result::Written);
    EXPECT_EQ(outcome.readingCount, 2);
    EXPECT_EQ(outcome.wordCount, 1 + 101);
    EXPECT_EQ(outcome.problems, 7);
    EXPECT_EQ(report.Without({"file", "line", "readings", "words", "built", "writing"}),
              (Events{"problem a.u:1 no slot", "problem a.u:2 no slot", "problem a.u:3 no slot",
                      "problem a.u:4 no slot", "problem a.u:5 replaced",
                      "problem a.u:107 too many words", "problem a.u:108 too many words"}));
    EXPECT_EQ(report.problems[4].characters, U"é");
    EXPECT_EQ(report.problems[5].word, u"語1xxxxxxxxxx");  // the 102nd distinct word

    std::vector<std::u16string> kept;
    kept.reserve(101);
    for (int i = 0; i < 101; ++i)
        kept.push_back(u"語" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                       std::u16string(static_cast<std::size_t>(i / 10), u'x'));
    EXPECT_EQ(ReadFile("TAMA.DIC"), DictionaryFileBytes({{u"あ", {u"?"}}, {u"い", kept}}));
}

TEST(ConvertDictionaries, NamesEachCharacterStoredAsAQuestionMarkAndWhereBytesAreNotEucJp) {
    const WorkingFolder folder("tama-engine-question-marks");
    // é, è and ü have no code page 932 form; FF and FE are no EUC-JP bytes.
    Bytes text = tama::testing::EucJp(u"あé èüé\n");
    const auto second = static_cast<std::int64_t>(text.size());
    text.insert(text.end(), {0xA4, 0xA4, ' ', 0xA4, 0xA2, 0xFF, 0xFE, '\n'});
    const Bytes both = tama::testing::EucJp(u"う è");
    text.insert(text.end(), both.begin(), both.end());
    text.insert(text.end(), {0xFF, '\n'});
    tama::testing::WriteFile("a.u", text);
    RecordingReport report;
    const ConversionOutcome outcome = ConvertDictionaries({"a.u"}, report);
    EXPECT_EQ(outcome.result, Result::Written);
    EXPECT_EQ(report.Without({"file", "line", "readings", "words", "built", "writing"}),
              (Events{"problem a.u:1 replaced", "problem a.u:2 not EUC-JP",
                      "problem a.u:3 replaced", "problem a.u:3 not EUC-JP"}));
    ASSERT_EQ(report.problems.size(), 4u);
    EXPECT_EQ(report.problems[0].characters, U"éèüé");
    EXPECT_EQ(report.problems[1].offset, second + 5);
    EXPECT_EQ(report.problems[2].characters, U"è");
    EXPECT_EQ(report.problems[3].offset, static_cast<std::int64_t>(text.size()) - 2);
    EXPECT_EQ(ReadFile("TAMA.DIC"),
              DictionaryFileBytes({{u"あ?", {u"???"}}, {u"い", {u"あ??"}}, {u"う", {u"??"}}}));
}

TEST(ConvertDictionaries, StopsWhenAskedAndLeavesTheOldDictionary) {
    const WorkingFolder folder("tama-engine-stop");
    folder.Write("a.u", u"あ 1\nい 2\nう 3\n");
    folder.Write("b.u", u"え 4\n");
    const Bytes old = {1, 2, 3};
    tama::testing::WriteFile("TAMA.DIC", old);

    struct Case {
        const char* when;
        std::function<bool(const Events&)> stop;
        std::string lastEvent;
    };
    auto lastIs = [](const std::string& event) {
        return [event](const Events& e) { return !e.empty() && e.back() == event; };
    };
    // Each run gets its own copy of the counter.
    auto whileWriting = [](long question) {
        return [question, asked = 0L](const Events& e) mutable {
            return !e.empty() && e.back() == "writing" && ++asked == question;
        };
    };
    const Case cases[] = {
        {"while reading", lastIs("words 2"), "words 2"},
        {"during the build", lastIs("built 2/4"), "built 2/4"},
        {"after the last record", lastIs("built 4/4"), "built 4/4"},
        {"before the file is opened", whileWriting(1), "writing"},
        {"after the written piece", whileWriting(2), "writing"},
        // Once the file is on the disk, before the old one would be replaced.
        {"before replacing", whileWriting(3), "writing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        RecordingReport report;
        report.stopWhen = c.stop;
        EXPECT_EQ(ConvertDictionaries({"a.u", "b.u"}, report).result, Result::Stopped);
        EXPECT_EQ(report.events.back(), c.lastEvent);  // nothing more was read, built or written
        EXPECT_EQ(ReadFile("TAMA.DIC"), old);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 3);
    }
}

TEST(ConvertDictionaries, RefusesATableBeyondTheFormatAndWritesNothing) {
    const WorkingFolder folder("tama-engine-refuse");
    folder.Write("a.u", u"あ " + std::u16string(40000, u'愛') + u"\nい 胃\n");
    RecordingReport report;
    EXPECT_EQ(ConvertDictionaries({"a.u"}, report).result, Result::Refused);
    ASSERT_FALSE(report.events.empty());
    EXPECT_EQ(report.events.back(), "refused あ");
    EXPECT_EQ(report.refusal.kind, BuildError::Kind::RecordTooLong);
    EXPECT_EQ(report.refusal.value, 80007u);
    EXPECT_FALSE(std::filesystem::exists("TAMA.DIC"));
}

TEST(ConvertDictionaries, ReportsAFailedWrite) {
    const WorkingFolder folder("tama-engine-write");
    folder.Write("a.u", u"あ 愛\n");
    RecordingReport report;
    EXPECT_EQ(ConvertDictionaries({"a.u"}, report, "missing/TAMA.DIC").result, Result::WriteFailed);
    EXPECT_EQ(report.events.back(), "write failed missing/TAMA.DIC");
    EXPECT_EQ(report.writeFailure.failure, WriteResult::Failure::CreateTemporary);
    EXPECT_EQ(report.writeFailure.errorNumber, ENOENT);
}

// A report that has something to show while the file is flushed is called every
// kFlushWaitInterval meanwhile, the flush on a thread of its own; for one that has nothing,
// the flush waits on the run's own thread, and no thread is started for it.
TEST(ConvertDictionaries, FlushesOnAThreadOfItsOwnOnlyForAReportThatYieldsMeanwhile) {
    class FlushReport : public RecordingReport {
      public:
        explicit FlushReport(bool yieldsMeanwhile) : yields_(yieldsMeanwhile) {}
        bool YieldsWhileFlushing() const override { return yields_; }

      private:
        bool yields_;
    };
    for (const bool yieldsWhileFlushing : {true, false}) {
        SCOPED_TRACE(yieldsWhileFlushing ? "yields while flushing" : "does not");
        const WorkingFolder folder("tama-engine-flush");
        folder.Write("a.u", u"あ 愛\n");
        FlushReport report(yieldsWhileFlushing);
        const std::thread::id runThread = std::this_thread::get_id();
        std::atomic<bool> flushedOnRunThread{false};
        {
            const testing::SlowFlush slow([&] {
                flushedOnRunThread = std::this_thread::get_id() == runThread;
                std::this_thread::sleep_for(5 * kFlushWaitInterval);
                return 0;
            });
            EXPECT_EQ(ConvertDictionaries({"a.u"}, report).result, Result::Written);
            EXPECT_EQ(slow.regularFiles(), 1);
        }
        EXPECT_EQ(flushedOnRunThread.load(), !yieldsWhileFlushing);
        // The yields after the body's one piece and before the old file is replaced, and for a
        // report that yields, one every kFlushWaitInterval of the flush.
        if (yieldsWhileFlushing) {
            EXPECT_GE(report.yieldsWhileWriting, 2 + 3);
        } else {
            EXPECT_EQ(report.yieldsWhileWriting, 2);
        }
    }
}

// The command line's "-": the files of that name come from a descriptor, a pipe here, and
// the dictionary goes to another in order; a file of another name is still a file.
TEST(ConvertDictionaries, ReadsAndWritesTheStreamsItIsGivenForTheirName) {
    const WorkingFolder folder("tama-engine-streams");
    folder.Write("b.u", u"か 蚊\nあい 愛\n");
    int input[2];
    int output[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(output), 0);
    const Bytes text = tama::testing::EucJp(u"あい 愛\nあい 藍\n");
    ASSERT_EQ(::write(input[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(input[1]);
    RecordingReport report;
    const ConversionOutcome outcome = ConvertDictionaries(
        {"-", "b.u"}, report, "unused.dic", ConversionStreams{"-", input[0], output[1]});
    ::close(input[0]);
    ::close(output[1]);
    Bytes written(4096);
    ssize_t size = 0;
    for (ssize_t n = 0; (n = ::read(output[0], written.data() + size,
                                    written.size() - static_cast<std::size_t>(size))) > 0;)
        size += n;
    ::close(output[0]);
    written.resize(static_cast<std::size_t>(size));

    EXPECT_EQ(outcome.result, Result::Written);
    // b.u's あい 愛 was read from the stream first: a repeat, which is no merge to tell of.
    EXPECT_EQ(outcome.mergedLines, 0);
    EXPECT_EQ(report.Without({"line", "readings", "words", "built"}),
              (Events{"file -", "file b.u", "writing"}));
    EXPECT_EQ(written, DictionaryFileBytes({{u"あい", {u"愛", u"藍"}}, {u"か", {u"蚊"}}}));
    EXPECT_FALSE(std::filesystem::exists("unused.dic"));
    EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST(ConvertDictionaries, ReadsOnlyRegularFilesAndNeverWaitsOnOthers) {
    const WorkingFolder folder("tama-engine-regular");
    folder.Write("good.u", u"あ 愛\n");
    ASSERT_EQ(::mkfifo("fifo.u", 0600), 0);
    // A writer that never writes: a read of the FIFO would wait for ever.
    const int writer = ::open("fifo.u", O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    std::filesystem::create_symlink("/dev/zero", "zero.u");
    std::filesystem::create_directory("folder.u");
    RecordingReport report;
    const ConversionOutcome outcome =
        ConvertDictionaries({"fifo.u", "zero.u", "folder.u", "good.u"}, report);
    ::close(writer);
    EXPECT_EQ(outcome.result, Result::Written);
    EXPECT_EQ(outcome.unreadableFiles, 3);
    const std::string notReadable = ": not regular errno 0";
    EXPECT_EQ(
        report.Without({"line", "readings", "words", "built", "writing"}),
        (Events{"file fifo.u", "unreadable fifo.u" + notReadable, "file zero.u",
                "unreadable zero.u" + notReadable, "file folder.u",
                "unreadable folder.u: folder errno " + std::to_string(EISDIR), "file good.u"}));
    EXPECT_EQ(ReadFile("TAMA.DIC"), DictionaryFileBytes({{u"あ", {u"愛"}}}));
}

TEST(ConvertDictionaries, StopsReadingAtTheLineThatTakesTheTableBeyondTheFormat) {
    const WorkingFolder folder("tama-engine-beyond");
    // Records of 1,800,007 and 180,007 bytes, then one of 20,007 that takes them past
    // 2,000,000 bytes, then 256 MiB of NUL bytes (a hole that takes no disk) and a line after
    // it: the run ends at the third line, and nothing after it is read.
    folder.Write("a.u", u"あ " + std::u16string(900000, u'愛') + u"\nい " +
                            std::u16string(90000, u'胃') + u"\nう " + std::u16string(10000, u'鵜') +
                            u"\n");
    {
        std::fstream out("a.u", std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff{1} << 28, std::ios::end);
        out << "\n\xA4\xA8 \xB0\xA1\n";  // え 亜
    }
    folder.Write("b.u", u"お 尾\n");
    RecordingReport report;
    const ConversionOutcome outcome = ConvertDictionaries({"a.u", "b.u"}, report);
    EXPECT_EQ(outcome.result, Result::Refused);
    EXPECT_EQ(outcome.readingCount, 2);
    EXPECT_EQ(report.Without({"readings", "words"}),
              (Events{"file a.u", "line あ " + ToUtf8(std::u16string(900000, u'愛')),
                      "line い " + ToUtf8(std::u16string(90000, u'胃')),
                      "line う " + ToUtf8(std::u16string(10000, u'鵜')), "refused う"}));
    EXPECT_EQ(report.refusal.kind, BuildError::Kind::BodyTooLarge);
    EXPECT_EQ(report.refusal.value, 1800007u + 180007u + 20007u);
    EXPECT_FALSE(std::filesystem::exists("TAMA.DIC"));
}

// A word longer than the reader holds is refused at its real size, not at what is held of it.
TEST(ConvertDictionaries, RefusesAnOverLongWordAtItsRealSize) {
    const WorkingFolder folder("tama-engine-over-long");
    folder.Write("a.u", u"あ " + std::u16string(2500000, u'愛') + u"\n");
    RecordingReport report;
    EXPECT_EQ(ConvertDictionaries({"a.u"}, report).result, Result::Refused);
    EXPECT_EQ(report.refusal.kind, BuildError::Kind::BodyTooLarge);
    EXPECT_EQ(report.refusal.value, 2u + 2u + 1u + 1u + 5000000u + 1u);
}

TEST(ConvertDictionaries, MergesReadingsAndWordsThatAreStoredAsTheSameBytes) {
    const WorkingFolder folder("tama-engine-same-bytes");
    // é and è have no code page 932 form: both are stored as "?", as "?" itself is.
    folder.Write("a.u", u"あé 1\nあè 2\nあ? 1\nい é\nい è\nい ?\nう x\n");
    RecordingReport report;
    const ConversionOutcome outcome = ConvertDictionaries({"a.u"}, report);
    EXPECT_EQ(outcome.result, Result::Written);
    EXPECT_EQ(outcome.readingCount, 3);
    EXPECT_EQ(outcome.wordCount, 4);
    EXPECT_EQ(
        report.Without({"file", "line", "words", "built", "writing"}),
        (Events{"readings 1", "problem a.u:1 replaced", "problem a.u:2 replaced", "readings 2",
                "problem a.u:4 replaced", "problem a.u:5 replaced", "readings 3"}));
    EXPECT_EQ(report.problems[1].characters, U"è");
    // The first text read stands for the reading; its record gets both words.
    EXPECT_EQ(ReadFile("TAMA.DIC"),
              DictionaryFileBytes({{u"あé", {u"1", u"2"}}, {u"い", {u"é"}}, {u"う", {u"x"}}}));
}

TEST(ConvertDictionaries, WarnsOfTextAfterACarriageReturnInsideALine) {
    const WorkingFolder folder("tama-engine-cr");
    folder.Write("a.u", u"あ 亜\r\nい 胃\rう 鵜\rえ 絵\r\nお\r尾\nか 蚊\r\r\nき 木\r \t\n");
    RecordingReport report;
    const ConversionOutcome outcome = ConvertDictionaries({"a.u"}, report);
    EXPECT_EQ(outcome.result, Result::Written);
    EXPECT_EQ(outcome.problems, 2);
    EXPECT_EQ(report.Without({"file", "readings", "words", "built", "writing"}),
              (Events{"line あ 亜", "line い 胃", "problem a.u:2 text left out after CR",
                      "line お 尾", "problem a.u:3 text after CR", "line か 蚊", "line き 木"}));
    // The lines are still taken as their fields split: what follows the second is left out.
    EXPECT_EQ(ReadFile("TAMA.DIC"), DictionaryFileBytes({{u"あ", {u"亜"}},
                                                         {u"い", {u"胃"}},
                                                         {u"お", {u"尾"}},
                                                         {u"か", {u"蚊"}},
                                                         {u"き", {u"木"}}}));
}

// The n-th reading of four hiragana beginning with first, in code-unit order.
std::u16string ShortReading(char16_t first, int n) {
    std::u16string reading(1, first);
    for (const int place : {83 * 83, 83, 1})
        reading += static_cast<char16_t>(u'ぁ' + n / place % 83);
    return reading;
}

// Lines of count such readings of slot first, each with the words 1 to words.
std::u16string ShortReadings(char16_t first, int count, int words = 1) {
    std::u16string lines;
    for (int n = 0; n < count; ++n) {
        for (int w = 1; w <= words; ++w) {
            const std::string digits = std::to_string(w);
            lines += ShortReading(first, n) + u' ' + std::u16string(digits.begin(), digits.end()) +
                     u'\n';
        }
    }
    return lines;
}

// lines without its last count lines.
std::u16string WithoutLastLines(const std::u16string& lines, int count) {
    std::size_t end = lines.size();
    for (int n = 0; n < count; ++n) end = lines.rfind(u'\n', end - 2) + 1;
    return lines.substr(0, end);
}

// A line of reading with one word of length 'x's.
std::u16string LineOfBytes(std::u16string_view reading, std::size_t length) {
    return std::u16string(reading) + u' ' + std::u16string(length, u'x') + u'\n';
}

// A report that asks the run to leave out what does not fit, and keeps what it was told.
class FittingReport final : public RecordingReport {
  public:
    bool LeavesOutWhatDoesNotFit() const override { return true; }
    void LeftOut(std::span<const ReadingGroup> readings) override {
        leftOut.assign(readings.begin(), readings.end());
    }
    std::vector<ReadingGroup> leftOut;
};

// Why the editor would not open the TAMA.DIC written, from the words its records hold under
// each slot and its body's size as the editor reads them; nothing when it would.
std::optional<EditorRefusal> RefusalOfWritten() {
    const Bytes file = ReadFile("TAMA.DIC");
    const DictionaryReading reading = ReadDictionary(file);
    std::array<std::int64_t, kSlotCount> bySlot{};
    for (const RecordReading& record : reading.records)
        bySlot[static_cast<std::size_t>(record.slot)] += record.count;
    return EditorRefusalOf(file.size() - kHeaderBytes, bySlot);
}

struct FitCase {
    const char* name;
    std::u16string lines;
    std::vector<std::u16string> leftOut;  // the readings, in table order
    std::int32_t leftOutWords;
    bool built;  // by a run that keeps everything
    // Why the editor would not open that run's file (the format holds it).
    std::optional<EditorRefusal::Kind> refusal;
};

std::vector<FitCase> FitCases() {
    // A record is 2 + the reading + 0x00 + the count + each word and its 0x00: readings of one
    // kana from か on, 30 of 64,007 bytes, one of 65,007 and one of 14,769 make 1,999,986.
    std::u16string big;
    for (char16_t c = u'か'; c < u'か' + 30; ++c) big += LineOfBytes(std::u16string(1, c), 64000);
    big += LineOfBytes(std::u16string(1, u'か' + 30), 65000) +
           LineOfBytes(std::u16string(1, u'か' + 31), 14762);
    std::u16string entries;
    for (char16_t first = u'か'; first < u'か' + 7; ++first)
        entries += ShortReadings(first, 286, 100);
    const char16_t lastSlot = u'か' + 6;
    return {
        // Records of 1,999,999 bytes: a body of 2,000,000, which the editor reads.
        {"a body of 2,000,000 bytes", big + LineOfBytes(u"ん", 6), {}, 0, true, {}},
        // A body of 2,000,001 bytes, which only the input method reads: the longest reading
        // goes, however small its record.
        {"a body of 2,000,001 bytes",
         big + LineOfBytes(u"ううう", 3),
         {u"ううう"},
         1,
         true,
         EditorRefusal::Kind::BodyTooLarge},
        // Of readings of one length, the later one in table order goes first.
        {"ties", LineOfBytes(u"ぁ", 6) + big + LineOfBytes(u"ん", 6), {u"ん"}, 1, false, {}},
        {"32,767 under one slot", ShortReadings(u'あ', 32767), {}, 0, true, {}},
        // Only the full slot gives up a reading: い's longer one stays.
        {"32,768 under one slot",
         ShortReadings(u'あ', 32768) + u"いいいいいい 胃\n",
         {ShortReading(u'あ', 32767)},
         1,
         true,
         EditorRefusal::Kind::SlotTooFull},
        {"200,001 entries", WithoutLastLines(entries, 199), {}, 0, true, {}},
        // 7 * 286 readings of 100 words: 200,200 entries, 199 too many; two readings go.
        {"200,200 entries",
         entries,
         {ShortReading(lastSlot, 284), ShortReading(lastSlot, 285)},
         200,
         true,
         EditorRefusal::Kind::TooManyEntries},
        // A record that is not the last may not pass 65,534 bytes: it goes whatever its
        // length; the last may.
        {"a long record before another",
         LineOfBytes(u"あ", 65529) + u"いいい 胃\n" + LineOfBytes(u"う", 65530),
         {u"あ"},
         1,
         false,
         {}},
    };
}

TEST(ConvertDictionaries, LeavesOutTheLongestReadingsUntilTheEditorOpensTheDictionary) {
    for (const FitCase& c : FitCases()) {
        SCOPED_TRACE(c.name);
        const WorkingFolder folder("tama-engine-fit");
        folder.Write("a.u", c.lines);
        FittingReport report;
        const ConversionOutcome outcome = ConvertDictionaries({"a.u"}, report);
        ASSERT_EQ(outcome.result, Result::Written);
        std::vector<std::u16string> leftOut;
        std::int32_t leftOutWords = 0;
        for (const ReadingGroup& group : report.leftOut) {
            leftOut.push_back(group.reading);
            leftOutWords += static_cast<std::int32_t>(group.words.size());
        }
        EXPECT_EQ(leftOut, c.leftOut);
        EXPECT_EQ(leftOutWords, c.leftOutWords);
        EXPECT_EQ(outcome.leftOutReadings, static_cast<std::int32_t>(c.leftOut.size()));
        EXPECT_EQ(outcome.leftOutWords, c.leftOutWords);
        EXPECT_FALSE(outcome.editorRefusal.has_value());
        EXPECT_FALSE(RefusalOfWritten().has_value());
        // Every reading that stays is written, with all its words.
        const DictionaryReading written = ReadDictionary(ReadFile("TAMA.DIC"));
        EXPECT_EQ(static_cast<std::int32_t>(written.records.size()),
                  outcome.readingCount - outcome.leftOutReadings);
        EXPECT_EQ(static_cast<std::int32_t>(written.words.size()),
                  outcome.wordCount - outcome.leftOutWords);
    }
}

TEST(ConvertDictionaries, WritesADictionaryTheEditorWillNotOpenAndSaysWhy) {
    for (const FitCase& c : FitCases()) {
        SCOPED_TRACE(c.name);
        const WorkingFolder folder("tama-engine-editor-limits");
        folder.Write("a.u", c.lines);
        RecordingReport report;
        const ConversionOutcome outcome = ConvertDictionaries({"a.u"}, report);
        if (!c.built) {
            EXPECT_EQ(outcome.result, Result::Refused);
            continue;
        }
        ASSERT_EQ(outcome.result, Result::Written);
        EXPECT_EQ(outcome.leftOutReadings, 0);
        const std::optional<EditorRefusal> read = RefusalOfWritten();
        ASSERT_EQ(read.has_value(), c.refusal.has_value());
        ASSERT_EQ(outcome.editorRefusal.has_value(), c.refusal.has_value());
        if (!c.refusal) continue;
        EXPECT_EQ(outcome.editorRefusal->kind, *c.refusal);
        EXPECT_EQ(read->kind, outcome.editorRefusal->kind);
        EXPECT_EQ(read->value, outcome.editorRefusal->value);
        EXPECT_EQ(read->slot, outcome.editorRefusal->slot);
    }
}

TEST(ConvertDictionaries, ReadsPastABodyWhenItLeavesOutWhatDoesNotFit) {
    const WorkingFolder folder("tama-engine-fit-read");
    // Records of 49,997 bytes, 60 of them: 2,999,820 bytes, refused without; 40 fit.
    std::u16string lines;
    for (char16_t c = u'あ'; c < u'あ' + 30; ++c) {
        lines +=
            LineOfBytes(std::u16string(1, c), 49990) + LineOfBytes(std::u16string{c, u'ん'}, 49988);
    }
    folder.Write("a.u", lines);
    RecordingReport plain;
    EXPECT_EQ(ConvertDictionaries({"a.u"}, plain).result, Result::Refused);
    EXPECT_EQ(plain.refusal.kind, BuildError::Kind::BodyTooLarge);
    FittingReport report;
    const ConversionOutcome outcome = ConvertDictionaries({"a.u"}, report);
    ASSERT_EQ(outcome.result, Result::Written);
    EXPECT_EQ(outcome.readingCount, 60);
    // The 20 left out are the last readings of two kana in table order.
    ASSERT_EQ(outcome.leftOutReadings, 20);
    EXPECT_EQ(report.leftOut.front().reading, (std::u16string{u'あ' + 10, u'ん'}));
    EXPECT_EQ(report.leftOut.back().reading, (std::u16string{u'あ' + 29, u'ん'}));
    EXPECT_FALSE(RefusalOfWritten().has_value());
}

}  // namespace
}  // namespace tama
