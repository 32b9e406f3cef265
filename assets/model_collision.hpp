#pragma once

#include "assets/archive.hpp"
#include "assets/pooled.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorel::assets {

// One collision triangle as stored: 32 bytes, fields in file order.
struct CollisionTriangle {
    std::array<float, 3> normal{};
    // The plane distance as stored; the collision world recomputes it after moving the item.
    float distance = 0;
    std::array<std::uint32_t, 3> corners{};  // each below the owning vertex list's count
    std::uint8_t surface = 0;
    std::array<std::uint8_t, 3> surfaceExtra{};
};

// One box of an item's box tree. In `word`, bit 0 marks a leaf, bits 1-4 hold a count and
// bits 5-31 the first index: of child nodes for an inner node, of triangles for a leaf.
// The reader guarantees every such range lies inside its list and that the nodes reached
// from node 0 form a tree of bounded depth.
struct CollisionNode {
    std::array<float, 3> centre{};
    std::array<float, 3> halfExtent{};
    std::uint32_t word = 0;
};

// One floor triangle cell. `triangle` indexes the item's triangles when `inItem` is set and
// the floor graph's own triangles otherwise. A neighbour is a cell number below the cell
// count, or 0xFFFD, 0xFFFE or 0xFFFF for an edge on the border.
struct FloorCell {
    bool inItem = false;
    std::uint32_t triangle = 0;
    std::uint16_t edgeFlags = 0;
    std::uint16_t tag = 0;
    std::array<std::uint16_t, 3> neighbours{};
};

struct FloorGraph {
    std::array<std::uint32_t, 6> header{};  // word 0 is the cell count; the rest as stored
    std::vector<FloorCell> cells;
    std::vector<CollisionTriangle> triangles;
    std::vector<float> vertices;  // three per vertex
};

struct CollisionItem {
    std::string name;
    std::vector<float> vertices;  // three per vertex (x, y, z)
    std::vector<CollisionTriangle> triangles;
    std::vector<CollisionNode> nodes;  // node 0 is the root
    std::vector<std::uint8_t> extraBlock1;
    std::vector<std::uint8_t> extraBlock2;
    std::optional<FloorGraph> floorGraph;
};

// The deepest box tree the reader accepts, counting the root as depth 1; collision walks
// may recurse this far.
inline constexpr std::uint32_t kCollisionTreeMaxDepth = 256;

namespace detail {

// A block of a model in place: its bytes are the file's own, read through the shared
// bounded readers; a read past the block fails even where the file goes on.
struct ByteRange {
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;

    std::uint32_t u32(std::uint64_t at) const {
        if (at > size || size - at < 4) throw std::runtime_error("u32 read out of bounds");
        return readU32(*bytes, offset + at);
    }
    std::uint16_t u16(std::uint64_t at) const {
        if (at > size || size - at < 2) throw std::runtime_error("u16 read out of bounds");
        return readU16(*bytes, offset + at);
    }
    float f32(std::uint64_t at) const { return std::bit_cast<float>(u32(at)); }
    std::vector<std::uint8_t> copy() const;
};

// The model's pool cursor over its bytes. Large blocks (vertex, index and collision data)
// are read in place instead of being copied out first.
class ModelReader {
public:
    explicit ModelReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes), cursor_(bytes) {}

    void push(Pool pool) { cursor_.push(pool); }
    void pop() { cursor_.pop(); }
    // The next block of the current pool; empty for a size-0 block.
    ByteRange range();
    std::vector<std::uint8_t> copy() { return range().copy(); }
    // Fails with "unconsumed model blocks" when any block was left untaken.
    void finish() const;

private:
    const std::vector<std::uint8_t>& bytes_;
    PoolCursor cursor_;
};

// Reads `count` collision items from pool -14 of a model and appends them to `items`.
// With a count of 0 it still takes the (empty) item table.
void readCollision(ModelReader& reader, std::uint32_t count, std::vector<CollisionItem>& items);

// The 32-byte triangle at `offset`; every corner must be below `vertexCount`.
CollisionTriangle readTriangle(const ByteRange& bytes, std::uint64_t offset, std::uint64_t vertexCount);

}  // namespace detail

}  // namespace vorel::assets
