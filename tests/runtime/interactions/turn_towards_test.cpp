// Turning a 16-bit heading toward another by a bounded step.
#include "runtime/interactions/turn_towards.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using vorel::runtime::turnTowards;

// An independent oracle: the signed shortest difference in double, a half turn keeping the
// sign the plain difference had, then the clamp and the 16-bit wrap.
short oracle(int current, int target, int step) {
    double d = static_cast<double>(target) - static_cast<double>(current);
    while (d < -32768) d += 65536;
    while (d > 32768) d -= 65536;
    if (d > step) d = step;
    if (d < -step) d = -step;
    const long moved = static_cast<long>(current) + static_cast<long>(d);
    return static_cast<short>(static_cast<std::uint16_t>(((moved % 65536) + 65536) % 65536));
}

TEST(TurnTowards, StatedCases) {
    struct Case {
        short current, target;
        int step;
        short expected;
    };
    const Case cases[] = {
        {0, -32768, 100, -100},        // a half turn keeps its sign
        {0, 32767, 100, 100},
        {100, -100, 50, 50},
        {-32000, 32000, 1000, 32536},  // -33000 kept to 16 bits: across the wrap
        {32000, -32000, 1000, -32536},
        {5, 5, 1000, 5},
        {10, 20, 1000, 20},            // within the step: lands on the target
        {1234, -4321, 0, 1234},        // step 0 never moves
        {1234, -4321, -5, 1234},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(turnTowards(c.current, c.target, c.step), c.expected)
            << c.current << " -> " << c.target << " by " << c.step;
    }
}

TEST(TurnTowards, AgreesWithTheOracleOverAGrid) {
    for (int current = -32768; current < 32768; current += 4093) {
        for (int target = -32768; target < 32768; target += 3571) {
            for (int step : {0, 1, 100, 3200, 6400, 40000}) {
                ASSERT_EQ(turnTowards(static_cast<short>(current), static_cast<short>(target), step),
                          oracle(current, target, step))
                    << current << " " << target << " " << step;
            }
        }
    }
    EXPECT_EQ(turnTowards(0, static_cast<short>(-32768), 40000), static_cast<short>(-32768));
}

}  // namespace
