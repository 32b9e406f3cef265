#pragma once

// Clips built from values and read back through the animation reader: sub-animations with
// their tracks, name hashes, payloads and aspect lists (event tracks, sound channels, hand
// items), and root motions.

#include "assets/anim.hpp"
#include "tests/support/bytes.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

// A track of step keys (time as a fraction of the clip, value); the other key floats are 0.
assets::AnimTrack stepTrack(std::uint32_t id, const std::vector<std::pair<float, float>>& keys);

struct SubAnimationSpec {
    std::uint32_t name = 0;  // name hash
    std::vector<assets::AnimTrack> tracks;
    Bytes payload;
    std::vector<assets::AnimationTarget> aspects;  // kind (fixup) and text
};

// A clip of `frames` frames at the rate of `rateIndex` (0 15 fps, 1 30, 2 60, 3 none), not
// looping, holding the sub-animations, written with the animation writer and parsed back.
assets::Animation clipWithSubAnimations(std::uint32_t frames, std::uint32_t rateIndex,
                                        const std::vector<SubAnimationSpec>& subs);

// The root motion of a clip with one root position per frame, written and parsed back.
assets::RootMotion writtenRootMotion(const std::vector<std::array<double, 3>>& positions, std::uint32_t rateIndex);

}  // namespace vorel::testsupport
