/*
 * Checks the AI characters from single formulas up to orders given by a running script. Tests of
 * the core build it empty, supply positions through its hooks or setPosition, give an order by
 * native or direct call, and then step time with update and read the character's record back.
 * Finished moves collect in a list that takeMovesEnded empties, so a test that counts them has to
 * drain it between moves. Headings and jump lengths are compared with arithmetic repeated here in
 * double precision. The last tests cover the parts next to the core: the vertical side of a jump,
 * the move log lines and the script runner.
 */
#include "runtime/ai/ai.hpp"
#include "runtime/ai/ai_heading.hpp"
#include "runtime/ai/ai_move_watch.hpp"
#include "runtime/ai/ai_script_core.hpp"

#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/nav_world_builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <map>
#include <numbers>

namespace {

using namespace vorel;
using namespace vorel::runtime;
using Point = std::array<float, 3>;

// An AI core whose locate hook answers from a table of object positions.
struct Core {
    // The hooks installed in the constructor capture this, so a Core has to stay where it was
    // built; a copy or a moved one would still answer from the old object's tables.
    AiCore core;
    std::map<std::string, Point> objects;
    std::map<std::string, std::vector<Point>> paths;
    // Copied into the loop flag of each path the hook hands out, as the closed flag of a level
    // path would be.
    bool closedPaths = false;

    Core() {
        // The table is read at call time, so a test can move an object after giving an order and
        // the next lookup sees it. A missing name answers false and leaves out unwritten.
        core.locateHook = [this](const std::string& name, float* out) {
            const auto found = objects.find(name);
            if (found == objects.end()) return false;
            std::copy(found->second.begin(), found->second.end(), out);
            return true;
        };
        // Fills in the points and the loop flag; start index and direction come from the native's
        // own values.
        core.simplePathHook = [this](const std::string& name, SimplePathFollow& follow) {
            const auto found = paths.find(name);
            if (found == paths.end()) return false;
            follow.points = found->second;
            follow.loop = closedPaths;
            return true;
        };
    }
};

// Heading 0 points along +z and a quarter turn, 16384, along +x, hence atan2 of x over z; height
// is ignored. The step through int32 matters: converting a negative double straight to an unsigned
// type is undefined, while int32 to uint16 wraps modulo 65536. A target straight along -x gives
// -0.25 turns, -16384, and so 49152.
std::uint16_t oracleHeading(const Point& from, const Point& to) {
    const double turns = std::atan2(double{to[0]} - from[0], double{to[2]} - from[2]) / (2 * std::numbers::pi);
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(std::trunc(turns * 65536)));
}

TEST(AiHeading, TruncatedTurnsWrappedIntoSixteenBits) {
    const Point origin{1, 0, 2};
    const Point targets[] = {{1, 5, 7}, {4, 0, 2}, {1, 0, -3}, {-2, 0, 2}, {-2, 0, -1.5f}, {3, 0, -0.25f}, {0.9f, 0, 2.5f}};
    for (const Point& target : targets) EXPECT_EQ(aiHeading(origin, target), oracleHeading(origin, target)) << target[0];
    EXPECT_EQ(aiHeading(origin, {-2, 0, 2}), 49152);  // -pi/2 wraps
    // A coordinate that is not a number has no direction and must come out as 0 instead of
    // reaching the integer conversion.
    EXPECT_EQ(aiHeading(origin, {std::nanf(""), 0, 0}), 0);
}

TEST(AiNatives, TheTableAndItsSimplifiedAnswers) {
    const std::vector<std::string> names = aiNativeNames();
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names.front(), "aienable");
    EXPECT_EQ(names.back(), "airunaway");
    // The dereference relies on each listed name resolving to a kind, so the loop also ties the
    // name list to the lookup.
    for (const std::string& name : names) EXPECT_TRUE(aiNativeIsSimplified(*aiNativeKind(name)));
    // Lookup wants the lower-case spelling; the mixed-case one is unknown.
    EXPECT_FALSE(aiNativeKind("AiMove").has_value());
}

