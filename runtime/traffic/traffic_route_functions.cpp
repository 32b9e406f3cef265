/*
 * Answers drivers' questions about a route by sampling its level path at parameters measured in
 * point units. The plain functions do the work on a path already in hand; pathRouteFunctions wraps
 * them in closures that first look the path up by route hash, and trafficRouteFunctions adds the
 * junction lookup that yields a signal id. Separately, trafficRouteCell gathers the pregenerated
 * points of one map cell, and findTrafficRoutePoint picks the nearest usable one ahead of a
 * position. Look-ahead and nearest searches walk spline routes only and answer 0 for
 * straight-segment ones, while plain sampling accepts both.
 */
#include "runtime/traffic/traffic_route_functions.hpp"

#include "runtime/traffic/pedestrian_path.hpp"
#include "runtime/traffic/traffic_junction_world.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace vorel::runtime {

namespace {

constexpr float kTinyLength = 1.1920929e-7f;  // 2^-23

// True for a spline route with points, false for a straight-segment one; throws otherwise.
bool splineRoute(const assets::LevelPath& path) {
    // Returns before the point check, so an empty straight-segment route does not throw here.
    if (path.type == 1) return false;
    if (path.type != 0)
        throw std::invalid_argument("traffic route type " + std::to_string(path.type) + " has no route functions");
    if (path.points.empty()) throw std::invalid_argument("traffic route without points");
    return true;
}

// A closed path has one more interval, from its last point back to the first: with 5 points it
// ends at t = 5, an open one at t = 4.
float routeEnd(const assets::LevelPath& path) {
    const auto count = static_cast<float>(path.points.size());
    return path.closed ? count : count - 1.0f;
}

AiVector at(const assets::LevelPath& path, float t) { return sampleTrafficRoute(path, t).position; }

float distanceBetween(const AiVector& a, const AiVector& b, bool squared) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    const float d2 = dx * dx + dy * dy + dz * dz;
    return squared ? d2 : std::sqrt(d2);
}

const assets::LevelPath& routePath(const TrafficJunctions& junctions, std::uint32_t route) {
    const assets::LevelPath* path = junctions.paths.find(route);
    if (path == nullptr) throw std::out_of_range("traffic route " + std::to_string(route) + " has no path");
    return *path;
}

}  // namespace

TrafficRouteSample sampleTrafficRoute(const assets::LevelPath& path, float t) {
    if (path.type != 0 && path.type != 1)
        throw std::invalid_argument("traffic route type " + std::to_string(path.type) + " has no route functions");
    if (path.points.empty()) throw std::invalid_argument("traffic route without points");
    TrafficRouteSample sample;
    pedestrianLevelPath(path).sampler(t, sample.position, sample.tangent);
    return sample;
}

float trafficRouteAhead(const assets::LevelPath& path, float distance, float step, float t) {
    if (!splineRoute(path)) return 0.0f;
    // Below 100 both sides are squared, each step on its own, so the step size affects how far the
    // walk goes: for distance 10 the goal is 100, and steps 2 units long add 4 each, which takes
    // 25 of them.
    const bool squared = distance < 100.0f;
    const float goal = squared ? distance * distance : distance;
    // A step that is not positive (or NaN) would never reach the goal.
    if (!(goal > 0.0f) || !(step > 0.0f)) return t;
    const float end = routeEnd(path);
    float sum = 0.0f;
    // A start at or past the end comes back unchanged. The last step is not clamped, so the result
    // can pass the end by less than one step.
    while (end > t) {
        const AiVector p0 = at(path, t);
        const float next = t + step;
        if (next == t) return t;  // the step is lost in t's precision
        t = next;
        sum += distanceBetween(at(path, t), p0, squared);
        if (sum >= goal) break;
    }
    return t;
}

float trafficRouteNearest(const assets::LevelPath& path, const AiVector& position, std::uint32_t samplesPerPoint,
                          float scale) {
    if (!splineRoute(path)) return 0.0f;
    // splineRoute has already thrown for an empty path, so the subtraction cannot wrap. An open
    // path with one point has no intervals and the result stays 0.
    const std::uint64_t intervals = path.closed ? path.points.size() : path.points.size() - 1;
    // Widened to 64 bits first, so a large sample count cannot overflow the product.
    const std::uint64_t n = std::uint64_t{samplesPerPoint} * intervals;
    float best = 0.0f;
    float bestDistance = 0.0f;
    for (std::uint64_t i = 1; i <= n; ++i) {
        // Computed from i each time, so rounding does not build up. With 10 samples per point on
        // an open 4-point path, i runs to 30 and t from 0.1 to 3.0. A sample count of 0 skips the
        // loop and so this division.
        const float t = static_cast<float>(i) / static_cast<float>(samplesPerPoint);
        const AiVector p = at(path, t);
        const AiVector d{(p[0] - position[0]) / scale, (p[1] - position[1]) / scale, (p[2] - position[2]) / scale};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The first sample is taken whatever its distance; after that an equal distance keeps the
        // earlier parameter.
        if (i == 1 || length < bestDistance) {
            best = t;
            bestDistance = length;
        }
    }
    return best;
}

