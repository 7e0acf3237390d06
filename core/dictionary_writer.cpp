/*
 * Encodes the index header into bytes and passes them as the lead of a FileContent, with the body
 * after them, to either the writer that replaces files or the plain stream writer.
 */
#include "core/dictionary_writer.h"

namespace tama {

WriteResult WriteDictionaryFile(const std::filesystem::path& path, const IndexHeader& header,
                                std::span<const std::uint8_t> body, const WriteProgress& progress,
                                const ReplaceQuestion& replaceNow, const FlushWait& whileFlushing,
                                const LockWait& whileLocked) {
    const std::vector<std::uint8_t> headerBytes = EncodeIndexHeader(header);
    return WriteFileSafely(path, FileContent{headerBytes, body}, progress, replaceNow,
                           whileFlushing, whileLocked);
}

WriteResult WriteDictionaryStream(int fd, const IndexHeader& header,
                                  std::span<const std::uint8_t> body,
                                  const WriteProgress& progress) {
    const std::vector<std::uint8_t> headerBytes = EncodeIndexHeader(header);
    // WriteStream neither flushes nor locks nor renames, so there are no callbacks to pass for
    // those.
    return WriteStream(fd, FileContent{headerBytes, body}, progress);
}

}  // namespace tama
