#pragma once

#include "assets/model_collision.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorel::assets {

// A named collision box of a model's collision section: centre plus or minus half extent on
// each axis, placed by its matrix (column order).
struct CollisionBox {
    std::string name;
    std::array<float, 3> centre{};
    std::array<float, 3> halfExtent{};
    std::array<float, 16> matrix{};
};

// Vertex attribute flags, as `vertexFlags` computes them from a material.
inline constexpr std::uint32_t kVertexUnsupported = 0x01;  // always rejected
inline constexpr std::uint32_t kVertexSkin = 0x02;
inline constexpr std::uint32_t kVertexUv0 = 0x04;
inline constexpr std::uint32_t kVertexUv1 = 0x08;
inline constexpr std::uint32_t kVertexNormal = 0x40;
inline constexpr std::uint32_t kVertexColour = 0x80;

struct Vertex {
    std::array<float, 3> position{};
    std::array<float, 2> uv0{};
    std::array<float, 2> uv1{};
    std::array<float, 3> normal{};
    // The four colour bytes in file order, the first in the low byte; opaque white unless
    // the buffer carries colours.
    std::uint32_t colour = 0xFFFFFFFF;
    std::array<std::uint8_t, 4> weights{};
    // Skeleton joint numbers once the part's bone batches are resolved; palette slots as
    // stored for a vertex that no batch touches.
    std::array<std::uint8_t, 4> joints{};
};

// One skinning batch: a run of the part's triangles and the palette that turns a vertex's
// joint slots into skeleton joint numbers.
struct BoneBatch {
    std::uint32_t triangleCount = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    std::vector<std::uint8_t> palette;  // at most 256 slots
};

struct ModelPart {
    std::uint32_t vertexFlags = 0;
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;  // three per triangle, each below the vertex count
    std::vector<std::string> textures;   // at most 7
    std::vector<std::uint8_t> material;  // the whole material block, at least 96 bytes
    std::vector<std::uint8_t> materialExtra;
    // One 8-byte record per texture; byte 7 of each is the texture's role.
    std::vector<std::uint8_t> textureExtra;
    std::array<float, 3> centre{};
    std::array<float, 3> extent{};
    std::vector<BoneBatch> boneBatches;  // empty for a rigid part
};

struct ModelMesh {
    std::array<float, 3> offset{};
    std::array<float, 3> extent{};
    bool offsetApplied = false;  // bit 0 of `flags`: the offset was added to the positions
    std::uint16_t flags = 0;
    std::vector<ModelPart> parts;
};

struct Model {
    std::vector<CollisionBox> collisionBoxes;
    std::vector<std::string> nodeNames;
    std::vector<std::int32_t> nodeMeshes;  // negative: the node has no mesh
    std::vector<std::array<float, 3>> nodeVectors;
    std::vector<std::uint8_t> meshExtra;
    std::vector<std::array<float, 16>> nodeMatrices;  // one per node, or empty
    std::vector<std::uint8_t> headerExtra;
    std::vector<ModelMesh> meshes;
    std::vector<std::string> extraNames;
    std::vector<CollisionItem> collisionItems;
};

// A whole .bfnmdl model from its decoded bytes; throws on any fault.
Model parseModel(const std::vector<std::uint8_t>& bytes);

// The vertex attribute flags of a part from its material record (bytes 0, 1, 2, 3 and 10
// are read; fails when the record holds fewer than 11 bytes).
std::uint32_t vertexFlags(std::span<const std::uint8_t> material);

// The vertex size in bytes for a flags value (12 to 36); fails for flag 0x01.
std::uint32_t vertexStride(std::uint32_t flags);

// The node's stored matrix when there is one and its last element is not 0, else identity.
std::array<float, 16> nodeDrawMatrix(const Model& model, std::size_t node);

}  // namespace vorel::assets
