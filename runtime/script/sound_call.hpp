#pragma once

#include <array>
#include <cstdint>

namespace vorel::runtime {

// A positional one-shot sound the runtime rules ask the level session to play. A call with
// `skipIfPlaying` is dropped while a voice of the same sound under the same handle still
// plays.
struct SoundCall {
    std::uint16_t sound = 0;            // row of the sound-effect table
    std::array<float, 3> position{};    // level units
    std::int16_t handle = 0;            // the caller's voice handle, 0 when it has none
    bool skipIfPlaying = false;
};

}  // namespace vorel::runtime
