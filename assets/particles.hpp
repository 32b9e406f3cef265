#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::assets {

inline constexpr std::size_t kParticleRecordSize = 380;
inline constexpr std::size_t kParticleMaxKeys = 7;

// One point of a key curve: a time in a particle's lifetime and four byte channels.
struct ParticleKey {
    float time = 0.0f;
    std::array<std::uint8_t, 4> values{};
};

// One definition record. A field named rec<N> is the record's value at byte offset N,
// unchanged; what it means is the particle system's business.
struct ParticleDef {
    std::uint32_t textureHash = 0;
    std::int32_t texture = -1;  // last texture whose name hashes to textureHash, -1 when none
    std::uint32_t flags = 0;
    std::uint32_t seed = 0;  // 0 lets the particle system draw one
    std::uint8_t rec373 = 0;
    std::uint8_t rec376 = 0;
    std::uint8_t rec377 = 0;
    std::uint8_t rec374 = 0;
    std::uint8_t rec379 = 0;
    std::uint8_t rec378 = 0;
    float rec40 = 0.0f;
    float rec56 = 0.0f;
    float rec124 = 0.0f;
    float rec128 = 0.0f;
    float rec12 = 0.0f;
    float rec16 = 0.0f;
    float rec28 = 0.0f;
    float rec32 = 0.0f;
    float rec60 = 0.0f;
    float rec36 = 0.0f;
    float rec116 = 0.0f;
    std::array<float, 3> rec0{};
    float rec20 = 0.0f;
    float rec120 = 0.0f;
    float rec24 = 0.0f;
    float rec64 = 0.0f;
    float rec68 = 0.0f;
    float rec72 = 0.0f;
    float rec76 = 0.0f;
    float rec80 = 0.0f;
    std::array<float, 3> rec84{};
    float rec96 = 0.0f;
    float rec100 = 0.0f;
    float rec104 = 0.0f;
    float rec108 = 0.0f;
    float rec112 = 0.0f;
    std::uint8_t rec140 = 0;  // lies inside the first key of keysA
    std::uint8_t rec367 = 0;
    std::uint8_t rec372 = 0;
    std::uint8_t rec375 = 0;
    std::vector<ParticleKey> keysA;
    std::vector<ParticleKey> keysB;
    std::vector<ParticleKey> keysC;
    std::vector<ParticleKey> keysD;
    std::array<std::uint8_t, kParticleRecordSize> raw{};  // the whole record, byte for byte
};

struct ParticleDefs {
    std::uint32_t emitterLimit = 0;
    std::uint32_t particleLimit = 0;
    std::uint32_t headerWord4 = 0;
    float headerFloat = 1.0f;  // a stored 0 (either sign) reads as 1.0
    std::vector<std::string> textures;
    std::vector<ParticleDef> definitions;
};

// Reads "particles/particledefs.bprt". Throws std::runtime_error ("particle defs: ..." or the
// pooled container's own texts); never returns a partial result.
ParticleDefs parseParticleDefs(const std::vector<std::uint8_t>& bytes);

// The ELF/PJW hash over the ASCII-lower-cased name, bytes taken as signed; 0 for "".
std::uint32_t pjwHash(const std::string& name);

}  // namespace vorel::assets
