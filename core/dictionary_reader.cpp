#include "core/dictionary_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

namespace tama {
namespace {

std::int32_t LittleEndianInt32(const std::uint8_t* p) {
    const std::uint32_t v = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                            (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
    return static_cast<std::int32_t>(v);
}

// The next listed slot after slot, or kSlotCount when there is none.
std::int16_t NextListed(const IndexHeader& header, int slot) {
    int s = slot + 1;
    while (s < kSlotCount && header.offsets[static_cast<std::size_t>(s)] == kNoRecord) ++s;
    return static_cast<std::int16_t>(s);
}

// The body as the loader's buffer holds it: the data at positions 0 to L - 1, zero after it up
// to the buffer's last position, and nothing beyond that.
class BodyBuffer {
  public:
    BodyBuffer(const std::uint8_t* data, std::int32_t length) : data_(data), length_(length) {}

    // The byte at position, or nothing when the position lies beyond the buffer.
    bool ByteAt(std::int32_t position, std::uint8_t& byte) const {
        if (position > kLastBufferPosition) return false;
        byte = position < length_ ? data_[position] : 0;
        return true;
    }

    // The string from position up to the next zero byte; position moves past that zero byte.
    // False when the string's end lies beyond the buffer.
    bool String(std::int32_t& position, BodyRange& range) const {
        if (position < length_) {
            const void* zero =
                std::memchr(data_ + position, 0, static_cast<std::size_t>(length_ - position));
            // No zero byte left in the data: position L reads as one (L is inside the buffer).
            const std::int32_t end =
                zero ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(zero) - data_)
                     : length_;
            range = {position, end - position};
            position = end + 1;
            return true;
        }
        if (position > kLastBufferPosition) return false;
        range = {position, 0};
        ++position;
        return true;
    }

  private:
    const std::uint8_t* data_;
    std::int32_t length_;
};

// Records and words are parsed into the reading's vectors; no other allocation per record.
void ParseRecords(const BodyBuffer& body, DictionaryReading& result) {
    const IndexHeader& header = result.header;
    const std::int32_t bodyCount = result.bodyCount;
    auto a = NextListed(header, -1);
    auto n = NextListed(header, a);
    std::int32_t m = 0;
    for (;;) {
        RecordReading record;
        record.start = m;
        record.slot = a;
        record.firstWord = static_cast<std::int32_t>(result.words.size());
        m += 2;

        bool inBuffer = body.String(m, record.reading) && body.ByteAt(m, record.count);
        ++m;
        for (int w = 0; inBuffer && w < record.count; ++w) {
            BodyRange word;
            inBuffer = body.String(m, word);
            if (inBuffer) result.words.push_back(word);
        }
        std::uint8_t low = 0;
        std::uint8_t high = 0;
        inBuffer =
            inBuffer && body.ByteAt(record.start, low) && body.ByteAt(record.start + 1, high);
        if (!inBuffer) {
            // Only records read in full are kept, each with all of its words.
            result.words.resize(static_cast<std::size_t>(record.firstWord));
            result.status = DictionaryReading::Status::RunsPastBuffer;
            break;
        }
        record.end = m;
        record.endMark = low == 0xFF && high == 0xFF;
        result.slotEntries[static_cast<std::size_t>(a)] += record.count;
        result.records.push_back(record);

        // The words are filed first; then at most one slot boundary per record.
        if (n < kSlotCount && m >= header.offsets[static_cast<std::size_t>(n)]) {
            a = n;
            n = NextListed(header, a);
        }
        if (record.endMark) {
            result.endMarkFound = true;
            break;
        }
        if (m >= bodyCount) break;
    }
    result.entryCount = static_cast<std::int32_t>(result.words.size());
    if (result.status == DictionaryReading::Status::Read) result.lastSlot = a;
}

}  // namespace

bool IsSocket(const std::filesystem::path& path, int openError) {
    struct stat info {};
    return openError == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

DictionaryReading ReadDictionary(std::span<const std::uint8_t> fileBytes) {
    using Status = DictionaryReading::Status;
    DictionaryReading result;
    result.header.offsets.fill(kNoRecord);
    const std::size_t wholeValues = std::min(fileBytes.size(), kHeaderBytes) / 4;
    for (std::size_t s = 0; s < wholeValues; ++s)
        result.header.offsets[s] = LittleEndianInt32(fileBytes.data() + 4 * s);

    if (fileBytes.size() < kHeaderBytes) {
        result.status = Status::TooShort;
        return result;
    }
    const std::size_t length = fileBytes.size() - kHeaderBytes;
    if (length > static_cast<std::size_t>(kMaxReadBodyBytes)) {
        result.status = Status::BodyTooLarge;
        result.bodyLength = static_cast<std::int32_t>(
            std::min<std::size_t>(length, std::numeric_limits<std::int32_t>::max()));
        return result;
    }
    result.bodyLength = static_cast<std::int32_t>(length);
    result.bodyCount = result.bodyLength + 1;

    bool anyListed = false;
    for (int s = 0; s < kSlotCount; ++s) {
        const std::int32_t value = result.header.offsets[static_cast<std::size_t>(s)];
        if (value == kNoRecord) continue;
        anyListed = true;
        if (value < 0 || value > result.bodyCount) {
            result.status = Status::BadHeader;
            result.badSlot = static_cast<std::int16_t>(s);
            return result;
        }
    }
    if (!anyListed) {
        result.status = Status::NoListedSlot;
        return result;
    }

    // Bounds that hold for any body, so neither vector grows during the parse: every word but
    // those of the one record that reaches past the data ends at a zero byte of the data (at
    // most 255 do not), and every record but the last two holds at least two zero bytes (its
    // reading's and a word's or a zero count) and four bytes.
    const std::uint8_t* data = fileBytes.data() + kHeaderBytes;
    const auto zeros = static_cast<std::size_t>(std::count(data, data + length, 0));
    result.words.reserve(zeros + kMaxWordsPerRecord);
    result.records.reserve(std::min(zeros / 2, length / 4) + 2);
    ParseRecords(BodyBuffer(data, result.bodyLength), result);
    return result;
}

bool HasDictionaryHeader(std::span<const std::uint8_t> firstBytes, std::uint64_t fileSize) {
    if (firstBytes.size() < kHeaderBytes || fileSize < kHeaderBytes) return false;
    const std::uint64_t bodyCount =
        std::min<std::uint64_t>(fileSize - kHeaderBytes, kMaxReadBodyBytes) + 1;
    std::int64_t previous = -1;
    for (std::size_t s = 0; s < static_cast<std::size_t>(kSlotCount); ++s) {
        const std::int32_t value = LittleEndianInt32(firstBytes.data() + 4 * s);
        if (value == kNoRecord) continue;
        const bool first = previous < 0;
        if (first ? value != 0 : value <= previous) return false;
        if (static_cast<std::uint64_t>(value) > bodyCount) return false;
        previous = value;
    }
    return previous >= 0;
}

std::optional<EditorRefusal> EditorRefusalOf(
    std::size_t bodyBytes, const std::array<std::int64_t, kSlotCount>& entriesBySlot) {
    using Kind = EditorRefusal::Kind;
    if (bodyBytes > static_cast<std::size_t>(kMaxReadBodyBytes))
        return EditorRefusal{Kind::BodyTooLarge, static_cast<std::int64_t>(bodyBytes), -1};
    std::int64_t entries = 0;
    for (const std::int64_t n : entriesBySlot) entries += n;
    if (entries > kMaxEntries) return EditorRefusal{Kind::TooManyEntries, entries, -1};
    for (std::size_t s = 0; s < entriesBySlot.size(); ++s) {
        if (entriesBySlot[s] > kMaxSlotEntries)
            return EditorRefusal{Kind::SlotTooFull, entriesBySlot[s], static_cast<std::int16_t>(s)};
    }
    return std::nullopt;
}

std::optional<EntryLimitPassed> FirstEntryPastLimits(const DictionaryReading& reading) {
    using Kind = EntryLimitPassed::Kind;
    std::array<std::int32_t, kSlotCount> perSlot{};
    std::int32_t entries = 0;
    for (std::size_t r = 0; r < reading.records.size(); ++r) {
        const RecordReading& record = reading.records[r];
        const std::int32_t inSlot = perSlot[static_cast<std::size_t>(record.slot)];
        // The first word with no room: the list's limit is met before the slot's when both
        // fall inside this record at the same word or the list's comes first.
        const std::int32_t listRoom = kMaxEntries - entries;
        const std::int32_t slotRoom = kMaxSlotEntries - inSlot;
        if (record.count > std::min(listRoom, slotRoom)) {
            const Kind kind = listRoom <= slotRoom ? Kind::TooManyEntries : Kind::SlotTooFull;
            const int word = std::min(listRoom, slotRoom);
            const BodyRange text = reading.words[static_cast<std::size_t>(record.firstWord) +
                                                 static_cast<std::size_t>(word)];
            return EntryLimitPassed{kind, r, word, record.slot,
                                    static_cast<std::int32_t>(kHeaderBytes) + text.start};
        }
        entries += record.count;
        perSlot[static_cast<std::size_t>(record.slot)] = inSlot + record.count;
    }
    return std::nullopt;
}

namespace {

DictionaryFileRead SystemErrorRead(int error) {
    DictionaryFileRead result;
    result.status = DictionaryFileRead::Status::SystemError;
    result.errorNumber = error;
    return result;
}

}  // namespace

DictionaryFileRead ReadDictionaryFileBytes(const std::filesystem::path& path) {
    using Status = DictionaryFileRead::Status;
    DictionaryFileRead result;

    // O_NONBLOCK: opening a FIFO must not wait for a writer before fstat can refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (IsSocket(path, error)) {
            result.status = Status::NotRegularFile;
            return result;
        }
        return SystemErrorRead(error);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return SystemErrorRead(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        result.status = Status::NotRegularFile;
        return result;
    }
    result = ReadDictionaryDescriptorBytes(fd);
    ::close(fd);  // read only: everything it could report has been read already
    return result;
}

DictionaryFileRead ReadDictionaryDescriptorBytes(int fd) {
    using Status = DictionaryFileRead::Status;
    DictionaryFileRead result;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return SystemErrorRead(errno);
    // A pipe or a terminal has no size to go by; it is read up to the limit as well.
    const bool sized = S_ISREG(info.st_mode);
    if (!sized) info.st_size = 0;

    // One byte past the largest body taken is enough to tell that a file is too large.
    constexpr std::size_t kReadLimit = kHeaderBytes + kMaxReadBodyBytes + 1;
    const auto statSize = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    std::vector<std::uint8_t>& bytes = result.bytes;
    // One more than the size fstat gave, so that the read which meets the end has room.
    bytes.resize(std::min(statSize + 1, kReadLimit));
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size == kReadLimit) break;
            bytes.resize(std::min(std::max<std::size_t>(2 * size, 4096), kReadLimit));
        }
        const ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SystemErrorRead(errno);
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    bytes.resize(size);

    result.fileSize = std::max<std::int64_t>(info.st_size, static_cast<std::int64_t>(size));
    if (size == kReadLimit) {
        result.status = Status::BodyTooLarge;
        if (!sized) result.fileSize = -1;
    }
    return result;
}

}  // namespace tama
