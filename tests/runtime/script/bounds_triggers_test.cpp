// Bound tests, the room gate, the trigger rules and the trigger queue.
#include "runtime/script/bounds_triggers.hpp"

#include "runtime/script/script_runner.hpp"
#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

// Checks each shape with points just inside, on and beyond its surface. A point on the surface is
// outside, and so is every point of a bound that is switched off, of an unsupported kind or not
// found by name.
TEST(Bounds, PointsMustLieStrictlyInsideTheShape) {
    Level level;
    // The arguments are name, kind, centre, extents and an optional switch, where 0 turns the
    // bound off. Extents are measured from the centre: a sphere uses the first as its radius, a
    // box takes half its size on each axis, and a cylinder takes its radius and then half its
    // height. Kinds 4 and 6 are both upright cylinders; kind 5 contains no point, however large
    // its extents.
    level.bounds = {
        levelBound("sphere", 2, {10, 0, 0}, {2, 0, 0}),
        levelBound("box", 3, {0, 0, 0}, {1, 2, 3}),
        levelBound("cylinder", 4, {0, 5, 0}, {2, 1, 0}),
        levelBound("cylinder6", 6, {0, 5, 0}, {2, 1, 0}),
        levelBound("odd", 5, {0, 0, 0}, {100, 100, 100}),
        levelBound("off", 3, {0, 0, 0}, {1, 1, 1}, 0),
    };
    ScriptWorld world(level);
    struct Case {
        const char* bound;
        std::array<float, 3> point;
        bool inside;
    };
    // The cylinder point (1.5, 5, 1.5) would fit a square of half-width 2, but its distance from
    // the axis is about 2.12, so it is outside. At (0, 6, 0) the point lies on the top face, 5 +
    // 1, which is outside too.
    const Case cases[] = {
        {"sphere", {11.9f, 0, 0}, true},   {"sphere", {12, 0, 0}, false},      {"sphere", {10, 1.9f, 0}, true},
        {"box", {0.9f, 1.9f, 2.9f}, true}, {"box", {1, 0, 0}, false},          {"box", {0, -2, 0}, false},
        {"box", {0, 0, 3}, false},         {"BOX", {0, 0, 0}, true},           {"cylinder", {1.9f, 5.9f, 0}, true},
        {"cylinder", {1.5f, 5, 1.5f}, false}, {"cylinder", {0, 6, 0}, false}, {"cylinder6", {0, 4.1f, 1.9f}, true},
        {"odd", {0, 0, 0}, false},         {"off", {0, 0, 0}, false},          {"missing", {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bound) + " " + std::to_string(c.point[0]) + "," + std::to_string(c.point[1]) + "," +
                     std::to_string(c.point[2]));
        EXPECT_EQ(world.runner.playerInNamedBound(c.bound, c.point), c.inside);
    }
    // Names match in any case, and the index is the position in the level's list. -1 means that no
    // bound has the name.
    EXPECT_EQ(world.runner.boundIndex("Cylinder6"), 3);
    EXPECT_EQ(world.runner.boundIndex("nowhere"), -1);
}

// A bound with a matrix index is tested by taking the point relative to the bound's centre,
// turning it by that matrix and comparing it with the extents.
TEST(Bounds, ARotatedBoxTestsInItsOwnAxes) {
    Level level;
    level.bounds = {levelBound("turned", 3, {5, 0, 0}, {4, 1, 1}), levelBound("broken", 3, {0, 0, 0}, {9, 9, 9})};
    level.bounds[0].matrixIndex = 0;
    level.bounds[1].matrixIndex = 1;  // past the level's matrices
    // Rows as stored give x' = z and z' = -x: the box's long x axis lies along the level's z.
    level.boundMatrices = {{0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}};
    ScriptWorld world(level);
    // Relative to the centre this is (0, 0, 3.9), which turns into x' = 3.9, inside the
    // half-length of 4.
    EXPECT_TRUE(world.runner.playerInNamedBound("turned", {5, 0, 3.9f}));
    EXPECT_FALSE(world.runner.playerInNamedBound("turned", {5, 0, 4}));  // on the face: outside
    // Relative to the centre this is (2, 0, 0). Unturned it would be inside, but it becomes z' =
    // -2, beyond the half-width of 1.
    EXPECT_FALSE(world.runner.playerInNamedBound("turned", {7, 0, 0}));
    EXPECT_TRUE(world.runner.playerInNamedBound("turned", {5.9f, 0, -3}));
    // An index without a matrix makes the bound contain nothing, not even its own centre; it is
    // not treated as unrotated.
    EXPECT_FALSE(world.runner.playerInNamedBound("broken", {0, 0, 0}));
}

