/*
 * Checks with stat, which follows symbolic links, that a folder stands at the name before chdir
 * moves the whole process, whose relative paths then start there.
 */
#include "converter/window/working_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tama {

WorkingFolderChange EnterWorkingFolder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return {WorkingFolderChange::Status::Failed, errno};
    if (!S_ISDIR(info.st_mode)) return {WorkingFolderChange::Status::NotAFolder, 0};
    if (::chdir(folder.c_str()) != 0) return {WorkingFolderChange::Status::Failed, errno};
    return {};
}

}  // namespace tama
