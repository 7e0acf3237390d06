// How the engine's memory grows with its input, counted through the program's allocator: a
// count of bytes asked for, not a time, so it says the same on any machine.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "converter/engine/conversion_engine.h"
#include "testing/quiet_report.h"
#include "testing/text_fixtures.h"

namespace {

std::atomic<std::size_t> bytesAllocated{0};

}  // namespace

// The replacements take memory from malloc and give it back with free themselves; some
// compilers take the free for one of memory from new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    bytesAllocated.fetch_add(size, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace tama {
namespace {

// The bytes a conversion of files asks of the allocator beyond what one of no file asks.
std::size_t BytesAskedFor(const std::vector<std::string>& files) {
    tama::testing::QuietReport report;
    auto asked = [&](const std::vector<std::string>& names) {
        const std::size_t before = bytesAllocated.load();
        ConvertDictionaries(names, report, "out.DIC");
        return bytesAllocated.load() - before;
    };
    const std::size_t none = asked({});
    return asked(files) - none;
}

// Three-kana readings numbered from first, one word each, a line a reading.
std::u16string Lines(int first, int count) {
    std::u16string text;
    for (int n = first; n < first + count; ++n) {
        text += static_cast<char16_t>(u'あ' + n % 80);
        text += static_cast<char16_t>(u'あ' + n / 80 % 80);
        text += static_cast<char16_t>(u'あ' + n / 6400 % 80);
        text += u" 語\n";
    }
    return text;
}

TEST(ConvertDictionaries, TakesAsMuchMemoryForLinesInManyFilesAsInOne) {
    const tama::testing::WorkingFolder folder("tama-engine-scaling");
    constexpr int kFiles = 400;
    constexpr int kLinesPerFile = 20;
    std::vector<std::string> many;
    for (int f = 0; f < kFiles; ++f) {
        many.push_back(std::to_string(f) + ".u");
        folder.Write(many.back(), Lines(f * kLinesPerFile, kLinesPerFile));
    }
    folder.Write("one.u", Lines(0, kFiles * kLinesPerFile));

    const std::size_t one = BytesAskedFor({"one.u"});
    const std::size_t inMany = BytesAskedFor(many);
    // Growing the table once per file must not move what it holds each time: the same lines
    // cost about the same however many files bring them.
    EXPECT_LE(inMany, 2 * one + 64 * 1024) << "one file: " << one << " bytes";
}

}  // namespace
}  // namespace tama
