#pragma once

// The Japanese wording of the core's errors for the windows' message boxes. The core reports
// kinds and errno values; no English text of its own reaches a box. Where the system gave an
// errno, its own description follows in parentheses.

#include <QString>

#include "core/dictionary_builder.h"
#include "core/dictionary_check.h"
#include "core/dictionary_writer.h"
#include "core/file_read_error.h"

namespace tama::window {

// Why the groups cannot be put into the format. The reading is not named here: the boxes
// show it on a line of its own.
QString BuildErrorText(const BuildError& error);

// Why a file was not written: the step that failed, or why the target was refused; and when a
// write in place could not put the old bytes back, where they are, or that the file is damaged
// when no copy of them was made yet.
QString WriteFailureText(const WriteResult& result);

// What is wrong with a dictionary file, as `tamadic check` finds it, without the place: one
// sentence without its full stop. Readings are shown escaped.
QString DictionaryProblemText(const DictionaryProblem& problem);

// Why a file cannot be read.
QString FileReadErrorText(const FileReadError& error);

// The system's description of an errno value, in the program's locale.
QString SystemErrorText(int errorNumber);

}  // namespace tama::window
