/*
 * Checks how a spawner holds and releases a level's characters, and how a character's start state
 * becomes an order for the AI core. The spawner tests build a small level in memory, load it into
 * a spawner set, usually call postLink, then step frames against a recording world whose flags
 * they change, comparing events, counters and logged calls. The start-state tests go from class
 * parameters to a state, from state and target slot to an order, and from order to a character in
 * the core. Names are stored in lower case when loaded, so later lookups and expectations use
 * "goon1" where the level says "Goon1".
 */
#include "runtime/ai/ai_spawner.hpp"
#include "runtime/ai/ai_start_state.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/ai_conduct_fixture.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorel;
using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using Point = std::array<float, 3>;

// A level with characters "Goon1".."GoonN" and one spawner "Spawner1" whose class declares the
// given parameters and refers to the first `entries` characters as its targets.
struct SpawnerLevel {
    assets::Level level;
    assets::Level classLevel;
    AiSpawnerSet set;
    ts::RecordingSpawnerWorld world;

    // The class parameters must be complete before load runs at the end, because load turns them
    // into the spawner. A test that changes level or classLevel afterwards has to call load again
    // to see the effect.
    SpawnerLevel(int entries, std::vector<assets::LevelParam> params) {
        classLevel.params = std::move(params);
        classLevel.params.push_back(ts::levelIntParam("ObjectType", 14, 0));
        for (int i = 1; i <= entries; ++i) {
            level.objects.push_back({"Goon", "Goon" + std::to_string(i), "", {}, 0});
            // Parameter names count from 1 but slots and mask bits count from 0: target1 becomes
            // slots[0] and bit 0, target3 becomes slots[2].
            classLevel.params.push_back(ts::levelReferenceParam("target" + std::to_string(i), "Goon" + std::to_string(i)));
        }
        assets::LevelObject spawner{"SpawnerClass", "Spawner1", "", {ts::levelVec3Param("initialposition", {4, 5, 6})}, 0};
        level.objects.push_back(spawner);
        set.load(level, [this](const std::string& name) { return name == "SpawnerClass" ? &classLevel : nullptr; },
                 [](const std::string&) { return std::nullopt; });
    }
    // The reference points into the set's own list, so take it again after another load. With no
    // spawner loaded, at() throws.
    AiSpawner& spawner() { return set.spawners.at(0); }
    // Runs one frame and returns just the event kinds in order. The full events stay in last until
    // the next call overwrites them, so details must be checked before stepping again.
    std::vector<int> frame() {
        set.update(world);
        std::vector<int> kinds;
        last = set.takeEvents();
        for (const AiSpawnerEvent& ev : last) kinds.push_back(ev.kind);
        return kinds;
    }
    std::vector<AiSpawnerEvent> last;
};

using Kinds = std::vector<int>;

TEST(AiSpawner, LoadsEntriesAndPlacement) {
    SpawnerLevel s(3, {});
    ASSERT_EQ(s.set.spawners.size(), 1u);
    const AiSpawner& sp = s.spawner();
    EXPECT_EQ(sp.name, "spawner1");
    ASSERT_EQ(sp.slots.size(), 3u);
    EXPECT_EQ(sp.slots[2].name, "goon3");
    EXPECT_EQ(sp.matrix[12], 4);
    EXPECT_EQ(sp.matrix[14], 6);
    EXPECT_EQ(sp.state, 1);
    EXPECT_EQ(sp.spawnFromSpawner, 1);
    EXPECT_EQ(s.set.find("spawner1"), &sp);
    // find compares names exactly, so the spelling used in the level file no longer matches after
    // loading.
    EXPECT_EQ(s.set.find("Spawner1"), nullptr);
    // Objects flagged to be passed over, and objects of another kind, are not spawners.
    const assets::Level goonClass;
    // This lookup gives the goons a class too, one without parameters. They must be passed over
    // because of what their class holds, not because the class is absent as in the fixture.
    const auto classes = [&](const std::string& n) { return n == "SpawnerClass" ? &s.classLevel : &goonClass; };
    s.set.load(s.level, classes, {});
    // Still one spawner after a second load: loading replaces the earlier list and does not append
    // to it.
    EXPECT_EQ(s.set.spawners.size(), 1u);
    s.level.objects.back().flags = 1;
    s.set.load(s.level, classes, {});
    EXPECT_TRUE(s.set.spawners.empty());
    // Releasing at each entry's own place: the entries take the characters' placements.
    s.level.objects.back().flags = 0;
    // The value 2 is stored as 0, while leaving the parameter out gives 1, as checked above. Only
    // goon2 has a placement to find, so slots[1] gets x = 9 and slots[0] keeps 0.
    s.classLevel.params.push_back(ts::levelIntParam("SpawnFromSpawner", 2));
    std::array<float, 16> placed{};
    placed[12] = 9;
    s.set.load(s.level, classes, [&](const std::string& n) -> std::optional<std::array<float, 16>> {
        if (n == "goon2") return placed;
        return std::nullopt;
    });
    ASSERT_EQ(s.set.spawners.size(), 1u);
    EXPECT_EQ(s.set.spawners[0].spawnFromSpawner, 0);
    EXPECT_EQ(s.set.spawners[0].slots[1].matrix[12], 9);
    EXPECT_EQ(s.set.spawners[0].slots[0].matrix[12], 0);
}

