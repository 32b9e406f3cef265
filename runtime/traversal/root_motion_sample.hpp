#pragma once

#include "assets/anim.hpp"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace vorel::runtime {

// The root position of a clip at a fractional frame: the neighbouring samples blended, the
// last sample past the end, (0, 0, 0) without samples. With loopFrames not 0 the clip loops
// every loopFrames frames, each finished loop adding the displacement from sample 0 to sample
// loopFrames; a loop length at or past the sample count takes the last sample as the loop's
// end rather than reading past it.
std::array<float, 3> rootMotionAt(const assets::RootMotion& motion, float frame, unsigned loopFrames = 0);
std::array<float, 3> rootMotionAt(const std::vector<std::array<float, 3>>& samples, float frame, unsigned loopFrames = 0);

// A clamber's root-motion step d (clip frame: +z ahead, +x to the side) applied to the feet
// for the heading, then settled on ground found within |d.y| + 0.1: feet that end below it, or
// that came down to within 0.1 above it, stand on it.
std::array<float, 3> clamberMove(const std::array<float, 3>& position, short heading, const std::array<float, 3>& d,
                                 const std::function<std::optional<float>(const float*, float)>& groundHeight);

}  // namespace vorel::runtime
