/*
 * Turns an in-memory model into a pooled file for tests, and names the first difference between
 * two models. modelBlocks lays the model out as ordered block lists for three pools, and
 * pooledFile puts them in the container; a test can alter blocks between the two steps, or call
 * modelFile to run both. The blocks carry no label, so their order within a list is part of the
 * format. Options replace announced counts or whole blocks without adjusting the rest, which lets
 * a test build inconsistent files. gridCollision and gridPart supply small regular geometry to
 * feed in.
 */
#include "tests/support/model_writer.hpp"

#include "tests/support/pooled_writer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace vorel::testsupport {

namespace {

using assets::Pool;

// Stands in the fields that the model gives no value for. Being non-zero, it shows up if a reader
// takes such a field for a count, a flag or an offset.
constexpr std::uint8_t kFiller = 0xA5;

void putFiller(Bytes& out, std::size_t count) { out.insert(out.end(), count, kFiller); }

Bytes nameBlock(const std::string& name) {
    Bytes out;
    putText(out, name);
    return out;
}

void putVec3(Bytes& out, const std::array<float, 3>& v) {
    for (float f : v) putF32(out, f);
}

void putMatrix(Bytes& out, const std::array<float, 16>& m) {
    for (float f : m) putF32(out, f);
}

// Written from the vertex layout, not taken from the reader.
std::uint32_t strideOf(std::uint32_t flags) {
    // The position takes 12 bytes and is present whatever the flags say. Flags 0xC4 give 12 + 4 +
    // 4 + 4 = 24. The sizes must agree with what writeVertexBuffer emits for the same bits.
    std::uint32_t stride = 12;
    if (flags & 0x04) stride += 4;
    if (flags & 0x08) stride += 4;
    if (flags & 0x40) stride += 4;
    if (flags & 0x80) stride += 4;
    if (flags & 0x02) stride += 8;
    return stride;
}

// Stores the nearest whole number of scale steps: 0.5 at a scale of 1/1024 becomes 512. The
// quotient must fit a signed 16-bit integer, otherwise the narrowing wraps it.
std::uint16_t s16Of(float value, float scale) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value / scale)));
}

// Maps -1..1 to -127..127, so 1 becomes 0x7F and -1 becomes 0x81. A component that is not a
// multiple of 1/127 is rounded and loses its exact value.
std::uint8_t s8Of(float value) { return static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(value * 127))); }

// One record is 32 bytes: normal 12, distance 4, corners 12, surface 1 and extra 3.
// writeCollisionItems passes the same 32 to split, so the two must change together.
void putTriangle(Bytes& out, const assets::CollisionTriangle& t) {
    putVec3(out, t.normal);
    putF32(out, t.distance);
    for (std::uint32_t c : t.corners) putU32(out, c);
    putU8(out, t.surface);
    for (std::uint8_t b : t.surfaceExtra) putU8(out, b);
}

Bytes floatBlock(const std::vector<float>& values) {
    Bytes out;
    for (float f : values) putF32(out, f);
    return out;
}

// Cuts `data` into blocks of the given sizes (zero-padded past its end), or into blocks of
// 1024 records of `record` bytes.
std::vector<Bytes> split(const Bytes& data, std::size_t record, const std::optional<std::vector<std::size_t>>& sizes) {
    std::vector<std::size_t> cuts;
    if (sizes) {
        cuts = *sizes;
    } else {
        // Only the last block may be shorter: 1500 records of 28 bytes give blocks of 28672 and
        // 13328 bytes. Empty data gives no block at all, not an empty one.
        for (std::size_t at = 0; at < data.size(); at += 1024 * record) {
            cuts.push_back(std::min<std::size_t>(1024 * record, data.size() - at));
        }
    }
    std::vector<Bytes> out;
    std::size_t at = 0;
    for (std::size_t size : cuts) {
        // Explicit sizes are obeyed as they stand. Sizes that add up to less than the data drop
        // its tail, and a size past the end leaves zeros.
        Bytes block(size, 0);
        for (std::size_t i = 0; i < size && at + i < data.size(); ++i) block[i] = data[at + i];
        at += size;
        out.push_back(std::move(block));
    }
    return out;
}