TEST(AiSpawner, FrameConversionsKeptAsTheDataExpects) {
    struct Case {
        float seconds;
        std::uint8_t respawn, stagger;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected values fit 30 frames per second, with the two fields narrowed differently. For
    // 10 seconds there are 300 frames: respawn stops at 255, stagger keeps the low byte, 300 - 256
    // = 44. Negative times give respawn 255, while stagger wraps, so -30 frames become 226 and
    // -1.5 is cut to -1 and becomes 255. For the huge values stagger matches the low byte of the
    // largest and smallest 32-bit integers, 255 and 0, and NaN gives 0 in both.
    const Case cases[] = {
        {10.0f, 255, 44},  {5.0f, 150, 150}, {0.0f, 0, 0},         {-1.0f / 30 * 1.5f, 255, 255},
        {nan, 0, 0},       {-1.0f, 255, 226}, {1e9f, 255, 255},     {-1e9f, 255, 0},
    };
    for (const Case& c : cases) {
        assets::Level classLevel;
        classLevel.params = {ts::levelFloatParam("respawntime", c.seconds), ts::levelFloatParam("staggertime", c.seconds)};
        const AiSpawner sp = aiSpawnerOf({}, classLevel, {}, {});
        EXPECT_EQ(sp.respawnTime, c.respawn) << c.seconds;
        EXPECT_EQ(sp.staggerTime, c.stagger) << c.seconds;
    }
}

TEST(AiSpawner, LifeLimitFromEntriesWaitsForTheCountMessage) {
    SpawnerLevel s(3, {ts::levelIntParam("MaxSpawn", -1)});
    s.set.postLink(s.world);
    // A MaxSpawn of -1 takes the limit from the number of entries. All three start in play and
    // count as spawned, so the limit is used up from the start.
    EXPECT_EQ(s.spawner().spawnLimit, 3);
    EXPECT_EQ(s.spawner().spawned, 3);
    s.world.heldNames.insert("goon2");  // taken out of play by the level
    // A free entry is not enough: with 3 of 3 lives spent, nothing is released until message 33
    // raises the limit to 4.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.frame(), Kinds{}) << i;
    EXPECT_TRUE(s.set.message("spawner1", 33, s.world));
    EXPECT_EQ(s.spawner().spawnLimit, 4);
    // Kind 1 reports the release and kind 0 the state change, whose value is the new state, here
    // 2.
    EXPECT_EQ(s.frame(), (Kinds{1, 0}));
    EXPECT_EQ(s.last[0].other, "goon2");
    EXPECT_EQ(s.last[0].index, 1);
    EXPECT_EQ(s.last[0].spawned, 4);
    EXPECT_EQ(s.last[0].limit, 4);
    EXPECT_EQ(s.last[1].value, 2);
    // Elements 12 to 14 of a placement hold its position, so element 13 is the y of the spawner's
    // {4, 5, 6}.
    EXPECT_EQ(s.world.releasedAt.back()[13], 5);  // at the spawner's own placement
    // The frame after the release: the limit is reached, the reference triggers.
    EXPECT_EQ(s.frame(), (Kinds{2, 0}));
    EXPECT_EQ(s.spawner().state, 0);
    EXPECT_FALSE(s.set.message("Spawner1", 33, s.world));
}

TEST(AiSpawner, OnScreenLimitHoldsAndResetsRecount) {
    SpawnerLevel s(4, {ts::levelIntParam("MaxOnScreen", 2)});
    s.set.postLink(s.world);
    AiSpawner& sp = s.spawner();
    EXPECT_EQ(s.world.calls, (std::vector<std::string>{"hold goon3", "hold goon4"}));
    EXPECT_EQ(sp.onScreen, 2);
    // Bit i stands for slots[i]: the first two entries fill the limit of 2, and goon3 and goon4
    // set bits 2 and 3.
    EXPECT_EQ(sp.heldMask, 0b1100);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.frame(), Kinds{});
    // Holding an entry already held does not count it out a second time.
    s.set.hold(sp, 2, s.world);
    EXPECT_EQ(sp.onScreen, 2);
    // Message 8 brings all four entries back, even past the on-screen limit of 2. Repeating it
    // shows that the count is set afresh: adding to the old value would give 8 on the second
    // round.
    for (int r = 0; r < 5; ++r) {
        EXPECT_TRUE(s.set.message("spawner1", 8, s.world));
        EXPECT_EQ(sp.onScreen, 4) << r;
        EXPECT_EQ(sp.heldMask, 0) << r;
        EXPECT_EQ(sp.spawned, 4) << r;
    }
    // One character leaves play: counted out by the held check, then released again.
    s.world.heldNames.insert("goon1");
    s.world.heldNames.insert("goon2");
    s.world.heldNames.insert("goon3");
    s.frame();
    // Three of the four names are now held, so 4 - 3 = 1 remains and bits 0 to 2 are set. That is
    // below the limit of 2, but no release has happened within this frame.
    EXPECT_EQ(sp.onScreen, 1);
    EXPECT_EQ(sp.heldMask, 0b0111);
}

