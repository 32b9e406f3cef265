/*
 * Plans paths through small hand-built worlds and follows them update by update. navFindPath fills
 * a NavPathRecord from a start and a goal point; navFollow then reads that record on each update,
 * answers with a status, a target and a heading, and moves the record's followState on. The record
 * belongs to one character, while cell marks and time stamps live in the shared NavWorld, so a
 * replan by one character changes the legs another one builds. Time comes from world.clock, which
 * the tests set or advance by hand.
 */
#include "runtime/ai/nav_follow.hpp"
#include "runtime/ai/nav_path.hpp"

#include "tests/support/nav_world_builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorel;
using namespace vorel::runtime;
using testsupport::NavGridSpec;
using testsupport::NavRoomSpec;

NavWorld worldOf(const NavRoomSpec& room) { return NavWorld::fromRooms({room.room()}, {room.mesh()}); }

// Bit n of a mask stands for ability n, so the default 1 holds just ability 0. The route mask
// decides what is planned through, the passage mask what is let through at the gate; with two
// masks a case can plan a gate that the character then cannot pass.
NavPathRecord newRecord(std::uint32_t passage = 1, std::uint32_t route = 1) {
    NavPathRecord record;
    record.passageAbilities = passage;
    record.routeAbilities = route;
    record.dropTolerance = 0.85f;
    return record;
}

NavGridSpec openGrid(std::uint16_t x, std::uint16_t z, std::uint16_t width, std::uint16_t depth) {
    NavGridSpec g;
    g.x = x;
    g.z = z;
    g.width = width;
    g.depth = depth;
    // One byte per cell, row by row, so cell (column, row) sits at row * width + column. The value
    // 0 is a plain cell without a portal.
    g.cells.assign(std::size_t{width} * depth, 0);
    return g;
}

// Grid 0 (4 x 4 at x 0) and grid 1 (4 x 4 at x 4), each linked to the other in slot 0
// through the facing column of portals; the gate entries take the given ability and flags.
NavRoomSpec twoGrids(std::uint8_t abilityAB, std::uint8_t abilityBA, bool portals = true,
                     std::uint16_t flagsB = 0) {
    // The grids share the edge x = 4: a covers columns 0 to 3 and b columns 4 to 7. A step of (1,
    // 0) from a's column 3 therefore lands in b's first column and (-1, 0) leads back, which is
    // why the portals sit in those two columns.
    NavGridSpec a = openGrid(0, 0, 4, 4), b = openGrid(4, 0, 4, 4);
    a.link(0, 1);
    b.link(0, 0);
    b.flags = flagsB;
    for (int row = 0; row < 4; ++row) {
        if (portals) {
            a.portal(3, row, 0, 1, 0, abilityAB);
            b.portal(0, row, 0, -1, 0, abilityBA);
        }
    }
    // The entries hold slot, ability, x step and z step, and 0xFF is the byte form of -1. The link
    // can then be planned although no cell leads out through it.
    if (!portals) {
        a.gates.push_back({0, abilityAB, 1, 0});
        b.gates.push_back({0, abilityBA, 0xFF, 0});
    }
    NavRoomSpec room;
    room.grids = {a, b};
    return room;
}

std::array<float, 3> at(float x, float z, float y = 0.5f) { return {x, y, z}; }

