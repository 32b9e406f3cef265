/*
 * Checks the config text parser, the lookups on a parsed block and the camera reader built on
 * both. Parser tests turn a whole result, tree or error, into one string through parseOutcome and
 * describe, so one comparison covers names, values, line numbers and order. Lookup tests parse a
 * small text into one block with singleBlock and then ask it for text, a number or a list. Camera
 * tests start from the full entry list of cameraEntries, change or remove single keys, wrap the
 * records with cameraFile and compare the fields or the exact message of the failure.
 */
#include "assets/config_text.hpp"
#include "tests/support/config_writer.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vorel::assets::CameraSetup;
using vorel::assets::ConfigBlock;
using vorel::assets::parseCameraFollow;
using vorel::assets::parseConfigText;
using vorel::testsupport::ConfigTextBlock;
using vorel::testsupport::writeConfigText;

// A compact picture of a parsed tree: name@line{key@line=value;...nested...}.
std::string describe(const ConfigBlock& block) {
    // Entries come out before nested blocks whatever their order in the text, because the tree
    // keeps them in two lists. A block with a(1), then Inner, then c(3) therefore reads
    // a@2=1;c@6=3;Inner@3{...}; the line numbers still show the real order.
    std::string out = block.name + "@" + std::to_string(block.line) + "{";
    for (const auto& entry : block.entries) {
        out += entry.key + "@" + std::to_string(entry.line) + "=" + entry.value + ";";
    }
    // Recursion follows the nesting, so a child prints its own name, line and braces inside those
    // of its parent.
    for (const auto& nested : block.blocks) out += describe(nested);
    return out + "}";
}

// The parsed tree, or "error: " and the message.
std::string parseOutcome(const std::string& text) {
    // Only std::runtime_error becomes text. An exception of another type leaves this function and
    // fails the running test, so the error cases also pin down the exception family.
    try {
        std::string out;
        for (const auto& block : parseConfigText(text)) out += describe(block);
        return out;
    } catch (const std::runtime_error& e) {
        return std::string("error: ") + e.what();
    }
}

using vorel::testsupport::errorText;

// Puts a carriage return in front of each line feed and leaves the other bytes alone. Text without
// a line feed comes back unchanged, so for such cases the CR LF check repeats the first one.
std::string withCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

struct SyntaxCase {
    const char* label;
    // Held as std::string, since parseOutcome and withCrLf both take one; the expected string is
    // either the describe picture or "error: " with the full message.
    std::string text;
    std::string expected;
};