TEST(AiSpawner, RefusedReleaseRetriesWithoutEvents) {
    SpawnerLevel s(2, {ts::levelIntParam("StartSpawned", 0), ts::levelFloatParam("staggertime", 0.1f)});
    s.set.postLink(s.world);
    AiSpawner& sp = s.spawner();
    EXPECT_EQ(sp.heldMask, 0b11);
    s.world.refuseReleases = 2;
    EXPECT_EQ(s.frame(), Kinds{});
    // The state is already 2 while the release is refused, yet no event is sent. The state event
    // arrives together with the release, on the third try.
    EXPECT_EQ(sp.state, 2);
    EXPECT_EQ(s.frame(), Kinds{});
    EXPECT_EQ(sp.lastState, 1);
    EXPECT_EQ(s.frame(), (Kinds{1, 0}));
    EXPECT_EQ(s.last[0].other, "goon1");
    // 0.1 seconds at 30 frames per second gives a countdown of 3, started by the successful
    // release and not by the refused ones.
    EXPECT_EQ(sp.staggerCountdown, 3);
    // The second entry waits for the frame leaving state 2 and for the stagger.
    EXPECT_EQ(s.frame(), (Kinds{0}));
    EXPECT_EQ(s.last[0].value, 1);
    // Counts the empty frames before goon2 appears. The frame that releases it ends the loop
    // uncounted, and the bound of 20 keeps a spawner that never releases from hanging the test.
    int frames = 0;
    while (s.frame().empty() && frames < 20) ++frames;
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(sp.spawnIndex, 1);
    EXPECT_EQ(s.world.calls, (std::vector<std::string>{"hold goon1", "hold goon2", "refuse goon1", "refuse goon1",
                                                       "release goon1", "start goon1", "spawned spawner1", "spawned goon1",
                                                       "release goon2", "start goon2", "spawned spawner1", "spawned goon2"}));
}

TEST(AiSpawner, NoReleaseInViewAtTheSpawnersPlace) {
    SpawnerLevel s(3, {ts::levelIntParam("StartSpawned", 0), ts::levelIntParam("SpawnOnScreen", 0)});
    s.set.postLink(s.world);
    s.world.view = true;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.frame(), Kinds{});
    ASSERT_EQ(s.world.viewed.size(), 9u);  // every entry, every frame
    for (const auto& placement : s.world.viewed) EXPECT_EQ(placement, s.spawner().matrix);
    s.world.view = false;
    // Being out of view is not sufficient: the world can still forbid the spawn, and the entry
    // then waits without an event.
    s.world.allowSpawn = false;
    EXPECT_EQ(s.frame(), Kinds{});
    s.world.allowSpawn = true;
    EXPECT_EQ(s.frame(), (Kinds{1, 0}));
    EXPECT_EQ(s.last[0].other, "goon1");
}

