/*
 * Pins how EUC-JP bytes become text, how text becomes lines, and how a dictionary file is loaded.
 * Decoding is checked on fixed cases and then against DecodeWithIconv, a slower second decoder
 * that shares no code or tables with the one tested. ByteSoup makes short pseudo-random inputs
 * both for that comparison and for the check that cutting the bytes into pieces leaves the lines
 * unchanged. Its state belongs to the calling test and starts from a constant, so each run sees
 * the same inputs.
 */
#include "converter/engine/text_dictionary.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>

#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;

TEST(DecodeEucJp, DecodesAsWindowsDoes) {
    EXPECT_EQ(DecodeEucJp(tama::testing::EucJp(u"あい 愛\r\nｱ①～")), u"あい 愛\r\nｱ①～");
    // Spelled out in bytes, so that this case does not rest on the EucJp helper: a two-byte kana,
    // then a half-width one led by 0x8E.
    EXPECT_EQ(DecodeEucJp(Bytes{0xA4, 0xA2, 0x8E, 0xB1}), u"あｱ");
    EXPECT_EQ(DecodeEucJp(Bytes{}), u"");
}

TEST(DecodeEucJp, ReplacesBrokenBytesAndNulButKeepsEveryLineFeed) {
    // How much one U+FFFD swallows matters: A4 0A loses only A4, so the line feed survives, while
    // A9 A1 goes as a pair. Dropping A9 alone would pair A1 with A4 and lose the あ.
    const std::pair<Bytes, std::u16string> cases[] = {
        {{0xA4, 0x0A, 'a'}, u"\uFFFD\na"},        // lead byte before a line feed
        {{'a', 0x00, 'b'}, u"a\uFFFDb"},          // NUL
        {{0xA4, 0xA2, 0xA4}, u"あ\uFFFD"},        // cut off by the end of the file
        {{0xFF, 0xA4, 0xA2}, u"\uFFFDあ"},        // a byte that starts nothing
        {{0xA9, 0xA1, 0xA4, 0xA2}, u"\uFFFDあ"},  // a well-formed pair the table lacks
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(DecodeEucJp(bytes), text) << ::testing::PrintToString(bytes);
    }
}

// Decodes with iconv over the whole input, recovering from each error as DecodeEucJp does.
std::u16string DecodeWithIconv(const Bytes& bytes) {
    iconv_t cd = iconv_open("UTF-16LE", "EUC-JP-MS");
    std::u16string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        char* in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes.data() + i));
        std::size_t inLeft = bytes.size() - i;
        // One UTF-16 unit per input byte is enough, so iconv never stops for want of room, which
        // the recovery below would mistake for a broken sequence.
        std::u16string piece(inLeft, u'\0');
        char* op = reinterpret_cast<char*>(piece.data());
        std::size_t outLeft = piece.size() * 2;
        const bool ok = iconv(cd, &in, &inLeft, &op, &outLeft) != static_cast<std::size_t>(-1);
        // Saved at once, since the string operations that follow may change errno.
        const int error = errno;
        piece.resize(piece.size() - outLeft / 2);
        out += piece;
        // iconv leaves its input at the sequence it could not convert. For A4 A2 A4 one byte is
        // left, so i = 3 - 1 = 2, after あ has been written.
        i = bytes.size() - inLeft;
        if (ok) break;
        out += u'\uFFFD';
        // EINVAL means the input ends inside a sequence; one U+FFFD stands for the whole
        // remainder, be it one byte or two.
        if (error == EINVAL) break;
        const auto euc = [&](std::size_t k) {
            return k < bytes.size() && bytes[k] >= 0xA1 && bytes[k] <= 0xFE;
        };
        // 0x8F lies outside A1 to FE, so this test cannot take the first two bytes of a triple.
        if ((euc(i) || bytes[i] == 0x8E) && euc(i + 1)) {
            i += 2;
        } else if (bytes[i] == 0x8F && euc(i + 1) && euc(i + 2)) {
            i += 3;
        } else {
            i += 1;
        }
        // Puts the descriptor back in its initial state before conversion resumes past the skipped
        // bytes.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    // iconv accepts NUL as a valid character, so it is replaced afterwards.
    for (char16_t& c : out) {
        if (c == u'\0') c = u'\uFFFD';
    }
    return out;
}