TEST(ConfigTextSyntax, ParsesOrFailsWithLine) {
    // Together the cases fix how a line is read. A value runs to the last ')' of its line, or to
    // the line end when there is none, and loses its outer blanks: "Key(a{b)c}d)" gives "a{b)c}d".
    // The rest of the line after an entry is dropped, which is why "A{B(1)}" still lacks its '}'.
    // Two slashes start a comment only where a new token could begin, so "k//x" is a plain name.
    // Errors name the line where reading stopped, plus the opening line for an unclosed block.
    const std::vector<SyntaxCase> cases = {
        {"empty", "", ""},
        {"only blanks and comments", " \t\v\f\n// a comment\n  // another {(\n", ""},
        {"closing brace behind the entry is skipped", "A{B(1)}", "error: config text line 1: missing '}' for block 'A' opened on line 1"},
        {"closing brace on the next line", "A{B(1)\n}", "A@1{B@1=1;}"},
        {"inner spaces and comma kept", "A {\n  K( 1 , 2 )\n}", "A@1{K@2=1 , 2;}"},
        {"parenthesis inside braces", "A{\nKey(a{b)c}d)\n}", "A@1{Key@2=a{b)c}d;}"},
        {"value ends at the line end", "A{\nKey(abc\nNext(x)\n}", "A@1{Key@2=abc;Next@3=x;}"},
        {"value ends at the end of the text", "A{K(xyz", "error: config text line 1: missing '}' for block 'A' opened on line 1"},
        {"comment after the entry", "A{\nKey(1) // note\n}", "A@1{Key@2=1;}"},
        {"double slash inside the value", "A{\nKey(1 // x)\n}", "A@1{Key@2=1 // x;}"},
        {"comment between key and parenthesis", "A{\nKey // c\n(1)\n}", "A@1{Key@2=1;}"},
        {"empty value", "A{\nK()\n}", "A@1{K@2=;}"},
        {"key followed by closing brace", "A{\nKey\n}", "error: config text line 3: expected '(' or '{' after 'Key'"},
        {"key at the end of the text", "A{\nKey", "error: config text line 2: expected '(' or '{' after 'Key'"},
        {"stray parenthesis inside a block", "A{\n)\n}", "error: config text line 2: expected a name, found ')'"},
        {"stray brace at the top", "\n}", "error: config text line 2: expected a name, found '}'"},
        {"stray entry at the top", "K(1)", "error: config text line 1: expected '{' after block name 'K'"},
        {"name without block", "A\n\nB{}", "error: config text line 3: expected '{' after block name 'A'"},
        {"name at the end of the text", "A", "error: config text line 1: expected '{' after block name 'A'"},
        {"unclosed nested block", "A{\nB{\nK(1)\n", "error: config text line 4: missing '}' for block 'B' opened on line 2"},
        {"names take any other byte", "a/b,c\xC3\xA9{\nk//x(1)\n}", "a/b,c\xC3\xA9@1{k//x@2=1;}"},
        {"nested blocks and entries keep their lines",
         "Top{\n  a(1)\n  Inner {\n    b(2)\n  }\n  c(3)\n}\nSecond{}",
         "Top@1{a@2=1;c@6=3;Inner@3{b@4=2;}}Second@8{}"},
        {"repeated names are kept", "A{\nK(1)\nK(2)\n}\nA{}", "A@1{K@2=1;K@3=2;}A@5{}"},
        {"form feed and vertical tab are blanks", "A\v{\fK(1)\n}", "A@1{K@1=1;}"},
    };
    for (const SyntaxCase& c : cases) {
        // Comparing the whole picture means that a wrong line number or a lost duplicate fails the
        // case just as a wrong value does.
        EXPECT_EQ(parseOutcome(c.text), c.expected) << c.label;
        // Carriage returns before the line feeds change neither lines nor values.
        EXPECT_EQ(parseOutcome(withCrLf(c.text)), c.expected) << c.label << " (CR LF)";
    }
}

TEST(ConfigTextSyntax, NestingIsBoundedAndUnclosedTextEnds) {
    const auto nested = [](std::uint32_t depth, bool closed) {
        std::string text;
        for (std::uint32_t i = 0; i < depth; ++i) text += "b{";
        if (closed) text += std::string(depth, '}');
        return text;
    };
    // The limit comes from the library, but the messages below spell out 256; changing the
    // constant means changing those strings too.
    const std::uint32_t limit = vorel::assets::kConfigMaxNesting;

    std::vector<ConfigBlock> blocks = parseConfigText(nested(limit, true));
    std::uint32_t depth = 0;
    // Walks down the first child of each block and counts before testing for the end, so the
    // innermost block is included and 256 nested blocks give 256. The pointer refers into blocks,
    // which has to stay alive and unchanged during the walk.
    for (const ConfigBlock* b = &blocks.at(0);; b = &b->blocks.at(0)) {
        ++depth;
        if (b->blocks.empty()) break;
    }
    EXPECT_EQ(depth, limit);

    // One level past the limit must fail even though the braces balance, which together with the
    // walk above fixes the boundary exactly: 256 passes, 257 does not.
    EXPECT_EQ(parseOutcome(nested(limit + 1, true)),
              "error: config text line 1: blocks nested deeper than 256 levels");
    // None of these 100000 blocks is closed, yet the error is about depth. The limit must
    // therefore be tested on the way down, before the end of the text is reached, and this also
    // keeps deep input from driving the nesting further.
    EXPECT_EQ(parseOutcome(nested(100000, false)),
              "error: config text line 1: blocks nested deeper than 256 levels");
    // Ten open levels are within the limit, so here the missing brace is what gets reported.
    EXPECT_EQ(parseOutcome(nested(10, false)), "error: config text line 1: missing '}' for block 'b' opened on line 1");
}

