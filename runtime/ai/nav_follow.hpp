#pragma once

// Turns a found path into one target per update: the end of the straight run the
// character is on, a gate crossing point into the next grid, or the middle of a nearby
// grid; advances the record as the character moves and replans inside a grid.

#include "runtime/ai/nav_grid.hpp"
#include "runtime/ai/nav_path.hpp"

#include <array>

namespace vorel::runtime {

// Statuses: 0 arrived, 1 stopped, 2 turned back by a gate (heading: the ability it needs,
// or 255), 3 wait, 4 walk toward the target, 5 + n walk toward a gate crossing that needs
// ability n.
struct NavFollowStep {
    int status = 1;
    int heading = 0;  // 256 steps per turn
    std::array<float, 3> target{};
};

NavFollowStep navFollow(NavWorld& world, NavPathRecord& record, const float* position, bool lenient);

}  // namespace vorel::runtime
