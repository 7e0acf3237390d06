#pragma once

// The English wording of the core's errors, as tamadic prints them.

#include <string>

#include "core/dictionary_builder.h"
#include "core/dictionary_writer.h"
#include "core/file_read_error.h"

namespace tama::tool {

// Why the groups cannot be put into the format, naming the reading and the limit.
std::string BuildErrorText(const BuildError& error);

// The failed step, the path, the system's words and what became of the file at path:
// "cannot write OUT: No space left on device; the old file is left as it was", or "...; nothing
// was written" when no regular file stood there.
std::string WriteFailureText(const WriteResult& result, const std::string& path);

// A file name for a message: its bytes as MessageFileName shows them, in UTF-8.
std::string ShownFileName(const std::string& name);

// The system's words for why a file cannot be read: "No such file or directory".
std::string FileReadErrorText(const FileReadError& error);

}  // namespace tama::tool