// Parses text that should hold exactly one top-level block and returns a copy of it. EXPECT_EQ is
// used because the ASSERT macros return without a value and so fit only void functions; with no
// block at all, at(0) throws instead of reading past the end.
ConfigBlock singleBlock(const std::string& text) {
    std::vector<ConfigBlock> blocks = parseConfigText(text);
    EXPECT_EQ(blocks.size(), 1u);
    return blocks.at(0);
}

TEST(ConfigBlockLookup, FindAndValueGiveTheFirstEntry) {
    const ConfigBlock block = singleBlock(writeConfigText({{"Blk", {{"K", "first"}, {"k", "lower"}, {"K", "second"}}, {}}}));
    ASSERT_NE(block.find("K"), nullptr);
    EXPECT_EQ(block.find("K")->value, "first");
    EXPECT_EQ(block.find("K")->line, 2u);
    EXPECT_EQ(block.value("K"), "first");
    EXPECT_EQ(block.value("k"), "lower");
    EXPECT_EQ(block.find("Missing"), nullptr);
    // All three lookups must fail with the same message, so a caller learns the block and the key
    // no matter which form it asked for.
    EXPECT_EQ(errorText([&] { block.value("Missing"); }), "config block 'Blk' has no entry 'Missing'");
    EXPECT_EQ(errorText([&] { block.number("Missing"); }), "config block 'Blk' has no entry 'Missing'");
    EXPECT_EQ(errorText([&] { block.numbers("Missing"); }), "config block 'Blk' has no entry 'Missing'");
}

TEST(ConfigBlockLookup, NumberForms) {
    struct Case {
        std::string value;
        double expected;
    };
    // These values have exact binary forms, so EXPECT_EQ can compare without a tolerance. In the
    // hexadecimal form the exponent is a power of two: 0x1p-2 is 1 x 2^-2 = 0.25.
    const std::vector<Case> good = {
        {"7", 7.0},         {"  7  ", 7.0},     {"-2.5", -2.5},   {"+3", 3.0},
        {"1e3", 1000.0},    {"2.5E-1", 0.25},   {"0x10", 16.0},   {"0x1p-2", 0.25},
        {".5", 0.5},        {"1.", 1.0},
    };
    for (const Case& c : good) {
        const ConfigBlock block = singleBlock("B{\nK(" + c.value + ")\n}");
        EXPECT_EQ(block.number("K"), c.expected) << c.value;
        // A value without a comma is a list of one. The braces matter: they make a vector holding
        // the number, while parentheses would ask for that many elements.
        EXPECT_EQ(block.numbers("K"), std::vector<double>{c.expected}) << c.value;
    }
    // Infinity and NaN count as numbers at this level; a field that can't take them has to refuse
    // them itself, as the camera Type does. NaN is unequal to itself, so it needs isnan rather
    // than EXPECT_EQ.
    const ConfigBlock special = singleBlock("B{\nI(-infinity)\nN(nan)\n}");
    EXPECT_EQ(special.number("I"), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(special.number("N")));

    // A value whose text is not wholly one number, with the rejected text in the message.
    const std::vector<std::string> bad = {"", "1.5x", "1,2", "x1", "1 2", "--1", "+-1", "0x"};
    for (const std::string& value : bad) {
        const ConfigBlock block = singleBlock("B{\nK(" + value + ")\n}");
        EXPECT_EQ(errorText([&] { block.number("K"); }), "config value of 'K' is not a number: " + value) << value;
    }
    // A 0 byte ends the C string that the conversion sees, but not the value.
    const ConfigBlock withNul = singleBlock(std::string("B{\nK(1\0", 7) + ")\n}");
    EXPECT_EQ(withNul.value("K"), std::string("1\0", 2));
    // Only the exception type is checked here, since a message read through what() as a C string
    // would end at the 0 byte.
    EXPECT_THROW(withNul.number("K"), std::runtime_error);
}

