#pragma once

// The light cycle of a junction (green, yellow, red, then the next pair once the junction is
// empty) and which lamp of which traffic light model is lit.

#include "runtime/traffic/traffic_junction.hpp"
#include "runtime/traffic/traffic_junction_world.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::runtime {

inline constexpr std::uint8_t kTrafficLightRed = 0;
inline constexpr std::uint8_t kTrafficLightYellow = 1;
inline constexpr std::uint8_t kTrafficLightGreen = 2;

// "red", "yellow", "green" by phase number; "" past 2.
const char* trafficLightPhaseName(std::uint8_t phase);

struct TrafficLightChange {
    std::uint64_t pair = 0;
    std::uint8_t phase = 0;     // the new phase
    std::uint8_t previous = 0;  // the phase before the step
};

struct TrafficLightPartOp {
    std::uint64_t pair = 0;
    std::uint64_t side = 0;  // 0 the light, 1 its slave
    std::uint8_t part = 0;   // 0 red, 1 yellow, 2 green
    std::uint8_t show = 0;   // 1 show the lamp, 0 hide it
};

struct TrafficJunctionLightParts {
    std::vector<std::array<std::uint8_t, 2>> hidden;  // per pair and side: bit p set hides lamp p

    void apply(const TrafficLightPartOp& op);
    void apply(const std::vector<TrafficLightPartOp>& ops);
    bool shown(std::uint64_t pair, std::uint64_t side, std::uint8_t part) const;
};

struct TrafficJunctionLightState {
    std::vector<TrafficLightPair> lights;
    TrafficJunctionLightParts parts;
};

struct TrafficLightPartStates {
    std::vector<TrafficJunctionLightState> junctions;

    void add(const TrafficJunctionFill& fill);
    void applyChange(std::uint64_t junction, const TrafficLightChange& change);
    bool shown(std::uint64_t junction, std::uint64_t pair, std::uint64_t side, std::uint8_t part) const;
};

struct TrafficJunctionLightEvent {
    std::uint64_t junction = 0;
    TrafficLightChange change;
};

// Steps a junction's cycle by dt; a phase that ends starts the next with its full time (the
// overshoot is dropped). Reported every time a phase ends, also when red is held.
std::optional<TrafficLightChange> runTrafficJunctionLights(TrafficJunctionRecord& record, float dt);
std::vector<TrafficJunctionLightEvent> runTrafficJunctionUpdates(TrafficJunctionWorld& world, float dt);

std::vector<TrafficLightPartOp> trafficLightPhaseOps(const std::vector<TrafficLightPair>& pairs, std::uint64_t pair,
                                                     std::uint8_t phase, std::uint8_t previous);
std::vector<TrafficLightPartOp> trafficLightSetupOps(const std::vector<TrafficLightPair>& pairs,
                                                     const std::vector<std::uint64_t>& lightNumbers);
// The node named "red", "yellow" or "green" (any letter case) for part 0, 1 or 2; -1 for none.
std::int64_t trafficLightPartNode(const std::vector<std::string>& nodeNames, std::uint8_t part);

}  // namespace vorel::runtime
