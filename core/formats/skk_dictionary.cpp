/*
 * Converts SKK dictionary text to and from reading and word pairs. Reading goes line by line: a
 * line is first sorted out by its shape and its reading, then cut at slashes into candidates, each
 * of which loses its annotation, is decoded if it is a concat form, and becomes a pair, a problem
 * or a count. Writing gathers the entries by reading, sorts the readings by encoded bytes and
 * wraps awkward words in concat forms. The two directions share the reading tests and the escape
 * rules, so a change to one side has to be matched on the other.
 */
#include "core/formats/skk_dictionary.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace tama {
namespace {

using format_detail::AddPair;
using format_detail::AddProblem;

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Hiragana, katakana and the long-vowel mark: what an okurigana's consonant follows.
bool IsKana(char16_t c) { return c >= 0x3041 && c <= 0x30FF; }

// A reading of kana with the okurigana's first consonant after it, as "おくr". The shape
// decides, not the section the entry stands in: dictionaries merged by hand or shuffled keep
// their okuri-ari entries anywhere.
bool HasOkurigana(std::u16string_view reading) {
    // The size test guards the index size() - 2. A Latin headword such as "file" is not caught,
    // because the character before its last letter is no kana.
    return reading.size() >= 2 && IsAsciiLetter(reading.back()) &&
           IsKana(reading[reading.size() - 2]);
}

// A prefix ("お>") or suffix (">さん") reading, which SKK joins to another word; ">" alone is
// the symbol's own reading.
bool IsAffix(std::u16string_view reading) {
    return reading.size() > 1 && (reading.front() == u'>' || reading.back() == u'>');
}

// A numeric template ("だい#"), whose "#" SKK fills with the number typed.
bool IsNumericTemplate(std::u16string_view reading) {
    return reading.find(u'#') != std::u16string_view::npos;
}

// A candidate SKK would evaluate: "(" and a function's name, through ")".
bool IsProgram(std::u16string_view word) {
    // Three characters is the least that fits, as "(a)". A word such as "(笑)" stays an ordinary
    // word, since no ASCII letter follows the parenthesis.
    return word.size() >= 3 && word.front() == u'(' && word.back() == u')' &&
           IsAsciiLetter(word[1]);
}

// Where the candidate's annotation starts: at its first ";", but outside the strings of a
// (concat "...") form, which should write a ";" as \073 but does not always.
std::size_t AnnotationStart(std::u16string_view candidate) {
    if (!candidate.starts_with(u"(concat")) return candidate.find(u';');
    bool quoted = false;
    for (std::size_t i = 0; i < candidate.size(); ++i) {
        const char16_t c = candidate[i];
        // Skips the escaped character, so that \" does not close the string. In (concat
        // "a;b");note the semicolon at index 10 is quoted and passed over, and the one at 14 is
        // returned.
        if (quoted && c == u'\\') {
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u';' && !quoted) {
            return i;
        }
    }
    return std::u16string_view::npos;
}

// How a character that would end or break the candidate stands in a (concat "...") string.
struct ConcatEscape {
    char16_t character;
    std::u16string_view written;
};
// A slash and a semicolon are written in octal because the reader cuts a line at every slash,
// quoted or not, before it decodes anything. A raw line break would end the entry's line, and a
// bare quote or backslash would be taken as syntax inside the string.
constexpr ConcatEscape kConcatEscapes[] = {
    {u'/', u"\\057"}, {u';', u"\\073"}, {u'"', u"\\\""},
    {u'\\', u"\\\\"}, {u'\n', u"\\n"},  {u'\r', u"\\015"},
};

// Decodes the strings of a (concat "..." ...) form; false when it holds anything else.
bool DecodeConcat(std::u16string_view form, std::u16string& out, bool& unknownEscape) {
    constexpr std::u16string_view kStart = u"(concat";
    // Appends to out as it goes, so after a false return out may hold part of the text and must
    // not be used. The strings are joined with nothing between them.
    if (form.substr(0, kStart.size()) != kStart) return false;
    std::size_t i = kStart.size();
    for (;;) {
        while (i < form.size() && (form[i] == u' ' || form[i] == u'\t')) ++i;
        if (i == form.size()) return false;
        // The closing parenthesis must be the last character, so the annotation has to be cut off
        // beforehand. "(concat)" with no strings succeeds and yields an empty text.
        if (form[i] == u')') return i + 1 == form.size();
        if (form[i] != u'"') return false;
        ++i;
        for (;;) {
            if (i == form.size()) return false;
            const char16_t c = form[i++];
            if (c == u'"') break;
            if (c != u'\\') {
                out.push_back(c);
                continue;
            }
            if (i == form.size()) return false;
            if (form[i] >= u'0' && form[i] <= u'7') {
                // Takes one to three octal digits: \057 goes 0, 5, 5 * 8 + 7 = 47, the slash. The
                // largest, \777, is 511 and fits in char16_t.
                char16_t code = 0;
                for (int digits = 0;
                     digits < 3 && i < form.size() && form[i] >= u'0' && form[i] <= u'7'; ++digits)
                    code = static_cast<char16_t>(code * 8 + (form[i++] - u'0'));
                out.push_back(code);
            } else {
                const char16_t e = form[i++];
                if (e == u'n') {
                    out.push_back(u'\n');
                } else if (e == u't') {
                    out.push_back(u'\t');
                } else {
                    // An unknown escape still yields its character without the backslash; the flag
                    // only lets the caller report it.
                    if (e != u'\\' && e != u'"') unknownEscape = true;
                    out.push_back(e);
                }
            }
        }
    }
}

}  // namespace

