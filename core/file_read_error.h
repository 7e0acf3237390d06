#pragma once

// Why a file could not be read: the step that failed and the system's errno. The front ends
// word it in their own language.

#include <cstdint>

namespace tama {

struct FileReadError {
    enum class Kind {
        Open,            // the file cannot be opened (missing, no access)
        Folder,          // a folder stands at the name
        Read,            // opened, but reading it failed
        NotRegularFile,  // a device, FIFO or socket: never read, as it may never end
        TooLarge,        // more than limit bytes: refused before they are held
        NotText,         // read, but not text of any format: content says what it is
    };
    // NotText only: what the bytes are.
    enum class Content {
        ZeroBytes,          // zero bytes near the start, not in UTF-16's pattern
        KakasiDictionary,   // kakasi's binary dictionary ("KAKASI" magic)
        CannaDictionary,    // Canna's binary dictionary ("MAG#" magic): dpbindic dumps it
        Compressed,         // gzip, bzip2, xz, zstd or zip: to be unpacked first
        Program,            // an executable (ELF)
        NotOurDictionary,   // named as our dictionary, but its header is not one
        DamagedDictionary,  // our dictionary's header, but its records cannot be read
    };
    Kind kind = Kind::Open;
    int errorNumber = 0;  // errno of the failed call; EISDIR for Folder, 0 for TooLarge
    // TooLarge only: the most bytes read, and the size the file had (0 when it went on past
    // the limit while it was read, as a pipe or a growing file does).
    std::uint64_t limit = 0;
    std::uint64_t size = 0;
    Content content = Content::ZeroBytes;
};

}  // namespace tama
