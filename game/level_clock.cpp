/*
 * Converts a counter to ticks of 1/3000 s and paces work at 100-tick intervals, with comparisons
 * that hold when the 32-bit count wraps.
 */
#include "game/level_clock.hpp"

#include <cstdint>

namespace game_level {

// Splitting off whole seconds keeps the product small. Counter 25 at frequency 10 gives 6000 +
// 1500 = 7500. The frequency must not be zero.
unsigned clockTicks(unsigned long long counter, unsigned long long frequency) {
    const std::uint64_t whole = counter / frequency;
    const std::uint64_t part = counter % frequency;
    return static_cast<std::uint32_t>(whole * 3000 + part * 3000 / frequency);
}

// Signed 32-bit difference, so the comparison survives the tick count wrapping.
namespace {
std::int32_t ticksPast(unsigned now, unsigned deadline) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now - deadline));
}
}  // namespace

// With deadline 1000, now 1100 gives 1100 and keeps the rhythm, while now 1101 restarts from the
// present and gives 1201.
unsigned nextDeadline(bool valid, unsigned deadline, unsigned now) {
    if (valid && ticksPast(now, deadline) <= 100) return deadline + 100;
    return now + 100;
}

// With deadline 1000, tick 974 is too early and 975 is not.
bool tooEarly(bool valid, unsigned deadline, unsigned now) { return valid && ticksPast(now, deadline) < -25; }

}  // namespace game_level
