#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "core/dictionary_file.h"
#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;
using tama::testing::DictionaryFileBytes;
using tama::testing::ReadFile;
using tama::testing::WorkingFolder;

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

std::string ReadText(const char* path) {
    const Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

ToolRun Tamadic(const std::string& args) {
    const std::string command =
        std::string("'") + TAMADIC_PATH + "' " + args + " >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText("out.txt"), ReadText("err.txt")};
    std::filesystem::remove("out.txt");
    std::filesystem::remove("err.txt");
    return run;
}

TEST(Tamadic, BuildsTheDictionaryAndPrintsTheCounts) {
    const WorkingFolder folder("tama-tool-build");
    folder.Write("b.u", u"か 蚊\nあ 愛\n");
    folder.Write("a.u", u"あ 藍\n");

    ToolRun run = Tamadic("build b.u a.u");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "TAMA.DIC: 2 readings, 3 words\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile("TAMA.DIC"),
              DictionaryFileBytes({{u"あ", {u"愛", u"藍"}}, {u"か", {u"蚊"}}}));

    run = Tamadic("build -o other.dic a.u");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "other.dic: 1 readings, 1 words\n");
    EXPECT_EQ(ReadFile("other.dic"), DictionaryFileBytes({{u"あ", {u"藍"}}}));
}

TEST(Tamadic, WarnsWithTheFileAndLineOfEachLineItCannotStore) {
    const WorkingFolder folder("tama-tool-warn");
    folder.Write("a.u", u"あ 愛\nカナ 仮名\nい é\n");
    const ToolRun run = Tamadic("build a.u");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        run.err,
        "a.u:2: the reading \"カナ\" does not begin with a hiragana, \"ヴ\" or a full-width "
        "symbol; the "
        "line is left out\n"
        "a.u:3: the character U+00E9 (é) has no code page 932 form and is written as \"?\"\n");
    EXPECT_EQ(ReadFile("TAMA.DIC"), DictionaryFileBytes({{u"あ", {u"愛"}}, {u"い", {u"?"}}}));
}

TEST(Tamadic, ExitsWithTheStatusOfWhatHappened) {
    const WorkingFolder folder("tama-tool-status");
    folder.Write("good.u", u"あ 愛\n");
    folder.Write("blank.u", u"  \n");
    folder.Write("huge.u", u"あ " + std::u16string(40000, u'愛') + u"\nい 胃\n");
    struct Case {
        std::string args;
        int status;
        std::string errStart;
        bool written;
    };
    const Case cases[] = {
        {"build blank.u", 1,
         "tamadic: no line gave a reading (0 readings, 0 words); nothing was written", false},
        {"build gone.u good.u", 2,
         "tamadic: cannot read gone.u: No such file or directory; it is left out", true},
        {"build huge.u", 2,
         "tamadic: the dictionary cannot be built: the record of the reading \"あ\" is 80007",
         false},
        {"build -o missing/x.dic good.u", 2, "tamadic: cannot create a file beside missing/x.dic",
         false},
        {"", 2, "tamadic: no command given\nUsage:", false},
        {"build", 2, "tamadic: no text dictionary given", false},
        {"build -o", 2, "tamadic: -o needs a file name", false},
        {"build --frobnicate good.u", 2, "tamadic: unknown option --frobnicate", false},
        {"convert good.u", 2, "tamadic: unknown command convert", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::filesystem::remove("TAMA.DIC");
        const ToolRun run = Tamadic(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
        EXPECT_EQ(std::filesystem::exists("TAMA.DIC"), c.written);
    }
}

TEST(Tamadic, LeavesTheOldDictionaryWhenNothingIsWritten) {
    const WorkingFolder folder("tama-tool-keep");
    tama::testing::WriteFile("TAMA.DIC", Bytes{1, 2, 3});
    folder.Write("blank.u", u"\n");
    EXPECT_EQ(Tamadic("build blank.u").status, 1);
    EXPECT_EQ(ReadFile("TAMA.DIC"), (Bytes{1, 2, 3}));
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
    EXPECT_NE(run.err.find("; the old file is left as it was\n"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile("ro.dic"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);
}

TEST(Tamadic, StopsOnCtrlCAndLeavesTheOldDictionary) {
    // The input comes through a pipe, so the interrupt surely arrives while the file is read.
    const WorkingFolder folder("tama-tool-interrupt");
    tama::testing::WriteFile("TAMA.DIC", Bytes{1, 2, 3});
    ASSERT_EQ(::mkfifo("pipe.u", 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        ::execl(TAMADIC_PATH, "tamadic", "build", "pipe.u", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const int pipe = ::open("pipe.u", O_WRONLY);  // returns once tamadic has opened it
    ASSERT_GE(pipe, 0);
    ::kill(child, SIGINT);
    const Bytes lines = tama::testing::EucJp(u"あ 愛\nい 胃\n");
    ASSERT_EQ(::write(pipe, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(pipe);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(ReadText("err.txt"), "tamadic: interrupted; nothing was written\n");
    EXPECT_EQ(ReadFile("TAMA.DIC"), (Bytes{1, 2, 3}));
    std::filesystem::remove("pipe.u");
    std::filesystem::remove("err.txt");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST(Tamadic, ExplainsItself) {
    const WorkingFolder folder("tama-tool-help");
    for (const char* args : {"--help", "build --help"}) {
        const ToolRun run = Tamadic(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("tamadic build [-o OUT] FILE..."), std::string::npos) << run.out;
    }
    EXPECT_NE(Tamadic("build --help").out.find("Exit status"), std::string::npos);
}

}  // namespace
}  // namespace tama
