#include "runtime/interactions/switches.hpp"

#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace ts = vorel::testsupport;

TEST(SwitchIntParam, TypesAndLimits) {
    vorel::assets::Level classLevel;
    classLevel.params = {ts::levelIntParam("Value", 0)};
    struct Case {
        const char* what;
        vorel::assets::LevelParam param;
        int expected;
    };
    const Case cases[] = {
        {"integer", ts::levelIntParam("Value", -7), -7},
        {"type 5", ts::levelParam("Value", 5, 0xFFFFFFFEu), -2},
        {"float truncated", ts::levelFloatParam("Value", -2.9f), -2},
        {"NaN", ts::levelFloatParam("Value", std::nanf("")), 0},
        {"huge", ts::levelFloatParam("Value", 3e9f), 2147483647},
        {"huge negative", ts::levelFloatParam("Value", -3e9f), -2147483647 - 1},
        {"text", ts::levelTextParam("Value", "12"), 9},
    };
    for (const Case& c : cases) {
        vorel::assets::LevelObject object;
        object.params = {c.param};
        EXPECT_EQ(vorel::runtime::switchIntParam(object, classLevel, "Value", 9), c.expected) << c.what;
    }
    vorel::assets::LevelObject object;
    EXPECT_EQ(vorel::runtime::switchIntParam(object, classLevel, "Missing", 4), 4);
}

}  // namespace
