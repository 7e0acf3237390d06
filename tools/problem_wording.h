#pragma once

// tamadic's English for what the core reports about a dictionary file, and the engine about
// the lines of a text dictionary.

#include <cstdint>
#include <string>

#include "converter/engine/conversion_engine.h"
#include "core/dictionary_check.h"
#include "core/dictionary_reader.h"

namespace tama {

// "1 byte", "2 bytes": a count and its noun, which is made plural by an "s".
std::string Counted(std::int64_t count, const std::string& noun);

// "slot 2 (あ)", "slot 0 (symbols)", "slot 84 (ヴ)".
std::string SlotName(std::int32_t slot);

// A sentence for a problem the strict check found, without its file and offset.
std::string DescribeDictionaryProblem(const DictionaryProblem& problem);

// A sentence for a line of a text dictionary that the conversion could not take as it stands,
// without its file and line.
std::string DescribeLineProblem(const LineProblem& problem);

// Why the editor's reading of a file refuses it, for a status other than Read.
std::string DescribeReadingFailure(const DictionaryReading& reading);

// Why the editor refuses a file whose records hold more entries than its list or a slot takes.
std::string DescribeEntryLimit(const EntryLimitPassed& limit);

// Why the editor will not open a dictionary just built: "its body is 2000001 bytes long; the
// editor reads at most 2000000".
std::string DescribeEditorRefusal(const EditorRefusal& refusal);

}  // namespace tama
