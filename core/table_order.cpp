#include "core/table_order.h"

namespace tama {

TableOrderKey MakeTableOrderKey(std::u16string_view reading, std::uint32_t entered) {
    // A hiragana or "ヴ" is no symbol; only other initials are looked up. A shortcut past
    // InitialSlotOfCode (legacy_text.h), the rule itself: table_order_test ties the two over
    // every character.
    const char16_t first = reading[0];
    const bool kana = (first >= u'ぁ' && first <= u'ん') || first == u'ヴ';
    if (!kana && InitialSlot(reading) == kSymbolSlot) {
        // Legacy codes compared as signed numbers: shifted by 2^15 they compare unsigned.
        const auto code = static_cast<std::uint16_t>(LegacyCode(reading) + 0x8000);
        return {(std::uint64_t{code} << 32) | entered, entered};
    }
    std::uint64_t prefix = 0;
    for (std::size_t k = 0; k < 4; ++k)
        prefix = (prefix << 16) | (k < reading.size() ? reading[k] : 0);
    return {prefix, entered};
}

}  // namespace tama
