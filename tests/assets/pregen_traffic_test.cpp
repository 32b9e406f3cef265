/*
 * Checks the reader for pregenerated spawn files and the lookup that maps a position to a cell.
 * Most tests build a PregenCellSpec tree, turn it into bytes with writePregenSpawns, parse those
 * and compare the result with the spec. The bytes hold a point count, 24 bytes per point and then
 * the cell tree in pre-order. Faults are checked by their exact message, which names the spawn
 * kind. The lookup is compared with a separate search over the leaves, so both sides must number
 * cells in the same pre-order.
 */
#include "assets/pregen_traffic.hpp"
#include "tests/support/pregen_writer.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vorel::assets::findPregenSpawnCell;
using vorel::assets::parsePregenSpawns;
using vorel::assets::PregenSpawnCell;
using vorel::assets::PregenSpawnKind;
using vorel::assets::PregenSpawnPoint;
using vorel::assets::PregenSpawns;
using vorel::testsupport::Bytes;
using vorel::testsupport::PregenCellSpec;
using vorel::testsupport::pregenSplitCell;
using vorel::testsupport::writePregenSpawns;

// The kind matters even for broken bytes: it picks the word "traffic" or "pedestrians" in the
// message and the limit on points per cell.
std::string parseError(const Bytes& bytes, PregenSpawnKind kind = PregenSpawnKind::Traffic) {
    return vorel::testsupport::errorText([&] { parsePregenSpawns(bytes, kind); });
}

std::vector<PregenSpawnPoint> somePoints(std::uint32_t count) {
    std::vector<PregenSpawnPoint> points;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float f = static_cast<float>(i);
        // Values are multiples of a quarter, which floats hold exactly, so the tests can compare
        // them with plain equality. They also change with i, so points read in the wrong order
        // show up.
        points.push_back({f * 1.5f - 10.0f, f + 0.25f, -f * 3.0f, 0xC0DE0000u + i, 100u + i, f / 4.0f});
    }
    return points;
}

PregenCellSpec leaf(std::uint16_t size, float minX, float minZ, std::vector<std::uint16_t> points) {
    PregenCellSpec cell;
    cell.size = size;
    cell.minX = minX;
    cell.minZ = minZ;
    cell.points = std::move(points);
    return cell;
}

// The written cell tree flattened in pre-order, the order the reader numbers cells in.
void flatten(const PregenCellSpec& cell, std::vector<const PregenCellSpec*>& out) {
    // The list holds pointers into the spec tree, so the tree must outlive it and keep its
    // children vectors unchanged. The tests use these addresses to tell which child is which.
    out.push_back(&cell);
    for (const PregenCellSpec& child : cell.children) flatten(child, out);
}

TEST(PregenSpawnFiles, PathsAndCapacities) {
    // The kind sets both the folder and the suffix, while the level path goes in between with its
    // letter case untouched.
    EXPECT_EQ(vorel::assets::pregenSpawnPath(PregenSpawnKind::Traffic, "levels/Harbour/Harbour_A"),
              "Pregen/Traffic/levels/Harbour/Harbour_A_Traffic.bin");
    EXPECT_EQ(vorel::assets::pregenSpawnPath(PregenSpawnKind::Pedestrians, "Levels/Park"),
              "Pregen/Pedestrians/Levels/Park_Pedestrians.bin");
    EXPECT_EQ(vorel::assets::pregenSpawnCellCapacity(PregenSpawnKind::Traffic), 200u);
    EXPECT_EQ(vorel::assets::pregenSpawnCellCapacity(PregenSpawnKind::Pedestrians), 256u);
}

