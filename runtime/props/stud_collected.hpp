#pragma once

#include <cstdint>

namespace vorel::runtime {

// One stud the player collected in an update: which stud, its kind, and the sound its kind
// plays when collected.
struct StudCollected {
    std::uint64_t index = 0;
    std::uint8_t kind = 0;
    std::int16_t sound = 0;
};

}  // namespace vorel::runtime
