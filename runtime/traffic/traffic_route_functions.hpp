#pragma once

// What drivers ask of a route, by its path name hash: positions along it, how far to look
// ahead, the parameter nearest a point, its length and the junction that ends it. Also the
// search for the nearest pregenerated route point ahead of a car.
//
// Route parameters are in point units: t = 2.5 lies halfway between points 2 and 3.

#include "assets/level.hpp"
#include "assets/pregen_traffic.hpp"
#include "runtime/traffic/traffic_route_table.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorel::runtime {

struct TrafficJunctions;

using AiVector = std::array<float, 3>;
// Right, up and forward axis rows, then the position row.
using AiPose = std::array<std::array<float, 3>, 4>;

// A point given in a pose's own axes, placed in the world: position + x right + y up + z forward.
inline AiVector posePoint(const AiPose& pose, const AiVector& point) {
    AiVector out{};
    for (int a = 0; a < 3; ++a) out[a] = pose[3][a] + point[0] * pose[0][a] + point[1] * pose[1][a] + point[2] * pose[2][a];
    return out;
}

struct AiRouteFunctions {
    std::function<void(std::uint32_t route, float t, AiVector* position, AiVector* tangent)> evaluate;
    std::function<float(std::uint32_t route, float distance, float step, float t)> ahead;
    std::function<float(std::uint32_t route, const AiVector& position, std::uint32_t samplesPerPoint, float scale)>
        nearest;
    std::function<bool(const AiVector& probe, AiPose& pose, AiVector& target, std::uint32_t& route, float& distance)>
        follow;
    std::function<std::uint16_t(std::uint32_t route)> length;
    std::function<std::uint32_t(std::uint32_t route)> signal;
};

struct TrafficRoutePoint {
    AiVector position{};
    std::uint32_t route = 0;
    float distance = 0;
};

struct TrafficRouteQuery {
    AiVector position{};
    AiVector direction{};
};

struct TrafficRouteHit {
    std::uint32_t route = 0;
    AiVector position{};
    float distance = 0;
};

struct TrafficRouteSample {
    AiVector position{};
    AiVector tangent{};
};

// Bound to the junctions, which must outlive the table; `follow` is left empty.
AiRouteFunctions trafficRouteFunctions(const TrafficJunctions& junctions);
// `evaluate`, `ahead`, `nearest` and `length` over the paths that `path` finds by route (it
// throws for a route it does not know); `follow` and `signal` are left empty.
AiRouteFunctions pathRouteFunctions(std::function<const assets::LevelPath&(std::uint32_t route)> path);

TrafficRouteSample sampleTrafficRoute(const assets::LevelPath& path, float t);
// The parameter reached after walking `distance` (squared step lengths below 100) in steps of
// `step` from t. A step that is not positive, or too small to move t, returns t.
float trafficRouteAhead(const assets::LevelPath& path, float distance, float step, float t);
// The sampled parameter nearest the point, t = 0 excluded; 0 without samples.
float trafficRouteNearest(const assets::LevelPath& path, const AiVector& position, std::uint32_t samplesPerPoint,
                          float scale);
std::vector<TrafficRoutePoint> trafficRouteCell(const assets::PregenSpawns& spawns, float x, float z);
// The nearest point on an enabled route that lies within 60 degrees of the query's direction.
std::optional<TrafficRouteHit> findTrafficRoutePoint(const std::vector<TrafficRoutePoint>& points,
                                                     const TrafficRouteTable& table, const TrafficRouteQuery& query);

}  // namespace vorel::runtime