// Appends one part's buffer in a fixed order: header, bone batches if announced, indices,
// vertices, then the trailing block if asked for. The header is built from the part and the
// options alone, so replacing a later block leaves its counts untouched.
void writeVertexBuffer(const assets::ModelPart& part, const VertexBufferOptions& o, std::vector<Bytes>& extra) {
    const std::uint32_t flags = part.vertexFlags;
    const std::uint32_t stride = strideOf(flags);
    const std::uint32_t vertexCount = static_cast<std::uint32_t>(part.vertices.size());

    Bytes header;
    putFiller(header, 2);
    putU16(header, vertexCount);
    putU32(header, o.indexCount.value_or(static_cast<std::uint32_t>(part.indices.size())));
    putFiller(header, 18);
    putU16(header, o.stride.value_or(stride));
    putFiller(header, 4);
    putU32(header, o.batchCount.value_or(static_cast<std::uint32_t>(part.boneBatches.size())));
    // The presence flag and the block itself both hang on this one value, so they agree.
    // Overriding batchCount alone changes the number announced but neither adds nor removes the
    // block.
    const bool batches = o.batchBlock.has_value() || !part.boneBatches.empty();
    putU32(header, batches ? 1 : 0);
    putFiller(header, 24);
    putU32(header, o.positionSets);
    putU32(header, o.morePositionSets ? 1 : 0);
    putU32(header, o.trailingBlock ? 1 : 0);
    putFiller(header, 4);
    for (float scale : o.uvScales) putF32(header, scale);
    putFiller(header, 24);
    extra.push_back(header);

    if (batches) {
        Bytes block;
        if (o.batchBlock) {
            block = *o.batchBlock;
        } else {
            for (const assets::BoneBatch& batch : part.boneBatches) {
                const std::size_t start = block.size();
                putU32(block, batch.triangleCount);
                putU32(block, static_cast<std::uint32_t>(batch.palette.size()));
                putU32(block, batch.firstVertex);
                putU32(block, batch.vertexCount);
                putBytes(block, batch.palette);
                // Each batch fills 272 bytes: four words, then the palette, then filler. A 20-byte
                // palette gets 236 filler bytes. The palette must not exceed 256 bytes, because
                // the unsigned subtraction would wrap to a huge count.
                putFiller(block, start + 272 - block.size());
            }
        }
        extra.push_back(block);
    }

    // The block is padded with zeros to a multiple of four bytes, so three indices take 8 bytes
    // instead of 6. The header still announces three.
    Bytes indices;
    for (std::uint16_t index : part.indices) putU16(indices, index);
    while (indices.size() % 4 != 0) putU8(indices, 0);
    extra.push_back(o.indexBlock.value_or(indices));

    // Fields follow the position in the order uv0, uv1, normal, colour, weights and joints. This
    // is not the order of the flag bits: 0x02, the lowest one used, comes last.
    Bytes vertices;
    for (const assets::Vertex& v : part.vertices) {
        putVec3(vertices, v.position);
        if (flags & 0x04) {
            putU16(vertices, s16Of(v.uv0[0], o.uvScales[0]));
            putU16(vertices, s16Of(v.uv0[1], o.uvScales[1]));
        }
        if (flags & 0x08) {
            putU16(vertices, s16Of(v.uv1[0], o.uvScales[2]));
            putU16(vertices, s16Of(v.uv1[1], o.uvScales[3]));
        }
        if (flags & 0x40) {
            for (float n : v.normal) putU8(vertices, s8Of(n));
            // Three normal bytes and one of filler make up the four that strideOf counts for 0x40.
            putU8(vertices, kFiller);
        }
        if (flags & 0x80) putU32(vertices, v.colour);
        if (flags & 0x02) {
            for (std::uint8_t w : v.weights) putU8(vertices, w);
            for (std::uint8_t j : v.joints) putU8(vertices, j);
        }
    }
    // The further position sets come after the whole vertex array, 12 bytes per vertex: three sets
    // of 10 vertices add 2 * 10 * 12 = 240 bytes. A vertexBlock override replaces these as well.
    if (o.morePositionSets && o.positionSets > 1) {
        putFiller(vertices, std::size_t{o.positionSets - 1} * vertexCount * 12);
    }
    extra.push_back(o.vertexBlock.value_or(vertices));

    if (o.trailingBlock) extra.push_back(Bytes(5, kFiller));
}