TEST(ConfigBlockLookup, NumberListsSplitAtEveryComma) {
    struct Case {
        std::string value;
        std::vector<double> expected;
        std::string badPiece;  // set when the list fails on this piece
    };
    // Blanks around a piece are ignored, but a leading, trailing or doubled comma leaves an empty
    // piece, which is not a number. In "1,two,3" the message quotes just the piece that failed,
    // and "1;2" stays one piece because a semicolon does not split.
    const std::vector<Case> cases = {
        {"1 , 2", {1.0, 2.0}, ""},
        {"1 \t,\t2,-3.5", {1.0, 2.0, -3.5}, ""},
        {"0x10,1e1", {16.0, 10.0}, ""},
        {",1", {}, ""},
        {"1,", {}, ""},
        {"1,,2", {}, ""},
        {"1,two,3", {}, "two"},
        {"1;2", {}, "1;2"},
    };
    for (const Case& c : cases) {
        const ConfigBlock block = singleBlock("B{\nList(" + c.value + ")\n}");
        // An empty expected list marks a failing case. That is unambiguous because the good cases
        // hold at least one number each.
        if (!c.expected.empty()) {
            EXPECT_EQ(block.numbers("List"), c.expected) << c.value;
        } else {
            EXPECT_EQ(errorText([&] { block.numbers("List"); }), "config value of 'List' is not a number: " + c.badPiece)
                << c.value;
        }
    }
}

// Restores the process locale however the test leaves.
class ScopedLocale {
public:
    // With a null name setlocale only reports the current setting. Its result may be overwritten
    // by the next setlocale call, so the text is copied into saved_ at once.
    ScopedLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {}
    ~ScopedLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    // Not copyable, because a copy would run the destructor a second time and could bring the old
    // locale back too early.
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::string saved_;
};

TEST(ConfigBlockLookup, NumbersIgnoreTheProcessLocale) {
    // Has to be declared before the loop changes the locale, so that the setting saved is the one
    // from before the test. The destructor also runs on the early return made by GTEST_SKIP.
    ScopedLocale restore;
    bool commaLocale = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"}) {
        // setlocale returns null and changes nothing when a locale is not installed. The decimal
        // point is checked as well, because a name that is accepted proves nothing about the
        // separator in use.
        if (std::setlocale(LC_ALL, name) != nullptr && std::string(std::localeconv()->decimal_point) == ",") {
            commaLocale = true;
            break;
        }
    }
    if (!commaLocale) GTEST_SKIP() << "no locale with a comma decimal separator is installed";

    // Under a comma locale, a conversion that follows the locale would stop at the point in "1.5"
    // and accept "1,5" as one number. K and C check both directions, and L shows that the comma
    // still splits lists.
    const ConfigBlock block = singleBlock("B{\nK(1.5)\nC(1,5)\nL(1.5,2.25)\n}");
    EXPECT_EQ(block.number("K"), 1.5);
    EXPECT_EQ(errorText([&] { block.number("C"); }), "config value of 'C' is not a number: 1,5");
    // The extra parentheses around the vector keep the macro from taking the comma inside the
    // braces as the end of an argument.
    EXPECT_EQ(block.numbers("L"), (std::vector<double>{1.5, 2.25}));
    // Nearly all the numeric fields carry a fraction, so one conversion that follows the locale is
    // enough to fail the record. Checking the last field alone therefore covers the fields read
    // before it.
    const std::string camera =
        "CameraFollow{\nBound{\nName(n)\nType(1.9)\nRotationY(0.5)\nRotationX(0.5)\nDistance(0.5)\n"
        "Location(0.5,0.5,0.5)\nLookat(0.5,0.5,0.5)\nOffset(0.5,0.5,0.5)\nFOV(0.5)\nFilters(0.5,0.5)\n"
        "BlendTime(0.5)\nShakeAmp(0.5)\nShakeRate(0.5)\nShakeRoll(0.5)\n3DOffset(2.75)\n}\n}\n";
    EXPECT_EQ(parseCameraFollow(camera).at(0).offset3d, 2.75);
}