TEST(NavFindPath, ResultsForTheStartAndGoalCases) {
    struct Case {
        const char* what;
        NavRoomSpec room;
        std::array<float, 3> from, to;
        std::uint32_t passage, route;
        // In the table 3 is a plan, 0 a start already in the goal's cell, 1 no way, and 2 a way
        // only over a gate the route mask lacks. followState is checked apart because a result of
        // 3 can still come with state 1, as it does for the blocked grid near the start.
        int result;
        int followState;
    };
    // The near cases rest on the box widened by 1.25: grid 0 spans 0 to 4, its half width 2 grows
    // to 2.5, so it reaches from -0.5 to 4.5 and takes x -0.4. Grid 1 reaches 8.5 in the same way
    // and takes x 8.4.
    const Case cases[] = {
        {"same cell", twoGrids(0, 0), at(1.2f, 1.2f), at(1.8f, 1.7f), 1, 1, 0, 0},
        {"goal outside", twoGrids(0, 0), at(1.5f, 1.5f), at(20, 20), 1, 1, 1, 1},
        {"start near a grid", twoGrids(0, 0), at(-0.4f, 1.5f), at(6.5f, 2.5f), 1, 1, 3, 4},
        {"start near, goal outside", twoGrids(0, 0), at(-0.4f, 1.5f), at(20, 20), 1, 1, 1, 1},
        {"start near a blocked grid", twoGrids(0, 0, true, 0x8000), at(8.4f, 1.5f), at(1.5f, 2.5f), 1, 1, 3, 1},
        {"open gate", twoGrids(0, 0), at(0.5f, 0.5f), at(6.5f, 2.5f), 1, 1, 3, 2},
        {"only an unusable gate", twoGrids(7, 7, false), at(0.5f, 0.5f), at(6.5f, 2.5f), 1, 1, 2, 1},
        {"a passable but unplanned gate", twoGrids(7, 7, false), at(0.5f, 0.5f), at(6.5f, 2.5f), 1 | 1u << 7, 1, 1,
         1},
        {"a gate without portal cells", twoGrids(0, 0, false), at(0.5f, 0.5f), at(6.5f, 2.5f), 1, 1, 1, 1},
        {"no rooms", NavRoomSpec{}, at(0.5f, 0.5f), at(6.5f, 2.5f), 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // The case without grids uses a default NavWorld, which holds no room at all, rather than
        // a room with an empty mesh.
        NavWorld world = c.room.grids.empty() ? NavWorld{} : worldOf(c.room);
        NavPathRecord record = newRecord(c.passage, c.route);
        EXPECT_EQ(navFindPath(world, record, c.from.data(), c.to.data()), c.result) << c.what;
        EXPECT_EQ(record.followState, c.followState) << c.what;
    }
}

// The search tables hold every id the world numbers, however high.
TEST(NavFindPath, GridIdsPastTheFixedTablesAreSearched) {
    // The three grids get the ids 9000 to 9002. gridNodes is indexed by the id itself, not by the
    // place in the room, so it needs at least 9003 entries; x 11.5 lies in the third grid.
    NavRoomSpec room = testsupport::navLatticeRoom(3, 1, 4, 9000);
    NavWorld world = worldOf(room);
    NavPathRecord record = newRecord();
    const auto from = at(0.5f, 0.5f), to = at(11.5f, 3.5f);
    EXPECT_EQ(navFindPath(world, record, from.data(), to.data()), 3);
    EXPECT_EQ(record.startGrid, 9000);
    EXPECT_EQ(record.gridNodes[9000].back, 9001);
    EXPECT_GE(record.gridNodes.size(), 9003u);
}

TEST(NavFollow, GatesTheCharacterCannotPassOrThatLeadIntoABlockedGrid) {
    {
        // Planned through (route has ability 9) but not passable (passage lacks it).
        NavWorld world = worldOf(twoGrids(9, 9));
        NavPathRecord record = newRecord(1, 1 | 1u << 9);
        const auto from = at(0.5f, 2.5f), to = at(6.5f, 2.5f);
        ASSERT_EQ(navFindPath(world, record, from.data(), to.data()), 3);
        const auto door = at(3.5f, 2.5f);
        // Row 2, column 3 of a grid 4 cells wide is cell 11, the portal cell the walker is then
        // placed on, so that the gate itself is what navFollow has to judge.
        ASSERT_EQ(record.exitCell, 2 * 4 + 3);
        const NavFollowStep step = navFollow(world, record, door.data(), false);
        EXPECT_EQ(step.status, 2);
        // With status 2 the heading field carries the number of the ability the gate asks for, not
        // a direction.
        EXPECT_EQ(step.heading, 9);
    }
    {
        NavWorld world = worldOf(twoGrids(0, 0, true, 0x8000));
        NavPathRecord record = newRecord();
        const auto from = at(0.5f, 2.5f), to = at(6.5f, 2.5f);
        ASSERT_EQ(navFindPath(world, record, from.data(), to.data()), 3);
        const auto door = at(3.5f, 2.5f);
        // A marker value. Finding it unchanged after the call shows that status 3 hands out no
        // crossing point, and followState 2 shows that the leg is still in progress.
        record.target = {-1, -1, -1};
        const NavFollowStep step = navFollow(world, record, door.data(), false);
        EXPECT_EQ(step.status, 3);
        EXPECT_EQ(record.followState, 2);
        EXPECT_EQ(record.target, (std::array<float, 3>{-1, -1, -1}));
    }
    {
        // A usable gate hands out its crossing point in the next grid.
        NavWorld world = worldOf(twoGrids(0, 0));
        NavPathRecord record = newRecord();
        const auto from = at(0.5f, 2.5f), to = at(6.5f, 2.5f);
        ASSERT_EQ(navFindPath(world, record, from.data(), to.data()), 3);
        const auto door = at(3.5f, 2.5f);
        const NavFollowStep step = navFollow(world, record, door.data(), false);
        EXPECT_EQ(step.status, 5);
        // Column 3 plus the gate's step of 1 is column 4, whose centre is x 4.5; row 2 keeps its
        // centre z 2.5. The height is the grid's floor, 0, not the 0.5 at which the walker is
        // placed.
        EXPECT_EQ(step.target, (std::array<float, 3>{4.5f, 0, 2.5f}));
        EXPECT_EQ(step.heading, 64);  // a quarter turn toward +x
        EXPECT_EQ(record.followState, 3);
    }
}

// Walks like the AI core: straight toward each target at the walking speed.
struct WalkResult {
    // Counts the updates before the one that ended the walk, because the loop breaks ahead of the
    // increment. It equals the limit when nothing ended the walk.
    int updates = 0;
    int finalStatus = -1;
    bool stopped = false;
};

WalkResult walk(NavWorld& world, NavPathRecord& record, std::array<float, 3> position, int limit) {
    WalkResult result;
    const float dt = 1.0f / 30;
    for (; result.updates < limit; ++result.updates) {
        // The clock moves ahead of each call, so stamps in the world age while the walker is under
        // way.
        world.clock += dt;
        const NavFollowStep step = navFollow(world, record, position.data(), false);
        result.finalStatus = step.status;
        if (step.status == 0) break;
        // Both statuses end the walk as a failure. Status 3 matches none of the branches: the
        // walker stays where it is and the update still counts, so endless waiting shows up as a
        // walk that reaches the limit.
        if (step.status == 1 || step.status == 2) {
            result.stopped = true;
            break;
        }
        if (step.status == 4 || step.status == 5) {
            const float dx = step.target[0] - position[0], dz = step.target[2] - position[2];
            const float distance = std::sqrt(dx * dx + dz * dz);
            // One update covers 3.3 / 30 = 0.11 units. Capping it at the remaining distance keeps
            // the walker from overshooting a close target and swinging around it.
            const float length = std::min(3.3f * dt, distance);
            // A walker standing exactly on its target would otherwise divide 0 by 0 and get a
            // position that is not a number.
            if (distance > 0) {
                position[0] += dx / distance * length;
                position[2] += dz / distance * length;
            }
            position[1] = step.target[1] + 0.5f;
        }
    }
    return result;
}

TEST(NavFollow, AWalkerReachesTheGoalAcrossGridsWithoutAStop) {
    struct Case {
        int columns, rows, cells;
        std::array<float, 3> from, to;
        bool wall;
    };
    const Case cases[] = {
        {3, 2, 6, at(0.5f, 0.5f), at(17.5f, 11.5f), false},
        {3, 2, 6, at(17.5f, 11.5f), at(0.5f, 0.5f), false},
        {4, 4, 8, at(1.5f, 30.5f), at(30.5f, 1.5f), true},
        {1, 1, 16, at(0.5f, 0.5f), at(15.5f, 15.5f), true},
    };
    for (const Case& c : cases) {
        NavRoomSpec room = testsupport::navLatticeRoom(c.columns, c.rows, c.cells);
        if (c.wall) {
            // A wall across the middle of every grid's row of cells, open at its ends.
            for (NavGridSpec& g : room.grids) {
                // In a grid of 8 x 8 cells this blocks columns 1 to 6 of row 4 and leaves columns
                // 0 and 7 as the ways through.
                for (int i = 1; i < g.width - 1; ++i) {
                    std::uint8_t& cell = g.cells[static_cast<std::size_t>((g.depth / 2) * g.width + i)];
                    // The mask keeps the portal bit and the entry number; just the two kind bits
                    // are replaced, by 1 for blocked.
                    cell = static_cast<std::uint8_t>((cell & 0xFC) | 0x01);
                }
            }
        }
        NavWorld world = worldOf(room);
        NavPathRecord record = newRecord();
        ASSERT_EQ(navFindPath(world, record, c.from.data(), c.to.data()), 3);
        const float dx = c.to[0] - c.from[0], dz = c.to[2] - c.from[2];
        const float length = std::sqrt(dx * dx + dz * dz) * (c.wall ? 1.5f : 1.0f);
        // Twice the time the estimated length takes. The first case spans 17 by 11 units, about
        // 20.25, which gives 2 * 20.25 / 0.11, or 368 updates.
        const int limit = static_cast<int>(2 * length / (3.3f / 30));
        const WalkResult result = walk(world, record, c.from, limit);
        EXPECT_FALSE(result.stopped) << c.columns << "x" << c.rows << " status " << result.finalStatus;
        EXPECT_EQ(result.finalStatus, 0) << c.columns << "x" << c.rows << " after " << result.updates;
        EXPECT_LT(result.updates, limit);
        // No walk can beat the straight line: 20.25 / 0.11 is 184 updates, less 8 gives 176 in the
        // first case. The 8 updates, 0.88 units, allow for ending short of the exact goal point; a
        // lower count would mean that status 0 came too early.
        EXPECT_GE(result.updates, static_cast<int>(std::sqrt(dx * dx + dz * dz) / (3.3f / 30)) - 8);
    }
}

// Walking onto a grid from outside it heads for its box's centre (4 x 4 cells at x 0, z 0: the
// centre (2, 2) in cells). A room record or a position that is not a number gives heading 0
// instead of an undefined conversion; far and infinite ones still give their direction.
TEST(NavFollow, TheWalkOntoAGridHasAHeadingForEveryRoomRecordAndPosition) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float cellSize;
        std::array<float, 3> origin;
        std::array<float, 3> position;
        int heading;
    };
    // Headings count 256 to a full turn, with +x at 64 and -z at 128. From (-5, 2) to the centre
    // (2, 2) the offset is 7 along x and 0 along z, hence 64. The cases with a usable direction
    // avoid heading 0, which is the answer for values that are not numbers.
    const Case cases[] = {
        {"from -x", 1, {0, 0, 0}, at(-5, 2), 64},
        {"origin x not a number", 1, {nan, 0, 0}, at(-5, 2), 0},
        {"origin z not a number", 1, {0, 0, nan}, at(-5, 2), 0},
        {"cell size not a number", nan, {0, 0, 0}, at(-5, 2), 0},
        {"position not a number", 1, {0, 0, 0}, at(nan, nan), 0},
        {"origin far along +x", 1, {1e30f, 0, 0}, at(-5, 2), 64},
        {"origin infinitely far along +x", 1, {infinity, 0, 0}, at(-5, 2), 64},
        {"origin far along -z", 1, {0, 0, -1e30f}, at(2, 5), 128},
    };
    for (const Case& c : cases) {
        NavRoomSpec room;
        room.cellSize = c.cellSize;
        room.origin = c.origin;
        room.grids = {openGrid(0, 0, 4, 4)};
        NavWorld world = worldOf(room);
        NavPathRecord record = newRecord();
        // State 4 is the walk onto startGrid. Setting both fields by hand reaches it without
        // navFindPath, which would first have to locate points in rooms whose origin or cell size
        // is not a number.
        record.followState = 4;
        record.startGrid = 0;
        const NavFollowStep step = navFollow(world, record, c.position.data(), false);
        EXPECT_EQ(step.status, 4) << c.what;
        EXPECT_EQ(step.heading, c.heading) << c.what;
    }
}