TEST(AiNatives, StatesOrdersAndFlags) {
    Core c;
    c.objects = {{"guard", {0, 0, 0}}, {"door", {3, 0, 4}}, {"player1", {1, 0, 1}}};
    AiCore& core = c.core;

    core.run(AiNativeKind::AiMove, {"guard", "door"}, {1});
    // The pointer is taken once and read again after later orders, so the core must change a
    // character's record in place and not replace it.
    const AiCharacter* guard = core.character("guard");
    ASSERT_NE(guard, nullptr);
    // 254 is the state a character has while it carries out a move order.
    EXPECT_EQ(guard->state, 254);
    ASSERT_TRUE(guard->order.has_value());
    EXPECT_TRUE(guard->order->run);
    EXPECT_EQ(guard->order->points, (std::vector<Point>{{3, 0, 4}}));
    EXPECT_TRUE(core.moving("guard"));

    // Pursuit changes the state but leaves the move order standing. The value picks the variant: 0
    // gives state 36 and a false flag beside the target's name, 2 gives state 35.
    core.run(AiNativeKind::AiPursuit, {"guard", "player1"}, {0});
    EXPECT_EQ(guard->state, 36);
    EXPECT_TRUE(guard->order.has_value());  // kept
    EXPECT_EQ(guard->pursuit, std::make_optional(std::make_pair(std::string("player1"), false)));
    core.run(AiNativeKind::AiPursuit, {"guard", "player1"}, {2});
    EXPECT_EQ(guard->state, 35);

    struct Case {
        AiNativeKind kind;
        std::vector<float> values;
        AiState state;
        bool keepsOrder;
    };
    const Case cases[] = {
        {AiNativeKind::AiNoState, {}, 1, false},     {AiNativeKind::AiActive, {}, 0, false},
        {AiNativeKind::AiRunAway, {}, 25, false},    {AiNativeKind::AiStalkPlayer, {4}, 27, false},
        {AiNativeKind::AiResetState, {}, 0, false},  {AiNativeKind::AiIgnorePlayer, {1}, 254, true},
        {AiNativeKind::AiCantAttack, {0}, 254, true}, {AiNativeKind::CharacterInvulnerable, {3.7f}, 254, true},
        {AiNativeKind::AiEnable, {1}, 1, false},
    };
    // One core serves all the cases, so the fields each native sets pile up and are checked
    // together after the loop. The second move brings the state back to 254 and renews the order
    // after startCombat, which makes a kept order and an unchanged 254 visible for the natives
    // that merely set a flag.
    for (const Case& k : cases) {
        core.run(AiNativeKind::AiMove, {"guard", "door"}, {0});
        core.startCombat("guard", "player1");
        core.run(AiNativeKind::AiMove, {"guard", "door"}, {0});
        core.run(k.kind, {"guard"}, k.values);
        EXPECT_EQ(guard->state, k.state) << static_cast<int>(k.kind);
        EXPECT_EQ(guard->order.has_value(), k.keepsOrder) << static_cast<int>(k.kind);
    }
    EXPECT_EQ(guard->ignorePlayer, true);
    // The native is phrased as a prohibition, so its value is inverted: 0 leaves the character
    // able to attack.
    EXPECT_EQ(guard->canAttack, true);
    EXPECT_EQ(guard->invulnerable, true);  // bit 0 of trunc(3.7) = 3
    EXPECT_EQ(guard->stalkDistance, 4.0f);
    EXPECT_EQ(guard->resetCount, 1u);
    EXPECT_EQ(guard->enabled, true);
    // The anchor is the place the locate hook gave for the guard, which stood at the origin
    // throughout since update was not called.
    EXPECT_EQ(guard->anchor, std::make_optional(Point{0, 0, 0}));
}

TEST(AiNatives, MillAboutOverridesIdleAndFacingTurnsANotEnabledPlayerOnly) {
    Core c;
    c.objects = {{"guard", {0, 0, 0}}, {"door", {3, 0, 4}}, {"player1", {1, 0, 1}}};
    AiCore& core = c.core;
    core.run(AiNativeKind::AiMillAbout, {"guard"}, {1});
    EXPECT_EQ(core.character("guard")->state, 9);
    // While milling about is on, the order to be active, which otherwise gives state 0, leaves the
    // character in state 9. Switching it off with value 0 is what lets the state fall back to 0.
    core.run(AiNativeKind::AiActive, {"guard"}, {});
    EXPECT_EQ(core.character("guard")->state, 9);
    core.run(AiNativeKind::AiMillAbout, {"guard"}, {0});
    EXPECT_EQ(core.character("guard")->state, 0);

    core.run(AiNativeKind::AiMove, {"player1", "door"}, {});
    // For the player, facing is a single turn: the heading is set, while state and move order stay
    // as they were and no target is remembered. The guard below gets state 10 and a stored target
    // instead, so later updates keep turning it.
    core.run(AiNativeKind::AiFaceTarget, {"player1", "door"}, {});
    const AiCharacter* player = core.character("player1");
    EXPECT_EQ(player->state, 254);  // unchanged
    EXPECT_TRUE(player->order.has_value());
    EXPECT_EQ(player->heading, oracleHeading({1, 0, 1}, {3, 0, 4}));
    EXPECT_TRUE(player->faceTarget.empty());

    core.run(AiNativeKind::AiFaceTarget, {"guard", "door"}, {});
    const AiCharacter* guard = core.character("guard");
    EXPECT_EQ(guard->state, 10);
    EXPECT_EQ(guard->faceTarget, "door");
    EXPECT_EQ(guard->anchor, std::make_optional(Point{0, 0, 0}));
    // Facing keeps the guard on its anchor and turns it to the target as it moves.
    core.setPosition("guard", std::array<float, 3>{5, 2, 5}.data());
    // The door now lies straight along -z, half a turn from heading 0. The update puts x and z
    // back on the anchor but keeps the height of 2 that setPosition gave.
    c.objects["door"] = {0, 0, -4};
    core.update(0.1f);
    EXPECT_EQ(guard->position, std::make_optional(Point{0, 2, 0}));
    EXPECT_EQ(guard->heading, oracleHeading({0, 0, 0}, {0, 0, -4}));
    EXPECT_EQ(guard->heading, 32768);

    // An unknown other object: nothing, and the name is noted once.
    core.run(AiNativeKind::AiFaceTarget, {"guard", "ghost"}, {});
    // The second failed lookup of the same name must not add another entry, and neither order may
    // disturb the facing state.
    core.run(AiNativeKind::AiMove, {"guard", "ghost"}, {});
    EXPECT_EQ(core.unlocated, (std::vector<std::string>{"ghost"}));
    EXPECT_EQ(guard->state, 10);
}

