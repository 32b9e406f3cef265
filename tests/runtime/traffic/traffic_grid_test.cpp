/*
 * Checks a grid of cells that finds boxes near a query box, from the layout of the cells to the
 * filters on the entries found. A layout is built from the part two box sets share, and it turns
 * points into cells. The feed and trafficGridAdd use it to list an entry in the cells its world
 * box covers, and a gather walks the cells of the query box, filters what they list and stops at a
 * limit. Layout and cell storage therefore have to be in place before the first entry is added.
 * Expected values are worked out by hand, except in one test that compares random boxes with a
 * separate double precision calculation.
 */
#include "runtime/traffic/traffic_grid.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/matrix_oracle.hpp"
#include "tests/support/traffic_feed_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// Sets all bits of the kind and group masks, so in the tests that use it the cells, the mode and
// the ignored id decide. By default the boxes must touch.
TrafficContactDescriptor anyCharacter(std::uint8_t mode = 1) {
    TrafficContactDescriptor d;
    d.kindsAny = 0xFFFFFFFF;
    d.groupsAny = 0xFFFFFFFF;
    d.mode = mode;
    return d;
}

// Keeps the order of the gather, which some tests compare. The others sort it or put it into a
// set.
std::vector<std::uint32_t> idsOf(const std::vector<TrafficContactEntry>& entries) {
    std::vector<std::uint32_t> ids;
    for (const auto& e : entries) ids.push_back(e.id);
    return ids;
}

// An axis count has to fit in a byte, so a very long axis stops at 255 and the remaining axes must
// supply the missing cells.
TEST(TrafficGridLayout, HalvesTheLargestCellsUntilEnoughCellsAndCapsAnAxisAtAByte) {
    struct Case {
        AiVector extent;
        TrafficGridCell counts;
    };
    // For 20 x 10 x 20, one halving of x and z brings all sides to 10, and three more on every
    // axis give 16 x 8 x 16 = 2048 cells of 1.25. With one side of 10000, 255 x 2 x 2 = 1020 cells
    // are not enough yet, while 255 x 4 x 4 = 4080 are.
    const Case cases[] = {
        {{20, 10, 20}, {16, 8, 16}},
        // An axis of more than 255 cells stays at 255 and the others go on halving.
        {{10000, 10, 10}, {255, 4, 4}},
        {{10, 10000, 10}, {4, 255, 4}},
        {{10, 10, 10000}, {4, 4, 255}},
    };
    for (const Case& c : cases) {
        // The bounds start away from zero, so a layout that forgot its origin would fail.
        const TrafficGridLayout layout = ts::gridLayoutOver({-3, 1, 5}, {-3 + c.extent[0], 1 + c.extent[1], 5 + c.extent[2]});
        EXPECT_EQ(layout.cellCounts, c.counts) << c.extent[0] << " " << c.extent[1] << " " << c.extent[2];
        EXPECT_EQ(layout.origin, (AiVector{-3, 1, 5}));
        // A capped axis gets stretched cells: 10000 / 255 is about 39.2. The tolerance is a share
        // of the extent, as the sides range from 10 to 10000.
        for (int i = 0; i < 3; ++i) {
            // The cells cover the bounds exactly: count cells of 1 / inverse size.
            EXPECT_NEAR(c.counts[i] / layout.inverseCellSize[i], c.extent[i], 1e-3 * c.extent[i]);
        }
    }
    const TrafficGridLayout even = ts::gridLayoutOver({0, 0, 0}, {20, 10, 20});
    EXPECT_EQ(even.inverseCellSize, (AiVector{0.8f, 0.8f, 0.8f}));  // cells of 1.25 on every axis
}