TEST(AiSpawner, MessagesAndStateNames) {
    SpawnerLevel s(1, {});
    s.set.postLink(s.world);
    AiSpawner& sp = s.spawner();
    EXPECT_TRUE(s.set.message("spawner1", 254, s.world));
    EXPECT_EQ(sp.state, 0);
    EXPECT_TRUE(s.set.message("spawner1", 255, s.world));
    EXPECT_EQ(sp.state, 1);
    // Message 255 depends on the current state: it turned 0 into 1 above, and from the waiting
    // state 3 it leads to 0.
    sp.state = 3;
    EXPECT_TRUE(s.set.message("spawner1", 255, s.world));
    EXPECT_EQ(sp.state, 0);
    // An unknown message number still returns true, since the result tells whether the named
    // spawner was found.
    EXPECT_TRUE(s.set.message("spawner1", 77, s.world));
    EXPECT_FALSE(s.set.message("Spawner1", 254, s.world));
    EXPECT_STREQ(aiSpawnerStateName(3), "player outside");
    EXPECT_STREQ(aiSpawnerStateName(2), "spawn");
    EXPECT_STREQ(aiSpawnerStateName(9), "?");

    // Outside the player bound the spawner waits in state 3, and goes back to 1.
    SpawnerLevel b(1, {ts::levelTextParam("PlayerInsideBound", "Arena")});
    b.set.postLink(b.world);
    b.world.inside = false;
    EXPECT_EQ(b.frame(), (Kinds{0}));
    EXPECT_EQ(b.last[0].value, 3);
    b.world.inside = true;
    EXPECT_EQ(b.frame(), (Kinds{0}));
    EXPECT_EQ(b.last[0].value, 1);
}

TEST(AiSpawner, WaitForDeadAndReveal) {
    SpawnerLevel s(2, {ts::levelIntParam("WaitForDead", 1), ts::levelIntParam("MaxSpawn", 2)});
    // The reveal object is a door kept disabled until both characters are out of play.
    s.level.objects.push_back({"Door", "Door", "", {}, 0});
    s.classLevel.params.push_back(ts::levelReferenceParam("RevealObject", "Door"));
    // The door and its parameter were added after the fixture had loaded, so the level is loaded
    // again before postLink, which disables the door.
    s.set.load(s.level, [&](const std::string& n) { return n == "SpawnerClass" ? &s.classLevel : nullptr; }, {});
    s.set.postLink(s.world);
    EXPECT_EQ(s.spawner().revealObject, "door");
    EXPECT_TRUE(s.world.disabled("door"));
    // Both lives are already spent here, but WaitForDead holds back the limit event while the
    // characters are in play.
    EXPECT_EQ(s.frame(), Kinds{});
    s.world.heldNames = {"goon1", "goon2"};
    EXPECT_EQ(s.frame(), (Kinds{3, 2, 0}));
    EXPECT_FALSE(s.world.disabled("door"));
    EXPECT_EQ(s.world.calls.back(), "activate spawner1");
    EXPECT_EQ(s.spawner().state, 0);
}

// ---- Start states.

struct StartFixture {
    assets::Level classLevel;
    // References are resolved through name hashes, so only targets listed here can be found.
    // "Nowhere" is left out on purpose and must read as an empty target.
    std::map<std::uint32_t, std::string> names{{assets::nameHash("Crate"), "crate"}, {assets::nameHash("Roof"), "roof"}};
    AiStartState read(std::uint16_t index) { return aiStartStateOf(index, {}, classLevel, names); }
};

TEST(AiStartStates, ReadingTargets) {
    StartFixture f;
    f.classLevel.params = {ts::levelReferenceParam("Runto3", "Crate"), ts::levelReferenceParam("Runto5", "Nowhere"),
                           ts::levelTextParam("FollowPath2", "Path_A"), ts::levelIntParam("ForceMove", 3)};
    const AiStartState runto = f.read(0);
    EXPECT_EQ(runto.targets[2], "crate");
    for (const int i : {0, 1, 3, 4, 5}) EXPECT_EQ(runto.targets[static_cast<std::size_t>(i)], "") << i;
    // Any nonzero ForceMove such as 3 would not be kept as is: it reads as 1 here, and index 1
    // below ignores the parameter.
    EXPECT_EQ(runto.forceMove, 1);
    // A path is given as text, so it is lowered to "path_a" without needing an entry in the name
    // table.
    EXPECT_EQ(f.read(8).targets[1], "path_a");
    EXPECT_EQ(f.read(3).targets[2], "");
    EXPECT_EQ(f.read(1).forceMove, 0);
    EXPECT_FLOAT_EQ(f.read(6).superJumpHeight, 3.0f);
    f.classLevel.params.push_back(ts::levelFloatParam("SuperjumpHeight", 5.5f));
    EXPECT_FLOAT_EQ(f.read(6).superJumpHeight, 5.5f);
    EXPECT_EQ(aiStartTargetKind(6), 1);
    EXPECT_EQ(aiStartTargetKind(9), 2);
    EXPECT_EQ(aiStartTargetKind(7), 0);
    EXPECT_EQ(aiStartTargetKind(10), 0);
    EXPECT_FALSE(aiStartStateEntry(10).has_value());
}

