#pragma once

#include <array>
#include <cstdint>

// The per-frame reset of the scene program and the process-wide fog of the frame.
namespace vorel::render {

struct FogParameters {
    std::array<std::uint32_t, 128> table{};  // packed fog-table words
    std::array<std::uint8_t, 3> colour{};    // red, green, blue
    std::array<float, 2> projection{};       // the near and far clip distances of the table
};

// GL_CW when clockwise, else GL_CCW.
void setFrontFace(bool clockwise);

// Makes the scene program current, resets its per-frame uniforms (samplers, brightness, fade,
// tint, lighting tables, switches), forgets the active fog and leaves blending off, depth writes
// on and the depth function GL_LEQUAL: the state every later pass of the frame starts from.
void beginFrame(float brightness);

// Uploads the fog to the scene program and keeps it as the active fog until the next
// beginFrame. It leaves "fogOn" alone: the part drawing turns fog on per part.
void setFog(const FogParameters& fog);

// The fog set since the last beginFrame, or null.
const FogParameters* currentFog();

}  // namespace vorel::render