// The camera keys in lookup order with values in varied number forms.
std::vector<std::pair<std::string, std::string>> cameraEntries() {
    // The order matters to RejectsBadFiles, which expects the first missing key of this sequence
    // to be reported. ReadsEveryRecordInOrder holds the converted values, such as 0x20 read as 32
    // and 1e2 as 100, so both places have to change together.
    return {
        {"Name", "Main view"},    {"Type", "2.9"},          {"RotationY", "-45"},
        {"RotationX", "12.5"},    {"Distance", "0x20"},     {"Location", "1, 2, 3"},
        {"Lookat", "-1,-2,-3"},   {"Offset", "0.5,0,1e2"},  {"FOV", "60"},
        {"Filters", "0.25, 0.75"}, {"BlendTime", "1.5"},    {"ShakeAmp", "0"},
        {"ShakeRate", "3"},       {"ShakeRoll", "-0.125"},  {"3DOffset", "4"},
    };
}

std::string cameraFile(std::vector<ConfigTextBlock> records) {
    // Wraps the records as nested blocks of a single CameraFollow block that has no entries of its
    // own, the only outer shape parseCameraFollow accepts.
    return writeConfigText({{"CameraFollow", {}, std::move(records)}});
}

ConfigTextBlock cameraRecord(const std::string& blockName, const std::string& key = "", const std::string& value = "") {
    ConfigTextBlock record{blockName, cameraEntries(), {}};
    for (auto& entry : record.entries) {
        // Replaces the value in place so that the key order stays as it was. A key that matches no
        // entry leaves the record unchanged without any sign, so a misspelt key in a test would go
        // unnoticed here.
        if (entry.first == key) entry.second = value;
    }
    return record;
}

TEST(CameraFollow, ReadsEveryRecordInOrder) {
    // The additions come after the complete set of entries. The second Name must lose to the
    // first, the unknown key must be ignored, and the nested block must not be read, or its Type
    // "nonsense" would fail the parse.
    ConfigTextBlock first = cameraRecord("Bound");
    first.entries.push_back({"Name", "ignored duplicate"});
    first.entries.push_back({"Unknown", "kept out"});
    first.blocks.push_back({"Deeper", {{"Type", "nonsense"}}, {}});
    ConfigTextBlock second = cameraRecord("Other", "Type", "-2.9");

    const std::vector<CameraSetup> setups = parseCameraFollow(cameraFile({first, second}));
    ASSERT_EQ(setups.size(), 2u);
    const CameraSetup& a = setups[0];
    EXPECT_EQ(a.block, "Bound");
    EXPECT_EQ(a.name, "Main view");
    // Type is written as 2.9 and cut to 2, not rounded to 3; the second record's -2.9 likewise
    // becomes -2.
    EXPECT_EQ(a.type, 2);
    EXPECT_EQ(a.rotationY, -45.0);
    EXPECT_EQ(a.rotationX, 12.5);
    EXPECT_EQ(a.distance, 32.0);
    EXPECT_EQ(a.location, (std::array<double, 3>{1.0, 2.0, 3.0}));
    EXPECT_EQ(a.lookAt, (std::array<double, 3>{-1.0, -2.0, -3.0}));
    EXPECT_EQ(a.offset, (std::array<double, 3>{0.5, 0.0, 100.0}));
    EXPECT_EQ(a.fov, 60.0);
    EXPECT_EQ(a.filters, (std::array<double, 2>{0.25, 0.75}));
    EXPECT_EQ(a.blendTime, 1.5);
    EXPECT_EQ(a.shakeAmp, 0.0);
    EXPECT_EQ(a.shakeRate, 3.0);
    EXPECT_EQ(a.shakeRoll, -0.125);
    EXPECT_EQ(a.offset3d, 4.0);
    EXPECT_EQ(setups[1].block, "Other");
    EXPECT_EQ(setups[1].type, -2);

    // An empty CameraFollow block is valid and gives no records, unlike a text without that block,
    // which is an error.
    EXPECT_TRUE(parseCameraFollow("CameraFollow {\n}\n").empty());
}