TEST(NavFollow, FinalStatesAndAMissingGrid) {
    NavWorld world = worldOf(twoGrids(0, 0));
    NavPathRecord record = newRecord();
    const auto position = at(1.5f, 1.5f);
    record.followState = 0;
    EXPECT_EQ(navFollow(world, record, position.data(), false).status, 0);
    // A state outside those navFollow handles is answered as a failure and rewritten to 1, so
    // later calls see the ordinary failed state.
    record.followState = 7;
    EXPECT_EQ(navFollow(world, record, position.data(), false).status, 1);
    EXPECT_EQ(record.followState, 1);
    record.followState = 4;
    // The world numbers its grids 0 and 1, so id 42 finds nothing. States 4 and 2 both answer 1
    // for it, but just state 2 is rewritten.
    record.startGrid = 42;
    EXPECT_EQ(navFollow(world, record, position.data(), false).status, 1);
    EXPECT_EQ(record.followState, 4);  // kept
    record.followState = 2;
    EXPECT_EQ(navFollow(world, record, position.data(), false).status, 1);
    EXPECT_EQ(record.followState, 1);
}

// Portal cells naming entries past the gates, gate steps far out of the grid and links past
// the world's ids are passed over, never read out of bounds.
TEST(NavFollow, DamagedTablesAreSkipped) {
    NavRoomSpec room = testsupport::navLatticeRoom(2, 2, 4);
    for (std::uint8_t& cell : room.grids[0].cells) {
        // A cell byte holds the kind in its two low bits, the portal bit 0x04 and the gate entry
        // number in the five bits above; 31 is the highest number those bits can hold.
        if ((cell & 0x04) != 0) cell = static_cast<std::uint8_t>(0x04 | (31 << 3));
    }
    // Bytes 2 and 3 of an entry are signed steps in cells, here 127 along x and -128 along z.
    room.grids[1].gates[0][2] = 0x7F;
    room.grids[1].gates[0][3] = 0x80;
    room.grids[2].link(2, 40000);
    NavWorld world = worldOf(room);
    NavPathRecord record = newRecord();
    // From grid 0, whose portals all name missing entries: no exit, the leg fails.
    const auto from = at(1.5f, 1.5f), to = at(6.5f, 6.5f);
    EXPECT_EQ(navFindPath(world, record, from.data(), to.data()), 1);
    // From grid 1 toward grid 0: its crossing steps land nowhere near grid 0, so that link
    // closes and the walk goes round through grids 3 and 2.
    NavPathRecord other = newRecord();
    const auto start = at(6.5f, 1.5f), goal = at(1.5f, 1.5f);
    ASSERT_EQ(navFindPath(world, other, start.data(), goal.data()), 3);
    EXPECT_EQ(other.gridNodes[1].back, 3);
    const WalkResult result = walk(world, other, start, 400);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.finalStatus, 0);
}