// The grid covers only the space that both sets reach, so each axis takes the larger low end and
// the smaller high end.
TEST(TrafficGridLayout, TakesTheMeetingPartOfTheTwoSets) {
    const std::vector<TrafficWorldBox> shapes{{{5, 0, 5}, {10, 2, 10}}};  // -5..15, -2..2, -5..15
    const std::vector<TrafficWorldBox> rooms{{{10, 1, 0}, {10, 4, 3}}};   // 0..20, -3..5, -3..3
    // On x the spans -5..15 and 0..20 leave 0..15, on y -2..2 lies inside -3..5, and on z -3..3
    // lies inside -5..15. The low ends give the origin (0, -2, -3).
    const TrafficGridLayout layout = buildTrafficGridLayout(shapes, rooms);
    EXPECT_EQ(layout.origin, (AiVector{0, -2, -3}));
    // Bounds 15 x 4 x 6; with every cell the same size the counts keep those proportions.
    const float cells = float(layout.cellCounts[0]) * layout.cellCounts[1] * layout.cellCounts[2];
    // Cell counts are whole numbers, so this asks for at least 2048.
    EXPECT_GT(cells, 2047.0f);
}

// Bounds that give no usable cell size are refused with a text that names the reason.
TEST(TrafficGridLayout, RejectsEmptyFlatAndEndlessBounds) {
    // Infinity is put into both sets below, because meeting a finite box would cut the endless one
    // back to finite bounds.
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<TrafficWorldBox> unit{{{0, 0, 0}, {1, 1, 1}}};
    struct Case {
        std::vector<TrafficWorldBox> shapes, rooms;
        const char* text;
    };
    // The unit box spans -1..1. A box at 5 spans 4..6 and misses it; one at 2 spans 1..3 and
    // shares only the plane x = 1, which has no width. The flat box has a height of 0.
    const Case cases[] = {
        {{}, unit, "traffic grid: a box set is empty"},
        {unit, {}, "traffic grid: a box set is empty"},
        {unit, {{{5, 0, 0}, {1, 1, 1}}}, "traffic grid: the bounds have no extent on an axis"},
        {unit, {{{2, 0, 0}, {1, 1, 1}}}, "traffic grid: the bounds have no extent on an axis"},  // touching
        {unit, {{{0, 0, 0}, {1, 0, 1}}}, "traffic grid: the bounds have no extent on an axis"},
        {{{{0, 0, 0}, {inf, 1, 1}}}, {{{0, 0, 0}, {inf, 1, 1}}}, "traffic grid: the bounds are not finite"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([&] { buildTrafficGridLayout(c.shapes, c.rooms); }), c.text);
    }
}

// Every point gets a cell, wherever it lies, so a caller can use the result as an index without a
// range check.
TEST(TrafficGridCell, ClampsOutsidePointsIntoTheBorderCells) {
    const TrafficGridLayout layout = ts::gridLayoutOver({0, 0, 0}, {20, 10, 20});  // 16 x 8 x 16 of 1.25
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        AiVector point;
        TrafficGridCell cell;
    };
    // With cells of 1.25, 1.24 gives 0.99 and cell 0, 1.25 gives exactly 1, and 2.6 gives 2.08 and
    // cell 2. The far edge at 20 would give 16, one too many. Values like 1e30 do not fit an
    // integer, so they have to be limited before the conversion, and a NaN ends in cell 0.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1.24f, 1.25f, 2.6f}, {0, 1, 2}},
        {{20, 10, 20}, {15, 7, 15}},  // the far edge is in the last cell
        {{-50, 99, 1e30f}, {0, 7, 15}},
        {{nan, -1e30f, 19.99f}, {0, 0, 15}},
    };
    for (const Case& c : cases) {
        const TrafficGridCell cell = trafficGridCell(layout, c.point);
        EXPECT_EQ(cell, c.cell) << c.point[0] << " " << c.point[1] << " " << c.point[2];
    }
    // x runs fastest, then y, then z: z 1 times 8 plus y 2 is 10, times 16 plus x 3 is 163. Code
    // that fills the cells by hand must use the same order.
    EXPECT_EQ(trafficGridCellIndex(layout, {3, 2, 1}), (1u * 8 + 2) * 16 + 3);
}

