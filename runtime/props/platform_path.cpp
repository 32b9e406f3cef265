/*
 * Samples a level path for a platform and supplies the row-vector rotation arithmetic around it.
 * platformPathOf copies the path once, adding arc lengths for sampling by length; platformPathPose
 * turns a progress into a curve parameter, samples position and tangent there, and takes the
 * rotation from blended quaternion keys or from the tangent. No state is kept between calls, so
 * the byLength given at building must be given again at sampling.
 */
#include "runtime/props/platform_path.hpp"

#include "runtime/interactions/detective_path.hpp"
#include "runtime/traffic/pedestrian_path.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace vorel::runtime {

namespace {

constexpr float kTiny = 1.1920929e-7f;  // 2^-23
// Parameters past this are far beyond any path; they are held here before becoming an index.
constexpr double kFarParameter = 1099511627776.0;  // 2^40

float length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

}  // namespace

std::shared_ptr<const PlatformPath> platformPathOf(const assets::LevelPath& path, bool byLength) {
    auto out = std::make_shared<PlatformPath>();
    out->path = path;
    if (byLength) {
        if (path.type != 0) {
            throw std::invalid_argument("platform path type " + std::to_string(path.type) +
                                        " has no length sampler");
        }
        out->lengths = detectivePathLengths(path, 20);
    }
    return out;
}

PlatformPathPose platformPathPose(const PlatformPath& path, float progress, bool byLength, std::uint8_t faceAlong) {
    const assets::LevelPath& level = path.path;
    const auto n = static_cast<float>(level.points.size());
    // With 4 points a progress of 0.5 gives parameter 2. The by-length branch relies on the stored
    // table, which is empty unless the path was built by length.
    const float t = byLength ? detectivePathParameter(level, path.lengths, progress) : n * progress;
    const PedestrianPath sampler = pedestrianLevelPath(level);
    PlatformPathPose pose;
    PedestrianVector tangent{0, 0, 1};
    sampler.sampler(t, pose.position, tangent);
    if (!level.rotations.empty()) {
        pose.rotation = pathQuaternionRotation(pathSquadOrientation(level, n * progress));
    } else if (faceAlong != 0) {
        pose.rotation = pathForwardRotation(tangent);
    }
    return pose;
}

PathQuaternion pathSquadOrientation(const assets::LevelPath& path, float s) {
    if (path.rotations.empty() || path.rotationControls.empty() || path.points.empty()) return {0, 0, 0, 1};
    const auto n = static_cast<std::int64_t>(path.points.size());
    // NaN and infinities become 0, because converting them to an integer below would be undefined.
    double at = std::isfinite(s) ? static_cast<double>(s) : 0.0;
    std::int64_t i0 = 0, i1 = 0;
    double f = 0;
    if (path.closed) {
        at = std::clamp(at, -kFarParameter, kFarParameter);
        // Floor keeps f in 0..1 for negative parameters too: with 4 points, -0.25 gives k = -1 and
        // f = 0.75, and the remainder -1 is lifted to index 3 below.
        const double k = std::floor(at);
        f = at - k;
        const auto ki = static_cast<std::int64_t>(k);
        i1 = ki + 1;
        if (n <= 2) {
            i0 = ki;
            if (ki + 1 >= n) i1 = n - 1;
        } else {
            i0 = ki % n;
            if (i0 < 0) i0 += n;
        }
    } else {
        at = std::clamp(at, 0.0, static_cast<double>(n - 1));
        const double k = std::floor(at);
        f = at - k;
        i0 = static_cast<std::int64_t>(k);
        i1 = i0 + 1 >= n ? n - 1 : i0 + 1;
    }
    const auto pick = [](const std::vector<std::array<float, 4>>& list, std::int64_t i) -> const PathQuaternion& {
        // Clamped to the list's own size, so a list shorter than the points repeats its last entry
        // and a closed path's index n lands on the last key.
        const auto last = static_cast<std::int64_t>(list.size()) - 1;
        return list[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, last))];
    };
    const auto ff = static_cast<float>(f);
    const PathQuaternion a = slerpPathQuaternion(pick(path.rotations, i0), pick(path.rotations, i1), ff, 2);
    const PathQuaternion b =
        slerpPathQuaternion(pick(path.rotationControls, i0), pick(path.rotationControls, i1), ff, 2);
    // The weight of the control blend is 0 at both ends, so the curve passes through the keys, and
    // 0.5 at f = 0.5.
    PathQuaternion q = slerpPathQuaternion(a, b, 2 * ff * (1 - ff), 2);
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (float& v : q) v /= length;
    return q;
}

