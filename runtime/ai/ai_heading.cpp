#include "runtime/ai/ai_heading.hpp"

#include <cmath>

namespace vorel::runtime {

std::uint16_t aiHeading(const std::array<float, 3>& from, const std::array<float, 3>& to) {
    const float angle = std::atan2(to[0] - from[0], to[2] - from[2]) * 10430.378f;
    // atan2 stays within +-pi, so the product fits an int32 (NaN from a NaN point reads as 0).
    const std::int32_t whole = std::isnan(angle) ? 0 : static_cast<std::int32_t>(std::trunc(angle));
    return static_cast<std::uint16_t>(whole);
}

float horizontalDistance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace vorel::runtime
