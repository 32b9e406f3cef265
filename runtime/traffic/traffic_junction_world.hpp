#pragma once

// The junctions a scene's traffic drives through: their records (queues and light cycles),
// the route signals, a copy of the route table and the route paths the cars follow.

#include "runtime/traffic/traffic_junction.hpp"
#include "runtime/traffic/traffic_route_paths.hpp"
#include "runtime/traffic/traffic_route_table.hpp"

#include <vector>

namespace vorel::runtime {

struct TrafficJunctionWorld {
    std::vector<TrafficJunctionRecord> records;  // junction j is record j; its signal id is j + 1
    TrafficRouteSignals signals;
    TrafficRouteTable routes;  // refreshed from the manager's table before each update
};

struct TrafficJunctions : TrafficJunctionWorld {
    TrafficRoutePaths paths;
};

TrafficJunctions keepTrafficJunctions(std::vector<TrafficJunctionFill> fills,
                                      const std::vector<const assets::Level*>& levels,
                                      const TrafficRouteSignals& signals);

}  // namespace vorel::runtime
