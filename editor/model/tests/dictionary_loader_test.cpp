/*
 * Checks how a dictionary file becomes an EditorDictionary: which entries and slots it gives, when
 * progress is reported, and how unreadable, damaged and unparsable files are told apart. The tests
 * mainly make file bytes with shared helpers, some with a header that disagrees with its body,
 * load them through LoadBytes and compare the lists that EntriesOf and SlotsOf extract.
 * RecordingReport keeps the progress calls, so their order and numbers are compared too. The
 * dictionary files have relative names, so each test makes its WorkingFolder first.
 */
#include "editor/model/dictionary_loader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/dictionary_reader.h"
#include "testing/file_fixtures.h"
#include "testing/text_fixtures.h"

namespace tama::editor {
namespace {

using tama::testing::Bytes;
using tama::testing::DictionaryFileBytes;
using tama::testing::DictionaryFileOf;
using tama::testing::ManyEmptyWords;
using tama::testing::WorkingFolder;
using tama::testing::WriteFile;
using Status = LoadResult::Status;
using Reason = LoadResult::Reason;
using Calls = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Keeps the arguments of the calls in the order they come. Nothing is cleared between loads, so a
// test that loads twice with one report must replace it.
class RecordingReport : public LoadReport {
  public:
    void BodyRead(std::int32_t reads, std::int32_t bodyBytes) override {
        bodyReads.emplace_back(reads, bodyBytes);
    }
    void RecordParsed(std::int32_t position, std::int32_t bodyCount) override {
        records.emplace_back(position, bodyCount);
    }
    Calls bodyReads;
    Calls records;
};

LoadResult LoadBytes(const Bytes& file, RecordingReport& report) {
    WriteFile("load.dic", file);
    return LoadDictionaryFile("load.dic", report);
}

LoadResult LoadBytes(const Bytes& file) {
    RecordingReport report;
    return LoadBytes(file, report);
}

std::vector<DicEntry> EntriesOf(const EditorDictionary& d) {
    std::vector<DicEntry> out;
    out.reserve(static_cast<std::size_t>(d.EntryCount()));
    for (std::int32_t i = 0; i < d.EntryCount(); ++i) out.push_back(d.Entry(i).Copy());
    return out;
}

// The slots that are not (0, 0), the end sentinel included.
std::map<int, SlotInfo> SlotsOf(const EditorDictionary& d) {
    // A slot that was reached but holds no entry, such as (3, 0), stays in the map because its
    // start is not 0.
    std::map<int, SlotInfo> out;
    for (int s = 0; s < kSlotTableSize; ++s) {
        if (d.Slots()[static_cast<std::size_t>(s)] != SlotInfo{})
            out[s] = d.Slots()[static_cast<std::size_t>(s)];
    }
    return out;
}

// A file of one record, the reading あ with one ASCII word, whose body is bodyBytes long.
Bytes FileWithBodyOf(std::size_t bodyBytes) {
    // The 8 bytes besides the word are 2 of length, 2 for あ, its zero byte, the word count, the
    // word's zero byte and the end mark. A bodyBytes below 8 would wrap the unsigned subtraction.
    return DictionaryFileBytes({{u"あ", {std::u16string(bodyBytes - 8, u'x')}}});
}

TEST(LoadDictionaryFile, LoadsTheEntriesInFileOrderWithTheirSlots) {
    const WorkingFolder folder("tama-load-slots");
    RecordingReport report;
    const LoadResult result = LoadBytes(
        DictionaryFileBytes(
            {{u"あ", {u"愛", u"藍", u"亜"}}, {u"あい", {u"合い"}}, {u"か", {u"蚊", u"ｶ"}}}),
        report);
    ASSERT_EQ(result.status, Status::Loaded);
    EXPECT_EQ(result.reason, Reason::None);
    const EditorDictionary& d = result.dictionary;
    // A record with three words gives three entries of its reading, in file order.
    EXPECT_EQ(EntriesOf(d), (std::vector<DicEntry>{{u"あ", u"愛"},
                                                   {u"あ", u"藍"},
                                                   {u"あ", u"亜"},
                                                   {u"あい", u"合い"},
                                                   {u"か", u"蚊"},
                                                   {u"か", u"ｶ"}}));
    // Slot 2 takes both readings that begin with あ, four entries from 0; slot 11 takes the two of
    // か from 4. The sentinel at 85 holds the entry count, 6, with -1 as its own count.
    EXPECT_EQ(SlotsOf(d), (std::map<int, SlotInfo>{{2, {0, 4}}, {11, {4, 2}}, {85, {6, -1}}}));
    EXPECT_TRUE(d.Saved());
    EXPECT_TRUE(d.CurrentPath().empty());
    EXPECT_TRUE(report.bodyReads.empty());
    EXPECT_TRUE(report.records.empty());
}

// Loads one body under three headers. With slot 5 at 0 and slot 40 at 9, slot 5 gets the first
// record and slot 40 the two at 9 and 18. In the last case 27 is where the third record ends,
// which gives (3, 0), while 29 is not reached and slot 60 stays (0, 0).
TEST(LoadDictionaryFile, TakesSlotsFromTheHeaderAndLeavesUnreachedOnesEmpty) {
    const WorkingFolder folder("tama-load-header");
    // Three records of 9 bytes at 0, 9 and 18 (あa: x, あb: y, あc: z), body 28 bytes.
    const Bytes built = DictionaryFileBytes({{u"あa", {u"x"}}, {u"あb", {u"y"}}, {u"あc", {u"z"}}});
    const Bytes body(built.begin() + static_cast<std::ptrdiff_t>(kHeaderBytes), built.end());
    struct Case {
        const char* name;
        std::map<int, std::int32_t> header;
        std::map<int, SlotInfo> slots;
    };
    const std::vector<Case> cases = {
        {"slots follow the header, not the readings",
         {{5, 0}, {40, 9}},
         {{5, {0, 1}}, {40, {1, 2}}, {85, {3, -1}}}},
        {"the first listed slot starts at entry 0 whatever its value",
         {{7, 18}},
         {{7, {0, 3}}, {85, {3, -1}}}},
        // The last record passes the boundary of slot 9: it is reached, with no entry.
        {"a slot reached at the end",
         {{2, 0}, {9, 27}, {60, 29}},
         {{2, {0, 3}}, {9, {3, 0}}, {85, {3, -1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult result = LoadBytes(DictionaryFileOf(c.header, body));
        ASSERT_EQ(result.status, Status::Loaded);
        EXPECT_EQ(SlotsOf(result.dictionary), c.slots);
        EXPECT_EQ(result.dictionary.EntryCount(), 3);
    }
}

// With 5,999 bytes the read that meets the end is the 6,000th, so 6,000 reads are reported for a
// 5,999-byte body. With 2,998 bytes there are 2,999 reads and no report.
TEST(LoadDictionaryFile, ReportsBodyReadsAtEvery3000thReadTheLastOneIncluded) {
    const WorkingFolder folder("tama-load-reads");
    struct Case {
        std::size_t body;
        Calls reads;
    };
    // A body of L bytes takes L + 1 reads: the one that meets the end counts.
    const std::vector<Case> cases = {
        {6500, {{3000, 6500}, {6000, 6500}}},
        {5999, {{3000, 5999}, {6000, 5999}}},
        {2999, {{3000, 2999}}},
        {2998, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        RecordingReport report;
        EXPECT_EQ(LoadBytes(FileWithBodyOf(c.body), report).status, Status::Loaded);
        EXPECT_EQ(report.bodyReads, c.reads);
    }

    // The reads are reported before the header is checked.
    Bytes damaged = FileWithBodyOf(6500);
    damaged[0] = 0xFE;  // slot 0: -2
    RecordingReport report;
    const LoadResult result = LoadBytes(damaged, report);
    EXPECT_EQ(result.status, Status::Damaged);
    EXPECT_EQ(result.reason, Reason::BadHeader);
    EXPECT_EQ(report.bodyReads, (Calls{{3000, 6500}, {6000, 6500}}));
}

TEST(LoadDictionaryFile, ReportsRecordsThatEndAtAMultipleOf300ButNotTheLast) {
    const WorkingFolder folder("tama-load-records");
    // A record of the reading あ plus one ASCII letter and one ASCII word is word + 8 bytes.
    auto group = [](char16_t letter, std::size_t length) {
        return ReadingGroup{std::u16string(u"あ") + letter, {std::u16string(length - 8, u'w')}};
    };
    RecordingReport report;
    // Records end at 300, 599, 900 and 1200; the last one carries the end mark.
    ASSERT_EQ(LoadBytes(DictionaryFileBytes({group(u'a', 300), group(u'b', 299), group(u'c', 301),
                                             group(u'd', 300)}),
                        report)
                  .status,
              Status::Loaded);
    // 599 is no multiple of 300; 1,200 is one, but that record is the last. The 1,202 is 1,200
    // bytes of records, the end mark and one more: this count is one above the body's size, unlike
    // the one BodyRead gets.
    EXPECT_EQ(report.records, (Calls{{300, 1202}, {900, 1202}}));

    // Without an end mark the last record is reported too, before the parse ends.
    Bytes body = {0x2C, 0x01, 0x82, 0xA0, 0x00, 0x01};
    // 0x2C 0x01 is 300, low byte first, the length of the record. The six bytes so far, 293
    // letters and the closing zero make exactly that, so the record ends where the body does.
    body.resize(299, 'w');
    body.push_back(0x00);
    report = RecordingReport{};
    const LoadResult result = LoadBytes(DictionaryFileOf({{2, 0}}, body), report);
    ASSERT_EQ(result.status, Status::Loaded);
    EXPECT_EQ(report.records, (Calls{{300, 301}}));
    EXPECT_EQ(result.dictionary.EntryCount(), 1);
}

// What is not a regular file must be turned down for its type, not by reading it: a fifo without a
// writer would hold up an ordinary open, and /dev/zero has no end. Those cases carry error number
// 0, since the reason is not a system error.
TEST(LoadDictionaryFile, RefusesWhatItCannotReadWithoutWaiting) {
    const WorkingFolder folder("tama-load-unreadable");
    std::filesystem::create_directory("folder.dic");
    ASSERT_EQ(::mkfifo("fifo.dic", 0600), 0);
    struct Case {
        const char* path;
        Reason reason;
        int errorNumber;
    };
    const std::vector<Case> cases = {
        {"missing.dic", Reason::System, ENOENT},
        {"folder.dic", Reason::NotRegularFile, 0},
        {"fifo.dic", Reason::NotRegularFile, 0},  // no writer: opening must not block
        {"/dev/zero", Reason::NotRegularFile, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingReport report;
        const LoadResult result = LoadDictionaryFile(c.path, report);
        EXPECT_EQ(result.status, Status::Unreadable);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(result.errorNumber, c.errorNumber);
        EXPECT_TRUE(report.bodyReads.empty());
    }
}

// Slots 0 to 84 take four bytes each, so the header is 340 bytes and a file of 339 is one short.
TEST(LoadDictionaryFile, RejectsDamagedHeadersAndShortFiles) {
    const WorkingFolder folder("tama-load-damaged");
    Bytes pastTheEnd = DictionaryFileBytes({{u"あ", {u"愛"}}});  // B = 11
    const Bytes entry = {12, 0, 0, 0};                           // B + 1, at slot 30's entry
    // B is one more than the body's 10 bytes. An entry equal to B is still accepted, as 29 is over
    // the 28-byte body in the header test above; 12 is the first value refused here.
    std::copy(entry.begin(), entry.end(), pastTheEnd.begin() + 120);
    struct Case {
        const char* name;
        Bytes file;
        Reason reason;
    };
    const std::vector<Case> cases = {
        {"empty", {}, Reason::TooShort},
        {"339 bytes", Bytes(339, 0xFF), Reason::TooShort},
        {"an entry past B", pastTheEnd, Reason::BadHeader},
        {"no listed slot",
         DictionaryFileOf({}, {0xFF, 0xFF, 0x82, 0xA0, 0x00, 0x01, 'x', 0x00, 0x00}),
         Reason::NoListedSlot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult result = LoadBytes(c.file);
        EXPECT_EQ(result.status, Status::Damaged);
        EXPECT_EQ(result.reason, c.reason);
    }
}

TEST(LoadDictionaryFile, ReadsABodyOf2000000BytesAndRefusesOneByteMore) {
    const WorkingFolder folder("tama-load-large");
    RecordingReport report;
    LoadResult result = LoadBytes(FileWithBodyOf(2000000), report);
    ASSERT_EQ(result.status, Status::Loaded);
    ASSERT_EQ(result.dictionary.EntryCount(), 1);
    EXPECT_EQ(result.dictionary.Entry(0).word.size(), 2000000u - 8);
    EXPECT_EQ(report.bodyReads.size(), 666u);  // 3000 to 1,998,000 of 2,000,001 reads
    EXPECT_EQ(report.bodyReads.back(), (std::pair<std::int32_t, std::int32_t>{1998000, 2000000}));

    report = RecordingReport{};
    result = LoadBytes(FileWithBodyOf(2000001), report);
    EXPECT_EQ(result.status, Status::Unreadable);
    EXPECT_EQ(result.reason, Reason::BodyTooLarge);
    // The oversized body is refused only after its reads were reported, so the report is as long
    // as before, yet no entry is kept.
    EXPECT_EQ(result.dictionary.EntryCount(), 0);
    EXPECT_EQ(report.bodyReads.size(), 666u);
    EXPECT_EQ(report.bodyReads.back(), (std::pair<std::int32_t, std::int32_t>{1998000, 2000001}));
}

// A slot's count is a signed 16-bit number, which ends at 32,767; the list ends at 200,001
// entries. The second case allows 40,000 per slot so that its 32,768 words share one, and the last
// two keep to 32,767 so that the total alone decides.
TEST(LoadDictionaryFile, FailsTheParseBeyondTheListsAndTheSlotsCapacity) {
    const WorkingFolder folder("tama-load-limits");
    struct Case {
        const char* name;
        std::int32_t words;
        std::int32_t perSlot;
        Status status;
        Reason reason;
    };
    const std::vector<Case> cases = {
        {"32,767 under one slot", 32767, 32767, Status::Loaded, Reason::None},
        {"32,768 under one slot", 32768, 40000, Status::ParseFailed, Reason::SlotTooFull},
        {"200,001 entries", 200001, 32767, Status::Loaded, Reason::None},
        {"200,002 entries", 200002, 32767, Status::ParseFailed, Reason::TooManyEntries},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult result =
            LoadBytes(DictionaryFileBytes(ManyEmptyWords(c.words, c.perSlot)));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.reason, c.reason);
        if (c.status == Status::Loaded) {
            EXPECT_EQ(result.dictionary.EntryCount(), c.words);
            EXPECT_EQ(result.dictionary.Slots()[kEndSentinel], (SlotInfo{c.words, -1}));
        }
    }
}

TEST(LoadDictionaryFile, FailsTheParseOfARecordRunningPastTheBuffer) {
    const WorkingFolder folder("tama-load-past");
    // A reading that runs to the end of a 2,000,000-byte body: its count byte lies beyond the
    // buffer's last position.
    Bytes body(2000000, 'a');
    body[0] = body[1] = 0x00;
    // The body has the largest size accepted, so the load gets past the size check and fails in
    // the parse. The reading starts at byte 2 and meets no zero byte.
    const LoadResult result = LoadBytes(DictionaryFileOf({{2, 0}}, body));
    EXPECT_EQ(result.status, Status::ParseFailed);
    EXPECT_EQ(result.reason, Reason::RunsPastBuffer);
}

TEST(LoadDictionaryFile, LoadsBrokenStringsAsTheParseReadsThem) {
    const WorkingFolder folder("tama-load-strings");
    // A count of 3 with one word before the data ends, the last without its zero byte, and
    // a lead byte with no trail byte that decodes to nothing.
    const LoadResult result = LoadBytes(
        DictionaryFileOf({{2, 0}}, {0x0C, 0x00, 0x82, 0xA0, 0x00, 0x03, 0x88, 0xA4, 0x88}));
    ASSERT_EQ(result.status, Status::Loaded);
    // The word's bytes are 88 A4 88: the first two give 愛 and the last is the lone lead byte. The
    // data then ends, so the other two words of the count come out empty. The stated length of 12,
    // more than the 9 bytes present, does not stop the load.
    EXPECT_EQ(EntriesOf(result.dictionary),
              (std::vector<DicEntry>{{u"あ", u"愛"}, {u"あ", u""}, {u"あ", u""}}));
    EXPECT_EQ(SlotsOf(result.dictionary), (std::map<int, SlotInfo>{{2, {0, 3}}, {85, {3, -1}}}));
}

// A file with a wrong but readable header still loads, and its problems are told beside the list.
// Running CheckDictionary on the same bytes gives the expected number and offset, so the loader
// and the check cannot drift apart unnoticed.
TEST(LoadDictionaryFile, LoadsADamagedFileAndTellsItsFirstProblemAsTheCheckFindsIt) {
    const WorkingFolder folder("tama-load-check");
    // ごはん and ごま under slot 20 (ご), さかな under 21 (さ).
    const Bytes built =
        DictionaryFileBytes({{u"ごはん", {u"飯"}}, {u"ごま", {u"胡麻"}}, {u"さかな", {u"魚"}}});
    const Bytes body(built.begin() + static_cast<std::ptrdiff_t>(kHeaderBytes), built.end());
    // Slot 21's entry, low byte first; two bytes are enough for so small a body. The two ご records
    // take 13 bytes each, so さかな starts at 26.
    const std::int32_t sakana = static_cast<std::int32_t>(built[4 * 21]) | (built[4 * 21 + 1] << 8);
    const LoadResult sound = LoadBytes(built);
    ASSERT_EQ(sound.status, Status::Loaded);
    EXPECT_FALSE(sound.firstProblem);
    EXPECT_EQ(sound.problems, 0u);

    struct Case {
        const char* name;
        std::map<int, std::int32_t> header;
        DictionaryProblem::Kind first;
        std::int32_t slot;  // of the first problem
    };
    const Case cases[] = {
        // さ's entry repeats ご's: the さ tab would list ごま.
        {"a slot's offset repeated",
         {{20, 0}, {21, 0}},
         DictionaryProblem::Kind::HeaderOutOfOrder,
         21},
        // The ご records are filed under あ.
        {"readings of another slot",
         {{2, 0}, {21, sakana}},
         DictionaryProblem::Kind::ReadingInOtherSlot,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = DictionaryFileOf(c.header, body);
        const LoadResult result = LoadBytes(file);
        ASSERT_EQ(result.status, Status::Loaded);
        EXPECT_EQ(result.dictionary.EntryCount(), 3);
        const DictionaryCheck check = CheckDictionary(file);
        ASSERT_FALSE(check.valid());
        EXPECT_EQ(result.problems, check.problems.size());
        ASSERT_TRUE(result.firstProblem);
        EXPECT_EQ(result.firstProblem->kind, c.first);
        EXPECT_EQ(result.firstProblem->slot, c.slot);
        EXPECT_EQ(result.firstProblem->offset, check.problems.front().offset);
    }
}

TEST(LoadDictionaryFile, GivesASmallDictionaryAfterALargeOneOnlyItsOwnEntries) {
    const WorkingFolder folder("tama-load-after");
    // The large load comes first, so that anything left over from it would show as extra entries
    // or slots in the small one.
    ASSERT_EQ(LoadBytes(DictionaryFileBytes(ManyEmptyWords(5000, 1000))).dictionary.EntryCount(),
              5000);
    const LoadResult small = LoadBytes(DictionaryFileBytes({{u"ヴ", {u"ヴ"}}}));
    ASSERT_EQ(small.status, Status::Loaded);
    EXPECT_EQ(EntriesOf(small.dictionary), (std::vector<DicEntry>{{u"ヴ", u"ヴ"}}));
    EXPECT_EQ(SlotsOf(small.dictionary), (std::map<int, SlotInfo>{{84, {0, 1}}, {85, {1, -1}}}));
}

std::size_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    // The first number in statm is the process's total address space in pages, the quantity
    // RLIMIT_AS bounds.
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Loads many.dic with an address space that leaves room for the file and its reading but not
// for the list's fixed capacity and texts as well; exits 7 when that is reported as running
// out of memory.
[[noreturn]] void LoadWithLittleMemory() {
    // Measured at run time because what is already mapped counts towards the limit; the 6 MiB on
    // top are what the load may add.
    const std::size_t room = AddressSpaceInUse() + std::size_t{6} * 1024 * 1024;
    const rlimit limit{room, room};
    ::setrlimit(RLIMIT_AS, &limit);
    RecordingReport report;
    const LoadResult result = LoadDictionaryFile("many.dic", report);
    // Leaves at once, without running destructors or exit handlers under the lowered limit. The
    // exit code is what tells the parent the result.
    std::_Exit(result.status == Status::ParseFailed && result.reason == Reason::OutOfMemory ? 7
                                                                                            : 1);
}

TEST(LoadDictionaryFileDeathTest, ReportsRunningOutOfMemoryAsAFailedParse) {
    const WorkingFolder folder("tama-load-memory");
    // 150,000 words, 30,000 to a slot, stay under both capacity limits, so neither of those can be
    // what fails the parse.
    WriteFile("many.dic", DictionaryFileBytes(ManyEmptyWords(150000, 30000)));
    // EXPECT_EXIT runs the load in a child process, so the lowered limit does not touch the
    // process running the other tests.
    EXPECT_EXIT(LoadWithLittleMemory(), ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace tama::editor
