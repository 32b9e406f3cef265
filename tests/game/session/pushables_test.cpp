// Pushables in the level session: the player walking into a pushable's handle grips it only
// when the rig can show the grip (clips 7, 8 and 9), a disabled pushable is never gripped,
// and the grip's release answers the idle clip without moving the player; a crate pushed onto
// its destination sinks there, is drawn where it stopped, and its target's script runs.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/anim_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/traversal_kit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace rt = vorel::runtime;

// A 1 x 1 x 1 crate at the origin that the player pushes by walking in, with one handle on its
// +z face whose zone reaches half a unit out from it.
rt::PushableObject crate() {
    rt::PushableObject p;
    p.name = "crate01";
    p.autoPush = true;
    p.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    p.boundsCentre = {0, 0.5f, 0};
    p.boundsHalf = {0.5f, 0.5f, 0.5f};
    rt::PushHandle h;
    h.name = "crate01.front";
    h.local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 1};
    h.active = true;
    h.zoneCentre = {0, 0, 0.5f};
    h.zoneHalf = {0.5f, 1, 0.5f};
    p.handles.push_back(h);
    return p;
}

TEST(SessionPushables, TheGripNeedsTheGripClipsAndAnEnabledPushable) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    struct Case {
        const char* what;
        bool gripClips;
        bool disabled;
        bool grips;
    };
    const Case cases[] = {
        {"with the grip clips", true, false, true},
        // Without the clips the grip would answer clip 8, which the rig cannot play.
        {"without them", false, false, false},
        {"disabled", true, true, false},
    };
    for (const Case& c : cases) {
        PlayerSession session;
        game_player::PlayerRig& rig = session.addPlayer({0, 0, 1});
        rig.locomotion.heading = 32768;  // facing the crate
        if (c.gripClips) addTraversalClips(rig.clips, kGripClips);
        session->pushables.objects = {crate()};
        session->pushableInstances = {{0, false}};
        if (c.disabled) session->objectState.disabled.insert("crate01");
        // One update, its output taken whether or not it throws.
        testing::internal::CaptureStdout();
        bool threw = false;
        try {
            session->advance({});
        } catch (const std::out_of_range&) {
            threw = true;
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(threw) << c.what;
        EXPECT_EQ(out.find("pushable crate01: grabbed at crate01.front, player state 84 at update 0") !=
                      std::string::npos,
                  c.grips)
            << c.what << out;
        EXPECT_EQ(session->pushGrip.active, c.grips) << c.what;
        EXPECT_EQ(rig.clip, c.grips ? 8 : 0) << c.what;
    }
}

TEST(SessionPushables, AReleaseAnswersIdleWithoutMovingThePlayer) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    game_player::PlayerRig& rig = session.addPlayer({0, 0, 1});
    rig.locomotion.heading = 32768;
    addTraversalClips(rig.clips, kGripClips);
    session->pushables.objects = {crate()};
    session->pushableInstances = {{0, false}};
    session.step();
    ASSERT_TRUE(session->pushGrip.active);
    // The handle goes away: the grip lets go.
    session->pushables.objects[0].handles.clear();
    const std::array<float, 3> before = rig.position();
    EXPECT_NE(session.step().find("pushable crate01: player state 1 at update 1"), std::string::npos);
    EXPECT_EQ(rig.clip, 0);
    EXPECT_EQ(rig.position(), before);
    EXPECT_FALSE(session->pushGrip.active);
}