// Works in three passes because the layout groups blocks by kind: one table covering the items,
// then the names and small blocks of each item, then the geometry of each item.
void writeCollisionItems(const std::vector<assets::CollisionItem>& items, const ModelFileOptions& options,
                         std::vector<Bytes>& extra) {
    // Static, so that optionsOf can return a reference to it for items without options of their
    // own.
    static const CollisionItemOptions kDefault;
    auto optionsOf = [&](std::size_t i) -> const CollisionItemOptions& {
        const auto found = options.items.find(i);
        return found == options.items.end() ? kDefault : found->second;
    };

    Bytes table;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const assets::CollisionItem& item = items[i];
        const CollisionItemOptions& o = optionsOf(i);
        putFiller(table, 16);
        // The overrides change only the announced counts; the node and triangle blocks below still
        // hold what the item lists.
        putU32(table, o.nodeCount.value_or(static_cast<std::uint32_t>(item.nodes.size())));
        putU32(table, o.triangleCount.value_or(static_cast<std::uint32_t>(item.triangles.size())));
        putFiller(table, 16);
        putU32(table, item.floorGraph ? 1 : 0);
    }
    extra.push_back(table);

    for (std::size_t i = 0; i < items.size(); ++i) {
        extra.push_back(nameBlock(items[i].name));
        extra.push_back(items[i].extraBlock1);
        extra.push_back(items[i].extraBlock2);
        // The same bytes are written twice, which makes five blocks per item in this pass.
        extra.push_back(optionsOf(i).discarded);
        extra.push_back(optionsOf(i).discarded);
    }

    for (std::size_t i = 0; i < items.size(); ++i) {
        const assets::CollisionItem& item = items[i];
        const CollisionItemOptions& o = optionsOf(i);
        Bytes nodes;
        for (const assets::CollisionNode& node : item.nodes) {
            putVec3(nodes, node.centre);
            putVec3(nodes, node.halfExtent);
            putU32(nodes, node.word);
        }
        // An item without nodes or triangles adds no block for them unless sizes are given,
        // whereas its vertex block is written even when empty.
        for (Bytes& block : split(nodes, 28, o.nodeBlocks)) extra.push_back(std::move(block));
        Bytes triangles;
        for (const assets::CollisionTriangle& t : item.triangles) putTriangle(triangles, t);
        for (Bytes& block : split(triangles, 32, o.triangleBlocks)) extra.push_back(std::move(block));
        extra.push_back(o.vertexBlock.value_or(floatBlock(item.vertices)));

        // The table holds 0 for such an item, so none of the four floor blocks may follow.
        if (!item.floorGraph) continue;
        const assets::FloorGraph& graph = *item.floorGraph;
        Bytes header;
        for (std::uint32_t word : graph.header) putU32(header, word);
        extra.push_back(o.floorHeader.value_or(header));
        Bytes cells;
        for (const assets::FloorCell& cell : graph.cells) {
            // The low bit tells which triangle list is meant and the index sits above it: triangle
            // 5 with inItem set gives 11, without it 10. The index must stay below 2^31 to survive
            // the shift.
            putU32(cells, cell.triangle << 1 | (cell.inItem ? 1u : 0u));
            putFiller(cells, 2);
            putU16(cells, cell.edgeFlags);
            putU16(cells, cell.tag);
            for (std::uint16_t n : cell.neighbours) putU16(cells, n);
        }
        extra.push_back(o.floorCells.value_or(cells));
        Bytes floorTriangles;
        for (const assets::CollisionTriangle& t : graph.triangles) putTriangle(floorTriangles, t);
        extra.push_back(o.floorTriangles.value_or(floorTriangles));
        extra.push_back(o.floorVertices.value_or(floatBlock(graph.vertices)));
    }
}

}  // namespace

// Starts from zeros and applies the pairs in order, so the later of two pairs for one offset wins.
// An offset outside the record throws.
Bytes materialRecord(std::initializer_list<std::pair<std::size_t, std::uint8_t>> set, std::size_t size) {
    Bytes out(size, 0);
    for (const auto& [at, value] : set) out.at(at) = value;
    return out;
}

