#pragma once

// Entries as text dictionary lines: one "reading<separator>word" line per entry, which the
// converter splits back into the same reading and word. tamadic dump writes a file's records
// through it and the editor's export its entry list, so both write the same lines.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary_reader.h"

namespace tama {

enum class TextEncoding { EucJp, Utf8 };

// Something a line could not carry as it stands. at tells where the text stands, as the
// caller numbers its texts (tamadic dump: the file offset of the text).
struct TextExportWarning {
    enum class Kind {
        Unencodable,   // character has no form in the encoding: written as "?"
        NotSplitBack,  // the line does not split back into the reading and the word (a line
                       // break in either, a blank or tab in the reading, both in the word)
    };
    Kind kind = Kind::Unencodable;
    std::int32_t at = 0;
    std::u16string reading;
    std::u16string word;
    char32_t character = 0;  // for Unencodable

    bool operator==(const TextExportWarning&) const = default;
};

struct TextExport {
    std::string text;  // the lines, each ended by a line feed
    std::vector<TextExportWarning> warnings;
};

// Writes lines one reading at a time. The separator is a tab, or a blank when the word holds a
// tab: SplitDictionaryLine keeps to the first separator it meets, so the word may then
// hold blanks or tabs but not both. EUC-JP is written through the table the converter decodes
// with, so every character of code page 932 comes back as itself.
class TextDictionaryWriter {
  public:
    explicit TextDictionaryWriter(TextEncoding encoding, std::size_t expectedBytes = 0);
    ~TextDictionaryWriter();
    TextDictionaryWriter(const TextDictionaryWriter&) = delete;
    TextDictionaryWriter& operator=(const TextDictionaryWriter&) = delete;

    // The reading of the lines that follow. It is encoded (and warned of) with its first word,
    // so a reading without words leaves no trace.
    void StartReading(std::u16string_view reading, std::int32_t at);
    // One line: the current reading, the separator and word.
    void AddWord(std::u16string_view word, std::int32_t at);

    // The lines and warnings so far; the writer is empty afterwards.
    TextExport Take();

  private:
    class EucJpEncoder;

    void AppendText(std::u16string_view text, std::string& out, std::int32_t at,
                    std::u16string_view word);

    std::unique_ptr<EucJpEncoder> encoder_;  // none for UTF-8
    std::u16string reading_;
    std::int32_t readingAt_ = 0;
    std::string readingBytes_;
    bool readingWritten_ = false;
    TextExport out_;
};

// A dictionary file's records in file order, as read by ReadDictionary, each word a line;
// warnings are at the file offsets of their texts.
TextExport DumpDictionary(std::span<const std::uint8_t> fileBytes, const DictionaryReading& reading,
                          TextEncoding encoding);

}  // namespace tama
