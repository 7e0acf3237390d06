// tamadic lookup, add and remove against what the editor's own model makes of the same file.

#include "tools/tamadic_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/unicode_text.h"
#include "editor/model/dictionary_loader.h"
#include "editor/model/dictionary_saver.h"
#include "testing/program_run.h"
#include "testing/slow_flush.h"
#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;
using tama::testing::DictionaryFileBytes;
using tama::testing::ReadFile;
using tama::testing::WorkingFolder;
using tama::testing::WriteFile;
using ToolRun = tama::testing::ProgramRun;

// The arguments are one command line read by a shell, which is why cases can hold '' for an empty
// argument and $(printf ...) for a line break. Names in it are relative to the test's working
// folder.
ToolRun Tamadic(const std::string& args) { return tama::testing::RunProgram(TAMADIC_PATH, args); }

// The loader needs a report to call; these tests have no use for its progress.
class NoLoadReport final : public editor::LoadReport {
  public:
    void BodyRead(std::int32_t, std::int32_t) override {}
    void RecordParsed(std::int32_t, std::int32_t) override {}
};

// The file the editor saves after it opens file and change is made to its list.
Bytes EditorMakes(const std::string& file,
                  const std::function<void(editor::EditorDictionary&)>& change) {
    // Works on the current folder and overwrites editor.dic there, so the caller needs a
    // WorkingFolder. It must run before the tool changes file, as both have to start from the same
    // bytes.
    NoLoadReport report;
    editor::LoadResult loaded = editor::LoadDictionaryFile(file, report);
    EXPECT_EQ(loaded.status, editor::LoadResult::Status::Loaded);
    change(loaded.dictionary);
    // The list is saved under another name than the one it was loaded from, so an empty identity
    // is passed instead of the loaded one.
    const editor::SaveOutcome saved =
        editor::SaveDictionary(loaded.dictionary, "editor.dic", {}, nullptr, nullptr);
    EXPECT_EQ(saved.status, editor::SaveOutcome::Status::Saved);
    return ReadFile("editor.dic");
}

// Six entries, two to a reading, so their indices run from 0 (愛) to 5 (the word with a tab). The
// remove test names entries by these indices, and a change here has to be carried over to them.
// ＡＢＣ is there for the folding of full-width letters, and the tab for the escape in the output.
const std::vector<ReadingGroup> kGroups = {
    {u"あい", {u"愛", u"藍"}},
    {u"あお", {u"青", u"ＡＢＣ"}},
    {u"かい", {u"貝", u"a\tb"}},
};

