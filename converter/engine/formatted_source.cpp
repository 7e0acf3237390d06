#include "converter/engine/formatted_source.h"

#include "core/input_content.h"

namespace tama {

bool FormattedSource::ReadsAsOurs() const {
    return choice_.format == TextFormat::Tama && !choice_.foldKana &&
           (!choice_.encoding || *choice_.encoding == CharacterEncoding::EucJp);
}

TableReading::Result FormattedSource::Read(TableReading& table, const std::string& fileName) {
    FormatChoice choice = choice_;
    // Named as ours in EUC-JP: read exactly as a run without a source reads it, unless the
    // file is our binary dictionary or no text at all, which no line of it could be.
    if (ReadsAsOurs()) {
        const std::optional<InputLook> look = LookAtFile(fileName);
        if (!look || look->content == InputContent::Text) return table.ReadFile(fileName);
        if (look->content == InputContent::NotText) {
            table.StartFile(fileName);
            FileReadError error;
            error.kind = FileReadError::Kind::NotText;
            error.content = look->notText;
            table.FileUnreadable(fileName, error);
            return TableReading::Result::Read;
        }
        choice.format.reset();  // detected as the dictionary it is
    }
    return Take(table, fileName, ReadFormattedDictionaryFile(fileName, choice), -1, true);
}

TableReading::Result FormattedSource::ReadStream(TableReading& table, const std::string& name,
                                                 int descriptor) {
    if (ReadsAsOurs()) return table.ReadFile(name, descriptor);
    // A stream is read once, a part at a time: even our own lines are taken as this read split
    // them.
    return Take(table, name, ReadFormattedDictionaryDescriptor(descriptor, choice_), descriptor,
                false);
}

TableReading::Result FormattedSource::Take(TableReading& table, const std::string& fileName,
                                           FormattedFileRead read, int descriptor, bool reread) {
    if (read.status == FormattedFileRead::Status::Unreadable) {
        table.StartFile(fileName);
        table.FileUnreadable(fileName, read.error);
        return TableReading::Result::Read;
    }
    if (reread && ReadsAsOurOwnLines(read, choice_)) {
        report_.FormatRead(fileName, read);
        read = FormattedFileRead();  // its memory is the reader's now
        return table.ReadFile(fileName, descriptor);
    }
    // A part at a time, so that a large file never stands whole in memory. What it was read
    // as is told before its lines when it came in one part, else once all of it is read, with
    // all its counts.
    const bool toldFirst = read.Whole();
    if (toldFirst) report_.FormatRead(fileName, read);
    table.StartFile(fileName);
    TableReading::Result result = TableReading::Result::Read;
    do {
        result = table.TakeNumberedLines(read.LineCount(),
                                         [&read](std::size_t i) { return read.Line(i); });
    } while (result == TableReading::Result::Read && read.NextPart());
    if (read.status == FormattedFileRead::Status::Unreadable) {
        table.FileFailedPartWay(fileName, read.error);
        return result;
    }
    // A run refused or stopped part way has read only some of the file: its counts would
    // say less than the file holds.
    if (!toldFirst && read.Whole()) report_.FormatRead(fileName, read);
    return result;
}

}  // namespace tama
