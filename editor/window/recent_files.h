#pragma once

// The dictionaries last opened or saved, newest first, and the folder of the latest one, kept
// in the user's settings so that they are there after a restart. A name is kept as the
// system's bytes, which need not be UTF-8, so that the file it names opens again.

#include <QString>
#include <filesystem>
#include <vector>

namespace tama::editor {

class RecentFiles {
  public:
    static constexpr int kMaxFiles = 8;

    RecentFiles();

    // Newest first, as last read or written.
    const std::vector<std::filesystem::path>& Files() const { return files_; }
    QString LastFolder() const { return lastFolder_; }

    // Puts path first (once) and its folder as the last one, and stores both. Another editor
    // running meanwhile may have stored its own: the stored list is the one extended.
    void Add(const std::filesystem::path& path);
    // Drops path, e.g. a file that is gone.
    void Remove(const std::filesystem::path& path);

  private:
    void Read();
    void Write() const;

    std::vector<std::filesystem::path> files_;
    QString lastFolder_;
};

}  // namespace tama::editor
