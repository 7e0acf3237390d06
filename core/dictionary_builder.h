#pragma once

// Reading groups turned into the header and the body of a dictionary file, in memory: every
// check of the format is made here, before a file is opened.

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary_format.h"
#include "core/large_page_allocator.h"
#include "core/uncleared_allocator.h"

namespace tama {

// Why a group list cannot be put into the format. reading names the group that broke it.
struct BuildError {
    enum class Kind {
        NoGroups,  // nothing to carry the end mark
        EmptyReading,
        NoSlot,  // the reading's initial has no slot
        NoWords,
        TooManyWords,   // value: the number of words
        RecordTooLong,  // value: the record's length in bytes
        BodyTooLarge,   // value: the bytes of records up to and including this group
        NulCharacter,   // a reading or word holds U+0000, which ends texts in the file
        // The group's slot is below the slot of the group before it: the header could not
        // point at each slot's first record. value: the slot of the group before it.
        OutOfSlotOrder,
    };
    Kind kind;
    std::u16string reading;
    std::size_t value = 0;
};

// A body's bytes: one near the format's limit lies on large pages. resize leaves the new
// bytes as they were: the builder grows a body by each record and writes all of it at once.
using DictionaryBody =
    std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t, LargePageAllocator>>;

struct BuiltDictionary {
    IndexHeader header;
    DictionaryBody body;  // records, then the terminator byte
};

struct BuildResult {
    enum class Status { Built, Stopped, Refused };
    Status status;
    BuiltDictionary dictionary;  // only when Built
    BuildError error{};          // only when Refused
};

// Called after each group has been put into the body with (groups so far, groups in all);
// returns whether to go on.
using BuildProgress = std::function<bool(std::int32_t built, std::int32_t total)>;

// Builds the header and body from groups given in body order: slot 0, then slots 1 to 84 in
// ascending order. Input the format cannot hold is refused as a whole, and so are groups whose
// slots go down. A reading that comes in two groups of its slot gives two records.
BuildResult BuildDictionary(std::span<const ReadingGroup> groups, const BuildProgress& progress);

// BuildDictionary one group at a time, for callers that hold their groups in another form: the
// converter keeps its texts as the code-page-932 bytes they are stored as. Both forms of Add
// check and lay out a group exactly as BuildDictionary does.
class DictionaryBuilder {
  public:
    // Sets aside room for the largest body.
    DictionaryBuilder();
    // For a caller that knows the body's size (records and terminator): room for that much,
    // its memory asked for at once.
    explicit DictionaryBuilder(std::size_t bodyBytes);

    // Puts the group's record into the body; last says that no group follows (only the last
    // record may be longer than kMaxRecordLength, as it carries the end mark). Returns why the
    // group cannot be put into the format, if it cannot; the builder is then of no further use.
    std::optional<BuildError> Add(const ReadingGroup& group, bool last);
    // The same for a group given as its reading (to name it in an error), the code-page-932
    // bytes of the reading (for the slot), and its words as the body stores them: each word's
    // bytes followed by 0x00, wordCount of them.
    std::optional<BuildError> Add(std::u16string_view reading,
                                  std::span<const std::uint8_t> readingBytes,
                                  std::span<const std::uint8_t> storedWords, std::size_t wordCount,
                                  bool last) {
        if (reading.empty()) return BuildError{BuildError::Kind::EmptyReading, {}, 0};
        return Add([reading] { return reading; }, readingBytes, storedWords, wordCount, last);
    }
    // The same with the reading's text given by readingText(), which is called only when the
    // group is refused: the text only names the group in the error, so a caller that keeps
    // texts apart from bytes need not touch it for a group that goes in.
    template <std::invocable ReadingText>
    std::optional<BuildError> Add(const ReadingText& readingText,
                                  std::span<const std::uint8_t> readingBytes,
                                  std::span<const std::uint8_t> storedWords, std::size_t wordCount,
                                  bool last) {
        if (AddIfFits(readingBytes, storedWords, wordCount)) return std::nullopt;
        std::optional<BuildError> error = AddOrRefuse(readingBytes, storedWords, wordCount, last);
        if (error && error->kind != BuildError::Kind::EmptyReading)
            error->reading = std::u16string(std::u16string_view(readingText()));
        return error;
    }

    // The header and the body, the end mark put on the last record and the terminator byte
    // after it. At least one group must have been added.
    BuiltDictionary Finish();

  private:
    // The group's record put in, if the group passes every check, its record fits in the
    // body's room and is no longer than any record may be; otherwise false, and nothing has
    // changed. Never looks at the reading's text. A longer record, which only the last may
    // be, is left to AddOrRefuse.
    bool AddIfFits(std::span<const std::uint8_t> readingBytes,
                   std::span<const std::uint8_t> storedWords, std::size_t wordCount);
    // The checks one by one, to tell which the group fails; a group that fails none is put in.
    // The error's reading is left for the caller to name.
    std::optional<BuildError> AddOrRefuse(std::span<const std::uint8_t> readingBytes,
                                          std::span<const std::uint8_t> storedWords,
                                          std::size_t wordCount, bool last);
    // What a record of words words and length bytes under slot must satisfy besides what its
    // group must, its error's reading left to name.
    std::optional<BuildError> CheckRecord(std::int16_t slot, std::size_t words, std::size_t length,
                                          bool last) const;
    // Makes room for length more bytes past the records.
    std::uint8_t* Room(std::size_t length);
    // Takes the record of length bytes written at the records' end into the body.
    void CloseRecord(std::int16_t slot, std::int16_t head, std::size_t length);

    // The body's size is the room written into: the records fill it from its start up to
    // end_, and what lies past end_ is room, its bytes as they were. Finish cuts it at end_.
    BuiltDictionary built_;
    std::int16_t previousHead_ = 0;  // none; no character has legacy code 0 here
    std::int16_t previousSlot_ = kSymbolSlot;
    std::size_t start_ = 0;  // where the last record put in starts
    std::size_t end_ = 0;    // where the records end
    // How far records may reach without a check of their own: the body's size, and no further
    // than a body may hold.
    std::size_t roomEnd_ = 0;
};

}  // namespace tama
