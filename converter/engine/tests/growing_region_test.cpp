#include "converter/engine/growing_region.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace tama {
namespace {

constexpr std::size_t kStep = std::size_t{2} << 20;  // what is committed at a time

TEST(GrowingRegion, KeepsItsValuesWhereTheyStandAsItGrowsAndNewOnesAreZero) {
    GrowingRegion<std::uint32_t> region;
    EXPECT_TRUE(region.empty());
    region.Expect(1000);
    // Across the first commit step, and past the 64 MiB reserved at first, so that growing
    // moves the values once. Every 997th value is written and looked at.
    const std::size_t sizes[] = {1, 1000, kStep / 4 - 1, kStep / 4 + 1,
                                 (std::size_t{68} << 20) / 4};
    std::size_t filled = 0;
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        region.Resize(size);
        ASSERT_EQ(region.size(), size);
        const std::size_t first = (filled + 996) / 997 * 997;
        for (std::size_t i = first; i < size; i += 997) {
            ASSERT_EQ(region[i], 0u) << i;
            region[i] = static_cast<std::uint32_t>(i);
        }
        filled = size;
        for (std::size_t i = 0; i < size; i += 997) ASSERT_EQ(region[i], i);
    }
    // Shrinking keeps what stands beyond; growing again finds it.
    region.Resize(3);
    region.Resize(5000);
    EXPECT_EQ(region[std::size_t{997} * 5], 997u * 5);
    region.PushBack(77);
    EXPECT_EQ(region.size(), 5001u);
    EXPECT_EQ(region[5000], 77u);
}

TEST(GrowingRegion, ReleasesAndMovesWhatItHolds) {
    GrowingBytes bytes;
    bytes.Resize(10);
    bytes.data()[9] = 9;
    GrowingBytes moved(std::move(bytes));
    ASSERT_EQ(moved.size(), 10u);
    EXPECT_EQ(moved.data()[9], 9);
    moved.Release();
    EXPECT_EQ(moved.size(), 0u);
    // Usable again after, from zero.
    moved.Resize(20);
    EXPECT_EQ(moved.data()[9], 0);

    // A region counts its values itself: swapped, each keeps its own count, and a region
    // moved from is empty.
    struct Value {
        std::uint64_t a, b, c;
    };
    GrowingRegion<Value> three;
    GrowingRegion<Value> five;
    three.Resize(3);
    five.Resize(5);
    five[4] = {1, 2, 3};
    std::swap(three, five);
    EXPECT_EQ(three.size(), 5u);
    EXPECT_EQ(three[4].c, 3u);
    EXPECT_EQ(five.size(), 3u);
    GrowingRegion<Value> taken(std::move(three));
    EXPECT_EQ(taken.size(), 5u);
    EXPECT_TRUE(three.empty());  // NOLINT(bugprone-use-after-move): moved from is empty
    taken.Release();
    EXPECT_TRUE(taken.empty());
}

}  // namespace
}  // namespace tama
