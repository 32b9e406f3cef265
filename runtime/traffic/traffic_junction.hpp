#pragma once

// The layout of a traffic junction: where it stands, the level paths that lead into and out
// of it, the generated lane paths between them, which lanes cross and which cars are inside.

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::runtime {

struct TrafficJunction {
    std::array<float, 3> position{};
    std::vector<std::uint32_t> inputs;
    std::vector<std::uint32_t> outputs;
    std::vector<std::uint32_t> lanes;
    std::vector<std::array<std::uint8_t, 2>> crossings;
    std::vector<std::uint32_t> queueLanes;
};

}  // namespace vorel::runtime
