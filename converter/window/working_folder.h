#pragma once

// The folder tamaconv works in when one is named on its command line: its *.u files are the
// window's candidates and TAMA.DIC is written there, as in the folder it is started in.

#include <filesystem>

namespace tama {

struct WorkingFolderChange {
    enum class Status {
        Entered,
        NotAFolder,  // a file (or anything but a folder) stands at the name
        Failed,      // it cannot be looked at or entered: errorNumber holds errno
    };
    Status status = Status::Entered;
    int errorNumber = 0;
};

// Makes folder the working directory; a name that is no folder is refused, and nothing
// changes then.
WorkingFolderChange EnterWorkingFolder(const std::filesystem::path& folder);

}  // namespace tama
