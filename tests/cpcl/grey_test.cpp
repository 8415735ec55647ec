// The grey value of the picture conversion, exact in integers.
#include <gtest/gtest.h>

#include "image_decode.h"

namespace {

TEST(GreyValue, EveryNeutralLevelKeepsItsValue)
{
    // The weights add up to exactly 1; in floating point 61 of these came out one lower.
    for (int level = 0; level <= 255; ++level) {
        const auto v = static_cast<uint8_t>(level);
        EXPECT_EQ(rendek::GreyOf(v, v, v), level);
    }
}

TEST(GreyValue, ColoursAreTruncatedWeightedSums)
{
    struct Case {
        uint8_t r, g, b;
        int grey;
    } cases[] = {
        {255, 0, 0, 76},      // 7622205 / 100000
        {0, 255, 0, 149},     // 14958555 / 100000
        {0, 0, 255, 29},      // 2919240 / 100000
        {200, 100, 50, 124},  // 12416700 / 100000
        {1, 0, 0, 0},
        {0, 255, 255, 178},  // 17877795 / 100000
    };
    for (const Case& c : cases) EXPECT_EQ(rendek::GreyOf(c.r, c.g, c.b), c.grey) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

}  // namespace
