/*
 * Turns the collision section of a model into checked `CollisionItem` values. `readCollision`
 * drives the work: it takes the item table, then the small blocks of all items, then the large
 * geometry blocks item by item, and the cursor hands blocks out strictly in file order, so the
 * order of the calls is the format. Vertices are decoded before triangles, and triangles before
 * the floor graph and box tree, because each stage checks its indices against the list decoded
 * before it. A bad size or index throws, and `items` receives the results after the last item has
 * passed.
 */
#include "assets/model_collision.hpp"

#include <memory>
#include <stdexcept>
#include <utility>

namespace vorel::assets {

namespace {

using Bytes = std::vector<std::uint8_t>;
using detail::ByteRange;

// Takes a std::string, so a literal is copied into a temporary before the exception is built from
// it.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// Node and triangle data come in blocks of at most 1024 records each. One block is read in
// place; several are joined into `joined`, which must outlive the returned range.
ByteRange concatenated(detail::ModelReader& reader, std::uint32_t records, std::unique_ptr<Bytes>& joined) {
    // Rounds up in 64 bits, so a count near the 32-bit limit cannot wrap to a small block number.
    // For example, 2500 records give 3523 / 1024 = 3 blocks.
    const std::uint64_t blocks = (std::uint64_t{records} + 1023) / 1024;
    // With no records no block is taken from the reader. The returned range has a null `bytes`
    // pointer but size 0, so its bounds check throws before the pointer is used.
    if (blocks == 0) return {};
    const ByteRange first = reader.range();
    if (blocks == 1) return first;
    joined = std::make_unique<Bytes>(first.copy());
    for (std::uint64_t b = 1; b < blocks; ++b) {
        const ByteRange block = reader.range();
        if (block.size == 0) continue;
        const auto begin = block.bytes->begin() + static_cast<std::ptrdiff_t>(block.offset);
        joined->insert(joined->end(), begin, begin + static_cast<std::ptrdiff_t>(block.size));
    }
    // The range is built after the last insert, so it holds the final size. It points at the
    // heap-held vector, whose address does not change if the owning pointer is moved.
    return ByteRange{joined.get(), 0, joined->size()};
}

// Trailing bytes short of a whole float would be dropped by the division; the callers' blocks have
// already been checked to be multiples of 12.
std::vector<float> readFloats(const ByteRange& bytes) {
    std::vector<float> out(bytes.size / 4);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = bytes.f32(4 * i);
    return out;
}

// Any corner outside `vertexCount` makes the whole read throw, so the vertices have to be decoded
// first to supply the count.
std::vector<CollisionTriangle> readTriangles(const ByteRange& bytes, std::uint64_t vertexCount) {
    std::vector<CollisionTriangle> out(bytes.size / 32);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = detail::readTriangle(bytes, 32 * i, vertexCount);
    return out;
}

// Keeps one item's raw blocks together while they are checked and decoded. `nodes` and `triangles`
// may point into the two joined buffers, so the struct has to live until the last read from them.
struct ItemBlocks {
    std::unique_ptr<Bytes> joinedNodes;
    std::unique_ptr<Bytes> joinedTriangles;
    ByteRange nodes;
    ByteRange triangles;
    ByteRange vertices;
    bool hasFloorGraph = false;
    ByteRange floorHeader;
    ByteRange floorCells;
    ByteRange floorTriangles;
    ByteRange floorVertices;
};

// The collision walks follow the box tree's links blindly, so the reader makes sure every
// link stays inside its list and that the nodes reached from the root form a tree of
// bounded depth: a shared child or a cycle would make a walk repeat or never end.
void checkBoxTree(const CollisionItem& item) {
    const std::uint64_t nodeCount = item.nodes.size();
    // Every node is checked here, even one the root does not reach. This pass must come before the
    // walk below, which indexes `seen` and `item.nodes` without a bounds check. For example, word
    // 71 is a leaf with count 3 and first index 2, so it needs at least 5 triangles.
    for (const CollisionNode& node : item.nodes) {
        const std::uint64_t count = (node.word >> 1) & 15;
        const std::uint64_t first = node.word >> 5;
        // An empty range touches nothing, so its first index may hold any value.
        if (count == 0) continue;
        if (node.word & 1) {
            if (first + count > item.triangles.size()) fail("collision node triangles out of range");
        } else if (first + count > nodeCount) {
            fail("collision node children out of range");
        }
    }
    if (nodeCount == 0) return;
    std::vector<bool> seen(nodeCount, false);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pending{{0, 1}};  // node, depth
    // Nodes are marked when they are queued, the root included, so a link back to node 0 or a node
    // naming itself fails at once. It also bounds the loop: each node is queued at most once.
    seen[0] = true;
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        // The root has depth 1, so a node at depth 256 passes and one at depth 257 fails.
        if (depth > kCollisionTreeMaxDepth) fail("collision node tree too deep");
        const std::uint32_t word = item.nodes[index].word;
        if (word & 1) continue;
        const std::uint32_t first = word >> 5;
        const std::uint32_t count = (word >> 1) & 15;
        for (std::uint32_t c = first; c < first + count; ++c) {
            if (seen[c]) fail("collision node reached twice");
            seen[c] = true;
            pending.emplace_back(c, depth + 1);
        }
    }
}

// Expects the block sizes to have been checked by `readCollision`: the cell count comes from the
// header, and the 16-byte match there keeps `resize` in proportion to the data actually present.
FloorGraph readFloorGraph(const ItemBlocks& blocks, std::uint64_t itemTriangles) {
    FloorGraph graph;
    for (std::size_t i = 0; i < 6; ++i) graph.header[i] = blocks.floorHeader.u32(4 * i);
    graph.vertices = readFloats(blocks.floorVertices);
    // Must be read before the cells, because a cell that does not refer to the item is checked
    // against this list's length.
    graph.triangles = readTriangles(blocks.floorTriangles, graph.vertices.size() / 3);
    const std::uint64_t cellCount = graph.header[0];
    graph.cells.resize(cellCount);
    for (std::uint64_t c = 0; c < cellCount; ++c) {
        const std::uint64_t at = 16 * c;
        FloorCell& cell = graph.cells[c];
        const std::uint32_t word = blocks.floorCells.u32(at);
        cell.inItem = (word & 1) != 0;
        // The low bit picks the list and the rest is the index: word 13 means triangle 6 of the
        // item, word 12 means triangle 6 of the graph's own list.
        cell.triangle = word >> 1;
        cell.edgeFlags = blocks.floorCells.u16(at + 6);
        cell.tag = blocks.floorCells.u16(at + 8);
        for (std::size_t k = 0; k < 3; ++k) cell.neighbours[k] = blocks.floorCells.u16(at + 10 + 2 * k);
        if (cell.triangle >= (cell.inItem ? itemTriangles : graph.triangles.size())) {
            fail("floor graph triangle index out of range");
        }
    }
    // The floor walkers step from cell to cell through these links; 0xFFFD to 0xFFFF mark
    // a border edge.
    for (const FloorCell& cell : graph.cells) {
        for (const std::uint16_t neighbour : cell.neighbours) {
            if (neighbour < 0xFFFD && neighbour >= cellCount) fail("floor graph neighbour out of range");
        }
    }
    return graph;
}

}  // namespace

