#pragma once

// Why a file could not be read: the step that failed and the system's errno. The front ends
// word it in their own language.

namespace tama {

struct FileReadError {
    enum class Kind {
        Open,            // the file cannot be opened (missing, no access)
        Folder,          // a folder stands at the name
        Read,            // opened, but reading it failed
        NotRegularFile,  // a device, FIFO or socket: never read, as it may never end
    };
    Kind kind = Kind::Open;
    int errorNumber = 0;  // errno of the failed call; EISDIR for Folder
};

}  // namespace tama
