/*
 * Pins down how command-line text is turned into numbers, words and pieces, and the exact wording
 * of the refusals. Accepted input is compared by value. Refused input runs inside errorText, and
 * the result is compared with the whole message, so a changed word or quote mark fails here. The
 * number parsers have two separate refusals: one for text that is not a number, and one for a
 * number outside the bounds the caller passed.
 */
#include "cli/strict.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <stdexcept>

namespace {

using vorel::testsupport::errorText;

TEST(StrictReal, AcceptsWholeFiniteNumbers) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"1e3", 1000}, {"1E3", 1000}, {"2.5e-3", 0.0025}, {"-0", 0}, {"0.5", 0.5}, {".5", 0.5}};
    // Negative zero equals zero under ==, so the "-0" row proves that the text is accepted, not
    // that the sign is kept.
    for (const Case& c : cases) EXPECT_EQ(strict::real(c.text, -1e9, 1e9), c.value) << c.text;
    // Both bounds belong to the range: 0 and 1 pass for 0 to 1.
    EXPECT_EQ(strict::real("0", 0, 1), 0);
    EXPECT_EQ(strict::real("1", 0, 1), 1);
}

TEST(StrictReal, RefusesAnythingElse) {
    // "1e999" is too large for a double and is reported as not a number, not as out of range.
    const char* bad[] = {"", " 1", "1 ", "+1", "1,5", "0x10", "1e999", "nan", "inf", "-inf", "1e", "abc"};
    for (const char* text : bad) {
        EXPECT_EQ(errorText([&] { strict::real(text, -1e300, 1e300); }), std::string("not a number: '") + text + "'");
    }
    EXPECT_EQ(errorText([] { strict::real("2", 0, 1); }), "out of range, allowed 0 to 1: '2'");
    // Bounds are printed in short form, so 1e6 reads 1e+06, while the value is quoted as typed.
    EXPECT_EQ(errorText([] { strict::real("-1", 0.5, 1e6); }), "out of range, allowed 0.5 to 1e+06: '-1'");
}

TEST(StrictReal, IgnoresTheProcessLocale) {
    // A locale with a decimal comma must not change what a value means or how bounds read.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
        GTEST_SKIP() << "no decimal-comma locale installed";
    }
    EXPECT_EQ(strict::real("1.5", 0, 2), 1.5);
    EXPECT_EQ(errorText([] { strict::real("3", 0, 2.5); }), "out of range, allowed 0 to 2.5: '3'");
    // The locale belongs to the whole process, so it must be put back for tests that run later.
    // The skip needs no such step, because a failed setlocale changes nothing.
    std::setlocale(LC_ALL, "C");
}

TEST(StrictInteger, AcceptsPlainDecimal) {
    EXPECT_EQ(strict::integer("007", 0, 10), 7);
    EXPECT_EQ(strict::integer("-0", -1, 1), 0);
    EXPECT_EQ(strict::integer("-9223372036854775808", std::numeric_limits<long long>::min(), 0),
              std::numeric_limits<long long>::min());
}

TEST(StrictInteger, RefusesAnythingElse) {
    // The last two lie one past either end of long long, so even the widest bounds give the "not a
    // whole number" message.
    const char* bad[] = {"", "-", "+5", "5.0", " 5", "5 ", "0x5", "9223372036854775808", "-9223372036854775809"};
    for (const char* text : bad) {
        EXPECT_EQ(errorText([&] {
                      strict::integer(text, std::numeric_limits<long long>::min(),
                                      std::numeric_limits<long long>::max());
                  }),
                  std::string("not a whole number: '") + text + "'");
    }
    EXPECT_EQ(errorText([] { strict::integer("-157", -156, 156); }), "out of range, allowed -156 to 156: '-157'");
    EXPECT_EQ(errorText([] { strict::integer("1000001", 0, 1000000); }), "out of range, allowed 0 to 1000000: '1000001'");
}

TEST(StrictWords, SplitsOnAnyWhiteSpace) {
    EXPECT_EQ(strict::words("  a\tb  c "), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(strict::words("x\r\ny\v\fz"), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_TRUE(strict::words("").empty());
    EXPECT_TRUE(strict::words(" \t\n ").empty());
}

TEST(StrictPieces, CountsEveryPieceBetweenSeparators) {
    using Pieces = std::vector<std::string>;
    struct Case {
        const char* text;
        Pieces pieces;
    } cases[] = {{"", {""}},
                 {"a b", {"a b"}},
                 {"a; b", {"a", " b"}},
                 {"a;", {"a", ""}},
                 {";", {"", ""}},
                 {";;x", {"", "", "x"}},
                 {" ; ", {" ", " "}}};
    // Each separator adds a piece: ";;x" has two and gives three. Empty text therefore gives one
    // empty piece, where words() gives none.
    for (const Case& c : cases) EXPECT_EQ(strict::pieces(c.text, ';'), c.pieces) << c.text;
}

TEST(StrictReject, QuotesTheValueUnchanged) {
    EXPECT_EQ(errorText([] { strict::reject("empty value", ""); }), "empty value: ''");
    EXPECT_EQ(errorText([] { strict::reject("expected X Y Z", "it's\nodd"); }), "expected X Y Z: 'it's\nodd'");
}

TEST(StrictNextValue, TakesTheFollowingArgument) {
    char a0[] = "prog", a1[] = "--qar", a2[] = "file.qar", a3[] = "--names", a4[] = "";
    char* argv[] = {a0, a1, a2, a3, a4};
    int index = 1;
    EXPECT_EQ(strict::nextValue(3, argv, index), "file.qar");
    EXPECT_EQ(index, 2);
    index = 2;
    // The count sets the limit, not the array: with 3 arguments index 2 is the last, although
    // argv[3] exists here.
    EXPECT_EQ(errorText([&] { strict::nextValue(3, argv, index); }), "missing value: ''");
    index = 3;
    EXPECT_EQ(errorText([&] { strict::nextValue(5, argv, index); }), "empty value: ''");
}

}  // namespace