// Fills the three lists in a single walk over the model. Main and static blocks are interleaved in
// the code, but only the order within each list reaches the file.
ModelBlocks modelBlocks(const assets::Model& model, const ModelFileOptions& options) {
    ModelBlocks b;
    const std::size_t nodeCount = model.nodeNames.size();
    // By default these flags follow the content; an option can force a section on while it is
    // empty, or off while the model has data. Items are written inside the collision section, so
    // itemsFollow has no effect when hasCollision is false.
    const bool hasItems = options.itemsFollow.value_or(!model.collisionItems.empty());
    const bool hasCollision =
        options.collisionSection.value_or(!model.collisionBoxes.empty() || !model.collisionItems.empty());
    const bool hasMatrices = options.nodeMatrices.value_or(!model.nodeMatrices.empty());

    Bytes header;
    putFiller(header, 2);
    putU16(header, static_cast<std::uint32_t>(nodeCount));
    putU16(header, static_cast<std::uint32_t>(model.meshes.size()));
    putU8(header, static_cast<std::uint32_t>(model.extraNames.size()));
    putFiller(header, 21);
    putU32(header, hasCollision ? 1 : 0);
    putU32(header, hasMatrices ? 1 : 0);
    b.main.push_back(header);
    b.main.push_back(model.headerExtra);

    Bytes nodes;
    for (std::size_t n = 0; n < nodeCount; ++n) {
        putFiller(nodes, 4);
        // nodeNames sets the number of nodes. Shorter nodeVectors and nodeMeshes lists are filled
        // up with a zero vector and mesh -1, which is stored as 0xFFFF.
        putVec3(nodes, n < model.nodeVectors.size() ? model.nodeVectors[n] : std::array<float, 3>{});
        putU16(nodes, static_cast<std::uint16_t>(n < model.nodeMeshes.size() ? model.nodeMeshes[n] : -1));
        putFiller(nodes, 2);
        putU32(nodes, options.nodesWithExtraBlock.count(n) ? 1 : 0);
    }
    b.main.push_back(nodes);
    for (std::size_t n = 0; n < nodeCount; ++n) {
        b.main.push_back(nameBlock(model.nodeNames[n]));
        // This block must follow the node's own name, and exists just for the nodes whose record
        // has the flag set to 1.
        if (options.nodesWithExtraBlock.count(n)) b.main.push_back(Bytes(7, kFiller));
    }

    Bytes meshes;
    for (const assets::ModelMesh& mesh : model.meshes) {
        putU16(meshes, mesh.flags);
        putU8(meshes, static_cast<std::uint32_t>(mesh.parts.size()));
        putFiller(meshes, 5);
        putVec3(meshes, mesh.offset);
        putVec3(meshes, mesh.extent);
        putFiller(meshes, 4);
    }
    b.main.push_back(meshes);
    // One block per mesh, pushed even for a mesh without parts, so that the blocks stay in step
    // with the mesh records.
    for (const assets::ModelMesh& mesh : model.meshes) {
        Bytes parts;
        for (const assets::ModelPart& part : mesh.parts) {
            putVec3(parts, part.centre);
            putVec3(parts, part.extent);
            putFiller(parts, 12);
        }
        b.main.push_back(parts);
    }
    b.main.push_back(model.meshExtra);
    // Forcing the flag on for a model without matrices still writes a block, an empty one, to
    // match the 1 in the header.
    if (hasMatrices) {
        Bytes matrices;
        for (const auto& m : model.nodeMatrices) putMatrix(matrices, m);
        b.main.push_back(matrices);
    }

    if (hasCollision) {
        Bytes section;
        putU32(section, static_cast<std::uint32_t>(model.collisionBoxes.size()));
        putFiller(section, 4);
        // An overridden count leaves the item table at its real length, so the two can be made to
        // disagree.
        putU32(section, options.itemCount.value_or(static_cast<std::uint32_t>(model.collisionItems.size())));
        putU32(section, hasItems ? 1 : 0);
        b.main.push_back(section);
        // Without boxes neither the record block nor any name is written; the zero count above is
        // the only trace of them.
        if (!model.collisionBoxes.empty()) {
            Bytes boxes;
            for (const assets::CollisionBox& box : model.collisionBoxes) {
                putFiller(boxes, 4);
                putVec3(boxes, box.centre);
                putVec3(boxes, box.halfExtent);
                putMatrix(boxes, box.matrix);
            }
            b.main.push_back(boxes);
            for (const assets::CollisionBox& box : model.collisionBoxes) b.main.push_back(nameBlock(box.name));
        }
        // This has to run before the mesh loop, since both append to the extra list and collision
        // blocks come ahead of the vertex buffers there.
        if (hasItems) writeCollisionItems(model.collisionItems, options, b.extra);
    }

    static const VertexBufferOptions kDefaultBuffer;
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        const assets::ModelMesh& mesh = model.meshes[m];
        for (const assets::ModelPart& part : mesh.parts) {
            b.main.push_back(part.material);
            b.main.push_back(part.materialExtra);
            b.statics.push_back(part.textureExtra);
            // The texture count comes from bits 3-5 of material byte 10, not from the list of
            // names. A byte of 0x18 announces 3, so a part with one name gets two empty blocks
            // after it. Surplus names are still written, and a record too short to have byte 10
            // announces none.
            const std::size_t announced = part.material.size() > 10 ? (part.material[10] >> 3) & 7 : 0;
            for (const std::string& name : part.textures) b.statics.push_back(nameBlock(name));
            for (std::size_t t = part.textures.size(); t < announced; ++t) b.statics.push_back({});
        }
        for (std::size_t p = 0; p < mesh.parts.size(); ++p) {
            // Buffer options are keyed by mesh index and part index within that mesh; a part
            // without an entry gets the defaults.
            const auto found = options.buffers.find({m, p});
            writeVertexBuffer(mesh.parts[p], found == options.buffers.end() ? kDefaultBuffer : found->second, b.extra);
        }
    }

    // Written even when there are no extra names. Each extra name then takes two blocks, a
    // two-byte one followed by the text.
    b.statics.push_back(Bytes(3, kFiller));
    for (const std::string& name : model.extraNames) {
        b.statics.push_back(Bytes(2, kFiller));
        b.statics.push_back(nameBlock(name));
    }
    return b;
}

