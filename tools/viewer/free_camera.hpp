#pragma once

#include "qol/input_state.hpp"

#include <array>
#include <cstdint>

// The development viewer's free camera, steered by the bound actions and a mouse drag.
namespace viewer {

struct FreeCamera {
    float yaw = 0;    // radians
    float pitch = 0;  // radians, kept within -1.5 .. 1.5 by a drag
    std::array<float, 3> eye{};
};

// Seconds from the previous tick to now (SDL milliseconds, which wrap), at most 0.1: a slow
// frame moves and turns the camera as if it had been a tenth of a second.
float frameSeconds(std::uint32_t now, std::uint32_t previous);

// A mouse drag of (dx, dy) pixels: 0.005 radians a pixel, dragging up looks up.
void dragCamera(FreeCamera& camera, int dx, int dy);

// One frame of flight: Y and X turn at 1.5 radians a second, the directions move along the
// camera's right and forward axes and R and L up and down, each at half the scene's radius a
// second.
void flyCamera(FreeCamera& camera, const vorel::InputState& input, float seconds, float radius);

}  // namespace viewer