TEST(PregenSpawnFiles, ReadsPointsAndCellTreeInPreOrder) {
    const std::vector<PregenSpawnPoint> points = somePoints(5);
    // This tree has nine cells. In pre-order the root is 0, its child 0 is 1, child 1 is 2 with
    // its own children at 3 to 6, then child 2 is 7 and child 3 is 8. The root's links must
    // therefore read {1, 2, 7, 8}.
    PregenCellSpec root = pregenSplitCell(256, -128.0f, 64.0f);
    root.extra = 0xDEADBEEF;
    root.children[1] = pregenSplitCell(128, 0.0f, 64.0f);
    root.children[1].split = 7;  // any non-zero flag splits
    root.children[1].children[2].points = {4, 0};
    root.children[3].points = {1, 2, 3};
    root.children[3].split = 1;  // a cell with points is a leaf whatever its flag
    root.children[3].extra = 42;

    // The same bytes must give the same result for both kinds, since the layout does not depend on
    // the kind.
    for (const PregenSpawnKind kind : {PregenSpawnKind::Traffic, PregenSpawnKind::Pedestrians}) {
        const PregenSpawns spawns = parsePregenSpawns(writePregenSpawns(points, root), kind);
        ASSERT_EQ(spawns.points.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(spawns.points[i].x, points[i].x);
            EXPECT_EQ(spawns.points[i].y, points[i].y);
            EXPECT_EQ(spawns.points[i].z, points[i].z);
            EXPECT_EQ(spawns.points[i].extra, points[i].extra);
            EXPECT_EQ(spawns.points[i].pathId, points[i].pathId);
            EXPECT_EQ(spawns.points[i].pathPosition, points[i].pathPosition);
        }

        std::vector<const PregenCellSpec*> expected;
        flatten(root, expected);
        ASSERT_EQ(spawns.cells.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const PregenCellSpec& want = *expected[i];
            const PregenSpawnCell& got = spawns.cells[i];
            EXPECT_EQ(got.size, want.size) << i;
            EXPECT_EQ(got.minX, want.minX) << i;
            EXPECT_EQ(got.minZ, want.minZ) << i;
            EXPECT_EQ(got.extra, want.extra) << i;
            EXPECT_EQ(got.split, want.split) << i;
            EXPECT_EQ(got.pointIndices, want.points) << i;
            if (want.children.empty()) {
                EXPECT_EQ(got.children, (std::array<std::int32_t, 4>{-1, -1, -1, -1})) << i;
            } else {
                // Each child is found where the flattened spec tree puts it.
                for (std::size_t c = 0; c < 4; ++c) {
                    // Compares addresses, not contents, because sibling cells may hold equal
                    // values. A child absent from the list would give expected.size(), which no
                    // valid link equals.
                    const auto at = std::find(expected.begin(), expected.end(), &want.children[c]) - expected.begin();
                    EXPECT_EQ(got.children[c], at) << i << " child " << c;
                }
            }
        }
    }
}

TEST(PregenSpawnFiles, EmptyAndSinglePointTrees) {
    // A leaf without points is a valid file but not a valid answer: the lookup gives -1 for it,
    // not its index 0.
    const PregenSpawns empty = parsePregenSpawns(writePregenSpawns({}, leaf(64, 0.0f, 0.0f, {})), PregenSpawnKind::Traffic);
    EXPECT_TRUE(empty.points.empty());
    ASSERT_EQ(empty.cells.size(), 1u);
    EXPECT_EQ(empty.cells[0].children, (std::array<std::int32_t, 4>{-1, -1, -1, -1}));

    const PregenSpawns rooted =
        parsePregenSpawns(writePregenSpawns(somePoints(2), leaf(64, 0.0f, 0.0f, {1})), PregenSpawnKind::Pedestrians);
    // A root leaf with points answers for positions far outside its 64-unit square too, because
    // the root's edges are open-ended.
    const float positions[][2] = {{0.0f, 0.0f}, {32.0f, 32.0f}, {-1e6f, 1e6f}, {5000.0f, -5000.0f}};
    for (const auto& p : positions) {
        EXPECT_EQ(findPregenSpawnCell(empty, p[0], p[1]), -1);
        EXPECT_EQ(findPregenSpawnCell(rooted, p[0], p[1]), 0);
    }
    EXPECT_EQ(findPregenSpawnCell(PregenSpawns{}, 0.0f, 0.0f), -1);
}

