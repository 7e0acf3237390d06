/*
 * Exports a loaded dictionary to other text forms and checks the result in two ways. The first
 * test converts each export back into a dictionary file and compares it with the original bytes;
 * the second checks which warning each form gives for words it can't carry. Both write a
 * dictionary file and load it first, with report classes that ignore progress.
 */
#include "editor/model/format_export.h"

#include <gtest/gtest.h>

#include "converter/engine/formatted_source.h"
#include "editor/model/dictionary_loader.h"
#include "editor/model/dictionary_saver.h"
#include "testing/quiet_report.h"
#include "testing/text_fixtures.h"

namespace tama::editor {
namespace {

using tama::testing::Bytes;
using tama::testing::DictionaryFileBytes;
using tama::testing::ReadFile;
using tama::testing::WorkingFolder;
using tama::testing::WriteFile;

class SilentLoad final : public LoadReport {
  public:
    void BodyRead(std::int32_t, std::int32_t) override {}
    void RecordParsed(std::int32_t, std::int32_t) override {}
};

class NoFormatReport final : public FormatReport {
  public:
    void FormatRead(const std::string&, const FormattedFileRead&) override {}
};

TEST(ExportOtherForm, WritesWhatTamadicBuildsBackToWhatSaveWrites) {
    const WorkingFolder folder("tama-editor-other-forms");
    // The words of "あい" test order and escaping: "/" and ";" separate candidates and notes in an
    // SKK dictionary, so "a/b;c" can't be written there as it stands.
    WriteFile("a.dic", DictionaryFileBytes({{u"、", {u"，"}},
                                            {u"あい", {u"愛", u"a/b;c", u"\"q\""}},
                                            {u"か", {u"蚊"}},
                                            {u"ヴ", {u"ヴ"}}}));
    SilentLoad load;
    LoadResult loaded = LoadDictionaryFile("a.dic", load);
    // Stops the test here if loading failed, since the export below needs the loaded entries.
    ASSERT_EQ(loaded.status, LoadResult::Status::Loaded);
    const EditorDictionary& dictionary = loaded.dictionary;
    for (const OtherForm form : {OtherForm::WindowsUserDictionary, OtherForm::Skk}) {
        SCOPED_TRACE(static_cast<int>(form));
        const FormatWrite written = ExportOtherForm(dictionary, form);
        EXPECT_TRUE(written.warnings.empty());
        WriteFile("export.txt", Bytes(written.bytes.begin(), written.bytes.end()));
        tama::testing::QuietReport report;
        NoFormatReport formats;
        FormattedSource source({}, formats);
        ConvertDictionaries({"export.txt"}, report, "back.dic", source);
        // Comparing whole files also catches a changed order of words or entries, which a
        // comparison of sets would miss.
        EXPECT_EQ(ReadFile("back.dic"), ReadFile("a.dic"));
    }
    // The optional last argument ends up as the final column: a tab, 人名 and a carriage return in
    // little-endian UTF-16, where 人 (U+4EBA) is BA 4E. The length 8 is given because the text
    // contains zero bytes.
    EXPECT_NE(ExportOtherForm(dictionary, OtherForm::WindowsUserDictionary, u"人名")
                  .bytes.find(std::string("\t\0\xBA\x4E\x0D\x54\r\0", 8)),
              std::string::npos);
}

TEST(ExportOtherForm, NumbersItsWarningsByTheEntrysLine) {
    const WorkingFolder folder("tama-editor-other-forms-warn");
    WriteFile("odd.dic", tama::testing::DictionaryWithWordsTextCannotCarry());
    SilentLoad load;
    LoadResult loaded = LoadDictionaryFile("odd.dic", load);
    ASSERT_EQ(loaded.status, LoadResult::Status::Loaded);
    const FormatWrite tsv = ExportOtherForm(loaded.dictionary, OtherForm::WindowsUserDictionary);
    // Must hold before the first warning is read, as indexing an empty list would be undefined.
    ASSERT_EQ(tsv.warnings.size(), 1u);
    EXPECT_EQ(tsv.warnings[0].kind, FormatWriteWarning::Kind::LeftOut);
    EXPECT_EQ(tsv.warnings[0].at, 2);
    // The same dictionary gives one warning in each form, but of a different kind and for a
    // different line: 2 is left out above, while 1 is unencodable here.
    const FormatWrite skk = ExportOtherForm(loaded.dictionary, OtherForm::Skk);
    ASSERT_EQ(skk.warnings.size(), 1u);
    EXPECT_EQ(skk.warnings[0].kind, FormatWriteWarning::Kind::Unencodable);
    EXPECT_EQ(skk.warnings[0].at, 1);
}

}  // namespace
}  // namespace tama::editor
