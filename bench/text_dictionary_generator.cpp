/*
 * Makes a text dictionary in memory from a seed. For each number a reading and its words are
 * drawn, their record size is added up against the limit, and their lines are collected; at the
 * end the lines are shuffled and joined. One Random serves all the choices, so the order of the
 * draws is part of the result: a draw added, removed or moved changes the output for the same
 * seed.
 */
#include "text_dictionary_generator.h"

#include <random>
#include <string>
#include <unordered_set>

namespace tama::bench {
namespace {

using Text = std::string;  // EUC-JP bytes

// std::mt19937's output is fixed by the standard; the distributions are not, so the choices
// are made with plain arithmetic on it.
class Random {
  public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}
    // n must not be 0. The remainder favours small values very slightly, which does not matter
    // here.
    std::size_t Below(std::size_t n) { return engine_() % n; }
    bool Chance(std::size_t percent) { return Below(100) < percent; }

  private:
    std::mt19937 engine_;
};

void AppendHiragana(Text& text, std::size_t index) {  // あ to ん, EUC-JP A4A1 to A4F3
    text.push_back(static_cast<char>(0xA4));
    text.push_back(static_cast<char>(0xA1 + index % 83));
}

// A random head of one to four hiragana is followed by number in base 83, lowest digit first: 84
// gives the digits 1 and 1. Number must be above 0 to add any digit.
Text Reading(Random& random, std::size_t number) {
    Text reading;
    // 0 to 2 give the symbol, 3 and 4 give ヴ, and the other 95 in 100 neither.
    const std::size_t kind = random.Below(100);
    if (kind < 3) {
        reading += "\xA1\xA2";  // 、 a symbol initial
    } else if (kind < 5) {
        reading += "\xA5\xF4";  // ヴ
    }
    const std::size_t length = 1 + random.Below(4);
    for (std::size_t i = 0; i < length; ++i) AppendHiragana(reading, random.Below(83));
    for (std::size_t n = number; n > 0; n /= 83) AppendHiragana(reading, n);
    return reading;
}

Text Word(Random& random) {  // one to four kanji of JIS level 1, rows B0 to CE
    Text word;
    const std::size_t length = 1 + random.Below(4);
    for (std::size_t i = 0; i < length; ++i) {
        word.push_back(static_cast<char>(0xB0 + random.Below(31)));
        word.push_back(static_cast<char>(0xA1 + random.Below(94)));
    }
    return word;
}

}  // namespace

GeneratedDictionary GenerateTextDictionary(std::size_t recordBytes, std::uint32_t seed,
                                           WordsPerReading wordsPerReading) {
    Random random(seed);
    GeneratedDictionary result;
    std::vector<Text> lines;
    std::unordered_set<Text> readings;
    for (std::size_t number = 1;; ++number) {
        const Text reading = Reading(random, number);
        // Heads differ in length, so readings can still meet: a head X with number 84 equals a
        // head X plus digit 1 with number 1.
        if (!readings.insert(reading).second) continue;
        const std::size_t wordCount = wordsPerReading == WordsPerReading::OneToSix
                                          ? 1 + random.Below(6)
                                          : (random.Chance(30) ? 2 + random.Below(2) : 1);
        std::vector<Text> words;
        // The reading costs its bytes plus 4, each word its bytes plus 1: a 6-byte reading with
        // words of 4 and 2 bytes takes 10 + 5 + 3 = 18.
        std::size_t record = 2 + reading.size() + 2;
        for (std::size_t i = 0; i < wordCount; ++i) {
            Text word = Word(random);
            bool seen = false;
            for (const Text& w : words) seen = seen || w == word;
            // A word drawn twice is dropped, so a reading may get fewer words than wordCount, but
            // at least one.
            if (seen) continue;
            record += word.size() + 1;
            words.push_back(std::move(word));
        }
        // The first record that does not fit ends the run, and nothing of it has been counted yet.
        if (result.recordBytes + record > recordBytes) break;
        result.recordBytes += record;
        ++result.readings;
        result.words += words.size();
        for (const Text& word : words) {
            Text line = reading;
            line += random.Chance(50) ? ' ' : '\t';
            line += word;
            line += '\n';
            if (random.Chance(5)) lines.push_back(line);  // a repeated line adds nothing
            lines.push_back(std::move(line));
        }
    }
    // A Fisher-Yates shuffle written out, because std::shuffle may use the engine differently in
    // each library.
    for (std::size_t i = lines.size(); i > 1; --i) std::swap(lines[i - 1], lines[random.Below(i)]);
    for (const Text& line : lines) result.text.insert(result.text.end(), line.begin(), line.end());
    result.lines = lines.size();
    return result;
}

}  // namespace tama::bench
