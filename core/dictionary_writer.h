#pragma once

// A built dictionary written to its file through the one safe writer, or to a stream.

#include <cstdint>
#include <filesystem>
#include <span>

#include "core/dictionary_format.h"
#include "core/file_writer.h"

namespace tama {

// Writes header and body with WriteFileSafely (see there for the safety, the refusals, the
// failures and the waits while flushing or for another program's lock); progress counts over
// the body, the header having no progress of its own.
WriteResult WriteDictionaryFile(const std::filesystem::path& path, const IndexHeader& header,
                                std::span<const std::uint8_t> body, const WriteProgress& progress,
                                const ReplaceQuestion& replaceNow = nullptr,
                                const FlushWait& whileFlushing = nullptr,
                                const LockWait& whileLocked = nullptr);

// Writes the same bytes as WriteDictionaryFile, in order, to an open descriptor that is not a
// file to replace (tamadic's standard output: a pipe, or a file the shell opened). A failure
// (Failure::Write) or a stop leaves what was written so far there.
WriteResult WriteDictionaryStream(int fd, const IndexHeader& header,
                                  std::span<const std::uint8_t> body,
                                  const WriteProgress& progress);

}  // namespace tama