// The limit on a cell's list differs by kind and is tested on both sides: 200 and 201 for traffic,
// 256 and 257 for pedestrians. Indices must be below the point count, so with three points index 3
// is the first bad one.
TEST(PregenSpawnFiles, LeafCapacityAndPointIndices) {
    struct Case {
        PregenSpawnKind kind;
        std::uint32_t listed;
        std::uint16_t badIndex;  // written as the last index when not 0
        std::string error;
    };
    const std::vector<Case> cases = {
        {PregenSpawnKind::Traffic, 200, 0, ""},
        {PregenSpawnKind::Traffic, 201, 0, "pregen traffic file: cell list of 201 points exceeds the reader's 200"},
        {PregenSpawnKind::Pedestrians, 256, 0, ""},
        {PregenSpawnKind::Pedestrians, 257, 0, "pregen pedestrians file: cell list of 257 points exceeds the reader's 256"},
        {PregenSpawnKind::Traffic, 3, 3, "pregen traffic file: cell list names point 3 of 3"},
        {PregenSpawnKind::Pedestrians, 2, 65535, "pregen pedestrians file: cell list names point 65535 of 3"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> indices(c.listed);
        // Three points are enough for lists of up to 257 entries, because a list may name a point
        // more than once.
        for (std::uint32_t i = 0; i < c.listed; ++i) indices[i] = static_cast<std::uint16_t>(i % 3);
        if (c.badIndex != 0) indices.back() = c.badIndex;
        const Bytes bytes = writePregenSpawns(somePoints(3), leaf(16, 0.0f, 0.0f, indices));
        if (c.error.empty()) {
            const PregenSpawns spawns = parsePregenSpawns(bytes, c.kind);
            EXPECT_EQ(spawns.cells.at(0).pointIndices, indices) << c.listed;
        } else {
            EXPECT_EQ(parseError(bytes, c.kind), c.error) << c.listed;
        }
    }
}

TEST(PregenSpawnFiles, TreeShapeFaults) {
    // A flagged cell with points reads no 80-byte block and no children.
    PregenCellSpec flaggedLeaf = leaf(64, 0.0f, 0.0f, {0});
    flaggedLeaf.split = 1;
    const PregenSpawns spawns = parsePregenSpawns(writePregenSpawns(somePoints(1), flaggedLeaf), PregenSpawnKind::Traffic);
    ASSERT_EQ(spawns.cells.size(), 1u);
    EXPECT_EQ(spawns.cells[0].split, 1u);
    EXPECT_EQ(spawns.cells[0].children[0], -1);
    // The writer now adds the 80-byte block and four child records of 20 bytes, 80 + 4 * 20 = 160.
    // The reader stops after the point list, so these bytes are left over.
    flaggedLeaf.children = pregenSplitCell(64, 0.0f, 0.0f).children;
    EXPECT_EQ(parseError(writePregenSpawns(somePoints(1), flaggedLeaf)),
              "pregen traffic file: 160 bytes after the cell tree");

    // A chain of split cells: each level splits its child 3 again.
    const auto chain = [](std::uint32_t levels) {
        PregenCellSpec root = pregenSplitCell(65535, 0.0f, 0.0f);
        PregenCellSpec* cell = &root;
        for (std::uint32_t i = 1; i < levels; ++i) {
            // The child is replaced in place by a split cell of the same size and corner, and the
            // pointer then moves down to it. Only the part below the pointer changes, so it stays
            // valid.
            cell->children[3] = pregenSplitCell(cell->children[3].size, cell->children[3].minX, cell->children[3].minZ);
            cell = &cell->children[3];
        }
        return writePregenSpawns({}, root);
    };
    // Sixteen split levels put their leaves at depth 16, the deepest allowed.
    const PregenSpawns deep = parsePregenSpawns(chain(16), PregenSpawnKind::Pedestrians);
    // The root is one cell, and each of the 16 split levels adds four, giving 65.
    EXPECT_EQ(deep.cells.size(), 1u + 16u * 4u);
    EXPECT_EQ(parseError(chain(17), PregenSpawnKind::Pedestrians), "pregen pedestrians file: cell tree deeper than 16 levels");

    Bytes trailing = writePregenSpawns({}, leaf(8, 0.0f, 0.0f, {}));
    trailing.insert(trailing.end(), 3, 0);
    EXPECT_EQ(parseError(trailing), "pregen traffic file: 3 bytes after the cell tree");
}

TEST(PregenSpawnFiles, PointCountMustFit) {
    struct Case {
        std::uint32_t count;
        std::size_t bytesAfterCount;
        std::string error;
    };
    // Three points need 72 bytes. With 71 the count is rejected; with 72 the points fit and the
    // file ends where the tree should begin, at 4 + 72 = 76.
    const std::vector<Case> cases = {
        {3, 71, "pregen traffic file: 3 points do not fit"},
        {3, 72, "pregen traffic file: truncated at byte 76"},
        {0xFFFFFFFFu, 100, "pregen traffic file: 4294967295 points do not fit"},
        {0x0AAAAAABu, 24, "pregen traffic file: 178956971 points do not fit"},  // 24 * N wraps to 8 in 32 bits
    };
    for (const Case& c : cases) {
        Bytes bytes;
        vorel::testsupport::putU32(bytes, c.count);
        // The zero bytes are filler: these files fail before any cell has been read.
        bytes.resize(4 + c.bytesAfterCount, 0);
        EXPECT_EQ(parseError(bytes), c.error) << c.count;
    }
}

// Where every field of a spec tree starts, worked out from the layout independently of the
// reader: six record fields, then either the u16 indices or the 80-byte block and children.
void fieldStarts(const PregenCellSpec& cell, std::uint64_t& offset, std::vector<std::uint64_t>& out) {
    // These are the widths of the 20-byte cell record, in file order.
    for (const std::uint64_t width : {2, 2, 4, 4, 4, 4}) {
        out.push_back(offset);
        offset += width;
    }
    // Points are tested before children, as in the format: a cell that lists points has no block
    // and no children after it. Each index is a field of its own.
    if (!cell.points.empty()) {
        for (std::size_t i = 0; i < cell.points.size(); ++i) {
            out.push_back(offset);
            offset += 2;
        }
    } else if (!cell.children.empty()) {
        // The 80-byte block counts as one field, so a cut anywhere inside it is reported at its
        // first byte.
        out.push_back(offset);
        offset += 80;
        for (const PregenCellSpec& child : cell.children) fieldStarts(child, offset, out);
    }
}

TEST(PregenSpawnFiles, EveryCutNamesTheMissingField) {
    const std::vector<PregenSpawnPoint> points = somePoints(2);
    PregenCellSpec root = pregenSplitCell(32, 0.0f, 0.0f);
    root.children[1].points = {0, 1};
    root.children[2] = pregenSplitCell(16, 0.0f, 16.0f);
    const Bytes whole = writePregenSpawns(points, root);

    std::uint64_t offset = 4 + 24 * points.size();
    std::vector<std::uint64_t> starts;
    fieldStarts(root, offset, starts);
    // Confirms that the layout worked out here and the written bytes agree in length before the
    // cuts rely on it.
    ASSERT_EQ(offset, whole.size());

    // Tries each shorter length of the file, from empty to one byte missing. The first 4 bytes are
    // the count, the next 48 are checked as a whole, and from byte 52 on the error names a single
    // field.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        std::string expected;
        if (cut < 4) {
            expected = "truncated at byte 0";
        } else if (cut < 4 + 24 * points.size()) {
            expected = "2 points do not fit";
        } else {
            // Finds the last field that starts at or before the cut. A cut at 53 gives 52, the
            // first field being two bytes wide; a cut at 54 gives 54, since that field has no
            // bytes at all. The first start is 52 and cut is at least 52 here, so stepping back by
            // one is valid.
            const std::uint64_t missing = *(std::upper_bound(starts.begin(), starts.end(), cut) - 1);
            expected = "truncated at byte " + std::to_string(missing);
        }
        EXPECT_EQ(parseError(bytes, PregenSpawnKind::Pedestrians), "pregen pedestrians file: " + expected) << cut;
    }
}