// Boxes are kept in the axes of their frame; these helpers give the box along the world axes that
// encloses them.
TEST(TrafficGridShapes, WorldBoxesOfTurnedAndParentedFrames) {
    // Unturned: the half extents stay as given, even when they are not symmetric.
    const TrafficWorldBox plain = trafficShapeWorldBox(ts::identityFrame({1, 2, 3}), {0, 1, 0}, {0.5f, 1, 2});
    // The offset is added to the frame's position: (1, 2, 3) plus (0, 1, 0).
    EXPECT_EQ(plain.centre, (AiVector{1, 3, 3}));
    EXPECT_EQ(plain.halfExtents, (AiVector{0.5f, 1, 2}));
    // A quarter turn swaps the x and z extents; the box centre turns with the axes.
    const TrafficWorldBox turned =
        trafficShapeWorldBox(ts::turnedFrame(1.5707964f, {0, 0, 0}), {1, 0, 0}, {0.5f, 1, 2});
    // The local point (1, 0, 0) lands at z = -1, so this turn takes the x axis to -z.
    EXPECT_NEAR(turned.centre[2], -1.0f, 1e-6f);
    EXPECT_NEAR(turned.halfExtents[0], 2.0f, 1e-6f);
    EXPECT_NEAR(turned.halfExtents[2], 0.5f, 1e-6f);

    TrafficGridEntry entry;
    entry.frame = ts::turnedFrame(1.5707964f, {1, 0, 0});
    entry.parentFrame = ts::turnedFrame(1.5707964f, {10, 0, 0});
    entry.hasParent = true;
    entry.boxHalfExtents = {0.5f, 1, 2};
    const TrafficWorldBox parented = trafficEntryWorldBox(entry);
    // Two quarter turns about y: the child's position (1, 0, 0) lands at (10, 0, -1), and the
    // box is back to its own extents (a half turn), which the unturned shortcut does not apply
    // to (X.x is -1).
    EXPECT_NEAR(parented.centre[0], 10.0f, 1e-5f);
    EXPECT_NEAR(parented.centre[2], -1.0f, 1e-5f);
    EXPECT_NEAR(parented.halfExtents[0], 0.5f, 1e-5f);
    EXPECT_NEAR(parented.halfExtents[2], 2.0f, 1e-5f);
}

