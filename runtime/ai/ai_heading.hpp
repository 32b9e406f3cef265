#pragma once

#include <array>
#include <cstdint>

namespace vorel::runtime {

// The 16-bit heading (65536 per turn) from one point toward another over x and z:
// trunc(atan2(dx, dz) x 65536 / 2 pi), wrapped into 16 bits.
std::uint16_t aiHeading(const std::array<float, 3>& from, const std::array<float, 3>& to);
float horizontalDistance(const std::array<float, 3>& a, const std::array<float, 3>& b);

}  // namespace vorel::runtime
