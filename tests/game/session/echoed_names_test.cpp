// Names read from the level reach the session's report lines as the data holds them: any byte.
// Each line writes the bytes outside printable ASCII as "\xNN", so a corrupt or binary name can
// neither garble the terminal nor split one report into two lines.
#include "game/session/level_session.hpp"

#include "tests/support/cutscene_level_fixture.hpp"
#include "tests/support/door_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/kit_session.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;

// True when every byte is printable ASCII or the newline that ends a line.
bool printableLines(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\n' && (byte < 0x20 || byte > 0x7e)) return false;
    }
    return true;
}

// The game-run level with a door whose name and model name hold control and high bytes, a
// prop with such a name that scripts aim particles and debris at, and a script of such a name
// that another one calls.
GameRunFixture rawNamesFixture() {
    assets::Level level = gameRunLevel();
    level.objects.push_back(doorObject("Do\x01r", "mi\xffss", {0, 0, 5}));
    level.objects.push_back(levelObject("Cr\x80te", "props/prop_box", {levelVec3Param("initialposition", {2, 0, 2})},
                                        "Room1"));
    level.scripts.push_back(levelScript("sparks", {scriptCall("playparticlesgo", {"1", "Cr\x80te", "0", "0", "0", "0"})}));
    level.scripts.push_back(
        levelScript("bricks", {scriptCall("spawndebris2colour", {"Cr\x80te", "255", "0", "0", "0", "0", "255"})}));
    level.scripts.push_back(levelScript("caller", {scriptCall("callscript", {"su\x1b"})}));
    level.scripts.push_back(levelScript("su\x1b", {scriptCall("wait", {"0"})}));
    GameRunFixture fixture = gameRunFixture().with("level", kGameRunLevel, levelFile(level));
    addDoorKit(fixture);
    return fixture;
}

TEST(EchoedNames, NamesFromTheDataAreEscapedInEveryLineThatEchoesThem) {
    REQUIRE_GL();
    KitSession session(rawNamesFixture());
    struct Case {
        const char* what;
        const char* script;  // started before one update; none: the load's report
        const char* line;
    };
    const Case cases[] = {
        {"a door object and its model", nullptr,
         "door Do\\x01r not loaded: model \"models/mi\\xffss/mi\\xffss.bfnmdl\" not found\n"},
        {"the object particles are aimed at", "sparks", "particles 1 at cr\\x80te "},
        {"the object debris bursts at", "bricks", "debris burst at cr\\x80te: "},
        {"a script the thread log names", "caller", "script su\\x1b started at update "},
    };
    for (const Case& c : cases) {
        std::string printed = session.loaded;
        if (c.script != nullptr) {
            ASSERT_TRUE(session->runner.start(c.script)) << c.script;
            printed = session.step();
        }
        EXPECT_NE(printed.find(c.line), std::string::npos) << c.what << "\n" << printed;
        EXPECT_TRUE(printableLines(printed)) << c.what << "\n" << printed;
    }
}

// A cutscene a script asks for by a name with a control byte, whose cast lacks a model: the
// line names the cutscene and the missing entry, both escaped, also when asked again.
TEST(EchoedNames, ACutsceneThatIsNotLoadedIsNamedEscaped) {
    REQUIRE_GL();
    GameRunFixture fixture = cutsceneLevelFixture();
    CutsceneValues missing = cutsceneCs01();
    missing.name = "cs\x01";
    missing.actors[2].modelStored = false;
    addCutsceneTo(fixture, missing);
    KitSession session(fixture, [](SessionInputs& inputs) { inputs.options.levelPath = kCutsceneLevel; });
    CapturedStdout capture;
    const std::optional<float> length = session->inEngine->load("cs\x01");
    const std::string printed = capture.text();
    EXPECT_FALSE(length);
    EXPECT_EQ(printed.rfind("cutscene cs\\x01 not loaded: not in archive: csdata/models/cs\\x01/", 0), 0u) << printed;
    EXPECT_TRUE(printableLines(printed)) << printed;
    // Asked again, the remembered failure gives the same line.
    CapturedStdout again;
    EXPECT_FALSE(session->inEngine->load("cs\x01"));
    EXPECT_EQ(again.text(), printed);
}

}  // namespace
