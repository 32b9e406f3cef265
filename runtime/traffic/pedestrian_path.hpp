#pragma once

// The samplers that walk a level path: a smooth curve for paths of type 0 and straight
// segments for type 1, each giving the position and the direction at a parameter in point
// units. Pedestrians, traffic routes and moving platforms use them.

#include "assets/level.hpp"

#include <array>
#include <cstdint>
#include <functional>

namespace vorel::runtime {

using PedestrianVector = std::array<float, 3>;

struct PedestrianPath {
    std::uint16_t pointCount = 0;
    std::function<void(float t, PedestrianVector& position, PedestrianVector& direction)> sampler;
};

// The sampler of a path of type 0 or 1; it keeps a reference to the path, which must outlive
// it. Other types throw std::invalid_argument "pedestrian path type <n> has no sampler".
PedestrianPath pedestrianLevelPath(const assets::LevelPath& path);

// The straight-segment sampler: a closed path wraps t, an open one clamps it; the direction is
// the segment's, or (0, 0, 1) where the move is 2^-23 or less. A NaN t reads as 0, and a closed
// path takes any non-finite t as 0. Throws std::invalid_argument for a path without points.
void pedestrianLinearPathSample(const assets::LevelPath& path, float t, PedestrianVector& position,
                                PedestrianVector& direction);

}  // namespace vorel::runtime