TEST(AiStartStates, OrdersByIndexAndTarget) {
    struct Case {
        std::uint16_t index;
        AiStartAction empty, given;
    };
    // Slot 0 is empty and slot 1 holds "crate", giving the two expected actions. Indices 0, 1, 2
    // and 6 depend on having a target; index 11 yields action 0 and drops the target.
    const Case cases[] = {{0, 1, 2}, {1, 4, 3}, {2, 0, 5}, {3, 6, 6}, {4, 7, 7},  {5, 8, 8},
                          {6, 0, 9}, {7, 10, 10}, {8, 11, 11}, {9, 12, 12}, {11, 0, 0}};
    for (const Case& c : cases) {
        AiStartState state;
        state.index = c.index;
        state.targets[1] = "crate";
        state.forceMove = 1;
        EXPECT_EQ(aiStartOrder(state, 0).action, c.empty) << c.index;
        const AiStartOrder given = aiStartOrder(state, 1);
        EXPECT_EQ(given.action, c.given) << c.index;
        EXPECT_EQ(given.target, c.index > 9 ? "" : "crate");
        EXPECT_EQ(given.forceMove, c.index == 0 ? 1 : 0);
        EXPECT_EQ(given.jumpFrames, c.index == 6 ? 28 : 0);
        // A slot number past the end of the targets gives an empty target instead of reading
        // outside the array.
        EXPECT_EQ(aiStartOrder(state, 12).target, "");
    }
    EXPECT_STREQ(aiStartActionName(7), "place below");
    EXPECT_STREQ(aiStartActionName(12), "path locomotion");
    EXPECT_STREQ(aiStartActionName(13), "?");
}

TEST(AiStartStates, ApplyingOrders) {
    AiCore core;
    std::map<std::string, Point> objects{{"roof", {10, 4, 0}}};
    // Captures objects by reference, so a crate added later in the test is found by the same core.
    core.locateHook = [&](const std::string& name, float* out) {
        const auto found = objects.find(name);
        if (found == objects.end()) return false;
        std::copy(found->second.begin(), found->second.end(), out);
        return true;
    };
    AiStartState state;
    EXPECT_EQ(applyAiStartOrder(aiStartOrder(state, 0), "goon1", {1, 2, 3}, core), 0);
    EXPECT_EQ(core.character("goon1")->state, 0);
    EXPECT_EQ(core.character("goon1")->position, (Point{1, 2, 3}));

    state.index = 6;
    state.targets[0] = "roof";
    EXPECT_EQ(applyAiStartOrder(aiStartOrder(state, 0), "goon2", {0, 0, 0}, core), 0);
    ASSERT_TRUE(core.character("goon2")->jump.has_value());
    // The height comes from the state's default of 3, not from the roof's own y of 4.
    EXPECT_FLOAT_EQ(core.character("goon2")->jump->height, 3.0f);
    EXPECT_EQ(core.character("goon2")->state, 11);

    state.index = 11;
    // Result 1 means there was no order to carry out, but the character is still created at the
    // given position.
    EXPECT_EQ(applyAiStartOrder(aiStartOrder(state, 0), "goon3", {7, 0, 0}, core), 1);
    EXPECT_EQ(core.character("goon3")->position, (Point{7, 0, 0}));

    // A target the core cannot find: 2 while it stays unfound, 0 once it is found.
    state.index = 0;
    state.targets[0] = "crate";
    const AiStartOrder move = aiStartOrder(state, 0);
    core.unlocated = {"someone"};
    EXPECT_EQ(applyAiStartOrder(move, "goon4", {0, 0, 0}, core), 2);
    EXPECT_EQ(applyAiStartOrder(move, "goon4", {0, 0, 0}, core), 2);
    // Two failed tries list "crate" once, and the name stays listed after it is found. The same
    // order can be applied again until it succeeds.
    EXPECT_EQ(core.unlocated, (std::vector<std::string>{"someone", "crate"}));
    objects["crate"] = {3, 0, 3};
    EXPECT_EQ(applyAiStartOrder(move, "goon4", {0, 0, 0}, core), 0);
    EXPECT_EQ(core.unlocated, (std::vector<std::string>{"someone", "crate"}));
    EXPECT_TRUE(core.character("goon4")->order.has_value());
    EXPECT_TRUE(core.character("goon4")->order->run);
}

}  // namespace
