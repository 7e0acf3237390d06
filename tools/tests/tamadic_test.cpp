/*
 * Runs the built tamadic program in working folders of its own and compares the exit status, both
 * output streams and the bytes of the files left behind. Text is written as EUC-JP, built into a
 * dictionary, then dumped or checked; the expected bytes come from helpers that build the format
 * without the program. Statuses follow one scheme: 0 for done, 1 for input that gives no valid
 * result, 2 for trouble, 130 for a stop. Tests of signals start the program with fork and exec and
 * watch /proc until it has reached the point to be interrupted.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/dictionary_builder.h"
#include "core/dictionary_reader.h"
#include "core/dictionary_writer.h"
#include "core/input_content.h"
#include "editor/model/dictionary_export.h"
#include "editor/model/dictionary_loader.h"
#include "editor/model/dictionary_saver.h"
#include "testing/program_run.h"
#include "testing/sanitizers.h"
#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;
using tama::testing::DictionaryFileBytes;
using tama::testing::kWorkedExample;
using tama::testing::ReadFile;
using tama::testing::WorkingFolder;

using tama::testing::ReadText;
using ToolRun = tama::testing::ProgramRun;

// Runs tamadic with args in the working directory; before, if given, is put before the program
// in the shell's command (an environment or "ulimit -d N;").
ToolRun Tamadic(const std::string& args, const std::string& before = "") {
    return tama::testing::RunProgram(TAMADIC_PATH, args, before);
}

TEST(Tamadic, BuildsTheDictionaryAndPrintsTheCounts) {
    const WorkingFolder folder("tama-tool-build");
    folder.Write("b.u", u"か 蚊\nあ 愛\n");
    folder.Write("a.u", u"あ 藍\n");

    // The order of the files decides the order of the words: b.u comes first, so 愛 stands before
    // 藍. The order of the readings does not depend on it, as か is read first and stored last.
    ToolRun run = Tamadic("build b.u a.u");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "TAMA.DIC: 2 readings, 3 words\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile("TAMA.DIC"),
              DictionaryFileBytes({{u"あ", {u"愛", u"藍"}}, {u"か", {u"蚊"}}}));

    run = Tamadic("build -o other.dic a.u");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "other.dic: 1 reading, 1 word\n");
    EXPECT_EQ(ReadFile("other.dic"), DictionaryFileBytes({{u"あ", {u"藍"}}}));
}

TEST(Tamadic, WarnsWithTheFileAndLineOfEachLineItCannotStore) {
    const WorkingFolder folder("tama-tool-warn");
    folder.Write("a.u", u"あ 愛\nカナ 仮名\nい é\nう 宇\rえ 絵\n");
    const ToolRun run = Tamadic("build a.u");
    // Lines left out or changed are warnings, not a failure, as long as something could be stored.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        run.err,
        "a.u:2: the reading \"カナ\" does not begin with a hiragana, \"ヴ\" or a full-width "
        "symbol; the "
        "line is left out\n"
        "a.u:3: the character U+00E9 (é) has no code page 932 form and is written as \"?\"\n"
        "a.u:4: text follows a carriage return (CR) inside the line: only a line feed (LF) ends "
        "a line, so the CR separates fields, and fields after the second are left out\n"
        "tamadic: in all, 1 line without a slot left out, 1 line with characters written as "
        "\"?\", 1 line with text after a CR left out as fields past the second\n");
    EXPECT_EQ(ReadFile("TAMA.DIC"),
              DictionaryFileBytes({{u"あ", {u"愛"}}, {u"い", {u"?"}}, {u"う", {u"宇"}}}));
}

TEST(Tamadic, NamesEachCharacterItStoresAsAQuestionMarkAndWhereBytesAreNotEucJp) {
    const WorkingFolder folder("tama-tool-question-marks");
    Bytes text = tama::testing::EucJp(u"あé èüé\nい\r胃\n");
    const std::size_t third = text.size();
    text.insert(text.end(), {0xA4, 0xA6, ' ', 0xA4, 0xA2, 0xFF, 0xFE, '\n'});
    std::u16string nine = u"え ";
    // One more than a warning names: eight of them are listed and the ninth becomes "and 1 more".
    for (int i = 0; i < 9; ++i) nine += u"é";
    const Bytes fourth = tama::testing::EucJp(nine + u"\n");
    text.insert(text.end(), fourth.begin(), fourth.end());
    tama::testing::WriteFile("a.u", text);
    const ToolRun run = Tamadic("build a.u");
    EXPECT_EQ(run.status, 0);
    const std::string e = "U+00E9 (é)";
    EXPECT_EQ(run.err,
              "a.u:1: the characters U+00E9 (é), U+00E8 (è), U+00FC (ü), U+00E9 (é) have no code "
              "page 932 form and are written as \"?\"\n"
              "a.u:2: text follows a carriage return (CR) inside the line: only a line feed (LF) "
              "ends a line, so the CR separates fields; nothing of the line is left out\n"
              "a.u:3: the reading or the word holds bytes that are not EUC-JP text, the first at "
              "byte offset " +
                  std::to_string(third + 5) + " of the file; they are written as \"?\"\n" +
                  "a.u:4: the characters " + e + ", " + e + ", " + e + ", " + e + ", " + e + ", " +
                  e + ", " + e + ", " + e +
                  " and 1 more have no code page 932 form and are written as \"?\"\n" +
                  "tamadic: in all, 2 lines with characters written as \"?\", 1 line with bytes "
                  "that are not EUC-JP written as \"?\", 1 line with text after a CR\n");
}

TEST(Tamadic, ExitsWithTheStatusOfWhatHappened) {
    const WorkingFolder folder("tama-tool-status");
    folder.Write("good.u", u"あ 愛\n");
    folder.Write("blank.u", u"  \n");
    // 40,000 kanji take 80,000 bytes, and with 7 more the record has the 80007 of the message. The
    // line い 胃 is needed: the limit of 65534 bytes holds for a record that is not the last.
    folder.Write("huge.u", u"あ " + std::u16string(40000, u'愛') + u"\nい 胃\n");
    struct Case {
        std::string args;
        std::string errStart;
        int status;
        bool written;
    };
    // The status and the file are separate facts: with gone.u missing, the build still writes what
    // good.u gives, but ends with 2.
    const Case cases[] = {
        {"build blank.u",
         "tamadic: no line gave a reading (0 readings, 0 words); nothing was written", 1, false},
        {"build gone.u good.u",
         "tamadic: cannot read gone.u: No such file or directory; it is left out", 2, true},
        {"build huge.u",
         "tamadic: the dictionary cannot be built: the record of the reading \"あ\" is 80007", 2,
         false},
        {"build -o missing/x.dic good.u",
         "tamadic: cannot create a file beside missing/x.dic: No such file or directory; nothing "
         "was written\n",
         2, false},
        {"", "tamadic: no command given\nUsage:", 2, false},
        {"build", "tamadic: no text dictionary given", 2, false},
        {"build -o", "tamadic: -o needs a file name", 2, false},
        {"build --frobnicate good.u", "tamadic: unknown option --frobnicate", 2, false},
        // Every command reads its words one way: "--" ends the options, values come as the
        // next word, "-xVALUE" or "--name=VALUE".
        {"build -- -odd.u", "tamadic: cannot read -odd.u: No such file or directory", 2, false},
        {"build -oTAMA.DIC --quiet good.u", "", 0, true},
        {"build --output=TAMA.DIC good.u", "", 0, true},
        {"dump -e", "tamadic: -e needs an encoding", 2, false},
        {"dump --format tsv --part-of-speech", "tamadic: --part-of-speech needs a value", 2, false},
        {"diff --stat --format", "tamadic: --format needs a value", 2, false},
        {"convert good.u", "tamadic: unknown command convert", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Makes the check for the file below speak of this run and not of an earlier case.
        std::filesystem::remove("TAMA.DIC");
        const ToolRun run = Tamadic(c.args);
        EXPECT_EQ(run.status, c.status);
        // Asks whether the message begins with errStart. An empty errStart fits whatever was
        // printed, so those cases rest on the status and the file.
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
        EXPECT_EQ(std::filesystem::exists("TAMA.DIC"), c.written);
    }
}

TEST(Tamadic, LeavesTheOldDictionaryWhenNothingIsWritten) {
    const WorkingFolder folder("tama-tool-keep");
    // Not a dictionary at all, just bytes that would not survive a write unnoticed.
    tama::testing::WriteFile("TAMA.DIC", Bytes{1, 2, 3});
    folder.Write("blank.u", u"\n");
    EXPECT_EQ(Tamadic("build blank.u").status, 1);
    EXPECT_EQ(ReadFile("TAMA.DIC"), (Bytes{1, 2, 3}));
}

TEST(Tamadic, WritesADictionaryWithAHardLinkSoBothNamesHoldTheNewOne) {
    const WorkingFolder folder("tama-tool-linked");
    folder.Write("good.u", u"あ 愛\n");
    // Longer than the new dictionary will be. A write in place that did not cut the file would
    // leave old bytes at its end, and the comparison below would show them.
    tama::testing::WriteFile("TAMA.DIC", Bytes(5000, 0xAB));
    // Renaming a new file over TAMA.DIC would leave SHARED.DIC with the old content and the link
    // count at 1. With a second name, the file itself has to be written.
    std::filesystem::create_hard_link("TAMA.DIC", "SHARED.DIC");
    const ToolRun run = Tamadic("build good.u");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile("TAMA.DIC"), DictionaryFileBytes({{u"あ", {u"愛"}}}));
    EXPECT_EQ(ReadFile("SHARED.DIC"), ReadFile("TAMA.DIC"));
    EXPECT_EQ(std::filesystem::hard_link_count("TAMA.DIC"), 2u);
}

TEST(Tamadic, RefusesToReplaceAReadOnlyDictionary) {
    const WorkingFolder folder("tama-tool-readonly");
    folder.Write("good.u", u"あ 愛\n");
    const Bytes old{1, 2, 3};
    tama::testing::WriteFile("ro.dic", old);
    ASSERT_EQ(::chmod("ro.dic", 0444), 0);  // for root too: no one may write it

    const ToolRun run = Tamadic("build -o ro.dic good.u");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("tamadic: cannot replace ro.dic: the file is read-only", 0), 0u)
        << run.err;
    // The message has to say what became of the old file, too: someone who reads "cannot replace"
    // needs to know that it is still whole.
    EXPECT_NE(run.err.find("; the old file is left as it was\n"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile("ro.dic"), old);
    // good.u and ro.dic. A third entry would be a temporary file left behind by the refused write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);
}

TEST(Tamadic, RefusesOutputsThatAreNotRegularFilesAndSaysWhatBecameOfThem) {
    const WorkingFolder folder("tama-tool-targets");
    folder.Write("good.u", u"あ 愛\n");
    ASSERT_EQ(::mkfifo("fifo.dic", 0600), 0);
    std::filesystem::create_directory("folder.dic");
    // gone.dic does not exist. Writing through the link would create it, and the count of the
    // folder's entries would give that away.
    std::filesystem::create_symlink("gone.dic", "dangling.dic");
    std::filesystem::create_symlink("loop-b.dic", "loop-a.dic");
    std::filesystem::create_symlink("loop-a.dic", "loop-b.dic");
    // Counted after the set-up, so that each case can be held to it: no refused output may add or
    // remove an entry.
    const auto contents = std::distance(std::filesystem::directory_iterator("."), {});
    struct Case {
        std::string out;
        std::string err;
    };
    // Both kinds of link lead to no file, but for different reasons, and the system's own text in
    // brackets tells them apart: a missing target or a loop.
    const Case cases[] = {
        {"/dev/null", "cannot write /dev/null: it is a character device, not a regular file"},
        {"fifo.dic", "cannot write fifo.dic: it is a FIFO, not a regular file"},
        {"folder.dic", "cannot write folder.dic: it is a folder, not a regular file"},
        {"dangling.dic",
         "cannot write dangling.dic: it is a symbolic link that leads to no file (No such file or "
         "directory)"},
        {"loop-a.dic",
         "cannot write loop-a.dic: it is a symbolic link that leads to no file (Too many levels "
         "of symbolic links)"},
        {"missing/x.dic", "cannot create a file beside missing/x.dic: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const ToolRun run = Tamadic("build -o " + c.out + " good.u");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "tamadic: " + c.err + "; nothing was written\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), contents);
    }
    // Refusing is not enough; a rename over one of these would have put a regular file in its
    // place.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_TRUE(std::filesystem::is_fifo("fifo.dic"));
    EXPECT_TRUE(std::filesystem::is_symlink("dangling.dic"));
}

TEST(Tamadic, FailsAWriteBeyondTheFileSizeLimitInsteadOfBeingKilled) {
    const WorkingFolder folder("tama-tool-fsize");
    std::u16string text;
    // 83 readings from ぁ to ん with two kanji each, which together with the 340-byte header go well
    // past the limit set below.
    for (char16_t c = u'ぁ'; c <= u'ん'; ++c) text += std::u16string(1, c) + u" 語句\n";
    folder.Write("a.u", text);
    const Bytes old{1, 2, 3};
    tama::testing::WriteFile("TAMA.DIC", old);
    // By default a write past this limit ends the process with SIGXFSZ. The message "File too
    // large" can appear only if the signal is not left to do so and the write returns its error.
    const ToolRun run = Tamadic("build a.u", "ulimit -f 1;");  // 512 bytes
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "tamadic: cannot write TAMA.DIC: File too large; the old file is left as it "
              "was\n");
    EXPECT_EQ(ReadFile("TAMA.DIC"), old);
    // a.u and TAMA.DIC; the partly written new file must be gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);
}

TEST(Tamadic, RefusesToWriteOverATextDictionaryItReads) {
    const WorkingFolder folder("tama-tool-same");
    folder.Write("a.u", u"あ 愛\n");
    folder.Write("b.u", u"い 胃\n");
    std::filesystem::create_symlink("a.u", "link.u");
    ASSERT_EQ(::link("a.u", "hard.u"), 0);
    const Bytes a = ReadFile("a.u");
    struct Case {
        std::string args;
        std::string out;
        std::string input;
    };
    // The output is compared with the inputs as a file, not as a name: a longer path, a symbolic
    // link on either side and a hard link all lead to a.u. The message repeats both names as they
    // were typed, so the user can see which two are meant.
    const Case cases[] = {
        {"-o a.u a.u", "a.u", "a.u"},           {"-o ./a.u b.u a.u", "./a.u", "a.u"},
        {"-o link.u b.u a.u", "link.u", "a.u"}, {"-o a.u link.u", "a.u", "link.u"},
        {"-o hard.u a.u", "hard.u", "a.u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = Tamadic("build " + c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "tamadic: cannot write " + c.out + ": it is the text dictionary " +
                               c.input +
                               " given to read, which it would replace; nothing was written\n");
        // The text must be untouched even though b.u, given before it, could have been read.
        EXPECT_EQ(ReadFile("a.u"), a);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 4);
    }
}

TEST(Tamadic, EscapesControlCharactersAndCutsLongTextsInWhatItSays) {
    const WorkingFolder folder("tama-tool-echo");
    std::u16string text = u"カ\x1B[2J\a 語\n" + std::u16string(100, u'キ') + u" 語\n";
    for (int i = 0; i < 101; ++i) {
        const std::string number = std::to_string(i);
        text += u"あ w" + std::u16string(number.begin(), number.end()) + u"\n";
    }
    text += u"あ " + std::u16string(60, u'x') + u"\tend\n";
    folder.Write("a.u", text);
    // The single quotes pass the control characters and the semicolon through the shell as part of
    // the file name, so that the name in the message needs escaping as well.
    const ToolRun run = Tamadic("build a.u 'gone\x1B]0;title\a.u'");
    EXPECT_EQ(run.status, 2);
    const std::string noSlot =
        " does not begin with a hiragana, \"ヴ\" or a full-width symbol; the line is left out\n";
    std::string fortyKi;
    for (int i = 0; i < 40; ++i) fortyKi += "キ";
    // Long texts end after 40 characters with "…", whether they are readings or words. A control
    // character becomes "\x" and two hex digits, so the escape prints as \x1B and the bell as
    // \x07.
    EXPECT_EQ(run.err, "a.u:1: the reading \"カ\\x1B[2J\\x07\"" + noSlot + "a.u:2: the reading \"" +
                           fortyKi + "…\"" + noSlot +
                           "a.u:104: the reading \"あ\" already has 101 words; the word \"" +
                           std::string(40, 'x') + "…\" is left out\n" +
                           "tamadic: cannot read gone\\x1B]0;title\\x07.u: No such file or "
                           "directory; it is left out\n"
                           "tamadic: in all, 2 lines without a slot left out, 1 word past the "
                           "101st of a reading left out\n");
}

TEST(Tamadic, ReportsAFailedWriteToStandardOutput) {
    const WorkingFolder folder("tama-tool-stdout");
    folder.Write("a.u", u"あ 愛\n");
    ASSERT_EQ(Tamadic("build -o x.dic a.u").status, 0);
    // Output larger than the stream's buffer, so that a write fails before the final flush:
    // 85 problems of a header of zeros over a body of one cut-off record.
    Bytes manyProblems(340, 0);
    manyProblems.resize(340 + 100000, 'A');
    tama::testing::WriteFile("many.dic", manyProblems);
    // Makes sure of the premise: if the list of problems became shorter than the buffer, the case
    // below would no longer reach a write in the middle of the output.
    ASSERT_GT(Tamadic("check many.dic").out.size(), std::size_t{BUFSIZ});
    for (const char* args :
         {"build a.u", "dump x.dic", "check x.dic", "check many.dic", "--help", "--version"}) {
        SCOPED_TRACE(args);
        // Writing to /dev/full fails with "No space left on device". Each command must notice,
        // even where its few bytes leave the buffer only at the end.
        const std::string command =
            std::string("'") + TAMADIC_PATH + "' " + args + " >/dev/full 2>err.txt";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 2);
        EXPECT_EQ(ReadText("err.txt"),
                  "tamadic: cannot write to standard output: No space left on device\n");
    }
    EXPECT_EQ(ReadFile("TAMA.DIC"), DictionaryFileBytes({{u"あ", {u"愛"}}}));  // written before
}

// 150,000 readings of three hiragana each, one word each: a dictionary within the format's
// limits, but one whose table and reading groups need far more than 8 MB.
Bytes ManyReadingsText() {
    // Written as EUC-JP bytes directly: A4 starts a hiragana, and A1 to F3 are the 83 that can
    // follow it. Three places would give 571,787 readings, so the count of lines is what ends the
    // loops. A line takes 9 bytes, the whole text 1,350,000.
    Bytes text;
    int lines = 0;
    // The three loops test the same counter, so reaching 150,000 ends them together. One value of
    // a covers 6,889 readings, so a gets no further than its 22nd value.
    for (int a = 0xA1; a <= 0xF3 && lines < 150000; ++a) {
        for (int b = 0xA1; b <= 0xF3 && lines < 150000; ++b) {
            for (int c = 0xA1; c <= 0xF3 && lines < 150000; ++c, ++lines) {
                for (const int kana : {a, b, c})
                    text.insert(text.end(), {0xA4, static_cast<std::uint8_t>(kana)});
                text.insert(text.end(), {' ', 'x', '\n'});
            }
        }
    }
    return text;
}

TEST(TamadicOutOfMemory, EndsWithAMessageAndLeavesTheOldDictionary) {
    if (tama::testing::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer cannot run out of memory";
    const WorkingFolder folder("tama-tool-memory");
    folder.Write("small.u", u"あ 愛\n");
    tama::testing::WriteFile("big.u", ManyReadingsText());
    const Bytes old{1, 2, 3};
    tama::testing::WriteFile("TAMA.DIC", old);
    // KiB of data. The engine's table takes its memory in steps of 2 MiB as it grows, so a
    // small run needs a step of each of its buffers (about 10 MB with the program's own), the
    // big one some 16 MB: the limit lies between them.
    const std::string limit = "ulimit -d 12000;";

    // The limit leaves room for a small conversion...
    ToolRun run = Tamadic("build -o small.dic small.u", limit);
    EXPECT_EQ(run.status, 0) << run.err;
    // ... but not for the big one, which ends with a message instead of an abort.
    run = Tamadic("build big.u", limit);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tamadic: out of memory; nothing was written\n");
    EXPECT_EQ(ReadFile("TAMA.DIC"), old);
    // small.u, big.u, TAMA.DIC and small.dic: the run that failed left nothing of its own.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 4);
}

TEST(Tamadic, SaysWhichCharacterSetTheSystemLacks) {
    const WorkingFolder folder("tama-tool-charset");
    folder.Write("a.u", u"あ 愛\n");
    // Built while both character sets are still there, so that dump and check have a valid file
    // and can fail for no other reason.
    ASSERT_EQ(Tamadic("build -o x.dic a.u").status, 0);
    for (const char* set : {"CP932", "EUC-JP-MS"}) {
        // These are settings put before the program in the shell's command: a library loaded ahead
        // of the system's, and the name of the character set it is to hide.
        const std::string hidden =
            std::string("LD_PRELOAD='") + HIDDEN_CHARSET_PATH + "' TAMA_TEST_HIDDEN_CHARSET=" + set;
        for (const char* args : {"build a.u", "dump x.dic", "check x.dic"}) {
            SCOPED_TRACE(std::string(set) + ": " + args);
            const ToolRun run = Tamadic(args, hidden);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, std::string("tamadic: the system's iconv cannot convert ") + set +
                                   " text, which tamadic needs (glibc's gconv modules may be "
                                   "missing); nothing was done\n");
            // The check for the character sets comes before the work, so even a build, whose text
            // is plain EUC-JP, stops when CP932 is the missing one.
            EXPECT_FALSE(std::filesystem::exists("TAMA.DIC"));
        }
        // The help converts nothing and must work on such a system too.
        EXPECT_EQ(Tamadic("--help", hidden).status, 0);
    }
}

// Whether process pid has the file at path open.
bool HasOpen(pid_t pid, const std::filesystem::path& path) {
    // The error code keeps a process that has ended, or a descriptor closed meanwhile, from
    // throwing: the answer is then false and the caller asks again.
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    // Each entry of this folder is a link to what the descriptor has open, given as an absolute
    // path. So the path to compare with must be absolute too.
    for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
        if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
    }
    return false;
}

TEST(Tamadic, StopsOnCtrlCWhileReadingAndLeavesTheOldDictionary) {
    // A text head, then 64 GiB of NUL bytes that take no disk: one line that would take a
    // minute to read, and that the interrupt must end at once. The terminal closing and a kill
    // are the same stop.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const WorkingFolder folder("tama-tool-interrupt");
        tama::testing::WriteFile("TAMA.DIC", Bytes{1, 2, 3});
        // The head has to be text, as far as the program looks before it decides what the file is;
        // NUL bytes there could get it refused before the long read begins.
        tama::testing::WriteFile("zeros.u", Bytes(tama::kInputHeadBytes, 'a'));
        // Only the length grows. The part added reads as zeros and has no line feed, so the stop
        // has to work within a line, not just between lines.
        std::filesystem::resize_file("zeros.u", std::uintmax_t{64} << 30);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child sends its messages to a file, as the parent has to wait for a moment in
            // the run and cannot use RunProgram, which returns at the end.
            const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
            ::execl(TAMADIC_PATH, "tamadic", "build", "zeros.u", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The handler is set before the first file is opened.
        const std::filesystem::path input = std::filesystem::absolute("zeros.u");
        // Asks every millisecond, for about ten seconds at most. A fixed pause could send the
        // signal before the handler is set, and the program would die of it.
        for (int i = 0; i < 10000 && !HasOpen(child, input); ++i) ::usleep(1000);
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The program has to end by itself: one killed by the signal would fail here. The status
        // is 130 for all three signals.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_EQ(ReadText("err.txt"), "tamadic: interrupted; nothing was written\n");
        EXPECT_EQ(ReadFile("TAMA.DIC"), (Bytes{1, 2, 3}));
        std::filesystem::remove("zeros.u");
        std::filesystem::remove("err.txt");
        // With the test's own files removed, TAMA.DIC is the only entry that may be left.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
    }
}

// Waits for pid to end, for ten seconds at most (then it is killed): a test of a wait that
// must end must not hang when it does not. -1 when it had to be killed.
int EndOf(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 10000; ++i) {
        // WNOHANG makes waitpid return at once, with 0 while the child still runs, so the loop can
        // count the time.
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        ::usleep(1000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // WIFEXITED is false for -1, so the caller's assertion fails with its own message.
    return -1;
}

TEST(Tamadic, AStopEndsTheWaitForAnotherProgramsSaveInTheFolder) {
    // Another program holds the folder's lock, as a save of the editor there does, and does
    // not let go: tamadic waits for it, and a stop ends the wait with nothing written. Both
    // ways of writing wait: renaming a new file over TAMA.DIC, and writing one with two names
    // in place.
    for (const bool linked : {false, true}) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (linked ? ", in place" : ""));
            const WorkingFolder folder("tama-tool-lock");
            folder.Write("a.u", u"あ 愛\n");
            tama::testing::WriteFile("TAMA.DIC", Bytes{1, 2, 3});
            // With two names the file is written in place, without one it is replaced by a rename;
            // the loop needs this line to reach both.
            if (linked) std::filesystem::create_hard_link("TAMA.DIC", "OTHER.DIC");
            // Closed on exec, so tamadic does not inherit it. A copy in the child would look like
            // the folder it opens to lock, and the wait below would end too early.
            const int held = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(held, 0);
            // The lock stays with the test until after the child has ended, so the child can get
            // out of its wait by the signal alone.
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
                ::dup2(err, STDERR_FILENO);
                ::execl(TAMADIC_PATH, "tamadic", "build", "a.u", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            // Once it runs tamadic (the fork has the test's open folder), it has the folder
            // open only to lock it.
            const auto waiting = [&] {
                // Both conditions are needed: between fork and exec the child still has the test's
                // descriptor of this folder, so an open folder means something only once the
                // child's program is tamadic.
                std::error_code error;
                const std::filesystem::path exe = "/proc/" + std::to_string(child) + "/exe";
                return std::filesystem::read_symlink(exe, error) ==
                           std::filesystem::canonical(TAMADIC_PATH) &&
                       HasOpen(child, folder.path());
            };
            for (int i = 0; i < 10000 && !waiting(); ++i) ::usleep(1000);
            // Without this, a child that had not come to the lock would get the signal elsewhere,
            // and the test would pass without having tried the wait.
            ASSERT_TRUE(waiting());
            ::kill(child, signal);
            const int status = EndOf(child);
            ::close(held);
            ASSERT_TRUE(WIFEXITED(status)) << "still waiting for the lock";
            EXPECT_EQ(WEXITSTATUS(status), 130);
            EXPECT_EQ(ReadText("err.txt"), "tamadic: interrupted; nothing was written\n");
            EXPECT_EQ(ReadFile("TAMA.DIC"), (Bytes{1, 2, 3}));
            std::filesystem::remove("err.txt");
            std::filesystem::remove("a.u");
            // Exists only in the runs with two names. In the others remove finds nothing and
            // returns false, which is no error.
            std::filesystem::remove("OTHER.DIC");
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
        }
    }
}

TEST(Tamadic, SaysWhereTheOldBytesAreWhenAWriteInPlaceWasInterrupted) {
    // As a write in place killed part way leaves them: the file part new, and its old bytes
    // in the backup beside it.
    const WorkingFolder folder("tama-tool-backup");
    folder.Write("a.u", u"あ 愛\n");
    ASSERT_EQ(Tamadic("build -o old.dic a.u").status, 0);
    const Bytes old = ReadFile("old.dic");
    Bytes half = old;
    // Half of the bytes stand for the write that was cut short, while the backup holds the whole
    // old dictionary.
    half.resize(half.size() / 2);
    tama::testing::WriteFile("x.dic", half);
    // The second name makes the build below write in place, which is the way that uses a backup.
    std::filesystem::create_hard_link("x.dic", "y.dic");
    tama::testing::WriteFile(".x.dic.tama-backup", old);
    // Named in full: it may stand in a folder of its own.
    const std::string backup = (std::filesystem::canonical(".") / ".x.dic.tama-backup").string();
    const std::string told =
        "tamadic: x.dic: a write of it was interrupted; its bytes from before that write are "
        "in " +
        backup + "\n";
    // Commands that only read must tell of the backup as well, and before anything else: what they
    // say next is about a file that is half written.
    for (const char* command : {"check x.dic", "dump x.dic", "dump --format tsv x.dic"}) {
        SCOPED_TRACE(command);
        const ToolRun run = Tamadic(command);
        EXPECT_EQ(run.err.rfind(told, 0), 0u) << run.err;
    }
    // Written in place (two names), the backup would take the old bytes' place: refused.
    ToolRun run = Tamadic("build -o x.dic a.u");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, told +
                           "tamadic: cannot write x.dic in place: an earlier write of it was "
                           "interrupted and its bytes from before that are in " +
                           backup +
                           "; put them back or remove that file first; nothing was written\n");
    // The refused build may touch neither file: the backup holds the only whole copy of the old
    // bytes under this name.
    EXPECT_EQ(ReadFile("x.dic"), half);
    EXPECT_EQ(ReadFile(".x.dic.tama-backup"), old);
    // With the backup gone, the write in place goes through and leaves none.
    std::filesystem::remove(".x.dic.tama-backup");
    run = Tamadic("build -o x.dic a.u");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The build from a.u gives the bytes old.dic had, so this shows that the new dictionary
    // arrived under the second name too.
    EXPECT_EQ(ReadFile("y.dic"), old);
    EXPECT_FALSE(std::filesystem::exists(".x.dic.tama-backup"));
}

TEST(Tamadic, LeavesOutInputsThatAreNotRegularFiles) {
    const WorkingFolder folder("tama-tool-not-regular");
    folder.Write("good.u", u"あ 愛\n");
    ASSERT_EQ(::mkfifo("fifo.u", 0600), 0);  // no writer: a read would wait for ever
    std::filesystem::create_symlink("/dev/zero", "zero.u");  // a read would never end
    tama::testing::BindSocket("socket.u");                   // open() refuses it with ENXIO
    // good.u comes last on purpose: the three before it must be passed over without a wait, and
    // its word must still be stored.
    const ToolRun run = Tamadic("build fifo.u zero.u socket.u good.u");
    EXPECT_EQ(run.status, 2);
    const std::string why =
        ": it is not a regular file (a device, a FIFO or a socket), so it is not read; it is left "
        "out\n";
    EXPECT_EQ(run.err, "tamadic: cannot read fifo.u" + why + "tamadic: cannot read zero.u" + why +
                           "tamadic: cannot read socket.u" + why);
    EXPECT_EQ(ReadFile("TAMA.DIC"), DictionaryFileBytes({{u"あ", {u"愛"}}}));
}

TEST(Tamadic, AddsUpWhatItWarnedOfAndTellsOnlyThatWhenQuiet) {
    const WorkingFolder folder("tama-tool-summary");
    // あ 愛 again repeats a line, which is no news; い è is stored as い é is, "い ?", so its
    // line merges with that one as the same bytes. Two lines have text after a CR: of one it
    // is left out.
    std::u16string text = u"あ 愛\nカナ 仮名\nキ 木\nい é\nう 宇\rえ 絵\nあ 愛\nい è\nく\r九\n";
    // The two letters make 103 different words: the first runs through the alphabet and the second
    // steps on every 26 words, from "aa" to "yd". The last two words are past the 101 that お can
    // hold.
    for (int i = 0; i < 103; ++i)
        text += u"お w" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + u"\n";
    folder.Write("a.u", text);
    const std::string summary =
        "tamadic: in all, 2 lines without a slot left out, 2 words past the 101st of a reading "
        "left out, 2 lines with characters written as \"?\", 1 line with text after a CR, 1 line "
        "with text after a CR left out as fields past the second, 1 line merged with an earlier "
        "one as the same bytes\n";
    ToolRun run = Tamadic("build a.u");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.rfind("a.u:2: the reading \"カナ\"", 0), 0u) << run.err;
    ASSERT_GE(run.err.size(), summary.size());
    EXPECT_EQ(run.err.substr(run.err.size() - summary.size()), summary) << run.err;
    // Two warnings each for missing slots, for "?", for a CR and for words without room, then the
    // summary: nine lines. The merged line appears in the summary alone.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 9) << run.err;
    const Bytes written = ReadFile("TAMA.DIC");

    for (const char* args : {"build -q a.u", "build --quiet a.u"}) {
        SCOPED_TRACE(args);
        // The file of the run before would otherwise satisfy the comparison at the end of the
        // loop.
        std::filesystem::remove("TAMA.DIC");
        run = Tamadic(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, summary);
        // The readings are あ, い, う, く and お. The first four have one word each and お has 101, so
        // 105. い has one because é and è both became "?".
        EXPECT_EQ(run.out, "TAMA.DIC: 5 readings, 105 words\n");
        EXPECT_EQ(ReadFile("TAMA.DIC"), written);
    }
    // A clean run says nothing more.
    folder.Write("clean.u", u"あ 愛\n");
    EXPECT_EQ(Tamadic("build -o clean.dic clean.u").err, "");
}

// Runs tamadic at the end of a pipeline: before is what feeds it ("cat a.u |"), and args may
// hold redirections of their own.
ToolRun TamadicInPipe(const std::string& before, const std::string& args) {
    // With a pipe in front, the shell returns the status of its last command, so run.status is
    // still that of tamadic.
    return Tamadic(args, before);
}

TEST(TamadicStreams, ReadsStandardInputAndWritesStandardOutputForADash) {
    const WorkingFolder folder("tama-tool-streams");
    folder.Write("a.u", u"か 蚊\nあ 愛\n");
    const Bytes expected = DictionaryFileBytes({{u"あ", {u"愛"}}, {u"か", {u"蚊"}}});
    tama::testing::WriteFile("x.dic", expected);
    const Bytes eucJp = tama::testing::EucJp(u"あ\t愛\nか\t蚊\n");
    const std::string dumped(eucJp.begin(), eucJp.end());

    // Through pipes at both ends, and through files the shell opened.
    for (const char* before : {"cat a.u |", ""}) {
        SCOPED_TRACE(before);
        // Without a command to feed the pipe, the shell opens a.u as standard input itself. The
        // program then reads a regular file there, not a pipe.
        const std::string in = *before ? "" : " < a.u";
        ToolRun run = TamadicInPipe(before, "build -o - -" + in);
        EXPECT_EQ(run.status, 0) << run.err;
        // Standard output carries the dictionary here, so the counts have to go to standard error;
        // one line of text among the bytes would spoil the file.
        EXPECT_EQ(run.err, "tamadic: standard output: 2 readings, 2 words\n");
        EXPECT_EQ(run.out, std::string(expected.begin(), expected.end()));
    }
    ToolRun run = TamadicInPipe("cat x.dic |", "dump -");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, dumped);
    run = TamadicInPipe("", "check - < x.dic");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "-: valid, 2 records, 2 words\n");
    // A pipeline that takes one entry out of a dictionary.
    run = TamadicInPipe(std::string("'") + TAMADIC_PATH + "' dump x.dic | grep -v -a x |",
                        "build -o - - | '" + std::string(TAMADIC_PATH) + "' dump -e utf-8 -");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "あ\t愛\nか\t蚊\n");
    // Other formats from standard input too, as named or detected, through a pipe or a file.
    folder.Write("a.skk", u"か /蚊/\nあ /愛/\n");
    const struct {
        const char* before;
        const char* args;
        const char* err;
    } formatted[] = {
        {"", "build --format skk -o y.dic - < a.skk", "-: skk, euc-jp (detected): 2 pairs\n"},
        {"cat a.skk |", "build --format auto -o y.dic -",
         "-: skk (detected), euc-jp (detected): 2 pairs\n"},
        {"cat x.dic |", "build --format auto -o y.dic -", "-: dic (detected): 2 pairs\n"},
    };
    for (const auto& c : formatted) {
        SCOPED_TRACE(c.args);
        std::filesystem::remove("y.dic");
        run = TamadicInPipe(c.before, c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(ReadFile("y.dic"), expected);
    }
    std::filesystem::remove("y.dic");
    // Warnings name standard input "-".
    run = TamadicInPipe("printf 'x y\\n' |", "build -o y.dic a.u -");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.rfind("-:1: the reading \"x\"", 0), 0u) << run.err;

    // "./-" is a file of that name, at both ends.
    folder.Write("-", u"さ 差\n");
    run = Tamadic("build -o ./- ./- a.u");
    EXPECT_EQ(run.status, 2);  // it is the text dictionary it reads
    run = Tamadic("build -o dash.dic ./-");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile("dash.dic"), DictionaryFileBytes({{u"さ", {u"差"}}}));
    // Removed because the next build writes there and must have no text dictionary of that name to
    // protect.
    std::filesystem::remove("-");
    run = Tamadic("build -o ./- a.u");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile("-"), expected);
    // Standard input redirected from the output file would be replaced by it.
    const Bytes text = ReadFile("a.u");
    // The shell opened a.u, and the command names it only as output. The program has to see that
    // its standard input is the same file, or the text would be replaced.
    run = Tamadic("build -o a.u - < a.u");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "tamadic: cannot write a.u: it is the text dictionary - given to read, which it "
              "would replace; nothing was written\n");
    EXPECT_EQ(ReadFile("a.u"), text);
}

TEST(TamadicStreams, HoldsStandardStreamsToTheFormatsLimitsAndTellsTheirFailures) {
    const WorkingFolder folder("tama-tool-stream-limits");
    folder.Write("a.u", u"あ 愛\n");
    // A stream that goes on past the limit is read up to it only.
    ToolRun run = TamadicInPipe("head -c 3000000 /dev/zero |", "check -");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "-:2000340: the body is longer than 2000000 bytes; the editor reads at most "
              "2000000\n-: invalid, 1 problem\n");
    run = TamadicInPipe("head -c 3000000 /dev/zero |", "dump -");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tamadic: cannot dump -: it goes on past the 2000340 bytes the editor reads at most "
              "(the header and a body of 2000000); the editor would refuse it too\n");
    // Here the dictionary itself cannot be written, so the message differs from the one for lines
    // of text lost on standard output.
    const std::string command =
        std::string("'") + TAMADIC_PATH + "' build -o - a.u >/dev/full 2>err.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_EQ(ReadText("err.txt"),
              "tamadic: cannot write the dictionary to standard output: No space left on "
              "device\n");
}

TEST(TamadicStreams, RefusesToWriteTheDictionaryToATerminal) {
    const WorkingFolder folder("tama-tool-stream-tty");
    folder.Write("a.u", u"あ 愛\n");
    // A pseudo-terminal lets the test run without a real one. O_NOCTTY keeps it from becoming the
    // terminal that controls the test program.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a buffer it may use again, so the name is copied. The other end can be
    // opened only after grantpt and unlockpt.
    const std::string terminal = ::ptsname(master);
    // The shell opens the terminal as standard output; err.txt receives the messages, which would
    // otherwise be lost with the terminal.
    const std::string command =
        std::string("'") + TAMADIC_PATH + "' build -o - a.u >" + terminal + " 2>err.txt";
    const int raw = std::system(command.c_str());
    ::close(master);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_EQ(ReadText("err.txt"),
              "tamadic: will not write a binary dictionary to the terminal: redirect standard "
              "output or give -o FILE; nothing was written\n");
}

TEST(TamadicStreams, StopsOnCtrlCWhileStandardInputWaits) {
    const WorkingFolder folder("tama-tool-stream-interrupt");
    // The test keeps the writing end open to the last, so the read can end neither with data nor
    // with the end of the stream, but by the signal alone.
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[1]);
        ::execl(TAMADIC_PATH, "tamadic", "build", "-", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    // A line without its end, then nothing: the read waits for more.
    ASSERT_EQ(::write(input[1], "\xA4\xA2 x", 4), 4);
    // Interrupted once it waits in a read of standard input, its handler long set.
    const std::string inRead = std::to_string(SYS_read) + " 0x0 ";
    const std::string syscall = "/proc/" + std::to_string(child) + "/syscall";
    // Waits for that state for about ten seconds at most, as a signal sent earlier could arrive
    // before the program waits for input.
    for (int i = 0; i < 10000 && ReadText(syscall.c_str()).rfind(inRead, 0) != 0; ++i)
        ::usleep(1000);
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(input[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(ReadText("err.txt"), "tamadic: interrupted; nothing was written\n");
    EXPECT_FALSE(std::filesystem::exists("TAMA.DIC"));
}

TEST(Tamadic, TellsItsVersionAndLicence) {
    const WorkingFolder folder("tama-tool-version");
    const ToolRun run = Tamadic("--version");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Only the beginning is compared. The path of the licence text is looked for by its end below,
    // as the part before "/share" depends on where the program is installed.
    EXPECT_EQ(
        run.out.rfind(std::string("tamadic (TAMA dictionary tools) ") + TAMA_PROJECT_VERSION +
                          "\nCopyright (c) 2026 the TAMA dictionary tools authors\nMIT License",
                      0),
        0u)
        << run.out;
    EXPECT_NE(run.out.find("/share/doc/tama-dictionary-tools/copyright"), std::string::npos)
        << run.out;
}

TEST(Tamadic, LeavesOutAllOfAFileWhoseReadFailsPartWay) {
    const WorkingFolder folder("tama-tool-failing-read");
    // A line it warns of, a word for b.u's reading, and new readings past the first piece.
    std::u16string a = u"漢字 x\nあい 藍\n";
    // These lines take the file past the 32,768 bytes after which the read is made to fail, so
    // part of it has been converted by then.
    a += tama::testing::ManySaReadings(4000);
    folder.Write("a.u", a);
    folder.Write("b.u", u"あい 愛\n");
    folder.Write("c.u", u"かき 柿\n");
    // b.u comes first and c.u last: what stood before the failing file has to stay, and what
    // follows it has to be read as usual.
    const ToolRun run =
        Tamadic("build b.u a.u c.u", std::string("LD_PRELOAD='") + FAILING_READ_PATH +
                                         "' TAMA_TEST_FAILING_READ=a.u:32768");
    EXPECT_EQ(run.status, 2);
    // あい from b.u and かき from c.u. 藍 had already been added to あい when the read failed and had to
    // be taken out again, together with the readings that a.u was the first to give.
    EXPECT_EQ(run.out, "TAMA.DIC: 2 readings, 2 words\n");
    EXPECT_EQ(run.err,
              "a.u:1: the reading \"漢字\" does not begin with a hiragana, \"ヴ\" or a full-width "
              "symbol; the line is left out\n"
              "tamadic: cannot read a.u: " +
                  std::string(std::strerror(EIO)) + "; it is left out\n");
    EXPECT_EQ(ReadFile("TAMA.DIC"), DictionaryFileBytes({{u"あい", {u"愛"}}, {u"かき", {u"柿"}}}));
}

// Lines of 32,768 readings of four hiragana under あ, one word each, then いい 胃: one more
// than the editor takes under one slot.
std::u16string OneTooManyUnderA() {
    std::u16string lines;
    for (int n = 0; n < 32768; ++n) {
        lines += u'あ';
        // Writes n as three digits to the base 83, one hiragana for each digit, so that no reading
        // repeats. For the last, 32767, the digits are 4, 62 and 65, which gives あぅ and two more
        // kana.
        for (const int place : {83 * 83, 83, 1})
            lines += static_cast<char16_t>(u'ぁ' + n / place % 83);
        lines += u" x\n";
    }
    return lines + u"いい 胃\n";
}

TEST(Tamadic, LeavesOutWhatTheEditorCannotOpenWhenAskedAndElseSaysSo) {
    const WorkingFolder folder("tama-tool-fit");
    folder.Write("a.u", OneTooManyUnderA());
    ToolRun run = Tamadic("build a.u");
    // A dictionary the editor will not open is still a valid result of the build, so the status is
    // 0 and the line of counts carries the notice.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "TAMA.DIC: 32769 readings, 32769 words; the editor will not open it: slot 2 (あ) "
              "holds 32768 entries; the editor takes at most 32767 under one slot (--fit keeps "
              "within)\n");
    EXPECT_TRUE(std::filesystem::exists("TAMA.DIC"));

    // Slot 2 has one entry too many, so one reading is enough to leave out. The readings of あ are
    // equally long, and it is the last of them that goes.
    run = Tamadic("build --fit --left-out left.u -o fit.dic a.u");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "fit.dic: 32768 readings, 32768 words; left out to fit, the longest readings "
              "first: 1 reading, 1 word (written to left.u)\n");
    // The last of あ's readings of four kana, as a line of our own.
    const std::u16string last = u"あぅ" + std::u16string{u'ぁ' + 62, u'ぁ' + 65};
    EXPECT_EQ(ReadFile("left.u"), tama::testing::EucJp(last + u"\tx\n"));
    // Reads the result with the library and not with the program: 32,767 readings under あ and いい
    // remain, and nothing lies past the editor's limits.
    const DictionaryReading fitted = ReadDictionary(ReadFile("fit.dic"));
    EXPECT_EQ(fitted.records.size(), 32768u);
    EXPECT_FALSE(FirstEntryPastLimits(fitted).has_value());

    // --left-out makes sense only with --fit, and its file must be a real one that is neither an
    // input nor the dictionary; "-" is refused as well.
    for (const char* args :
         {"build --left-out left.u a.u", "build --fit --left-out - a.u",
          "build --fit --left-out a.u a.u", "build --fit --left-out x -o x a.u"}) {
        SCOPED_TRACE(args);
        run = Tamadic(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err, "");
    }
    EXPECT_EQ(ReadFile("a.u"), tama::testing::EucJp(OneTooManyUnderA()));

    // The dictionary is written before the lines left out: a failure of theirs says so.
    std::filesystem::create_directory("sub");
    run = Tamadic("build --fit --left-out sub -o fit2.dic a.u");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "tamadic: cannot write sub: it is a folder, not a regular file; the dictionary is "
              "written, but not the lines left out\n");
    // The same dictionary as the run that succeeded, so the failure to write the second file did
    // not cost the first.
    EXPECT_EQ(ReadFile("fit2.dic"), ReadFile("fit.dic"));

    // A reading of more than a body fits nowhere: left out, it leaves nothing to write.
    folder.Write("b.u", u"あ " + std::u16string(1000000, u'愛') + u"\n");
    run = Tamadic("build --fit -o b.dic b.u");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "tamadic: no reading fits what the editor reads (1 reading left out); nothing was "
              "written\n");
    EXPECT_FALSE(std::filesystem::exists("b.dic"));
}

// Thousands of warnings of one kind must not hide why nothing was written: the first 20 of a
// kind are shown, the sum after them, and the refusal last.
TEST(Tamadic, ShowsTheFirstTwentyOfAKindAndTheRefusalLast) {
    const WorkingFolder folder("tama-tool-refusal-last");
    std::u16string text;
    // Five more than are shown of one kind without --verbose, so the cut and the note about it
    // both appear.
    for (int i = 0; i < 25; ++i) text += u"カ x\n";
    // A byte 0x85 alone is no EUC-JP text, told with its offset.
    folder.Write("a.u", text + u"あ " + std::u16string(40000, u'愛') + u"\nい 胃\n");
    const Bytes odd = {0xA4, 0xA6, ' ', 0x85, '\n'};  // う, then 0x85 at offset 3
    tama::testing::WriteFile("b.u", odd);
    const std::string refusal =
        "tamadic: the dictionary cannot be built: the record of the reading \"あ\" is 80007 bytes "
        "long; a record that is not the last holds at most 65534 bytes; nothing was written\n";
    const std::string noSlot =
        "the reading \"カ\" does not begin with a hiragana, \"ヴ\" or a full-width symbol; the "
        "line is left out\n";
    const std::string notEucJp =
        "b.u:1: the reading or the word holds bytes that are not EUC-JP text, the first at byte "
        "offset 3 of the file; they are written as \"?\"\n";
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        const ToolRun run = Tamadic(verbose ? "build -v a.u b.u" : "build a.u b.u");
        EXPECT_EQ(run.status, 2);
        std::string expected;
        for (int line = 1; line <= (verbose ? 25 : 20); ++line)
            expected += "a.u:" + std::to_string(line) + ": " + noSlot;
        // A warning of another kind, so it has a count of its own and is shown although the first
        // kind has used up its twenty.
        expected += notEucJp;
        expected +=
            "tamadic: in all, 25 lines without a slot left out, 1 line with bytes that are "
            "not EUC-JP written as \"?\"" +
            std::string(verbose ? ""
                                : " (the first 20 of each kind are shown; --verbose "
                                  "shows all)") +
            "\n" + refusal;
        // Comparing the whole text fixes the order as well: the warnings, then their sum, and the
        // refusal as the last thing on the screen.
        EXPECT_EQ(run.err, expected);
        EXPECT_FALSE(std::filesystem::exists("TAMA.DIC"));
    }
}

TEST(Tamadic, ExplainsItself) {
    const WorkingFolder folder("tama-tool-help");
    for (const char* args : {"--help", "build --help"}) {
        const ToolRun run = Tamadic(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("tamadic build [-q|-v] [--fit [--left-out FILE]] [-o OUT] FILE..."),
                  std::string::npos)
            << run.out;
    }
    EXPECT_NE(Tamadic("build --help").out.find("Exit status"), std::string::npos);
    const std::string help = Tamadic("--help").out;
    EXPECT_NE(help.find("tamadic dump [--encoding euc-jp|utf-8] FILE.DIC"), std::string::npos);
    EXPECT_NE(help.find("tamadic check FILE.DIC"), std::string::npos);
    // Both spellings of the option are tried, and each must give the help of its own command and
    // not the general one.
    for (const char* args : {"dump --help", "check -h"}) {
        const ToolRun run = Tamadic(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(
            run.out.rfind(std::string("Usage: tamadic ") + (args[0] == 'd' ? "dump" : "check"), 0),
            0u)
            << run.out;
        EXPECT_NE(run.out.find("Exit status"), std::string::npos);
    }
}

TEST(TamadicDump, PrintsOneLinePerEntryInFileOrder) {
    const WorkingFolder folder("tama-tool-dump");
    tama::testing::WriteFile("x.dic", DictionaryFileBytes(kWorkedExample));
    const std::string utf8 = "、\t，\nあ\t愛\nあ\t藍\nい\t胃\nヴ\tヴ\n";
    ToolRun run = Tamadic("dump x.dic");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Without an option the dump is in EUC-JP, the encoding a build expects of its text files. The
    // separator is a tab, although blanks are read as well.
    const Bytes eucJp = tama::testing::EucJp(u"、\t，\nあ\t愛\nあ\t藍\nい\t胃\nヴ\tヴ\n");
    EXPECT_EQ(run.out, std::string(eucJp.begin(), eucJp.end()));
    // The same option as two words, as one word and in its short form.
    for (const char* args :
         {"dump --encoding utf-8 x.dic", "dump --encoding=utf-8 x.dic", "dump -e utf-8 x.dic"}) {
        SCOPED_TRACE(args);
        run = Tamadic(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, utf8);
    }
}

TEST(TamadicDump, GivesTextThatBuildsTheSameDictionaryAgain) {
    const WorkingFolder folder("tama-tool-roundtrip");
    // Words with blanks (after a tab), with a tab (after a blank) or a leading blank, empty
    // words, symbols of one initial out of code-unit order, best-fit and extended characters.
    folder.Write("a.u",
                 u"か\t蚊 の 群れ\nい x\ty\nえ\t 前に空白\nう\n、ん 読点ん\n、あ 読点あ\n"
                 u"あ 愛\nあ 藍\nあ 亜\nお 〜\nお ∥\nき ①\nき 髙\nく ｶﾀｶﾅ\nヴ ヴ\nー 長音\n");
    // Adds words to readings that the first file already has. The tab after う gives the same empty
    // word as う alone in a.u, so it must not be stored twice.
    folder.Write("b.u", u"あ 娃\nか 課\nう\t\n");
    ToolRun run = Tamadic("build -o first.dic a.u b.u");
    ASSERT_EQ(run.status, 0) << run.err;

    run = Tamadic("dump first.dic");
    ASSERT_EQ(run.status, 0) << run.err;
    // A warning here would mean a line that does not come back as it was, and the comparison at
    // the end would fail for that reason.
    EXPECT_EQ(run.err, "");
    tama::testing::WriteFile("dump.u", Bytes(run.out.begin(), run.out.end()));
    run = Tamadic("build -o again.dic dump.u");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile("again.dic"), ReadFile("first.dic"));
}

TEST(TamadicDump, PrintsWhatTheEditorExportsAndBuildsBackWhatItSaves) {
    const WorkingFolder folder("tama-tool-editor-export");
    folder.Write("a.u",
                 u"か\t蚊 の 群れ\nい x\ty\n、ん 読点ん\n、あ 読点あ\nあ 愛\nあ 藍\nき ①\nヴ ヴ\n");
    ASSERT_EQ(Tamadic("build -o a.dic a.u").status, 0);
    // The loader reports its progress through this interface. The test has no use for the reports,
    // so both methods do nothing.
    class SilentLoad final : public editor::LoadReport {
        void BodyRead(std::int32_t, std::int32_t) override {}
        void RecordParsed(std::int32_t, std::int32_t) override {}
    } report;
    editor::LoadResult loaded = editor::LoadDictionaryFile("a.dic", report);
    ASSERT_EQ(loaded.status, editor::LoadResult::Status::Loaded);
    // A reference, not a copy: the entries added and deleted below change loaded.dictionary
    // itself, so loaded has to outlive it.
    editor::EditorDictionary& d = loaded.dictionary;

    for (const char* encoding : {"euc-jp", "utf-8"}) {
        SCOPED_TRACE(encoding);
        const ToolRun run = Tamadic(std::string("dump -e ") + encoding + " a.dic");
        ASSERT_EQ(run.status, 0) << run.err;
        const editor::DictionaryExport exported = editor::ExportTextDictionary(
            d, encoding[0] == 'e' ? TextEncoding::EucJp : TextEncoding::Utf8);
        // The editor's export and the program's dump have to agree byte for byte, before the
        // dictionary is changed.
        EXPECT_EQ(exported.text.text, run.out);
    }

    // Adds a new reading and a second word to an old one, and deletes the entry at the head of the
    // list, so that export and save work on a list that differs from the file.
    d.AddEntry(u"あお", u"青");
    d.AddEntry(u"き", u"木");
    d.DeleteEntry(0);
    const editor::DictionaryExport exported = editor::ExportTextDictionary(d, TextEncoding::EucJp);
    // If the text could not carry an entry exactly, building it back could not give the saved
    // dictionary, and the comparison below would be meaningless.
    ASSERT_TRUE(exported.differences.empty());
    tama::testing::WriteFile("export.u",
                             Bytes(exported.text.text.begin(), exported.text.text.end()));
    const ToolRun run = Tamadic("build -o back.dic export.u");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const BuildResult saved = editor::BuildDictionaryForSave(d, nullptr);
    ASSERT_EQ(saved.status, BuildResult::Status::Built);
    // A dictionary file is the encoded header followed directly by the body;
    // BuildDictionaryForSave gives the two apart, so they are joined here.
    Bytes savedBytes = EncodeIndexHeader(saved.dictionary.header);
    savedBytes.insert(savedBytes.end(), saved.dictionary.body.begin(), saved.dictionary.body.end());
    EXPECT_EQ(ReadFile("back.dic"), savedBytes);
    // Both are the dictionary of the list's groups, whatever the builder they share does.
    EXPECT_EQ(savedBytes, DictionaryFileBytes(editor::FormReadingGroups(d)));
}

TEST(TamadicDump, WarnsOfWhatItsLinesCannotCarry) {
    const WorkingFolder folder("tama-tool-dump-warn");
    tama::testing::WriteFile("w.dic", tama::testing::DictionaryWithWordsTextCannotCarry());

    ToolRun run = Tamadic("dump w.dic");
    EXPECT_EQ(run.status, 0);
    // The numbers are offsets in the file, 346 for the first word and 349 for the second. A word
    // with a blank needs a tab before it, and one with a tab needs a blank; the second word has
    // both, so no separator brings it back.
    EXPECT_EQ(run.err,
              "w.dic:346: the character U+FFFD (\uFFFD) has no EUC-JP form and is written as "
              "\"?\"\n"
              "w.dic:349: the line of the reading \"あ\" and the word \"a b\\tc\" does not split "
              "back into them\n");
    const Bytes eucJp = tama::testing::EucJp(u"あ\t?\nあ a b\tc\n");
    EXPECT_EQ(run.out, std::string(eucJp.begin(), eucJp.end()));

    // UTF-8 has U+FFFD, so it is written as it is and its warning goes away. The line that does
    // not split back is the same as before.
    run = Tamadic("dump -e utf-8 w.dic");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "あ\t\uFFFD\nあ a b\tc\n");
    EXPECT_EQ(run.err.find("U+FFFD"), std::string::npos) << run.err;
}

TEST(TamadicDump, RefusesFilesTheEditorWouldRefuse) {
    const WorkingFolder folder("tama-tool-dump-refuse");
    Bytes badHeader = DictionaryFileBytes(kWorkedExample);
    // Slot 9's entry, at offset 36: 42, past B = 41.
    badHeader[36] = 42;
    badHeader[37] = badHeader[38] = badHeader[39] = 0;
    tama::testing::WriteFile("bad.dic", badHeader);
    // One byte short of the header; the next file is one byte over the largest body, so both
    // limits are tried right at their edge.
    tama::testing::WriteFile("short.dic", Bytes(339, 0));
    tama::testing::WriteFile("large.dic", Bytes(340 + 2000001, 0));
    // Files within the format's size that the editor's list or one of its slots cannot hold.
    const Bytes full = DictionaryFileBytes(tama::testing::ManyEmptyWords(200002, 32767));
    tama::testing::WriteFile("full.dic", full);
    // The opposite: 32,768 words with room for 40,000 under a slot, so they stand together and
    // exceed the slot's limit by one, far below the list's.
    const Bytes slotFull = DictionaryFileBytes(tama::testing::ManyEmptyWords(32768, 40000));
    tama::testing::WriteFile("slot.dic", slotFull);
    // Where the word with no room lies: the list's 200,002nd and the slot's 32,768th.
    const std::string fullAt = std::to_string(340 + ReadDictionary(full).words.at(200001).start);
    const std::string slotAt = std::to_string(340 + ReadDictionary(slotFull).words.at(32767).start);
    std::filesystem::create_directory("folder.dic");
    ASSERT_EQ(::mkfifo("fifo.dic", 0600), 0);
    tama::testing::BindSocket("socket.dic");
    struct Case {
        std::string args;
        int status;
        std::string err;
    };
    // Status 1 is for a file that was read and found unfit, status 2 for one that could not be
    // read or a command that was not understood.
    const Case cases[] = {
        {"dump bad.dic", 1,
         "tamadic: cannot dump bad.dic: the header entry of slot 9 (ぉ) holds 42, neither -1 nor "
         "within 0 to 41; the editor would refuse it too\n"},
        {"dump short.dic", 1,
         "tamadic: cannot dump short.dic: it is shorter than the 340-byte header; the editor "
         "would refuse it too\n"},
        {"dump large.dic", 1,
         "tamadic: cannot dump large.dic: it is 2000341 bytes long; the editor reads 2000340 at "
         "most (the header and a body of 2000000); the editor would refuse it too\n"},
        {"dump full.dic", 1,
         "tamadic: cannot dump full.dic: it holds more than 200001 entries, the most the "
         "editor's list holds (the 200002nd is at offset " +
             fullAt + "); the editor would refuse it too\n"},
        {"dump slot.dic", 1,
         "tamadic: cannot dump slot.dic: slot 2 (あ) holds more than 32767 entries, the most the "
         "editor takes under one slot (the 32768th is at offset " +
             slotAt + "); the editor would refuse it too\n"},
        {"dump missing.dic", 2, "tamadic: cannot read missing.dic: No such file or directory\n"},
        {"dump folder.dic", 2, "tamadic: cannot read folder.dic: it is not a regular file\n"},
        {"dump fifo.dic", 2, "tamadic: cannot read fifo.dic: it is not a regular file\n"},
        {"dump socket.dic", 2, "tamadic: cannot read socket.dic: it is not a regular file\n"},
        {"dump", 2, "tamadic: no dictionary file given\nUsage:"},
        {"dump a.dic b.dic", 2, "tamadic: give one dictionary file only\nUsage:"},
        {"dump --encoding latin1 a.dic", 2, "tamadic: unknown encoding latin1 (euc-jp or utf-8)"},
        {"dump --encoding", 2, "tamadic: --encoding needs an encoding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = Tamadic(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    }
    // Another input method's form is refused alike, with the same reason and status.
    for (const char* file : {"bad.dic", "large.dic", "full.dic", "slot.dic"}) {
        // The plain dump's message serves as the expected one, so the two ways of dumping cannot
        // drift apart in what they refuse.
        for (const char* format : {"tsv", "skk"}) {
            SCOPED_TRACE(std::string(format) + " " + file);
            const ToolRun plain = Tamadic(std::string("dump ") + file);
            const ToolRun formatted = Tamadic(std::string("dump --format ") + format + " " + file);
            EXPECT_EQ(formatted.status, 1);
            EXPECT_EQ(formatted.out, "");
            EXPECT_EQ(formatted.err, plain.err);
        }
    }
    tama::testing::WriteFile("x.dic", DictionaryFileBytes(kWorkedExample));
    const ToolRun piped = Tamadic("dump --format tsv -", "cat x.dic |");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, Tamadic("dump --format tsv x.dic").out);
}

TEST(TamadicCheck, PassesWhatBuildWritesAndNamesEachProblemWithItsOffset) {
    const WorkingFolder folder("tama-tool-check");
    folder.Write("a.u", u"、 ，\nあ 愛\nあ 藍\nい 胃\nヴ ヴ\n");
    ASSERT_EQ(Tamadic("build a.u").status, 0);
    ToolRun run = Tamadic("check TAMA.DIC");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "TAMA.DIC: valid, 4 records, 5 words\n");
    EXPECT_EQ(run.err, "");

    Bytes damaged = ReadFile("TAMA.DIC");
    // A header entry is four bytes for one slot, so slot 4's begins at 16. It held 21, the 9 bytes
    // of the record of 、 and the 12 of あ's; 9 is where あ's record begins.
    damaged[16] = 9;          // slot 4 (い) starts where slot 2 (あ) does
    damaged[349] = 0x0D;      // あ's length field: 13 for 12
    damaged.push_back(0x2A);  // a byte after the terminator
    tama::testing::WriteFile("damaged.dic", damaged);
    run = Tamadic("check damaged.dic");
    EXPECT_EQ(run.status, 1);
    // Three damaged places give four problems: the header entry is out of order, and the record of
    // い at 361 (340 + 21) then counts to slot 2. The problems come in the order of their offsets.
    EXPECT_EQ(run.out,
              "damaged.dic:16: the header entry of slot 4 (い) holds 9, not past the entry of "
              "slot 2 (あ); the slots' records must follow one another in slot order\n"
              "damaged.dic:349: the length field of the record of the reading \"あ\" says 13, but "
              "the record is 12 bytes long\n"
              "damaged.dic:361: the record of the reading \"い\" belongs to slot 4 (い), but the "
              "header files it under slot 2 (あ)\n"
              "damaged.dic:380: 1 byte follows the terminator byte\n"
              "damaged.dic: invalid, 4 problems\n");
    EXPECT_EQ(run.err, "");
}

TEST(TamadicCheck, TellsUnreadableFilesFromInvalidOnes) {
    const WorkingFolder folder("tama-tool-check-status");
    tama::testing::WriteFile("short.dic", Bytes(10, 0));
    tama::testing::WriteFile("one.dic", Bytes(1, 0));
    tama::testing::WriteFile("large.dic", Bytes(340 + 2000001, 0));
    // A file far past the limit is read only up to it.
    { std::ofstream("huge.dic"); }
    // 4 GiB are 4,294,967,296 bytes, and without the 340 of the header the body has the 4294966956
    // of the message. It takes no disk space.
    std::filesystem::resize_file("huge.dic", std::uintmax_t{4} << 30);
    const Bytes slotFull = DictionaryFileBytes(tama::testing::ManyEmptyWords(32768, 40000));
    tama::testing::WriteFile("slot.dic", slotFull);
    // Index 32767 is the 32,768th word, the first one too many, and 340 turns its place in the
    // body into one in the file.
    const std::string slotAt = std::to_string(340 + ReadDictionary(slotFull).words.at(32767).start);
    std::filesystem::create_directory("folder.dic");
    ASSERT_EQ(::mkfifo("fifo.dic", 0600), 0);
    tama::testing::BindSocket("socket.dic");
    struct Case {
        std::string args;
        int status;
        std::string out;
        std::string errStart;
    };
    // A file that breaks the format is a finding, told on standard output with status 1. One that
    // cannot be read at all is trouble: status 2, a message on standard error and no output.
    const Case cases[] = {
        {"check short.dic", 1,
         "short.dic:0: the file is 10 bytes long, shorter than the 340-byte header\n"
         "short.dic: invalid, 1 problem\n",
         ""},
        {"check one.dic", 1,
         "one.dic:0: the file is 1 byte long, shorter than the 340-byte header\n"
         "one.dic: invalid, 1 problem\n",
         ""},
        {"check large.dic", 1,
         "large.dic:2000340: the body is 2000001 bytes long; the editor reads at most 2000000\n"
         "large.dic: invalid, 1 problem\n",
         ""},
        {"check huge.dic", 1,
         "huge.dic:2000340: the body is 4294966956 bytes long; the editor reads at most "
         "2000000\n"
         "huge.dic: invalid, 1 problem\n",
         ""},
        {"check slot.dic", 1,
         "slot.dic:" + slotAt +
             ": slot 2 (あ) holds more than 32767 entries, the most the editor takes under one "
             "slot; this word would be the 32768th\n"
             "slot.dic: invalid, 1 problem\n",
         ""},
        {"check missing.dic", 2, "", "tamadic: cannot read missing.dic: No such file"},
        {"check folder.dic", 2, "", "tamadic: cannot read folder.dic: it is not a regular file"},
        {"check fifo.dic", 2, "", "tamadic: cannot read fifo.dic: it is not a regular file"},
        {"check socket.dic", 2, "", "tamadic: cannot read socket.dic: it is not a regular file"},
        {"check", 2, "", "tamadic: no dictionary file given\nUsage:"},
        {"check --encoding utf-8 short.dic", 2, "", "tamadic: unknown option --encoding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = Tamadic(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
        // An empty errStart would match whatever was printed, so the cases that expect silence
        // need a comparison of their own.
        if (c.errStart.empty()) {
            EXPECT_EQ(run.err, "");
        }
    }
}

}  // namespace
}  // namespace tama
