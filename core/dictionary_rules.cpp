/*
 * Packs a reading's leading code units into one integer that compares as they do.
 */
#include "core/dictionary_rules.h"

namespace tama {

TableOrderKey MakeTableOrderKey(std::u16string_view reading, std::uint32_t entered) {
    std::uint64_t prefix = 0;
    // The one-unit reading 0x3042 gives 0x3042000000000000, below that of any longer reading
    // starting with it.
    for (std::size_t k = 0; k < 4; ++k)
        prefix = (prefix << 16) | (k < reading.size() ? reading[k] : 0);
    return TableOrderKey{prefix, entered, LegacyCode(reading), InitialSlot(reading) == kSymbolSlot};
}

}  // namespace tama