// The values are start index, direction and run, each optional and 0 when left out. A negative
// start counts from the last index: on five points -1 becomes -1 + 4 = 3, and -9 becomes -5, which
// is clamped to 0. Starts past the end clamp to 4, fractions are cut off, and not-a-number counts
// as 0.
TEST(AiNatives, SimplePathStartIndexDirectionAndSpeed) {
    struct Case {
        std::vector<float> values;
        std::uint16_t index;
        bool reverse, run;
    };
    const Case cases[] = {
        {{}, 0, false, false},     {{-1}, 3, false, false},        {{7}, 4, false, false},
        {{-9, 1}, 0, true, false}, {{2.9f, 0, 1}, 2, false, true}, {{std::nanf("")}, 0, false, false},
        {{4e9f}, 4, false, false},
    };
    for (const Case& k : cases) {
        Core c;
        c.objects = {{"guard", {0, 0, 0}}};
        std::vector<Point> points;
        for (int i = 0; i < 5; ++i) points.push_back({static_cast<float>(i), 0, 10});
        c.paths["route"] = points;
        c.core.run(AiNativeKind::AiFollowSimplePath, {"guard", "route"}, k.values);
        const AiCharacter* guard = c.core.character("guard");
        ASSERT_TRUE(guard->order && guard->order->simplePath);
        EXPECT_EQ(guard->order->simplePath->index, k.index);
        EXPECT_EQ(guard->order->simplePath->reverse, k.reverse);
        EXPECT_EQ(guard->order->run, k.run);
        EXPECT_EQ(guard->state, 5);
    }
    Core c;
    // An unknown route still leaves a record for the guard, but without an order.
    c.core.run(AiNativeKind::AiFollowSimplePath, {"guard", "nowhere"}, {});
    EXPECT_FALSE(c.core.character("guard")->order.has_value());
}

TEST(AiCore, ConductStatesKeepOrDropOrders) {
    struct Case {
        AiState state;
        bool patrol;
        bool kept;
    };
    // What survives depends on both the new state and the kind of order. State 14 keeps a patrol
    // walk and a plain move alike, state 4 keeps the walk but drops the move, and states 3 and 0
    // drop even the walk.
    const Case cases[] = {{4, true, true}, {5, true, true}, {3, true, false},  {14, true, true},
                          {14, false, true}, {4, false, false}, {0, true, false}};
    for (const Case& k : cases) {
        Core c;
        if (k.patrol) {
            ASSERT_TRUE(c.core.startPatrolWalk("guard", {0, 0, 0}, {5, 0, 0}, true, 14));
        } else {
            c.core.startMove("guard", {{5, 0, 0}}, false, false, false);
        }
        c.core.startConductState("guard", k.state);
        EXPECT_EQ(c.core.character("guard")->order.has_value(), k.kept) << int{k.state};
        EXPECT_EQ(c.core.character("guard")->state, k.state);
    }
}

TEST(AiCore, RecordsQueriesAndTheEndedMoveList) {
    Core c;
    AiCore& core = c.core;
    EXPECT_EQ(core.character("nobody"), nullptr);
    EXPECT_FALSE(core.moving("nobody"));
    // Facing creates the record of a character not seen before, gives it this position and marks
    // it as moved. The mark lasts until the next update clears it.
    core.face("guard", {1, 2, 3}, 100);
    EXPECT_TRUE(core.movedLastUpdate("guard"));
    core.update(0.1f);
    EXPECT_FALSE(core.movedLastUpdate("guard"));
    core.face("guard", {9, 9, 9}, 100);  // the same heading: not moved
    EXPECT_FALSE(core.movedLastUpdate("guard"));
    // With the heading unchanged the whole call is ignored, including its new position.
    EXPECT_EQ(core.character("guard")->position, std::make_optional(Point{1, 2, 3}));

    // The goal is 0.2 away and walking covers 3.3 units a second, 0.33 in this update, so one step
    // ends the move.
    core.startMove("guard", {{1, 2, 3.2f}}, false, false, false);
    core.update(0.1f);
    ASSERT_EQ(core.movesEnded.size(), 1u);
    // Taking the list hands it over and empties it, which is why the second call finds nothing.
    EXPECT_EQ(core.takeMovesEnded().front().name, "guard");
    EXPECT_TRUE(core.takeMovesEnded().empty());

    // A character that cannot be placed is ordered but not moved until it has a position.
    core.startMove("ghost", {{5, 0, 0}}, false, false, false);
    core.update(1);
    EXPECT_FALSE(core.movedLastUpdate("ghost"));
    core.setPosition("ghost", std::array<float, 3>{0, 0, 0}.data());
    core.update(1);
    EXPECT_TRUE(core.movedLastUpdate("ghost"));
    // One second of walking from the origin. The update spent without a position left no distance
    // to catch up.
    EXPECT_FLOAT_EQ((*core.character("ghost")->position)[0], 3.3f);

    // The update filter holds a character still.
    core.updateFilter = [](const std::string& name) { return name != "ghost"; };
    core.update(1);
    EXPECT_FLOAT_EQ((*core.character("ghost")->position)[0], 3.3f);
    // The clock is the sum of all the steps, 0.1 + 0.1 + 1 + 1 + 1, including the ones in which
    // the ghost had no position or was held by the filter.
    EXPECT_FLOAT_EQ(core.clock, 3.2f);
}

