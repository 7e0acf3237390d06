#pragma once

// How tamadic's dump and check take their one dictionary file: "-" is standard input, read as
// far as a file is; what cannot be read is told on stderr; and for dump, in every format, a
// file the editor would refuse is refused with the editor's reason.

#include <optional>
#include <string>

#include "core/dictionary_reader.h"

namespace tama::tool {

// The name that stands for standard input.
inline constexpr char kStandardInputName[] = "-";

// Exit statuses of dump: refused as the editor refuses the file, or not read at all.
inline constexpr int kDumpRefused = 1;
inline constexpr int kDumpUnreadable = 2;

// Reads name's bytes; when it cannot be read or is not a regular file, says why on stderr and
// gives nothing. A file past the format's size comes back BodyTooLarge, read up to the limit:
// it is a file, only one that breaks the format.
// A file that is read also tells, when a write in place of it did not end, where its bytes
// from before that write are (SayLeftoverBackup).
std::optional<DictionaryFileRead> ReadDictionaryOrSay(const std::string& name);

// Says on stderr where the old bytes are when a write in place of name was interrupted.
void SayLeftoverBackup(const std::string& name);

// A file to dump and the editor's reading of it.
struct DumpInput {
    DictionaryFileRead file;
    DictionaryReading reading;
};

// Reads name as the editor reads it before it shows anything: past the size limit, a damaged
// header, more entries than its list or a slot holds, a record running past the body are each
// refused with the reason on stderr ("cannot dump NAME: ...; the editor would refuse it too").
// Nothing then, and status kDumpRefused or kDumpUnreadable.
std::optional<DumpInput> ReadForDump(const std::string& name, int& status);
// The same for a file already read by ReadDictionaryOrSay.
std::optional<DumpInput> TakeForDump(const std::string& name, DictionaryFileRead file, int& status);

}  // namespace tama::tool
