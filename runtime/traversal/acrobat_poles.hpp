#pragma once

#include "runtime/traversal/climb_bars.hpp"

#include <array>

namespace vorel::runtime {

// The midpoint of the pole's hang line for these offsets.
std::array<float, 3> acrobatPoleCentre(const ClimbBar& bar, float up, float forward);
// The pole's front or back heading, whichever is nearer the given heading (a perpendicular
// heading gives the back).
short acrobatPoleFacing(const ClimbBar& bar, short heading);

// A yaw in radians as a bar or pole facing: rounded to the nearest heading, the product taken
// in double precision; a non-finite angle gives 0.
short barFacingHeading(float radians);

}  // namespace vorel::runtime
