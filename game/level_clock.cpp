#include "game/level_clock.hpp"

#include <cstdint>

namespace game_level {

unsigned clockTicks(unsigned long long counter, unsigned long long frequency) {
    const std::uint64_t whole = counter / frequency;
    const std::uint64_t part = counter % frequency;
    return static_cast<std::uint32_t>(whole * 3000 + part * 3000 / frequency);
}

}  // namespace game_level
