/*
 * Checks the parser that turns a semicolon-separated script into ScriptCommand values, and the
 * two-way mapping between Screen values and their names. Good scripts are compared field by field.
 * Faulty ones run inside errorText, and its result must equal the whole expected message, so the
 * wording and the quoted piece of input are part of what is fixed here.
 */
#include "frontend/front_script.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

namespace vorel::frontend {
namespace {

using testsupport::errorText;
using Kind = ScriptCommand::Kind;

// The script mixes spaces, a tab, a newline and missing spaces around the semicolons on purpose:
// such white space separates fields but never becomes part of one.
TEST(FrontScript, ParsesEveryCommand) {
    const std::vector<ScriptCommand> commands =
        parseFrontScript("run 5; press A;until slot ;\tuntil done 0.5\n;shot out/a.bmp;press START;run 1e2");
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_EQ(commands[0].kind, Kind::Run);
    EXPECT_EQ(commands[0].seconds, 5.0f);
    // Fields that a command does not use keep their defaults: empty text here, 0 seconds for a
    // press and the Boot screen for a shot.
    EXPECT_EQ(commands[0].text, "");
    EXPECT_EQ(commands[1].kind, Kind::Press);
    EXPECT_EQ(commands[1].button, 0x1u);
    EXPECT_EQ(commands[1].seconds, 0.0f);
    EXPECT_EQ(commands[2].kind, Kind::Until);
    EXPECT_EQ(commands[2].screen, Screen::Slot);
    EXPECT_EQ(commands[2].text, "slot");
    // Without a time of its own, until gets a limit of 120 seconds; the next command replaces it
    // with 0.5.
    EXPECT_EQ(commands[2].seconds, 120.0f);
    EXPECT_EQ(commands[3].screen, Screen::Done);
    EXPECT_EQ(commands[3].seconds, 0.5f);
    EXPECT_EQ(commands[4].kind, Kind::Shot);
    EXPECT_EQ(commands[4].text, "out/a.bmp");
    EXPECT_EQ(commands[4].screen, Screen::Boot);
    EXPECT_EQ(commands[5].button, 0x8u);
    EXPECT_EQ(commands[6].seconds, 100.0f);
}

TEST(FrontScript, PressesOnlyTheButtonsTheFrontEndReads) {
    struct Case {
        const char* name;
        std::uint32_t bit;
    } cases[] = {{"A", 0x1}, {"B", 0x2}, {"X", 0x400}, {"Y", 0x800}, {"START", 0x8}, {"UP", 0x40}, {"DOWN", 0x80}};
    for (const Case& c : cases) {
        EXPECT_EQ(parseFrontScript(std::string("press ") + c.name).at(0).button, c.bit) << c.name;
    }
    // Names are matched with their case, and real buttons outside the table above are refused just
    // like misspelt ones.
    for (const char* name : {"a", "Start", "L", "R", "SELECT", "LEFT", "RIGHT"}) {
        EXPECT_EQ(errorText([&] { parseFrontScript(std::string("press ") + name); }),
                  std::string("unknown button: '") + name + "'");
    }
}

// Messages about a whole command quote it untrimmed, as in ' run 1 2', while messages about one
// field quote that field alone. A semicolon separates rather than ends commands, so a trailing one
// leaves an empty last command, which is an error.
TEST(FrontScript, RefusesTheFirstFaultyCommand) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "empty command: ''"},
        {"run 5; press A; until slot;", "empty command: ''"},
        {"run 5;; run 1", "empty command: ''"},
        {"run 5;  ", "empty command: '  '"},
        {"run 5; run 1 2", "wrong number of fields: ' run 1 2'"},
        {"RUN 5", "unknown command: 'RUN 5'"},
        {"Run 5", "unknown command: 'Run 5'"},
        {" wait  5 ", "unknown command: ' wait  5 '"},
        {"run", "wrong number of fields: 'run'"},
        {"until slot 10 20", "wrong number of fields: 'until slot 10 20'"},
        {"shot", "wrong number of fields: 'shot'"},
        {"shot a b", "wrong number of fields: 'shot a b'"},
        {"press A B", "wrong number of fields: 'press A B'"},
        {"press a", "unknown button: 'a'"},
        {"until nowhere", "unknown screen: 'nowhere'"},
        {"until Slot", "unknown screen: 'Slot'"},
        {"until nowhere x", "unknown screen: 'nowhere'"},  // the screen is checked before the time
        {"until slot x", "not a number: 'x'"},
        {"run -1", "out of range, allowed 0 to 3600: '-1'"},
        {"run 3601", "out of range, allowed 0 to 3600: '3601'"},
        {"run 5s", "not a number: '5s'"},
        {"run +5", "not a number: '+5'"},
        {"run nan", "not a number: 'nan'"},
        {"run 1; press A; run 5; until done 9999", "out of range, allowed 0 to 3600: '9999'"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorText([&] { parseFrontScript(c.text); }), c.error) << c.text;
}

// The names stand in the order of the enum values 0 to 11. Going from value to name never fails,
// as an unknown value gives "?", but going from name to value throws.
TEST(FrontScript, NamesEachScreen) {
    const char* names[] = {"boot",    "logos",  "quimbel", "language", "prompt", "autosave",
                           "slot",    "saving", "loading", "intro",    "card",   "done"};
    for (int value = 0; value < 12; ++value) {
        const Screen screen = static_cast<Screen>(value);
        EXPECT_STREQ(screenName(screen), names[value]);
        EXPECT_EQ(screenFromName(names[value]), screen);
    }
    EXPECT_STREQ(screenName(static_cast<Screen>(12)), "?");
    EXPECT_STREQ(screenName(static_cast<Screen>(255)), "?");
    EXPECT_EQ(errorText([] { screenFromName("DONE"); }), "unknown screen: 'DONE'");
    EXPECT_EQ(errorText([] { screenFromName(""); }), "unknown screen: ''");
    static_assert(sizeof(Screen) == 1);
}

}  // namespace
}  // namespace vorel::frontend
