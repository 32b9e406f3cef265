/*
 * Follows a list of points by steering to the current one and moving the index on when it is near,
 * at most one point per call.
 */
#include "runtime/ai/ai_simple_path.hpp"

#include "runtime/ai/ai_heading.hpp"

#include <algorithm>

namespace vorel::runtime {

int stepSimplePath(SimplePathFollow& follow, const std::array<float, 3>& position, std::uint16_t& heading) {
    if (follow.index >= follow.points.size()) return 2;
    const std::array<float, 3>& point = follow.points[follow.index];
    heading = aiHeading(position, point);
    // On reaching a point the heading still aims at it; the next call turns to the new one.
    if (horizontalDistance(position, point) >= kSimplePathReach) return 0;
    const std::uint16_t count = static_cast<std::uint16_t>(std::min<std::size_t>(follow.points.size(), 0xFFFF));
    std::uint16_t next = 0;
    if (!nextSimplePathIndex(follow.index, count, follow.reverse, follow.loop, next)) return 2;
    follow.index = next;
    return 1;
}

bool nextSimplePathIndex(std::uint16_t index, std::uint16_t count, bool reverse, bool loop, std::uint16_t& next) {
    if (reverse) {
        if (index > 0) {
            next = static_cast<std::uint16_t>(index - 1);
            return true;
        }
        if (!loop || count < 2) return false;
        // With 5 points, index 0 leads to 3, because point 4 lies where point 0 does.
        next = static_cast<std::uint16_t>(count - 2);
        return true;
    }
    if (index + 1 < count) {
        next = static_cast<std::uint16_t>(index + 1);
        return true;
    }
    if (!loop) return false;
    // From the last index this gives 0.
    next = static_cast<std::uint16_t>(index + 1 - count);
    return true;
}

}  // namespace vorel::runtime