TEST(CameraFollow, TypeTruncatesTowardZeroWithinRange) {
    struct Case {
        std::string value;
        std::int32_t expected;
        bool fails;
    };
    // The limit applies after the fraction is cut off: 2147483647.9 becomes the largest 32-bit
    // value and passes, while 2147483648 fails. The smallest value is written as -2147483647 - 1
    // because the literal 2147483648 does not fit in a 32-bit int. Both nan and inf parse as
    // numbers, so the range check has to stop them.
    const std::vector<Case> cases = {
        {"2.9", 2, false},
        {"-2.9", -2, false},
        {"-0.5", 0, false},
        {"2147483647.9", 2147483647, false},
        {"-2147483648.9", -2147483647 - 1, false},
        {"2147483648", 0, true},
        {"-2147483649", 0, true},
        {"nan", 0, true},
        {"inf", 0, true},
    };
    for (const Case& c : cases) {
        const std::string text = cameraFile({cameraRecord("Bound", "Type", c.value)});
        if (c.fails) {
            // The message quotes the value as written in the text, not the converted number, so
            // the case's own string can be appended.
            EXPECT_EQ(errorText([&] { parseCameraFollow(text); }), "config value of 'Type' is out of range: " + c.value)
                << c.value;
        } else {
            EXPECT_EQ(parseCameraFollow(text).at(0).type, c.expected) << c.value;
        }
    }
}

TEST(CameraFollow, RejectsBadFiles) {
    struct Case {
        const char* label;
        std::string text;
        std::string error;
    };
    // Gives a file whose first record is complete and whose second lacks the listed keys. A fault
    // in a later record must fail the whole call rather than return the records read so far.
    const auto without = [](const std::vector<std::string>& keys) {
        ConfigTextBlock record = cameraRecord("Bound");
        std::erase_if(record.entries, [&](const auto& e) {
            return std::find(keys.begin(), keys.end(), e.first) != keys.end();
        });
        return cameraFile({cameraRecord("Good"), record});
    };
    // Not const, because the loop below adds one case per key. The removed pair is passed as FOV,
    // Type but the error names Type, so the order of lookup decides and not the order of removal.
    // An unclosed block keeps the parser's own message instead of the one about a single
    // CameraFollow block.
    std::vector<Case> cases = {
        {"empty text", "", "expected a single CameraFollow block"},
        {"only comments", "// nothing\n", "expected a single CameraFollow block"},
        {"other name", "Camera {\n}\n", "expected a single CameraFollow block"},
        {"name case counts", "camerafollow {\n}\n", "expected a single CameraFollow block"},
        {"two blocks", "CameraFollow {\n}\nCameraFollow {\n}\n", "expected a single CameraFollow block"},
        {"own entries", "CameraFollow {\nName(x)\n}\n", "expected a single CameraFollow block"},
        {"syntax fault first", "CameraFollow {\n", "config text line 2: missing '}' for block 'CameraFollow' opened on line 1"},
        {"keys in table order", without({"FOV", "Type"}), "config block 'Bound' has no entry 'Type'"},
        {"Location with two numbers", cameraFile({cameraRecord("Bound", "Location", "1,2")}), "camera entry 'Location' needs 3 numbers"},
        {"Lookat with four numbers", cameraFile({cameraRecord("Bound", "Lookat", "1,2,3,4")}), "camera entry 'Lookat' needs 3 numbers"},
        {"Offset with one number", cameraFile({cameraRecord("Bound", "Offset", "1")}), "camera entry 'Offset' needs 3 numbers"},
        {"Filters with three numbers", cameraFile({cameraRecord("Bound", "Filters", "1,2,3")}), "camera entry 'Filters' needs 2 numbers"},
        {"Filters with a bad piece", cameraFile({cameraRecord("Bound", "Filters", "1,x")}), "config value of 'Filters' is not a number: x"},
        {"FOV not a number", cameraFile({cameraRecord("Bound", "FOV", "wide")}), "config value of 'FOV' is not a number: wide"},
    };
    // No defaults: every key is required.
    for (const auto& [key, value] : cameraEntries()) {
        // These cases share one label; the key in the expected message tells them apart when one
        // fails.
        cases.push_back({"missing key", without({key}), "config block 'Bound' has no entry '" + key + "'"});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(errorText([&] { parseCameraFollow(c.text); }), c.error) << c.label;
    }
}

}  // namespace