TEST(AiMoves, StraightMovesSnapToTheLastPointAndEndThatUpdate) {
    struct Case {
        std::vector<Point> points;
        bool run;
        float dt;
        Point position;
        bool ended;
    };
    // The budget of an update is speed times dt, 3.3 units a second walking and 6.9 running,
    // measured on the ground. What is left after a point goes into the next leg: in the third case
    // the legs of 1 and 2 fit into 3.3, in the fifth 2.3 units remain after the first point.
    const Case cases[] = {
        {{{3.3f, 7, 0}}, false, 1, {3.3f, 7, 0}, true},                // exactly reached: y too
        {{{6.9f, -1, 0}}, true, 1, {6.9f, -1, 0}, true},
        {{{1, 5, 0}, {1, 5, 2}}, false, 1, {1, 5, 2}, true},           // two points in one step
        {{{10, 5, 0}}, false, 1, {3.3f, 0, 0}, false},                 // partway: y untouched
        {{{1, 0, 0}, {10, 0, 0}}, false, 1, {3.3f, 0, 0}, false},
        {{{10, 0, 0}}, false, 0, {0, 0, 0}, false},                    // no budget
    };
    for (const Case& k : cases) {
        Core c;
        c.core.setPosition("guard", std::array<float, 3>{0, 0, 0}.data());
        c.core.startMove("guard", k.points, k.run, false, false);
        c.core.update(k.dt);
        const AiCharacter* guard = c.core.character("guard");
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR((*guard->position)[i], k.position[i], 1e-5f);
        EXPECT_EQ(c.core.movesEnded.size(), k.ended ? 1u : 0u);
        EXPECT_EQ(guard->order.has_value(), !k.ended);
        // A finished move drops its order and returns the character to state 0; an unfinished one
        // keeps 254.
        EXPECT_EQ(guard->state, k.ended ? 0 : 254);
    }
}

TEST(AiMoves, SimplePathsReachPointsWithinHalfAUnitAndLoopBackwardsPastTheLastPoint) {
    std::uint16_t next = 0;
    // Going backwards from point 0 on a closed path skips index 4 and lands on 3, while going
    // forwards wraps from 4 to 0. An open path ends at either end, and a path of one point has no
    // next index even when closed.
    EXPECT_TRUE(nextSimplePathIndex(0, 5, true, true, next));
    EXPECT_EQ(next, 3);
    EXPECT_FALSE(nextSimplePathIndex(0, 5, true, false, next));
    EXPECT_TRUE(nextSimplePathIndex(4, 5, false, true, next));
    EXPECT_EQ(next, 0);
    EXPECT_FALSE(nextSimplePathIndex(4, 5, false, false, next));
    EXPECT_FALSE(nextSimplePathIndex(0, 1, true, true, next));

    Core c;
    c.core.setPosition("guard", std::array<float, 3>{0, 0, 0}.data());
    SimplePathFollow follow;
    // Point 0 is 0.49 away, just inside the half unit that counts as reached, so the first update
    // uses itself up on advancing the index.
    follow.points = {{0, 0, 0.49f}, {0, 0, 2}};
    c.core.startSimplePath("guard", follow, false);
    c.core.update(0.1f);  // reaches point 0: stays put this update
    const AiCharacter* guard = c.core.character("guard");
    EXPECT_EQ(*guard->position, (Point{0, 0, 0}));
    EXPECT_EQ(guard->order->simplePath->index, 1);
    c.core.update(0.1f);
    EXPECT_NEAR((*guard->position)[2], 0.33f, 1e-6f);
    // After 0.33 the guard needs to come within half a unit of z = 2, so it stops short of the
    // point itself. At 0.33 an update the ten rounds are ample, and the bound keeps a path that
    // fails to end from hanging the test.
    for (int i = 0; i < 10 && guard->order; ++i) c.core.update(0.1f);
    EXPECT_FALSE(guard->order.has_value());
    EXPECT_EQ(c.core.takeMovesEnded().size(), 1u);
}

