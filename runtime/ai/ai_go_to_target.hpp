#pragma once

#include <array>
#include <cstdint>

namespace vorel::runtime {

struct GoToTarget {
    std::array<float, 3> target{};
    float radius = 0;
    bool stopBelow = false;  // also arrived once lower than the target
};

// 1 arrived; otherwise 0 with the heading toward the target.
int stepGoToTarget(const GoToTarget& goal, const std::array<float, 3>& position, std::uint16_t& heading);

}  // namespace vorel::runtime
