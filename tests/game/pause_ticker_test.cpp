#include "game/pause_ticker.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PauseTicker, JoinsHeadingTitleAndSummaryOnlyForRealKeys) {
    constexpr unsigned kNone = 0xEFED6B90u;
    struct Case {
        unsigned titleKey, summaryKey;
        const char* want;
    } cases[] = {
        {0, 6, ""},
        {kNone, 6, ""},
        {5, kNone, "H / T"},
        {5, 0, "H / T"},
        {5, 6, "H / T / S"},
        {kNone - 1, kNone + 1, "H / T / S"},  // only the exact no-text key counts as none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(vorel::runtime::pauseTickerText("H", c.titleKey, "T", c.summaryKey, "S"), c.want);
    }
    // Missing texts come in empty and keep their separators.
    EXPECT_EQ(vorel::runtime::pauseTickerText("", 5, "", 6, ""), " /  / ");
}

}  // namespace