Bytes pooledFile(const ModelBlocks& blocks) {
    PooledWriter writer;
    for (const Bytes& block : blocks.statics) writer.block(Pool::Static, block);
    for (const Bytes& block : blocks.main) writer.block(Pool::Main, block);
    for (const Bytes& block : blocks.extra) writer.block(Pool::Extra, block);
    return writer.finish();
}

Bytes modelFile(const assets::Model& model, const ModelFileOptions& options) {
    return pooledFile(modelBlocks(model, options));
}

assets::FloorGraph floorGraph(std::vector<assets::FloorCell> cells, std::vector<assets::CollisionTriangle> triangles,
                              std::vector<float> vertices) {
    assets::FloorGraph graph;
    // The first word is the cell count, so it must be taken before cells is moved from on the next
    // line.
    graph.header = {static_cast<std::uint32_t>(cells.size()), 0xF1, 0xF2, 0xF3, 0xF4, 0xF5};
    graph.cells = std::move(cells);
    graph.triangles = std::move(triangles);
    graph.vertices = std::move(vertices);
    return graph;
}

// Builds a binary tree of bounding boxes over the triangles in their given order, halving the
// index range until at most 8 remain. With 20 triangles the ranges are 20, then 10 and 10, then
// four of 5, seven nodes in all. An empty list gives no nodes.
std::vector<assets::CollisionNode> boxTree(const std::vector<float>& vertices,
                                           const std::vector<assets::CollisionTriangle>& triangles) {
    std::vector<assets::CollisionNode> nodes(triangles.empty() ? 0 : 1);
    auto build = [&](auto&& self, std::size_t at, std::uint32_t lo, std::uint32_t hi) -> void {
        std::array<float, 3> low{}, high{};
        // Starting from the opposite extremes lets the first corner set both bounds. No range is
        // ever empty here, since only ranges of 9 or more are halved.
        low.fill(std::numeric_limits<float>::max());
        high.fill(std::numeric_limits<float>::lowest());
        for (std::uint32_t t = lo; t < hi; ++t) {
            for (std::uint32_t corner : triangles[t].corners) {
                for (std::size_t k = 0; k < 3; ++k) {
                    low[k] = std::min(low[k], vertices[3 * corner + k]);
                    high[k] = std::max(high[k], vertices[3 * corner + k]);
                }
            }
        }
        for (std::size_t k = 0; k < 3; ++k) {
            nodes[at].centre[k] = (low[k] + high[k]) / 2;
            nodes[at].halfExtent[k] = (high[k] - low[k]) / 2;
        }
        // A leaf packs its first triangle from bit 5 up, its count in bits 1-4 and a 1 in bit 0:
        // triangles 8 to 10 give 8 << 5 | 3 << 1 | 1 = 263. The limit of 8 keeps the count within
        // its four bits.
        if (hi - lo <= 8) {
            nodes[at].word = lo << 5 | (hi - lo) << 1 | 1;
            return;
        }
        // The two children are reserved side by side before either is built, so the parent needs
        // only the first index. For the root that is 1, giving 1 << 5 | 4 = 36 with bit 0 clear.
        // The resize may move the vector, which is why nodes are reached by index and not through
        // a held reference.
        const std::uint32_t first = static_cast<std::uint32_t>(nodes.size());
        nodes.resize(nodes.size() + 2);
        nodes[at].word = first << 5 | 2 << 1;
        const std::uint32_t mid = lo + (hi - lo) / 2;
        self(self, first, lo, mid);
        self(self, first + 1, mid, hi);
    };
    if (!triangles.empty()) build(build, 0, 0, static_cast<std::uint32_t>(triangles.size()));
    return nodes;
}