// A random quadtree whose children are exact quadrants; leaves list points or nothing.
PregenCellSpec randomTree(std::mt19937& rng, std::uint16_t size, float minX, float minZ, std::uint32_t depth,
                          std::uint16_t pointCount) {
    std::uniform_int_distribution<int> roll(0, 9);
    // The root always splits, since a roll of 0 to 9 is below 10; deeper cells split six times in
    // ten. The depth limit of 6 bounds the recursion, and the size check keeps cells from being
    // halved below 1.
    if (depth < 6 && size >= 2 && roll(rng) < (depth == 0 ? 10 : 6)) {
        PregenCellSpec cell = pregenSplitCell(size, minX, minZ);
        for (PregenCellSpec& child : cell.children) {
            child = randomTree(rng, child.size, child.minX, child.minZ, depth + 1, pointCount);
        }
        return cell;
    }
    PregenCellSpec cell = leaf(size, minX, minZ, {});
    // About three leaves in ten stay without points, so that the "no cell" answer is tested too.
    // pointCount must not be zero, and repeated indices are allowed.
    if (roll(rng) < 7) {
        const int listed = 1 + roll(rng) % 3;
        for (int i = 0; i < listed; ++i) cell.points.push_back(static_cast<std::uint16_t>(roll(rng) % pointCount));
    }
    return cell;
}