// Byte soup weighted towards the bytes that start, continue and end sequences and lines.
Bytes ByteSoup(std::uint32_t& state) {
    const std::uint8_t interesting[] = {0x00, 0x0A, 0x0D, 0x20, 0x41, 0x7F, 0x80, 0x8D,
                                        0x8E, 0x8F, 0x90, 0xA0, 0xA1, 0xA4, 0xA9, 0xAD,
                                        0xB0, 0xF4, 0xF9, 0xFC, 0xFE, 0xFF};
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    Bytes bytes(next() % 12);
    for (std::uint8_t& b : bytes) {
        // Draws use the higher bits because the low bits of this generator repeat after short
        // cycles. About one byte in three may take any value; the rest come from the 22 listed.
        b = (next() >> 8) % 3 == 0 ? static_cast<std::uint8_t>(next() >> 16)
                                   : interesting[(next() >> 16) % 22];
    }
    return bytes;
}

TEST(DecodeEucJp, AgreesWithIconvOnAnyBytes) {
    std::uint32_t state = 12345;
    for (int round = 0; round < 3000; ++round) {
        const Bytes bytes = ByteSoup(state);
        ASSERT_EQ(DecodeEucJp(bytes), DecodeWithIconv(bytes)) << ::testing::PrintToString(bytes);
    }
}

TEST(ForEachTextLine, SplitsAtLineFeedsOnly) {
    const std::pair<std::u16string, std::vector<std::u16string>> cases[] = {
        {u"a\r\nb\n", {u"a\r", u"b"}},
        {u"a\n\nb", {u"a", u"", u"b"}},
        {u"\n", {u""}},
        {u"", {}},
    };
    for (const auto& [text, lines] : cases) {
        std::vector<std::u16string> seen;
        ForEachTextLine(std::u16string_view(text), [&](std::u16string_view line) {
            seen.emplace_back(line);
            return true;
        });
        EXPECT_EQ(seen, lines);
    }

    // Stopping after the first line reads no further.
    std::vector<std::u16string> seen;
    EXPECT_FALSE(ForEachTextLine(std::span<const std::uint8_t>(tama::testing::EucJp(u"a\nb\n")),
                                 [&](std::u16string_view line) {
                                     seen.emplace_back(line);
                                     return false;
                                 }));
    EXPECT_EQ(seen, std::vector<std::u16string>{u"a"});
}

TEST(ForEachTextLine, GivesTheSameLinesWhateverThePiecesTheBytesAreDecodedIn) {
    std::uint32_t state = 777;
    for (int round = 0; round < 2000; ++round) {
        const Bytes bytes = ByteSoup(state);
        std::vector<std::u16string> whole;
        ForEachTextLine(std::u16string_view(DecodeEucJp(bytes)), [&](std::u16string_view line) {
            whole.emplace_back(line);
            return true;
        });
        // ByteSoup gives at most 11 bytes, which the default piece size would never split.
        for (const std::size_t piece : {1, 2, 3, 5}) {
            std::vector<std::u16string> pieces;
            ForEachTextLine(
                std::span<const std::uint8_t>(bytes),
                [&](std::u16string_view line) {
                    // Copied, because the view points into a buffer that the next piece
                    // overwrites.
                    pieces.emplace_back(line);
                    return true;
                },
                piece);
            ASSERT_EQ(pieces, whole)
                << ::testing::PrintToString(bytes) << " in pieces of " << piece;
        }
    }
}

TEST(LoadTextDictionary, ReadsAWholeFileOrSaysWhyNot) {
    const tama::testing::WorkingFolder folder("tama-load");
    folder.Write("a.u", u"あ 愛\n");
    const TextDictionary loaded = LoadTextDictionary("a.u");
    EXPECT_TRUE(loaded.loaded);
    EXPECT_EQ(loaded.bytes, tama::testing::EucJp(u"あ 愛\n"));

    const TextDictionary missing = LoadTextDictionary("missing.u");
    EXPECT_FALSE(missing.loaded);
    EXPECT_EQ(missing.error.kind, FileReadError::Kind::Open);
    EXPECT_EQ(missing.error.errorNumber, ENOENT);

    // Opening a folder read-only succeeds, so it is the later fstat check that reports it, with
    // EISDIR set by the loader itself.
    std::filesystem::create_directory("folder.u");
    const TextDictionary folderRead = LoadTextDictionary("folder.u");
    EXPECT_FALSE(folderRead.loaded);
    EXPECT_EQ(folderRead.error.kind, FileReadError::Kind::Folder);
    EXPECT_EQ(folderRead.error.errorNumber, EISDIR);
}

}  // namespace
}  // namespace tama
