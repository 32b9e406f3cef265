#include "runtime/player/screen_shake.hpp"

#include "runtime/script/script_arguments.hpp"

namespace vorel::runtime {

void ScreenShake::start(std::uint32_t x, std::uint32_t y, std::uint32_t z, bool fade, bool lock, float seconds) {
    // Only a shake that still runs can hold its lock: one that ran out (its time at or below
    // zero) is replaced like any other.
    if (running() && locked) return;
    remaining = seconds;
    locked = lock;
    amplitude = {static_cast<float>(x & 0xFF) * 0.1f, static_cast<float>(y & 0xFF) * 0.1f,
                 static_cast<float>(z & 0xFF) * 0.1f};
    fadeTotal = fade ? seconds : 0;
}

void ScreenShake::update(float dt, GameRandom& random, float* offset) {
    offset[0] = offset[1] = offset[2] = 0;
    if (!running()) return;
    const auto draw = [&random]() { return static_cast<float>(random.next() & 0xFFFF) / 65536 - 0.5f; };
    offset[2] = draw() * amplitude[2];
    offset[1] = draw() * amplitude[1];
    offset[0] = draw() * amplitude[0];
    if (fadeTotal != 0) {
        const float scale = remaining / fadeTotal;
        for (int a = 0; a < 3; ++a) offset[a] *= scale;
    }
    remaining -= dt;
}

std::uint32_t shakeTenths(float amplitude) { return static_cast<std::uint32_t>(saturatedInt32(amplitude)); }

}  // namespace vorel::runtime