// Feeds the same characters several times and checks that the cell lists follow, then checks how
// far a failing list gets.
TEST(TrafficCharacterFeed, FedCharactersMoveBetweenCellsAndDuplicatesFail) {
    TrafficCharacterFeed feed(ts::gridLayoutOver({0, 0, 0}, {20, 10, 20}));
    feed.update({ts::fedCharacter(7, {2, 1, 2}, {0.1f, 0.1f, 0.1f}, 3), ts::fedCharacter(9, {18, 1, 18})});
    ASSERT_EQ(feed.grid.entries.size(), 2u);
    // The map gives the index of a character in the entry list. The cells store this index too, so
    // it must stay the same while the character moves.
    const TrafficGridEntry& seven = feed.grid.entries[feed.entryOf.at(7)];
    EXPECT_EQ(seven.kinds, 4u);
    // The key is the id plus a fixed offset, so it differs from the plain id: 7 becomes 1048583.
    EXPECT_EQ(seven.key, 7u + 0x100000u);
    EXPECT_EQ(seven.classBits, 515);
    // Mode 0 takes whatever the cells list. A listing left behind in an old cell would therefore
    // show, where a box test would hide it.
    EXPECT_EQ(idsOf(gatherTrafficGrid(feed.grid, {2, 1, 2}, {0.5f, 0.5f, 0.5f}, anyCharacter(0), 0, 10)),
              std::vector<std::uint32_t>{7});

    // Fed again at another place: the old cells forget it, the new ones hold it.
    feed.update({ts::fedCharacter(7, {12, 1, 12}, {0.1f, 0.1f, 0.1f})});
    EXPECT_TRUE(gatherTrafficGrid(feed.grid, {2, 1, 2}, {0.5f, 0.5f, 0.5f}, anyCharacter(0), 0, 10).empty());
    EXPECT_EQ(idsOf(gatherTrafficGrid(feed.grid, {12, 1, 12}, {0.5f, 0.5f, 0.5f}, anyCharacter(0), 0, 10)),
              std::vector<std::uint32_t>{7});
    std::size_t listed = 0;
    // Counts the index over all cells. A box of half size 0.1 at (12, 1, 12) fits into one cell of
    // 1.25, so one listing is right and more would be leftovers.
    for (const auto& cell : feed.grid.cells) listed += std::count(cell.begin(), cell.end(), feed.entryOf.at(7));
    EXPECT_EQ(listed, 1u);
    // The character that was not fed stays where it was.
    EXPECT_EQ(idsOf(gatherTrafficGrid(feed.grid, {18, 1, 18}, {0.5f, 0.5f, 0.5f}, anyCharacter(1), 0, 10)),
              std::vector<std::uint32_t>{9});

    // A list naming 7 twice fails at the second; 9 before it is already moved.
    EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([&] {
                  feed.update({ts::fedCharacter(7, {1, 1, 1}), ts::fedCharacter(9, {5, 1, 5}),
                               ts::fedCharacter(7, {3, 1, 3}), ts::fedCharacter(11, {3, 1, 3})});
              }),
              "traffic feed: the id 7 is listed twice");
    // The list is worked through in order and nothing is taken back. After the error the grid
    // holds the changes made before the repeat, and 11, which comes after it, was never added.
    EXPECT_EQ(feed.grid.entries[feed.entryOf.at(9)].frame[3], (AiVector{5, 1, 5}));
    EXPECT_EQ(feed.entryOf.count(11), 0u);
    // An id of 0 means no id and is refused.
    EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([&] { feed.update({ts::fedCharacter(0, {1, 1, 1})}); }),
              "traffic feed: a character without an id");
}

// Uses an axis at the limit of 255 cells, where an index that ran over a byte would put the far
// end into the wrong cell.
TEST(TrafficGridGather, TheFarEndOfACappedAxisIsStillGathered) {
    const auto feed = ts::fedGrid({0, 0, 0}, {10000, 10, 10},
                                  {ts::fedCharacter(1, {9999.5f, 5, 5}), ts::fedCharacter(2, {0.5f, 5, 5}),
                                   ts::fedCharacter(3, {5000, 5, 5})});
    // One cell is about 39.2 long here. 9999.5 falls into cell 254 and 5000 into cell 127, so
    // character 3 must stay out of both queries.
    ASSERT_EQ(feed.grid.layout.cellCounts, (TrafficGridCell{255, 4, 4}));
    EXPECT_EQ(idsOf(gatherTrafficGrid(feed.grid, {9999.5f, 5, 5}, {1, 1, 1}, anyCharacter(0), 0, 10)),
              std::vector<std::uint32_t>{1});
    EXPECT_EQ(idsOf(gatherTrafficGrid(feed.grid, {0.5f, 5, 5}, {1, 1, 1}, anyCharacter(0), 0, 10)),
              std::vector<std::uint32_t>{2});
    // 255 cells along x: the far entry's cell is the last one.
    EXPECT_EQ(feed.grid.entries[feed.entryOf.at(1)].cellLow[0], 254);
}

