#include "core/formatted_dictionary.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;
using tama::testing::Encoded;

TEST(FormattedDictionary, KeepsItsViewsWhenMoved) {
    // Short texts live inside their strings: a move must not leave the lines pointing at the
    // moved-from read.
    std::vector<FormattedFileRead> reads;
    reads.reserve(20);
    const Bytes skk = Encoded("UTF-8", u"あ /愛/\n");
    for (int i = 0; i < 20; ++i) reads.push_back(ReadFormattedDictionary(skk, {}));
    for (const FormattedFileRead& read : reads) {
        ASSERT_EQ(read.LineCount(), 1u);
        EXPECT_EQ(read.Line(0).fields.first, u"あ");
        EXPECT_EQ(read.Line(0).fields.second, u"愛");
    }
}

}  // namespace
}  // namespace tama