// Makes a flat grid of unit squares at height 0, each cut along its diagonal into a lower and an
// upper triangle. Square (c, r) owns triangles 2 * (r * columns + c) and the one after it; the
// floor graph relies on that numbering.
assets::CollisionItem gridCollision(std::uint32_t columns, std::uint32_t rows, bool withFloorGraph) {
    assets::CollisionItem item;
    item.name = "grid";
    item.extraBlock1 = {1, 2, 3, 4};
    item.extraBlock2 = {5, 6};
    for (std::uint32_t z = 0; z <= rows; ++z) {
        for (std::uint32_t x = 0; x <= columns; ++x) {
            item.vertices.insert(item.vertices.end(), {static_cast<float>(x), 0.0f, static_cast<float>(z)});
        }
    }
    // Vertices run along x first, with columns + 1 in a row: in a grid of 3 columns, vertex (1, 2)
    // is 2 * 4 + 1 = 9.
    const auto vertex = [&](std::uint32_t x, std::uint32_t z) { return z * (columns + 1) + x; };
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            assets::CollisionTriangle lower;
            lower.normal = {0, 1, 0};
            lower.corners = {vertex(c, r), vertex(c + 1, r), vertex(c + 1, r + 1)};
            lower.surface = static_cast<std::uint8_t>(c % 64);
            lower.surfaceExtra = {1, 2, 3};
            // The copy shares normal and surface with the lower triangle; only the corners differ.
            assets::CollisionTriangle upper = lower;
            upper.corners = {vertex(c, r), vertex(c + 1, r + 1), vertex(c, r + 1)};
            item.triangles.push_back(lower);
            item.triangles.push_back(upper);
        }
    }
    item.nodes = boxTree(item.vertices, item.triangles);
    if (!withFloorGraph) return item;

    // Cell numbers are 16 bits wide and 0xFFFF means no neighbour, so the grid may have at most
    // 32767 squares.
    const auto lowerOf = [&](std::uint32_t c, std::uint32_t r) { return static_cast<std::uint16_t>(2 * (r * columns + c)); };
    std::vector<assets::FloorCell> cells;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            const std::uint16_t lower = lowerOf(c, r);
            const std::uint16_t upper = static_cast<std::uint16_t>(lower + 1);
            assets::FloorCell l;
            // Lower cells have inItem clear and upper cells have it set, so both cases occur in
            // every square. The same index suits either list because the graph below receives a
            // copy of the item's triangles.
            l.inItem = false;
            l.triangle = lower;
            l.edgeFlags = r == 0 ? 0x2 : 0;
            l.tag = lower;
            // Neighbour k lies across the edge from corner k to the next one. In a 2 by 2 grid,
            // lower cell 6 of square (1, 1) has cell 3 across its first edge, nothing beyond the
            // right border and cell 7 across the diagonal.
            l.neighbours = {r > 0 ? static_cast<std::uint16_t>(lowerOf(c, r - 1) + 1) : std::uint16_t{0xFFFF},
                            c + 1 < columns ? static_cast<std::uint16_t>(lowerOf(c + 1, r) + 1) : std::uint16_t{0xFFFF},
                            upper};
            assets::FloorCell u;
            u.inItem = true;
            u.triangle = upper;
            u.tag = upper;
            // The upper cell's edges start with the diagonal, then face the next row and the
            // previous column, where the adjoining cells are lower ones.
            u.neighbours = {lower, r + 1 < rows ? lowerOf(c, r + 1) : std::uint16_t{0xFFFF},
                            c > 0 ? lowerOf(c - 1, r) : std::uint16_t{0xFFFF}};
            // Pushing lower before upper makes each cell's position equal to its triangle index,
            // which the neighbour numbers depend on.
            cells.push_back(l);
            cells.push_back(u);
        }
    }
    item.floorGraph = floorGraph(std::move(cells), item.triangles, item.vertices);
    return item;
}

