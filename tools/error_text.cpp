#include "tools/error_text.h"

#include <cstring>

#include "core/unicode_text.h"

namespace tama::tool {

namespace {

std::string SystemInParentheses(const WriteResult& result) {
    return result.errorNumber == 0 ? std::string()
                                   : " (" + std::string(std::strerror(result.errorNumber)) + ")";
}

}  // namespace

std::string BuildErrorText(const BuildError& error) {
    const std::string reading = "\"" + ToUtf8(error.reading) + "\"";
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
        case BuildError::Kind::OutOfSlotOrder:
            return "the reading " + reading + " of slot " +
                   std::to_string(InitialSlot(error.reading)) + " comes after a reading of slot " +
                   value + "; the readings must come in slot order";
    }
    return "the dictionary cannot be built";
}

std::string WriteFailureText(const WriteResult& result, const std::string& path) {
    using Failure = WriteResult::Failure;
    const std::string system = std::strerror(result.errorNumber);
    switch (result.failure) {
        case Failure::CreateTemporary:
            return "cannot create a file beside " + path + ": " + system;
        case Failure::Write:
        case Failure::Flush:
            return "cannot write " + path + ": " + system;
        case Failure::SetPermissions:
            return "cannot set the permissions of " + path + ": " + system;
        case Failure::Close:
            return "cannot close " + path + ": " + system;
        case Failure::Rename:
            return "cannot replace " + path + ": " + system;
        case Failure::ReadOnly:
            return "cannot replace " + path + ": the file is read-only" +
                   SystemInParentheses(result);
        case Failure::NotRegularFile:
            return "cannot replace " + path + ": it is not a regular file";
        case Failure::DanglingLink:
            return "cannot replace " + path + ": it is a symbolic link that leads to no file" +
                   SystemInParentheses(result);
        case Failure::None:
            break;
    }
    return "cannot write " + path;
}

std::string FileReadErrorText(const FileReadError& error) {
    return std::strerror(error.errorNumber);
}

}  // namespace tama::tool
