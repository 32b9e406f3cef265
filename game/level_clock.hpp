#pragma once

namespace game_level {

// Performance-counter ticks as ticks of 1/3000 s, without overflowing the intermediate
// product. The result wraps modulo 2^32; callers compare tick counts by their signed 32-bit
// difference.
unsigned clockTicks(unsigned long long counter, unsigned long long frequency);

}  // namespace game_level
