#pragma once
// What the zipline rules hand the renderer each frame: one camera-facing strip per rope.
#include <array>
#include <cstdint>
#include <string>

namespace vorel::runtime {

// The particle program's 24-byte vertex: position, uv, then colour as red, green, blue, alpha.
struct RopeVertex {
    std::array<float, 3> position{};
    std::array<float, 2> uv{};
    std::array<std::uint8_t, 4> colour{};
};
static_assert(sizeof(RopeVertex) == 24, "the particle program reads 24-byte vertices");

struct RopeDraw {
    std::string texture;                 // as the level data writes it, extension included
    std::uint8_t alpha = 255;            // below 255 while the rope fades near the camera
    std::array<RopeVertex, 4> vertices{};  // triangle-strip order
};

}  // namespace vorel::runtime
