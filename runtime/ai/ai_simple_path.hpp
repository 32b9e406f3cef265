#pragma once

// Walking a level path point by point.

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::runtime {

struct SimplePathFollow {
    std::vector<std::array<float, 3>> points;
    bool loop = false;
    bool reverse = false;
    std::uint16_t index = 0;  // the point walked to
};

// A point counts as reached closer than this, horizontally.
inline constexpr float kSimplePathReach = 0.5f;

// 0 walk on toward points[index] (heading set), 1 reached a point and moved the index on,
// 2 the path is done.
int stepSimplePath(SimplePathFollow& follow, const std::array<float, 3>& position, std::uint16_t& heading);
// The next index along the path; false when the path ends here. A looped path walked
// backwards skips its last point, which repeats its first.
bool nextSimplePathIndex(std::uint16_t index, std::uint16_t count, bool reverse, bool loop, std::uint16_t& next);

}  // namespace vorel::runtime