FormatReading ReadSkkDictionary(std::u16string_view text, const FormatOptions& options) {
    using Kind = FormatProblem::Kind;
    FormatReading out = format_detail::StartReading(TextFormat::Skk, text);
    format_detail::LineWalker lines(text);
    std::u16string decoded;
    while (const std::optional<format_detail::TextLine> line = lines.Next()) {
        std::u16string_view l = line->text;
        if (l.find_first_not_of(u" \t") == std::u16string_view::npos) continue;
        // Section headings such as ";; okuri-nasi entries." are counted here too, as the sections
        // play no part in reading.
        if (l.front() == u';') {
            ++out.commentLinesSkipped;
            continue;
        }
        const std::size_t space = l.find(u' ');
        const std::size_t slash =
            space == std::u16string_view::npos ? space : l.find_first_not_of(u' ', space);
        // A line must start with its reading, then one or more spaces, then a slash. A leading
        // space makes the reading empty and is refused.
        if (space == 0 || slash == std::u16string_view::npos || l[slash] != u'/') {
            AddProblem(out, Kind::NotTheFormat, line->number, l);
            continue;
        }
        const std::u16string_view reading = l.substr(0, space);
        if (HasOkurigana(reading)) {
            ++out.okuriAriLeftOut;
            continue;
        }
        if (IsAffix(reading)) {
            ++out.affixesLeftOut;
            continue;
        }
        if (IsNumericTemplate(reading)) {
            ++out.numericTemplatesLeftOut;
            continue;
        }
        std::size_t at = slash + 1;
        bool took = false;
        // Compared after the loop, so that a line whose candidates were already reported does not
        // get a NoWord problem as well.
        const std::size_t problemsBefore = out.problems.size();
        while (at < l.size()) {
            std::size_t end = l.find(u'/', at);
            if (end == std::u16string_view::npos) end = l.size();
            std::u16string_view candidate = l.substr(at, end - at);
            at = end + 1;
            if (const std::size_t semicolon = AnnotationStart(candidate);
                semicolon != std::u16string_view::npos) {
                candidate = candidate.substr(0, semicolon);
                ++out.commentsDropped;
            }
            if (candidate.empty()) continue;
            if (candidate.starts_with(u"(concat")) {
                // DecodeConcat appends, so the buffer shared by all candidates is emptied first.
                decoded.clear();
                bool unknownEscape = false;
                if (DecodeConcat(candidate, decoded, unknownEscape)) {
                    if (unknownEscape)
                        AddProblem(out, Kind::UnknownEscape, line->number, candidate);
                    if (!decoded.empty()) {
                        AddPair(out, options, line->number, reading, decoded);
                        took = true;
                    }
                    // A decoded form must not reach IsProgram, which would match it by its
                    // parentheses. A concat form that did not decode does go on to that test.
                    continue;
                }
            }
            if (IsProgram(candidate)) {
                AddProblem(out, Kind::Program, line->number, candidate);
                continue;
            }
            AddPair(out, options, line->number, reading, candidate);
            took = true;
        }
        // Reached by a line with nothing between its slashes, or with only annotations or empty
        // strings.
        if (!took && out.problems.size() == problemsBefore)
            AddProblem(out, Kind::NoWord, line->number, l);
    }
    return out;
}