namespace detail {

std::vector<std::uint8_t> ByteRange::copy() const {
    if (size == 0) return {};
    const auto begin = bytes->begin() + static_cast<std::ptrdiff_t>(offset);
    return std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(size));
}

ByteRange ModelReader::range() {
    const Block* block = cursor_.next();
    // An absent block becomes an empty range that still points at the file bytes, so callers need
    // no null check.
    if (block == nullptr) return ByteRange{&bytes_, 0, 0};
    return ByteRange{&bytes_, block->offset, block->size};
}

void ModelReader::finish() const {
    if (!cursor_.exhausted()) throw std::runtime_error("unconsumed model blocks");
}

CollisionTriangle readTriangle(const ByteRange& bytes, std::uint64_t offset, std::uint64_t vertexCount) {
    CollisionTriangle triangle;
    for (std::size_t i = 0; i < 3; ++i) triangle.normal[i] = bytes.f32(offset + 4 * i);
    triangle.distance = bytes.f32(offset + 12);
    for (std::size_t i = 0; i < 3; ++i) {
        triangle.corners[i] = bytes.u32(offset + 16 + 4 * i);
        if (triangle.corners[i] >= vertexCount) fail("collision vertex index out of range");
    }
    const std::uint32_t surface = bytes.u32(offset + 28);
    triangle.surface = static_cast<std::uint8_t>(surface);
    // Splits the word from the low byte up: 0x04030201 gives surface 1 and extras 2, 3 and 4.
    for (std::size_t i = 0; i < 3; ++i) triangle.surfaceExtra[i] = static_cast<std::uint8_t>(surface >> (8 * (i + 1)));
    return triangle;
}