// Makes the drawable counterpart of gridCollision, with the same vertex order and triangle
// corners. Both counts must be at least 1, since the texture coordinates divide by them.
assets::ModelPart gridPart(std::uint32_t columns, std::uint32_t rows) {
    assets::ModelPart part;
    // Byte 10 is 0x09, which announces one texture, matching the single name below. The vertex
    // flags select uv0, normal and colour, a stride of 24 bytes.
    part.material = materialRecord({{2, 1}, {10, 0x09}});
    part.vertexFlags = 0xC4;
    part.textures = {"grid"};
    part.textureExtra = Bytes(8, 0);
    part.centre = {columns / 2.0f, 0, rows / 2.0f};
    part.extent = {columns / 2.0f, 0, rows / 2.0f};
    for (std::uint32_t z = 0; z <= rows; ++z) {
        for (std::uint32_t x = 0; x <= columns; ++x) {
            assets::Vertex v;
            v.position = {static_cast<float>(x), 0, static_cast<float>(z)};
            // Rounding to multiples of 1/1024 lets the coordinates pass through s16Of without loss
            // at a scale of 1/1024. With 3 columns, x = 1 becomes 341 / 1024 instead of a third.
            v.uv0 = {std::round(1024.0f * x / columns) / 1024, std::round(1024.0f * z / rows) / 1024};
            v.normal = {0, 1, 0};
            // Encodes the grid position so that a misplaced vertex shows: (2, 3) gives 0xFF000203.
            // The pattern repeats after 256 steps along either axis.
            v.colour = 0xFF000000u | (x & 0xFF) << 8 | (z & 0xFF);
            part.vertices.push_back(v);
        }
    }
    // Indices are 16 bits wide, so the grid may have at most 65536 vertices.
    const auto vertex = [&](std::uint32_t x, std::uint32_t z) { return static_cast<std::uint16_t>(z * (columns + 1) + x); };
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            part.indices.insert(part.indices.end(), {vertex(c, r), vertex(c + 1, r), vertex(c + 1, r + 1)});
            part.indices.insert(part.indices.end(), {vertex(c, r), vertex(c + 1, r + 1), vertex(c, r + 1)});
        }
    }
    return part;
}

}  // namespace vorel::testsupport

namespace vorel::testsupport {

namespace {

template <typename T>
bool same(const T& a, const T& b) {
    // Floats are compared by bit pattern: 0 and -0 count as different, while two NaNs with the
    // same bits count as equal, which == would deny.
    if constexpr (std::is_same_v<T, float>) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    } else if constexpr (requires { a.size(); a[0]; }) {
        // Recursing per element brings nested arrays down to the float case, where a plain == on
        // the container would compare by value.
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same(a[i], b[i])) return false;
        }
        return true;
    } else {
        return a == b;
    }
}

bool sameTriangle(const assets::CollisionTriangle& a, const assets::CollisionTriangle& b) {
    return same(a.normal, b.normal) && same(a.distance, b.distance) && a.corners == b.corners &&
           a.surface == b.surface && a.surfaceExtra == b.surfaceExtra;
}

bool sameTriangles(const std::vector<assets::CollisionTriangle>& a, const std::vector<assets::CollisionTriangle>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameTriangle(a[i], b[i])) return false;
    }
    return true;
}

// Returns the name of the first field that differs, or an empty string when none does. The other
// difference functions keep this convention, so callers test for empty and put their own position
// in front.
std::string vertexDifference(const assets::Vertex& a, const assets::Vertex& b) {
    if (!same(a.position, b.position)) return "position";
    if (!same(a.uv0, b.uv0)) return "uv0";
    if (!same(a.uv1, b.uv1)) return "uv1";
    if (!same(a.normal, b.normal)) return "normal";
    if (a.colour != b.colour) return "colour";
    if (a.weights != b.weights) return "weights";
    if (a.joints != b.joints) return "joints";
    return "";
}

std::string partDifference(const assets::ModelPart& a, const assets::ModelPart& b) {
    if (a.vertexFlags != b.vertexFlags) return "vertexFlags";
    // Sizes are compared before the loop because it indexes both lists by the length of the first.
    if (a.vertices.size() != b.vertices.size()) return "vertex count";
    for (std::size_t v = 0; v < a.vertices.size(); ++v) {
        const std::string d = vertexDifference(a.vertices[v], b.vertices[v]);
        if (!d.empty()) return "vertex " + std::to_string(v) + " " + d;
    }
    if (a.indices != b.indices) return "indices";
    if (a.textures != b.textures) return "textures";
    if (a.material != b.material) return "material";
    if (a.materialExtra != b.materialExtra) return "materialExtra";
    if (a.textureExtra != b.textureExtra) return "textureExtra";
    if (!same(a.centre, b.centre)) return "centre";
    if (!same(a.extent, b.extent)) return "extent";
    if (a.boneBatches.size() != b.boneBatches.size()) return "bone batch count";
    for (std::size_t i = 0; i < a.boneBatches.size(); ++i) {
        const assets::BoneBatch& x = a.boneBatches[i];
        const assets::BoneBatch& y = b.boneBatches[i];
        if (x.triangleCount != y.triangleCount || x.firstVertex != y.firstVertex || x.vertexCount != y.vertexCount ||
            x.palette != y.palette) {
            return "bone batch " + std::to_string(i);
        }
    }
    return "";
}

}  // namespace

