/*
 * Reads the one dictionary a command names and, for a dump, refuses it when it breaks the format's
 * limits. ReadForDump passes what ReadDictionaryOrSay read to TakeForDump, which looks at the
 * size, then the entry limits, then the reading's own failure. Each reason goes to stderr where it
 * is found, so the caller gets only an empty optional and a status.
 */
#include "tools/dump_input.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/write_backup.h"
#include "tools/error_text.h"
#include "tools/problem_wording.h"

namespace tama::tool {

std::optional<DictionaryFileRead> ReadDictionaryOrSay(const std::string& name) {
    using Status = DictionaryFileRead::Status;
    DictionaryFileRead file = name == kStandardInputName
                                  ? ReadDictionaryDescriptorBytes(STDIN_FILENO)
                                  : ReadDictionaryFileBytes(name);
    switch (file.status) {
        case Status::Read:
        case Status::BodyTooLarge:
            // Standard input has no path by which a backup could be looked up.
            if (name != kStandardInputName) SayLeftoverBackup(name);
            return file;
        case Status::SystemError:
            std::fprintf(stderr, "tamadic: cannot read %s: %s\n", ShownFileName(name).c_str(),
                         std::strerror(file.errorNumber));
            break;
        case Status::NotRegularFile:
            std::fprintf(stderr, "tamadic: cannot read %s: it is not a regular file\n",
                         ShownFileName(name).c_str());
            break;
    }
    return std::nullopt;
}

void SayLeftoverBackup(const std::string& name) {
    if (const std::optional<std::filesystem::path> backup = LeftoverBackupOf(name))
        std::fprintf(stderr,
                     "tamadic: %s: a write of it was interrupted; its bytes from before that "
                     "write are in %s\n",
                     ShownFileName(name).c_str(), ShownFileName(backup->string()).c_str());
}

std::optional<DumpInput> ReadForDump(const std::string& name, int& status) {
    // Set ahead of the read so that the early return carries it; a refusal in TakeForDump replaces
    // it with kDumpRefused. It is not reset on success, so status has a meaning only when nothing
    // is returned.
    status = kDumpUnreadable;
    std::optional<DictionaryFileRead> file = ReadDictionaryOrSay(name);
    if (!file) return std::nullopt;
    return TakeForDump(name, std::move(*file), status);
}

std::optional<DumpInput> TakeForDump(const std::string& name, DictionaryFileRead givenFile,
                                     int& status) {
    std::optional<DictionaryFileRead> file = std::move(givenFile);
    // Gives back nullopt, so that each check can print its reason, set the status and leave in one
    // return statement.
    auto refuse = [&](const std::string& reason) {
        std::fprintf(stderr, "tamadic: cannot dump %s: %s; the editor would refuse it too\n",
                     ShownFileName(name).c_str(), reason.c_str());
        status = kDumpRefused;
        return std::nullopt;
    };
    if (file->status == DictionaryFileRead::Status::BodyTooLarge) {
        const std::string most = std::to_string(kHeaderBytes + kMaxReadBodyBytes);
        // A negative fileSize stands for a length that is not known, so that message names only
        // the limit.
        const std::string size =
            file->fileSize < 0
                ? "it goes on past the " + most + " bytes the editor reads"
                : "it is " + Counted(file->fileSize, "byte") + " long; the editor reads " + most;
        return refuse(size + " at most (the header and a body of " +
                      std::to_string(kMaxReadBodyBytes) + ")");
    }
    DictionaryReading reading = ReadDictionary(file->bytes);
    using ReadStatus = DictionaryReading::Status;
    // The editor fills its list record by record before it meets a record that runs past.
    if (reading.status == ReadStatus::Read || reading.status == ReadStatus::RunsPastBuffer) {
        // Looked at before the status below, so a file that both has too many entries and runs
        // past its body is refused for the entries.
        if (const auto limit = FirstEntryPastLimits(reading))
            return refuse(DescribeEntryLimit(*limit));
    }
    if (reading.status != ReadStatus::Read) return refuse(DescribeReadingFailure(reading));
    return DumpInput{std::move(*file), std::move(reading)};
}

}  // namespace tama::tool
