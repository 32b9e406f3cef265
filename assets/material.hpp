#pragma once

#include "assets/model.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::assets {

// One texture-combiner stage in the handheld's own encoding, evaluated by the scene's
// fragment shader as it stands.
struct TevStage {
    std::uint32_t source = 0;    // RGB selectors in bits 0-11, alpha selectors in bits 16-27
    std::uint32_t operand = 0;   // RGB operands in bits 0-11, alpha operands in bits 12-22
    std::uint32_t combiner = 0;  // RGB mode in bits 0-3, alpha mode in bits 16-19
    std::uint32_t constant = 0;  // RGBA, red in bits 0-7
    std::uint32_t scale = 0;     // RGB shift in bits 0-1, alpha shift in bits 16-17

    bool operator==(const TevStage&) const = default;
};

// How a model part is drawn. The defaults are the state of a record that could not be read.
struct MaterialState {
    bool supported = false;
    std::uint32_t mode = 0;
    std::uint32_t lighting = 0;
    std::uint32_t texture = 0;
    std::uint32_t alpha = 0;
    bool lightingOn = false;
    std::vector<TevStage> stages;  // at most six
    // Bit i: before stage i runs, the combiner buffer takes the previous stage's output.
    std::uint32_t bufferBits = 0;
    bool reflection = false;
    std::array<std::int32_t, 3> units{-1, -1, -1};  // texture slot per texture unit
    bool alphaTest = false;
    std::uint8_t alphaReference = 0;
    std::uint32_t blendEquation = 0;
    std::uint32_t blendSource = 1;
    std::uint32_t blendDestination = 0;
    std::uint32_t depthFunction = 0;
    bool depthTest = true;
    bool depthWrite = true;
    std::uint32_t cull = 1;
    bool fog = true;
    bool additive = false;

    bool operator==(const MaterialState&) const = default;
};

// Forces single material fields; each flag bit enables one value. All zero changes nothing.
struct MaterialOverride {
    std::uint8_t flags = 0;     // 0x01 mode (and mode 3's constant), 0x02 lighting, 0x04 texture,
                                // 0x08 alpha, 0x10 vertex colour stage, 0x20 last-stage doubling,
                                // 0x80 lighting stages on
    std::uint8_t mode = 0;
    std::uint8_t lighting = 0;
    std::uint8_t texture = 0;
    std::uint8_t alpha = 0;
    std::uint8_t bits = 0;      // bit 0 vertex colour stage, bit 1 last-stage doubling
    std::uint32_t colour = 0;   // RGB in the low 24 bits

    bool operator==(const MaterialOverride&) const = default;
};

// The drawing state of a part's 96-byte material record, with the override applied. A record
// shorter than 96 bytes gives the default state.
MaterialState materialState(const ModelPart& part, const MaterialOverride& forced);
MaterialState materialState(const ModelPart& part);

// A copy of the part's material data (no geometry) whose material draws plain white.
ModelPart whiteMaterialPart(const ModelPart& part);

}  // namespace vorel::assets
