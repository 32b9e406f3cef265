// The level session hands the scripts' object messages on at the end of each update: an "on"
// message (byte 255) reaches the detective reveal props of that name.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vorel::testsupport;
using vorel::assets::Level;

vorel::assets::LevelScript triggering(const std::string& name, std::vector<std::pair<std::string, std::string>> calls) {
    vorel::assets::LevelScript script;
    script.nameHash = vorel::assets::nameHash(name);
    for (const auto& [object, on] : calls) {
        vorel::assets::ScriptCall call;
        call.command = "triggerobject";
        call.args = {object, on};
        script.calls.push_back(call);
    }
    return script;
}

TEST(SessionObjectMessages, OnMessagesOfAScriptReachTheDetectiveRevealProps) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    // "off" turns Ghost off (byte 254); "on" turns Ghost and Shadow on within one update.
    Level level = gameRunLevel();
    level.scripts.push_back(triggering("off", {{"Ghost", "0"}}));
    level.scripts.push_back(triggering("on", {{"Ghost", "1"}, {"Shadow", "1"}}));
    FixtureArchive files{gameRunFixture().with("level", kGameRunLevel, levelFile(level)).writer()};
    SessionInputs inputs{files.archive()};
    const auto session = quietSession(inputs);

    // Two reveal props (object kind 74), loaded by hand as the level's detective objects.
    LevelClasses classes;
    classes.addTyped("props/reveal_prop", 74);
    Level detectiveLevel;
    detectiveLevel.objects = {placedObject("props/reveal_prop", "Ghost", {1, 0, 0}),
                              placedObject("props/reveal_prop", "Shadow", {2, 0, 0}),
                              placedObject("props/reveal_prop", "Bystander", {3, 0, 0})};
    session->detective.load(detectiveLevel, classes.lookup());
    ASSERT_EQ(session->detective.revealProps.size(), 3u);
    const auto requested = [&] {
        std::vector<int> states;
        for (const vorel::runtime::RevealProp& prop : session->detective.revealProps) {
            states.push_back(prop.requestedState);
        }
        return states;
    };

    const auto run = [&](const std::string& script) {
        ASSERT_TRUE(session->runner.start(script));
        testing::internal::CaptureStdout();
        session->advance({});
        testing::internal::GetCapturedStdout();
    };
    run("off");
    EXPECT_EQ(requested(), (std::vector<int>{0, 0, 0}));
    run("on");
    EXPECT_EQ(requested(), (std::vector<int>{1, 1, 0}));
    EXPECT_TRUE(session->runner.takeObjectMessages().empty());  // the update took them all
}

}  // namespace
