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

bool StillTheSame(const std::filesystem::path& path, const FileIdentity& remembered) {
    const FileIdentity now = StatFile(path);
    if (!remembered.known || !now.known) return remembered.known == now.known;
    if (now.size == remembered.size && now.modified == remembered.modified) return true;
    const DictionaryFileRead file = ReadDictionaryFileBytes(path);
    if (file.status != DictionaryFileRead::Status::Read &&
        file.status != DictionaryFileRead::Status::BodyTooLarge)
        return false;
    return WithBytes(now, file.bytes).SameContent(remembered);
}

}  // namespace tama::editor
