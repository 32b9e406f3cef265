#pragma once

// Script cars: level vehicles that scripts hand to an AI driver and that the player may be
// told to pursue. They drive the level's own paths (no junctions, no traffic manager). The
// pursuit rules decide when a hit costs the pursued car its hearts, how a contact slows it and
// when the pursuit ends; the target-hearts display shows the pursued car's hearts.

#include "assets/level.hpp"
#include "runtime/traffic/ai_driver_record.hpp"
#include "runtime/traffic/traffic_driver_calls.hpp"
#include "runtime/traffic/traffic_driver_states.hpp"
#include "runtime/traffic/traffic_steering.hpp"
#include "runtime/vehicles/vehicle.hpp"
#include "runtime/vehicles/vehicle_damage.hpp"
#include "runtime/vehicles/vehicle_drivetrain.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

// The route functions over a level's paths: a route id is a path's name key. The level must
// outlive the functions; an id that no path has throws std::invalid_argument.
AiRouteFunctions levelPathRouteFunctions(const assets::Level& level);

// ---- Driving a script car.

// Where one script car's parts live in the session's per-car storage; all six must be set.
struct ScriptCarDriver {
    AiDriverRecord* record = nullptr;
    AiDriverVehicle* vehicle = nullptr;
    TrafficSteeringState* steering = nullptr;
    TrafficBrakeLights* lights = nullptr;
    std::uint8_t* kinematic = nullptr;  // the body's kinematic switch
    BodyInputs* inputs = nullptr;       // what the car hands its body
};

// One update of one script car, from the session.
struct ScriptCarFrame {
    AiPose pose{};  // the body's
    float halfWidth = 0;
    float halfHeight = 0;
    float halfLength = 0;
    float reach = 0;
    float dt = 0;
    float pursuerSpeed = 0;  // also the car's speed cap
    float forwardSpeed = 0;
    std::uint16_t stateCode = 0;  // the vehicle state the inputs are converted for
    std::uint32_t inputFlag = 0;  // a stopped car brakes when set
    bool matchSpeed = false;      // match the pursuer's speed
    std::uint8_t pursuitEndFlag = 0;
    const AiRouteFunctions* routes = nullptr;
    std::function<void()> snapTarget;
    std::function<void(bool)> setListed;
};

struct ScriptCarResult {
    std::optional<AiPose> node;  // the node pose when a hook moved it
    std::vector<TrafficStateEvent> events;
};

// The driver's input and state change, before the car's body is stepped.
ScriptCarResult runScriptCarDriver(const ScriptCarDriver& driver, const ScriptCarFrame& frame, GameRandom& random);
// The driver's post step, after the body step.
ScriptCarResult runScriptCarPostStep(const ScriptCarDriver& driver, const ScriptCarFrame& frame, GameRandom& random);

// The pursuit-end script event of a vehicle whose pursuit ends outside the driver; the vehicle
// is made to stop.
TrafficScriptEvent vorelEndEntry(VehicleRecord& vehicle);

// ---- Contacts and damage of a pursued car.

struct VoreldCarContact {
    std::uint8_t touching = 0;
    std::uint8_t excluded = 0;
    float speed = 0;
};

struct VoreldDamageOutcome {
    bool ended = false;     // the pursuit has ended (now or before)
    bool endedNow = false;  // this hit ended it
};

struct VoreldContactHit {
    DamageMessage message;
    VoreldDamageOutcome outcome;
    float velocityScale = 1;  // what the car's velocity is multiplied by
};

// The damage a contact does to a pursued car that is not immune (holdTicks 0): only a
// touching, not excluded contact faster than 3.
std::optional<DamageMessage> voreldCarContactDamage(const AiDriverRecord& record, const VoreldCarContact& contact);
// Whether a hit ends the pursuit: the hit that takes the last heart in state 5 requests state
// 6; a collision that does not makes the car immune to contact damage for 128 updates.
VoreldDamageOutcome voreldCarDamage(AiDriverRecord& record, VehicleRecord& vehicle, const DamageMessage& damage);
// Nothing for a contact that does no damage.
std::optional<VoreldContactHit> voreldCarContact(AiDriverRecord& record, VehicleRecord& vehicle,
                                                 const VoreldCarContact& contact);
// 0.9, 0.8, 0.7 below 12, 24, 36 (a small negative speed counts as below 12); 0.4 otherwise.
float voreldCarVelocityScale(float speed);

// ---- The target-hearts display.

inline constexpr std::uint8_t kTargetHeartsOff = 0;

struct TargetHeartsSource {
    std::uint8_t kind = kTargetHeartsOff;  // 0 off, 1 or 2 show
    std::string vehicleName;
    std::uint8_t hearts = 0;
    std::uint8_t maxHearts = 0;
    std::string portrait;
};

struct TargetHeartsDisplay {
    bool visible = false;
    std::uint16_t previousHearts = 0;
    std::uint16_t hearts = 0;
    std::uint16_t maxHearts = 0;
    std::array<float, 2> blend{};
    std::string portraitPath;
    std::string vehicleName;
};

// A kind other than 0, 1 or 2 throws std::invalid_argument.
void setTargetHearts(TargetHeartsDisplay& display, const TargetHeartsSource& source);
TargetHeartsDisplay targetHeartsOff();
// Whether a vehicle's return shows the pursuit target: not while the player is seated, and
// only for a car whose driver is in state 5.
bool vehicleReturnShowsTarget(bool seated, std::optional<std::uint8_t> driverState);

// ---- Pursuit set-up.

// When `flag` is set: the node's level byte becomes 255 and its node tests (bits 4 and 5 of its
// first flag byte) are cleared.
void voreldNodeTest(bool flag, TrafficNodeBytes& nodeBytes);

}  // namespace vorel::runtime
