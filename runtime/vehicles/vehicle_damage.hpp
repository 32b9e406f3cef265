#pragma once

// Hearts and health: hard contacts make impact events and collision damage, long stuck
// episodes destroy a driven vehicle, and a hit flashes the vehicle.

#include "runtime/vehicles/floor_contact.hpp"
#include "runtime/vehicles/vehicle.hpp"
#include "runtime/vehicles/vehicle_body.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace vorel::runtime {

struct ManifoldPoint;

inline constexpr std::uint8_t kDamageCollision = 11;
inline constexpr std::uint8_t kDamageDestroys = 6;  // source of a destroying message

struct DamageMessage {
    std::int32_t amount = 0;
    float fraction = 0;
    std::uint8_t kind = 0;
    std::uint8_t harmless = 0;
    std::uint8_t source = 0;
};

struct DamageOutcome {
    bool damaged = false;
    bool heartLost = false;
    bool wrecked = false;
    std::uint32_t code = 0;  // smoke effect to start, 0 for none
};

struct ContactReply {
    bool impact = false;
    std::int32_t impactLevel = 0;
    std::optional<DamageMessage> message;
    bool hard = false;
};

// What a reported contact touched.
struct ContactOther {
    bool vehicle = false;
    bool otherWrecked = false;
    bool fromPair = false;
    bool harmless = false;
    bool otherIsPlayer = false;
};

struct VehicleFlash {
    std::uint32_t colour = 0;
    bool active = false;
    bool started = false;
};

struct DrivenStuckTimer {
    float time = 0;
    bool stuck = false;
};

// `other` may be null (a level box).
float manifoldImpactSpeed(const VehicleRigidBody& body, bool isFirst, const ManifoldPoint& point,
                          const VehicleRigidBody* other);
float floorImpactSpeed(const VehicleRigidBody& body, const FloorContact& contact);
ContactReply vehicleContactReply(VehicleRecord& record, float speed, const ContactOther& other);
DamageOutcome vehicleDamage(VehicleRecord& record, const std::optional<DamageMessage>& message, bool fromContact);
void tickVehicleDamage(VehicleRecord& record, float dt);
VehicleFlash stepVehicleFlash(VehicleRecord& record);
std::uint32_t vehicleFlashColour(std::uint32_t step);
VehicleVec3 vehicleSmokePosition(const VehicleVec3& point, float length, const std::array<float, 16>& matrix);
bool stepDrivenStuckTimer(DrivenStuckTimer& timer, float forwardSpeed, float throttle, float brake, float steer, float dt);
std::optional<DamageMessage> stuckDestroyMessage(DrivenStuckTimer& timer, bool suppressed);

}  // namespace vorel::runtime