PathQuaternion slerpPathQuaternion(const PathQuaternion& a, const PathQuaternion& b, float t, int mode) {
    float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    float sign = 1;
    if ((mode == 0 && d < 0) || (mode == 1 && d >= 0)) {
        // Negating b keeps the rotation it stands for but changes the arc: a dot product of 0.5 is
        // 60 degrees apart, and 120 once mode 1 flips it to -0.5.
        sign = -1;
        d = -d;
    }
    float wa = 0, wb = 0;
    // Nearly equal quaternions are blended linearly, since the sine below would approach 0; this
    // also keeps a dot product rounded above 1 away from acos, which would return NaN.
    if (d > 0.99999f) {
        wa = 1 - t;
        wb = sign * t;
    } else {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = sign * std::sin(t * theta) / s;
    }
    return {wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2], wa * a[3] + wb * b[3]};
}

// Expects a unit quaternion: (0, 0, 0.7071, 0.7071) gives the first row (0, -1, 0).
PathRotation pathQuaternionRotation(const PathQuaternion& q) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    return {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
            2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
            2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
}

PathRotation pathForwardRotation(const PathVector& f) {
    // The cross product of the x axis with f when f is nearly vertical, else of the y axis.
    const bool vertical = std::fabs(f[1]) > 0.98f;
    // Near the vertical, y cross f shrinks towards zero, so the x axis is used to keep the side
    // well defined.
    PathVector side = vertical ? PathVector{0, -f[2], f[1]} : PathVector{f[2], 0, -f[0]};
    const float length = length3(side[0], side[1], side[2]);
    if (length > kTiny) {
        for (float& v : side) v /= length;
    } else {
        // A zero direction ends here, and rows 1 and 2 then come out as zeros, which
        // normalisedPathRotation turns into (0, 0, 1).
        side = {0, 0, 1};
    }
    return {side[0],
            side[1],
            side[2],
            f[1] * side[2] - f[2] * side[1],
            f[2] * side[0] - f[0] * side[2],
            f[0] * side[1] - f[1] * side[0],
            f[0],
            f[1],
            f[2]};
}

PathRotation multiplyPathRotation(const PathRotation& a, const PathRotation& b, bool transposeFirst) {
    // The transpose of a pure rotation is its inverse, so this form undoes a before applying b.
    const PathRotation first = transposeFirst ? transposedPathRotation(a) : a;
    PathRotation out{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            for (int k = 0; k < 3; ++k) sum += first[3 * r + k] * b[3 * k + c];
            out[3 * r + c] = sum;
        }
    }
    return out;
}

PathRotation transposedPathRotation(const PathRotation& m) {
    return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
}

PathVector rotatePathPoint(const PathVector& p, const PathRotation& m) {
    PathVector out{};
    for (int j = 0; j < 3; ++j) out[j] = p[0] * m[j] + p[1] * m[3 + j] + p[2] * m[6 + j];
    return out;
}

PathRotation normalisedPathRotation(const PathRotation& m) {
    PathRotation out = m;
    for (int r = 0; r < 3; ++r) {
        const float length = length3(m[3 * r], m[3 * r + 1], m[3 * r + 2]);
        // Written as a negation so that a NaN length also takes the fallback row.
        if (!(length > kTiny)) {
            out[3 * r] = 0;
            out[3 * r + 1] = 0;
            out[3 * r + 2] = 1;
            continue;
        }
        for (int k = 0; k < 3; ++k) out[3 * r + k] = m[3 * r + k] / length;
    }
    return out;
}

}  // namespace vorel::runtime
