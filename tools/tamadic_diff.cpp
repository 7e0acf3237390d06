#include "tools/tamadic_diff.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "converter/engine/formatted_source.h"
#include "converter/engine/run_preconditions.h"
#include "converter/engine/table_reading.h"
#include "core/bounded_read.h"
#include "core/dictionary_reader.h"
#include "core/legacy_text.h"
#include "core/message_text.h"
#include "core/table_order.h"
#include "core/unicode_text.h"
#include "tools/arguments.h"
#include "tools/error_text.h"
#include "tools/format_build.h"
#include "tools/problem_wording.h"

namespace tama::tool {

const char kDiffHelp[] =
    "Usage: tamadic diff [--stat] [--format FORMAT] [--encoding ENC] [--fold-kana] A B\n"
    "\n"
    "Compares the pairs of a reading and a word that A and B hold, and their order. Each is a\n"
    "binary dictionary, known by its content whatever its name (or a name ending in .DIC, in\n"
    "any case), or a text dictionary, read as 'tamadic build' reads it with the same options,\n"
    "so that 'tamadic diff OLD.DIC new.u' shows what a build of new.u would change. An A or B\n"
    "of - is standard input, read as either.\n"
    "\n"
    "By reading in table order it prints each pair only in A as -READING<TAB>WORD and each\n"
    "pair only in B as +READING<TAB>WORD; then each word that both hold under a reading but in\n"
    "another place among its words as ~READING<TAB>WORD<TAB>PLACE-IN-A -> PLACE-IN-B; then\n"
    "each reading that both hold but in another place among the readings as\n"
    "@READING<TAB>PLACE-IN-A -> PLACE-IN-B, the place being its record's number in a binary\n"
    "dictionary and in what a build of a text dictionary writes. Of words or readings out of\n"
    "their order, those off a longest run that keeps its order in both are told.\n"
    "\n"
    "Options:\n"
    "  --stat             print the counts only\n"
    "%s"
    "  -h, --help         show this help\n"
    "\n"
    "Exit status: 0 the same pairs in the same order, 1 they differ, 2 an error (usage, an\n"
    "unreadable file, a dictionary the editor would refuse, a text beyond the format).\n";

namespace {

constexpr int kSame = 0;
constexpr int kDifferent = 1;
constexpr int kTrouble = 2;
constexpr char kUsageLine[] = "Usage: tamadic diff [--stat] [--format FORMAT] A B\n";
constexpr char kStandardInput[] = "-";

using Bytes = std::span<const std::uint8_t>;

std::string_view AsView(Bytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

int CompareBytes(Bytes a, Bytes b) {
    const int c = AsView(a).compare(AsView(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string Shown(Bytes bytes) {
    return ToUtf8(MessageText(FromLegacyBytes(bytes), std::numeric_limits<std::size_t>::max()));
}

// For readings whose table-order keys are equal (their first six code units): the order of
// the rest of their texts, then of their bytes; x and y are room for the texts.
int CompareRests(Bytes a, Bytes b, std::u16string& x, std::u16string& y) {
    x.clear();
    y.clear();
    AppendFromLegacyBytes(a, x);
    AppendFromLegacyBytes(b, y);
    const std::u16string_view tx(x);
    const std::u16string_view ty(y);
    if (const int c = CompareCodeUnits(tx.substr(std::min<std::size_t>(6, tx.size())),
                                       ty.substr(std::min<std::size_t>(6, ty.size()))))
        return c;
    return CompareBytes(a, b);
}

// Says what build would say of a text dictionary: its problems, an unreadable file.
class SayingConversionReport final : public ConversionReport, public FormatReport {
  public:
    void FileStarted(const std::string&) override {}
    void FileUnreadable(const std::string& fileName, const FileReadError& error) override {
        std::fprintf(stderr, "tamadic: cannot read %s: %s\n", ShownFileName(fileName).c_str(),
                     FileReadErrorText(error).c_str());
    }
    void LineTaken(std::u16string_view, std::u16string_view) override {}
    void ReadingCount(std::int32_t) override {}
    void WordCount(std::int32_t) override {}
    // Printing a problem does not fail the comparison: ReadText gives up only on an unreadable
    // file or a refused table.
    void ProblemFound(const LineProblem& problem) override {
        std::fprintf(stderr, "%s:%d: %s\n", ShownFileName(problem.fileName).c_str(), problem.line,
                     DescribeLineProblem(problem).c_str());
    }
    void RecordBuilt(std::int32_t, std::int32_t) override {}
    // Silent because ReadText prints the refusal itself, in words that fit a comparison.
    void TableRefused(const BuildError&) override {}
    void WritingStarted() override {}
    void WriteFailed(const std::string&, const WriteResult&) override {}
    void Yield() override {}
    bool StopRequested() override { return false; }
    // fputs adds no line end, so the description has to bring its own.
    void FormatRead(const std::string& fileName, const FormattedFileRead& read) override {
        std::fputs(DescribeFormatRead(fileName, read).c_str(), stderr);
    }
};

// One dictionary to compare: its readings in table order, each with the bytes it is stored
// as, its words and its place. The place of a binary dictionary's reading is its record's
// number; a text dictionary's readings are numbered in the order a build writes them. The
// readings are ordered by the texts their bytes give back (a character the file cannot hold
// is its "?"), so that both sides are ordered alike. Nothing is copied per reading or word:
// they are views of the file's bytes or of the text's reading table, and a text is decoded
// again where the keys do not settle an order.
class Side {
  public:
    Side(DictionaryFileRead file, DictionaryReading reading)
        : file_(std::move(file)), reading_(std::move(reading)) {
        Order(static_cast<std::uint32_t>(reading_.records.size()));
    }
    Side(std::unique_ptr<SayingConversionReport> report, std::unique_ptr<TableReading> table)
        : report_(std::move(report)), table_(std::move(table)) {
        table_->FinishReading();
        tableOrder_ = table_->table().TableOrder();
        Order(static_cast<std::uint32_t>(tableOrder_.size()));
    }

    std::uint32_t size() const { return static_cast<std::uint32_t>(keys_.size()); }
    const TableOrderKey& Key(std::uint32_t k) const { return keys_[k]; }
    std::uint32_t Place(std::uint32_t k) const { return keys_[k].entered; }
    Bytes ReadingBytes(std::uint32_t k) const { return ReadingOfItem(keys_[k].entered); }

    // Appends the words of reading k, in their order.
    void AppendWords(std::uint32_t k, std::vector<Bytes>& out) const {
        const std::uint32_t item = keys_[k].entered;
        if (table_) {
            const Bytes stored = table_->table().StoredWords(tableOrder_[item]);
            std::size_t start = 0;
            for (std::size_t j = 0; j < stored.size(); ++j) {
                if (stored[j] != 0) continue;
                out.push_back(stored.subspan(start, j - start));
                start = j + 1;
            }
            return;
        }
        const RecordReading& record = reading_.records[item];
        const std::size_t first = static_cast<std::size_t>(record.firstWord);
        const std::size_t end = std::min(first + record.count, reading_.words.size());
        for (std::size_t w = first; w < end; ++w)
            out.push_back(BodyBytes(file_.bytes, reading_.words[w]));
    }

  private:
    Bytes ReadingOfItem(std::uint32_t item) const {
        if (table_) return table_->table().ReadingBytes(tableOrder_[item]);
        return BodyBytes(file_.bytes, reading_.records[item].reading);
    }

    // Both kinds come in table order nearly always (a build and the editor write it), so
    // the keys are only looked over then.
    void Order(std::uint32_t count) {
        keys_.resize(count);
        std::u16string text;
        for (std::uint32_t i = 0; i < count; ++i) {
            text.clear();
            AppendFromLegacyBytes(ReadingOfItem(i), text);
            // A reading that gives no text (none in a dictionary that a build or the editor
            // wrote) goes first, as a symbol below all others.
            keys_[i] = text.empty() ? TableOrderKey{i, i, 0} : MakeTableOrderKey(text, i);
        }
        std::u16string x;
        std::u16string y;
        const auto before = [&](const TableOrderKey& kx, const TableOrderKey& ky) {
            if (kx.key != ky.key) return kx.key < ky.key;
            if (kx.nextUnits != ky.nextUnits) return kx.nextUnits < ky.nextUnits;
            // Then the rest of the texts, the bytes (two byte forms may give one text), and
            // the place.
            if (const int c =
                    CompareRests(ReadingOfItem(kx.entered), ReadingOfItem(ky.entered), x, y))
                return c < 0;
            return kx.entered < ky.entered;
        };
        if (!std::is_sorted(keys_.begin(), keys_.end(), before))
            std::sort(keys_.begin(), keys_.end(), before);
    }

    DictionaryFileRead file_;
    DictionaryReading reading_;
    std::unique_ptr<SayingConversionReport> report_;  // the table's, while it lives
    std::unique_ptr<TableReading> table_;
    std::vector<std::uint32_t> tableOrder_;  // a text's place -> its record in the table
    std::vector<TableOrderKey> keys_;        // in table order; entered is the item
};

bool IsSymbolKey(const TableOrderKey& k) { return k.key >> 48 == 0; }

// The order of A's reading k and B's reading l in table order: 0 when they stand together,
// being the same reading or symbol readings of one initial (whose order among themselves is
// that of their places, each side's own).
// x and y are room for the texts where the keys do not settle it.
int Compare(const Side& a, std::uint32_t k, const Side& b, std::uint32_t l, std::u16string& tx,
            std::u16string& ty) {
    const TableOrderKey& x = a.Key(k);
    const TableOrderKey& y = b.Key(l);
    const bool xSymbol = IsSymbolKey(x);
    const bool ySymbol = IsSymbolKey(y);
    if (xSymbol || ySymbol) {
        if (!xSymbol) return 1;
        if (!ySymbol) return -1;
        const std::uint64_t cx = x.key >> 32;
        const std::uint64_t cy = y.key >> 32;
        return cx < cy ? -1 : (cx > cy ? 1 : 0);
    }
    if (x.key != y.key) return x.key < y.key ? -1 : 1;
    if (x.nextUnits != y.nextUnits) return x.nextUnits < y.nextUnits ? -1 : 1;
    return CompareRests(a.ReadingBytes(k), b.ReadingBytes(l), tx, ty);
}

// Which of values (distinct numbers) lie on a longest rising run of them; the others are
// those out of their order.
std::vector<bool> OnLongestRisingRun(std::span<const std::uint32_t> values) {
    // Patience sorting: tails[n] is the index of the last value of the best run of n + 1.
    std::vector<std::uint32_t> tails;
    std::vector<std::int64_t> before(values.size(), -1);
    for (std::size_t c = 0; c < values.size(); ++c) {
        const auto at = std::lower_bound(
            tails.begin(), tails.end(), values[c],
            [&](std::uint32_t t, std::uint32_t value) { return values[t] < value; });
        if (at != tails.begin()) before[c] = *(at - 1);
        if (at == tails.end()) {
            tails.push_back(static_cast<std::uint32_t>(c));
        } else {
            *at = static_cast<std::uint32_t>(c);
        }
    }
    std::vector<bool> on(values.size(), false);
    for (std::int64_t c = tails.empty() ? std::int64_t{-1} : std::int64_t{tails.back()}; c >= 0;
         c = before[static_cast<std::size_t>(c)])
        on[static_cast<std::size_t>(c)] = true;
    return on;
}

// Whether each of words is among in: by a scan for the few words a reading has, by a set
// for many.
std::vector<bool> HeldIn(const std::vector<Bytes>& words, const std::vector<Bytes>& in) {
    std::vector<bool> held(words.size(), false);
    constexpr std::size_t kScanned = 16;
    if (in.size() <= kScanned) {
        for (std::size_t i = 0; i < words.size(); ++i)
            held[i] = std::any_of(in.begin(), in.end(),
                                  [&](Bytes w) { return AsView(w) == AsView(words[i]); });
        return held;
    }
    std::unordered_set<std::string_view> set;
    for (const Bytes w : in) set.insert(AsView(w));
    for (std::size_t i = 0; i < words.size(); ++i) held[i] = set.count(AsView(words[i])) > 0;
    return held;
}

// Keeps the first of each word, in their order: a reading in two records, or a word twice in
// one, holds each word once, as the editor's list would show it once after a save.
void KeepFirstOfEach(std::vector<Bytes>& words) {
    std::unordered_set<std::string_view> seen;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view w = AsView(words[i]);
        bool again = false;
        if (words.size() <= 16) {
            again = std::any_of(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(kept),
                                [&](Bytes k) { return AsView(k) == w; });
        } else {
            again = !seen.insert(w).second;
        }
        if (!again) words[kept++] = words[i];
    }
    words.resize(kept);
}

// The walk over both sides in table order, and what it finds.
class Comparison {
  public:
    Comparison(const Side& a, const Side& b, bool stat) : a_(a), b_(b), stat_(stat) {}

    void Walk() {
        std::uint32_t k = 0;
        std::uint32_t l = 0;
        while (k < a_.size() || l < b_.size()) {
            const int c = k == a_.size()   ? 1
                          : l == b_.size() ? -1
                                           : Compare(a_, k, b_, l, textA_, textB_);
            const std::uint32_t endA = c <= 0 ? RunEnd(a_, k) : k;
            const std::uint32_t endB = c >= 0 ? RunEnd(b_, l) : l;
            TakeRun(k, endA, l, endB);
            if (runHasMoves_) runsWithMoves_.push_back({k, endA, l, endB});
            runHasMoves_ = false;
            k = endA;
            l = endB;
        }
    }

    // After the walk: counts the readings out of their order.
    void FindMovedReadings() {
        // In the walk's order, which is each side's own order when both are in table order.
        std::vector<std::uint32_t> byPlaceA(common_.size());
        for (std::uint32_t c = 0; c < byPlaceA.size(); ++c) byPlaceA[c] = c;
        const auto placeA = [&](std::uint32_t x, std::uint32_t y) {
            return common_[x].placeA < common_[y].placeA;
        };
        if (!std::is_sorted(byPlaceA.begin(), byPlaceA.end(), placeA))
            std::sort(byPlaceA.begin(), byPlaceA.end(), placeA);
        std::vector<std::uint32_t> placesB(common_.size());
        for (std::size_t c = 0; c < byPlaceA.size(); ++c) placesB[c] = common_[byPlaceA[c]].placeB;
        if (std::is_sorted(placesB.begin(), placesB.end())) return;
        const std::vector<bool> onRun = OnLongestRisingRun(placesB);
        movedReading_.assign(common_.size(), false);
        for (std::size_t c = 0; c < byPlaceA.size(); ++c) {
            movedReading_[byPlaceA[c]] = !onRun[c];
            if (!onRun[c]) ++movedReadings_;
        }
    }

    std::size_t removed() const { return removed_; }
    std::size_t added() const { return added_; }
    std::size_t movedWords() const { return movedWords_; }
    std::size_t movedReadings() const { return movedReadings_; }

    // After the walk, which printed the pairs only in one: prints the words and the readings
    // out of their order. The words' lines are made only now, by going over the runs that
    // hold them once more, so that they take no memory while the walk goes on.
    void PrintMoves() {
        printingMoves_ = true;
        for (const Run& run : runsWithMoves_) TakeRun(run.k, run.endA, run.l, run.endB);
        PrintMovedReadings();
        Print();
    }

  private:
    // The end of the run of side's readings from k that stand together with reading k.
    std::uint32_t RunEnd(const Side& side, std::uint32_t k) {
        std::uint32_t end = k + 1;
        while (end < side.size() && Compare(side, k, side, end, textA_, textB_) == 0) ++end;
        return end;
    }

    // A reading of a run, with its places in each side's run.
    struct RunReading {
        Bytes bytes;
        std::vector<std::uint32_t> inA;
        std::vector<std::uint32_t> inB;
    };
    struct Run {
        std::uint32_t k;
        std::uint32_t endA;
        std::uint32_t l;
        std::uint32_t endB;
    };
    // A reading both sides hold: where it stands in each, and A's reading for its name.
    struct Common {
        std::uint32_t placeA;
        std::uint32_t placeB;
        std::uint32_t k;
    };

    // Readings that stand together: one reading (in one or more records of a side), or the
    // symbol readings of one initial. Their readings go in A's order, then those only B holds
    // in B's, as the readings of both in table order.
    void TakeRun(std::uint32_t k, std::uint32_t endA, std::uint32_t l, std::uint32_t endB) {
        if (endA - k <= 1 && endB - l <= 1 &&
            (endA == k || endB == l || CompareBytes(a_.ReadingBytes(k), b_.ReadingBytes(l)) == 0)) {
            one_[0] = k;
            one_[1] = l;
            TakeReading(endA == k ? b_.ReadingBytes(l) : a_.ReadingBytes(k),
                        std::span(one_.data(), endA - k), std::span(one_.data() + 1, endB - l));
            return;
        }
        std::vector<RunReading> readings;
        std::unordered_map<std::string_view, std::size_t> byBytes;
        const auto find = [&](Bytes bytes) -> RunReading& {
            const auto [at, added] = byBytes.try_emplace(AsView(bytes), readings.size());
            if (added) readings.push_back({bytes, {}, {}});
            return readings[at->second];
        };
        for (std::uint32_t i = k; i < endA; ++i) find(a_.ReadingBytes(i)).inA.push_back(i);
        for (std::uint32_t i = l; i < endB; ++i) find(b_.ReadingBytes(i)).inB.push_back(i);
        for (const RunReading& r : readings) TakeReading(r.bytes, r.inA, r.inB);
    }

    void TakeReading(Bytes reading, std::span<const std::uint32_t> inA,
                     std::span<const std::uint32_t> inB) {
        wordsA_.clear();
        wordsB_.clear();
        for (const std::uint32_t k : inA) a_.AppendWords(k, wordsA_);
        for (const std::uint32_t l : inB) b_.AppendWords(l, wordsB_);
        KeepFirstOfEach(wordsA_);
        KeepFirstOfEach(wordsB_);
        if (!inA.empty() && !inB.empty() && !printingMoves_)
            common_.push_back({a_.Place(inA[0]), b_.Place(inB[0]), inA[0]});
        if (std::equal(wordsA_.begin(), wordsA_.end(), wordsB_.begin(), wordsB_.end(),
                       [](Bytes x, Bytes y) { return AsView(x) == AsView(y); }))
            return;
        const std::string shown = Shown(reading);
        const std::vector<bool> aInB = HeldIn(wordsA_, wordsB_);
        const std::vector<bool> bInA = HeldIn(wordsB_, wordsA_);
        for (std::size_t i = 0; i < wordsA_.size() && !printingMoves_; ++i) {
            if (aInB[i]) continue;
            ++removed_;
            if (!stat_) Line('-', shown, wordsA_[i]);
        }
        for (std::size_t i = 0; i < wordsB_.size() && !printingMoves_; ++i) {
            if (bInA[i]) continue;
            ++added_;
            if (!stat_) Line('+', shown, wordsB_[i]);
        }
        if (inA.empty() || inB.empty()) return;
        // The words of A that B holds too, with their places in B; those off a longest run
        // that keeps its order in both moved.
        std::unordered_map<std::string_view, std::uint32_t> placeInB;
        for (std::size_t i = 0; i < wordsB_.size(); ++i)
            placeInB.emplace(AsView(wordsB_[i]), static_cast<std::uint32_t>(i));
        std::vector<std::uint32_t> common;
        std::vector<std::uint32_t> places;
        for (std::size_t i = 0; i < wordsA_.size(); ++i) {
            if (!aInB[i]) continue;
            common.push_back(static_cast<std::uint32_t>(i));
            places.push_back(placeInB.at(AsView(wordsA_[i])));
        }
        const std::vector<bool> kept = OnLongestRisingRun(places);
        for (std::size_t c = 0; c < common.size(); ++c) {
            if (kept[c]) continue;
            if (!printingMoves_) {
                ++movedWords_;
                runHasMoves_ = !stat_;
                continue;
            }
            Append("~" + shown + "\t" + Shown(wordsA_[common[c]]) + "\t" +
                   std::to_string(common[c] + 1) + " -> " + std::to_string(places[c] + 1) + "\n");
        }
    }

    void PrintMovedReadings() {
        for (std::size_t c = 0; c < movedReading_.size(); ++c) {
            if (!movedReading_[c]) continue;
            Append("@" + Shown(a_.ReadingBytes(common_[c].k)) + "\t" +
                   std::to_string(std::uint64_t{common_[c].placeA} + 1) + " -> " +
                   std::to_string(std::uint64_t{common_[c].placeB} + 1) + "\n");
        }
    }

    void Line(char sign, const std::string& reading, Bytes word) {
        changes_ += sign;
        changes_ += reading;
        changes_ += '\t';
        changes_ += Shown(word);
        changes_ += '\n';
        if (changes_.size() >= kPrintAt) Print();
    }
    void Append(const std::string& line) {
        changes_ += line;
        if (changes_.size() >= kPrintAt) Print();
    }
    void Print() {
        // A failed write is told once standard output is flushed at the end.
        std::fwrite(changes_.data(), 1, changes_.size(), stdout);
        changes_.clear();
    }

    static constexpr std::size_t kPrintAt = 1 << 16;
    const Side& a_;
    const Side& b_;
    bool stat_;
    std::size_t removed_ = 0;
    std::size_t added_ = 0;
    std::size_t movedWords_ = 0;
    std::size_t movedReadings_ = 0;
    std::string changes_;  // what is to be printed, printed as it grows
    bool printingMoves_ = false;
    bool runHasMoves_ = false;
    std::vector<Run> runsWithMoves_;
    std::vector<Common> common_;      // in the walk's order
    std::vector<bool> movedReading_;  // by common_
    std::vector<Bytes> wordsA_;       // the current reading's, reused
    std::vector<Bytes> wordsB_;
    std::array<std::uint32_t, 2> one_{};
    std::u16string textA_;  // room for Compare
    std::u16string textB_;
};

// Looks at the last four bytes only, so "OLD.DIC" and a file named just ".dic" both count as
// binary, and every other name is read as text.
bool IsBinaryName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    // tolower is undefined for negative values other than EOF, which a plain char above 0x7F can
    // be, hence the unsigned char parameter.
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".dic";
}

// Whether the file at name begins with a dictionary's header. One that cannot be opened or
// read is left to the text reader, which says why.
bool HoldsDictionary(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    std::array<std::uint8_t, kHeaderBytes> header{};
    bool holds = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        ::pread(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()))
        holds = HasDictionaryHeader(header, static_cast<std::uint64_t>(info.st_size));
    ::close(fd);
    return holds;
}

std::optional<Side> TakeBinary(const std::string& name, DictionaryFileRead file) {
    const std::string shown = ShownFileName(name);
    switch (file.status) {
        case DictionaryFileRead::Status::Read:
            break;
        case DictionaryFileRead::Status::SystemError:
            std::fprintf(stderr, "tamadic: cannot read %s: %s\n", shown.c_str(),
                         std::strerror(file.errorNumber));
            return std::nullopt;
        case DictionaryFileRead::Status::NotRegularFile:
            std::fprintf(stderr, "tamadic: cannot read %s: it is not a regular file\n",
                         shown.c_str());
            return std::nullopt;
        case DictionaryFileRead::Status::BodyTooLarge:
            std::fprintf(stderr, "tamadic: %s is too large to be a dictionary\n", shown.c_str());
            return std::nullopt;
    }
    DictionaryReading reading = ReadDictionary(file.bytes);
    std::optional<std::string> refusal;
    if (reading.status == DictionaryReading::Status::Read ||
        reading.status == DictionaryReading::Status::RunsPastBuffer) {
        if (const auto limit = FirstEntryPastLimits(reading)) refusal = DescribeEntryLimit(*limit);
    }
    if (!refusal && reading.status != DictionaryReading::Status::Read)
        refusal = DescribeReadingFailure(reading);
    if (refusal) {
        std::fprintf(stderr, "tamadic: cannot compare %s: %s; the editor would refuse it too\n",
                     shown.c_str(), refusal->c_str());
        return std::nullopt;
    }
    return Side(std::move(file), std::move(reading));
}

// Reads a text dictionary through the source build reads its files and its standard input
// through, so that it is taken (or refused: no text at all) as build takes it.
std::optional<Side> TakeText(const std::string& name, const FormatArguments& formats,
                             int descriptor) {
    auto report = std::make_unique<SayingConversionReport>();
    auto table = std::make_unique<TableReading>(*report);
    FormattedSource source(formats.choice, *report);
    const TableReading::Result result =
        descriptor >= 0 ? source.ReadStream(*table, name, descriptor) : source.Read(*table, name);
    if (table->unreadableFiles() > 0) return std::nullopt;
    if (result == TableReading::Result::Refused) {
        std::fprintf(stderr, "tamadic: cannot compare %s: %s\n", ShownFileName(name).c_str(),
                     BuildErrorText(table->refusal()).c_str());
        return std::nullopt;
    }
    return Side(std::move(report), std::move(table));
}

// Standard input read whole, to tell a dictionary from a text and to read a text from a copy
// of its own (memory that counts as the system's cache, not the program's).
std::optional<Side> ReadStandardInput(const FormatArguments& formats) {
    const auto fail = [](int error) {
        std::fprintf(stderr, "tamadic: cannot read standard input: %s\n", std::strerror(error));
        return std::nullopt;
    };
    struct stat info {};
    const std::uint64_t size = ::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)
                                   ? static_cast<std::uint64_t>(info.st_size)
                                   : 0;
    BoundedBytes read = ReadBoundedDescriptor(STDIN_FILENO, size);
    if (!read.read) {
        std::fprintf(stderr, "tamadic: cannot read standard input: %s\n",
                     FileReadErrorText(read.error).c_str());
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes = std::move(read.bytes);
    if (HasDictionaryHeader(bytes, bytes.size())) {
        DictionaryFileRead file;
        if (bytes.size() > kHeaderBytes + static_cast<std::size_t>(kMaxReadBodyBytes)) {
            file.status = DictionaryFileRead::Status::BodyTooLarge;
        } else {
            file.fileSize = static_cast<std::int64_t>(bytes.size());
            file.bytes = std::move(bytes);
        }
        return TakeBinary(kStandardInput, std::move(file));
    }
    const int copy = ::memfd_create("tamadic-standard-input", MFD_CLOEXEC);
    if (copy < 0) return fail(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{copy};
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(copy, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        at += static_cast<std::size_t>(n);
    }
    if (::lseek(copy, 0, SEEK_SET) != 0) return fail(errno);
    bytes = {};
    return TakeText(kStandardInput, formats, copy);
}

std::optional<Side> ReadSide(const std::string& name, const FormatArguments& formats) {
    if (name == kStandardInput) return ReadStandardInput(formats);
    if (IsBinaryName(name) || HoldsDictionary(name))
        return TakeBinary(name, ReadDictionaryFileBytes(name));
    return TakeText(name, formats, -1);
}

}  // namespace

int Diff(const std::vector<std::string>& args) {
    FormatArguments formats;
    bool stat = false;
    const auto usage = [](const std::string& message) {
        std::fprintf(stderr, "tamadic: %s\n%s", message.c_str(), kUsageLine);
        return kTrouble;
    };
    const Arguments read = ReadArguments(
        args, [&](const std::vector<std::string>& words, std::size_t& i, std::string& error) {
            if (words[i] == "--stat") {
                stat = true;
                return true;
            }
            return TakeFormatOption(words, i, formats, error);
        });
    if (read.help) {
        std::printf(kDiffHelp, FormatOptionsHelp().c_str());
        return kSame;
    }
    if (!read.error.empty()) return usage(read.error);
    const std::vector<std::string>& files = read.operands;
    if (files.size() != 2) return usage("give two dictionaries to compare");
    if (files[0] == kStandardInput && files[1] == kStandardInput)
        return usage("standard input (-) can be only one of the two");
    if (const std::optional<std::string> missing = MissingCharacterSet()) {
        std::fprintf(stderr,
                     "tamadic: the system's iconv cannot convert %s text; nothing was done\n",
                     missing->c_str());
        return kTrouble;
    }
    const std::optional<Side> a = ReadSide(files[0], formats);
    if (!a) return kTrouble;
    const std::optional<Side> b = ReadSide(files[1], formats);
    if (!b) return kTrouble;

    Comparison comparison(*a, *b, stat);
    comparison.Walk();
    comparison.FindMovedReadings();
    if (stat) {
        std::printf("%zu only in %s, %zu only in %s, %zu moved, %zu %s moved\n",
                    comparison.removed(), ShownFileName(files[0]).c_str(), comparison.added(),
                    ShownFileName(files[1]).c_str(), comparison.movedWords(),
                    comparison.movedReadings(),
                    comparison.movedReadings() == 1 ? "reading" : "readings");
    } else {
        comparison.PrintMoves();
    }
    const std::size_t differences = comparison.removed() + comparison.added() +
                                    comparison.movedWords() + comparison.movedReadings();
    return differences == 0 ? kSame : kDifferent;
}

}  // namespace tama::tool