TEST(AiMoves, PatrolWalksAreLeftToTheirDriver) {
    Core c;
    AiCore& core = c.core;
    ASSERT_TRUE(core.startPatrolWalk("guard", {0, 0, 0}, {2, 0, 0}, true, 5));
    // A patrol walk is an order, yet moving does not report it and update does not advance it;
    // followPatrolWalk has to be called for each step.
    EXPECT_FALSE(core.moving("guard"));
    core.update(1);
    EXPECT_EQ(*core.character("guard")->position, (Point{0, 0, 0}));
    EXPECT_EQ(core.followPatrolWalk("guard", false, 0.1f), 4);  // runs: 0.69
    EXPECT_NEAR((*core.character("guard")->position)[0], 0.69f, 1e-6f);
    EXPECT_TRUE(core.movedLastUpdate("guard"));
    // At 0.69 a call the 2 units are covered by the third call, so these five go past the arrival.
    // The guard then answers 0, distinct from the 4 of a walk under way and the 1 for a name
    // without a walk.
    for (int i = 0; i < 5; ++i) core.followPatrolWalk("guard", false, 0.1f);
    EXPECT_EQ(core.followPatrolWalk("guard", true, 0.1f), 0);
    EXPECT_EQ(core.followPatrolWalk("nobody", true, 0.1f), 1);

    // A walk without points (a simple path order) answers as without an order.
    SimplePathFollow follow;
    follow.points = {{1, 0, 0}};
    core.startSimplePath("guard", follow, false);
    // Set by hand so that the order looks like one its driver may move and the missing points are
    // what decides the answer.
    core.at("guard").order->externallyDriven = true;
    EXPECT_EQ(core.followPatrolWalk("guard", true, 0.1f), 1);
}

TEST(AiMoves, NavigationMovesFollowTheWorldAndFallBackToStraight) {
    testsupport::NavRoomSpec room = testsupport::navLatticeRoom(2, 1, 6);
    auto worlds = std::make_shared<std::vector<NavWorld>>();
    worlds->push_back(NavWorld::fromRooms({room.room()}, {room.mesh()}));
    Core c;
    c.core.navWorlds = worlds;
    c.core.setPosition("guard", std::array<float, 3>{0.5f, 0.5f, 0.5f}.data());
    c.core.startMove("guard", {{11.5f, 0.5f, 5.5f}}, false, false, false);
    const AiCharacter* guard = c.core.character("guard");
    ASSERT_TRUE(guard->order && guard->order->navPath);
    int updates = 0;
    // 300 updates are 10 seconds, about 33 units of walking, well beyond the way across the room.
    // Reaching the bound means that the path did not end.
    for (; updates < 300 && guard->order; ++updates) c.core.update(1.0f / 30);
    EXPECT_FALSE(guard->order.has_value());
    EXPECT_LT(updates, 300);
    EXPECT_EQ(c.core.takeMovesEnded().size(), 1u);
    EXPECT_EQ(c.core.denied.size(), 0u);

    // Neither point in the world: a straight move.
    c.core.setPosition("guard", std::array<float, 3>{50, 0.5f, 50}.data());
    c.core.startMove("guard", {{60, 0.5f, 60}}, false, false, false);
    EXPECT_EQ(guard->state, 254);
    ASSERT_TRUE(guard->order.has_value());
    EXPECT_EQ(guard->order->navPath, nullptr);
    // A goal no grid holds, from inside the world, is denied: the order is dropped without
    // an ended move.
    c.core.setPosition("guard", std::array<float, 3>{0.5f, 0.5f, 0.5f}.data());
    c.core.startMove("guard", {{50, 0.5f, 50}}, false, false, false);
    EXPECT_FALSE(guard->order.has_value());
    EXPECT_EQ(guard->state, 0);
    EXPECT_EQ(c.core.denied, (std::vector<std::string>{"guard"}));
    EXPECT_TRUE(c.core.takeMovesEnded().empty());
}

// Two grids side by side whose facing columns are portals to each other through gates that
// need the given ability.
std::shared_ptr<std::vector<NavWorld>> gateWorld(std::uint8_t ability, std::uint16_t flagsOfSecond) {
    testsupport::NavGridSpec a, b;
    a.width = a.depth = b.width = b.depth = 4;
    b.x = 4;
    b.flags = flagsOfSecond;
    // The links name the grids by their place in room.grids, so a has to stay first and b second
    // in the list below.
    a.link(0, 1);
    b.link(0, 0);
    // Every row gets a gate in both directions: out of a's last column towards +x and out of b's
    // first column towards -x.
    for (int row = 0; row < 4; ++row) {
        a.portal(3, row, 0, 1, 0, ability);
        b.portal(0, row, 0, -1, 0, ability);
    }
    testsupport::NavRoomSpec room;
    room.grids = {a, b};
    auto worlds = std::make_shared<std::vector<NavWorld>>();
    worlds->push_back(NavWorld::fromRooms({room.room()}, {room.mesh()}));
    return worlds;
}

TEST(AiMoves, NavigationStatusesThreeWaitsAndAboveFiveWalksStraight) {
    struct Case {
        std::uint8_t ability;
        std::uint16_t flags;
        std::uint32_t extraPassage;
        bool released;
        float x;
    };
    // The guard stands in the last column of the first grid with its goal in the second, so its
    // next step meets the gate. The extra passage bit is what tells the last two cases apart.
    const Case cases[] = {
        {0, 0x8000, 0, false, 3.5f},  // into a blocked grid: wait where it stands
        {1, 0, 2, true, 3.61f},       // a gate needing ability 1 (status 6): straight from then on
        {1, 0, 0, true, 3.61f},       // a gate the character cannot pass (status 2): the same
    };
    for (const Case& c : cases) {
        Core core;
        core.core.navWorlds = gateWorld(c.ability, c.flags);
        core.core.setPosition("guard", std::array<float, 3>{3.5f, 0.5f, 2.5f}.data());
        core.core.startMove("guard", {{6.5f, 0.5f, 2.5f}}, false, false, false);
        const AiCharacter* guard = core.core.character("guard");
        ASSERT_TRUE(guard->order && guard->order->navPath) << int{c.ability};
        // The bits are added after startMove because the navigation path they belong to is created
        // there.
        guard->order->navPath->passageAbilities |= c.extraPassage;
        // This update meets the obstacle and at most drops the navigation path; the position stays
        // in all three cases. Movement shows in the next one, where a released guard walks 3.3 /
        // 30 = 0.11 straight ahead, from 3.5 to 3.61.
        core.core.update(1.0f / 30);
        EXPECT_EQ(guard->order->navPath == nullptr, c.released) << int{c.ability};
        EXPECT_EQ(*guard->position, (Point{3.5f, 0.5f, 2.5f}));
        core.core.update(1.0f / 30);
        EXPECT_NEAR((*guard->position)[0], c.x, 1e-5f) << int{c.ability};
        EXPECT_TRUE(guard->order.has_value());
    }
}

