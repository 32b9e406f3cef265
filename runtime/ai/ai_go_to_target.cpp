/*
 * Steers toward a fixed point, one step per call; arrival is judged horizontally, and an arrived
 * step leaves the heading untouched.
 */
#include "runtime/ai/ai_go_to_target.hpp"

#include "runtime/ai/ai_heading.hpp"

namespace vorel::runtime {

int stepGoToTarget(const GoToTarget& goal, const std::array<float, 3>& position, std::uint16_t& heading) {
    if (horizontalDistance(position, goal.target) < goal.radius) return 1;
    if (goal.stopBelow && position[1] < goal.target[1]) return 1;
    heading = aiHeading(position, goal.target);
    return 0;
}

}  // namespace vorel::runtime
