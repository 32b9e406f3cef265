#pragma once

#include "tests/support/bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vorel::testsupport {

// The named fields of a part's 96-byte material record. Each field lands in the byte (and
// bits) its comment gives; everything else in the record stays zero unless `raw` sets it.
struct MaterialValues {
    std::uint8_t skinning = 0;          // byte 0 bits 0-1
    std::uint8_t combinerMode = 0;      // byte 1
    std::uint8_t lighting = 0;          // byte 2
    std::uint8_t texture = 0;           // byte 3
    std::uint8_t alphaMode = 0;         // byte 5
    std::uint8_t alphaReference = 0;    // byte 6
    std::uint8_t blendEquation = 0;     // byte 7
    std::uint8_t blendSource = 0;       // byte 8
    std::uint8_t blendDestination = 0;  // byte 9
    std::uint8_t uvSets = 0;            // byte 10 bits 0-2
    std::uint8_t textureCount = 0;      // byte 10 bits 3-5
    bool vertexColour = false;          // byte 10 bit 6
    std::uint8_t depthFunction = 0;     // byte 11 bits 0-2
    bool depthWrite = false;            // byte 11 bit 3
    bool alphaTest = false;             // byte 11 bit 4
    bool doubleLast = false;            // byte 11 bit 5
    bool noFog = false;                 // byte 11 bit 6
    std::uint8_t cull = 0;              // byte 12 bits 0-1
    bool constantColourStage = false;   // byte 12 bit 6
    bool lightingStages = false;        // byte 13 bit 1
    std::uint8_t alphaValue = 0;        // byte 19
    float red = 0.0f;                   // offset 48
    float green = 0.0f;                 // offset 52
    float blue = 0.0f;                  // offset 56
    float alphaHigh = 0.0f;             // offset 60
    float alphaLow = 0.0f;              // offset 68; the colour's alpha is high minus low
    std::vector<std::pair<std::size_t, std::uint8_t>> raw;  // written last, byte by byte
};

Bytes materialBytes(const MaterialValues& values);

// A part's texture-record block: one 8-byte record per role, the role in byte 7.
Bytes textureRoles(const std::vector<std::uint8_t>& roles);

}  // namespace vorel::testsupport