TEST(AiSuperJump, PlansFramesFromTheRise) {
    struct Case {
        Point to;
        float height;
        std::uint32_t frames;
    };
    // Level or lower targets keep the 28 frames given. A higher one is met on the way down, so the
    // arc is cut there: rise 2 with height 3 gives the ratio 2 / 5, an asin of 0.4115 and 24.33
    // frames, cut to 24. A negative ratio lengthens it instead: 3 / (-9 + 3) = -0.5 gives 32.
    const Case cases[] = {
        {{28, 0, 0}, 3, 28},
        {{28, -5, 0}, 3, 28},
        {{24, 2, 0}, 3, 24},
        {{24, 1, 0}, 1, 23},
        {{24, 3, 0}, -9, 32},
    };
    for (const Case& k : cases) {
        const SuperJumpPlan plan = planSuperJump({0, 0, 0}, k.to, 28, k.height);
        const float rise = k.to[1];
        std::uint32_t frames = 28;
        if (rise > 0) {
            const double ratio = std::clamp(rise / double{k.height + rise}, -1.0, 1.0);
            frames = static_cast<std::uint32_t>((std::numbers::pi - std::asin(ratio)) * 28 / std::numbers::pi);
        }
        EXPECT_EQ(frames, k.frames);
        EXPECT_EQ(plan.frames, k.frames) << k.to[1];
        EXPECT_FLOAT_EQ(plan.step, k.to[0] / static_cast<float>(k.frames));
        // The apex is measured from the start and clears the higher of the two ends by the given
        // height.
        EXPECT_FLOAT_EQ(plan.apex, std::max(rise, 0.0f) + k.height);
        EXPECT_EQ(plan.heading, 16384);
    }
}

// A plan always has at least one frame, so its step is a finite share of the distance: a
// caller's frame count of 0 or less would divide by zero or wrap to billions of frames, and a
// height that puts the rise ratio outside asin's domain (or is not a number) would make the
// frame count a conversion of NaN.
TEST(AiSuperJump, PlansAtLeastOneFrameOfAFiniteStep) {
    struct Case {
        const char* what;
        int given;
        Point to;
        float height;
        std::uint32_t frames;
    };
    // Ratios are clamped to asin's domain: 3 / (-2 + 3) = 3 becomes 1, which halves the 28 frames
    // to 14, and 3 / (-4 + 3) = -3 becomes -1, which gives one and a half times as many, 42. A
    // height that is not a number leaves the given count.
    const Case cases[] = {
        {"no frames given", 0, {28, 0, 0}, 3, 1},
        {"negative frames given", -5, {28, -1, 0}, 3, 1},
        {"ratio above 1", 28, {28, 3, 0}, -2, 14},
        {"ratio below -1", 28, {28, 3, 0}, -4, 42},
        {"height not a number", 28, {28, 3, 0}, std::numeric_limits<float>::quiet_NaN(), 28},
    };
    for (const Case& k : cases) {
        const SuperJumpPlan plan = planSuperJump({0, 0, 0}, k.to, k.given, k.height);
        EXPECT_EQ(plan.frames, k.frames) << k.what;
        EXPECT_FLOAT_EQ(plan.step, 28.0f / static_cast<float>(k.frames)) << k.what;
    }
}

