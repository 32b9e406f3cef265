#pragma once

// Moves a kinematic driven car along its route, picks the junction lane it takes at the end
// of a route, keeps the junctions' queues, and answers whether a car must stop for a light.

#include "runtime/traffic/ai_driver_record.hpp"
#include "runtime/traffic/traffic_junction_world.hpp"
#include "runtime/world/game_random.hpp"

#include <cstdint>
#include <optional>

namespace vorel::runtime {

// Most cars one junction's queue holds.
inline constexpr std::size_t kTrafficQueueLimit = 52;

struct TrafficMoverFrame {
    std::uint32_t slot = 0;
    AiPose node{};
    float dt = 0;
    float reach = 0;
    float heightOffset = 0;
    bool wantVelocity = false;
    float speedScale = 0;
    float outputLow = 0;
    float outputHigh = 0;
    const AiRouteFunctions* routes = nullptr;
};

struct TrafficJunctionChoiceFrame {
    std::uint32_t slot = 0;
    AiVector position{};
    float heightOffset = 0;
    const AiRouteFunctions* routes = nullptr;
};

struct TrafficMoverResult {
    AiPose pose{};
    std::optional<AiVector> velocity;
    float output = 0;
};

TrafficJunctionRecord* trafficSignalJunction(TrafficJunctionWorld& world, std::uint32_t signal);
const TrafficJunctionRecord* trafficSignalJunction(const TrafficJunctionWorld& world, std::uint32_t signal);

// `target` = the route at `distance`, raised to the body by rideHeight - heightOffset.
void routeTarget(AiDriverRecord& record, const AiRouteFunctions& routes, float heightOffset);
TrafficMoverResult runTrafficRouteMover(AiDriverRecord& record, const TrafficMoverFrame& frame,
                                        TrafficJunctionWorld& world, const AiDriverHooks& hooks, GameRandom& random);
// At a route's end: true with `signal` 0 when the car leaves traffic (no junction, a full
// queue, or every output switched off), true with the junction's signal when it takes a lane.
bool chooseTrafficJunction(AiDriverRecord& record, const TrafficJunctionChoiceFrame& frame,
                           TrafficJunctionWorld& world, GameRandom& random, std::uint32_t& signal);
bool trafficStopAtLights(const AiDriverRecord& record, const TrafficJunctionWorld& world);
void leaveTrafficJunctionQueue(TrafficJunctionRecord& junction, AiDriverRecord& record, std::uint32_t slot);
bool trafficLightControls(const TrafficLight& light, std::uint32_t route);

}  // namespace vorel::runtime
