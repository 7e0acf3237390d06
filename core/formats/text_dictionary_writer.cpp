/*
 * Turns readings and words into text lines of reading, separator, word and line feed, and gathers
 * warnings for what such a line cannot carry faithfully. StartReading sets the reading that the
 * AddWord calls after it share, and Take hands over the text and warnings gathered so far.
 * DumpDictionary makes these calls from the records of a dictionary already parsed. Text goes
 * through iconv when encoder_ is set and becomes UTF-8 when it is null.
 */
#include "core/formats/text_dictionary_writer.h"

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "core/formats/text_dictionary_line.h"
#include "core/legacy_text.h"
#include "core/unicode_text.h"

namespace tama {

// UTF-16 to EUC-JP through the table the converter decodes with. Opened once per writer.
class TextDictionaryWriter::EucJpEncoder {
  public:
    EucJpEncoder() : handle_(iconv_open("EUC-JP-MS", "UTF-16LE")) {
        // iconv_open reports failure as -1, not null. Throwing here means the destructor never
        // runs, so iconv_close gets only a real handle.
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot convert to EUC-JP-MS");
    }
    ~EucJpEncoder() { iconv_close(handle_); }
    // A copy would close the same handle twice.
    EucJpEncoder(const EucJpEncoder&) = delete;
    EucJpEncoder& operator=(const EucJpEncoder&) = delete;

    // Appends text's bytes to out, "?" for each character without a form; returns the first
    // such character.
    std::optional<char32_t> Append(std::u16string_view text, std::string& out) {
        std::optional<char32_t> missing;
        // Puts the converter back in its initial state, so nothing carries over from an earlier
        // text.
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
        std::size_t inLeft = text.size() * sizeof(char16_t);
        while (inLeft > 0) {
            const std::size_t start = out.size();
            out.resize(start + inLeft * 2 + 8);  // at most 3 bytes per character
            char* op = out.data() + start;
            std::size_t outLeft = out.size() - start;
            const std::size_t r = iconv(handle_, &in, &inLeft, &op, &outLeft);
            // Cuts off the part of the reserved room that iconv left unwritten.
            out.resize(out.size() - outLeft);
            if (r != static_cast<std::size_t>(-1)) break;
            // No form (or half a surrogate pair): one character becomes "?".
            const std::size_t done = text.size() - inLeft / sizeof(char16_t);
            // iconv leaves in and inLeft at the character it refused, so done is that character's
            // index in text.
            char32_t c = text[done];
            std::size_t units = 1;
            if (c >= 0xD800 && c <= 0xDBFF && done + 1 < text.size() && text[done + 1] >= 0xDC00 &&
                text[done + 1] <= 0xDFFF) {
                // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (text[done + 1] - 0xDC00);
                units = 2;
            }
            // Only the first is kept, so a text gives one warning however many "?" it gets.
            if (!missing) missing = c;
            out.push_back('?');
            in += units * sizeof(char16_t);
            inLeft -= units * sizeof(char16_t);
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        return missing;
    }

  private:
    iconv_t handle_;
};

namespace {

// Tells whether the line, split again, gives the same two fields. A line feed in either is refused
// first, since it would end the line early.
bool SplitsBack(std::u16string_view reading, std::u16string_view word, char16_t separator) {
    if (reading.find(u'\n') != std::u16string_view::npos ||
        word.find(u'\n') != std::u16string_view::npos)
        return false;
    std::u16string line(reading);
    line += separator;
    line += word;
    const DictionaryLine fields = SplitDictionaryLine(line);
    return fields.first == reading && fields.second == word;
}

}  // namespace

TextDictionaryWriter::TextDictionaryWriter(TextEncoding encoding, std::size_t expectedBytes) {
    if (encoding == TextEncoding::EucJp) encoder_ = std::make_unique<EucJpEncoder>();
    out_.text.reserve(expectedBytes);
}

TextDictionaryWriter::~TextDictionaryWriter() = default;

// UTF-8 has a form for every character; unpaired surrogates cannot come from code page 932.
void TextDictionaryWriter::AppendText(std::u16string_view text, std::string& out, std::int32_t at,
                                      std::u16string_view word) {
    if (!encoder_) {
        out += ToUtf8(text);
        return;
    }
    // When the reading itself is encoded, word is empty, which tells its warning from a word's.
    if (const std::optional<char32_t> c = encoder_->Append(text, out)) {
        out_.warnings.push_back(
            {TextExportWarning::Kind::Unencodable, at, reading_, std::u16string(word), *c});
    }
}

void TextDictionaryWriter::StartReading(std::u16string_view reading, std::int32_t at) {
    reading_.assign(reading);
    readingAt_ = at;
    readingWritten_ = false;
}

void TextDictionaryWriter::AddWord(std::u16string_view word, std::int32_t at) {
    // The reading is encoded at its first word and its bytes reused for the rest: it is warned
    // about once, and a reading without words leaves no line and no warning.
    if (!readingWritten_) {
        readingBytes_.clear();
        AppendText(reading_, readingBytes_, readingAt_, {});
        readingWritten_ = true;
    }
    // A word that holds a tab is set off by a space instead.
    const char16_t separator = word.find(u'\t') == std::u16string_view::npos ? u'\t' : u' ';
    if (!SplitsBack(reading_, word, separator)) {
        // The line is still written; the warning only reports it.
        out_.warnings.push_back(
            {TextExportWarning::Kind::NotSplitBack, at, reading_, std::u16string(word), 0});
    }
    out_.text += readingBytes_;
    out_.text += static_cast<char>(separator);
    AppendText(word, out_.text, at, word);
    out_.text += '\n';
}

TextExport TextDictionaryWriter::Take() {
    TextExport taken = std::move(out_);
    // A moved-from object's content is unspecified, so a fresh one is put in its place.
    out_ = TextExport{};
    return taken;
}

TextExport DumpDictionary(std::span<const std::uint8_t> fileBytes, const DictionaryReading& reading,
                          TextEncoding encoding) {
    TextDictionaryWriter writer(encoding, static_cast<std::size_t>(reading.bodyLength) * 2);
    const auto offsetOf = [](BodyRange range) {
        // Ranges count from the start of the body; adding the header's size gives the offset in
        // the file that warnings report.
        return static_cast<std::int32_t>(kHeaderBytes) + range.start;
    };
    for (const RecordReading& record : reading.records) {
        writer.StartReading(FromLegacyBytes(BodyBytes(fileBytes, record.reading)),
                            offsetOf(record.reading));
        for (int w = 0; w < record.count; ++w) {
            // A record's words lie side by side: firstWord 5 and count 3 take words 5, 6 and 7.
            const BodyRange range = reading.words[static_cast<std::size_t>(record.firstWord) +
                                                  static_cast<std::size_t>(w)];
            writer.AddWord(FromLegacyBytes(BodyBytes(fileBytes, range)), offsetOf(range));
        }
    }
    return writer.Take();
}

}  // namespace tama