TEST(AiSuperJump, ANonPlayerOntoLowerGroundIsReleasedAndFallsUntilLanded) {
    for (const std::string name : {"guard", "player1"}) {
        Core c;
        c.objects = {{name, {0, 5, 0}}, {"ledge", {0, 1, 6}}};
        AiCore& core = c.core;
        core.run(AiNativeKind::AiSuperJump, {name, "ledge"}, {2});
        const AiCharacter* jumper = core.character(name);
        ASSERT_TRUE(jumper->jump.has_value());
        EXPECT_EQ(jumper->state, 11);
        EXPECT_EQ(jumper->heading, 0);
        // Landing counts for a released jumper alone; one still carried by the arc keeps both its
        // jump and its height.
        core.land(name, -3);  // not released: nothing
        EXPECT_TRUE(jumper->jump.has_value());
        EXPECT_EQ((*jumper->position)[1], 5.0f);
        // The arc rises to apex 2 above the start.
        float highest = 5;
        int updates = 0;
        // The loop ends when the jump state 11 is left. For the player that closes the jump
        // altogether, while the guard keeps a released one that land must finish.
        for (; updates < 100 && jumper->state == 11; ++updates) {
            core.update(1.0f / 30);
            highest = std::max(highest, (*jumper->position)[1]);
            EXPECT_TRUE(core.movedLastUpdate(name));
        }
        EXPECT_NEAR(highest, 7, 0.05f);
        EXPECT_EQ(core.takeMovesEnded().size(), 1u);
        if (name == "player1") {
            EXPECT_FALSE(jumper->jump.has_value());
            continue;
        }
        ASSERT_TRUE(jumper->jump.has_value());
        EXPECT_TRUE(jumper->jump->released);
        const float before = (*jumper->position)[1];
        EXPECT_GT(before, 1.0f);
        const Point place = *jumper->position;
        // Once released, the guard drops straight down: updates change its height and still report
        // it as moved, but x and z hold.
        core.update(1.0f / 30);
        EXPECT_LT((*jumper->position)[1], before);  // still falling along the arc
        EXPECT_EQ((*jumper->position)[0], place[0]);
        EXPECT_EQ((*jumper->position)[2], place[2]);
        EXPECT_TRUE(core.movedLastUpdate(name));
        // Landing takes over the ground height passed in and removes the jump, which is what ends
        // the fall.
        core.land(name, 1);
        EXPECT_FALSE(jumper->jump.has_value());
        EXPECT_EQ((*jumper->position)[1], 1.0f);
    }
}

TEST(AiSuperJump, HeightOnTheArcPassesStartApexAndTarget) {
    AiSuperJump jump;
    jump.from = {0, 2, 0};
    jump.target = {10, 5, 0};
    // The rise is 3 and the height 4, so the apex lies 7 above the start, at 9.
    jump.plan = planSuperJump(jump.from, jump.target, 28, 4);
    EXPECT_FLOAT_EQ(superJumpHeight(jump, 0), 2);
    EXPECT_NEAR(superJumpHeight(jump, 1), 5, 1e-5f);
    float top = 0;
    for (int i = 0; i <= 1000; ++i) top = std::max(top, superJumpHeight(jump, static_cast<float>(i) / 1000));
    EXPECT_NEAR(top, 2 + 7, 1e-3f);
    jump.plan.apex = 1;  // below the target: a straight line
    // The fraction runs from 0 at the start to 1 at the target; halfway along the line from 2 to 5
    // is 3.5.
    EXPECT_FLOAT_EQ(superJumpHeight(jump, 0.5f), 3.5f);
}

TEST(AiSuperJumpVertical, RisesAlongTheClipWhileCarriedThenFallsWithTheLastDrop) {
    AiCharacter player;
    player.position = Point{0, 4, 0};
    AiSuperJump jump;
    jump.plan = planSuperJump({0, 4, 0}, {0, 1, 6}, 28, 2);
    player.jump = jump;
    const assets::Animation clip;
    VerticalState vertical;
    vertical.y = 4;
    vertical.fallSpeed = 9;
    AiSuperJumpVertical side;
    side.update(&player, false, clip, vertical);  // not carried: nothing starts
    EXPECT_FALSE(side.active);
    EXPECT_EQ(vertical.mode, kGroundMode);

    // The first carried update starts the jump from the current height and clears the old fall
    // speed of 9, which would otherwise leak into the fall afterwards.
    side.update(&player, true, clip, vertical);
    EXPECT_TRUE(side.active);
    EXPECT_EQ(vertical.mode, kJumpMode);
    // The motion state points into side itself, so side has to outlive the jump and stay in place;
    // letting go sets the pointer back to null.
    EXPECT_EQ(vertical.jump, &side.profile);
    EXPECT_EQ(vertical.jumpBaseY, 4.0f);
    EXPECT_EQ(vertical.jumpTime, 0.0f);
    EXPECT_EQ(vertical.fallSpeed, 0.0f);
    const float heights[] = {5, 4.5f, 3, 2.25f};
    for (const float y : heights) {
        vertical.y = y;
        side.update(&player, true, clip, vertical);
    }
    // The drop is the last difference in height, 3 - 2.25, and becomes the starting fall speed on
    // release; the total becomes the fall distance already covered.
    EXPECT_FLOAT_EQ(side.drop, 0.75f);
    EXPECT_FLOAT_EQ(side.totalDrop, 0.5f + 1.5f + 0.75f);  // rises count as no drop

    side.update(&player, false, clip, vertical);
    EXPECT_FALSE(side.active);
    EXPECT_EQ(vertical.mode, kFallMode);
    EXPECT_EQ(vertical.jump, nullptr);
    EXPECT_FLOAT_EQ(vertical.fallSpeed, 0.75f);
    EXPECT_FLOAT_EQ(vertical.fallDistance, 2.75f);

    // Landed by the motion rules before the AI let go: the mode is left alone.
    side.update(&player, true, clip, vertical);
    vertical.mode = kGroundMode;
    // A missing character ends the jump just like one no longer carried. The fall mode is set only
    // if the jump mode is still in force, so a landing made in between is not undone.
    side.update(nullptr, true, clip, vertical);
    EXPECT_FALSE(side.active);
    EXPECT_EQ(vertical.mode, kGroundMode);
}

