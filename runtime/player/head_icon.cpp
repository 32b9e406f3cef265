/*
 * Floats an icon above a world point, fades it with distance and projects a point to pixels
 * through a perspective camera. The functions keep no state and work from their arguments alone.
 */
#include "runtime/player/head_icon.hpp"

#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

std::array<float, 3> headIconPosition(const std::array<float, 3>& point, float height) {
    return {point[0], point[1] + 1 + 2 * height, point[2]};
}

std::uint8_t headIconAlphaByte(float alpha, float distance) {
    if (distance < 6) return 0;
    // Halfway through the fade, at distance 8, the factor is (8 - 6) x 0.25 = 0.5; at 10 it
    // reaches 1, so the two cases meet without a jump.
    const float value = distance < 10 ? (distance - 6) * 0.25f * alpha * 255 : alpha * 255;
    // Saturating, so an alpha outside 0..1 (or NaN) never wraps.
    return static_cast<std::uint8_t>(std::clamp(saturatedInt32(value), 0, 255));
}

HeadIconProjection projectHeadIcon(const std::array<float, 3>& point, const std::array<float, 3>& eye, float yaw,
                                   float pitch, float verticalFieldOfView) {
    const float sy = std::sin(yaw), cy = std::cos(yaw);
    const float sp = std::sin(pitch), cp = std::cos(pitch);
    const std::array<float, 3> forward{cp * sy, sp, cp * cy};
    const std::array<float, 3> right{cy, 0, -sy};
    const std::array<float, 3> up{-sp * sy, cp, -sp * cy};
    const std::array<float, 3> v{point[0] - eye[0], point[1] - eye[1], point[2] - eye[2]};
    const auto dot = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    HeadIconProjection out;
    const float z = dot(forward, v);
    // Written as a negation so that a NaN depth is rejected too; past this point the divisions by
    // z are by a positive depth.
    if (!(z > 0)) return out;
    const float t = 1 / std::tan(verticalFieldOfView / 2);
    constexpr float kAspect = 5.0f / 3.0f;
    out.screenX = 200 * (1 + (t / kAspect) * dot(right, v) / z);
    out.screenY = 120 * (1 - t * dot(up, v) / z);
    // Pixels per world unit at this depth. With a 90 degree field of view t is 1, so at z = 10
    // both scales are 12.
    out.scaleX = 200 * t / kAspect / z;
    out.scaleY = 120 * t / z;
    out.visible = true;
    return out;
}

}  // namespace vorel::runtime
