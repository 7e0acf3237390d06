#include "converter/engine/formatted_source.h"

namespace tama {

bool FormattedSource::ReadsAsOurs() const {
    return choice_.format == TextFormat::Tama && !choice_.foldKana &&
           (!choice_.encoding || *choice_.encoding == CharacterEncoding::EucJp);
}

TableReading::Result FormattedSource::Read(TableReading& table, const std::string& fileName) {
    // Named as ours in EUC-JP: read exactly as a run without a source reads it.
    if (ReadsAsOurs()) return table.ReadFile(fileName);
    FormattedFileRead read = ReadFormattedDictionaryFile(fileName, choice_);
    if (read.status == FormattedFileRead::Status::Unreadable) {
        table.StartFile(fileName);
        table.FileUnreadable(fileName, read.error);
        return TableReading::Result::Read;
    }
    return Take(table, fileName, std::move(read), -1);
}

TableReading::Result FormattedSource::ReadBytes(TableReading& table, const std::string& fileName,
                                                std::span<const std::uint8_t> bytes,
                                                int descriptor) {
    if (ReadsAsOurs()) return table.ReadFile(fileName, descriptor);
    return Take(table, fileName, ReadFormattedDictionary(bytes, choice_), descriptor);
}

TableReading::Result FormattedSource::Take(TableReading& table, const std::string& fileName,
                                           FormattedFileRead read, int descriptor) {
    report_.FormatRead(fileName, read);
    if (ReadsAsOurOwnLines(read, choice_)) {
        read = FormattedFileRead();  // its memory is the reader's now
        return table.ReadFile(fileName, descriptor);
    }
    table.StartFile(fileName);
    return table.TakeNumberedLines(read.LineCount(),
                                   [&read](std::size_t i) { return read.Line(i); });
}

}  // namespace tama
