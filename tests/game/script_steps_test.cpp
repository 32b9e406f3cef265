/*
 * Checks how parseScript turns script text into ScriptStep values, and the error text it raises
 * for bad input. Semicolons separate the steps, and a step's first word picks its kind: at, touch,
 * left-vehicle, or else a stick step of X, Y, COUNT and optional button letters. Where a whole
 * step is compared, the expected one starts default-built with just its own fields set, so a value
 * leaking in from another kind fails the test.
 */
#include "game/script_steps.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

namespace {

using game_options::parseScript;
using game_options::ScriptStep;
using vorel::testsupport::errorText;

TEST(ScriptSteps, ParsesEachKindInOrder) {
    const std::vector<ScriptStep> steps = parseScript("0 0 10 AS;at 1 2 3 90;touch 160 120 5");
    ASSERT_EQ(steps.size(), 3u);
    ScriptStep stick;
    stick.count = 10;
    // The letters are or-ed into one mask: 0x1 for A and 0x8 for S give 0x9.
    stick.buttons = 0x9;  // A and Start
    EXPECT_EQ(steps[0], stick);
    ScriptStep place;
    place.at = true;
    place.position = {1, 2, 3};
    place.facing = 90.0f;
    EXPECT_EQ(steps[1], place);
    ScriptStep touch;
    touch.touch = true;
    touch.touchX = 160;
    touch.touchY = 120;
    touch.count = 5;
    EXPECT_EQ(steps[2], touch);
}

TEST(ScriptSteps, ReadsEveryFieldOfEachKind) {
    // Spaces and tabs around a step are skipped. The numbers sit on their limits: -156 and 156 for
    // the stick, 1000000 for a count, 319 and 239 for a touch.
    const std::vector<ScriptStep> steps =
        parseScript(" 60 0 30 ;\t-156 156 1000000 ABXYLRSAA; at -1.5 2e2 0 ; left-vehicle chase_cop car_07;"
                    "touch 0 239 0;touch 319 0 1");
    ASSERT_EQ(steps.size(), 6u);
    ScriptStep stick;
    stick.stickX = 60;
    stick.count = 30;
    EXPECT_EQ(steps[0], stick);
    EXPECT_EQ(steps[1].stickX, -156);
    EXPECT_EQ(steps[1].stickY, 156);
    EXPECT_EQ(steps[1].count, 1000000u);
    EXPECT_EQ(steps[1].buttons, 0x1u | 0x2u | 0x400u | 0x800u | 0x200u | 0x100u | 0x8u);  // repeats change nothing
    EXPECT_EQ(steps[2].position, (std::array<float, 3>{-1.5f, 200.0f, 0.0f}));
    EXPECT_TRUE(steps[2].at);
    // FACING left out stays unset, which is distinct from a facing of 0.
    EXPECT_FALSE(steps[2].facing);
    EXPECT_EQ(steps[2].count, 0u);
    ScriptStep exit;
    exit.character = "chase_cop";
    exit.vehicle = "car_07";
    EXPECT_EQ(steps[3], exit);
    EXPECT_EQ(steps[4].touchY, 239);
    EXPECT_EQ(steps[4].count, 0u);
    EXPECT_EQ(steps[5].touchX, 319);
}

// A wrong word count is reported first and quotes the whole step; otherwise the first bad word is
// quoted alone, so "-157 x y" names -157 and not x. Kind words are case-sensitive: "At 1 2 3" has
// the four words of a stick step, so At fails as its X.
TEST(ScriptSteps, RefusesTheFirstBadWord) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "expected X Y COUNT [BUTTONS]: ''"},
        {"60 0 30;", "expected X Y COUNT [BUTTONS]: ''"},
        {"60 0 30;;1 1 1", "expected X Y COUNT [BUTTONS]: ''"},
        {"60 0 30; \t", "expected X Y COUNT [BUTTONS]: ' \t'"},
        {"60 0", "expected X Y COUNT [BUTTONS]: '60 0'"},
        {" 1 2 3 A B ", "expected X Y COUNT [BUTTONS]: ' 1 2 3 A B '"},
        {"0 0 10 AZ", "unknown button: 'Z'"},
        {"0 0 10 a", "unknown button: 'a'"},
        {"0 0 10 U", "unknown button: 'U'"},
        {"0 157 1", "out of range, allowed -156 to 156: '157'"},
        {"-157 x y", "out of range, allowed -156 to 156: '-157'"},
        {"x 999 y", "not a whole number: 'x'"},
        {"0 0 1000001", "out of range, allowed 0 to 1000000: '1000001'"},
        {"0 0 -1", "out of range, allowed 0 to 1000000: '-1'"},
        {"At 1 2 3", "not a whole number: 'At'"},
        {"at 1 2", "expected at X Y Z [FACING]: 'at 1 2'"},
        {"at 1 2 3 4 5", "expected at X Y Z [FACING]: 'at 1 2 3 4 5'"},
        {"at 1 nan 3", "not a number: 'nan'"},
        {"at 1 2 3 east", "not a number: 'east'"},
        {"touch 1 2", "expected touch X Y COUNT: 'touch 1 2'"},
        {"touch 320 0 1", "out of range, allowed 0 to 319: '320'"},
        {"touch 0 240 1", "out of range, allowed 0 to 239: '240'"},
        {"touch 0 0 1000001", "out of range, allowed 0 to 1000000: '1000001'"},
        {"left-vehicle a", "expected left-vehicle CHARACTER VEHICLE: 'left-vehicle a'"},
        {"left-vehicle a b c", "expected left-vehicle CHARACTER VEHICLE: 'left-vehicle a b c'"},
        {"1 1 1;touch 5 5 5;0 0 0 Q", "unknown button: 'Q'"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorText([&] { parseScript(c.text); }), c.error) << c.text;
}

}  // namespace