// A bound may name a room, and the player's tests then depend on that room. With no scene set, the
// room must be loaded. With a scene set, only rooms in the set must be loaded, and bounds of other
// rooms stay active. A bound without a room is always active here.
TEST(Bounds, RoomGateKeepsBoundsOfUnloadedSceneRoomsQuiet) {
    Level level;
    level.bounds = {levelBound("r3", 3, {0, 0, 0}, {1, 1, 1}, 1, "Room3"), levelBound("free", 3, {0, 0, 0}, {1, 1, 1})};
    struct Case {
        const char* what;
        // Kept optional because an empty set differs from none: with an empty set no room belongs
        // to the scene, so the bound is active without being loaded.
        std::optional<std::set<std::string>> scene;
        std::vector<std::pair<std::string, bool>> rooms;
        bool all;
        bool active;
    };
    const Case cases[] = {
        {"no scene set, room not loaded", std::nullopt, {}, false, false},
        {"no scene set, room loaded", std::nullopt, {{"ROOM3", true}}, false, true},
        {"in the scene, not loaded", std::set<std::string>{"room3"}, {}, false, false},
        {"in the scene, loaded then unloaded", std::set<std::string>{"Room3"}, {{"room3", true}, {"Room3", false}}, false, false},
        {"outside the scene's rooms", std::set<std::string>{"room4"}, {}, false, true},
        {"an empty scene set counts as set", std::set<std::string>{}, {}, false, true},
        {"all rooms loaded", std::set<std::string>{"room3"}, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptWorld world(level);
        if (c.scene) world.runner.setSceneRooms(*c.scene);
        // The latest state given for a room counts, and its name matches in any case, so "room3"
        // loaded and then "Room3" unloaded leaves the bound quiet.
        for (const auto& [room, loaded] : c.rooms) world.runner.setRoomLoaded(room, loaded);
        if (c.all) world.runner.setAllRoomsLoaded();
        EXPECT_EQ(world.runner.boundActive(0), c.active);
        EXPECT_EQ(world.runner.playerInNamedBound("r3", {0, 0, 0}), c.active);
        EXPECT_TRUE(world.runner.boundActive(1));
        EXPECT_EQ(world.runner.pointInBound(0, {0, 0, 0}, false), true);  // objects are not gated
        // A room becomes known once its load state has been set, even if it was unloaded since.
        // Neither the scene set nor the call that loads all rooms makes it known.
        EXPECT_EQ(world.runner.roomKnown("room3"), !c.rooms.empty());
    }
}

// The first part maps event names to rules; the second feeds each rule a series of samples. The
// record between samples holds whether this is still the first one and whether the last one was
// inside, so entry and exit rules can compare two samples.
TEST(Triggers, TheRuleOfEachEvent) {
    using E = TriggerEvent;
    EXPECT_EQ(classifyTriggerEvent("boundentered"), E::Entered);
    EXPECT_EQ(classifyTriggerEvent("boundbothentered"), E::Entered);
    EXPECT_EQ(classifyTriggerEvent("player1boundentered"), E::Entered);
    EXPECT_EQ(classifyTriggerEvent("objectboundinside"), E::ObjectInside);
    EXPECT_EQ(classifyTriggerEvent("BoundEntered"), E::None);  // callers lower-case first
    // This event has no position to test. It reaches its triggers through fireObjectEvent instead.
    EXPECT_EQ(classifyTriggerEvent("dead"), E::None);

    // Each case: the event, then samples of (player inside, in vehicle, object known, object
    // inside) with whether it fires; the record starts fresh.
    struct Step {
        bool player;
        bool vehicle;
        bool known;
        bool object;
        bool fires;
    };
    struct Case {
        const char* what;
        TriggerEvent kind;
        std::vector<Step> steps;
    };
    // Entry rules need an earlier sample outside, so starting inside does not fire. The player's
    // inside and outside rules fire from the first sample, while the object's inside rule needs
    // one before it. In the on-foot case the sample at step 1 is skipped, so step 2 still follows
    // an outside sample and fires. Step 3 is skipped as well, which leaves the record inside, and
    // step 4 is no new entry.
    const Case cases[] = {
        {"entered: inside at first, then out and in", E::Entered,
         {{1, 0, 0, 0, false}, {1, 0, 0, 0, false}, {0, 0, 0, 0, false}, {1, 0, 0, 0, true}, {1, 0, 0, 0, false}}},
        {"left", E::Left, {{0, 0, 0, 0, false}, {1, 0, 0, 0, false}, {0, 0, 0, 0, true}, {0, 0, 0, 0, false}}},
        {"left: outside at first", E::Left, {{1, 0, 0, 0, false}, {0, 0, 0, 0, true}}},
        {"inside fires on the first sample too", E::Inside, {{1, 0, 0, 0, true}, {1, 0, 0, 0, true}, {0, 0, 0, 0, false}}},
        {"outside", E::Outside, {{0, 0, 0, 0, true}, {1, 0, 0, 0, false}, {0, 0, 0, 0, true}}},
        // A sample in a vehicle is no sample for the on-foot rule: the entry still counts.
        {"on foot", E::OnFootEntered,
         {{0, 0, 0, 0, false}, {1, 1, 0, 0, false}, {1, 0, 0, 0, true}, {0, 1, 0, 0, false}, {1, 0, 0, 0, false}}},
        {"in a vehicle", E::VehicleEntered, {{0, 1, 0, 0, false}, {1, 0, 0, 0, false}, {1, 1, 0, 0, true}}},
        {"player two never", E::PlayerTwoEntered, {{0, 0, 0, 0, false}, {1, 0, 0, 0, false}}},
        {"object entered", E::ObjectEntered,
         {{0, 0, 1, 0, false}, {0, 0, 0, 1, false}, {0, 0, 1, 1, true}, {1, 0, 1, 1, false}}},
        {"object left", E::ObjectLeft, {{0, 0, 1, 1, false}, {0, 0, 0, 0, false}, {0, 0, 1, 0, true}}},
        {"object inside, not on the first sample", E::ObjectInside,
         {{0, 0, 1, 1, false}, {0, 0, 1, 1, true}, {0, 0, 0, 1, false}, {0, 0, 1, 0, false}}},
        {"no check", E::None, {{1, 1, 1, 1, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One record serves all steps of a case, so each expected result depends on the steps
        // before it.
        TriggerRecord record;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            EXPECT_EQ(applyTriggerCheck(c.kind, record, {s.player, s.vehicle, s.known, s.object}), s.fires) << "step " << i;
        }
    }

    // Samples that do not apply leave the record untouched.
    TriggerRecord untouched;
    // The object is marked inside but its position is not known, so this is not a sample.
    applyTriggerCheck(E::ObjectEntered, untouched, {true, false, false, true});
    EXPECT_EQ(untouched.first, 1);
    applyTriggerCheck(E::VehicleEntered, untouched, {true, false, false, false});
    EXPECT_EQ(untouched.first, 1);
    applyTriggerCheck(E::PlayerTwoEntered, untouched, {true, false, false, false});
    // This rule does take a sample, which clears the first-sample mark, but it records outside
    // even though the player is inside. That is why it can never see an entry.
    EXPECT_EQ(untouched.first, 0);
    EXPECT_EQ(untouched.inside, 0);
}

// Builds one box with two triggers on it, entry as trigger 0 and staying inside as trigger 1; the
// tests address them by these indices. Each script counts its runs in a variable, and the second
// then waits for stayTime seconds, so a test can choose how long it keeps running. The differing
// upper and lower case in the bound and event names is deliberate input: triggers must find both
// regardless.
Level gateLevel() {
    Level level;
    level.bounds = {levelBound("Gate", 3, {0, 0, 0}, {1, 1, 1})};
    level.scripts = {levelScript("enterGate", {scriptCall("=+", {"entries", "entries", "+", "1"})}),
                     levelScript("stayGate", {scriptCall("=+", {"stays", "stays", "+", "1"}), scriptCall("wait", {"stayTime"})})};
    level.triggers = {levelTrigger("onEnter", "", "enterGate", "BoundEntered", "gate"),
                      levelTrigger("onStay", "", "stayGate", "boundinside", "GATE")};
    return level;
}

TEST(Triggers, BoundEnteredFiresOnlyOnAnEntryAfterTheFirstCheck) {
    ScriptWorld world(gateLevel());
    // Only entries are counted here, so the trigger for staying inside is switched off.
    world.runner.triggerStates[1].enabled = 0;
    const std::array<float, 3> inside{0, 0, 0}, outside{5, 0, 0}, onFace{1, 0, 0};
    // The two samples inside at the start count nothing. The point on the face counts as outside,
    // so the next one inside is entry 1, and leaving fully and returning gives entry 2.
    const std::pair<std::array<float, 3>, float> steps[] = {
        {inside, 0}, {inside, 0}, {onFace, 0}, {inside, 1}, {inside, 1}, {outside, 1}, {inside, 2},
    };
    for (const auto& [where, entries] : steps) {
        // The check only starts the script; the update after it runs it, so the count is read
        // after both.
        world.runner.checkTriggers(where, false);
        world.runner.update(0.1f);
        // The variable does not exist before the first run, so a missing value is read as 0.
        EXPECT_EQ(world.runner.variable("entries").value_or(0), entries);
    }
}

TEST(Triggers, AStillRunningTriggerScriptIsNotStartedTwice) {
    struct Case {
        float stayTime;
        float stays;
    };
    // "boundinside" fires on each of four checks. A script held one update by "wait 0"
    // is still running at every second check; one waiting 100 s at every later check.
    const Case cases[] = {{0, 2}, {100, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stayTime);
        ScriptWorld world(gateLevel());
        // Variables are stored under the hash of their name. This one must be set before the
        // script reaches its wait.
        world.runner.variables[vorel::assets::nameHash("stayTime")] = c.stayTime;
        for (int i = 0; i < 4; ++i) {
            // The player is inside from the first check on, so the entry trigger never fires in
            // this test.
            world.runner.checkTriggers({0, 0, 0}, false);
            world.runner.update(0.1f);
        }
        EXPECT_EQ(world.value("stays"), c.stays);
    }
}

TEST(Triggers, TriggersQueuedInOneCheckRunInQueueOrder) {
    Level level;
    level.bounds = {levelBound("all", 3, {0, 0, 0}, {9, 9, 9})};
    // Each script multiplies by ten and adds its own digit, so the result spells the order of the
    // runs: "one" then "two" gives 12, the reverse would give 21. A missing variable counts as 0.
    level.scripts = {levelScript("one", {scriptCall("=+", {"s", "s", "*", "10"}), scriptCall("=+", {"s", "s", "+", "1"})}),
                     levelScript("two", {scriptCall("=+", {"s", "s", "*", "10"}), scriptCall("=+", {"s", "s", "+", "2"})})};
    level.triggers = {levelTrigger("a", "", "one", "boundinside", "all"), levelTrigger("b", "", "two", "boundinside", "all")};
    ScriptWorld world(level);
    world.runner.checkTriggers({0, 0, 0}, false);
    EXPECT_FALSE(world.runner.variable("s").has_value());  // threads first run in the next update
    world.runner.update(0.1f);
    EXPECT_EQ(world.value("s"), 12.0f);
}

TEST(Triggers, OwnersDecideObjectEventsAndDisabledOwnersSilenceTheirTriggers) {
    Level level;
    level.bounds = {levelBound("pad", 3, {0, 0, 0}, {1, 1, 1})};
    level.scripts = {levelScript("crateIn", {scriptCall("=+", {"in", "in", "+", "1"})}),
                     levelScript("guardDead", {scriptCall("=+", {"dead", "dead", "+", "1"})}),
                     levelScript("moved", {scriptCall("=+", {"moved", "moved", "+", "1"})})};
    // The arguments are name, owner, script, event and bound. The owner is the object whose
    // position or events the trigger follows; an empty owner leaves it to the player.
    level.triggers = {levelTrigger("t0", "Crate", "crateIn", "objectboundentered", "pad"),
                      levelTrigger("t1", "Guard", "guardDead", "dead", ""),
                      levelTrigger("t2", "Guard", "moved", "aimove", ""),
                      levelTrigger("t3", "Guard", "moved", "somethingodd", ""),
                      levelTrigger("t4", "Guard", "moved", "SomethingOdd", ""),
                      levelTrigger("t5", "", "moved", "playervehicleentered", "")};
    ScriptWorld world(level);
    std::map<std::string, std::array<float, 3>> where{{"crate", {5, 0, 0}}};

    // Without a position hook the object trigger never samples.
    world.runner.checkTriggers({0, 0, 0}, false);
    // The first-sample mark is still set, so the check took no sample.
    EXPECT_EQ(world.runner.triggerStates[0].record.first, 1);
    // The map is captured by reference, so moving the crate in it later is seen by the next check.
    world.runner.objectPosition = [&where](const std::string& name, float* out) {
        return positionsOf(where)(name, out);
    };
    world.runner.checkTriggers({0, 0, 0}, false);  // first sample: outside
    where["crate"] = {0, 0, 0};
    world.objects.disabled.insert("crate");  // a disabled owner neither samples nor fires
    world.runner.checkTriggers({0, 0, 0}, false);
    // The crate is already inside, but nothing was recorded while its owner was disabled. The
    // check after it is enabled again therefore still sees an entry.
    EXPECT_EQ(world.runner.triggerStates[0].record.inside, 0);
    world.objects.disabled.clear();
    world.runner.checkTriggers({9, 9, 9}, false);  // the crate's own position counts, not the player's
    world.runner.update(0.1f);
    EXPECT_EQ(world.value("in"), 1.0f);

    world.runner.fireObjectEvent("dead", "guard");
    // No trigger is owned by this object, so nothing is queued for it.
    world.runner.fireObjectEvent("dead", "nobody");
    auto ai = std::make_unique<RecordingAi>();
    ai->movesEnded = {"Guard"};
    world.runner.setAiCore(std::move(ai));
    world.runner.update(0.1f);  // takes the ended move and fires "aimove"
    // These are trigger indices, t1 from the event fired above and t2 from the ended move. The
    // update leaves them pending; the next check starts their scripts and the update after it runs
    // them.
    EXPECT_EQ(world.runner.pendingTriggers, (std::vector<std::size_t>{1, 2}));
    world.runner.checkTriggers({9, 9, 9}, false);
    world.runner.update(0.1f);
    EXPECT_EQ(world.value("dead"), 1.0f);
    EXPECT_EQ(world.value("moved"), 1.0f);
    // Events without a check are reported once each; those other rules fire are not.
    EXPECT_EQ(world.runner.unknownTriggerEvents, (std::vector<std::string>{"dead", "aimove", "somethingodd"}));
}

TEST(Triggers, EnableWordsSwitchTriggersAndBounds) {
    Level level = gateLevel();
    // Names match in any case, and names that do not exist change nothing. Any value other than 0
    // switches on, so 0.5 counts as on and is not cut to 0.
    level.scripts.push_back(levelScript("switch", {scriptCall("enabletrigger", {"onstay", "0"}),
                                                   scriptCall("enablebound", {"gate", "0.5"}),
                                                   scriptCall("enablebound", {"nowhere", "0"}),
                                                   scriptCall("enabletrigger", {"nothing", "1"})}));
    ScriptWorld world(level);
    // The bound starts switched off, so that the script's call has a visible effect.
    world.runner.boundSwitches[0] = 0;
    world.runner.start("switch");
    // Only the trigger that was named changes; the other on the same bound stays enabled.
    EXPECT_EQ(world.runner.triggerStates[0].enabled, 1);
    EXPECT_EQ(world.runner.triggerStates[1].enabled, 0);
    EXPECT_EQ(world.runner.boundSwitches[0], 1);
    EXPECT_EQ(world.runner.triggerIndex("OnStay"), std::optional<std::size_t>(1));
    EXPECT_EQ(world.runner.triggerIndex("none"), std::nullopt);
}

}  // namespace
