#include "runtime/traversal/acrobat_poles.hpp"

#include "runtime/player/angles.hpp"

#include <cmath>
#include <cstdint>

namespace vorel::runtime {

short barFacingHeading(float radians) {
    const double product = static_cast<double>(radians) * 10430.3779296875;
    if (!std::isfinite(product) || std::fabs(product) > 1e15) return 0;
    return static_cast<short>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(std::llround(product)) & 0xFFFFu));
}

std::array<float, 3> acrobatPoleCentre(const ClimbBar& bar, float up, float forward) {
    const auto line = hangLine(bar, up, forward);
    return {(line[0][0] + line[1][0]) * 0.5f, (line[0][1] + line[1][1]) * 0.5f, (line[0][2] + line[1][2]) * 0.5f};
}

short acrobatPoleFacing(const ClimbBar& bar, short heading) {
    const float a = bar.yaw * 0.017453292f;
    const float h = static_cast<float>(static_cast<std::uint16_t>(heading)) / kHeadingsPerRadian;
    if (std::sin(h) * std::sin(a) + std::cos(h) * std::cos(a) > 0.0f) return barFacingHeading(a);
    return barFacingHeading(a + 3.1415927f);
}

}  // namespace vorel::runtime
