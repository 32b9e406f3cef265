#pragma once

#include "assets/model.hpp"
#include "tests/support/bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

// A material record: `size` zero bytes with the listed (offset, value) bytes set.
Bytes materialRecord(std::initializer_list<std::pair<std::size_t, std::uint8_t>> set = {}, std::size_t size = 96);

// How one part's vertex buffer is written, beyond what the part's values say.
struct VertexBufferOptions {
    std::optional<std::uint32_t> stride;      // header stride; default from the part's vertexFlags
    std::optional<std::uint32_t> indexCount;  // header index count; default the number of indices
    std::optional<Bytes> indexBlock;          // replaces the written index block
    std::optional<Bytes> vertexBlock;         // replaces the written vertex block
    // uv = stored s16 x scale; the writer stores round(uv / scale).
    std::array<float, 4> uvScales{1.0f / 1024, 1.0f / 1024, 1.0f / 1024, 1.0f / 1024};
    std::uint32_t positionSets = 1;       // header word 64
    bool morePositionSets = false;        // header word 68; adds (sets - 1) x V x 12 bytes of filler
    bool trailingBlock = false;           // header word 72 and one discarded block
    std::optional<std::uint32_t> batchCount;  // header word 32; default the number of batches
    std::optional<Bytes> batchBlock;          // replaces the bone batch block (and sets word 36)
};

// How one collision item is written, beyond its values.
struct CollisionItemOptions {
    std::optional<std::uint32_t> nodeCount;      // item record word 16; default the node count
    std::optional<std::uint32_t> triangleCount;  // item record word 20; default the triangle count
    // Byte sizes of the node (triangle) data blocks, cut from the data in order and padded
    // with zeros when they ask for more; default 1024 records per block.
    std::optional<std::vector<std::size_t>> nodeBlocks;
    std::optional<std::vector<std::size_t>> triangleBlocks;
    std::optional<Bytes> vertexBlock;
    std::optional<Bytes> floorHeader;
    std::optional<Bytes> floorCells;
    std::optional<Bytes> floorTriangles;
    std::optional<Bytes> floorVertices;
    Bytes discarded{0xA5, 0xA5, 0xA5};  // content of the two discarded blocks
};

struct ModelFileOptions {
    std::map<std::pair<std::size_t, std::size_t>, VertexBufferOptions> buffers;  // by (mesh, part)
    std::map<std::size_t, CollisionItemOptions> items;                           // by item
    std::set<std::size_t> nodesWithExtraBlock;  // node word 20 set, one filler block after the name
    std::optional<bool> nodeMatrices;           // header word 32; default: the model has matrices
    std::optional<bool> collisionSection;       // header word 28; default: boxes or items exist
    std::optional<std::uint32_t> itemCount;     // section word 8; default the number of items
    std::optional<bool> itemsFollow;            // section word 12; default: items exist
};

// Each pool's blocks in the order the reader takes them.
struct ModelBlocks {
    std::vector<Bytes> statics;  // pool -16
    std::vector<Bytes> main;     // pool -15
    std::vector<Bytes> extra;    // pool -14
};

// The blocks of a .bfnmdl holding the given model. Vertices are written as stored in the
// file: positions and part centres before the mesh offset, joints as palette slots; the
// attributes written follow each part's vertexFlags. Names end with a 0 byte; a material
// announcing more texture names than the part has gets size-0 name blocks for the rest.
// Bytes the reader does not interpret are filled with 0xA5.
ModelBlocks modelBlocks(const assets::Model& model, const ModelFileOptions& options = {});
Bytes pooledFile(const ModelBlocks& blocks);
Bytes modelFile(const assets::Model& model, const ModelFileOptions& options = {});

// A floor graph whose header word 0 is the cell count and words 1-5 are 0xF1 ... 0xF5.
assets::FloorGraph floorGraph(std::vector<assets::FloorCell> cells, std::vector<assets::CollisionTriangle> triangles,
                              std::vector<float> vertices);

// A box tree over the triangles (leaves of up to 8 triangles, two children per inner node,
// root first) with each box around its triangles' corners.
std::vector<assets::CollisionNode> boxTree(const std::vector<float>& vertices,
                                           const std::vector<assets::CollisionTriangle>& triangles);

// A flat grid of columns x rows unit squares in the x-z plane, two triangles per square:
// square (c, r) gives triangle 2 x (r x columns + c) with corners (c, r), (c+1, r),
// (c+1, r+1) and triangle 2 x (r x columns + c) + 1 with corners (c, r), (c+1, r+1),
// (c, r+1), where (x, z) is vertex z x (columns + 1) + x. With a floor graph, cell k is
// triangle k: odd cells in the item's own lists, even cells in the graph's copy, the
// neighbours across each edge linked and the grid's border marked 0xFFFF.
assets::CollisionItem gridCollision(std::uint32_t columns, std::uint32_t rows, bool withFloorGraph);

// The same grid as a rigid drawable part: position, uv0 (x / columns, z / rows), normal
// (0, 1, 0) and colour; material byte 2 = 1, byte 10 = 0x09 (one uv set, one texture
// "grid"); vertexFlags 0xC4.
assets::ModelPart gridPart(std::uint32_t columns, std::uint32_t rows);

// The first difference between two models (or collision items) as a short description, ""
// when they hold the same values; floats compare bit for bit.
std::string modelDifference(const assets::Model& a, const assets::Model& b);
std::string itemDifference(const assets::CollisionItem& a, const assets::CollisionItem& b);

}  // namespace vorel::testsupport
