#include "core/table_order.h"

namespace tama {

TableOrderKey MakeTableOrderKeyOfOtherInitial(std::u16string_view reading, std::uint32_t entered) {
    // A hiragana or "ヴ" is no symbol (MakeTableOrderKey takes those inline), so only other
    // initials are looked up: a shortcut past InitialSlotOfCode (legacy_text.h), the rule
    // itself, which table_order_test ties the two over every character.
    if (InitialSlot(reading) == kSymbolSlot) {
        // Legacy codes compared as signed numbers: shifted by 2^15 they compare unsigned.
        const auto code = static_cast<std::uint16_t>(LegacyCode(reading) + 0x8000);
        return {(std::uint64_t{code} << 32) | entered, entered, 0};
    }
    return MakeCodeUnitKey(reading, entered);
}

}  // namespace tama
