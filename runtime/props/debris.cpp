#include "runtime/props/debris.hpp"

#include "assets/level.hpp"

namespace vorel::runtime {

std::uint32_t debrisColourOf(const std::array<float, 3>& rgb) {
    return assets::truncatedLowBits(rgb[0], 8) | assets::truncatedLowBits(rgb[1], 8) << 8 |
           assets::truncatedLowBits(rgb[2], 8) << 16 | 0xFF000000u;
}

}  // namespace vorel::runtime
