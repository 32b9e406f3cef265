// The text rules of arguments, with the C library's conversion in the "C" locale as the
// oracle for numbers, and a run under a locale whose decimal separator is a comma.
#include "runtime/script/script_arguments.hpp"

#include "runtime/script/script_runner.hpp"
#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using namespace vorel::runtime;
using namespace vorel::testsupport;

// Only the characters are checked, not whether they form a sensible number, so "-" and "12.5.1"
// pass. A point may follow a minus but can't come first. Words such as nan fail, which leaves them
// free to be variable names.
TEST(ScriptArguments, NumbersStartWithADigitOrMinusAndHoldOnlyDigitsAndPoints) {
    struct Case {
        const char* text;
        bool number;
    };
    const Case cases[] = {
        {"0", true},     {"12.5", true}, {"-", true},     {"-.5", true},    {"12.5.1", true}, {"1.", true},
        {"", false},     {"+3", false},  {".5", false},   {"1e3", false},   {"1,5", false},   {" 1", false},
        {"1 ", false},   {"--1", false}, {"x1", false},   {"0x10", false},  {"nan", false},   {"inf", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isScriptNumber(c.text), c.number) << '"' << c.text << '"';
}

TEST(ScriptArguments, NumbersConvertLikeTheCLibraryInTheCLocale) {
    // The oracle strtof follows the process locale, so the comparison means something only while
    // the decimal separator is a point.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // Includes rounding edges: 16777217 is 2^24 + 1, which a float can't hold, and the 39-digit
    // number lies exactly halfway between the largest float and 2^128. For "12.5.1" conversion
    // stops at the second point and gives 12.5.
    const char* texts[] = {"0", "7", "12.5", "-3.25", "0.1", "16777217", "3.4028235e38", "123456789.123456789",
                           "12.5.1", "1.", "-.5", "-0", "00012", "340282356779733661637539395458142568448",
                           "0.000000000000000000000000000000000000000000001"};
    for (const char* text : texts) {
        // Skips "3.4028235e38", whose exponent letter makes it no script number.
        if (!isScriptNumber(text)) continue;
        EXPECT_EQ(scriptNumberValue(text), std::strtof(text, nullptr)) << text;
    }
    EXPECT_EQ(scriptNumberValue("-"), 0.0f);
    EXPECT_EQ(scriptNumberValue(std::string(50, '9')), std::numeric_limits<float>::infinity());
    EXPECT_EQ(scriptNumberValue("-" + std::string(50, '9')), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(scriptNumberValue("0." + std::string(60, '0') + "1"), 0.0f);
}

TEST(ScriptArguments, QuotesAndSaturation) {
    EXPECT_EQ(unquoted("\"%\""), "%");
    EXPECT_EQ(unquoted("\"\""), "");
    // A lone quote can't serve as both the opening and the closing one, so it stays. Only one pair
    // is ever removed, as the last unquoted case shows.
    EXPECT_EQ(unquoted("\""), "\"");
    EXPECT_EQ(unquoted("\"a"), "\"a");
    EXPECT_EQ(unquoted("\"\"x\"\""), "\"x\"");
    EXPECT_EQ(saturatedInt32(2.9f), 2);
    EXPECT_EQ(saturatedInt32(-2.9f), -2);
    EXPECT_EQ(saturatedInt32(std::nanf("")), 0);
    EXPECT_EQ(saturatedInt32(3e9f), 2147483647);
    EXPECT_EQ(saturatedInt32(-3e9f), -2147483647 - 1);
    EXPECT_EQ(saturatedInt32(std::numeric_limits<float>::infinity()), 2147483647);
}

// The fraction is dropped before the bits are taken: 65537.9 becomes 65537, whose low 16 bits are
// 1, and -5.5 becomes -5, or 251 in 8 bits. Beyond the signed 32-bit range, 3e9 gives all ones at
// each width tested, including 32, while -3e9 gives 0.
TEST(ScriptArguments, SaturatedLowBitsKeepTheLowBitsOfTheSaturatedInteger) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        unsigned bits;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {70000.0f, 16, 70000u - 65536u}, {65537.9f, 16, 1},   {-1.0f, 16, 0xffff}, {-5.5f, 8, 256 - 5},
        {3e9f, 16, 0xffff},              {3e9f, 8, 0xff},     {3e9f, 32, 0xffffffffu},
        {-3e9f, 16, 0},                  {inf, 16, 0xffff},   {-inf, 16, 0},       {std::nanf(""), 16, 0},
        {2147483520.0f, 32, 2147483520u},  // the largest float below 2^31 is still an integer
    };
    for (const Case& c : cases) EXPECT_EQ(saturatedLowBits(c.value, c.bits), c.expected) << c.value << " " << c.bits;
}

// Restores the process locale whatever the test does.
struct LocaleGuard {
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    ~LocaleGuard() { std::setlocale(LC_ALL, saved.c_str()); }
};

TEST(ScriptArguments, ScriptsReadTheSameUnderAnyLocale) {
    // Has to come before the locale is changed. Its destructor also runs when a failed ASSERT
    // returns early, so later tests still get the locale they expect.
    LocaleGuard guard;
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
    ASSERT_EQ(std::strtod("2.5", nullptr), 2.0);  // the locale's own conversion stops at the point
    vorel::assets::Level level;
    level.scripts.push_back(levelScript("Start", {scriptCall("=", {"x", "2.5"}), scriptCall("=+", {"y", "x", "*", "-1.25"}),
                                                  scriptCall("=", {"Ärger", "1"})}));
    ScriptWorld world(level);
    // The script is stored as "Start", so this also checks that script names ignore case.
    world.runner.start("START");
    EXPECT_EQ(world.value("x"), 2.5f);
    EXPECT_EQ(world.value("y"), -3.125f);
    EXPECT_EQ(world.runner.read("12.75"), 12.75f);
    EXPECT_EQ(world.runner.variable("ärger"), std::nullopt);  // only ASCII letters fold
    EXPECT_EQ(world.value("ÄRGER"), 1.0f);
}

}  // namespace
