#pragma once

// The driver hooks that behave the same for every driven car, traffic or script car, and the
// small operations around the pursuit states: the pursuit-end event, the destroy message,
// handing driver inputs to the body and the objects a pursued car throws.

#include "runtime/traffic/ai_driver_record.hpp"
#include "runtime/traffic/traffic_steering.hpp"
#include "runtime/vehicles/vehicle_damage.hpp"
#include "runtime/vehicles/vehicle_drivetrain.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorel::runtime {

inline constexpr std::uint32_t kTrafficEventNodeJumped = 0;
inline constexpr std::uint32_t kTrafficEventPursuitEnded = 1;
inline constexpr std::uint32_t kTrafficEventDestroy = 2;
inline constexpr std::uint32_t kTrafficEventThrow = 3;

struct TrafficScriptEvent {
    std::string name;
    std::uint8_t flag = 0;
    std::uint32_t number = 0;
};

// `pose` for kind 0, `script` for kind 1, `damage` for kind 2, `point` for kind 3.
struct TrafficStateEvent {
    std::uint32_t kind = 0;
    AiPose pose{};
    TrafficScriptEvent script;
    DamageMessage damage;
    AiVector point{};
};

// One car for one update. The pointers must be set (the record, vehicle, steering, node and
// event list); the functions may be empty.
struct TrafficStateContext {
    AiDriverRecord* record = nullptr;
    AiDriverVehicle* vehicle = nullptr;
    TrafficSteeringState* steering = nullptr;
    AiPose* node = nullptr;
    bool* moved = nullptr;
    float speedCap = 0;
    float reach = 0;
    std::uint8_t endFlag = 0;
    std::function<void()> copyInputs;
    std::function<void()> normalGravity;
    std::function<void()> wakeBody;
    std::function<void(bool)> setListed;
    TrafficContactHooks contactHooks;
    std::vector<TrafficStateEvent>* events = nullptr;
};

struct VehicleThrowObject {
    std::uint8_t ready = 0;
    std::uint8_t flags = 0;
    std::uint8_t flags2 = 0;
    float launchSpeed = 0;
    float gravity = 0;
    AiVector velocity{};
    std::uint32_t targetId = 0;
    AiVector offset{};  // in the car's frame
    AiPose pose{};      // the car's pose at the throw
    std::uint32_t group = 0;
};

struct VehicleThrowResult {
    std::size_t index = 0;
    bool thrown = false;
    bool newGroup = false;
};

struct TrafficBodyInputs {
    BodyInputs inputs;
    bool present = false;
};

void connectTrafficDriverStates(AiDriverHooks& hooks, const TrafficStateContext& context);

TrafficScriptEvent enterTrafficStopping(std::uint8_t& stopped, std::uint8_t flag);
DamageMessage trafficDestroyMessage();
TrafficBodyInputs copyVehicleRecordInputs(AiDriverVehicle& vehicle, std::uint16_t stateCode, std::uint32_t flag,
                                          float speed);

AiVector vehicleThrowTarget(const AiVector& point, const AiPose& pose);
AiVector vehicleThrowLaunch(const AiVector& from, const AiVector& to, float speed, float gravity);
VehicleThrowResult throwVehicleObject(std::vector<VehicleThrowObject>& objects, const AiVector& target,
                                      std::uint32_t id, std::uint32_t group, const AiPose& pose, float speedScale);

}  // namespace vorel::runtime