// Runs the built program and compares all it prints, so the order of the entries and the escapes
// are tested along with the matching.
TEST(TamadicLookup, FindsReadingsAndWordsAsTheEditorsSearchFoldsThem) {
    const WorkingFolder folder("tama-tool-lookup");
    WriteFile("D.DIC", DictionaryFileBytes(kGroups));
    struct Case {
        const char* args;
        int status;
        std::string out;
    };
    // The first three patterns are one reading in hiragana, katakana and half-width kana and must
    // give the same result. い finds nothing as a beginning, but with --contains it matches inside
    // あい and かい. The last かい line shows the tab as the two characters \t.
    const Case cases[] = {
        {"lookup D.DIC あい", 0, "あい\t愛\nあい\t藍\n"},
        {"lookup D.DIC アイ", 0, "あい\t愛\nあい\t藍\n"},
        {"lookup D.DIC ｱｲ", 0, "あい\t愛\nあい\t藍\n"},
        {"lookup D.DIC い", 1, ""},
        {"lookup --contains D.DIC い", 0, "あい\t愛\nあい\t藍\nかい\t貝\nかい\ta\\tb\n"},
        {"lookup -c -r D.DIC い", 0, "あい\t愛\nあい\t藍\nかい\t貝\nかい\ta\\tb\n"},
        {"lookup --word D.DIC 青", 0, "あお\t青\n"},
        {"lookup --reading D.DIC 青", 1, ""},
        // A word found by its folded form, and in the list's order among the readings' hits.
        {"lookup D.DIC ab", 0, "あお\tＡＢＣ\n"},
        {"lookup D.DIC a", 0, "あお\tＡＢＣ\nかい\ta\\tb\n"},
        {"lookup D.DIC ん", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = Tamadic(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
    struct Trouble {
        const char* args;
        const char* err;
    };
    // Only the beginning of standard error is given here, because a usage error is followed by the
    // usage line.
    const Trouble troubles[] = {
        {"lookup D.DIC", "tamadic: no pattern given\n"},
        {"lookup D.DIC ''", "tamadic: the pattern is empty\n"},
        {"lookup -r -w D.DIC あ", "tamadic: --reading and --word cannot go together\n"},
        {"lookup gone.DIC あ", "tamadic: cannot read gone.DIC: No such file or directory\n"},
        {"lookup short.DIC あ",
         "tamadic: cannot read short.DIC: it is shorter than the 340-byte header; the editor "
         "would refuse it too\n"},
    };
    // Ten bytes cannot hold the 340-byte header, so this file reaches the message that blames the
    // contents. gone.DIC is never made and gets the system's own text instead.
    WriteFile("short.DIC", Bytes(10, 0));
    for (const Trouble& t : troubles) {
        SCOPED_TRACE(t.args);
        const ToolRun run = Tamadic(t.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // rfind from position 0 can match at the start only, so this asks whether the output
        // begins with the expected text.
        EXPECT_EQ(run.err.rfind(t.err, 0), 0u) << run.err;
    }
}

// The editor warns at Open of a file that does not keep to the format; the commands that
// read it as the editor opens it say so too, instead of changing or showing it silently.
TEST(TamadicEdit, WarnsOfAFileThatDoesNotKeepToTheFormat) {
    const WorkingFolder folder("tama-tool-edit-damaged");
    // Two valid slots to start from; the copy below damages the header alone and leaves the
    // records whole. Each header entry takes 4 bytes, so slot 4's stands at byte 4 * 4 = 16, the
    // offset that the warning names.
    Bytes damaged = DictionaryFileBytes({{u"あ", {u"亜"}}, {u"い", {u"胃"}}});
    // Slot 4 (い) lists slot 2's (あ) first record: its records stand under あ.
    std::copy_n(damaged.begin() + 2 * 4, 4, damaged.begin() + 4 * 4);
    const std::string warning =
        "tamadic: D.DIC does not keep to the format in 2 places (tamadic check lists them), "
        "the first at byte 16: the header entry of slot 4 (い) holds 0, not past the entry of "
        "slot 2 (あ); the slots' records must follow one another in slot order; it is taken as "
        "the editor opens it\n";
    // One command for each caller of LoadForCommand. The two that edit run with -n, so the warning
    // is tested without a save.
    for (const char* args : {"lookup D.DIC あ", "add -n D.DIC う 鵜", "remove -n D.DIC あ 亜"}) {
        SCOPED_TRACE(args);
        WriteFile("D.DIC", damaged);
        const ToolRun run = Tamadic(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out, "");
        // Compared in full: the warning must be the only thing on standard error, while the
        // command still succeeds and prints its result.
        EXPECT_EQ(run.err, warning);
    }
}

// Each case runs twice on the same original, first with -n and then for real. The printed lines
// must be equal both times, and the file must end up byte for byte as the editor's model would
// have saved it.
TEST(TamadicAdd, AddsAsTheEditorAddsAndSaves) {
    const WorkingFolder folder("tama-tool-add");
    const Bytes original = DictionaryFileBytes(kGroups);
    // The longest reading that the filter keeps. The case that uses it passes 18 characters, these
    // 16 and then ちつ, and expects the last two to be dropped.
    const std::u16string sixteen = u"あいうえおかきくけこさしすせそた";
    struct Case {
        const char* args;
        std::string out;
        std::function<void(editor::EditorDictionary&)> change;
    };
    // Each change adds its words in the reverse of the order on the command line, because AddEntry
    // puts a new word in front of the others: 哀 and then 逢 leaves 逢 first.
    const Case cases[] = {
        // The given words first among the reading's, in the given order.
        {"add D.DIC あい 逢 哀", "+あい\t逢\n+あい\t哀\n",
         [](editor::EditorDictionary& d) {
             d.AddEntry(u"あい", u"哀");
             d.AddEntry(u"あい", u"逢");
         }},
        // The reading through the reading filter, a word held already left in its place.
        {"add D.DIC ｶｲabc１ 藍 貝", "+かい\t藍\n",
         [](editor::EditorDictionary& d) { d.AddEntry(u"かい", u"藍"); }},
        {"add D.DIC あいうえおかきくけこさしすせそたちつ 語",
         "+" + tama::ToUtf8(sixteen) + "\t語\n",
         [&](editor::EditorDictionary& d) { d.AddEntry(sixteen, u"語"); }},
        // The word cut to 32 bytes, a character the file cannot hold as "?".
        {"add D.DIC ヴ 0123456789012345678901234567890123456789 ☃",
         "+ヴ\t01234567890123456789012345678901\n+ヴ\t?\n",
         [](editor::EditorDictionary& d) {
             d.AddEntry(u"ヴ", u"?");
             d.AddEntry(u"ヴ", u"01234567890123456789012345678901");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        WriteFile("D.DIC", original);
        // Made while D.DIC still has its original bytes, before either run of the tool.
        const Bytes expected = EditorMakes("D.DIC", c.change);
        // Puts "add -n" in place of the three letters of "add" at the start, so both runs share
        // one case.
        ToolRun run = Tamadic(std::string(c.args).replace(0, 3, "add -n"));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        // The dry run has printed its lines as if it had worked, yet must have left the file
        // alone.
        EXPECT_EQ(ReadFile("D.DIC"), original);
        run = Tamadic(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(ReadFile("D.DIC"), expected);
    }
}

// Covers the ways add ends without a write: every word held already (status 1), and refused input
// or a full slot (status 2).
TEST(TamadicAdd, ChangesNothingWhenThereIsNothingToAddOrNoRoom) {
    const WorkingFolder folder("tama-tool-add-nothing");
    const Bytes original = DictionaryFileBytes(kGroups);
    WriteFile("D.DIC", original);
    // Slot 2 (あ) full: 32,767 entries in 128 records of 255 words and one of 127.
    std::vector<ReadingGroup> full;
    // 129 records: 128 * 255 = 32640 words, and the last record's 127 bring the slot to exactly
    // 32767. One entry fewer would leave room and the refusal below would not come.
    for (int r = 0; r <= 128; ++r) {
        ReadingGroup group{u"あ", {}};
        // Two more characters make each reading different, and rising with r, while the leading あ
        // keeps them all in one slot. r = 127 gives the steps 1 and 63, r = 128 gives 2 and 0.
        group.reading += static_cast<char16_t>(u'ぁ' + r / 64);
        group.reading += static_cast<char16_t>(u'ぁ' + r % 64);
        for (int w = 0; w < (r < 128 ? 255 : 127); ++w) {
            // The numbers as text are enough to make the words within a record differ.
            const std::string digits = std::to_string(w);
            group.words.emplace_back(digits.begin(), digits.end());
        }
        full.push_back(std::move(group));
    }
    const Bytes fullSlot = DictionaryFileBytes(full);
    WriteFile("FULL.DIC", fullSlot);
    struct Case {
        const char* args;
        int status;
        const char* err;
    };
    // Both words of the first case are held already, so each gets its own line and the status is
    // 1, not 2. In the second, the filter drops all of abc, and the message quotes the reading as
    // it was given.
    const Case cases[] = {
        {"add D.DIC あい 愛 藍", 1,
         "tamadic: D.DIC holds the reading \"あい\" with the word \"愛\" already\n"
         "tamadic: D.DIC holds the reading \"あい\" with the word \"藍\" already\n"},
        {"add D.DIC abc 愛", 2, "tamadic: the reading \"abc\" keeps nothing through"},
        {"add D.DIC あ ''", 2, "tamadic: a word is empty\n"},
        // A line break or a tab, which the word box cannot take and a dump could not split back.
        {"add D.DIC あ \"$(printf '愛\\n藍')\"", 2, "tamadic: the word \"愛"},
        {"add D.DIC あ \"$(printf '愛\\t藍')\"", 2, "tamadic: the word \"愛"},
        {"add D.DIC あ", 2, "tamadic: no word given\n"},
        {"add FULL.DIC あ 新", 2,
         "tamadic: no room in FULL.DIC for the reading \"あ\" and the word \"新\": slot 2 (あ) "
         "holds 32767 entries at most; nothing was written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = Tamadic(c.args);
        EXPECT_EQ(run.status, c.status);
        // Standard output stays empty in every case, since lines are printed only for words that
        // are added.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    }
    // Checked once after all the cases, as none of them may have written to either file.
    EXPECT_EQ(ReadFile("D.DIC"), original);
    EXPECT_EQ(ReadFile("FULL.DIC"), fullSlot);
    // A slot with room left takes the word.
    EXPECT_EQ(Tamadic("add FULL.DIC か 新").status, 0);
}

// As in the add test, each case is tried with -n and then for real against the bytes the editor's
// model makes. The second half covers the runs that must remove nothing.
TEST(TamadicRemove, RemovesAsTheEditorDeletesAndSaves) {
    const WorkingFolder folder("tama-tool-remove");
    const Bytes original = DictionaryFileBytes(kGroups);
    struct Case {
        const char* args;
        std::string out;
        std::vector<std::int32_t> deleted;  // the entries the editor deletes, last first
    };
    // The third case gives its reading in katakana and its words in reverse, yet the lines come
    // out in the dictionary's order. In the last, the quotes carry a real tab to the program,
    // which matches it as it stands and prints it as an escape.
    const Case cases[] = {
        {"remove D.DIC あい 藍", "-あい\t藍\n", {1}},
        {"remove D.DIC あい", "-あい\t愛\n-あい\t藍\n", {1, 0}},
        {"remove D.DIC アオ ＡＢＣ 青", "-あお\t青\n-あお\tＡＢＣ\n", {3, 2}},
        {"remove D.DIC かい 'a\tb'", "-かい\ta\\tb\n", {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        WriteFile("D.DIC", original);
        const Bytes expected = EditorMakes("D.DIC", [&](editor::EditorDictionary& d) {
            // The indices are listed from the highest down, since each deletion moves the entries
            // after it forward. Deleting 0 before 1 would take away 青 instead of 藍.
            for (const std::int32_t i : c.deleted) d.DeleteEntry(i);
        });
        // Replaces the six letters of "remove", as the add test does with its three.
        ToolRun run = Tamadic(std::string(c.args).replace(0, 6, "remove -n"));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(ReadFile("D.DIC"), original);
        run = Tamadic(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(ReadFile("D.DIC"), expected);
    }

    WriteFile("D.DIC", original);
    // A single entry, so removing its reading would empty the dictionary, which the command
    // refuses.
    WriteFile("ONE.DIC", DictionaryFileBytes({{u"あ", {u"愛"}}}));
    struct Trouble {
        const char* args;
        int status;
        const char* err;
    };
    const Trouble troubles[] = {
        {"remove D.DIC ない", 1, "tamadic: D.DIC has no entry of the reading \"ない\"\n"},
        {"remove D.DIC あい 無", 1,
         "tamadic: D.DIC has no entry of the reading \"あい\" with the word \"無\"\n"},
        {"remove ONE.DIC あ", 2,
         "tamadic: cannot remove every entry of ONE.DIC: a dictionary holds one at least; "
         "nothing was written\n"},
    };
    for (const Trouble& t : troubles) {
        SCOPED_TRACE(t.args);
        const ToolRun run = Tamadic(t.args);
        EXPECT_EQ(run.status, t.status);
        EXPECT_EQ(run.out, "");
        // Compared in full, unlike in the add test: none of these messages is followed by a usage
        // line.
        EXPECT_EQ(run.err, t.err);
    }
    EXPECT_EQ(ReadFile("D.DIC"), original);
}

// A file that its owner may only read must be refused and kept, with the reason on standard error
// and no +か line on standard output, although the word itself had been added in memory.
TEST(TamadicAdd, WritesThroughTheSafeWriterOnly) {
    const WorkingFolder folder("tama-tool-add-writer");
    const Bytes original = DictionaryFileBytes(kGroups);
    WriteFile("R.DIC", original);
    // Replaces the whole set of permissions, leaving only the owner's right to read.
    std::filesystem::permissions("R.DIC", std::filesystem::perms::owner_read);
    const ToolRun run = Tamadic("add R.DIC か 可");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "tamadic: cannot replace R.DIC: the file is read-only; the old file is left as it "
              "was\n");
    EXPECT_EQ(ReadFile("R.DIC"), original);
}

// Another program writes the file while add writes the new one: add leaves that program's
// file as it is, as Save does.
TEST(TamadicAdd, LeavesAFileAnotherProgramChangedMeanwhile) {
    const WorkingFolder folder("tama-tool-add-outside");
    WriteFile("D.DIC", DictionaryFileBytes(kGroups));
    const Bytes theirs = DictionaryFileBytes({{u"か", {u"他"}}});
    // Its function puts the other program's file in place while add is flushing the new one, which
    // is after the load and before the replacement.
    tama::testing::SlowFlush flush([&] {
        WriteFile("D.DIC", theirs);
        return 0;
    });
    // Called directly and not through Tamadic, because the SlowFlush object acts within this
    // process and would not reach a separate program.
    EXPECT_EQ(tama::tool::Add({"D.DIC", "か", "可"}), 2);
    // Shows that a flush of a regular file did pass through the hook, so the change really came in
    // the middle of the save.
    EXPECT_GE(flush.regularFiles(), 1);
    // The other program's entry alone is left: neither the added 可 nor the original groups may
    // come back over it.
    EXPECT_EQ(ReadFile("D.DIC"), theirs);
}

}  // namespace
}  // namespace tama
