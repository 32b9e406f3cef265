#pragma once

// Which level paths traffic may drive (the inputs and outputs of the scene's junctions),
// which of them scripts have switched off, and at which junction each one ends or starts.

#include "runtime/traffic/traffic_junction.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

inline constexpr std::size_t kTrafficRouteLimit = 128;
inline constexpr std::size_t kTrafficPendingLimit = 128;
inline constexpr std::size_t kTrafficSignalLimit = 128;
inline constexpr std::size_t kTrafficRouteJunctionLimit = 32;
inline constexpr float kTrafficJunctionReach = 9000.0f;

struct TrafficRouteTable {
    bool ready = false;
    std::vector<std::uint32_t> routes;   // path name hashes; a route's index is its position
    std::vector<bool> enabled;           // may be longer than routes: bits are never dropped
    std::vector<std::uint32_t> pending;  // disables that arrived before the routes existed
};

struct TrafficRouteSignal {
    std::uint32_t route = 0;
    std::uint64_t junction = 0;
};

struct TrafficRouteSignals {
    std::vector<TrafficRouteSignal> inputs;   // the route ends at the junction
    std::vector<TrafficRouteSignal> outputs;  // the route starts at the junction
};

struct TrafficRoutes {
    std::vector<TrafficJunction> junctions;
    TrafficRouteSignals signals;
    std::uint64_t junctionCount = 0;
};

std::optional<std::uint64_t> trafficRouteIndex(const TrafficRouteTable& table, std::uint32_t hash);
bool trafficRouteEnabled(const TrafficRouteTable& table, std::uint32_t hash);
std::optional<std::uint32_t> trafficPointRoute(const TrafficRouteTable& table, std::uint32_t hash);

// Before the table is ready a disable waits in the pending list and an enable cancels a
// pending disable of the same path (otherwise the later enable would silently lose).
void enableTrafficPath(TrafficRouteTable& table, std::uint32_t hash, bool on);
// The script request: the name hashes whole (nameHash), which equals the level path's
// pathNameHash for every name without a dot.
void runEnableTrafficPath(TrafficRouteTable& table, const std::string& name, bool on);
void applyPendingTrafficRoutes(TrafficRouteTable& table);

std::uint64_t collectTrafficRoutes(TrafficRouteTable& table, const std::vector<TrafficJunction>& junctions);
TrafficRouteSignals linkTrafficRouteSignals(const TrafficRouteTable& table,
                                            const std::vector<TrafficJunction>& junctions);
std::optional<std::uint64_t> trafficSignalForRoute(const TrafficRouteSignals& signals, std::uint32_t hash);
// The drivers' signal id of a junction: its index + 1, 0 for none.
std::uint32_t trafficSignalId(std::optional<std::uint64_t> junction);
TrafficRoutes setUpTrafficJunctionRoutes(TrafficRouteTable& table, std::vector<TrafficJunction> junctions);

}  // namespace vorel::runtime