// A leaf as the separate search sees it: its number in the parsed cell list and its square as
// explicit bounds.
struct OracleLeaf {
    std::int32_t index;  // pre-order number
    float loX, hiX, loZ, hiZ;
    bool hasPoints;
};

void collectLeaves(const PregenCellSpec& cell, std::int32_t& counter, std::vector<OracleLeaf>& out) {
    // Split cells take a number too, though they are not added to the list; otherwise the leaf
    // numbers would drift from the reader's.
    const std::int32_t index = counter++;
    if (cell.children.empty()) {
        const float s = static_cast<float>(cell.size);
        out.push_back({index, cell.minX, cell.minX + s, cell.minZ, cell.minZ + s, !cell.points.empty()});
        return;
    }
    for (const PregenCellSpec& child : cell.children) collectLeaves(child, counter, out);
}

// The leaf whose square holds the position, searched over all leaves: squares are open at the
// low side and closed at the high side, except along the root's edges, which extend outwards.
std::int32_t bruteForceCell(const std::vector<OracleLeaf>& leaves, const PregenCellSpec& root, float x, float z) {
    const float rootLo[2] = {root.minX, root.minZ};
    const float rootHi[2] = {root.minX + root.size, root.minZ + root.size};
    const auto inside = [](float v, float lo, float hi, float rlo, float rhi) {
        // The bounds are compared exactly, which works because they are whole numbers that floats
        // hold exactly. For x = 0 between leaves -512..0 and 0..512, the second fails v > lo and
        // the first passes v <= hi, so the lower one takes it.
        return (v > lo || lo == rlo) && (v <= hi || hi == rhi);
    };
    // -2 means that no leaf held the position, which differs from -1 for a leaf without points. A
    // gap between leaves then shows up as a mismatch instead of passing for an empty leaf.
    std::int32_t found = -2;
    for (const OracleLeaf& l : leaves) {
        if (inside(x, l.loX, l.hiX, rootLo[0], rootHi[0]) && inside(z, l.loZ, l.hiZ, rootLo[1], rootHi[1])) {
            EXPECT_EQ(found, -2) << "two leaves hold " << x << "," << z;
            found = l.hasPoints ? l.index : -1;
        }
    }
    return found;
}

