#pragma once

// Small operations on one driven car: race trim and the held car, body placement, sliding a
// car's move past the characters it touches, the whistle stop and the brake-lamp logic.

#include "runtime/traffic/ai_driver_record.hpp"
#include "runtime/traffic/traffic_contact.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorel::runtime {

// A car node's level byte and its two flag bytes (bits 4 and 5 are the node tests).
struct TrafficNodeBytes {
    std::uint8_t level = 255;
    std::uint8_t flags = 0;
    std::uint8_t flags2 = 0;
};

// A view of one car for race trim; null pointers are absent parts.
struct TrafficRaceTrimCar {
    std::uint32_t id = 0;  // slot + 1
    AiDriverRecord* record = nullptr;
    std::uint8_t* raceStart = nullptr;
    TrafficNodeBytes* nodeBytes = nullptr;
    std::uint32_t resultState = 0;
};

struct TrafficHeldCar {
    std::uint32_t id = 0;  // 0 for none
};

struct TrafficWhistleStop {
    std::uint32_t until = 0;  // every car stops before this update number
};

struct TrafficContactCar {
    std::uint32_t id = 0;
    std::uint32_t secondId = 0;  // 0 for traffic
    std::uint8_t flag = 0;
    float reach = 0;
};

struct TrafficContactSlideHooks {
    std::function<bool(std::uint32_t otherId)> ignorePair;
    TrafficPushFunction push;
};

// Where a placed body stands: the room at a position (0 = none) and that room's scene node.
struct TrafficPlacementHooks {
    std::function<std::uint32_t(const AiVector& position)> roomAt;
    std::function<std::uint32_t(std::uint32_t room)> roomNode;
};

// The fields of a car body that placing it touches.
struct TrafficPlacedBody {
    std::uint32_t flags = 0;  // bits 0x8000 and 0x80000 are cleared by every placement
    std::uint32_t mode = 0;   // bit 1: kinematic; with bit 0 or 1 set, placing does not wake the body
    AiVector velocity{};
    AiVector force{};
    std::array<float, 2> timers{};
    float working = 0;  // reset from workingDefault on placement
    float workingDefault = 0;
    std::vector<float> wheelContacts;
    std::int32_t activation = 1;  // 4 never sleeps, 5 not simulated
    float sleepTime = 0;
    std::uint32_t roomNode = 0;
};

struct TrafficBodyPlacement {
    std::uint8_t placed = 0;
    std::uint8_t kinematic = 0;
    std::uint8_t other = 0;
    std::uint8_t cleared = 0;
    std::uint32_t room = 0;
    std::uint8_t nodeChanged = 0;
    std::uint8_t flag = 0;
};

// One car's brake lights: two lamp nodes and four glow slots of its model (-1 = none), the
// running glow particle of each slot (0 = none) and the lamp level.
struct TrafficBrakeLights {
    std::array<std::int32_t, 2> lampNodes{-1, -1};
    std::array<std::int32_t, 4> glowNodes{-1, -1, -1, -1};
    std::array<std::uint32_t, 4> glowIds{};
    float level = 0;
    std::int32_t particle = 0;
    bool culled = false;
    bool configured = false;
};

struct TrafficBrakeLightFrame {
    std::array<float, 3> switches{1, 1, 0};
    float braking = 0;
    float dt = 0;
};

// Lamp changes pack the node (low 32 bits), shown (bit 32) and the level byte (bits 40-47).
struct TrafficBrakeLightResult {
    std::vector<std::uint64_t> glowStarts;
    std::vector<std::uint64_t> glowEnds;
    std::vector<std::uint64_t> lampChanges;
};

std::uint32_t setTrafficRaceTrim(TrafficRaceTrimCar& car, float value, TrafficHeldCar& held);
std::uint32_t releaseTrafficHeldCar(TrafficRaceTrimCar& car, TrafficHeldCar& held);

// Settles a body in `room` (0 asks roomAt at the pose's position; no room leaves all but the
// flag word alone).
TrafficBodyPlacement placeTrafficBody(TrafficPlacedBody& body, const AiPose& pose, std::uint32_t room,
                                      std::uint8_t flag, const TrafficPlacementHooks& hooks);

bool slideTrafficCarContacts(const TrafficContactCar& car, AiVector& move, std::vector<TrafficContactEntry>& entries,
                             const TrafficContactSlideHooks& hooks);

std::uint32_t startTrafficWhistleStop(TrafficWhistleStop& stop, std::uint32_t update, GameRandom& random);
bool trafficWhistleStops(const TrafficWhistleStop& stop, std::uint32_t update);

TrafficBrakeLightResult runTrafficBrakeLights(TrafficBrakeLights& lights, const TrafficBrakeLightFrame& frame);
void endTrafficBrakeGlow(TrafficBrakeLights& lights, std::uint32_t glowId, std::int32_t eventKind);

}  // namespace vorel::runtime