// Compares the name first, then geometry, the opaque blocks and the floor graph, stopping at the
// first mismatch.
std::string itemDifference(const assets::CollisionItem& a, const assets::CollisionItem& b) {
    if (a.name != b.name) return "name";
    if (!same(a.vertices, b.vertices)) return "vertices";
    if (!sameTriangles(a.triangles, b.triangles)) return "triangles";
    if (a.nodes.size() != b.nodes.size()) return "node count";
    for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        if (!same(a.nodes[i].centre, b.nodes[i].centre) || !same(a.nodes[i].halfExtent, b.nodes[i].halfExtent) ||
            a.nodes[i].word != b.nodes[i].word) {
            return "node " + std::to_string(i);
        }
    }
    if (a.extraBlock1 != b.extraBlock1) return "extraBlock1";
    if (a.extraBlock2 != b.extraBlock2) return "extraBlock2";
    if (a.floorGraph.has_value() != b.floorGraph.has_value()) return "floor graph presence";
    // Presence is already known to be equal, so a missing graph in one item means neither has one,
    // and both can be dereferenced below.
    if (!a.floorGraph) return "";
    const assets::FloorGraph& x = *a.floorGraph;
    const assets::FloorGraph& y = *b.floorGraph;
    if (x.header != y.header) return "floor header";
    if (x.cells.size() != y.cells.size()) return "floor cell count";
    for (std::size_t i = 0; i < x.cells.size(); ++i) {
        const assets::FloorCell& p = x.cells[i];
        const assets::FloorCell& q = y.cells[i];
        if (p.inItem != q.inItem || p.triangle != q.triangle || p.edgeFlags != q.edgeFlags || p.tag != q.tag ||
            p.neighbours != q.neighbours) {
            return "floor cell " + std::to_string(i);
        }
    }
    if (!sameTriangles(x.triangles, y.triangles)) return "floor triangles";
    if (!same(x.vertices, y.vertices)) return "floor vertices";
    return "";
}

// Walks both models in a fixed order and reports one mismatch with its full path, such as "mesh 0
// part 1 vertex 12 uv0". When several things differ, the earliest check decides the text, so a
// changed count hides differences in the entries.
std::string modelDifference(const assets::Model& a, const assets::Model& b) {
    if (a.collisionBoxes.size() != b.collisionBoxes.size()) return "collision box count";
    for (std::size_t i = 0; i < a.collisionBoxes.size(); ++i) {
        const assets::CollisionBox& x = a.collisionBoxes[i];
        const assets::CollisionBox& y = b.collisionBoxes[i];
        if (x.name != y.name || !same(x.centre, y.centre) || !same(x.halfExtent, y.halfExtent) ||
            !same(x.matrix, y.matrix)) {
            return "collision box " + std::to_string(i);
        }
    }
    if (a.nodeNames != b.nodeNames) return "nodeNames";
    if (a.nodeMeshes != b.nodeMeshes) return "nodeMeshes";
    if (!same(a.nodeVectors, b.nodeVectors)) return "nodeVectors";
    if (a.meshExtra != b.meshExtra) return "meshExtra";
    if (!same(a.nodeMatrices, b.nodeMatrices)) return "nodeMatrices";
    if (a.headerExtra != b.headerExtra) return "headerExtra";
    if (a.meshes.size() != b.meshes.size()) return "mesh count";
    for (std::size_t m = 0; m < a.meshes.size(); ++m) {
        const assets::ModelMesh& x = a.meshes[m];
        const assets::ModelMesh& y = b.meshes[m];
        const std::string at = "mesh " + std::to_string(m);
        if (!same(x.offset, y.offset)) return at + " offset";
        if (!same(x.extent, y.extent)) return at + " extent";
        // Both fields report as "flags". modelBlocks writes no field for offsetApplied, so a model
        // that went through a file has it from the reader.
        if (x.offsetApplied != y.offsetApplied || x.flags != y.flags) return at + " flags";
        if (x.parts.size() != y.parts.size()) return at + " part count";
        for (std::size_t p = 0; p < x.parts.size(); ++p) {
            const std::string d = partDifference(x.parts[p], y.parts[p]);
            if (!d.empty()) return at + " part " + std::to_string(p) + " " + d;
        }
    }
    if (a.extraNames != b.extraNames) return "extraNames";
    if (a.collisionItems.size() != b.collisionItems.size()) return "collision item count";
    for (std::size_t i = 0; i < a.collisionItems.size(); ++i) {
        const std::string d = itemDifference(a.collisionItems[i], b.collisionItems[i]);
        if (!d.empty()) return "collision item " + std::to_string(i) + " " + d;
    }
    return "";
}

}  // namespace vorel::testsupport
