/*
 * Writes models with collision items to bytes, reads them back with parseModel, and checks that
 * the result equals the input or that one exact error text comes out. Small builders make an item
 * that parses. The table-driven tests then change the item or the writer's options, so the
 * expected text points at one cause. An empty error string means the file has to parse. Many cases
 * sit on both sides of a limit, so a check that is off by one breaks a test.
 */
#include "assets/model.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/model_writer.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace vorel::testsupport;
using vorel::assets::CollisionItem;
using vorel::assets::CollisionNode;
using vorel::assets::CollisionTriangle;
using vorel::assets::FloorCell;
using vorel::assets::Model;
using vorel::assets::parseModel;

// The other members keep their defaults, so an expected error can't come from nodes or meshes.
Model withItems(std::vector<CollisionItem> items) {
    Model model;
    model.collisionItems = std::move(items);
    return model;
}

std::vector<CollisionItem> itemsOf(const Bytes& file) { return parseModel(file).collisionItems; }

// Corners are indexes into a vertex list the caller supplies and aren't checked here. The three
// extra bytes differ, so a swapped order shows up in a comparison.
CollisionTriangle triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    CollisionTriangle t;
    t.normal = {0, 1, 0};
    t.distance = 2.5f;
    t.corners = {a, b, c};
    t.surface = 0x24;
    t.surfaceExtra = {7, 8, 9};
    return t;
}