// Pins the order of the results, which matters because the limit cuts the walk short and so
// decides which entries are left out.
TEST(TrafficGridGather, VisitsCellsYOutermostThenZThenXAndStopsAtTheLimit) {
    TrafficCharacterFeed feed(ts::gridLayoutOver({0, 0, 0}, {20, 10, 20}));  // cells of 1.25
    const AiVector small{0.1f, 0.1f, 0.1f};
    // Fed in the reverse of the visiting order, so a result in feeding order would fail.
    feed.update({ts::fedCharacter(30, {0.6f, 1.9f, 0.6f}, small),    // cell (0, 1, 0)
                 ts::fedCharacter(20, {0.6f, 0.6f, 1.9f}, small),    // cell (0, 0, 1)
                 ts::fedCharacter(10, {1.9f, 0.6f, 0.6f}, small)});  // cell (1, 0, 0)
    // The query spans 0.25 to 2.25 on each axis, which covers cells 0 and 1: eight cells holding
    // all three characters.
    const AiVector centre{1.25f, 1.25f, 1.25f}, half{1, 1, 1};
    EXPECT_EQ(idsOf(gatherTrafficGrid(feed.grid, centre, half, anyCharacter(0), 0, 10)),
              (std::vector<std::uint32_t>{10, 20, 30}));
    // Both characters of the layer y = 0 come first and fill the limit of 2, so 30 in the layer
    // above is not reached.
    EXPECT_EQ(idsOf(gatherTrafficGrid(feed.grid, centre, half, anyCharacter(0), 0, 2)),
              (std::vector<std::uint32_t>{10, 20}));
    EXPECT_TRUE(gatherTrafficGrid(feed.grid, centre, half, anyCharacter(0), 0, 0).empty());
    // Mode 0 takes whatever its cells list; mode 1 also wants the boxes to touch.
    const AiVector corner{0.2f, 0.2f, 0.2f};
    EXPECT_EQ(gatherTrafficGrid(feed.grid, corner, small, anyCharacter(0), 0, 10).size(), 0u);
    // The query spans 1.2 to 1.4 on x and so reaches into cell 1, which lists character 10. That
    // box starts at 1.8, a gap of 0.4, so mode 0 takes it and mode 1 does not.
    EXPECT_EQ(gatherTrafficGrid(feed.grid, {1.3f, 0.6f, 0.6f}, small, anyCharacter(0), 0, 10).size(), 1u);
    EXPECT_EQ(gatherTrafficGrid(feed.grid, {1.3f, 0.6f, 0.6f}, small, anyCharacter(1), 0, 10).size(), 0u);
    TrafficContactDescriptor sphere = anyCharacter(2);
    // Mode 2 is refused as well. Only a part of its message is compared, unlike the exact text for
    // the unknown modes below.
    EXPECT_NE(ts::errorTextOf<std::logic_error>([&] { gatherTrafficGrid(feed.grid, centre, half, sphere, 0, 10); })
                  .find("mode 2"),
              std::string::npos);
    // A mode the gather does not know is an error of its own, not a gather by cells alone;
    // also when no entry is wanted.
    for (const std::uint8_t mode : {3, 4, 255}) {
        for (const std::uint32_t wanted : {10u, 0u}) {
            const TrafficContactDescriptor unknown = anyCharacter(mode);
            EXPECT_EQ(ts::errorTextOf<std::logic_error>(
                          [&] { gatherTrafficGrid(feed.grid, centre, half, unknown, 0, wanted); }),
                      "traffic grid: unknown gather mode " + std::to_string(mode));
        }
    }
}

