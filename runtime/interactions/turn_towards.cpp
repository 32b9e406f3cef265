#include "runtime/interactions/turn_towards.hpp"

#include <algorithm>
#include <cstdint>

namespace vorel::runtime {

short turnTowards(short current, short target, int step) {
    if (current == target) return current;
    int d = static_cast<int>(target) - static_cast<int>(current);
    if (d < -32768) d += 65536;
    if (d > 32768) d -= 65536;
    // A negative step would make an empty range; it never moves, like a step of 0.
    const int cap = std::max(step, 0);
    d = std::clamp(d, -cap, cap);
    return static_cast<short>(static_cast<std::uint16_t>(static_cast<unsigned>(current + d) & 0xFFFFu));
}

}  // namespace vorel::runtime
