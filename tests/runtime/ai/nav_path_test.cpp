/*
 * Checks the two-level path search against independent shortest-path searches. navFindPath locates
 * start and goal, searches grid to grid outward from the goal, then navBuildLegs searches the
 * cells of the start grid toward an exit; both levels leave costs in h and the next step in back.
 * The oracles read the test's own description of a world rather than the world itself, so a shared
 * misreading cannot hide. Other cases pin down when closed links and avoid cells open again and
 * that self-links do not keep the search running.
 */
#include "runtime/ai/nav_follow.hpp"
#include "runtime/ai/nav_path.hpp"

#include "tests/support/nav_world_builder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <random>
#include <set>

namespace {

using namespace vorel;
using namespace vorel::runtime;
using testsupport::NavGridSpec;
using testsupport::NavRoomSpec;

NavWorld worldOf(const NavRoomSpec& room) {
    return NavWorld::fromRooms({room.room()}, {room.mesh()});
}

NavPathRecord newRecord(std::uint32_t abilities = 1) {
    // One mask serves for planning and for passing here, because these cases do not walk through
    // gates the two would judge differently.
    NavPathRecord record;
    record.passageAbilities = abilities;
    record.routeAbilities = abilities;
    record.dropTolerance = 0.85f;
    return record;
}

// ---- Grid level against a plain shortest-path search --------------------------------------

// How a directed link A -> B is written.
enum class Gate { Open, Lacking, NoEntry, Disabled, KindBits };

struct RandomWorld {
    // The vectors are indexed by grid, in step with room.grids. They repeat what is also encoded
    // in the spec's flags, links and gates, so that the oracle never has to decode those bytes.
    NavRoomSpec room;
    std::vector<bool> blocked, gated;
    std::vector<std::map<int, std::pair<std::uint16_t, Gate>>> links;  // per grid: slot -> (id, gate)
    std::uint32_t route = 1;
};

RandomWorld randomWorld(std::mt19937& random) {
    RandomWorld w;
    const int columns = std::uniform_int_distribution<int>(1, 8)(random);
    const int rows = std::uniform_int_distribution<int>(1, 8)(random);
    const int n = columns * rows;
    // Large cells turn the centre distances into whole numbers that differ between grids: two
    // neighbours of equal size are 8 * 37 = 296 apart.
    w.room.cellSize = 37;
    w.route = std::uniform_int_distribution<int>(0, 1)(random);
    std::uniform_int_distribution<int> size(3, 6), percent(0, 99);
    w.blocked.resize(n);
    w.gated.resize(n);
    w.links.resize(n);
    for (int i = 0; i < n; ++i) {
        NavGridSpec g;
        // Grids stand 8 cells apart but are at most 6 cells wide, so they never overlap or touch.
        // Their neighbourhood comes from the links alone.
        g.x = static_cast<std::uint16_t>((i % columns) * 8);
        g.z = static_cast<std::uint16_t>((i / columns) * 8);
        g.width = static_cast<std::uint16_t>(size(random));
        g.depth = static_cast<std::uint16_t>(size(random));
        g.cells.assign(std::size_t{g.width} * g.depth, 0);
        w.blocked[i] = percent(random) < 5;
        w.gated[i] = percent(random) < 5;
        g.flags = static_cast<std::uint16_t>((w.blocked[i] ? 0x8000 : 0) | (w.gated[i] ? 0x4000 : 0));
        w.room.grids.push_back(g);
    }
    // Remembers the decision for each pair of neighbours, made when the first of the two is
    // visited, so both directions are linked or neither is. The key is unique because there are at
    // most 64 grids.
    std::map<int, bool> present;
    for (int i = 0; i < n; ++i) {
        NavGridSpec& g = w.room.grids[static_cast<std::size_t>(i)];
        const int c = i % columns, r = i / columns;
        const int sides[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        int slot = 0;
        for (const auto& side : sides) {
            const int nc = c + side[0], nr = r + side[1];
            if (nc < 0 || nr < 0 || nc >= columns || nr >= rows) continue;
            const int other = nr * columns + nc;
            // Links come in pairs (a repair reaches a grid through the links of its neighbours).
            const int pair = std::min(i, other) * 64 + std::max(i, other);
            if (!present.count(pair)) present[pair] = percent(random) >= 15;
            if (!present[pair]) continue;
            // Each direction rolls its own gate, so a pair can be open one way and closed the
            // other: 60 in 100 open, 15 lacking an ability, 10 without an entry, 8 disabled and 7
            // with a kind bit.
            const int roll = percent(random);
            const Gate gate = roll < 60 ? Gate::Open : roll < 75 ? Gate::Lacking : roll < 85 ? Gate::NoEntry
                              : roll < 93                       ? Gate::Disabled
                                                                : Gate::KindBits;
            g.link(slot, static_cast<std::uint16_t>(other));
            w.links[static_cast<std::size_t>(i)][slot] = {static_cast<std::uint16_t>(other), gate};
            if (gate != Gate::NoEntry) {
                // Ability 7 is missing from both possible route masks, 0 and 1. Ability 0 asks for
                // nothing: an open gate costs its plain distance even when the mask is 0.
                const std::uint8_t ability = gate == Gate::Lacking ? 7 : 0;
                const std::uint8_t bits = gate == Gate::Disabled ? 0x40 : gate == Gate::KindBits ? 0x10 : 0;
                // Portal on the middle of the facing edge.
                const int pc = side[0] < 0 ? 0 : side[0] > 0 ? g.width - 1 : g.width / 2;
                // With a size of at least 3 the middles of the four edges are four different
                // cells, so no portal overwrites another.
                const int pr = side[1] < 0 ? 0 : side[1] > 0 ? g.depth - 1 : g.depth / 2;
                g.portal(pc, pr, slot, side[0], side[1], ability, bits);
            }
            // Slots count the links that exist, without gaps. Entry numbers can fall behind them,
            // since a link without an entry uses up a slot but no gate.
            ++slot;
        }
    }
    return w;
}

// The cost of a step from grid a to grid b as the test reads its own description.
int oracleCost(const RandomWorld& w, int a, int b, const std::set<int>& closedSlotsOfA) {
    // The order decides when several rules apply: a blocked grid costs 10000 even if it is gated
    // too, and a gated grid without ability 0 in the route costs 2000 whatever its gate says.
    if (w.blocked[a] || w.blocked[b]) return 10000;
    if ((w.route & 1) == 0 && (w.gated[a] || w.gated[b])) return 2000;
    for (const auto& [slot, link] : w.links[a]) {
        if (link.first != b) continue;
        // Slots closed by the repair outweigh the gate that was rolled for them, so an open link
        // turns into a step of 10000.
        if (closedSlotsOfA.count(slot) != 0) return 10000;
        if (link.second == Gate::Open) break;
        return link.second == Gate::Lacking ? 2000 : 10000;
    }
    const auto centre = [&](int i, int axis) {
        // Half sizes are rounded down before the cells are scaled, and the distance is cut to a
        // whole number. Grids of widths 4 and 6 side by side with equal depth have centres at
        // cells 2 and 11, so the step costs 9 * 37 = 333.
        const NavGridSpec& g = w.room.grids[static_cast<std::size_t>(i)];
        return axis == 0 ? (g.x + g.width / 2) * 37.0 : (g.z + g.depth / 2) * 37.0;
    };
    const double dx = centre(a, 0) - centre(b, 0), dz = centre(a, 1) - centre(b, 1);
    return static_cast<int>(std::sqrt(dx * dx + dz * dz));
}

// Dijkstra from the goal over the grids' own link lists, with saturating sums and keys of
// 50000 or more left unexpanded. -1: never reached.
std::vector<int> oracleCosts(const RandomWorld& w, int goal, int closedFrom, const std::set<int>& closed) {
    const int n = static_cast<int>(w.room.grids.size());
    std::vector<int> cost(static_cast<std::size_t>(n), -1);
    std::vector<bool> done(static_cast<std::size_t>(n), false);
    using Item = std::pair<int, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    // The search starts at the goal, so each cost is the price of walking from that grid to the
    // goal, and a step is priced from y to x although it is discovered from x.
    cost[static_cast<std::size_t>(goal)] = 0;
    open.push({0, goal});
    while (!open.empty()) {
        const auto [c, x] = open.top();
        open.pop();
        // A grid is pushed again whenever its cost drops, and the older, dearer items stay in the
        // queue. They are recognised here and dropped.
        if (done[static_cast<std::size_t>(x)] || c != cost[static_cast<std::size_t>(x)]) continue;
        done[static_cast<std::size_t>(x)] = true;
        // Such a grid keeps its cost but passes nothing on, so grids that could be reached through
        // it alone stay at -1. Five closed steps of 10000 are enough to get here.
        if (c >= 50000) continue;
        for (const auto& [slot, link] : w.links[static_cast<std::size_t>(x)]) {
            const int y = link.first;
            // The closed slots belong to one grid; every other grid is priced with an empty set.
            const int step = oracleCost(w, y, x, y == closedFrom ? closed : std::set<int>{});
            const int t = std::min(c + step, 65535);
            int& known = cost[static_cast<std::size_t>(y)];
            if (!done[static_cast<std::size_t>(y)] && (known < 0 || t < known)) {
                known = t;
                open.push({t, y});
            }
        }
    }
    return cost;
}

void settleGrids(NavWorld& world, NavPathRecord& record) {
    // Brings the record back to an unsearched state by hand. The goal's back pointer must lead to
    // itself, since it is the root at which the chains of back pointers end.
    for (NavGridNode& node : record.gridNodes) node.tag = kNavNew;
    record.gridOpen.clear();
    record.gridNodes[record.goalGrid].back = record.goalGrid;
    navInsertGridNode(record, record.goalGrid, 0);
    // Steps until the start is settled or navGridStep reports that it has nothing left to do. The
    // order of the tests matters: no further step is taken once the start is closed, so other
    // grids may still be open.
    while (record.gridNodes[record.startGrid].tag != kNavClosed && navGridStep(world, record)) {
    }
}

int backPointerSum(const RandomWorld& w, const NavPathRecord& record, int start, const std::set<int>& closed) {
    std::vector<int> steps;
    int current = start;
    // Follows the back pointers and prices each step with the oracle's rules, which shows that the
    // stored path really has the stored cost. A chain visits at most 64 grids, so 100 steps mean a
    // loop, and the sum will then not match.
    for (int guard = 0; current != record.goalGrid && guard < 100; ++guard) {
        const int back = record.gridNodes[static_cast<std::size_t>(current)].back;
        steps.push_back(oracleCost(w, current, back, current == start ? closed : std::set<int>{}));
        current = back;
    }
    int sum = 0;
    // The sum saturates at 65535 just as the oracle's costs do, so very dear paths compare equal.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) sum = std::min(sum + *it, 65535);
    return sum;
}

TEST(NavSearchGrids, CostsMatchAPlainShortestPathSearchAndTheRepairAfterClosingTheExit) {
    // The fixed seed repeats the same worlds from run to run. The distributions may draw
    // differently in another standard library, so expectations must hold for whatever world comes
    // up.
    std::mt19937 random(32);
    int repaired = 0;
    for (int round = 0; round < 200; ++round) {
        RandomWorld w = randomWorld(random);
        NavWorld world = worldOf(w.room);
        world.clock = 1.5f;  // no crossing check, disabled entries stay disabled
        const int n = static_cast<int>(w.room.grids.size());
        std::uniform_int_distribution<int> pick(0, n - 1);
        NavPathRecord record = newRecord(w.route);
        record.startGrid = static_cast<std::uint16_t>(pick(random));
        record.goalGrid = static_cast<std::uint16_t>(pick(random));
        record.goalCell = 0;
        // Cell (1, 1) is inside even the smallest grid of 3 x 3, while portals sit on the edges,
        // so turning portals into walls below never blocks the start cell.
        record.startCell = static_cast<std::uint16_t>(w.room.grids[record.startGrid].width + 1);  // (1, 1)
        // Must come before the search: it derives closedLinks from the gate entries, and the grid
        // costs depend on which links are closed.
        navResetGrids(world);
        settleGrids(world, record);
        const std::vector<int> expected = oracleCosts(w, record.goalGrid, -1, {});
        // A reference on purpose: after navBuildLegs the same name shows the repaired node. It
        // holds as long as gridNodes is not resized.
        const NavGridNode& start = record.gridNodes[record.startGrid];
        const int expect = expected[record.startGrid];
        SCOPED_TRACE("round " + std::to_string(round));
        // The oracle did not reach the start, so the search must not have settled it either, and
        // there is no exit to close.
        if (expect < 0) {
            EXPECT_NE(start.tag, kNavClosed);
            continue;
        }
        ASSERT_EQ(start.tag, kNavClosed);
        EXPECT_EQ(start.h, expect);
        EXPECT_EQ(backPointerSum(w, record, record.startGrid, {}), expect);
        // A start inside the goal grid has no exit toward another grid, and a cost of 50000 or
        // more lies in the range that is not expanded.
        if (record.startGrid == record.goalGrid || expect >= 50000) continue;

        // Close the exit: the start grid's portals toward its back pointer become walls.
        const std::vector<NavGridNode> before = record.gridNodes;
        // Copied by value, since the repair may point the start grid elsewhere while the old
        // neighbour is still needed.
        const std::uint16_t back = start.back;
        assets::NavGrid& grid = world.rooms[0].mesh.grids[record.startGrid];
        const NavGridState& state = world.rooms[0].states[record.startGrid];
        for (std::uint8_t& cell : grid.cells) {
            const std::size_t entry = cell >> 3;
            // Three lookups lead from a cell to a neighbour: the portal's entry number, the link
            // slot in the low four bits of that entry, and the grid id in that slot. The size
            // check comes before the entry is read.
            if ((cell & 0x04) != 0 && entry < state.gates.size() && grid.links[state.gates[entry][0] & 0x0F] == back) {
                cell = 0x01;
            }
        }
        const std::uint32_t closedBefore = state.closedLinks;
        // With no exit cell left toward the old neighbour, this has to close the link and repair
        // the grid costs. The result is not checked, because some worlds have no other way; the
        // state of the start node decides below.
        navBuildLegs(world, record);
        std::set<int> closedNow;
        for (int slot = 0; slot < 16; ++slot) {
            // Keeps the bits that are set now and were not before. Links closed from the outset
            // are already priced by their gates and must not be counted as newly closed.
            if (((state.closedLinks & ~closedBefore) >> slot & 1u) != 0) closedNow.insert(slot);
        }
        const std::vector<int> changed = oracleCosts(w, record.goalGrid, record.startGrid, closedNow);
        // The start is compared only if the repair settled it again; where the new cost is out of
        // reach it may stay open.
        if (start.tag == kNavClosed) {
            EXPECT_EQ(start.h, changed[record.startGrid]);
            EXPECT_EQ(backPointerSum(w, record, record.startGrid, closedNow), start.h);
            ++repaired;
        }
        // Grids neither in the start grid's old subtree nor next to it are left alone.
        std::set<int> touched{record.startGrid};
        for (int i = 0; i < n; ++i) {
            int current = i;
            // Walks the old back pointers toward the root, whose pointer leads to itself. A grid
            // whose chain passes the start grid built its cost on the closed link, so the repair
            // may change it. The guard ends chains of grids that were not settled.
            for (int guard = 0; guard < n && before[static_cast<std::size_t>(current)].back != current; ++guard) {
                if (current == record.startGrid) touched.insert(i);
                current = before[static_cast<std::size_t>(current)].back;
            }
        }
        // Direct neighbours are left out of the check as well, because a repair may requeue them
        // while it looks for a new way. Links are followed from both ends.
        std::set<int> near = touched;
        for (int i = 0; i < n; ++i) {
            for (const auto& [slot, link] : w.links[static_cast<std::size_t>(i)]) {
                if (touched.count(i) != 0) near.insert(link.first);
                if (touched.count(link.first) != 0) near.insert(i);
            }
        }
        for (int i = 0; i < n; ++i) {
            // What remains are grids that were settled before and lie clear of the repair; their
            // tag and cost must be the same as in the saved copy.
            if (near.count(i) != 0 || before[static_cast<std::size_t>(i)].tag != kNavClosed) continue;
            EXPECT_EQ(record.gridNodes[static_cast<std::size_t>(i)].tag, kNavClosed) << "grid " << i;
            EXPECT_EQ(record.gridNodes[static_cast<std::size_t>(i)].h, before[static_cast<std::size_t>(i)].h);
        }
    }
    // Guards against a test that checks nothing: if nearly every round were skipped or left
    // unreachable, the comparisons after a repair would pass unseen.
    EXPECT_GT(repaired, 20);
}

// ---- Cell level --------------------------------------------------------------------------

NavGridSpec openGrid(std::uint16_t x, std::uint16_t z, std::uint16_t size) {
    // Side by side in z and x, cells are numbered row * size + column; all start out plain and
    // without portals.
    NavGridSpec g;
    g.x = x;
    g.z = z;
    g.width = g.depth = size;
    g.cells.assign(std::size_t{size} * size, 0);
    return g;
}

std::array<float, 3> centreOf(int column, int row, float y = 0.5f) {
    // The middle of a cell with cells of size 1, so rounding down returns the same column and row;
    // y 0.5 is a little above a floor at 0.
    return {static_cast<float>(column) + 0.5f, y, static_cast<float>(row) + 0.5f};
}

// Shortest costs to `exit` over the cells with the step rule read from the test's own grid:
// the cell nearer the exit decides (avoid 2000 into avoid, else 10000; blocked 10000;
// otherwise 2 straight, 3 diagonal), sums saturate and keys of 50000 are not expanded.
std::vector<int> oracleCellCosts(const NavGridSpec& g, int exit) {
    const int w = g.width, d = g.depth;
    std::vector<int> cost(static_cast<std::size_t>(w * d), -1);
    std::vector<bool> done(cost.size(), false);
    using Item = std::pair<int, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    // Works outward from the exit, so x below is the cell nearer the exit and y the one stepping
    // onto it.
    cost[static_cast<std::size_t>(exit)] = 0;
    open.push({0, exit});
    while (!open.empty()) {
        const auto [c, x] = open.top();
        open.pop();
        if (done[static_cast<std::size_t>(x)]) continue;
        done[static_cast<std::size_t>(x)] = true;
        if (c >= 50000) continue;
        const int kind = g.cells[static_cast<std::size_t>(x)] & 3;
        for (int dr = -1; dr <= 1; ++dr) {
            for (int dc = -1; dc <= 1; ++dc) {
                const int col = x % w + dc, row = x / w + dr;
                if ((dc == 0 && dr == 0) || col < 0 || row < 0 || col >= w || row >= d) continue;
                const int y = row * w + col;
                const int yKind = g.cells[static_cast<std::size_t>(y)] & 3;
                int step = (dc != 0 && dr != 0) ? 3 : 2;
                // Leaving avoid ground for avoid ground costs 2000, stepping onto it from
                // elsewhere 10000. The next line overrides both for a blocked cell, diagonal or
                // not.
                if (kind == 2) step = yKind == 2 ? 2000 : 10000;
                if (kind == 1) step = 10000;
                const int t = std::min(c + step, 65535);
                if (!done[static_cast<std::size_t>(y)] && (cost[static_cast<std::size_t>(y)] < 0 || t < cost[static_cast<std::size_t>(y)])) {
                    cost[static_cast<std::size_t>(y)] = t;
                    open.push({t, y});
                }
            }
        }
    }
    return cost;
}

// The back chain from the start: every cell's run end lies ahead on the chain, reached by
// steps in one direction.
void expectCollinearRuns(const NavPathRecord& record, int width, int exit) {
    // Walks the back pointers from the start to the exit and, at each cell, a second walker from
    // there to the cell's run end. The assertions return from this helper only, so the calling
    // test goes on after a failure.
    int cell = record.startCell;
    for (int guard = 0; guard < 256 && cell != exit; ++guard) {
        const int end = record.cellNodes[static_cast<std::size_t>(cell)].runEnd;
        int walker = cell, dc = 0, dr = 0;
        for (int step = 0; step < 256 && walker != end; ++step) {
            const int back = record.cellNodes[static_cast<std::size_t>(walker)].back;
            const int sc = back % width - walker % width, sr = back / width - walker / width;
            // The first step sets the direction of the run; each later one has to repeat it, or
            // the run bends and a walker heading straight for its end would leave the path.
            if (step == 0) {
                dc = sc;
                dr = sr;
            }
            ASSERT_EQ(sc, dc) << "cell " << cell;
            ASSERT_EQ(sr, dr) << "cell " << cell;
            // Only the root points at itself, so a self-pointer before the run end would mean that
            // the end is not on the chain.
            ASSERT_NE(back, walker);
            walker = back;
        }
        ASSERT_EQ(walker, end);
        cell = record.cellNodes[static_cast<std::size_t>(cell)].back;
    }
    EXPECT_EQ(cell, exit);
}

TEST(NavBuildLegs, AClearLineIsOneRunToTheExit) {
    NavRoomSpec room;
    room.grids = {openGrid(0, 0, 16)};
    NavWorld world = worldOf(room);
    NavPathRecord record = newRecord();
    const auto from = centreOf(1, 2), to = centreOf(13, 9);
    ASSERT_EQ(navFindPath(world, record, from.data(), to.data()), 3);
    EXPECT_EQ(record.followState, 2);
    const int exit = 9 * 16 + 13;
    EXPECT_EQ(record.exitCell, exit);
    int cell = record.startCell, steps = 0;
    for (; cell != exit && steps < 256; ++steps) {
        // On a clear line each cell may aim straight at the exit, even though the single steps
        // differ in direction: the run is a line of sight here, not a row of equal steps.
        EXPECT_EQ(record.cellNodes[static_cast<std::size_t>(cell)].runEnd, exit) << cell;
        cell = record.cellNodes[static_cast<std::size_t>(cell)].back;
    }
    EXPECT_EQ(steps, 12);  // Bresenham: one cell per column
    EXPECT_EQ(record.cellNodes[static_cast<std::size_t>(exit)].runEnd, exit);
    // The offset is 12 columns and 7 rows: 7 diagonal steps at 3 and 5 straight ones at 2 make 31.
    EXPECT_EQ(record.cellNodes[record.startCell].h, 7 * 3 + 5 * 2);
}

TEST(NavBuildLegs, AroundAnLShapedWallTheCostIsTheShortestPathAndRunsAreStraight) {
    struct Case {
        int fromColumn, fromRow, toColumn, toRow;
        bool avoidPatch;
        bool noAvoid;
    };
    const Case cases[] = {
        {2, 2, 12, 12, false, false}, {12, 12, 2, 2, false, false}, {2, 12, 12, 3, false, false},
        {2, 2, 12, 12, true, false},  {2, 2, 12, 12, true, true},   {3, 9, 11, 7, true, false},
    };
    for (const Case& c : cases) {
        NavGridSpec g = openGrid(0, 0, 16);
        // The upright fills column 8 from row 4 to 12 and the foot row 12 from column 4 to 8, so a
        // path from the upper left to the lower right has to go round an end.
        for (int i = 4; i <= 12; ++i) g.cell(8, i, 0x01);  // upright of the L
        for (int i = 4; i <= 8; ++i) g.cell(i, 12, 0x01);  // its foot
        if (c.avoidPatch) {
            for (int i = 9; i <= 15; ++i) g.cell(i, 3, 0x02);
        }
        NavRoomSpec room;
        room.grids = {g};
        NavWorld world = worldOf(room);
        world.clock = 0.5f;  // avoid cells stay
        NavPathRecord record = newRecord();
        record.noAvoid = c.noAvoid;
        const auto from = centreOf(c.fromColumn, c.fromRow), to = centreOf(c.toColumn, c.toRow);
        SCOPED_TRACE(std::to_string(c.fromColumn) + "," + std::to_string(c.fromRow));
        ASSERT_EQ(navFindPath(world, record, from.data(), to.data()), 3);
        const int exit = c.toRow * 16 + c.toColumn;
        // With noAvoid the search must treat avoid cells as plain. The oracle knows no such
        // switch, so it gets a copy in which kind 2 is cleared to 0, while the walls and the world
        // itself stay as they are.
        NavGridSpec seen = g;
        if (c.noAvoid) {
            for (std::uint8_t& cell : seen.cells) {
                if ((cell & 3) == 2) cell &= 0xFC;
            }
        }
        EXPECT_EQ(record.cellNodes[record.startCell].h, oracleCellCosts(seen, exit)[record.startCell]);
        expectCollinearRuns(record, 16, exit);
    }
}

TEST(NavResetGrids, OpensLinksOfPlainEntriesAndClearsDisabledBitsAfterTwoSeconds) {
    NavGridSpec g = openGrid(0, 0, 4);
    // Three links, each with one gate entry: entry 0 is disabled but plain, entry 1 carries a kind
    // bit, and entry 2 is disabled and has no portal cell, so it is reached through the entry list
    // alone.
    g.link(0, 1).link(1, 2).link(2, 3);
    g.portal(0, 0, 0, -1, 0, 0, 0x40);  // disabled
    g.portal(1, 0, 1, 0, -1, 0, 0x10);  // a kind bit: opens nothing, stays disabled
    g.gates.push_back({0x40 | 0x02, 0, 0, 0});  // disabled, no portal
    NavRoomSpec room;
    room.grids = {g};
    struct Case {
        float stamp, clock;
        bool cleared;
    };
    // The age is clock minus stamp and must exceed 2: stamp 1 with clock 3 is exactly 2 and clears
    // nothing, while 3.01 does.
    const Case cases[] = {{1, 3, false}, {1, 3.01f, true}, {0, 1.5f, false}, {5, 7.5f, true}};
    for (const Case& c : cases) {
        NavWorld world = worldOf(room);
        world.clock = c.clock;
        NavGridState& state = world.rooms[0].states[0];
        // Disables the entry with the kind bit too, in the world's working copy. It must stay
        // disabled at any age, which shows that the clearing is meant for plain entries.
        state.gates[1][0] |= 0x40;
        state.stamp = c.stamp;
        navResetGrids(world);
        // A set bit is a closed link. Slots 0 and 2 open whether or not their disabled bits were
        // cleared; slot 1 stays closed because of its kind bit, and the slots without an entry
        // stay closed as well.
        EXPECT_EQ(state.closedLinks, ~((1u << 0) | (1u << 2))) << c.clock;
        EXPECT_EQ((state.gates[0][0] & 0x40) == 0, c.cleared) << c.clock;
        EXPECT_EQ((state.gates[2][0] & 0x40) == 0, c.cleared) << c.clock;
        EXPECT_NE(state.gates[1][0] & 0x40, 0) << c.clock;
        EXPECT_NE(world.rooms[0].mesh.grids[0].gates[0][0] & 0x40, 0);  // the mesh is never changed
    }
}

TEST(NavBuildLegs, AvoidCellsOfTheStartGridLastOneSecondPastItsStamp) {
    struct Case {
        float clock;
        bool cleared;
    };
    for (const Case c : {Case{0.5f, false}, Case{1.0f, false}, Case{1.01f, true}}) {
        NavGridSpec g = openGrid(0, 0, 8);
        // The second cell is 0x06, avoid plus the portal bit. Once the mark runs out it must read
        // 0x04: just the kind is cleared and the portal survives.
        g.cell(4, 4, 0x02).cell(6, 1, 0x06);
        NavRoomSpec room;
        room.grids = {g};
        NavWorld world = worldOf(room);
        // The grid's stamp keeps its initial value, so the clock alone sets the age; exactly 1.0
        // still counts as within the second.
        world.clock = c.clock;
        NavPathRecord record = newRecord();
        const auto from = centreOf(0, 0), to = centreOf(7, 7);
        ASSERT_EQ(navFindPath(world, record, from.data(), to.data()), 3);
        const auto& cells = world.rooms[0].mesh.grids[0].cells;
        EXPECT_EQ(cells[4 * 8 + 4], c.cleared ? 0x00 : 0x02) << c.clock;
        EXPECT_EQ(cells[1 * 8 + 6], c.cleared ? 0x04 : 0x06) << c.clock;
    }
}

TEST(NavFindPath, AGridLinkedToItselfIsNoNeighbourAndTheSearchEnds) {
    // Three grids in a row, 4 cells apart; every grid also lists itself in a link slot that
    // has no gate entry (a closed link, cost 10000). Followed as a neighbour, that link
    // raised the goal through itself, and its back pointer went to a grid that led back to
    // it: the costs went round that loop until the step limit.
    NavRoomSpec room = testsupport::navLatticeRoom(3, 1, 4);
    for (std::uint16_t id = 0; id < 3; ++id) {
        NavGridSpec& grid = room.grids[id];
        // Looks for the first unused slot, so that the link to itself does not overwrite one to a
        // real neighbour.
        int free = 0;
        while (grid.links[static_cast<std::size_t>(free)] != testsupport::kNoNavLinks[0]) ++free;
        grid.link(free, id);
    }
    NavWorld world = worldOf(room);
    NavPathRecord record = newRecord();
    const auto from = centreOf(1, 1), to = centreOf(10, 2);
    ASSERT_EQ(navFindPath(world, record, from.data(), to.data()), 3);
    EXPECT_EQ(record.followState, 2);
    EXPECT_EQ(record.gridNodes[2].back, 2) << "the goal stays the root";
    EXPECT_EQ(record.gridNodes[2].h, 0);
    EXPECT_EQ(record.gridNodes[1].back, 2);
    EXPECT_EQ(record.gridNodes[0].back, 1);
    EXPECT_EQ(record.gridNodes[0].h, 8) << "two steps between centres 4 apart";
}

TEST(NavFindPath, AGoalLinkedToItselfAmongGridsStackedOnItSettles) {
    // The navigation fuzzer's saved input that never ended, cut down to what it needs: the goal
    // (grid 5) and grids 3 and 4 share one box, so the links between them cost 0, and the goal
    // also lists itself in a slot without a gate entry (a closed link, 10000). Taken as a
    // neighbour, that link raised the goal to 10000 with its key left at 0; the raise went
    // round the zero-cost ring 5 -> 4 -> 3 -> 5 and back down, and the key never grew, so the
    // open list never emptied and the start (unreachable, grid 0) was never settled. Grids 1
    // and 2 stand beside the start, unlinked, as in the saved input.
    NavRoomSpec room;
    for (std::uint16_t i = 0; i < 6; ++i) {
        NavGridSpec grid;
        // Grids 0 to 2 stand in a row at z 0, 6 cells apart, while 3 to 5 all get x 0 and z 6.
        // Equal boxes have equal centres, hence a distance of 0.
        grid.width = grid.depth = 6;
        grid.x = static_cast<std::uint16_t>(i < 3 ? 6 * i : 0);
        grid.z = i < 3 ? 0 : 6;
        room.grids.push_back(grid);
    }
    room.grids[3].link(0, 4);
    // Grid 4's one entry is plain and names slot 0, which makes the step from 4 to 3 free. Grid 3
    // does not list grid 5 at all, so that step is priced by distance, also 0. This gives the
    // chain 4, 3, 5 expected below.
    room.grids[4].link(0, 3).link(1, 5).gates.push_back({0, 0, 0, 0});
    room.grids[5].link(0, 3).link(1, 5);
    // The index box covers x -1 to 19 and z -1 to 13 and names grids 0, 1 and 5. The goal point
    // lies in three stacked grids, and leaving 3 and 4 off the list makes it resolve to grid 5.
    room.boxes = std::vector<testsupport::NavPathValues>{testsupport::navIndexBoxValues({9, 0, 6}, {10, 1e6f, 7}, {0, 1, 5})};
    NavWorld world = worldOf(room);
    NavPathRecord record = newRecord();
    const auto from = centreOf(3, 3), to = centreOf(3, 9);
    EXPECT_EQ(navFindPath(world, record, from.data(), to.data()), 1) << "nothing links the start";
    EXPECT_EQ(record.goalGrid, 5);
    EXPECT_TRUE(record.gridOpen.empty()) << "the search ran out of grids rather than into its step limit";
    // The start was never even queued, unlike a grid that was reached but is still waiting.
    EXPECT_EQ(record.gridNodes[0].tag, kNavNew);
    for (const auto& [id, back] : {std::pair<int, int>{5, 5}, {3, 5}, {4, 3}}) {
        EXPECT_EQ(record.gridNodes[id].tag, kNavClosed) << id;
        EXPECT_EQ(record.gridNodes[id].back, back) << id;
        EXPECT_EQ(record.gridNodes[id].h, 0) << id;
    }
}

}  // namespace
