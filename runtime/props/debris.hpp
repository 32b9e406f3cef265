#pragma once

#include <array>
#include <cstdint>

namespace vorel::runtime {

// Packs a debris colour given as red, green and blue reals 0..255 into RGBA bytes, red in the
// low byte and alpha 255 in the high one: each channel keeps the low byte of its integer part.
std::uint32_t debrisColourOf(const std::array<float, 3>& rgb);

}  // namespace vorel::runtime