std::vector<TrafficRoutePoint> trafficRouteCell(const assets::PregenSpawns& spawns, float x, float z) {
    std::vector<TrafficRoutePoint> points;
    const std::int32_t cell = assets::findPregenSpawnCell(spawns, x, z);
    // A position without a cell gives an empty list, whereas a cell that names a point outside the
    // table throws.
    if (cell < 0 || static_cast<std::size_t>(cell) >= spawns.cells.size()) return points;
    for (const std::uint16_t index : spawns.cells[static_cast<std::size_t>(cell)].pointIndices) {
        if (index >= spawns.points.size()) throw std::out_of_range("traffic route cell point " + std::to_string(index));
        const assets::PregenSpawnPoint& point = spawns.points[index];
        points.push_back({{point.x, point.y, point.z}, point.pathId, point.pathPosition});
    }
    return points;
}

std::optional<TrafficRouteHit> findTrafficRoutePoint(const std::vector<TrafficRoutePoint>& points,
                                                     const TrafficRouteTable& table, const TrafficRouteQuery& query) {
    std::optional<TrafficRouteHit> answer;
    // Also the search radius: a point 9999 units away or farther is not accepted.
    float best = 9999.0f;
    for (const TrafficRoutePoint& point : points) {
        if (!trafficRouteEnabled(table, point.route)) continue;
        const float d = distanceBetween(point.position, query.position, false);
        // Written negated so that a NaN distance is skipped too. Of equally near points the first
        // one wins.
        if (!(d < best)) continue;
        // Stands in when the point coincides with the query position, where dividing by d would
        // fail; such a point passes only if the direction's z exceeds 0.5.
        AiVector u{0.0f, 0.0f, 1.0f};
        if (d > kTinyLength)
            u = {(point.position[0] - query.position[0]) / d, (point.position[1] - query.position[1]) / d,
                 (point.position[2] - query.position[2]) / d};
        // The cosine of 60 degrees is 0.5, which holds for a direction of unit length; it is not
        // normalised here. best shrinks only after this test, so a near point behind the car does
        // not hide a farther one ahead.
        if (!(u[0] * query.direction[0] + u[1] * query.direction[1] + u[2] * query.direction[2] > 0.5f)) continue;
        answer = TrafficRouteHit{point.route, point.position, point.distance};
        best = d;
    }
    return answer;
}

AiRouteFunctions pathRouteFunctions(std::function<const assets::LevelPath&(std::uint32_t route)> path) {
    AiRouteFunctions functions;
    functions.evaluate = [path](std::uint32_t route, float t, AiVector* position, AiVector* tangent) {
        // Looked up before the null test, so an unknown route is reported even when the caller
        // wants neither output.
        const assets::LevelPath& found = path(route);
        if (position == nullptr && tangent == nullptr) return;
        const TrafficRouteSample sample = sampleTrafficRoute(found, t);
        if (position != nullptr) *position = sample.position;
        if (tangent != nullptr) *tangent = sample.tangent;
    };
    functions.ahead = [path](std::uint32_t route, float distance, float step, float t) {
        return trafficRouteAhead(path(route), distance, step, t);
    };
    functions.nearest = [path](std::uint32_t route, const AiVector& position, std::uint32_t samples, float scale) {
        return trafficRouteNearest(path(route), position, samples, scale);
    };
    // The number of points, not a world distance; for an open path it is one more than the last
    // parameter.
    functions.length = [path](std::uint32_t route) { return static_cast<std::uint16_t>(path(route).points.size()); };
    return functions;
}

AiRouteFunctions trafficRouteFunctions(const TrafficJunctions& junctions) {
    const TrafficJunctions* j = &junctions;
    // The lambda spells out its reference return type: a deduced one would return a copy, and the
    // reference handed on would dangle.
    AiRouteFunctions functions =
        pathRouteFunctions([j](std::uint32_t route) -> const assets::LevelPath& { return routePath(*j, route); });
    functions.signal = [j](std::uint32_t route) {
        // Called only for its exception: a route without a path throws instead of passing for one
        // without a junction.
        routePath(*j, route);
        return trafficSignalId(trafficSignalForRoute(j->signals, route));
    };
    return functions;
}

}  // namespace vorel::runtime
