/*
 * Decodes a model from its bytes into nodes, meshes, collision shapes, parts and extra names, and
 * throws when a size, index or table check fails. Blocks are taken in file order, and counts and
 * flags in earlier blocks say which ones follow, so even blocks that are not kept must be read to
 * stay in step. Part tables are read early and held until the part section, which comes after
 * collision. Each part's material is read before its vertex buffer, because the material bytes
 * decide the vertex layout. Joint slots are finally translated to skeleton joints through the bone
 * batches.
 */
#include "assets/model.hpp"

#include "assets/archive.hpp"
#include "assets/pooled.hpp"

#include <bit>
#include <stdexcept>

namespace vorel::assets {

namespace {

using Bytes = std::vector<std::uint8_t>;
using detail::ByteRange;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// Only a lower bound: a larger block passes. The 64-bit size lets callers multiply a 32-bit count
// by a record size without wrapping.
void need(const Bytes& block, std::uint64_t size, const char* name) {
    if (block.size() < size) fail(std::string("model block too small: ") + name);
}

float readF32(const Bytes& bytes, std::uint64_t offset) { return std::bit_cast<float>(readU32(bytes, offset)); }

std::array<float, 3> readVec3(const Bytes& bytes, std::uint64_t offset) {
    return {readF32(bytes, offset), readF32(bytes, offset + 4), readF32(bytes, offset + 8)};
}

std::array<float, 16> readMatrix(const Bytes& bytes, std::uint64_t offset) {
    std::array<float, 16> m{};
    for (std::size_t i = 0; i < 16; ++i) m[i] = readF32(bytes, offset + 4 * i);
    return m;
}

struct VertexBufferHeader {
    std::uint32_t vertexCount = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t stride = 0;
    std::uint32_t batchCount = 0;
    std::uint32_t positionSets = 0;
    bool morePositionSets = false;
    std::array<float, 4> uvScales{};
};

// Fields are packed in a fixed order and present only when their flag is set, so `at` advances
// past each field that exists. The caller must have checked the stride and block size against the
// same flags.
void readVertices(const VertexBufferHeader& header, const ByteRange& block, std::uint32_t flags, ModelPart& part) {
    part.vertices.resize(header.vertexCount);
    for (std::uint64_t v = 0; v < header.vertexCount; ++v) {
        Vertex& out = part.vertices[v];
        std::uint64_t at = v * header.stride;
        out.position = {block.f32(at), block.f32(at + 4), block.f32(at + 8)};
        at += 12;
        if (flags & kVertexUv0) {
            out.uv0 = {static_cast<std::int16_t>(block.u16(at)) * header.uvScales[0],
                       static_cast<std::int16_t>(block.u16(at + 2)) * header.uvScales[1]};
            at += 4;
        }
        if (flags & kVertexUv1) {
            out.uv1 = {static_cast<std::int16_t>(block.u16(at)) * header.uvScales[2],
                       static_cast<std::int16_t>(block.u16(at + 2)) * header.uvScales[3]};
            at += 4;
        }
        if (flags & kVertexNormal) {
            const std::uint32_t word = block.u32(at);
            for (int i = 0; i < 3; ++i) {
                // Each byte is signed, so 127 gives 1.0 and 0x81 gives -1.0, while 0x80 falls
                // slightly below -1.
                out.normal[i] = static_cast<std::int8_t>(word >> (8 * i)) / 127.0f;
            }
            at += 4;
        }
        if (flags & kVertexColour) {
            out.colour = block.u32(at);
            at += 4;
        }
        if (flags & kVertexSkin) {
            const std::uint32_t weights = block.u32(at);
            const std::uint32_t joints = block.u32(at + 4);
            for (int i = 0; i < 4; ++i) {
                out.weights[i] = static_cast<std::uint8_t>(weights >> (8 * i));
                out.joints[i] = static_cast<std::uint8_t>(joints >> (8 * i));
            }
        }
    }
}

// Each 272-byte record is 16 bytes of counts followed by room for 256 palette bytes. An empty
// block gives no batches whatever the count says; otherwise the size must match exactly.
std::vector<BoneBatch> readBoneBatches(const ByteRange& block, std::uint32_t count) {
    std::vector<BoneBatch> batches;
    if (block.size == 0) return batches;
    if (block.size != std::uint64_t{count} * 272) fail("bone batch block size mismatch");
    batches.reserve(count);
    for (std::uint64_t b = 0; b < count; ++b) {
        const std::uint64_t at = 272 * b;
        BoneBatch batch;
        batch.triangleCount = block.u32(at);
        const std::uint32_t paletteSize = block.u32(at + 4);
        batch.firstVertex = block.u32(at + 8);
        batch.vertexCount = block.u32(at + 12);
        // Keeps the copy below inside its own record, since 16 + 256 is the full 272 bytes.
        if (paletteSize > 256) fail("bone palette too large");
        const auto palette = block.bytes->begin() + static_cast<std::ptrdiff_t>(block.offset + at + 16);
        batch.palette.assign(palette, palette + paletteSize);
        batches.push_back(std::move(batch));
    }
    return batches;
}

// Each batch turns the joint slots of the vertices its triangles use into skeleton joint
// numbers. A vertex shared by two batches must come out the same from both, or it would
// be skinned differently depending on which triangle draws it.
void resolveBoneBatches(ModelPart& part) {
    if (part.boneBatches.empty()) return;
    // Results are collected aside because a vertex shared by two batches must still show its
    // original slots to the second one. Overwriting it at once would look up a joint number as if
    // it were a slot.
    std::vector<bool> resolved(part.vertices.size(), false);
    std::vector<std::array<std::uint8_t, 4>> result(part.vertices.size());
    std::uint64_t begin = 0;
    for (const BoneBatch& batch : part.boneBatches) {
        // Batches take consecutive runs of the index list: triangle counts 2 and 5 cover indices 0
        // to 5 and 6 to 20. Triangles left over after the last batch are not an error.
        const std::uint64_t end = begin + 3 * std::uint64_t{batch.triangleCount};
        if (end > part.indices.size()) fail("bone batches cover more triangles than the part");
        for (std::uint64_t i = begin; i < end; ++i) {
            const std::uint32_t e = part.indices[i];
            // The first test keeps the unsigned subtraction from wrapping for indices below the
            // range.
            if (e < batch.firstVertex || e - batch.firstVertex >= batch.vertexCount) {
                fail("vertex outside its bone batch range");
            }
            const Vertex& vertex = part.vertices[e];
            std::array<std::uint8_t, 4> joints{};
            for (std::size_t j = 0; j < 4; ++j) {
                // An influence without weight gets joint 0 and its slot goes unchecked, so a
                // leftover slot number cannot cause a failure or a false mismatch.
                if (vertex.weights[j] == 0) continue;
                if (vertex.joints[j] >= batch.palette.size()) fail("skin index outside bone palette");
                joints[j] = batch.palette[vertex.joints[j]];
            }
            if (resolved[e] && result[e] != joints) fail("vertex resolves to different joints in two bone batches");
            result[e] = joints;
            resolved[e] = true;
        }
        begin = end;
    }
    for (std::size_t e = 0; e < part.vertices.size(); ++e) {
        // A vertex that no batch triangle uses keeps the slots it was read with.
        if (resolved[e]) part.vertices[e].joints = result[e];
    }
}

// Needs part.material to be loaded, since the layout comes from it. The indices are range-checked
// and the vertices decoded before resolveBoneBatches(), which looks up vertices by index without
// checking again.
void readVertexBuffer(detail::ModelReader& reader, ModelPart& part) {
    const Bytes headerBlock = reader.copy();
    need(headerBlock, 120, "vertex buffer header");
    VertexBufferHeader header;
    header.vertexCount = readU16(headerBlock, 2);
    header.indexCount = readU32(headerBlock, 4);
    header.stride = readU16(headerBlock, 26);
    header.batchCount = readU32(headerBlock, 32);
    const bool hasBatches = readU32(headerBlock, 36) != 0;
    header.positionSets = readU32(headerBlock, 64);
    header.morePositionSets = readU32(headerBlock, 68) != 0;
    const bool hasTrailing = readU32(headerBlock, 72) != 0;
    for (std::size_t i = 0; i < 4; ++i) header.uvScales[i] = readF32(headerBlock, 80 + 4 * i);

    const ByteRange batchBlock = hasBatches ? reader.range() : ByteRange{};
    const ByteRange indexBlock = reader.range();
    const ByteRange vertexBlock = reader.range();
    if (hasTrailing) reader.range();

    part.vertexFlags = vertexFlags(part.material);
    // The material bytes that choose the fields must also explain the stored stride, or fields
    // after the position would be read from the wrong place.
    if (header.stride != vertexStride(part.vertexFlags)) fail("vertex stride disagrees with material");

    // The further position sets are counted with the file's unsigned 32-bit arithmetic, so a
    // set count of 0 asks for an impossible size; 64-bit products keep that from wrapping.
    std::uint64_t vertexBytes = std::uint64_t{header.vertexCount} * header.stride;
    if (header.morePositionSets) {
        // Three sets of 100 vertices add 2 * 100 * 12 = 2400 bytes. They count towards the size
        // check, but readVertices() reads only the interleaved vertices before them.
        vertexBytes += std::uint64_t{header.positionSets - 1u} * header.vertexCount * 12;
    }
    if (vertexBlock.size != vertexBytes) fail("vertex block size mismatch");
    // Indices take two bytes each and the block is padded to a multiple of four: 3 indices fill 6
    // bytes and need (3 + 1) / 2 * 4 = 8.
    if (header.indexCount % 3 != 0 || indexBlock.size != (std::uint64_t{header.indexCount} + 1) / 2 * 4) {
        fail("index block size mismatch");
    }

    part.indices.resize(header.indexCount);
    for (std::uint64_t i = 0; i < header.indexCount; ++i) {
        const std::uint16_t index = indexBlock.u16(2 * i);
        if (index >= header.vertexCount) fail("vertex index out of range");
        part.indices[i] = index;
    }
    part.boneBatches = readBoneBatches(batchBlock, header.batchCount);
    readVertices(header, vertexBlock, part.vertexFlags, part);
    resolveBoneBatches(part);
}

void applyOffset(const std::array<float, 3>& offset, ModelPart& part) {
    for (Vertex& vertex : part.vertices) {
        for (std::size_t i = 0; i < 3; ++i) vertex.position[i] += offset[i];
    }
    for (std::size_t i = 0; i < 3; ++i) part.centre[i] += offset[i];
}

// Indexed by material byte 1 minus 9, for values 9 to 23. The entries are positions in kBaseFlags.
constexpr std::array<std::uint8_t, 15> kBaseByByte1 = {0, 11, 11, 3, 3, 11, 4, 11, 3, 3, 11, 6, 8, 9, 10};
// Indexed by material byte 2. A 0 here is not used as a position: vertexFlags() then decides by
// byte 3.
constexpr std::array<std::uint8_t, 15> kBaseByByte2 = {0, 1, 1, 0, 1, 11, 11, 11, 11, 1, 11, 11, 11, 0, 11};
constexpr std::array<std::uint32_t, 12> kBaseFlags = {0x0080, 0x0040, 0x00C0, 0x0080, 0x0000, 0x0040,
                                                      0x0000, 0x0040, 0x0000, 0x0000, 0x0000, 0x0B00};
constexpr std::array<std::uint32_t, 4> kSkinFlags = {0x00, 0x02, 0x01, 0x03};

}  // namespace

// Byte 1 picks the route to the base flags: up to 8, byte 2 selects them; above that, byte 1 does.
// Skin, texture coordinate and colour flags are added on top. Bytes up to index 10 are read, hence
// the minimum of 11.
std::uint32_t vertexFlags(std::span<const std::uint8_t> m) {
    if (m.size() < 11) fail("material too short for vertex flags");
    std::uint32_t base = 0;
    if (m[1] <= 8) {
        if (m[2] > 14) fail("material byte 2 outside table");
        const std::uint8_t index = kBaseByByte2[m[2]];
        if (index == 0) {
            base = (m[3] == 5 || m[3] == 6 || m[3] == 7) ? 0x00C0 : 0x0080;
        } else {
            if (index >= kBaseFlags.size()) fail("vertex base index outside table");
            base = kBaseFlags[index];
        }
    } else {
        if (m[1] > 23) fail("material byte 1 outside table");
        const std::uint8_t index = kBaseByByte1[m[1] - 9];
        if (index >= kBaseFlags.size()) fail("vertex base index outside table");
        base = kBaseFlags[index];
    }
    std::uint32_t flags = base | kSkinFlags[m[0] & 3];
    const std::uint32_t uvSets = m[10] & 7;
    if (uvSets == 1) flags |= kVertexUv0;
    if (uvSets >= 2) flags |= kVertexUv0 | kVertexUv1;
    const std::uint8_t lighting = m[2] > 15 ? 15 : m[2];
    // Bit 6 is also what asks for the vertex colour stage in materialState(). Lighting 1 and 4 or
    // texture 7 bring the colour field in without it.
    if ((m[10] & 0x40) || lighting == 1 || lighting == 4 || m[3] == 7) flags |= kVertexColour;
    return flags;
}

// Must add up the same fields that readVertices() walks: normal, colour and one texture coordinate
// give 12 + 4 + 4 + 4 = 24, and skin data makes it 32.
std::uint32_t vertexStride(std::uint32_t flags) {
    if (flags & kVertexUnsupported) fail("unsupported vertex flag 1");
    std::uint32_t stride = 12;
    if (flags & kVertexUv0) stride += 4;
    if (flags & kVertexUv1) stride += 4;
    if (flags & kVertexNormal) stride += 4;
    if (flags & kVertexColour) stride += 4;
    if (flags & kVertexSkin) stride += 8;
    return stride;
}

// Gives the identity when the node has no stored matrix, either because its index is past the list
// or because the matrix's last element is zero.
std::array<float, 16> nodeDrawMatrix(const Model& model, std::size_t node) {
    // A NaN in the last element also counts as a stored matrix.
    if (node < model.nodeMatrices.size() && !(model.nodeMatrices[node][15] == 0.0f)) return model.nodeMatrices[node];
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Model parseModel(const std::vector<std::uint8_t>& bytes) {
    detail::ModelReader reader(bytes);
    Model model;

    reader.push(Pool::Main);
    const Bytes header = reader.copy();
    need(header, 36, "model");
    const std::uint32_t nodeCount = readU16(header, 2);
    const std::uint32_t meshCount = readU16(header, 4);
    const std::uint32_t extraNameCount = header[6];
    const bool hasCollision = readU32(header, 28) != 0;
    const bool hasNodeMatrices = readU32(header, 32) != 0;
    model.headerExtra = reader.copy();

    const Bytes nodes = reader.copy();
    need(nodes, 24ull * nodeCount, "nodes");
    model.nodeNames.reserve(nodeCount);
    model.nodeMeshes.reserve(nodeCount);
    model.nodeVectors.reserve(nodeCount);
    for (std::uint64_t n = 0; n < nodeCount; ++n) {
        const std::uint64_t at = 24 * n;
        model.nodeVectors.push_back(readVec3(nodes, at + 4));
        model.nodeMeshes.push_back(static_cast<std::int16_t>(readU16(nodes, at + 16)));
        model.nodeNames.push_back(detail::cString(reader.copy()));
        if (readU32(nodes, at + 20) != 0) reader.range();
    }

    const Bytes meshTable = reader.copy();
    need(meshTable, 36ull * meshCount, "meshes");
    // Counts and tables are held until the part section, because the collision section lies
    // between them and the parts they describe.
    std::vector<std::uint32_t> partCounts(meshCount);
    std::vector<Bytes> partTables(meshCount);
    model.meshes.resize(meshCount);
    for (std::uint64_t i = 0; i < meshCount; ++i) {
        const std::uint64_t at = 36 * i;
        ModelMesh& mesh = model.meshes[i];
        mesh.flags = readU16(meshTable, at);
        mesh.offsetApplied = (mesh.flags & 1) != 0;
        partCounts[i] = meshTable[at + 2];
        mesh.offset = readVec3(meshTable, at + 8);
        mesh.extent = readVec3(meshTable, at + 20);
    }
    for (Bytes& table : partTables) table = reader.copy();
    model.meshExtra = reader.copy();

    if (hasNodeMatrices) {
        const Bytes matrices = reader.copy();
        need(matrices, 64ull * nodeCount, "node matrices");
        model.nodeMatrices.reserve(nodeCount);
        for (std::uint64_t n = 0; n < nodeCount; ++n) model.nodeMatrices.push_back(readMatrix(matrices, 64 * n));
    }
    reader.pop();

    if (hasCollision) {
        reader.push(Pool::Main);
        const Bytes section = reader.copy();
        need(section, 16, "section");
        const std::uint32_t boxCount = readU32(section, 0);
        const std::uint32_t itemCount = readU32(section, 8);
        const bool hasItems = readU32(section, 12) != 0;
        if (boxCount != 0) {
            const Bytes boxes = reader.copy();
            need(boxes, 92ull * boxCount, "collision boxes");
            model.collisionBoxes.reserve(boxCount);
            for (std::uint64_t b = 0; b < boxCount; ++b) {
                const std::uint64_t at = 92 * b;
                CollisionBox box;
                box.name = detail::cString(reader.copy());
                box.centre = readVec3(boxes, at + 4);
                box.halfExtent = readVec3(boxes, at + 16);
                box.matrix = readMatrix(boxes, at + 28);
                model.collisionBoxes.push_back(std::move(box));
            }
        }
        reader.pop();
        if (hasItems) detail::readCollision(reader, itemCount, model.collisionItems);
    }

    reader.push(Pool::Main);
    for (std::size_t i = 0; i < meshCount; ++i) {
        ModelMesh& mesh = model.meshes[i];
        const Bytes& table = partTables[i];
        need(table, 36ull * partCounts[i], "parts");
        mesh.parts.resize(partCounts[i]);
        // A mesh stores all its materials first and all its vertex buffers after them, so two
        // loops are needed and the second finds each material loaded.
        for (std::size_t p = 0; p < mesh.parts.size(); ++p) {
            ModelPart& part = mesh.parts[p];
            part.centre = readVec3(table, 36 * p);
            part.extent = readVec3(table, 36 * p + 12);
            part.material = reader.copy();
            need(part.material, 96, "material");
            part.materialExtra = reader.copy();
            reader.push(Pool::Static);
            part.textureExtra = reader.copy();
            const std::uint32_t textureCount = (part.material[10] >> 3) & 7;
            for (std::uint32_t t = 0; t < textureCount; ++t) {
                const Bytes name = reader.copy();
                // An empty name block is consumed but adds no entry, so `textures` can be shorter
                // than the count in byte 10.
                if (!name.empty()) part.textures.push_back(detail::cString(name));
            }
            reader.pop();
        }
        reader.push(Pool::Extra);
        for (ModelPart& part : mesh.parts) {
            readVertexBuffer(reader, part);
            // Bakes the mesh offset into the positions. `offsetApplied` records this, since adding
            // the offset again would shift the mesh twice.
            if (mesh.offsetApplied) applyOffset(mesh.offset, part);
        }
        reader.pop();
    }
    reader.pop();

    reader.push(Pool::Static);
    reader.range();
    model.extraNames.reserve(extraNameCount);
    for (std::uint32_t n = 0; n < extraNameCount; ++n) {
        // Each extra name is preceded by a block that is not kept; the read before the loop skips
        // one more.
        reader.range();
        model.extraNames.push_back(detail::cString(reader.copy()));
    }
    reader.pop();

    reader.finish();
    return model;
}

}  // namespace vorel::assets
