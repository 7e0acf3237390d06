/*
 * Turns the core's error values into the English phrases that the commands print. Each function
 * chooses its wording by the error's kind and uses the fields that go with that kind. File names
 * go through ShownFileName and readings through QuotedMessageText before they enter a message.
 * WriteFailureText also looks at the disk when it is called, so it has to run before anything else
 * changes what stands at the path.
 */
#include "tools/error_text.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "core/message_text.h"
#include "core/unicode_text.h"
#include "core/write_backup.h"

namespace tama::tool {

namespace {

// What a name leads to that is not a regular file, following symbolic links.
std::string WhatStandsAt(const std::string& path) {
    struct stat info {};
    // A path that cannot be looked at still needs a phrase that fits "it is ..., not a regular
    // file".
    if (::stat(path.c_str(), &info) != 0) return "something else";
    if (S_ISDIR(info.st_mode)) return "a folder";
    if (S_ISCHR(info.st_mode)) return "a character device";
    if (S_ISBLK(info.st_mode)) return "a block device";
    if (S_ISFIFO(info.st_mode)) return "a FIFO";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    return "something else";
}

// Some failures carry no system error. For number 0 strerror would still give words, such as
// "Success", which would contradict the message, so nothing is added.
std::string SystemInParentheses(const WriteResult& result) {
    return result.errorNumber == 0 ? std::string()
                                   : " (" + std::string(std::strerror(result.errorNumber)) + ")";
}

}  // namespace

std::string BuildErrorText(const BuildError& error) {
    const std::string reading = QuotedMessageText(error.reading);
    // What value counts depends on the kind: words for TooManyWords, bytes for RecordTooLong and
    // BodyTooLarge, a slot number for OutOfSlotOrder.
    const std::string value = std::to_string(error.value);
    switch (error.kind) {
        case BuildError::Kind::NoGroups:
            return "there is no reading to write";
        case BuildError::Kind::EmptyReading:
            return "a reading is empty";
        case BuildError::Kind::NoSlot:
            return "the reading " + reading +
                   " does not begin with a hiragana, \"ヴ\" or a full-width symbol";
        case BuildError::Kind::NoWords:
            return "the reading " + reading + " has no word";
        case BuildError::Kind::TooManyWords:
            return "the reading " + reading + " has " + value + " words; a record holds at most " +
                   std::to_string(kMaxWordsPerRecord);
        case BuildError::Kind::RecordTooLong:
            return "the record of the reading " + reading + " is " + value +
                   " bytes long; a record that is not the last holds at most " +
                   std::to_string(kMaxRecordLength) + " bytes";
        case BuildError::Kind::BodyTooLarge:
            return "the records reach " + value + " bytes at the reading " + reading +
                   "; a dictionary holds at most " + std::to_string(kMaxRecordBytes) +
                   " bytes of records";
        case BuildError::Kind::NulCharacter:
            return "the reading " + reading + " or one of its words holds a NUL character";
        // value is the slot of the earlier reading; the slot of the reading at fault is worked out
        // here from the reading itself.
        case BuildError::Kind::OutOfSlotOrder:
            return "the reading " + reading + " of slot " +
                   std::to_string(InitialSlot(error.reading)) + " comes after a reading of slot " +
                   value + "; the readings must come in slot order";
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators will point
    // at it when a kind is added. This line serves only a value without a case.
    return "the dictionary cannot be built";
}

// Puts the message together in two parts: the step that failed, then what became of the old file.
// Cases that set text go on to the second part after the switch; cases that return at once bring
// their own ending.
std::string WriteFailureText(const WriteResult& result, const std::string& path) {
    using Failure = WriteResult::Failure;
    const std::string shown = ShownFileName(path);
    // Copied into a string at once, since a later strerror call, as in SystemInParentheses, may
    // overwrite the buffer it returns.
    const std::string system = std::strerror(result.errorNumber);
    std::string text;
    switch (result.failure) {
        case Failure::CreateTemporary:
            text = "cannot create a file beside " + shown + ": " + system;
            break;
        case Failure::Write:
        case Failure::Flush:
        // None names no step of its own, so it shares the general wording.
        case Failure::None:
            text = "cannot write " + shown + ": " + system;
            break;
        case Failure::SetPermissions:
            text = "cannot set the permissions of " + shown + ": " + system;
            break;
        case Failure::Close:
            text = "cannot close " + shown + ": " + system;
            break;
        case Failure::Rename:
            text = "cannot replace " + shown + ": " + system;
            break;
        case Failure::ReadOnly:
            text =
                "cannot replace " + shown + ": the file is read-only" + SystemInParentheses(result);
            break;
        case Failure::NotRegularFile:
            text =
                "cannot write " + shown + ": it is " + WhatStandsAt(path) + ", not a regular file";
            break;
        case Failure::DanglingLink:
            text = "cannot write " + shown + ": it is a symbolic link that leads to no file" +
                   SystemInParentheses(result);
            break;
        // Returns here because the file now at path may be the one that took the name; the common
        // ending would call it the old file.
        case Failure::FileSwapped:
            return "cannot write " + shown +
                   ": another file or a symbolic link took its name while it was being written" +
                   SystemInParentheses(result) + "; nothing was written";
        case Failure::NoBackup:
            text = "cannot write " + shown + " in place: no copy of its old bytes can be made " +
                   "beside it or in " + ShownFileName(StateFolder().string()) + ": " + system;
            break;
        // Needs result.backup to be set, as the message tells the user which file to put back or
        // remove.
        case Failure::BackupLeft:
            return "cannot write " + shown + " in place: an earlier write of it was interrupted " +
                   "and its bytes from before that are in " +
                   ShownFileName(result.backup.string()) +
                   "; put them back or remove that file first; nothing was written";
    }
    // Both tests of oldFileLost come before the look at the disk: a damaged file is still a
    // regular file and would otherwise be reported as left as it was. A backup path, when there is
    // one, is named so that the user can recover the bytes.
    if (result.oldFileLost && !result.backup.empty())
        return text + "; the old bytes could not be put back: they are in " +
               ShownFileName(result.backup.string());
    if (result.oldFileLost)
        return text + "; the old bytes could not be put back: the file is damaged";
    // A failed write leaves the old file, so what stands there now stood there before.
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined counts as no
    // regular file and gives "nothing was written".
    return text + (std::filesystem::is_regular_file(path, error)
                       ? "; the old file is left as it was"
                       : "; nothing was written");
}

std::string ShownFileName(const std::string& name) { return ToUtf8(MessageFileName(name)); }

// Takes the kinds one after another; whatever is left at the end is worded from errorNumber, which
// the other kinds do not use.
std::string FileReadErrorText(const FileReadError& error) {
    if (error.kind == FileReadError::Kind::NotRegularFile)
        return "it is not a regular file (a device, a FIFO or a socket), so it is not read";
    if (error.kind == FileReadError::Kind::TooLarge) {
        // The shift divides by 1,048,576 and rounds down: a limit of 268,435,456 bytes is shown as
        // 256 MiB.
        const std::string limit =
            std::to_string(error.limit) + " bytes (" + std::to_string(error.limit >> 20) + " MiB)";
        // A size of 0 or less stands for a length that is not known, so only the crossing of the
        // limit is told.
        return (error.size > 0 ? "it is " + std::to_string(error.size) + " bytes long"
                               : std::string("it goes on past the limit")) +
               ", and a text dictionary is read up to " + limit + " at most";
    }
    if (error.kind == FileReadError::Kind::NotText) {
        using Content = FileReadError::Content;
        // A content without a case here would drop through to the system's words below, so a new
        // one needs its own sentence.
        switch (error.content) {
            case Content::ZeroBytes:
                return "it holds zero bytes near its start, so it is not text";
            case Content::KakasiDictionary:
                return "it is kakasi's binary dictionary, not text";
            case Content::CannaDictionary:
                return "it is Canna's binary dictionary, not text (dpbindic writes it out as "
                       "text)";
            case Content::Compressed:
                return "it is compressed (gzip, bzip2, xz, zstd or zip), not text: unpack it first";
            case Content::Program:
                return "it is a program, not text";
            case Content::NotOurDictionary:
                return "it is not a binary dictionary: its header is not one";
            case Content::DamagedDictionary:
                return "it is a damaged binary dictionary: its records cannot be read (tamadic "
                       "check tells more)";
        }
    }
    return std::strerror(error.errorNumber);
}

}  // namespace tama::tool