// The game-run level with a destination 1 unit behind the crate (at the origin, pushed
// towards -z) and a target whose "objecttriggered" script sets StoryProgress to 1.
GameRunFixture pushLevel() {
    vorel::assets::Level level = gameRunLevel();
    level.params.push_back(levelFloatParam("StoryProgress", 0));
    level.objects.push_back(levelObject("dest01", "props/prop_box", {levelVec3Param("initialposition", {0, 0, -1})}));
    level.objects.push_back(levelObject("target01", "props/prop_box", {levelVec3Param("initialposition", {5, 0, 5})}));
    vorel::assets::LevelScript story;
    story.nameHash = vorel::assets::nameHash("story");
    vorel::assets::ScriptCall set;
    set.command = "=";
    set.args = {"StoryProgress", "1"};
    story.calls = {set};
    level.scripts.push_back(story);
    vorel::assets::LevelTrigger trigger;
    trigger.nameHash = vorel::assets::nameHash("ontarget");
    trigger.objectName = "target01";
    trigger.scriptName = "story";
    trigger.event = "objecttriggered";
    level.triggers.push_back(trigger);
    GameRunFixture fixture = gameRunFixture();
    fixture.with("level", kGameRunLevel, levelFile(level));
    return fixture;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(SessionPushables, ACratePushedOntoItsDestinationSinksAndTriggersItsTarget) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session(pushLevel());
    game_player::PlayerRig& rig = session.addPlayer({0, 0, 1.2f});
    rig.locomotion.heading = 32768;
    addTraversalClips(rig.clips, kGripClips);
    rt::PushableObject pushed = crate();
    pushed.destination = "dest01";
    pushed.triggerObject = "target01";
    session->pushables.objects = {pushed};
    const std::uint64_t instance = session->scene->instances();
    session->scene->addModel("models/quad/quad.bfnmdl", pushed.matrix);
    session->pushableInstances = {{instance, true}};

    // Pushing towards -z, and drawing after each update, until the crate has finished.
    const rt::PadState push{0, 0, -100};
    std::vector<std::string> lines;
    std::vector<float> storyAt;  // StoryProgress after each update
    for (int k = 0; k < 120 && session->pushables.objects[0].mode != 2; ++k) {
        for (const std::string& line : linesOf(session.step(push))) lines.push_back(line);
        storyAt.push_back(session->runner.variable(std::string("StoryProgress")).value_or(-1));
        testing::internal::CaptureStdout();
        session->draw(640, 400);
        for (const std::string& line : linesOf(testing::internal::GetCapturedStdout())) lines.push_back(line);
    }
    for (int k = 0; k < 3; ++k) {
        session.step();
        storyAt.push_back(session->runner.variable(std::string("StoryProgress")).value_or(-1));
    }
    std::ostringstream all;
    for (const std::string& line : lines) all << line << '\n';

    const auto find = [&lines](const std::string& prefix) {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind(prefix, 0) == 0) at.push_back(i);
        }
        return at;
    };
    const auto updateOf = [&lines](std::size_t i) { return std::stoi(lines[i].substr(lines[i].rfind(' ') + 1)); };
    const std::vector<std::size_t> grabbed = find("pushable crate01: grabbed at crate01.front, player state 84 at update ");
    const std::vector<std::size_t> state1 = find("pushable crate01: state 1 at update ");
    const std::vector<std::size_t> drawn = find("pushable crate01: drawn at ");
    const std::vector<std::size_t> state2 = find("pushable crate01: state 2 at update ");
    ASSERT_EQ(grabbed.size(), 1u) << all.str();
    ASSERT_EQ(state1.size(), 1u) << all.str();
    ASSERT_EQ(state2.size(), 1u) << all.str();
    // Drawn once, in the draw of the update that reached the destination, where the push left it:
    // within the trigger distance of the destination, not yet sunk.
    ASSERT_EQ(drawn.size(), 1u) << all.str();
    EXPECT_LT(grabbed[0], state1[0]);
    EXPECT_EQ(drawn[0], state1[0] + 1) << all.str();
    EXPECT_EQ(updateOf(drawn[0]), updateOf(state1[0]) + 1);  // the draw after that update
    std::istringstream at(lines[drawn[0]].substr(std::string("pushable crate01: drawn at ").size()));
    float x = 0, y = 0, z = 0;
    at >> x >> y >> z;
    EXPECT_NEAR(x, 0, 1e-4);
    EXPECT_NEAR(y, 0, 1e-4);
    EXPECT_LT(std::hypot(x, z + 1), 0.75f);
    EXPECT_LT(z, -0.25f);
    EXPECT_GT(updateOf(state2[0]), updateOf(state1[0]));
    // Finished: sunk at the destination by its height, and drawn there.
    const std::array<float, 16>& m = session->scene->instanceTransform(instance);
    EXPECT_NEAR(m[12], 0, 0.05f);
    EXPECT_NEAR(m[14], -1, 0.05f);
    EXPECT_LT(m[13], -0.5f);
    // The target's script ran only once the crate finished.
    const auto finished = static_cast<std::size_t>(updateOf(state2[0]));
    ASSERT_LT(finished, storyAt.size());
    for (std::size_t u = 0; u < finished; ++u) EXPECT_EQ(storyAt[u], 0) << u;
    EXPECT_EQ(storyAt.back(), 1);
}

}  // namespace