// The base entry passes and each case changes one rule, so a failing case points at the filter
// that is wrong.
TEST(TrafficGridGather, EveryFilterRuleDecidesAlone) {
    TrafficGridEntry base;
    // Two bits are set: the lowest satisfies the wanted kinds, the other is there for the case
    // that excludes a kind.
    base.kinds = 0b0101;
    base.group = 3;
    base.id = 44;
    base.tags = 0b0110;
    base.classBits = 0x0204;
    base.key = 77;
    base.extra = 88;
    base.frame = ts::identityFrame({5, 5, 5});
    base.boxHalfExtents = {0.5f, 0.5f, 0.5f};
    // The masks for classes and tags are left alone. Since the unchanged case is taken, an unset
    // mask asks for nothing.
    TrafficContactDescriptor all;
    all.kindsAny = 0b0001;
    // Groups are wanted by bit, bit 3 for group 3. Group 35 has no bit in 32; a shift that wraps
    // round would land on bit 3 and take it by mistake.
    all.groupsAny = 1u << 3;
    all.mode = 1;
    struct Case {
        const char* name;
        std::function<void(TrafficGridEntry&, TrafficContactDescriptor&)> change;
        bool taken;
    };
    const Case cases[] = {
        {"as is", [](auto&, auto&) {}, true},
        {"no wanted kind", [](auto&, auto& d) { d.kindsAny = 0b1010; }, false},
        {"an excluded kind", [](auto&, auto& d) { d.kindsNone = 0b0100; }, false},
        {"group not wanted", [](auto&, auto& d) { d.groupsAny = 1u << 4; }, false},
        {"group excluded", [](auto&, auto& d) { d.groupsNone = 1u << 3; }, false},
        {"group above 31", [](auto& e, auto& d) { e.group = 35; d.groupsAny = 0xFFFFFFFF; }, false},
        {"the ignored id", [](auto& e, auto&) { e.id = 9; }, false},
        {"a wanted class", [](auto&, auto& d) { d.classesAny = 0x0004; }, true},
        {"no wanted class", [](auto&, auto& d) { d.classesAny = 0x0008; }, false},
        {"an excluded class", [](auto&, auto& d) { d.classesNone = 0x0200; }, false},
        {"disabled", [](auto& e, auto&) { e.disabled = 1; }, false},
        {"a wanted tag", [](auto&, auto& d) { d.tagsAny = 0b0010; }, true},
        {"no wanted tag", [](auto&, auto& d) { d.tagsAny = 0b1001; }, false},
        {"an excluded tag", [](auto&, auto& d) { d.tagsNone = 0b0100; }, false},
        {"boxes apart", [](auto& e, auto&) { e.frame[3] = {7.1f, 5, 5}; }, false},
        {"boxes touching", [](auto& e, auto&) { e.frame[3] = {7.0f, 5, 5}; }, true},
        {"boxes apart, cells only", [](auto& e, auto& d) { e.frame[3] = {7.1f, 5, 5}; d.mode = 0; }, true},
    };
    for (const Case& c : cases) {
        // A new grid for each case, so no entry of an earlier one can be gathered.
        TrafficGrid grid;
        grid.layout = ts::gridLayoutOver({0, 0, 0}, {20, 10, 20});
        // The storage must match the layout's 16 x 8 x 16 cells before an entry is added, because
        // the layout alone decides the cell indices.
        grid.cells.resize(16 * 8 * 16);
        TrafficGridEntry entry = base;
        TrafficContactDescriptor d = all;
        c.change(entry, d);
        trafficGridAdd(grid, entry);
        // The query spans 3.5 to 6.5. An entry at x = 7.0 begins at 6.5 and just touches, which
        // counts; at 7.1 it begins at 6.6 and is apart. The 9 is the id to ignore, which only one
        // case gives its entry.
        const auto got = gatherTrafficGrid(grid, {5, 5, 5}, {1.5f, 1.5f, 1.5f}, d, 9, 10);
        ASSERT_EQ(got.size(), c.taken ? 1u : 0u) << c.name;
        if (c.taken) {
            EXPECT_EQ(got[0].kinds, entry.kinds);
            EXPECT_EQ(got[0].key, 77u);
            EXPECT_EQ(got[0].extra, 88u);
        }
    }
}

// Corners in double precision through schoolbook matrices: the box a rotated, parented entry
// really covers, and whether it meets the query box (with the distance to the decision).
struct OracleEntry {
    ts::Rows3 turn, parentTurn;
    std::array<double, 3> at{}, parentAt{}, centre{}, half{};
    bool parented = false;
};

