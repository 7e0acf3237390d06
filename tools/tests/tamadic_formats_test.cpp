// tamadic's build, diff and dump on other input methods' text dictionaries.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/program_run.h"
#include "testing/sanitizers.h"
#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;
using tama::testing::DictionaryFileBytes;
using tama::testing::Encoded;
using tama::testing::ReadFile;
using tama::testing::ReadText;
using tama::testing::WorkingFolder;
using tama::testing::WriteFile;

using ToolRun = tama::testing::ProgramRun;

// The words go through a shell, so args may hold redirections and quotes as well as options; the
// diff tests below feed standard input with "<BASE.bak" in this way.
ToolRun Tamadic(const std::string& args) { return tama::testing::RunProgram(TAMADIC_PATH, args); }

// Puts the little-endian byte order mark FF FE before the text's bytes. The report on such a file
// names the mark itself ("utf-16le with a byte order mark"), so a test of that report needs the
// mark in the file.
Bytes WithBom(const Bytes& utf16le) {
    Bytes out = {0xFF, 0xFE};
    out.insert(out.end(), utf16le.begin(), utf16le.end());
    return out;
}

TEST(TamadicFormats, BuildsEachFormatAndSaysWhatItReadFirst) {
    // Set up first, because the plain names below are relative: the test's own reads and writes
    // and the program it runs share this folder as their working directory.
    const WorkingFolder folder("tama-tool-formats");
    // The counts in the report follow from these lines: あ gives two pairs and か one, ";indigo" is
    // the annotation, あr the okuri-ari entry, お> the prefix, だい# the numeric template, and the two
    // lines with ";;" are the comments.
    WriteFile("a.skk", Encoded("EUC-JP-MS",
                               u";; okuri-ari entries.\nあr /有/\n"
                               u";; okuri-nasi entries.\nあ /愛/藍;indigo/\nか /蚊/\n"
                               u"お> /御/\nだい# /第#1/\n"));
    // The line with "!" is the one header line skipped, and the third field of the three lines
    // after it makes the three parts of speech dropped.
    WriteFile("a.txt", WithBom(Encoded("UTF-16LE",
                                       u"!Microsoft IME Dictionary Tool\r\n"
                                       u"あ\t愛\t名詞\r\nあ\t藍\t名詞\r\nか\t蚊\t名詞\r\n")));
    WriteFile("a.csv", Encoded("CP932",
                               u"\"あ\",\"愛\",\"名詞\"\r\n\"あ\",\"藍\",\"名詞\"\r\n"
                               u"\"か\",\"蚊\",\"名詞\"\r\n"));
    // In this format one line carries several words after a single part of speech, so three pairs
    // go with only two parts of speech dropped.
    WriteFile("a.t", Encoded("UTF-8", u"あ #T35 愛 藍\nか #T35 蚊\n"));
    // The two lines with "#" count as comments. The line な接続 = y belongs to the entry before it
    // and shows up in no count of the report.
    WriteFile("a.anthy", Encoded("EUC-JP-MS",
                                 u"#anthy 0.4\n# Anthyの個人用辞書\nあ 1 愛\n品詞 = 名詞\n"
                                 u"な接続 = y\n\nあ 2 藍\n品詞 = 名詞\n\nか 1 蚊\n"
                                 u"品詞 = 名詞\n\n"));
    struct Case {
        const char* args;
        std::string err;
    };
    // "(detected)" stands after what the command left open and is missing where the format or the
    // encoding was named. The option is also given as one word, as two words and after the file
    // name, which must come to the same.
    const Case cases[] = {
        {"build --format auto a.skk",
         "a.skk: skk (detected), euc-jp (detected): 3 pairs, 1 annotation dropped, 1 okuri-ari "
         "entry left out, 1 prefix or suffix entry left out, 1 numeric template left out, 2 "
         "comment lines skipped\n"},
        {"build --format=auto a.txt",
         "a.txt: tsv (detected), utf-16le with a byte order mark (detected): 3 pairs, 3 parts of "
         "speech dropped, 1 header line skipped\n"},
        {"build --format csv a.csv",
         "a.csv: csv, shift_jis (detected): 3 pairs, 3 parts of speech dropped\n"},
        {"build --format canna --encoding utf-8 a.t",
         "a.t: canna, utf-8: 3 pairs, 2 parts of speech dropped\n"},
        {"build a.anthy --format auto",
         "a.anthy: anthy (detected), euc-jp (detected): 3 pairs, 3 parts of speech dropped, 2 "
         "comment lines skipped\n"},
    };
    // One expected value serves the five inputs, as they hold the same three pairs in the same
    // order; whatever else a format carries must leave no trace in the bytes.
    const Bytes expected = DictionaryFileBytes({{u"あ", {u"愛", u"藍"}}, {u"か", {u"蚊"}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Without this, a run that wrote nothing would still find the right bytes, left there by
        // the case before it.
        std::filesystem::remove("TAMA.DIC");
        const ToolRun run = Tamadic(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "TAMA.DIC: 2 readings, 3 words\n");
        EXPECT_EQ(ReadFile("TAMA.DIC"), expected);
    }
}

TEST(TamadicFormats, CountsOneLineOrPairInTheSingular) {
    const WorkingFolder folder("tama-tool-formats-one");
    WriteFile("a.txt", Encoded("UTF-8", u"あ\t愛\n"));
    WriteFile("b.txt", Encoded("UTF-8", u"あ 愛\n"));
    const ToolRun tsv = Tamadic("build --format tsv a.txt");
    EXPECT_EQ(tsv.err, "a.txt: tsv, utf-8 (detected): 1 pair\n");
    // Our own format counts lines where the others count pairs. Naming the encoding is enough to
    // get this report; the next test shows that --format tama alone prints nothing.
    const ToolRun ours = Tamadic("build --encoding utf-8 b.txt");
    EXPECT_EQ(ours.err, "b.txt: tama, utf-8: 1 line\n");
}

TEST(TamadicFormats, ReadsOurLinesAsBeforeUnlessAFormatIsNamed) {
    const WorkingFolder folder("tama-tool-formats-default");
    // An SKK line read as ours is the reading and everything after the blank.
    folder.Write("a.skk", u"あ /愛/\n");
    ToolRun run = Tamadic("build a.skk");
    EXPECT_EQ(run.status, 0);
    // The file is said to look like another format, and how to name it.
    EXPECT_EQ(run.err,
              "tamadic: a.skk looks like a skk dictionary, but is read as text dictionary lines "
              "(a reading and a word each); give --format skk or --format auto to read it as "
              "one\n");
    // The hint is advice, so -q drops it; the entry stored is the same, with the slashes as part
    // of the word.
    EXPECT_EQ(Tamadic("build -q a.skk").err, "");
    EXPECT_EQ(ReadFile("TAMA.DIC"), DictionaryFileBytes({{u"あ", {u"/愛/"}}}));
    // Naming the default format states the choice, so the hint goes away although the file looks
    // as much like skk as before. The output names differ in case only: on a file system that
    // ignores case they would be one file, and the comparison below would prove nothing.
    run = Tamadic("build --format tama -o tama.dic a.skk");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile("tama.dic"), ReadFile("TAMA.DIC"));
    run = Tamadic("build --format skk a.skk");
    EXPECT_EQ(ReadFile("TAMA.DIC"), DictionaryFileBytes({{u"あ", {u"愛"}}}));
}

TEST(TamadicFormats, FoldsReadingsWhenAskedAndNamesEachProblemsLine) {
    const WorkingFolder folder("tama-tool-formats-fold");
    WriteFile("a.skk", Encoded("UTF-8", u"カナ /仮名/(skk-x)/\nいい\nｶﾞ /蛾/\n"));
    ToolRun run = Tamadic("build --format skk a.skk");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("a.skk:1: the candidate \"(skk-x)\" is a program, not a word; it is "
                           "left out\na.skk:2: the line \"いい\" is not a skk entry; it is left "
                           "out\na.skk:1: the reading \"カナ\" does not begin"),
              std::string::npos)
        << run.err;
    // -q leaves the summary of the read, and the engine's, without a line for each.
    run = Tamadic("build -q --format skk a.skk");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find("a.skk:1:"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("a.skk:2:"), std::string::npos) << run.err;
    // The two pairs are what the reader understood, not what was stored: with their katakana
    // readings left as they are, the build ends with status 1.
    EXPECT_NE(run.err.find("a.skk: skk, utf-8 (detected): 2 pairs, 2 problems\n"),
              std::string::npos)
        << run.err;
    // Folding gives both pairs a slot: カナ becomes かな, and ｶﾞ, two half-width characters, becomes
    // the single が. The two problems of the read stay in the count, but they do not change status
    // 0.
    run = Tamadic("build --format skk --fold-kana a.skk");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("2 readings folded into hiragana, 2 problems\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFile("TAMA.DIC"), DictionaryFileBytes({{u"かな", {u"仮名"}}, {u"が", {u"蛾"}}}));
}

TEST(TamadicFormats, TakesABinaryDictionaryByItsContentAndRefusesWhatIsNoText) {
    const WorkingFolder folder("tama-tool-formats-dic");
    // The name ends in .bak on purpose: the file must be known as a dictionary by its bytes, with
    // the default format as well as with auto.
    WriteFile("TAMA.bak", DictionaryFileBytes({{u"あ", {u"愛"}}, {u"か", {u"蚊"}}}));
    folder.Write("mine.u", u"あ 藍\nさ 差\n");
    for (const char* args :
         {"build -o NEW.DIC TAMA.bak mine.u", "build --format auto -o NEW.DIC TAMA.bak mine.u"}) {
        SCOPED_TRACE(args);
        std::filesystem::remove("NEW.DIC");
        const ToolRun run = Tamadic(args);
        EXPECT_EQ(run.status, 0) << run.err;
        // 愛 and 蚊 come from the dictionary, 藍 and 差 from the text. That is four words, but あ
        // stands in both files, so three readings.
        EXPECT_EQ(run.out, "NEW.DIC: 3 readings, 4 words\n");
        EXPECT_NE(run.err.find("TAMA.bak: dic"), std::string::npos) << run.err;
        // The dictionary's words first, then the text's, as its dump's lines would come.
        EXPECT_EQ(
            ReadFile("NEW.DIC"),
            DictionaryFileBytes({{u"あ", {u"愛", u"藍"}}, {u"か", {u"蚊"}}, {u"さ", {u"差"}}}));
    }
    Bytes kakasi = {'K', 'A', 'K', 'A', 'S', 'I', 0xFF, 0xFE, 0x14, 0, 0, 0, 0, 0};
    WriteFile("kanwadict", kakasi);
    // Naming a format must not get such a file past the refusal, which is why the second command
    // says skk. mine.u can be read, yet the status is 2.
    for (const char* args :
         {"build -o x.dic kanwadict mine.u", "build --format skk -o x.dic kanwadict mine.u"}) {
        SCOPED_TRACE(args);
        const ToolRun run = Tamadic(args);
        EXPECT_EQ(run.status, 2) << run.err;
        // rfind with position 0 can match at the very start only, so this asks whether the message
        // begins with the text. Many tests here use it where the rest of the message is of no
        // interest.
        EXPECT_EQ(run.err.rfind("tamadic: cannot read kanwadict: it is kakasi's binary dictionary, "
                                "not text",
                                0),
                  0u)
            << run.err;
    }
    // Naming dic ends the detection for text as well: a file of plain lines is refused here, not
    // read as lines after all.
    const ToolRun named = Tamadic("build --format dic -o x.dic mine.u");
    EXPECT_NE(named.err.find("cannot read mine.u: it is not a binary dictionary"),
              std::string::npos)
        << named.err;
}

TEST(TamadicFormats, HandsALargeFileOfOurLinesToTheConvertersReaderAfterItsFirstPart) {
    const WorkingFolder folder("tama-tool-formats-large-ours");
    std::u16string lines;
    // Each turn adds 11 code units, so the loop ends after 142,988 turns with 1,572,868 of them.
    // As EUC-JP that is 18 bytes a turn, about 2.5 MB, made of the same two pairs over and over.
    for (int i = 0; lines.size() < (std::size_t{3} << 19); ++i) lines += u"あい 愛\nかな 仮名\n";
    folder.Write("big.u", lines);
    const ToolRun run = Tamadic("build -q --format auto big.u");
    EXPECT_EQ(run.status, 0) << run.err;
    // Only the first part was read as the format's: the count is the converter's.
    EXPECT_EQ(run.err.rfind("big.u: tama (detected), euc-jp (detected)\n", 0), 0u) << run.err;
    // However often a pair is repeated it is stored once, so the large file still gives two words.
    EXPECT_EQ(run.out, "TAMA.DIC: 2 readings, 2 words\n");
}

TEST(TamadicFormats, RefusesUnknownFormatsAndEncodings) {
    const WorkingFolder folder("tama-tool-formats-usage");
    folder.Write("a.u", u"あ 愛\n");
    // In the last command --format is the final word and has no value, which must be refused like
    // a bad one.
    for (const char* args :
         {"build --format xml a.u", "build --encoding latin-1 a.u", "build a.u --format"}) {
        SCOPED_TRACE(args);
        const ToolRun run = Tamadic(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("tamadic: ", 0), 0u);
        // a.u can be read, so a dictionary here would mean that the work began before the options
        // were checked.
        EXPECT_FALSE(std::filesystem::exists("TAMA.DIC"));
    }
}

// Both are made from the table of formats; the completion takes the values from the refusal.
TEST(TamadicFormats, ListsTheFormatsInItsHelpAndItsRefusal) {
    const WorkingFolder folder("tama-tool-formats-list");
    EXPECT_NE(Tamadic("build --help")
                  .out.find("  --format FORMAT    read the FILEs as tama (our lines, the default), "
                            "skk, tsv, csv,\n"
                            "                     canna, anthy (anthy-dic-tool --dump) or dic (a "
                            "binary\n"
                            "                     dictionary, taken in its order), or auto:\n"
                            "                     detected for each file from its content;"),
              std::string::npos);
    // Neither a.u nor b.u exists in this folder. The unknown format must be what is told, so it
    // has to be found before a file is opened.
    for (const char* command : {"build", "diff"}) {
        SCOPED_TRACE(command);
        const ToolRun run = Tamadic(std::string(command) + " --format xml a.u b.u");
        EXPECT_EQ(run.status, 2);
        // Compares the first line only, as more text may follow the refusal.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
                  "tamadic: unknown format xml (auto, tama, skk, tsv, csv, canna, anthy or dic)");
    }
}

