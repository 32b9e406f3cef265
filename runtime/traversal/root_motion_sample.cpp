/*
 * Blends a clip's recorded root positions at a fractional frame and, separately, carries a root
 * displacement into the world along a heading, with an optional ground probe settling the height.
 */
#include "runtime/traversal/root_motion_sample.hpp"

#include "runtime/player/angles.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vorel::runtime {

std::array<float, 3> rootMotionAt(const assets::RootMotion& motion, float frame, unsigned loopFrames) {
    return rootMotionAt(motion.offsets, frame, loopFrames);
}

std::array<float, 3> rootMotionAt(const std::vector<std::array<float, 3>>& s, float frame, unsigned loopFrames) {
    using V3 = std::array<float, 3>;
    if (s.empty()) return {};
    const std::size_t last = s.size() - 1;
    // A NaN would pass through the clamp below and make the cast to an index undefined, so it
    // reads as frame 0.
    if (std::isnan(frame)) frame = 0;
    V3 offset{};
    // With loopFrames 30, frame 65 gives n = 2 and leaves frame 5, plus twice the travel of one
    // loop, so the path does not jump back at the seam.
    if (loopFrames != 0 && frame >= static_cast<float>(loopFrames)) {
        const float n = std::trunc(frame / static_cast<float>(loopFrames));
        frame -= static_cast<float>(loopFrames) * n;
        const V3& end = s[std::min<std::size_t>(loopFrames, last)];
        for (int k = 0; k < 3; ++k) offset[k] = (end[k] - s[0][k]) * n;
    }
    const float f = std::clamp(frame, 0.0f, static_cast<float>(last));
    const std::size_t i = static_cast<std::size_t>(std::floor(f));
    V3 result = s[last];
    if (i + 1 < s.size()) {
        for (int k = 0; k < 3; ++k) result[k] = s[i][k] + (s[i + 1][k] - s[i][k]) * (f - static_cast<float>(i));
    }
    for (int k = 0; k < 3; ++k) result[k] += offset[k];
    return result;
}

std::array<float, 3> clamberMove(const std::array<float, 3>& position, short heading, const std::array<float, 3>& d,
                                 const std::function<std::optional<float>(const float*, float)>& groundHeight) {
    const float h = headingRadians(heading);
    const float s = gameSin(h);
    const float c = gameCos(h);
    std::array<float, 3> out{position[0] + d[0] * c + d[2] * s, position[1] + d[1], position[2] + -d[0] * s + d[2] * c};
    if (groundHeight) {
        // The probe starts from the moved position, and its reach grows with the vertical step so
        // that a fast descent still finds the ground it passed.
        const std::optional<float> g = groundHeight(out.data(), std::fabs(d[1]) + 0.1f);
        if (g && (out[1] < *g || (d[1] < 0.0f && out[1] - *g <= 0.1f))) out[1] = *g;
    }
    return out;
}

}  // namespace vorel::runtime
