/*
 * Checks how texts and file names are made fit to print in a message: control and direction
 * characters become visible escapes, long texts are cut, and file names that are not UTF-8 appear
 * as hex bytes. Expected results are written out in tables and compared as UTF-8, which lets a
 * failure print readable text.
 */
#include "core/message_text.h"

#include <gtest/gtest.h>

#include "core/unicode_text.h"

namespace tama {
namespace {

struct TextCase {
    std::u16string text;
    std::u16string shown;
};

TEST(MessageText, EscapesWhatWouldActOnATerminalOrBreakALine) {
    const TextCase cases[] = {
        {u"あい", u"あい"},
        {u"", u""},
        {u"a\tb\nc\rd", u"a\\tb\\nc\\rd"},
        {u"\x1B[2J\a", u"\\x1B[2J\\x07"},
        {std::u16string(1, u'\0'), u"\\x00"},
        {u"\x7F\x85\x9F\xA0", u"\\x7F\\x85\\x9F\xA0"},  // DEL, NEL, a C1; no-break space stays
        {u"x\u2028y\u2029", u"x\\u2028y\\u2029"},
        {u"\u202Eabc\u2066\u2069\u200B", u"\\u202Eabc\\u2066\\u2069\u200B"},
        {u"C:\\x1B", u"C:\\\\x1B"},  // a backslash cannot pass for an escape
        {u"𠀋", u"𠀋"},
        {u"a\xD800z", u"a\uFFFDz"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(ToUtf8(MessageText(c.text)), ToUtf8(c.shown)) << ToUtf8(c.text);
    }
}

TEST(MessageText, CutsALongTextToItsFirstCharactersAndAnEllipsis) {
    const std::u16string fits(kMessageTextCharacters, u'あ');
    EXPECT_EQ(MessageText(fits), fits);
    // The character past the limit is replaced by the ellipsis, so a cut text has one character
    // more than the limit, as the next case counts.
    EXPECT_EQ(MessageText(fits + u'い'), fits + u'…');
    EXPECT_EQ(MessageText(std::u16string(1000000, u'あ')).size(), kMessageTextCharacters + 1);
    // Characters count, not code units; an escape counts as one character.
    std::u16string pairs;
    for (int i = 0; i < 3; ++i) pairs += u"𠀋";
    // Each character here takes two code units: a cut made after two units would keep only one of
    // them.
    EXPECT_EQ(MessageText(pairs, 2), u"𠀋𠀋…");
    EXPECT_EQ(MessageText(u"\x1B\x1B\x1B", 2), u"\\x1B\\x1B…");
    EXPECT_EQ(MessageText(u"abc", 3), u"abc");
}

struct NameCase {
    std::string bytes;
    std::u16string shown;
    // Validity is separate from escaping: "a\x1B.u" is valid UTF-8 although its control character
    // is shown escaped.
    bool utf8;
};

// A name that is not valid UTF-8 keeps its printable ASCII: in the EUC-JP case only the four high
// bytes turn into hex and ".u" stays. Unlike a text, a long name keeps its full length.
TEST(MessageFileName, ShowsUtf8AsItsCharactersAndOtherBytesInHex) {
    const NameCase cases[] = {
        {"a.u", u"a.u", true},
        {"\xE8\xBE\x9E\xE6\x9B\xB8.u", u"辞書.u", true},
        {"\xBC\xAD\xBD\xF1.u", u"\\xBC\\xAD\\xBD\\xF1.u", false},  // 辞書 in EUC-JP
        {"a\x1B.u", u"a\\x1B.u", true},
        {"\xC0\xAF", u"\\xC0\\xAF", false},                    // an overlong "/"
        {"\xED\xA0\x80", u"\\xED\\xA0\\x80", false},           // a surrogate
        {"\xF4\x90\x80\x80", u"\\xF4\\x90\\x80\\x80", false},  // past U+10FFFF
        {"\xE3\x81", u"\\xE3\\x81", false},                    // cut short
        {"\xF0\xA0\x80\x8B", u"𠀋", true},
        {std::string(300, 'n'), std::u16string(300, u'n'), true},  // never cut
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(ToUtf8(MessageFileName(c.bytes)), ToUtf8(c.shown)) << c.bytes;
        EXPECT_EQ(IsValidUtf8(c.bytes), c.utf8) << c.bytes;
    }
}

}  // namespace
}  // namespace tama