// A sparse file of 10 GiB costs no disk; under an address space far too small to hold it, a
// reader that sized its buffer by the file would end out of memory instead of naming the limit.
TEST(TamadicFormats, RefusesAFileOverTheReadLimitByItsSize) {
    if (tama::testing::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer cannot live under an address-space limit";
    const WorkingFolder folder("tama-tool-formats-huge");
    folder.Write("a.u", u"あ 愛\n");
    ASSERT_EQ(std::system("truncate -s 10G huge.skk"), 0);
    const std::string why =
        "tamadic: cannot read huge.skk: it is 10737418240 bytes long, and a text dictionary is "
        "read up to 268435456 bytes (256 MiB) at most";
    struct Case {
        const char* args;
        std::string err;
    };
    // A build can do without one of its inputs, so it says "it is left out" and goes on to a.u,
    // still ending with status 2. A diff needs both sides, so its message stops at the reason.
    const Case cases[] = {
        {"build --format skk -o x.dic huge.skk a.u", why + "; it is left out\n"},
        {"build --format auto -o x.dic huge.skk a.u", why + "; it is left out\n"},
        {"build --encoding utf-8 -o x.dic huge.skk a.u", why + "; it is left out\n"},
        {"diff --format skk huge.skk a.u", why + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The limit is in KiB: 400000 is about 390 MiB, more than the 256 MiB a text dictionary
        // may have and far less than the 10 GiB of the file.
        const ToolRun run = tama::testing::RunProgram(TAMADIC_PATH, c.args, "ulimit -v 400000;");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
    }
    // The builds kept their other input: a.u's single word is in the output although huge.skk was
    // refused.
    EXPECT_EQ(ReadFile("x.dic"), DictionaryFileBytes({{u"あ", {u"愛"}}}));
}

TEST(TamadicDiff, ShowsWhatIsOnlyInEachAndWhatMovedWithDiffsExitStatus) {
    const WorkingFolder folder("tama-tool-diff");
    folder.Write("base.u", u"あ 愛\nあ 藍\nあ 哀\nあ 逢\nか 蚊\n");
    ASSERT_EQ(Tamadic("build -o BASE.DIC base.u").status, 0);
    // The same pairs with か first. A build puts the readings in its own order, so this must
    // compare as equal to BASE.DIC.
    folder.Write("same.u", u"か 蚊\nあ 愛\nあ 藍\nあ 哀\nあ 逢\n");
    folder.Write("added.u", u"あ 愛\nあ 藍\nあ 哀\nあ 逢\nか 蚊\nか 可\n、 ，\n");
    folder.Write("removed.u", u"あ 愛\nあ 藍\nあ 逢\n");
    folder.Write("moved.u", u"あ 藍\nあ 哀\nあ 逢\nあ 愛\nか 蚊\n");
    struct Case {
        const char* args;
        int status;
        std::string out;
    };
    // "+" marks a pair of the second dictionary only, "-" one of the first only, and "~" a word at
    // another place among its reading's words, counted from 1. In moved.u 愛 went from first to
    // last; 藍, 哀 and 逢 keep their order among themselves and are not told. Likewise 逢 moves up in
    // removed.u just because 哀 is gone, which is no move.
    const Case cases[] = {
        {"diff BASE.DIC same.u", 0, ""},
        {"diff BASE.DIC BASE.DIC", 0, ""},
        {"diff BASE.DIC added.u", 1, "+、\t，\n+か\t可\n"},
        {"diff added.u BASE.DIC", 1, "-、\t，\n-か\t可\n"},
        {"diff BASE.DIC removed.u", 1, "-あ\t哀\n-か\t蚊\n"},
        {"diff BASE.DIC moved.u", 1, "~あ\t愛\t1 -> 4\n"},
        {"diff --stat moved.u added.u", 1,
         "0 only in moved.u, 2 only in added.u, 1 moved, 0 readings moved\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = Tamadic(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

TEST(TamadicDiff, KnowsADictionaryByItsContentAndReadsEitherFromStandardInput) {
    const WorkingFolder folder("tama-tool-diff-content");
    folder.Write("base.u", u"あ 愛\nか 蚊\n");
    ASSERT_EQ(Tamadic("build -o BASE.DIC base.u").status, 0);
    std::filesystem::copy_file("BASE.DIC", "BASE.bak");
    std::filesystem::copy_file("BASE.DIC", "dictionary");
    folder.Write("added.u", u"あ 愛\nか 蚊\nか 可\n");
    // Text under the same ending as the dictionary BASE.bak, so a choice by file name would get
    // one of the two wrong.
    folder.Write("text.bak", u"あ 愛\n");
    WriteFile("added.skk", Encoded("UTF-8", u"あ /愛/\nか /蚊/可/\n"));
    struct Case {
        const char* args;
        int status;
        std::string out;
    };
    // A format named for the text leaves a binary dictionary on the other side recognised by its
    // content. Empty standard input is an empty dictionary, not trouble: the pairs of BASE.DIC are
    // then told as added.
    const Case cases[] = {
        {"diff BASE.DIC BASE.bak", 0, ""},
        {"diff dictionary added.u", 1, "+か\t可\n"},
        {"diff BASE.bak text.bak", 1, "-か\t蚊\n"},
        {"diff - BASE.DIC <BASE.bak", 0, ""},
        {"diff BASE.DIC - <added.u", 1, "+か\t可\n"},
        {"diff --format skk BASE.DIC - <added.skk", 1, "+か\t可\n"},
        {"diff - BASE.DIC </dev/null", 1, "+あ\t愛\n+か\t蚊\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = Tamadic(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    // One stream cannot be read twice, so the second "-" is refused instead of comparing the text
    // with nothing.
    const ToolRun both = Tamadic("diff - - <base.u");
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err.rfind("tamadic: standard input (-) can be only one of the two\n", 0), 0u)
        << both.err;
}

TEST(TamadicDiff, TellsTheReadingsThatStandInAnotherOrder) {
    const WorkingFolder folder("tama-tool-diff-readings");
    // Written straight from the groups given, so that the order of the records is the test's
    // choice and not the order a build would put them in.
    WriteFile("ORDERED.DIC",
              DictionaryFileBytes({{u"あい", {u"愛"}}, {u"あか", {u"赤"}}, {u"か", {u"蚊"}}}));
    WriteFile("SWAPPED.DIC",
              DictionaryFileBytes({{u"あか", {u"赤"}}, {u"あい", {u"愛"}}, {u"か", {u"蚊"}}}));
    // A reading in two records is one reading with the words of both, each once.
    WriteFile("TWICE.DIC",
              DictionaryFileBytes(
                  {{u"あい", {u"愛"}}, {u"あい", {u"愛"}}, {u"あか", {u"赤"}}, {u"か", {u"蚊"}}}));
    // Symbol readings of one initial stand in the order first read, as a build writes them.
    folder.Write("symbols.u", u"、あ ，\n、い 。\n");
    folder.Write("symbols-swapped.u", u"、い 。\n、あ ，\n");
    struct Case {
        const char* args;
        int status;
        std::string out;
    };
    // "@" tells of a reading that stands elsewhere, with its places counted from 1. When two
    // neighbours change places one line is enough, and --stat counts it as one reading moved.
    const Case cases[] = {
        {"diff ORDERED.DIC SWAPPED.DIC", 1, "@あい\t1 -> 2\n"},
        {"diff --stat ORDERED.DIC SWAPPED.DIC", 1,
         "0 only in ORDERED.DIC, 0 only in SWAPPED.DIC, 0 moved, 1 reading moved\n"},
        {"diff ORDERED.DIC TWICE.DIC", 0, ""},
        {"diff symbols.u symbols-swapped.u", 1, "@、あ\t1 -> 2\n"},
        {"diff symbols.u symbols.u", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = Tamadic(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

TEST(TamadicDiff, ReadsTextOfAnyFormatAsBuildReadsIt) {
    const WorkingFolder folder("tama-tool-diff-formats");
    folder.Write("base.u", u"あ 愛\nか 蚊\n");
    ASSERT_EQ(Tamadic("build -o BASE.DIC base.u").status, 0);
    WriteFile("new.skk", Encoded("UTF-8", u"あ /愛/藍/\nか /蚊/\n"));
    const ToolRun run = Tamadic("diff --format auto BASE.DIC new.skk");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "+あ\t藍\n");
    // The report of the read goes to standard error, so standard output holds the differences
    // alone and can be passed on.
    EXPECT_EQ(run.err, "new.skk: skk (detected), utf-8 (detected): 3 pairs\n");
}

TEST(TamadicDiff, EndsWithStatusTwoOnTrouble) {
    const WorkingFolder folder("tama-tool-diff-trouble");
    folder.Write("a.u", u"あ 愛\n");
    // These ten bytes are neither text nor as long as a dictionary's header, so the file is
    // refused as a dictionary that cannot be compared.
    WriteFile("BROKEN.DIC", Bytes(10, 0xFF));
    Bytes program = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    program.resize(512, 0);
    WriteFile("program", program);
    struct Case {
        const char* args;
        const char* errStart;
    };
    const Case cases[] = {
        {"diff a.u", "tamadic: give two dictionaries to compare"},
        {"diff a.u gone.u", "tamadic: cannot read gone.u: No such file or directory"},
        {"diff BROKEN.DIC a.u", "tamadic: cannot compare BROKEN.DIC: "},
        {"diff --frob a.u a.u", "tamadic: unknown option --frob"},
        // Refused as build refuses it, whatever the options.
        {"diff a.u program", "tamadic: cannot read program: it is a program, not text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = Tamadic(c.args);
        // Status 1 already means that differences were found, so trouble needs a status of its
        // own.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
    }
}

// Runs tamadic with standard output to a file of its own, for output that is not text.
int TamadicTo(const std::string& args, const std::string& out) {
    const std::string command =
        std::string("'") + TAMADIC_PATH + "' " + args + " >" + out + " 2>err.txt";
    const int raw = std::system(command.c_str());
    // A run ended by a signal gives -1, which equals no exit status the tests expect.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(TamadicDumpFormats, WritesEachFormThatBuildReadsBackToTheSameDictionary) {
    const WorkingFolder folder("tama-tool-dump-formats");
    // The words hold characters that mean something in the formats written: "/" and ";" separate
    // parts of an skk line, and quotation marks enclose fields. The six lines are the "6 pairs"
    // expected of each export.
    folder.Write("a.u", u"か 蚊\nあ 愛\nあ a/b;c\n、 ，\nあ \"q\"\nヴ ヴ\n");
    ASSERT_EQ(Tamadic("build -o A.DIC a.u").status, 0);
    struct Case {
        const char* args;
        const char* detected;
    };
    const Case cases[] = {
        {"dump --format tsv A.DIC", "tsv (detected), utf-8 (detected)"},
        {"dump --format tsv --windows A.DIC",
         "tsv (detected), utf-16le with a byte order mark (detected)"},
        {"dump --format=skk A.DIC", "skk (detected), euc-jp (detected)"},
        {"dump --format skk --encoding utf-8 A.DIC", "skk (detected), utf-8 (detected)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ASSERT_EQ(TamadicTo(c.args, "export.txt"), 0);
        EXPECT_EQ(ReadText("err.txt"), "");
        const ToolRun run = Tamadic("build --format auto -o B.DIC export.txt");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err.rfind(std::string("export.txt: ") + c.detected + ": 6 pairs", 0), 0u)
            << run.err;
        // Comparing bytes also proves the order of the words and of the readings, which the counts
        // above would not show.
        EXPECT_EQ(ReadFile("B.DIC"), ReadFile("A.DIC"));
        EXPECT_EQ(Tamadic("diff --format auto A.DIC export.txt").status, 0);
    }
    EXPECT_EQ(TamadicTo("dump --format tsv --part-of-speech 人名 A.DIC", "export.txt"), 0);
    EXPECT_NE(ReadText("export.txt").find("\t人名\n"), std::string::npos);
}

TEST(TamadicDumpFormats, WarnsOfWhatTheFormCannotCarry) {
    const WorkingFolder folder("tama-tool-dump-formats-warn");
    WriteFile("odd.dic", tama::testing::DictionaryWithWordsTextCannotCarry());
    ToolRun run = Tamadic("dump --format tsv odd.dic");
    EXPECT_EQ(run.status, 0);
    // The number after the file name is a byte offset in the dictionary, not a line. U+FFFD gets
    // no warning here because tsv is written as UTF-8, which has it.
    EXPECT_EQ(run.err,
              "odd.dic:349: the entry of the reading \"あ\" and the word \"a b\\tc\" cannot be "
              "written as tsv; it is left out\n");
    run = Tamadic("dump --format skk odd.dic");
    EXPECT_EQ(run.status, 0);
    // The other way round: skk can carry the word with a blank and a tab, but its default
    // encoding, euc-jp, has no U+FFFD.
    EXPECT_EQ(run.err,
              "odd.dic:346: the character U+FFFD (\uFFFD) has no euc-jp form and is written as "
              "\"?\"\n");
}

TEST(TamadicDumpFormats, RefusesWhatItCannotWrite) {
    const WorkingFolder folder("tama-tool-dump-formats-usage");
    folder.Write("a.u", u"あ 愛\n");
    ASSERT_EQ(Tamadic("build -o A.DIC a.u").status, 0);
    // The wrong pairings come in both directions: tsv is not written as euc-jp, and skk takes
    // neither --windows nor utf-16le. A missing file name and an unknown option end in the same
    // way, with nothing on standard output.
    for (const char* args :
         {"dump --format xml A.DIC", "dump --format tsv --encoding euc-jp A.DIC",
          "dump --format skk --windows A.DIC", "dump --format skk --encoding utf-16le A.DIC",
          "dump --format skk", "dump --format tsv --frob A.DIC"}) {
        SCOPED_TRACE(args);
        const ToolRun run = Tamadic(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("tamadic: ", 0), 0u);
    }
    // Our own form is today's dump.
    EXPECT_EQ(Tamadic("dump --format tama A.DIC").out, Tamadic("dump A.DIC").out);
}

}  // namespace
}  // namespace tama
