#include "converter/engine/formatted_source.h"

namespace tama {

TableReading::Result FormattedSource::Read(TableReading& table, const std::string& fileName) {
    const OwnLinesFirst first = DecideOwnLinesFirst(fileName, choice_);
    switch (first.way) {
        case OwnLinesFirst::Way::OurOwnLines:
            return table.ReadFile(fileName);
        case OwnLinesFirst::Way::NotText:
            table.StartFile(fileName);
            table.FileUnreadable(fileName, first.error);
            return TableReading::Result::Read;
        case OwnLinesFirst::Way::Formatted:
            break;
    }
    return Take(table, fileName, ReadFormattedDictionaryFile(fileName, first.readAs), -1, true);
}

TableReading::Result FormattedSource::ReadStream(TableReading& table, const std::string& name,
                                                 int descriptor) {
    if (NamesOurOwnLines(choice_)) return table.ReadFile(name, descriptor);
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