void readCollision(ModelReader& reader, std::uint32_t count, std::vector<CollisionItem>& items) {
    reader.push(Pool::Extra);
    const ByteRange table = reader.range();
    // Checked in 64 bits before `count` sizes any allocation, so a huge count fails here instead
    // of reserving memory. A longer table is accepted.
    if (table.size < 44ull * count) fail("model block too small: collision items");

    // Items are built in a local list, so a parse failure halfway leaves the caller's `items` as
    // it was.
    std::vector<CollisionItem> read(count);
    // These blocks are stored for all items before the first item's geometry, which is why this
    // loop cannot be merged with the next one.
    for (CollisionItem& item : read) {
        item.name = cString(reader.copy());
        item.extraBlock1 = reader.copy();
        item.extraBlock2 = reader.copy();
        // The next two blocks are taken and dropped. Without these calls every later read would
        // receive the wrong block.
        reader.range();
        reader.range();
    }

    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = 44 * i;
        const std::uint32_t nodeCount = table.u32(at + 16);
        const std::uint32_t triangleCount = table.u32(at + 20);
        // Declared inside the loop so that joined buffers stay alive for this item's decoding and
        // are freed before the next item.
        ItemBlocks blocks;
        blocks.hasFloorGraph = table.u32(at + 40) != 0;
        blocks.nodes = concatenated(reader, nodeCount, blocks.joinedNodes);
        blocks.triangles = concatenated(reader, triangleCount, blocks.joinedTriangles);
        blocks.vertices = reader.range();
        if (blocks.hasFloorGraph) {
            blocks.floorHeader = reader.range();
            blocks.floorCells = reader.range();
            blocks.floorTriangles = reader.range();
            blocks.floorVertices = reader.range();
        }

        // The joined size must match the count exactly: 1500 nodes arrive in two blocks that total
        // 42000 bytes. Passing this check also bounds the `resize` of the node list below.
        if (blocks.nodes.size != 28ull * nodeCount) fail("collision node size mismatch");
        if (blocks.triangles.size != 32ull * triangleCount) fail("collision triangle size mismatch");
        // No vertex count is compared here; the count is derived from the block size, at 12 bytes
        // per vertex.
        if (blocks.vertices.size % 12 != 0) fail("collision vertex size mismatch");
        if (blocks.hasFloorGraph) {
            if (blocks.floorHeader.size < 24) fail("model block too small: floor graph header");
            if (blocks.floorCells.size != 16ull * blocks.floorHeader.u32(0)) fail("floor graph cell size mismatch");
            if (blocks.floorTriangles.size % 32 != 0) fail("floor graph triangle size mismatch");
            if (blocks.floorVertices.size % 12 != 0) fail("floor graph vertex size mismatch");
        }

        CollisionItem& item = read[i];
        item.vertices = readFloats(blocks.vertices);
        item.nodes.resize(nodeCount);
        for (std::uint64_t n = 0; n < nodeCount; ++n) {
            const std::uint64_t node = 28 * n;
            CollisionNode& out = item.nodes[n];
            for (std::size_t k = 0; k < 3; ++k) {
                out.centre[k] = blocks.nodes.f32(node + 4 * k);
                out.halfExtent[k] = blocks.nodes.f32(node + 12 + 4 * k);
            }
            out.word = blocks.nodes.u32(node + 24);
        }
        // Three floats make one vertex, so 36 floats allow corner indices 0 to 11.
        item.triangles = readTriangles(blocks.triangles, item.vertices.size() / 3);
        if (blocks.hasFloorGraph) item.floorGraph = readFloorGraph(blocks, item.triangles.size());
        // Has to run last, since it compares leaf ranges with the triangles and inner ranges with
        // the nodes.
        checkBoxTree(item);
    }
    reader.pop();

    for (CollisionItem& item : read) items.push_back(std::move(item));
}

}  // namespace detail

}  // namespace vorel::assets
