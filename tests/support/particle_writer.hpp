#pragma once

#include "assets/pooled.hpp"
#include "tests/support/bytes.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

struct ParticleKeyValues {
    float time = 0.0f;
    std::array<std::uint8_t, 4> values{};
};

// The values of one 380-byte particle definition record; each field is written at the
// record offset its name carries. The key lists are written as seven slots each, with the
// count byte taken from keyCounts, so a test can put bytes into slots past the count or
// write a count the reader must refuse.
struct ParticleRecordValues {
    std::array<float, 3> rec0{};
    float rec12 = 0.0f, rec16 = 0.0f, rec20 = 0.0f, rec24 = 0.0f;
    float rec28 = 0.0f, rec32 = 0.0f, rec36 = 0.0f, rec40 = 0.0f;
    std::uint32_t textureHash = 0;         // offset 44
    std::array<std::uint8_t, 8> bytes48{};  // offsets 48-55, not read
    float rec56 = 0.0f, rec60 = 0.0f, rec64 = 0.0f, rec68 = 0.0f, rec72 = 0.0f, rec76 = 0.0f, rec80 = 0.0f;
    std::array<float, 3> rec84{};
    float rec96 = 0.0f, rec100 = 0.0f, rec104 = 0.0f, rec108 = 0.0f, rec112 = 0.0f;
    float rec116 = 0.0f, rec120 = 0.0f, rec124 = 0.0f, rec128 = 0.0f;
    std::uint32_t seed = 0;                                        // offset 132
    std::array<std::array<ParticleKeyValues, 7>, 4> keys{};       // lists at 136, 192, 248, 304
    std::uint32_t flags = 0;                                       // offset 360
    std::array<std::uint8_t, 3> bytes364{};                        // offsets 364-366, not read
    std::uint8_t rec367 = 0;
    std::array<std::uint8_t, 4> keyCounts{};                       // offsets 368-371
    std::uint8_t rec372 = 0, rec373 = 0, rec374 = 0, rec375 = 0;
    std::uint8_t rec376 = 0, rec377 = 0, rec378 = 0, rec379 = 0;

    // Fills the first slots of one list (0-3 for A-D) and sets its count to match.
    ParticleRecordValues& setKeys(std::size_t list, const std::vector<ParticleKeyValues>& keyList);
};

Bytes particleRecord(const ParticleRecordValues& values);

// The values of a whole "particles/particledefs.bprt".
struct ParticleDefsValues {
    std::uint32_t emitterLimit = 0;
    std::uint32_t particleLimit = 0;
    std::uint32_t headerWord4 = 0;
    float headerFloat = 1.0f;
    std::vector<std::string> textures;
    std::vector<ParticleRecordValues> definitions;
};

// The file's blocks before assembly, so a test can damage one: the six header blocks
// (pool -15), one name block per texture (pool -16, NUL-terminated), the definition data
// (pool -14) and any extra blocks, appended last.
struct ParticleDefsBlocks {
    std::array<Bytes, 6> header;
    std::vector<Bytes> names;
    Bytes data;
    std::vector<std::pair<assets::Pool, Bytes>> extra;
};

ParticleDefsBlocks particleDefsBlocks(const ParticleDefsValues& values);
Bytes assembleParticleDefs(const ParticleDefsBlocks& blocks);
Bytes particleDefsFile(const ParticleDefsValues& values);

}  // namespace vorel::testsupport
