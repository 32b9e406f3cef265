/*
 * Turns a distance along a path's curve into a place and a direction on it. The running lengths
 * are measured first, and their table goes with the same path into the parameter search; the
 * parameter found there is what the tangent and the orientation take. Those two both get their
 * neighbouring points from directorPathControls, so they agree on the segment in use. The
 * functions share no state and depend on their arguments alone.
 */
#include "runtime/interactions/detective_path.hpp"

#include "runtime/props/platform_path.hpp"
#include "runtime/script/director_camera.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vorel::runtime {

namespace {

constexpr float kTiny = 1.1920929e-7f;  // 2^-23

float distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

std::vector<float> detectivePathLengths(const assets::LevelPath& path, unsigned samples) {
    const std::size_t n = path.points.size();
    if (n == 0) return {};
    std::vector<float> table{0.0f};
    // A closed path has one more segment, from the last point back to the first. An open path with
    // a single point has none, and its table is just {0}.
    const std::size_t segments = path.closed ? n : n - 1;
    float total = 0;
    for (std::size_t k = 0; k < segments; ++k) {
        float length = 0;
        if (samples > 0) {
            std::array<float, 3> previous{};
            sampleDirectorPath(path, static_cast<float>(k), previous);
            for (unsigned j = 1; j <= samples; ++j) {
                std::array<float, 3> next{};
                // The last piece ends at k + 1, exactly where the next segment begins, so no
                // stretch of curve is lost between them.
                const float along = static_cast<float>(j) / static_cast<float>(samples);
                sampleDirectorPath(path, static_cast<float>(k) + along, next);
                length += distance(previous, next);
                previous = next;
            }
        }
        total += length;
        table.push_back(total);
    }
    return table;
}

float detectivePathParameter(const assets::LevelPath& path, const std::vector<float>& lengths, float fraction) {
    const std::size_t n = path.points.size();
    if (n == 0 || lengths.empty()) return 0;
    const float a = std::fabs(fraction);
    // These have to be caught before the fmod below, which would turn 1 into 0 and send the end of
    // the path back to its start.
    if (a == 1.0f || a == std::nextafter(1.0f, 0.0f)) return static_cast<float>(n);
    // A non-finite fraction has no place on the path: its start, never a NaN parameter.
    if (!(a > kTiny) || !std::isfinite(a)) return 0;
    const float r = std::fmod(a, 1.0f);
    const float target = r * lengths.back();
    // On an open path the table has n entries while mid can reach n - 1, so mid + 1 may lie one
    // past the end; the total stands in for it.
    const auto entry = [&](std::ptrdiff_t i) {
        return static_cast<std::size_t>(i) < lengths.size() ? lengths[static_cast<std::size_t>(i)] : lengths.back();
    };
    const auto size = static_cast<std::ptrdiff_t>(lengths.size());
    std::ptrdiff_t lo = 0, hi = static_cast<std::ptrdiff_t>(n) - 1, mid = 0;
    float from = 0, to = 0;
    // Binary search for the segment with from <= target < to. With lengths {0, 2, 6} and fraction
    // 0.5 the target is 3; mid = 1 spans 2 to 6, and the result is 1 + (3 - 2) / 4 = 1.25.
    while (true) {
        mid = (lo + hi) / 2;
        from = entry(mid);
        to = entry(mid + 1);
        if (from > target) {
            hi = mid - 1;
        } else if (target >= to) {
            lo = mid + 1;
        } else {
            break;
        }
        if (hi < lo || hi < 0 || hi >= size) break;
    }
    // A segment of no length has no inside: its start rather than 0 / 0.
    if (!(to - from > 0)) return static_cast<float>(mid);
    return static_cast<float>(mid) + (target - from) / (to - from);
}

void detectivePathTangent(const assets::LevelPath& path, float t, float* out) {
    out[0] = 0;
    out[1] = 0;
    out[2] = 1;
    if (path.points.empty()) return;
    const DirectorPathControls c = directorPathControls(path, t);
    const auto& p0 = path.points[c.index[0]];
    const auto& p1 = path.points[c.index[1]];
    const auto& p2 = path.points[c.index[2]];
    const auto& p3 = path.points[c.index[3]];
    const float u = c.u, u2 = u * u;
    // Derivatives of the cubic Hermite weights, with half the difference of a point's two
    // neighbours as its tangent. At u = 0 only the first weight is left, so the direction there is
    // that of p2 - p0.
    const float a = 3 * u2 - 4 * u + 1;
    const float b = 6 * u2 - 6 * u;
    const float e = 6 * u - 6 * u2;
    const float f = 3 * u2 - 2 * u;
    std::array<float, 3> d{};
    for (int k = 0; k < 3; ++k) d[k] = 0.5f * (p2[k] - p0[k]) * a + p1[k] * b + p2[k] * e + 0.5f * (p3[k] - p1[k]) * f;
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Keeps the (0, 0, 1) written at the top; a NaN length ends here too.
    if (!(length > kTiny)) return;
    for (int k = 0; k < 3; ++k) out[k] = d[k] / length;
}

void detectivePathOrientation(const assets::LevelPath& path, float t, float* out) {
    if (path.rotations.empty()) {
        out[0] = 0;
        out[1] = 0;
        out[2] = 0;
        out[3] = 1;
        return;
    }
    std::size_t i0 = 0, i1 = 0;
    float u = 0;
    // Without points a closed path has no modulus to wrap by: its first rotation stands.
    if (!path.points.empty()) {
        const DirectorPathControls c = directorPathControls(path, t);
        i0 = c.index[1];
        i1 = c.index[2];
        u = c.u;
    }
    // There may be fewer rotations than points, so points beyond the last rotation share it.
    const std::size_t last = path.rotations.size() - 1;
    const std::array<float, 4>& q0 = path.rotations[std::min(i0, last)];
    const std::array<float, 4>& q1 = path.rotations[std::min(i1, last)];
    const PathQuaternion q = slerpPathQuaternion(q0, q1, u, 0);
    for (int k = 0; k < 4; ++k) out[k] = q[k];
}

}  // namespace vorel::runtime
