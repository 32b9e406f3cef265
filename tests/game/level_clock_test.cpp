#include "game/level_clock.hpp"

#include <gtest/gtest.h>

#include <random>

namespace {

// The ticks of 1/3000 s as a 128-bit product, wrapped to 32 bits.
unsigned wideTicks(unsigned long long counter, unsigned long long frequency) {
    const unsigned __int128 ticks = static_cast<unsigned __int128>(counter) * 3000 / frequency;
    return static_cast<unsigned>(ticks & 0xFFFFFFFFu);
}

TEST(LevelClock, CountsTicksOfAThreeThousandthWithoutOverflow) {
    const unsigned long long f = 1000000000ULL;
    EXPECT_EQ(game_level::clockTicks(10 * f + f / 2, f), 31500u);
    // 1431656 s is 4294968000 ticks: past 2^32, so the count wraps to 704.
    EXPECT_EQ(game_level::clockTicks(1431656ULL * f, f), 704u);
    EXPECT_EQ(game_level::clockTicks(0, f), 0u);
    EXPECT_EQ(game_level::clockTicks(f - 1, f), 2999u);
    // Days of uptime on a nanosecond counter: counter × 3000 would overflow 64 bits.
    std::mt19937_64 random(7);
    for (int i = 0; i < 1000; ++i) {
        const unsigned long long frequency = i % 2 ? f : 10000000ULL + random() % 1000;
        const unsigned long long counter = random() >> (random() % 40);
        ASSERT_EQ(game_level::clockTicks(counter, frequency), wideTicks(counter, frequency))
            << counter << " / " << frequency;
    }
}

TEST(LevelClock, DifferencesStaySignedAcrossTheWrap) {
    const unsigned long long f = 3000;
    const unsigned before = game_level::clockTicks(0xFFFFFFF0ULL, f);
    const unsigned after = game_level::clockTicks(0x100000010ULL, f);
    EXPECT_EQ(static_cast<int>(after - before), 0x20);
}

TEST(LevelClock, TheDeadlineMovesOnAHundredTicksOrRestartsWhenFarBehind) {
    struct Case {
        bool valid;
        unsigned deadline;
        unsigned now;
        unsigned next;
    } cases[] = {
        {true, 1000, 1060, 1100},          // late by 60: still on the old beat
        {true, 1000, 1100, 1100},          // exactly 100 late
        {true, 1000, 1101, 1201},          // 101 late: restarts from now
        {true, 1000, 990, 1100},           // early calls move it by 100 too
        {false, 1000, 5, 105},             // the first call
        {true, 0xFFFFFFF0u, 20, 0x54},     // 36 late across the wrap
        {true, 20, 0xFFFFFFF0u, 120},      // 36 early across the wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(game_level::nextDeadline(c.valid, c.deadline, c.now), c.next);
    }
}

TEST(LevelClock, TheLoopWaitsOnlyWhileMoreThanTwentyFiveTicksEarly) {
    EXPECT_TRUE(game_level::tooEarly(true, 1000, 974));
    EXPECT_FALSE(game_level::tooEarly(true, 1000, 975));
    EXPECT_FALSE(game_level::tooEarly(true, 1000, 1500));
    EXPECT_FALSE(game_level::tooEarly(false, 1000, 0));
    EXPECT_TRUE(game_level::tooEarly(true, 10, 0xFFFFFFF0u));  // 26 early across the wrap
}

}  // namespace
