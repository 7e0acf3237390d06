/*
 * Checks the text export of a dictionary list against two other results: the dump of the file the
 * list was loaded from, and the file Save would write. For the second, SaveBytes builds the file
 * straight from the list, while BuiltBack writes the exported text to disk, runs the converter on
 * it and reads the result back. Where the two files must differ, the tests expect the export to
 * name the difference and its line. Relative file names are used, so a WorkingFolder has to exist
 * before the helpers touch the disk.
 */
#include "editor/model/dictionary_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "converter/engine/conversion_engine.h"
#include "core/dictionary_reader.h"
#include "editor/model/dictionary_loader.h"
#include "editor/model/dictionary_saver.h"
#include "testing/file_fixtures.h"
#include "testing/quiet_report.h"
#include "testing/text_fixtures.h"

namespace tama::editor {
namespace {

using tama::testing::Bytes;
using tama::testing::DictionaryFileBytes;
using tama::testing::ReadFile;
using tama::testing::WorkingFolder;
using Kind = BuildBackDifference::Kind;

class SilentLoad final : public LoadReport {
  public:
    void BodyRead(std::int32_t, std::int32_t) override {}
    void RecordParsed(std::int32_t, std::int32_t) override {}
};

// Throws rather than asserting, because gtest's ASSERT macros work only in functions returning
// void. Just the status is looked at, so a file that loads with problems passes too.
EditorDictionary Load(const std::filesystem::path& path) {
    SilentLoad report;
    LoadResult loaded = LoadDictionaryFile(path, report);
    if (loaded.status != LoadResult::Status::Loaded) throw std::runtime_error("not loaded");
    return std::move(loaded.dictionary);
}

// What Save writes for the dictionary; empty when Save refuses it.
Bytes SaveBytes(const EditorDictionary& d) {
    const BuildResult built = BuildDictionaryForSave(d, nullptr);
    // An empty result stands for a refusal, so an equality check against a real file fails instead
    // of passing by chance.
    if (built.status != BuildResult::Status::Built) return {};
    Bytes bytes = EncodeIndexHeader(built.dictionary.header);
    bytes.insert(bytes.end(), built.dictionary.body.begin(), built.dictionary.body.end());
    return bytes;
}

// The converter's file of the EUC-JP export, as tamadic build writes it.
Bytes BuiltBack(const std::string& text, const std::string& name) {
    // The converter works on files, so the text goes in as name.u and the built dictionary is read
    // from name.dic.
    tama::testing::WriteFile(name + ".u", Bytes(text.begin(), text.end()));
    tama::testing::QuietReport report;
    ConvertDictionaries({name + ".u"}, report, name + ".dic");
    return ReadFile(name + ".dic");
}

// Words with blanks (after a tab), with a tab (after a blank) or a leading blank, an empty
// word, symbols of one initial out of code-unit order, extended and half-width characters.
const std::vector<ReadingGroup> kConverted = {
    {u"、ん", {u"読点ん"}},
    {u"、あ", {u"読点あ"}},
    {u"ー", {u"長音"}},
    {u"あ", {u"愛", u"藍", u"亜"}},
    {u"い", {u"x\ty"}},
    {u"う", {u""}},
    {u"え", {u" 前に空白"}},
    {u"か", {u"蚊 の 群れ"}},
    {u"き", {u"①", u"髙", u"～"}},
    {u"く", {u"ｶﾀｶﾅ"}},
    {u"ヴ", {u"ヴ"}},
};

TEST(ExportTextDictionary, GivesTheDumpOfAnUneditedLoadedFile) {
    const WorkingFolder folder("tama-export-dump");
    const Bytes file = DictionaryFileBytes(kConverted);
    tama::testing::WriteFile("a.dic", file);
    const EditorDictionary d = Load("a.dic");
    const DictionaryReading reading = ReadDictionary(file);
    for (const TextEncoding encoding : {TextEncoding::EucJp, TextEncoding::Utf8}) {
        const DictionaryExport exported = ExportTextDictionary(d, encoding);
        EXPECT_EQ(exported.text.text, DumpDictionary(file, reading, encoding).text);
        EXPECT_TRUE(exported.text.warnings.empty());
        EXPECT_TRUE(exported.differences.empty());
    }
    const std::string utf8 = ExportTextDictionary(d, TextEncoding::Utf8).text.text;
    // rfind with position 0 can match at the start alone, so this tests a prefix. It also pins
    // that 、ん stays before 、あ, as in the file, instead of being sorted.
    EXPECT_EQ(utf8.rfind("、ん\t読点ん\n、あ\t読点あ\nー\t長音\nあ\t愛\n", 0), 0u) << utf8;
}

TEST(ExportTextDictionary, WarnsAsTheDumpDoesAtTheLinesOfTheExport) {
    const WorkingFolder folder("tama-export-warn");
    const Bytes file = tama::testing::DictionaryWithWordsTextCannotCarry();
    tama::testing::WriteFile("w.dic", file);
    const EditorDictionary d = Load("w.dic");

    const DictionaryExport exported = ExportTextDictionary(d, TextEncoding::EucJp);
    const TextExport dump = DumpDictionary(file, ReadDictionary(file), TextEncoding::EucJp);
    EXPECT_EQ(exported.text.text, dump.text);
    const std::vector<TextExportWarning> warnings = {
        {TextExportWarning::Kind::Unencodable, 1, u"あ", u"\uFFFD", U'\uFFFD'},
        {TextExportWarning::Kind::NotSplitBack, 2, u"あ", u"a b\tc", 0},
    };
    EXPECT_EQ(exported.text.warnings, warnings);
    ASSERT_EQ(dump.warnings.size(), 2u);  // the same, at file offsets
    // 346 is the 340-byte header plus 6 bytes of the record: 2 of length, 2 for あ, its zero byte
    // and the word count. The first word takes 3 bytes with its zero, which puts the second at
    // 349.
    EXPECT_EQ(dump.warnings[0].at, 346);
    EXPECT_EQ(dump.warnings[1].at, 349);
}

// Mixes additions, deletions and a changed word, then expects three equal files: Save's, the one
// encoded from the groups, and the converter's from the exported text.
TEST(ExportTextDictionary, BuildsBackIntoTheFileSaveWritesAfterEdits) {
    const WorkingFolder folder("tama-export-roundtrip");
    tama::testing::WriteFile("a.dic", DictionaryFileBytes(kConverted));
    EditorDictionary d = Load("a.dic");
    d.AddEntry(u"あお", u"青");
    d.AddEntry(u"あ", u"阿");
    d.AddEntry(u"ん", u"運");
    d.AddEntry(u"ヴぃ", u"ヴィ");
    d.AddEntry(u"ぁ", u"小さなあ");
    d.DeleteEntry(d.AddEntry(u"か", u"課").position);
    d.DeleteEntry(0);  // "、ん": the symbol slot keeps only "、あ" and "ー"
    d.SetWord(d.AddEntry(u"さ", u"差").position, u"佐");

    const DictionaryExport exported = ExportTextDictionary(d, TextEncoding::EucJp);
    EXPECT_TRUE(exported.text.warnings.empty());
    EXPECT_TRUE(exported.differences.empty());
    const Bytes saved = SaveBytes(d);
    // The dictionary of the list's groups, whatever the builder Save and the converter share.
    EXPECT_EQ(saved, DictionaryFileBytes(FormReadingGroups(d)));
    EXPECT_EQ(BuiltBack(exported.text.text, "back"), saved);
}

// Each case makes a list whose export the converter turns into another file than Save's, and
// expects one difference: its kind, its line in the export, the reading, and the word where one is
// concerned.
TEST(ExportTextDictionary, NamesWhatTheConverterWouldMakeDifferently) {
    const WorkingFolder folder("tama-export-differences");
    struct Case {
        std::string name;
        std::function<EditorDictionary()> make;
        std::vector<BuildBackDifference> expected;
    };
    const std::vector<Case> cases = {
        {"symbols in code-unit order, not code page 932 order",
         [] {
             EditorDictionary d;
             d.AddEntry(u"、", u"読点");
             d.AddEntry(u"！", u"感嘆符");  // U+FF01, 0x8149
             d.AddEntry(u"ー", u"長音");    // U+30FC, 0x815B: before "！" in the list
             return d;
         },
         {{Kind::OutOfOrder, 3, u"！", {}}}},
        {"a correction that repeats a word",
         [] {
             EditorDictionary d;
             d.AddEntry(u"あ", u"愛");
             d.SetWord(d.AddEntry(u"あ", u"藍").position, u"愛");
             return d;
         },
         {{Kind::WordAgain, 2, u"あ", u"愛"}}},
        {"a reading in two runs",
         [] {
             EntryList entries;
             entries.push_back({u"ー", u"長音"});
             entries.push_back({u"、", u"読点"});
             SlotTable slots{};
             slots[0] = SlotInfo{0, 2};
             EditorDictionary d(std::move(entries), slots);
             d.AddEntry(u"、", u"句");  // in front of "ー"
             return d;
         },
         {{Kind::ReadingAgain, 3, u"、", {}}}},
        {"a reading with 102 words",
         [] {
             EditorDictionary d;
             // Counting up from U+4E00 makes 102 different words, so no repeated word is reported.
             // A record can hold 255 words, so Save has no trouble with them.
             for (int i = 0; i < 102; ++i)
                 d.AddEntry(u"あ", std::u16string(1, static_cast<char16_t>(0x4E00 + i)));
             return d;
         },
         {{Kind::TooManyWords, 102, u"あ", u"一"}}},  // added first, so it stands last
        {"a loaded reading without a slot",
         [] {
             EntryList entries;
             entries.push_back({u"ア", u"片仮名"});
             entries.push_back({u"あ", u"亜"});
             SlotTable slots{};
             slots[0] = SlotInfo{0, 1};
             slots[2] = SlotInfo{1, 1};
             return EditorDictionary(std::move(entries), slots);
         },
         {{Kind::NotStored, 2, u"ア", {}}}},  // Save puts it last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditorDictionary d = c.make();
        const DictionaryExport exported = ExportTextDictionary(d, TextEncoding::EucJp);
        EXPECT_EQ(exported.differences, c.expected);
        // Confirms that the named difference is a real one: the two files do differ.
        EXPECT_NE(BuiltBack(exported.text.text, "back"), SaveBytes(d));
    }
}

// The export's write: through the writer Save uses, never over the open dictionary.
TEST(WriteExportFile, WritesTheBytesAndRefusesTheOpenDictionaryUnderAnyName) {
    const WorkingFolder folder("tama-export-write");
    const auto dic = folder.path() / "OPEN.DIC";
    const Bytes file = DictionaryFileBytes({{u"あ", {u"亜"}}});
    tama::testing::WriteFile(dic, file);
    // Two more names for the same file. Comparing path strings would miss both, and writing
    // through either could overwrite the open dictionary.
    std::filesystem::create_hard_link(dic, folder.path() / "LINK.DIC");
    std::filesystem::create_symlink(dic, folder.path() / "SYM.DIC");
    const EditorDictionary d = Load(dic);
    // Loading sets no current file, so d stays a list without one for the later check, while this
    // copy is told it is open from dic.
    EditorDictionary named = d;
    named.SetCurrentFile(dic, u"OPEN.DIC");

    const auto out = folder.path() / "out.u";
    ExportOutcome written = WriteExportFile(named, out, "a\tb\n");
    EXPECT_EQ(written.status, ExportOutcome::Status::Written);
    EXPECT_EQ(ReadFile(out), (Bytes{'a', '\t', 'b', '\n'}));
    for (const char* name : {"OPEN.DIC", "LINK.DIC", "SYM.DIC", "./OPEN.DIC"}) {
        SCOPED_TRACE(name);
        const auto path = folder.path() / name;
        EXPECT_TRUE(IsOpenDictionary(named, path));
        EXPECT_EQ(WriteExportFile(named, path, "x\n").status,
                  ExportOutcome::Status::OpenDictionary);
        EXPECT_EQ(ReadFile(dic), file);
    }
    // A list with no file of its own refuses nothing.
    EXPECT_FALSE(IsOpenDictionary(d, dic));

    // A read-only file is refused by the writer, and stays as it was.
    std::filesystem::permissions(out, std::filesystem::perms::owner_read);
    const ExportOutcome failed = WriteExportFile(named, out, "c\n");
    EXPECT_EQ(failed.status, ExportOutcome::Status::Failed);
    EXPECT_FALSE(failed.write.ok());
    EXPECT_EQ(ReadFile(out), (Bytes{'a', '\t', 'b', '\n'}));
    std::filesystem::permissions(out, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace tama::editor
