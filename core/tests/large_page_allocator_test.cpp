/*
 * Checks that a vector using this allocator starts on a 2 MiB boundary once its buffer is large
 * enough, and that its contents survive reallocation in both directions.
 */
#include "core/large_page_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tama {
namespace {

using LargeBytes = std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>>;

constexpr std::size_t kLargePage = std::size_t{2} << 20;

TEST(LargePageAllocator, GivesMemoryOnLargePageBoundariesFromItsSizeOn) {
    for (const std::size_t size :
         {kLargePageBufferBytes, std::size_t{2000001}, kLargePage + 1, 5 * kLargePage}) {
        SCOPED_TRACE(size);
        LargeBytes bytes(size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.data()) % kLargePage, 0u);
        // Every byte is there to be written, up to the last.
        std::fill(bytes.begin(), bytes.end(), 0xA5);
        EXPECT_EQ(bytes.back(), 0xA5);
    }
}

TEST(LargePageAllocator, KeepsWhatAVectorHeldAsItGrowsOntoLargePagesAndBack) {
    LargeBytes bytes;
    // With no reserve, growth reallocates repeatedly and carries earlier bytes along. Values wrap
    // modulo 256, so byte 37 holds 259 - 256 = 3.
    for (std::size_t i = 0; i < 3 * kLargePageBufferBytes; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 7));
    bytes.resize(100);
    // resize alone keeps the capacity; this requests the smaller buffer.
    bytes.shrink_to_fit();
    LargeBytes copy = bytes;
    ASSERT_EQ(copy.size(), 100u);
    for (std::size_t i = 0; i < copy.size(); ++i)
        EXPECT_EQ(copy[i], static_cast<std::uint8_t>(i * 7)) << "byte " << i;
}

}  // namespace
}  // namespace tama
