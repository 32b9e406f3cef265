/*
 * Measures direction and distance on the x/z plane, so a height difference changes neither.
 */
#include "runtime/ai/ai_heading.hpp"

#include "runtime/player/angles.hpp"

#include <cmath>

namespace vorel::runtime {

// atan2 takes x first, so +z is heading 0.
std::uint16_t aiHeading(const std::array<float, 3>& from, const std::array<float, 3>& to) {
    return radiansHeading(std::atan2(to[0] - from[0], to[2] - from[2]));
}

float horizontalDistance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace vorel::runtime