std::u16string SkkCandidate(std::u16string_view word) {
    // A word that merely looks like a program or a concat form is wrapped too; written bare, it
    // would be reported or decoded when read back. "a/b" becomes (concat "a\057b").
    const bool plain = word.find_first_of(u"/;\n\r") == std::u16string_view::npos &&
                       !IsProgram(word) && !word.starts_with(u"(concat");
    if (plain) return std::u16string(word);
    std::u16string out = u"(concat \"";
    for (const char16_t c : word) {
        const auto escape = std::find_if(std::begin(kConcatEscapes), std::end(kConcatEscapes),
                                         [c](const ConcatEscape& e) { return e.character == c; });
        if (escape != std::end(kConcatEscapes))
            out += escape->written;
        else
            out.push_back(c);
    }
    out += u"\")";
    return out;
}

FormatWrite WriteSkkDictionary(std::span<const FormatEntry> entries, CharacterEncoding encoding) {
    using WarningKind = FormatWriteWarning::Kind;
    FormatWrite out;
    std::vector<std::u16string_view> readings;
    std::unordered_map<std::u16string_view, std::vector<const FormatEntry*>> words;
    for (const FormatEntry& entry : entries) {
        const std::u16string_view r = entry.reading;
        // Refuses the readings that ReadSkkDictionary would skip, split or take for a comment, and
        // empty words, which it would drop. Each such entry gets a LeftOut warning.
        const bool carried = !r.empty() && r.find_first_of(u" /\t\r\n") == r.npos &&
                             r.front() != u';' && !HasOkurigana(r) && !IsAffix(r) &&
                             !IsNumericTemplate(r) && !entry.word.empty();
        if (!carried) {
            out.warnings.push_back({WarningKind::LeftOut, entry.at, std::u16string(entry.reading),
                                    std::u16string(entry.word), 0});
            continue;
        }
        // The map's views and pointers refer to the caller's entries, which must stay in place
        // until the end. Words keep their given order under a reading, and repeated ones are not
        // merged.
        auto [at, added] = words.try_emplace(r);
        if (added) readings.push_back(r);
        at->second.push_back(&entry);
    }
    TextEncoder encoder(encoding);
    std::u16string header = u";; -*- coding: ";
    for (const char c : CharacterEncodingName(encoding)) header.push_back(static_cast<char16_t>(c));
    header += u" -*-\n;; okuri-nasi entries.\n";
    encoder.Append(header, out.bytes, nullptr);
    std::vector<char32_t> missing;
    std::u16string text;
    // SKK finds an okuri-nasi entry by bisection over the file's bytes: the readings stand in
    // ascending order of their bytes in the file's encoding, as skkdic-sort puts them.
    {
        std::vector<std::pair<std::string, std::u16string_view>> keyed;
        keyed.reserve(readings.size());
        TextEncoder keys(encoding);
        for (const std::u16string_view reading : readings) {
            std::string key;
            // Unencodable characters are not collected here, since the same reading is encoded
            // again when its line is written and would be warned about twice.
            keys.Append(reading, key, nullptr);
            keyed.emplace_back(std::move(key), reading);
        }
        // std::string compares bytes as unsigned, so those above 0x7F sort after ASCII.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i) readings[i] = keyed[i].second;
    }
    for (const std::u16string_view reading : readings) {
        // Every reading was entered in the map when it was first met, so this lookup never
        // inserts.
        const std::vector<const FormatEntry*>& of = words[reading];
        missing.clear();
        text.assign(reading);
        text += u" /";
        encoder.Append(text, out.bytes, &missing);
        // The reading is written once for all its words, so its warnings carry the first entry's
        // position and no word.
        for (const char32_t c : missing)
            out.warnings.push_back({WarningKind::Unencodable, of.front()->at,
                                    std::u16string(reading), std::u16string(), c});
        for (const FormatEntry* entry : of) {
            missing.clear();
            text = SkkCandidate(entry->word);
            // Each word brings its own closing slash, so two words give "reading /a/b/".
            text += u'/';
            encoder.Append(text, out.bytes, &missing);
            for (const char32_t c : missing)
                out.warnings.push_back({WarningKind::Unencodable, entry->at,
                                        std::u16string(reading), std::u16string(entry->word), c});
        }
        out.bytes.push_back('\n');
    }
    return out;
}

}  // namespace tama