TEST(PregenSpawnCells, LookupMatchesBruteForceOverAllLeaves) {
    const std::vector<PregenSpawnPoint> points = somePoints(4);
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
        // A fixed seed makes a failure repeatable with the same standard library; the
        // distributions may give other values with another one.
        std::mt19937 rng(seed);
        const PregenCellSpec root = randomTree(rng, 1024, -512.0f, 256.0f, 0, 4);
        const PregenSpawns spawns = parsePregenSpawns(writePregenSpawns(points, root), PregenSpawnKind::Traffic);
        std::int32_t counter = 0;
        std::vector<OracleLeaf> leaves;
        collectLeaves(root, counter, leaves);

        std::vector<std::pair<float, float>> queries;
        // Every multiple of 16 lies on the corner of some deepest cell, so split lines are hit.
        for (float x = -640.0f; x <= 640.0f; x += 16.0f) {
            for (float z = 128.0f; z <= 1408.0f; z += 16.0f) queries.push_back({x, z});
        }
        std::uniform_real_distribution<float> spread(-2000.0f, 2000.0f);
        // Adding 768 centres the random z values on the root, whose z range has its middle there.
        // These points fall mostly between grid lines.
        for (int i = 0; i < 500; ++i) queries.push_back({spread(rng), spread(rng) + 768.0f});

        for (const auto& [x, z] : queries) {
            ASSERT_EQ(findPregenSpawnCell(spawns, x, z), bruteForceCell(leaves, root, x, z))
                << "seed " << seed << " at " << x << "," << z;
        }
    }
}

TEST(PregenSpawnCells, SplitLinesGoToTheLowerSide) {
    PregenCellSpec root = pregenSplitCell(100, 0.0f, 0.0f);
    for (std::uint16_t i = 0; i < 4; ++i) root.children[i].points = {i};
    const PregenSpawns spawns = parsePregenSpawns(writePregenSpawns(somePoints(4), root), PregenSpawnKind::Traffic);
    // Cells 1-4 are children 0-3; the split is at 50 on both axes.
    const struct {
        float x, z;
        std::int32_t cell;
    } cases[] = {
        {50.0f, 50.0f, 1}, {std::nextafter(50.0f, 100.0f), 50.0f, 2}, {50.0f, std::nextafter(50.0f, 100.0f), 3},
        {51.0f, 51.0f, 4}, {-1000.0f, 1000.0f, 3},                  {1000.0f, -1000.0f, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(findPregenSpawnCell(spawns, c.x, c.z), c.cell) << c.x << "," << c.z;
}

TEST(PregenSpawnCells, HandBuiltLinksThatGoNowhereGiveNoCell) {
    // Trees a caller assembled by hand: links back up the tree or past its end end the search.
    PregenSpawns spawns;
    spawns.cells.resize(2);
    // The points list stays empty, so the final expectation of 1 rests on the cell having an
    // index, not on that index naming a real point.
    spawns.cells[1].pointIndices = {0};
    // The position and the square are the same in each round, so the same quadrant is picked. Both
    // the link 7 and the link -1 must still end the search, although they sit in different slots:
    // one bad link spoils the cell even when it is not the one picked.
    for (const std::array<std::int32_t, 4> links : {std::array<std::int32_t, 4>{0, 0, 0, 0},
                                                    std::array<std::int32_t, 4>{1, 1, 1, 7},
                                                    std::array<std::int32_t, 4>{1, -1, 1, 1}}) {
        spawns.cells[0].children = links;
        EXPECT_EQ(findPregenSpawnCell(spawns, 10.0f, 10.0f), -1);
    }
    spawns.cells[0].children = {1, 1, 1, 1};
    EXPECT_EQ(findPregenSpawnCell(spawns, 10.0f, 10.0f), 1);
}

}  // namespace