// Returns the low and the high corner. Both start far beyond the other side, so the first corner
// of the box replaces them.
std::array<std::array<double, 3>, 2> oracleBounds(const OracleEntry& e) {
    std::array<std::array<double, 3>, 2> out{{{1e30, 1e30, 1e30}, {-1e30, -1e30, -1e30}}};
    // Each bit of k picks a side on one axis: k = 5 is binary 101, so +x, -y, +z. The eight values
    // give all corners.
    for (int k = 0; k < 8; ++k) {
        std::array<double, 3> p{};
        for (int i = 0; i < 3; ++i) p[i] = e.centre[i] + ((k >> i) & 1 ? e.half[i] : -e.half[i]);
        std::array<double, 3> q{};
        for (int r = 0; r < 3; ++r) q[r] = e.turn[r][0] * p[0] + e.turn[r][1] * p[1] + e.turn[r][2] * p[2] + e.at[r];
        // The parent comes second, since the entry's own frame is given in the parent's space.
        if (e.parented) {
            std::array<double, 3> w{};
            for (int r = 0; r < 3; ++r)
                w[r] = e.parentTurn[r][0] * q[0] + e.parentTurn[r][1] * q[1] + e.parentTurn[r][2] * q[2] + e.parentAt[r];
            q = w;
        }
        for (int i = 0; i < 3; ++i) {
            out[0][i] = std::min(out[0][i], q[i]);
            out[1][i] = std::max(out[1][i], q[i]);
        }
    }
    return out;
}

// The matrices hold the axes in columns and a pose holds them in rows, so the indices are swapped.
// The rounding to float here is one source of the small differences the comparison has to allow
// for.
AiPose poseOf(const ts::Rows3& turn, const std::array<double, 3>& at) {
    AiPose pose{};
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < 3; ++i) pose[axis][i] = static_cast<float>(turn[i][axis]);  // columns are the axes
    for (int i = 0; i < 3; ++i) pose[3][i] = static_cast<float>(at[i]);
    return pose;
}

// Compares the gather with a check of every entry against every query, over 300 boxes and 200
// queries.
TEST(TrafficGridGather, BoxModeEqualsABruteForceOverlapOracle) {
    // A fixed seed makes a failure repeatable. The distributions are not fixed by the C++
    // standard, so another library may produce other boxes.
    std::mt19937 random(4404);
    // The angles keep each single turn well away from 0 and from a quarter turn, so the boxes
    // really are oblique to the grid.
    std::uniform_real_distribution<double> place(0, 40), size(0.1, 3), angle(0.3, 1.2), unit(0, 1);
    TrafficGrid grid;
    grid.layout = ts::gridLayoutOver({0, 0, 0}, {40, 20, 40});
    grid.cells.resize(std::size_t{grid.layout.cellCounts[0]} * grid.layout.cellCounts[1] * grid.layout.cellCounts[2]);
    std::vector<OracleEntry> oracle;
    for (std::uint32_t id = 1; id <= 300; ++id) {
        OracleEntry o;
        o.turn = ts::eulerRotation(angle(random), angle(random), angle(random));
        o.at = {place(random), place(random) * 0.5, place(random)};
        o.centre = {size(random) - 1.5, size(random) - 1.5, size(random) - 1.5};
        o.half = {size(random), size(random), size(random)};
        o.parented = unit(random) < 0.4;
        // A parent's turn and offset can carry an entry beyond the layout's 40 x 20 x 40, so
        // entries held in the border cells are tested too.
        if (o.parented) {
            o.parentTurn = ts::rotationY(angle(random));
            o.parentAt = {place(random) * 0.2, 0, place(random) * 0.2};
        }
        TrafficGridEntry entry;
        entry.kinds = 4;
        entry.id = id;
        entry.frame = poseOf(o.turn, o.at);
        entry.hasParent = o.parented;
        if (o.parented) entry.parentFrame = poseOf(o.parentTurn, o.parentAt);
        for (int i = 0; i < 3; ++i) {
            entry.boxCentre[i] = static_cast<float>(o.centre[i]);
            entry.boxHalfExtents[i] = static_cast<float>(o.half[i]);
        }
        trafficGridAdd(grid, entry);
        oracle.push_back(o);
    }
    int compared = 0;
    for (int q = 0; q < 200; ++q) {
        const std::array<double, 3> c{place(random), place(random) * 0.5, place(random)};
        const std::array<double, 3> h{size(random) * 2, size(random) * 2, size(random) * 2};
        std::set<std::uint32_t> expected, unsure;
        for (std::size_t k = 0; k < oracle.size(); ++k) {
            const auto bounds = oracleBounds(oracle[k]);
            double slack = 1e30;  // negative: apart on some axis
            for (int i = 0; i < 3; ++i) {
                // The overlap on one axis: for a query 3..7 and a box 6..9 it is min(7 - 6, 9 - 3)
                // = 1, and for a box 8..9 it is -1. The smallest of the three decides, as boxes
                // meet only if they overlap on every axis.
                const double gap = std::min(c[i] + h[i] - bounds[0][i], bounds[1][i] - (c[i] - h[i]));
                slack = std::min(slack, gap);
            }
            const auto id = static_cast<std::uint32_t>(k + 1);
            // Within 0.001 of touching, float rounding may settle it either way. Such ids are left
            // out of the expected set here and taken out of the gathered one below.
            if (std::fabs(slack) < 1e-3) unsure.insert(id);
            else if (slack > 0) expected.insert(id);
        }
        std::set<std::uint32_t> got;
        const AiVector fc{float(c[0]), float(c[1]), float(c[2])}, fh{float(h[0]), float(h[1]), float(h[2])};
        // The limit is above the 300 entries, so it cannot cut the result.
        for (const auto id : idsOf(gatherTrafficGrid(grid, fc, fh, anyCharacter(1), 0, 1000))) {
            // A large box is listed in several cells, and the gather must still return it once.
            // The set alone would hide a repeat, so the insert is checked.
            EXPECT_TRUE(got.insert(id).second) << "taken twice: " << id;
        }
        for (const auto id : unsure) got.erase(id);
        EXPECT_EQ(got, expected) << "query " << q;
        compared += static_cast<int>(expected.size());
    }
    // Guards against a run in which both sides are empty and agree without testing anything.
    EXPECT_GT(compared, 200);  // the queries did meet boxes
}

