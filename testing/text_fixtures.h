#pragma once

// Small text dictionaries written by the tests themselves.

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/dictionary_format.h"
#include "testing/file_fixtures.h"
#include "testing/reference_dictionary.h"

namespace tama::testing {

// text in a character set (an iconv name), by iconv itself, so that the fixtures do not lean on
// the code tested.
inline Bytes Encoded(const char* charset, const std::u16string& text) {
    iconv_t cd = iconv_open(charset, "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::invalid_argument(std::string("no character set ") + charset);
    Bytes out(text.size() * 4 + 4);
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    std::size_t inLeft = text.size() * 2;
    char* op = reinterpret_cast<char*>(out.data());
    std::size_t outLeft = out.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &op, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1))
        throw std::invalid_argument(std::string("text has no ") + charset + " form");
    out.resize(out.size() - outLeft);
    return out;
}

// The EUC-JP form of text, as a text dictionary holds it.
inline Bytes EucJp(const std::u16string& text) { return Encoded("EUC-JP-MS", text); }

// count lines "さXY 語" of distinct three-kana readings under さ, enough to carry a text
// dictionary past a read piece when count is in the thousands (at most 6,400).
inline std::u16string ManySaReadings(int count) {
    std::u16string lines;
    for (int i = 0; i < count; ++i) {
        lines += u"さ" +
                 std::u16string{static_cast<char16_t>(u'ぁ' + i % 80),
                                static_cast<char16_t>(u'ぁ' + i / 80)} +
                 u" 語\n";
    }
    return lines;
}

// The four groups of the format's worked example: a symbol, two hiragana, "ヴ".
inline const std::vector<ReadingGroup> kWorkedExample = {
    {u"、", {u"，"}},
    {u"あ", {u"愛", u"藍"}},
    {u"い", {u"胃"}},
    {u"ヴ", {u"ヴ"}},
};

// Groups of up to 255 empty words (one byte each) under successive slots (あ, い, う, ...),
// count words in all, at most perSlot of them under one slot: a file as large in entries as
// wanted in few bytes.
inline std::vector<ReadingGroup> ManyEmptyWords(std::int32_t count, std::int32_t perSlot) {
    std::vector<ReadingGroup> groups;
    const std::u16string hiragana = u"あいうえおかきくけこさしすせそ";
    std::int32_t inSlot = 0;
    std::size_t slot = 0;
    while (count > 0) {
        if (inSlot == perSlot) {
            ++slot;
            inSlot = 0;
        }
        const std::int32_t words = std::min({count, perSlot - inSlot, std::int32_t{255}});
        std::u16string reading(1, hiragana.at(slot));
        for (std::int32_t n = static_cast<std::int32_t>(groups.size()); n > 0; n /= 10)
            reading += static_cast<char16_t>(u'0' + n % 10);
        groups.push_back({reading, std::vector<std::u16string>(static_cast<std::size_t>(words))});
        count -= words;
        inSlot += words;
    }
    return groups;
}

// A dictionary file of a header with the given entries (the others -1) and the body bytes, for
// files the writer would never make.
inline Bytes DictionaryFileOf(const std::map<int, std::int32_t>& entries, const Bytes& body) {
    std::array<std::int32_t, 85> header;
    header.fill(-1);
    for (const auto& [slot, value] : entries) header.at(static_cast<std::size_t>(slot)) = value;
    Bytes bytes = HeaderBytes(header);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// A dictionary whose one reading あ has words a text dictionary line cannot carry as they are:
// one of an unassigned pair (85 40), and one that holds both a blank and a tab.
inline Bytes DictionaryWithWordsTextCannotCarry() {
    const Bytes body = {0xFF, 0xFF, 0x82, 0xA0, 0x00, 0x02, 0x85, 0x40,
                        0x00, 'a',  ' ',  'b',  '\t', 'c',  0x00, 0x00};
    Bytes file(kHeaderBytes, 0xFF);
    file[8] = file[9] = file[10] = file[11] = 0;  // slot 2 (あ) starts the body
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// A fresh folder that the test works in; it is made the working directory and removed after.
class WorkingFolder {
  public:
    explicit WorkingFolder(const std::string& name)
        : previous_(std::filesystem::current_path()),
          path_(std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~WorkingFolder() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    const std::filesystem::path& path() const { return path_; }

    void Write(const std::string& name, const std::u16string& text) const {
        WriteFile(path_ / name, EucJp(text));
    }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace tama::testing
