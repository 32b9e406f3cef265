/*
 * Turns a level path into a callable that maps a parameter to a position and a direction. The path
 * type picks the curve: type 0 goes to the director and detective helpers, type 1 to the
 * straight-segment sampler below. That sampler keeps nothing between calls, so the walker holds
 * its own parameter.
 */
#include "runtime/traffic/pedestrian_path.hpp"

#include "runtime/interactions/detective_path.hpp"
#include "runtime/script/director_camera.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace vorel::runtime {

PedestrianPath pedestrianLevelPath(const assets::LevelPath& path) {
    PedestrianPath out;
    out.pointCount = static_cast<std::uint16_t>(path.points.size());
    if (path.type == 0) {
        out.sampler = [&path](float t, PedestrianVector& position, PedestrianVector& direction) {
            sampleDirectorPath(path, t, position);
            detectivePathTangent(path, t, direction.data());
        };
    } else if (path.type == 1) {
        out.sampler = [&path](float t, PedestrianVector& position, PedestrianVector& direction) {
            pedestrianLinearPathSample(path, t, position, direction);
        };
    } else {
        throw std::invalid_argument("pedestrian path type " + std::to_string(path.type) + " has no sampler");
    }
    return out;
}

void pedestrianLinearPathSample(const assets::LevelPath& path, float t, PedestrianVector& position,
                                PedestrianVector& direction) {
    const std::size_t n = path.points.size();
    if (n == 0) throw std::invalid_argument("pedestrian path without points");
    double at = std::isnan(t) ? 0.0 : static_cast<double>(t);
    std::size_t here = 0, next = 0;
    double f = 0;
    if (path.closed) {
        // Whole turns come off first, so no parameter overflows an index.
        const double turns = static_cast<double>(n);
        // The floor wraps negative values too: with 4 points, t = -0.5 becomes 3.5, halfway from
        // point 3 back to point 0.
        at = std::isfinite(at) ? at - turns * std::floor(at / turns) : 0.0;
        const double i = std::floor(at);
        // A tiny negative t can round to exactly n after the wrap; the modulo turns that index
        // into 0.
        here = static_cast<std::size_t>(i) % n;
        next = (here + 1) % n;
        f = at - i;
    } else {
        at = std::clamp(at, 0.0, static_cast<double>(n - 1));
        const double i = std::floor(at);
        here = static_cast<std::size_t>(i);
        next = here + 1;
        f = at - i;
    }
    const auto& a = path.points[here];
    const std::array<float, 3>& b = next < n ? path.points[next] : a;  // the open end: no segment
    PedestrianVector delta{};
    const auto ff = static_cast<float>(f);
    for (int k = 0; k < 3; ++k) {
        // delta is the part of the segment covered so far, not the whole segment, so at a whole
        // parameter it is zero and the direction falls back to (0, 0, 1).
        delta[k] = ff * (b[k] - a[k]);
        position[k] = a[k] + delta[k];
    }
    const float length = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    if (!(length > 1.1920929e-7f)) {
        direction = {0, 0, 1};
        return;
    }
    for (int k = 0; k < 3; ++k) direction[k] = delta[k] / length;
}

}  // namespace vorel::runtime