TEST(AiSuperJump, TheHorizontalStepIsTheFrameStepAtThirtyFramesASecond) {
    SuperJumpPlan plan;
    plan.step = 0.5f;
    struct Case {
        std::uint16_t heading;
        float dx, dz;
    };
    // Heading 8192 is an eighth of a turn, so the step of 0.5 splits evenly: 0.5 times the sine of
    // 45 degrees is 0.353553 on both axes. At a dt of 1/30 the scaling by time leaves the frame
    // step as it is.
    const Case cases[] = {{0, 0, 0.5f}, {16384, 0.5f, 0}, {32768, 0, -0.5f}, {49152, -0.5f, 0}, {8192, 0.353553f, 0.353553f}};
    for (const Case& c : cases) {
        const auto [dx, dz] = stepSuperJumpHorizontal(plan, c.heading, 1.0f / 30);
        EXPECT_NEAR(dx, c.dx, 2e-5f) << c.heading;
        EXPECT_NEAR(dz, c.dz, 2e-5f) << c.heading;
    }
}

TEST(AiMoveWatch, LinesForStartEndAndSixtyUpdatesAfter) {
    // A program locale with a decimal comma and grouping does not reach the lines.
    struct CommaNumbers : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale object takes ownership of the new facet, so it needs no delete. The global locale
    // affects the whole program, so it is put back at the end; the checks between are all EXPECT,
    // which lets the test get that far even when one fails.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    AiMoveWatch watch;
    const float start[3] = {1, 2, 3}, end[3] = {4, 2, 3}, odd[3] = {1.0f / 3, 1234567.0f, -0.5f};
    EXPECT_FALSE(watch.observe(false, start, 5).has_value());
    EXPECT_EQ(watch.observe(true, start, 10), "player AI move: started at update 10 from 1 2 3");
    EXPECT_FALSE(watch.observe(true, start, 11).has_value());
    // The count is the difference of the update numbers, 40 - 10. The later line is due from
    // update 40 + 60 on and comes once, so 99 and 160 give nothing.
    EXPECT_EQ(watch.observe(false, end, 40), "player AI move: ended at update 40 at 4 2 3, 30 updates");
    EXPECT_FALSE(watch.observe(false, end, 99).has_value());
    EXPECT_EQ(watch.observe(false, end, 100), "player AI move: 60 updates after the end the player is at 4 2 3");
    EXPECT_FALSE(watch.observe(false, end, 100).has_value());
    EXPECT_FALSE(watch.observe(false, end, 160).has_value());
    // Numbers come with six significant digits, which turns 1234567 into the exponent form.
    EXPECT_EQ(watch.observe(true, odd, 200), "player AI move: started at update 200 from 0.333333 1.23457e+06 -0.5");
    std::locale::global(previous);
}

TEST(AiScriptCore, AScriptMoveRunsThroughTheRunnerAndFiresItsAimoveTrigger) {
    assets::Level level;
    assets::LevelPath path;
    path.nameHash = assets::nameHash("beat");
    path.closed = true;
    path.points = {{0, 0, 0}, {0, 0, 1}};
    level.paths = {path};
    // The scripts write names with capitals while the path hash and the position table use lower
    // case, so the run also shows that letter case does not matter.
    level.scripts = {testsupport::levelScript("go", {testsupport::scriptCall("aimove", {"Guard", "Door", "0"})}),
                     testsupport::levelScript("walk", {testsupport::scriptCall("aifollowsimplepath", {"Cook", "Beat", "-1", "1", "0"})}),
                     testsupport::levelScript("moved", {testsupport::scriptCall("=+", {"moved", "moved", "+", "1"})})};
    level.triggers = {testsupport::levelTrigger("t", "Guard", "moved", "aimove", "")};
    testsupport::ScriptWorld world(level);
    world.runner.objectPosition = testsupport::positionsOf({{"guard", {0, 0, 0}}, {"door", {0, 0, 0.2f}}, {"cook", {0, 0, 0}}});
    auto owned = std::make_unique<AiScriptCore>();
    // Ownership passes to the runner two lines down; this plain pointer stays usable as long as
    // the runner keeps the core.
    AiScriptCore* ai = owned.get();
    world.runner.setAiCore(std::move(owned));
    world.runner.start("go");
    world.runner.start("walk");
    const AiCharacter* cook = ai->core().character("cook");
    ASSERT_TRUE(cook && cook->order && cook->order->simplePath);
    EXPECT_TRUE(cook->order->simplePath->loop);
    EXPECT_EQ(cook->order->simplePath->index, 0);  // -1 + 1 on two points
    EXPECT_TRUE(cook->order->simplePath->reverse);
    EXPECT_TRUE(ai->core().moving("guard"));
    // The door is 0.2 away and one update walks 0.33, so the move ends early in the loop. The
    // rounds left over show that the trigger fires once for the ended move, leaving the counter at
    // 1.
    for (int i = 0; i < 4; ++i) {
        world.runner.update(0.1f);
        world.runner.checkTriggers({9, 9, 9}, false);
    }
    EXPECT_FALSE(ai->core().moving("guard"));
    EXPECT_EQ(world.value("moved"), 1.0f);
}

}  // namespace
