#pragma once
// What the particle system hands the renderer each frame: batches of textured quads.
#include <array>
#include <cstdint>
#include <vector>

namespace vorel::runtime {

// The particle program's 24-byte vertex: position, uv, then colour as red, green, blue, alpha.
struct ParticleVertex {
    std::array<float, 3> position{};
    std::array<float, 2> uv{};
    std::array<std::uint8_t, 4> colour{};
};
static_assert(sizeof(ParticleVertex) == 24, "the particle program reads 24-byte vertices");

struct ParticleBatch {
    std::int32_t texture = -1;       // index into the renderer's texture names
    std::int32_t blend = 0;          // 0 alpha, 1 additive, 2 reverse-subtractive, 3 multiplicative
    bool alphaTest = false;
    float alphaReference = 0.0f;     // 0-255 units
    std::vector<ParticleVertex> vertices;  // four per quad, in corner order 0, 1, 2, 3
};

}  // namespace vorel::runtime
