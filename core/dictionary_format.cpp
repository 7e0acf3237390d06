/*
 * Serialises the index header by shifting values, so the bytes come out the same whatever the
 * host's byte order.
 */
#include "core/dictionary_format.h"

namespace tama {

std::vector<std::uint8_t> EncodeIndexHeader(const IndexHeader& header) {
    std::vector<std::uint8_t> bytes(kHeaderBytes);
    for (std::size_t s = 0; s < header.offsets.size(); ++s) {
        // kNoRecord (-1) becomes 0xFFFFFFFF here and is stored as four FF bytes.
        const auto v = static_cast<std::uint32_t>(header.offsets[s]);
        for (std::size_t b = 0; b < 4; ++b)
            bytes[4 * s + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    return bytes;
}

}  // namespace tama
