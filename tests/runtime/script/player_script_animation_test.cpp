#include "runtime/script/player_script_animation.hpp"

#include "runtime/script/animation_clip_info.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/collision_fixture.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// Clips by path; counts the loads asked for.
struct FakeLoader {
    std::map<std::string, vorel::assets::Animation> clips;
    std::vector<std::string> asked;

    AnimationLoader loader() {
        return [this](const std::string& path) -> std::optional<vorel::assets::Animation> {
            asked.push_back(path);
            if (path.find("broken") != std::string::npos) throw std::runtime_error("unconsumed animation blocks");
            const auto found = clips.find(path);
            if (found == clips.end()) return std::nullopt;
            return found->second;
        };
    }
};

AnimationPlay characterPlay(const std::string& folder, const std::string& clip, bool loop = false,
                            const std::string& object = "player1") {
    AnimationPlay play;
    play.object = object;
    play.request.clip = clip;
    play.request.folder = folder;
    play.request.character = true;
    play.request.loop = loop;
    return play;
}

// Ten frames at 30 fps whose root moves +1 along z per frame.
vorel::assets::Animation walkForward() {
    std::vector<std::array<double, 3>> positions;
    for (int i = 0; i < 10; ++i) positions.push_back({0, 0, static_cast<double>(i)});
    return ts::rootMotionAnimation(positions, 1);
}

TEST(PlayerScriptAnimation, ClipPathsAndLoads) {
    EXPECT_EQ(PlayerScriptAnimation::clipPath("Cutscene", "Wave"), "models/char_pelmin/cutscene/wave.bfnanm");
    EXPECT_EQ(PlayerScriptAnimation::clipPath("", "Wave"), "models/char_pelmin/wave.bfnanm");

    FakeLoader fake;
    PlayerScriptAnimation driver(fake.loader());
    driver.play(characterPlay("cutscene", "Wave"));  // not in the archive: nothing changes
    EXPECT_EQ(fake.asked, (std::vector<std::string>{"models/char_pelmin/cutscene/wave.bfnanm"}));
    EXPECT_FALSE(driver.pending);
    EXPECT_EQ(driver.update(1.0f / 30), 0);

    // Plays for other objects, or not character plays, are ignored without a load.
    AnimationPlay prop = characterPlay("", "Wave");
    prop.request.character = false;
    driver.play(prop);
    driver.play(characterPlay("", "Wave", false, "player2"));
    EXPECT_EQ(fake.asked.size(), 1u);

    // A clip that fails to read is ignored like a missing one; its failure is kept.
    driver.play(characterPlay("", "broken"));
    EXPECT_FALSE(driver.pending);
    const std::vector<std::string> faults = driver.takeFaults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "models/char_pelmin/broken.bfnanm: unconsumed animation blocks");
    EXPECT_TRUE(driver.takeFaults().empty());
}

TEST(PlayerScriptAnimation, EntersAndLeavesTheScriptedState) {
    FakeLoader fake;
    fake.clips["models/char_pelmin/walk.bfnanm"] = walkForward();
    PlayerScriptAnimation driver(fake.loader());
    EXPECT_FALSE(driver.currentNearEnd("player1"));  // state 1, nothing pending: no answer
    driver.play(characterPlay("", "Walk"));
    ASSERT_TRUE(driver.currentNearEnd("player1"));

    EXPECT_EQ(driver.update(1.0f / 30), 1);
    EXPECT_TRUE(driver.entered);
    EXPECT_EQ(driver.enteredState, kPlayerScriptedState);
    EXPECT_EQ(driver.clock, 100);  // 100 ticks per update of 1/30 s
    std::vector<int> results;
    while (driver.state == kPlayerScriptedState && results.size() < 40) {
        results.push_back(driver.update(1.0f / 30));
        if (driver.state == kPlayerScriptedState) {
            EXPECT_FALSE(driver.entered);
        }
    }
    ASSERT_LT(results.size(), 40u);
    EXPECT_EQ(results.back(), 2);  // the update that finds the end still drives the player
    EXPECT_TRUE(driver.entered);
    EXPECT_EQ(driver.enteredState, kPlayerNormalState);
    EXPECT_EQ(driver.update(1.0f / 30), 0);

    // Played again it restarts from the first frame in the same slot, loading nothing new.
    driver.play(characterPlay("", "Walk"));
    driver.update(1.0f / 30);
    EXPECT_EQ(driver.frameAt(driver.previousClock), 0);
    EXPECT_EQ(driver.clipsById.size(), 1u);
    EXPECT_EQ(fake.asked.size(), 1u);
}

TEST(PlayerScriptAnimation, RootMotionTurnsWithTheHeading) {
    FakeLoader fake;
    fake.clips["models/char_pelmin/walk.bfnanm"] = walkForward();
    PlayerScriptAnimation driver(fake.loader());
    driver.play(characterPlay("", "Walk", true));
    EXPECT_EQ(driver.update(1.0f / 30), 1);
    EXPECT_EQ(driver.update(1.0f / 30), 2);
    EXPECT_FALSE(driver.rootMotion(16384));  // the first sample of a clip moves nothing
    EXPECT_EQ(driver.update(1.0f / 30), 2);
    const std::optional<ScriptRootStep> step = driver.rootMotion(16384);
    ASSERT_TRUE(step);
    // One frame forward, facing +x (heading 16384).
    EXPECT_NEAR(step->x, 1, 1e-6);
    EXPECT_NEAR(step->y, 0, 1e-6);
    EXPECT_NEAR(step->z, 0, 1e-6);
    EXPECT_FALSE(step->hasHeading);

    // The step moves the player through its root step; a heading step turns it first.
    CollisionWorld world;
    LocomotionState locomotion;
    locomotion.heading = 5;
    VerticalState vertical;
    ScriptRootStep turn = *step;
    turn.hasHeading = true;
    turn.heading = -16384;
    applyScriptRootStep(turn, locomotion, vertical, world, 1.0f / 30);
    EXPECT_EQ(locomotion.heading, 49152);
    EXPECT_EQ(locomotion.targetHeading, -16384);

    vertical.fallSpeed = 3;
    vertical.fallDistance = 4;
    applyScriptStateEnter(kPlayerScriptedState, vertical);
    EXPECT_EQ(vertical.fallSpeed, 0);
    EXPECT_EQ(vertical.fallDistance, 4);
    applyScriptStateEnter(kPlayerNormalState, vertical);
    EXPECT_EQ(vertical.fallDistance, 0);
}

TEST(PlayerScriptAnimation, ClipInfoCountsAMissingRateAsFifteen) {
    std::vector<std::array<double, 3>> positions(5, {0, 0, 0});
    EXPECT_EQ(animationClipInfo(ts::rootMotionAnimation(positions, 3), 7).framesPerSecond, 15);
    const AnimationClipInfo info = animationClipInfo(ts::rootMotionAnimation(positions, 2), 7);
    EXPECT_EQ(info.framesPerSecond, 60);
    EXPECT_EQ(info.id, 7u);
    EXPECT_FALSE(info.loops);
}

}  // namespace
