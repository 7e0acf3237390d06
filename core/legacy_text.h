#pragma once

// Code page 932 as the dictionary file stores it, and the orderings built on it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tama {

// Legacy codes of the reference characters the programs compare against.
inline constexpr std::int16_t kLegacySmallA = -32097;      // "ぁ" 0x829F, first hiragana
inline constexpr std::int16_t kLegacyN = -32015;           // "ん" 0x82F1, last hiragana
inline constexpr std::int16_t kLegacyVu = -31852;          // "ヴ" 0x8394
inline constexpr std::int16_t kLegacyWideZero = -32177;    // "０" 0x824F
inline constexpr std::int16_t kLegacyWideSmallZ = -32102;  // "ｚ" 0x829A

inline constexpr char16_t kVu = u'ヴ';

// Initial slots: 0 for symbols, 1 to 83 for hiragana, 84 for "ヴ".
inline constexpr int kSlotCount = 85;
inline constexpr std::int16_t kSymbolSlot = 0;
inline constexpr std::int16_t kVuSlot = 84;

// The code-page-932 value of the first character of text, read as a signed 16-bit number.
// A character code page 932 cannot hold counts as "?" (63). Throws std::invalid_argument
// for an empty text.
std::int16_t LegacyCode(std::u16string_view text);

// The code-page-932 bytes of text, one or two per character, no terminator.
// Each character code page 932 cannot hold becomes "?".
std::vector<std::uint8_t> ToLegacyBytes(std::u16string_view text);

// Appends the code-page-932 bytes of text to out; the allocation-free form of ToLegacyBytes.
// Returns false when some character had no code-page-932 form and became "?", so that only
// such texts need FirstUnrepresentable.
bool AppendLegacyBytes(std::u16string_view text, std::vector<std::uint8_t>& out);
// The same into out, which has room for 2 * text.size() bytes; returns the bytes written and
// sets stored to whether every character had a form.
std::size_t WriteLegacyBytes(std::u16string_view text, std::uint8_t* out, bool& stored);
// The bytes WriteLegacyBytes would write, written nowhere.
std::size_t LegacyLength(std::u16string_view text);

// Looks the code-page-932 forms of these characters up at once, for a caller about to meet
// many it has not met before: each costs a table lookup after, as if met before. Asking iconv
// for many characters at a time costs about what asking for one does.
void PrepareLegacyBytes(std::u16string_view characters);

// The text that code-page-932 bytes encode. A byte or pair that encodes nothing becomes
// U+FFFD; a lead byte at the very end is dropped.
std::u16string FromLegacyBytes(std::span<const std::uint8_t> bytes);
// Appends the text that the bytes encode to out; the allocation-free form of FromLegacyBytes.
void AppendFromLegacyBytes(std::span<const std::uint8_t> bytes, std::u16string& out);
// Whether FromLegacyBytes of bytes gives their characters whole: no byte or pair that decodes
// to the replacement character, and no lead byte cut off at the end. Nothing is decoded into
// memory.
bool DecodesWhole(std::span<const std::uint8_t> bytes);

// The text that the first limit bytes of text's code-page-932 form encode: a character code
// page 932 cannot hold comes back as "?", and a cut through a two-byte character drops that
// half character.
std::u16string CutToLegacyBytes(std::u16string_view text, std::size_t limit);

// 0 to 84 for the initials that have a slot; a number above 84 (no slot) for any other.
// Throws std::invalid_argument for an empty reading.
std::int16_t InitialSlot(std::u16string_view reading);

inline bool HasSlot(std::int16_t slot) { return slot >= 0 && slot < kSlotCount; }

// The InitialSlot of a reading whose initial has this legacy code: the one place of the rule,
// which InitialSlot and InitialSlotOfBytes both apply.
inline std::int16_t InitialSlotOfCode(std::int16_t code) {
    // "ヴ" is the one character that code page 932 stores as 83 94.
    if (code == kLegacyVu) return kVuSlot;
    if (code < kLegacySmallA) return kSymbolSlot;
    return static_cast<std::int16_t>(code - kLegacySmallA + 1);
}

[[noreturn]] void ThrowNoBytes(const char* function);

// LegacyCode and InitialSlot of a text given as its code-page-932 bytes (ToLegacyBytes of
// it), for callers that hold texts so: the same values, read off the first one or two bytes.
// Throws std::invalid_argument for no bytes. Inline, as the converter asks them per line.
inline std::int16_t LegacyCodeOfBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) ThrowNoBytes("LegacyCodeOfBytes");
    // Lead bytes of code page 932 start two-byte characters only.
    const std::uint8_t b = bytes[0];
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (!lead || bytes.size() < 2) return b;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((b << 8) | bytes[1]));
}
inline std::int16_t InitialSlotOfBytes(std::span<const std::uint8_t> bytes) {
    return InitialSlotOfCode(LegacyCodeOfBytes(bytes));
}

// The first character of text that code page 932 cannot hold (a full code point, so a
// surrogate pair counts as one), if any.
std::optional<char32_t> FirstUnrepresentable(std::u16string_view text);
// Every character of text that code page 932 cannot hold, in order, each time it stands.
std::u32string Unrepresentable(std::u16string_view text);

// Code-unit order: UTF-16 code units compared one by one by value; a proper prefix is smaller.
inline int CompareCodeUnits(std::u16string_view a, std::u16string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace tama