// Two triangles over four vertices, one leaf node over both.
CollisionItem smallItem() {
    CollisionItem item;
    item.name = "small";
    // Three floats per vertex, so 3 is the highest valid corner and 4 the first that fails.
    item.vertices = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
    item.triangles = {triangle(0, 1, 2), triangle(0, 2, 3)};
    // The word is 2 << 1 | 1 = 5: bit 0 marks a leaf, the next four bits hold the count 2, and the
    // first index above them is 0.
    item.nodes = {CollisionNode{{0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, 2 << 1 | 1}};
    return item;
}

// A root with 15 children that are empty leaves, then plain empty leaves up to `count`.
std::vector<CollisionNode> flatNodes(std::size_t count) {
    // Needs a count of at least 1, and at least 16 for the root's links to hold, since its
    // children are nodes 1 to 15. The 3-node case below has fewer, but there the block size is
    // refused first.
    std::vector<CollisionNode> nodes(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The running centre makes the records differ, so blocks joined in the wrong order would
        // show.
        nodes[i].centre = {static_cast<float>(i), 0, 0};
        nodes[i].word = 1;
    }
    // 1 << 5 | 15 << 1 = 62: bit 0 clear for an inner node, 15 children (the most that four bits
    // hold), starting at node 1.
    nodes[0].word = 1u << 5 | 15u << 1;
    return nodes;
}

TEST(ModelCollision, ItemsAndFloorGraphsRoundTrip) {
    CollisionItem withGraph = gridCollision(4, 3, true);
    // Word 0 has to be the real cell count, 4 * 3 * 2 = 24. The odd values behind it have to come
    // back unchanged.
    withGraph.floorGraph->header = {24, 0xDEADBEEF, 0, 0xFFFFFFFF, 5, 6};  // words 1-5 unchecked
    const Model model = withItems({smallItem(), withGraph, gridCollision(2, 2, false)});
    const Model parsed = parseModel(modelFile(model));
    EXPECT_EQ(modelDifference(parsed, model), "");
    const FloorCell& cell = parsed.collisionItems[1].floorGraph->cells[3];
    EXPECT_TRUE(cell.inItem);
    EXPECT_EQ(cell.triangle, 3u);
    EXPECT_EQ(cell.neighbours[0], 2u);
    EXPECT_EQ(parsed.collisionItems[0].triangles[1].surface, 0x24);
    EXPECT_EQ(parsed.collisionItems[0].triangles[1].surfaceExtra, (std::array<std::uint8_t, 3>{7, 8, 9}));
}

TEST(ModelCollision, SectionWithoutItems) {
    // Boxes only; a non-zero item count without the items word reads nothing.
    Model model;
    model.collisionBoxes.resize(1);
    model.collisionBoxes[0].name = "only";
    ModelFileOptions options;
    // itemsFollow isn't set here, so the count of 4 has to stay without effect.
    options.itemCount = 4;
    EXPECT_EQ(modelDifference(parseModel(modelFile(model, options)), model), "");

    // Items announced with a count of 0: the empty item table is still taken.
    options.itemsFollow = true;
    options.itemCount = 0;
    ModelBlocks blocks = modelBlocks(model, options);
    // The one block in this pool is the item table, so clearing the pool further down removes just
    // that.
    ASSERT_EQ(blocks.extra.size(), 1u);
    EXPECT_EQ(modelDifference(parseModel(pooledFile(blocks)), model), "");
    blocks.extra.clear();
    EXPECT_EQ(errorText([&] { parseModel(pooledFile(blocks)); }), "pool exhausted");
}

// A node record takes 28 bytes and a triangle record 32. One block is taken for each started 1024
// records, so 1025 nodes need two, and the summed size is then compared with count times record
// size.
TEST(ModelCollision, NodeAndTriangleDataComeIn1024RecordBlocks) {
    struct Case {
        std::size_t nodes;
        std::vector<std::size_t> nodeBlocks;
        const char* error;
    };
    // Split 512 and 512, 1024 nodes give one taken block of 14336 bytes where 28672 are due. With
    // 1025 nodes in a single block the size is right, yet the second take finds nothing.
    const Case cases[] = {
        {1024, {28 * 1024}, ""},
        {1025, {28 * 1024, 28}, ""},
        {1025, {100, 28 * 1025 - 100}, ""},  // only the sum matters
        {1025, {28 * 1025, 0}, ""},
        {1024, {28 * 512, 28 * 512}, "collision node size mismatch"},  // one block taken, one left over
        {1025, {28 * 1025}, "pool exhausted"},
        {3, {28 * 3 + 4}, "collision node size mismatch"},
    };
    for (const Case& c : cases) {
        CollisionItem item = smallItem();
        item.nodes = flatNodes(c.nodes);
        ModelFileOptions options;
        options.items[0].nodeBlocks = c.nodeBlocks;
        const Bytes file = modelFile(withItems({item}), options);
        EXPECT_EQ(errorText([&] { parseModel(file); }), c.error) << c.nodes << " nodes in " << c.nodeBlocks.size();
        // A 100-byte first block ends 16 bytes into the fourth node, so this also proves that a
        // record may straddle two blocks.
        if (*c.error == 0) {
            EXPECT_EQ(itemDifference(itemsOf(file)[0], item), "");
        }
    }

    // 1025 triangles in two blocks.
    CollisionItem item = gridCollision(1, 1, false);
    // The grid's own triangles stay in front and copies fill up the rest. The split below puts one
    // record in the first block and 1024 in the second, so the first needn't be full.
    item.triangles.resize(1025, triangle(0, 1, 3));
    // An empty leaf as the sole node: the tree is accepted although it covers no triangle.
    item.nodes = {CollisionNode{{}, {}, 1}};
    ModelFileOptions options;
    options.items[0].triangleBlocks = std::vector<std::size_t>{32, 32 * 1024};
    const Bytes file = modelFile(withItems({item}), options);
    EXPECT_EQ(itemDifference(itemsOf(file).at(0), item), "");
}

TEST(ModelCollision, ItemWithoutTrianglesTakesOnlyAVertexBlock) {
    CollisionItem item;
    item.name = "empty";
    // The normal item behind the empty one tests the block count: a triangle or node block taken
    // for the empty item would be one that smallItem needs.
    Model model = withItems({item, smallItem()});
    EXPECT_EQ(modelDifference(parseModel(modelFile(model)), model), "");

    // A triangle needs vertices: an empty vertex block (V = 0) fails it.
    CollisionItem bare = smallItem();
    bare.vertices.clear();
    EXPECT_EQ(errorText([&] { parseModel(modelFile(withItems({bare}))); }), "collision vertex index out of range");
}

TEST(ModelCollision, ItemFaults) {
    struct Case {
        const char* what;
        std::function<void(CollisionItem&, CollisionItemOptions&)> change;
        const char* error;
    };
    // Sizes follow from smallItem: two triangles are 64 bytes, so a count of 3 wants 96 and a
    // 65-byte block is one too long. One node is 28 bytes, and 13 is no multiple of the 12 bytes a
    // vertex takes.
    const Case cases[] = {
        {"triangle count above the data", [](CollisionItem&, CollisionItemOptions& o) { o.triangleCount = 3; },
         "collision triangle size mismatch"},
        {"triangle block one byte long",
         [](CollisionItem&, CollisionItemOptions& o) { o.triangleBlocks = std::vector<std::size_t>{65}; },
         "collision triangle size mismatch"},
        {"node block one byte short",
         [](CollisionItem&, CollisionItemOptions& o) { o.nodeBlocks = std::vector<std::size_t>{27}; },
         "collision node size mismatch"},
        {"vertex block of 13 bytes", [](CollisionItem&, CollisionItemOptions& o) { o.vertexBlock = Bytes(13, 0); },
         "collision vertex size mismatch"},
        {"corner equal to the vertex count", [](CollisionItem& i, CollisionItemOptions&) { i.triangles[1].corners[2] = 4; },
         "collision vertex index out of range"},
        {"floor header of 23 bytes", [](CollisionItem&, CollisionItemOptions& o) { o.floorHeader = Bytes(23, 0); },
         "model block too small: floor graph header"},
        {"floor header of 25 bytes",
         [](CollisionItem& i, CollisionItemOptions& o) {
             Bytes header(25, 0);
             // A header of zeros would announce 0 cells and fail on the cell size, so byte 0 gets
             // the real count of 2. The 25th byte is then ignored.
             header[0] = static_cast<std::uint8_t>(i.floorGraph->cells.size());
             o.floorHeader = header;
         },
         ""},
        {"cell count above the cells", [](CollisionItem& i, CollisionItemOptions&) { i.floorGraph->header[0] = 3; },
         "floor graph cell size mismatch"},
        {"floor triangles of 33 bytes", [](CollisionItem&, CollisionItemOptions& o) { o.floorTriangles = Bytes(33, 0); },
         "floor graph triangle size mismatch"},
        {"floor vertices of 13 bytes", [](CollisionItem&, CollisionItemOptions& o) { o.floorVertices = Bytes(13, 0); },
         "floor graph vertex size mismatch"},
        {"floor corner equal to the floor vertex count",
         [](CollisionItem& i, CollisionItemOptions&) { i.floorGraph->triangles[0].corners[0] = 3; },
         "collision vertex index out of range"},
        {"discarded blocks and their contents",
         [](CollisionItem&, CollisionItemOptions& o) { o.discarded = Bytes(300, 0x00); },
         ""},
    };
    for (const Case& c : cases) {
        // Cell 0 is item triangle 1, cell 1 floor triangle 0; the floor graph has three
        // vertices of its own.
        CollisionItem item = smallItem();
        // The cells name each other as neighbour 0 and have border marks on the other edges. With
        // three floor vertices against four item vertices, a floor corner of 3 fails only if it is
        // checked against the floor's own list.
        item.floorGraph = floorGraph({FloorCell{true, 1, 0, 0, {1, 0xFFFD, 0xFFFF}}, FloorCell{false, 0, 0, 0, {0, 0xFFFE, 0xFFFF}}},
                                     {triangle(0, 1, 2)}, {0, 0, 0, 1, 0, 0, 0, 0, 1});
        CollisionItemOptions options;
        // Runs once the floor graph is in place, because several cases write through
        // item.floorGraph, and before the options are copied into fileOptions.
        c.change(item, options);
        ModelFileOptions fileOptions;
        fileOptions.items[0] = options;
        EXPECT_EQ(errorText([&] { parseModel(modelFile(withItems({item}), fileOptions)); }), c.error) << c.what;
    }

    // An item table too short for the announced count.
    ModelFileOptions options;
    options.itemCount = 2;
    EXPECT_EQ(errorText([&] { parseModel(modelFile(withItems({smallItem()}), options)); }),
              "model block too small: collision items");
}

TEST(ModelCollision, FloorCellsReferToTheirOwnTriangleList) {
    // Two item triangles, three floor triangles. A cell word of 2k + 1 names item
    // triangle k, 2k floor triangle k; k equal to that list's count fails.
    struct Case {
        std::uint32_t word;
        const char* error;
    };
    // The item list has two entries and the floor list three, so k = 2 fails as word 5 but passes
    // as word 4. A check against the wrong list would get one of them wrong. The word of all ones
    // asks for item triangle 0x7FFFFFFF.
    const Case cases[] = {
        {2 * 1 + 1, ""}, {2 * 2 + 1, "floor graph triangle index out of range"},
        {2 * 2, ""},     {2 * 3, "floor graph triangle index out of range"},
        {0, ""},         {0xFFFFFFFF, "floor graph triangle index out of range"},
    };
    for (const Case& c : cases) {
        CollisionItem item = smallItem();
        // Word 5 becomes inItem = true with triangle 2. The edge flags and the tag are there to
        // come back untouched.
        FloorCell cell{(c.word & 1) != 0, c.word >> 1, 0x7E, 0x1234, {0xFFFF, 0xFFFF, 0xFFFF}};
        item.floorGraph = floorGraph({cell}, {triangle(0, 1, 2), triangle(0, 1, 2), triangle(2, 1, 0)},
                                     {0, 0, 0, 1, 0, 0, 0, 0, 1});
        const Bytes file = modelFile(withItems({item}));
        EXPECT_EQ(errorText([&] { parseModel(file); }), c.error) << c.word;
        if (*c.error == 0) {
            const FloorCell got = itemsOf(file)[0].floorGraph->cells[0];
            EXPECT_EQ(got.inItem, (c.word & 1) != 0);
            EXPECT_EQ(got.triangle, c.word >> 1);
            EXPECT_EQ(got.edgeFlags, 0x7E);
            EXPECT_EQ(got.tag, 0x1234);
        }
    }
}

TEST(ModelCollision, FloorNeighboursStayInsideTheGraph) {
    // Three cells: a neighbour is a cell below 3 or one of the border marks 0xFFFD-0xFFFF.
    const struct {
        std::uint16_t neighbour;
        const char* error;
    } cases[] = {
        {0, ""}, {2, ""}, {0xFFFD, ""}, {0xFFFE, ""}, {0xFFFF, ""},
        {3, "floor graph neighbour out of range"}, {0xFFFC, "floor graph neighbour out of range"},
        {0x8000, "floor graph neighbour out of range"},
    };
    for (const auto& c : cases) {
        CollisionItem item = smallItem();
        // Eight of the nine links stay border marks, so the one changed below is the sole possible
        // fault. It sits in the last cell, where a check that stops early would miss it.
        std::vector<FloorCell> cells(3, FloorCell{true, 0, 0, 0, {0xFFFF, 0xFFFF, 0xFFFF}});
        cells[2].neighbours[1] = c.neighbour;
        item.floorGraph = floorGraph(cells, {}, {});
        EXPECT_EQ(errorText([&] { parseModel(modelFile(withItems({item}))); }), c.error) << c.neighbour;
    }
}

TEST(ModelCollision, BoxTreeLinksStayInsideTheItem) {
    // Words: bit 0 leaf, bits 1-4 count, bits 5-31 first index.
    auto leaf = [](std::uint32_t first, std::uint32_t count) { return first << 5 | count << 1 | 1; };
    auto inner = [](std::uint32_t first, std::uint32_t count) { return first << 5 | count << 1; };
    struct Case {
        const char* what;
        std::vector<std::uint32_t> words;
        const char* error;
    };
    // A count of 0 makes the first index irrelevant. Leaf ranges count for unreached nodes too:
    // node 1 with leaf(2, 1) fails though the root is itself a leaf. In the shared case nodes 1
    // and 2 both lead to node 3; that is no cycle, but a node may have one parent at most.
    const Case cases[] = {
        {"leaf over both triangles", {leaf(0, 2)}, ""},
        {"root with two leaves", {inner(1, 2), leaf(0, 1), leaf(1, 1)}, ""},
        {"empty leaf with a wild first index", {inner(1, 1), leaf(0x7FFFFFF, 0)}, ""},
        {"empty inner node with a wild first index", {inner(0x7FFFFFF, 0)}, ""},
        {"leaf past the triangles", {leaf(1, 2)}, "collision node triangles out of range"},
        {"unreached leaf past the triangles", {leaf(0, 1), leaf(2, 1)}, "collision node triangles out of range"},
        {"children past the nodes", {inner(1, 2), leaf(0, 1)}, "collision node children out of range"},
        {"huge first index", {inner(0x7FFFFFF, 15)}, "collision node children out of range"},
        {"root as its own child", {inner(0, 1)}, "collision node reached twice"},
        {"cycle below the root", {inner(1, 1), inner(2, 1), inner(1, 1)}, "collision node reached twice"},
        {"shared child", {inner(1, 2), inner(3, 1), inner(3, 1), leaf(0, 2)}, "collision node reached twice"},
    };
    for (const Case& c : cases) {
        CollisionItem item = smallItem();
        item.nodes.assign(c.words.size(), CollisionNode{});
        // Boxes stay zero-sized, so the results rest on the words alone.
        for (std::size_t i = 0; i < c.words.size(); ++i) item.nodes[i].word = c.words[i];
        EXPECT_EQ(errorText([&] { parseModel(modelFile(withItems({item}))); }), c.error) << c.what;
    }

    // A chain of single children: as deep as the walks may go, and one deeper.
    for (const std::uint32_t depth : {vorel::assets::kCollisionTreeMaxDepth, vorel::assets::kCollisionTreeMaxDepth + 1}) {
        CollisionItem item = smallItem();
        item.nodes.assign(depth, CollisionNode{});
        // i + 1 < depth leaves out the last node, which becomes the leaf that ends the chain.
        for (std::uint32_t i = 0; i + 1 < depth; ++i) item.nodes[i].word = inner(i + 1, 1);
        item.nodes.back().word = leaf(0, 2);
        EXPECT_EQ(errorText([&] { parseModel(modelFile(withItems({item}))); }),
                  depth > vorel::assets::kCollisionTreeMaxDepth ? "collision node tree too deep" : "")
            << depth;
    }
}

TEST(ModelCollision, GridFixtureTreeCoversEveryTriangleOnce) {
    // The writer's box tree, walked here: each triangle in exactly one reached leaf and
    // inside that leaf's box.
    const CollisionItem item = itemsOf(modelFile(withItems({gridCollision(13, 7, true)}))).at(0);
    std::vector<int> seen(item.triangles.size(), 0);
    // Node indexes still to visit, starting at the root. The loop ends because parseModel refuses
    // a tree that reaches a node twice.
    std::vector<std::uint32_t> pending{0};
    while (!pending.empty()) {
        const CollisionNode node = item.nodes.at(pending.back());
        pending.pop_back();
        const std::uint32_t first = node.word >> 5;
        const std::uint32_t count = (node.word >> 1) & 15;
        for (std::uint32_t i = first; i < first + count; ++i) {
            // The same index range means child nodes in an inner node and triangles in a leaf.
            if (!(node.word & 1)) {
                pending.push_back(i);
                continue;
            }
            ++seen.at(i);
            for (std::uint32_t corner : item.triangles[i].corners) {
                for (std::size_t k = 0; k < 3; ++k) {
                    // Vertices are a flat float list, so corner 2 starts at element 6. There is no
                    // tolerance: a corner on the box face may not exceed the half extent by even a
                    // rounding step.
                    EXPECT_LE(std::abs(item.vertices[3 * corner + k] - node.centre[k]), node.halfExtent[k]);
                }
            }
        }
    }
    // 0 means no reached leaf holds the triangle, 2 or more that it was counted more than once.
    for (std::size_t t = 0; t < seen.size(); ++t) EXPECT_EQ(seen[t], 1) << t;
}

}  // namespace
