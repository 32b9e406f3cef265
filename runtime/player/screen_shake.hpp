#pragma once

// A random camera offset that decays over its time.

#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>

namespace vorel::runtime {

struct ScreenShake {
    bool locked = false;    // a running shake may not be replaced
    float remaining = 0;    // seconds
    float fadeTotal = 0;    // seconds; 0: no fade
    std::array<float, 3> amplitude{};  // x, y, z

    // Amplitudes in tenths, of which only the low 8 bits count. Refused while a locked shake
    // runs.
    void start(std::uint32_t x, std::uint32_t y, std::uint32_t z, bool fade, bool lock, float seconds);
    // Writes the offset (3 floats): 0 once the shake has run out.
    void update(float dt, GameRandom& random, float* offset);
    bool running() const { return remaining > 0; }
};

// A script's shake amplitude cut to whole tenths for `start`, saturating (NaN gives 0).
std::uint32_t shakeTenths(float amplitude);

}  // namespace vorel::runtime
