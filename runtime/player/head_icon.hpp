#pragma once

// The board-vehicle icon over the player's head: where it floats, where it lands on the
// 400x240 top screen and how it fades with distance.

#include <array>
#include <cstdint>

namespace vorel::runtime {

struct HeadIconProjection {
    float screenX = 0;
    float screenY = 0;
    float scaleX = 0;
    float scaleY = 0;
    bool visible = false;
};

// (p.x, p.y + 1 + 2h, p.z); the session uses h = 0.85.
std::array<float, 3> headIconPosition(const std::array<float, 3>& point, float height);
// 0 nearer than 6 units, rising to the full alpha at 10.
std::uint8_t headIconAlphaByte(float alpha, float distance);
// Angles in radians; not visible behind the eye.
HeadIconProjection projectHeadIcon(const std::array<float, 3>& point, const std::array<float, 3>& eye, float yaw,
                                   float pitch, float verticalFieldOfView);

}  // namespace vorel::runtime
