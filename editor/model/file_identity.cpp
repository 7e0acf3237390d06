#include "editor/model/file_identity.h"

#include <sys/stat.h>

#include "core/dictionary_reader.h"

namespace tama::editor {

std::uint64_t HashBytes(std::span<const std::uint8_t> bytes, std::uint64_t hash) {
    for (const std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;  // FNV-1a
    return hash;
}

FileIdentity StatFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return FileIdentity{};
    FileIdentity identity;
    identity.known = true;
    identity.size = static_cast<std::int64_t>(info.st_size);
    identity.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                        static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return identity;
}

FileIdentity WithBytes(FileIdentity identity, std::span<const std::uint8_t> bytes,
                       std::span<const std::uint8_t> rest) {
    if (!identity.known) return identity;
    identity.size = static_cast<std::int64_t>(bytes.size() + rest.size());
    identity.hash = HashBytes(rest, HashBytes(bytes));
    return identity;
}

FileIdentity IdentityOf(const std::filesystem::path& path) {
    const FileIdentity before = StatFile(path);
    if (!before.known) return before;
    const DictionaryFileRead file = ReadDictionaryFileBytes(path);
    switch (file.status) {
        case DictionaryFileRead::Status::Read:
            return WithBytes(before, file.bytes);
        case DictionaryFileRead::Status::BodyTooLarge: {
            FileIdentity identity = WithBytes(before, file.bytes);
            identity.size = file.fileSize;
            return identity;
        }
        case DictionaryFileRead::Status::SystemError:
        case DictionaryFileRead::Status::NotRegularFile:
            break;
    }
    return FileIdentity{};
}

bool StillTheSame(const std::filesystem::path& path, const FileIdentity& remembered) {
    return IdentityOf(path).SameContent(remembered);
}

}  // namespace tama::editor
