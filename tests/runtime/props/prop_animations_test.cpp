// Animated props: their targets in the level's scripts, clip paths and scene keys, the tick
// clock, clips loaded from a fixture archive, and root motion that moves a prop from the
// second update after a clip starts.
#include "runtime/props/prop_animations.hpp"

#include "tests/support/anim_writer.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;

constexpr float kDt = 1.0f / 30.0f;
const std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(PropAnimations, TargetsPathsKeysAndTicks) {
    Level level;
    level.scripts = {ts::levelScript("a", {ts::scriptCall("PlayAnimation", {"Door_A", "Open"}),
                                           ts::scriptCall("loadanimation"), ts::scriptCall("LOADANIMATION", {"Gate"}),
                                           ts::scriptCall("playanimations", {"Other"})})};
    EXPECT_EQ(animationTargets(vorel::assets::parseLevel(ts::levelFile(level))), (std::set<std::string>{"door_a", "gate"}));
    EXPECT_EQ(propSceneKey("models/a/b.bfnmdl", "door_a"), "models/a/b.bfnmdl@door_a");
    EXPECT_EQ(PropAnimations::animationPath("Props/Crate", "Open"), "models/props/open.bfnanm");
    EXPECT_EQ(PropAnimations::animationPath("Crate", "Open"), "models/crate/open.bfnanm");
    EXPECT_EQ(PropAnimations::animationPath("A\\B/C", "x"), "models/a\\b/x.bfnanm");

    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, std::int64_t> ticks[] = {{0.0001f, 0}, {0.05f, 150}, {kDt, 100}, {0.0005f, 2},
                                                    {std::nanf(""), 0}, {-1.0f, 0}, {inf, 0}, {1e30f, 0}};
    for (const auto& [dt, expected] : ticks) EXPECT_EQ(propAnimationTicks(dt), expected) << dt;
}

// An archive with a door model's skeleton and two clips in the door's folder: "slide" moves
// the root 1 unit along x per frame at 30 frames per second.
struct DoorArchive {
    ts::FixtureArchive fixture;

    static ts::ArchiveWriter writer() {
        ts::ArchiveWriter w;
        w.add("models/door/door.bfnskl", ts::skeletonFile({ts::translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0})}));
        w.add("models/plain.bfnskl", ts::skeletonFile({ts::translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0})}));
        w.add("models/door/slide.bfnanm",
              ts::animationFile(ts::rootMotionAnimation({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, 1)));
        return w;
    }
    DoorArchive() : fixture(writer()) {}
};

std::vector<AnimatedProp> props() {
    std::array<float, 16> at = kIdentity;
    at[12] = 10;
    return {{"door_a", "models/door/door.bfnmdl", "Door/Door", at},
            {"ghost", "models/ghost/ghost.bfnmdl", "Ghost", kIdentity},
            {"plain", "models/plain", "Door", kIdentity}};
}

AnimationPlay slide(const std::string& object, bool character = false) {
    AnimationPlay p;
    p.object = object;
    p.request.clip = "Slide";
    p.request.character = character;
    p.request.mode = 0;
    return p;
}

TEST(PropAnimations, ClipsLoadOnceAndUnknownsDoNothing) {
    DoorArchive archive;
    PropAnimations animations(archive.fixture.archive(), props());
    ASSERT_EQ(animations.entries.size(), 2u);  // the ghost has no skeleton; "models/plain" finds its own
    EXPECT_EQ(animations.entries[0].sceneKey, "models/door/door.bfnmdl@door_a");
    EXPECT_EQ(animations.entries[1].name, "plain");
    EXPECT_FALSE(animations.clipOf("models/door/missing.bfnanm"));
    EXPECT_TRUE(animations.clipIds.empty());
    EXPECT_EQ(animations.clipOf("models/door/slide.bfnanm"), 0u);
    EXPECT_EQ(animations.clipOf("models/door/slide.bfnanm"), 0u);
    EXPECT_EQ(animations.clips.size(), 1u);
    EXPECT_EQ(animations.clips[0].info.framesPerSecond, 30);

    EXPECT_EQ(animations.currentNearEnd("ghost"), std::nullopt);
    EXPECT_EQ(animations.currentNearEnd("door_a"), true);  // nothing plays
    animations.play(slide("ghost"));
    animations.play(slide("door_a", true));  // a character clip is not the props'
    AnimationPlay missing = slide("door_a");
    missing.request.clip = "Missing";
    animations.play(missing);
    EXPECT_EQ(animations.started(), 0u);
    EXPECT_TRUE(animations.poses().empty());
    EXPECT_FALSE(animations.place("ghost", kIdentity));
    EXPECT_TRUE(animations.place("plain", kIdentity));
    EXPECT_TRUE(animations.find("plain")->placed);
    EXPECT_FALSE(animations.find("Plain"));  // exact compare
}

TEST(PropAnimations, RootMotionFromTheSecondUpdateAfterAStart) {
    DoorArchive archive;
    PropAnimations animations(archive.fixture.archive(), props());
    animations.play(slide("door_a"));
    EXPECT_EQ(animations.started(), 1u);
    PropAnimations::Entry& door = *animations.find("door_a");

    animations.update(kDt);  // records the root at frame 1 only
    EXPECT_FALSE(door.placed);
    EXPECT_FALSE(door.motion);
    EXPECT_EQ(door.current[12], 10);
    animations.update(kDt);  // frame 2: one unit along the placement's x
    EXPECT_TRUE(door.placed);
    ASSERT_TRUE(door.motion);
    EXPECT_NEAR(door.motion->x, 1, 1e-4);
    EXPECT_NEAR(door.current[12], 11, 1e-4);

    // A restart records again before it moves.
    animations.play(slide("door_a"));
    animations.update(kDt);
    EXPECT_FALSE(door.motion);
    EXPECT_NEAR(door.current[12], 11, 1e-4);
    animations.update(kDt);
    EXPECT_NEAR(door.current[12], 12, 1e-4);

    // On through frames 3 and 4 (the last stored frame), then held there: no more motion.
    for (int i = 0; i < 10; ++i) animations.update(kDt);
    EXPECT_FALSE(door.motion);
    EXPECT_NEAR(door.current[12], 14, 1e-4);
    EXPECT_EQ(animations.currentNearEnd("door_a"), true);
    const std::vector<PropPose> poses = animations.poses();
    ASSERT_EQ(poses.size(), 1u);
    EXPECT_EQ(poses[0].name, "door_a");
    EXPECT_EQ(poses[0].sceneKey, "models/door/door.bfnmdl@door_a");
    EXPECT_EQ(poses[0].skin.size(), 1u);
    EXPECT_TRUE(poses[0].placed);
    animations.stop("door_a");
    EXPECT_EQ(animations.started(), 1u);  // a stopped clip leaves the prop started

    // A NaN frame time adds no ticks.
    const std::int64_t clock = animations.clock;
    animations.update(std::nanf(""));
    EXPECT_EQ(animations.clock, clock);
}

// The props join the runner's animation drivers: a script's play reaches the prop.
TEST(PropAnimations, DriverChainReachesTheProps) {
    DoorArchive archive;
    PropAnimations animations(archive.fixture.archive(), props());
    AnimationDriverChain chain;
    chain.drivers.push_back(&animations);
    chain.play(slide("door_a"));
    EXPECT_EQ(animations.started(), 1u);
    EXPECT_EQ(chain.currentNearEnd("door_a"), false);
    EXPECT_EQ(chain.currentNearEnd("nobody"), std::nullopt);
}

}  // namespace
