#include "converter/engine/formatted_source.h"

namespace tama {

TableReading::Result FormattedSource::Read(TableReading& table, const std::string& fileName) {
    // Named as ours in EUC-JP: read exactly as a run without a source reads it.
    if (choice_.format == TextFormat::Tama && !choice_.foldKana &&
        (!choice_.encoding || *choice_.encoding == CharacterEncoding::EucJp))
        return table.ReadFile(fileName);
    FormattedFileRead read = ReadFormattedDictionaryFile(fileName, choice_);
    if (read.status == FormattedFileRead::Status::Unreadable) {
        table.StartFile(fileName);
        table.FileUnreadable(fileName, read.error);
        return TableReading::Result::Read;
    }
    report_.FormatRead(fileName, read);
    if (ReadsAsOurOwnLines(read, choice_)) {
        read = FormattedFileRead();  // its memory is the reader's now
        return table.ReadFile(fileName);
    }
    table.StartFile(fileName);
    return table.TakeNumberedLines(read.LineCount(),
                                   [&read](std::size_t i) { return read.Line(i); });
}

}  // namespace tama