// A car is an entry of the grid it searches, so its own entry has to be left out by id.
TEST(TrafficGridGather, ACarsGatherNeverReturnsItsOwnEntry) {
    TrafficCharacterFeed feed(ts::gridLayoutOver({0, 0, 0}, {20, 10, 20}));
    feed.update({ts::fedCharacter(1, {5, 1, 5})});
    TrafficGridEntry car;
    car.kinds = 4;
    // Car ids start at 65536, which keeps them apart from the small character ids. Slot 3 becomes
    // 65539.
    car.id = 65536 + 3;
    car.frame = ts::identityFrame({5.5f, 1, 5});
    car.boxHalfExtents = {1, 0.7f, 2};
    trafficGridAdd(feed.grid, car);
    // The gather gets a slot and needs an id to ignore. This function translates one into the
    // other and has to match the ids given to the entries.
    const auto gather = makeTrafficContactGather(feed.grid, [](std::uint64_t slot) {
        return static_cast<std::uint32_t>(65536 + slot);
    });
    EXPECT_EQ(idsOf(gather(3, {5, 1, 5}, {2, 2, 2}, anyCharacter(), 16)), std::vector<std::uint32_t>{1});
    // Slot 4 maps to 65540, which no entry has, so the car of slot 3 is found like any other. The
    // order depends on the cells, hence the sort.
    auto other = idsOf(gather(4, {5, 1, 5}, {2, 2, 2}, anyCharacter(), 16));
    std::sort(other.begin(), other.end());
    EXPECT_EQ(other, (std::vector<std::uint32_t>{1, 65539}));
    // An empty function is accepted when the gather is made, and the error comes only with the
    // first call.
    const auto unbound = makeTrafficContactGather(feed.grid, {});
    EXPECT_THROW(unbound(3, {5, 1, 5}, {2, 2, 2}, anyCharacter(), 16), std::bad_function_call);
}

}  // namespace
