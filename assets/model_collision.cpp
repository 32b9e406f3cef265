#include "assets/model_collision.hpp"

#include "assets/archive.hpp"

#include <bit>
#include <stdexcept>
#include <utility>

namespace vorel::assets {

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

float readF32(const Bytes& bytes, std::uint64_t offset) { return std::bit_cast<float>(readU32(bytes, offset)); }

// Node and triangle data come in blocks of at most 1024 records each.
Bytes concatenated(detail::BlockReader& reader, std::uint32_t records) {
    const std::uint64_t blocks = (std::uint64_t{records} + 1023) / 1024;
    if (blocks == 0) return {};
    Bytes out = reader.next();
    for (std::uint64_t b = 1; b < blocks; ++b) {
        const Bytes block = reader.next();
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

std::vector<float> readFloats(const Bytes& bytes) {
    std::vector<float> out(bytes.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = readF32(bytes, 4 * i);
    return out;
}

std::vector<CollisionTriangle> readTriangles(const Bytes& bytes, std::uint64_t vertexCount) {
    std::vector<CollisionTriangle> out(bytes.size() / 32);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = detail::readTriangle(bytes, 32 * i, vertexCount);
    return out;
}

struct ItemBlocks {
    Bytes nodes;
    Bytes triangles;
    Bytes vertices;
    bool hasFloorGraph = false;
    Bytes floorHeader;
    Bytes floorCells;
    Bytes floorTriangles;
    Bytes floorVertices;
};

// The collision walks follow the box tree's links blindly, so the reader makes sure every
// link stays inside its list and that the nodes reached from the root form a tree of
// bounded depth: a shared child or a cycle would make a walk repeat or never end.
void checkBoxTree(const CollisionItem& item) {
    const std::uint64_t nodeCount = item.nodes.size();
    for (const CollisionNode& node : item.nodes) {
        const std::uint64_t count = (node.word >> 1) & 15;
        const std::uint64_t first = node.word >> 5;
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
    seen[0] = true;
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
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

FloorGraph readFloorGraph(const ItemBlocks& blocks, std::uint64_t itemTriangles) {
    FloorGraph graph;
    for (std::size_t i = 0; i < 6; ++i) graph.header[i] = readU32(blocks.floorHeader, 4 * i);
    graph.vertices = readFloats(blocks.floorVertices);
    graph.triangles = readTriangles(blocks.floorTriangles, graph.vertices.size() / 3);
    const std::uint64_t cellCount = graph.header[0];
    graph.cells.resize(cellCount);
    for (std::uint64_t c = 0; c < cellCount; ++c) {
        const std::uint64_t at = 16 * c;
        FloorCell& cell = graph.cells[c];
        const std::uint32_t word = readU32(blocks.floorCells, at);
        cell.inItem = (word & 1) != 0;
        cell.triangle = word >> 1;
        cell.edgeFlags = readU16(blocks.floorCells, at + 6);
        cell.tag = readU16(blocks.floorCells, at + 8);
        for (std::size_t k = 0; k < 3; ++k) cell.neighbours[k] = readU16(blocks.floorCells, at + 10 + 2 * k);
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

CollisionTriangle readTriangle(const std::vector<std::uint8_t>& bytes, std::uint64_t offset,
                               std::uint64_t vertexCount) {
    CollisionTriangle triangle;
    for (std::size_t i = 0; i < 3; ++i) triangle.normal[i] = readF32(bytes, offset + 4 * i);
    triangle.distance = readF32(bytes, offset + 12);
    for (std::size_t i = 0; i < 3; ++i) {
        triangle.corners[i] = readU32(bytes, offset + 16 + 4 * i);
        if (triangle.corners[i] >= vertexCount) fail("collision vertex index out of range");
    }
    const std::uint32_t surface = readU32(bytes, offset + 28);
    triangle.surface = static_cast<std::uint8_t>(surface);
    for (std::size_t i = 0; i < 3; ++i) triangle.surfaceExtra[i] = static_cast<std::uint8_t>(surface >> (8 * (i + 1)));
    return triangle;
}

void readCollision(BlockReader& reader, std::uint32_t count, std::vector<CollisionItem>& items) {
    reader.push(Pool::Extra);
    const Bytes table = reader.next();
    if (table.size() < 44ull * count) fail("model block too small: collision items");

    std::vector<CollisionItem> read(count);
    for (CollisionItem& item : read) {
        item.name = cString(reader.next());
        item.extraBlock1 = reader.next();
        item.extraBlock2 = reader.next();
        reader.next();
        reader.next();
    }

    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = 44 * i;
        const std::uint32_t nodeCount = readU32(table, at + 16);
        const std::uint32_t triangleCount = readU32(table, at + 20);
        ItemBlocks blocks;
        blocks.hasFloorGraph = readU32(table, at + 40) != 0;
        blocks.nodes = concatenated(reader, nodeCount);
        blocks.triangles = concatenated(reader, triangleCount);
        blocks.vertices = reader.next();
        if (blocks.hasFloorGraph) {
            blocks.floorHeader = reader.next();
            blocks.floorCells = reader.next();
            blocks.floorTriangles = reader.next();
            blocks.floorVertices = reader.next();
        }

        if (blocks.nodes.size() != 28ull * nodeCount) fail("collision node size mismatch");
        if (blocks.triangles.size() != 32ull * triangleCount) fail("collision triangle size mismatch");
        if (blocks.vertices.size() % 12 != 0) fail("collision vertex size mismatch");
        if (blocks.hasFloorGraph) {
            if (blocks.floorHeader.size() < 24) fail("model block too small: floor graph header");
            if (blocks.floorCells.size() != 16ull * readU32(blocks.floorHeader, 0)) {
                fail("floor graph cell size mismatch");
            }
            if (blocks.floorTriangles.size() % 32 != 0) fail("floor graph triangle size mismatch");
            if (blocks.floorVertices.size() % 12 != 0) fail("floor graph vertex size mismatch");
        }

        CollisionItem& item = read[i];
        item.vertices = readFloats(blocks.vertices);
        item.nodes.resize(nodeCount);
        for (std::uint64_t n = 0; n < nodeCount; ++n) {
            const std::uint64_t node = 28 * n;
            CollisionNode& out = item.nodes[n];
            for (std::size_t k = 0; k < 3; ++k) {
                out.centre[k] = readF32(blocks.nodes, node + 4 * k);
                out.halfExtent[k] = readF32(blocks.nodes, node + 12 + 4 * k);
            }
            out.word = readU32(blocks.nodes, node + 24);
        }
        item.triangles = readTriangles(blocks.triangles, item.vertices.size() / 3);
        if (blocks.hasFloorGraph) item.floorGraph = readFloorGraph(blocks, item.triangles.size());
        checkBoxTree(item);
    }
    reader.pop();

    for (CollisionItem& item : read) items.push_back(std::move(item));
}

}  // namespace detail

}  // namespace vorel::assets
