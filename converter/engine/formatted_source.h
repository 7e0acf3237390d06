#pragma once

// The converter's files read in any input method's format: a DictionarySource that reads each
// file as a FormatChoice names it, our own lines in EUC-JP by the converter's own reader.

#include <string>

#include "converter/engine/table_reading.h"
#include "core/formats/formatted_dictionary.h"

namespace tama {

// Told what each file was read as, with its problems and counts, before its lines are taken.
class FormatReport {
  public:
    virtual ~FormatReport() = default;
    virtual void FormatRead(const std::string& fileName, const FormattedFileRead& read) = 0;
};

// A run's files read as choice says: our lines in EUC-JP by the converter's reader, as a
// run without a source reads them; any other through ReadFormattedDictionaryFile.
class FormattedSource final : public DictionarySource {
  public:
    FormattedSource(const FormatChoice& choice, FormatReport& report)
        : choice_(choice), report_(report) {}
    TableReading::Result Read(TableReading& table, const std::string& fileName) override;
    // Standard input in the format named, read once; as our own lines, a piece at a time,
    // when nothing else is named.
    TableReading::Result ReadStream(TableReading& table, const std::string& name,
                                    int descriptor) override;

  private:
    // Takes what was read; our own lines in EUC-JP are read again from the file (or
    // descriptor) by the converter's reader when reread, as a run without a source reads them.
    TableReading::Result Take(TableReading& table, const std::string& fileName,
                              FormattedFileRead read, int descriptor, bool reread);

    FormatChoice choice_;
    FormatReport& report_;
};

}  // namespace tama