TEST(NavFollow, AReplanMarksTheExitAsAvoidForEveryLegBuiltWithinASecond) {
    NavWorld world = worldOf(twoGrids(0, 0));
    world.clock = 5;
    NavPathRecord record = newRecord();
    const auto from = at(0.5f, 2.5f), to = at(6.5f, 2.5f);
    ASSERT_EQ(navFindPath(world, record, from.data(), to.data()), 3);
    ASSERT_EQ(record.exitCell, 11);
    const NavPathRecord other = record;  // a second character with the same plan
    record.cellNodes[record.startCell].h = 10000;  // the way from here was lost
    const NavFollowStep step = navFollow(world, record, from.data(), false);
    EXPECT_EQ(step.status, 4);
    // A reference into the world's own mesh, so the checks below read the cells as each later call
    // leaves them. Kind 2 is the avoid mark; the replan puts it on the old exit and stamps the
    // grid with the clock, 5.
    const auto& cells = world.rooms[0].mesh.grids[0].cells;
    EXPECT_EQ(cells[11] & 3, 2);
    EXPECT_EQ(world.rooms[0].states[0].stamp, 5.0f);
    EXPECT_NE(record.exitCell, 11);
    EXPECT_EQ(cells[record.exitCell] & 3, 0);

    NavPathRecord second = other;
    // 0.9 seconds after the stamp the mark still turns the second character away from cell 11. At
    // 6.1 more than a second has passed, navBuildLegs clears the mark and the old exit is chosen
    // again.
    world.clock = 5.9f;
    ASSERT_TRUE(navBuildLegs(world, second));
    EXPECT_EQ(cells[11] & 3, 2);
    EXPECT_NE(second.exitCell, 11);
    world.clock = 6.1f;
    ASSERT_TRUE(navBuildLegs(world, second));
    EXPECT_EQ(cells[11] & 3, 0);
    EXPECT_EQ(second.exitCell, 11);
}

}  // namespace
