/*
 * Turns contact speeds into impact events and damage messages, and applies such messages to the
 * hearts in the vehicle's record. The two speed functions give a closing speed,
 * vehicleContactReply grades it, and vehicleDamage takes a message like the one in its reply. The
 * stuck timer feeds the same path through stuckDestroyMessage. hitCooldown and impactTimer in the
 * record hold off repeats until tickVehicleDamage has run them down, and a lost heart restarts the
 * steps that stepVehicleFlash counts.
 */
#include "runtime/vehicles/vehicle_damage.hpp"

#include "runtime/script/script_arguments.hpp"
#include "runtime/vehicles/vehicle_manifold.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

float manifoldImpactSpeed(const VehicleRigidBody& body, bool isFirst, const ManifoldPoint& point,
                          const VehicleRigidBody* other) {
    // The arms are used as stored, in the bodies' own frames.
    const VehicleVec3& arm = isFirst ? point.localPointA : point.localPointB;
    const VehicleVec3& otherArm = isFirst ? point.localPointB : point.localPointA;
    VehicleVec3 v = add(body.velocity, cross(body.angularVelocity, arm));
    if (other != nullptr) v = sub(v, add(other->velocity, cross(other->angularVelocity, otherArm)));
    // Flipping the normal for the first body gives both bodies of a pair the same sign and value
    // for the same motion.
    const VehicleVec3 n = isFirst ? scale(point.normalWorldOnB, -1) : point.normalWorldOnB;
    return dot(v, n);
}

float floorImpactSpeed(const VehicleRigidBody& body, const FloorContact& contact) {
    // Positive when the contact point moves into the surface.
    return -dot(pointVelocity(body, contact.point), contact.normal);
}

ContactReply vehicleContactReply(VehicleRecord& record, float speed, const ContactOther& other) {
    ContactReply reply;
    if (record.impactTimer == 0 && speed > 10) {
        reply.impact = true;
        // Level 1 starts just above speed 10, 25 gives 2, and 40 or more gives 3.
        reply.impactLevel = saturatedInt32(1 + 2 * (std::min(speed, 40.0f) - 10) / 30);
        record.impactTimer = 1;
    }
    // Sparing drops only the damage; the impact event and the hard flag are still reported.
    const bool spared = other.vehicle && (other.otherWrecked || (other.fromPair && other.harmless));
    if (!spared && speed > 20) {
        // Each unit of speed above 20 adds 0.125, up to 5 at speed 60. Speed 30 gives 1.25, sent
        // as amount 1 and fraction 0.25.
        const float d = (std::min(speed, 60.0f) - 20) * 0.025f * 5;
        const float whole = std::trunc(d);
        reply.message = DamageMessage{saturatedInt32(whole), d - whole, kDamageCollision, 0, 0};
    }
    reply.hard = speed > 3;
    return reply;
}

DamageOutcome vehicleDamage(VehicleRecord& record, const std::optional<DamageMessage>& message, bool fromContact) {
    if (!message) return {};
    const DamageMessage& m = *message;
    const bool destroyedByMessage = (record.flags & kVehicleDestroyedByMessage) != 0;
    // Only a wreck made by a destroying message can be cleared here, and only once the cooldown is
    // over. Other wrecks stay and ignore damage.
    const auto clearWreck = [&] {
        if (record.wrecked && destroyedByMessage && record.hitCooldown == 0) record.wrecked = false;
    };
    // A destroying message skips the harmless, cooldown and invulnerable checks.
    if (m.source != kDamageDestroys) {
        if (m.harmless != 0) {
            clearWreck();
            return {};
        }
        if (record.hitCooldown > 0) return {};
        if ((record.flags & kVehicleInvulnerable) != 0) {
            clearWreck();
            return {};
        }
    }
    if (record.wrecked) {
        if (!(destroyedByMessage && record.hitCooldown == 0)) return {};
        record.wrecked = false;
    }
    std::int64_t n = m.amount;
    if (fromContact && m.kind == kDamageCollision) {
        // The fraction is a percentage of one heart: 0.25 takes 25 health. If less than that or
        // just that much is left, it costs a heart instead.
        const auto p = static_cast<std::uint8_t>(saturatedInt32(std::floor(100 * m.fraction)));
        if (p < record.heartHealth) {
            record.heartHealth = static_cast<std::uint8_t>(record.heartHealth - p);
        } else {
            n += 1;
        }
    }
    if (n == 0) return {true, false, false, 0};
    record.hitCooldown = 0.5f;
    record.flashStep = 0;
    record.flashStarted = true;
    // An ordinary hit costs one heart whatever its amount; only a destroying message takes its
    // full amount.
    const std::int64_t lost = m.source == kDamageDestroys ? n : 1;
    if (lost < record.hearts) {
        record.heartHealth = 100;
        record.hearts = static_cast<std::uint8_t>(record.hearts - lost);
        return {true, true, false, record.hearts == 1 ? 287u : 286u};
    }
    record.hearts = 0;
    record.wrecked = true;
    // Records the cause, which decides whether a later message may clear this wreck.
    if (m.source == kDamageDestroys) {
        record.flags = static_cast<std::uint8_t>(record.flags | kVehicleDestroyedByMessage);
    } else {
        record.flags = static_cast<std::uint8_t>(record.flags & ~kVehicleDestroyedByMessage);
    }
    return {true, true, true, 0};
}

void tickVehicleDamage(VehicleRecord& record, float dt) {
    // Clamping to exactly zero matters, because other functions compare these timers with 0.
    record.hitCooldown = std::max(0.0f, record.hitCooldown - dt);
    if (record.impactTimer > 0) record.impactTimer = std::max(0.0f, record.impactTimer - dt);
}

VehicleFlash stepVehicleFlash(VehicleRecord& record) {
    if ((record.flashStep & 0x7F) >= 15) return {};
    record.flashStep = static_cast<std::uint8_t>(record.flashStep + 1);
    const std::uint32_t s = record.flashStep;
    // The level falls from 255 at step 1 to 31 at step 8 and climbs back to 255 at step 15.
    const std::uint8_t g = (s & 8) != 0 ? static_cast<std::uint8_t>((static_cast<int>(s & 15) - 8) * 32 | 31)
                                        : static_cast<std::uint8_t>((8 - static_cast<int>(s & 15)) * 32 | 31);
    VehicleFlash flash{std::uint32_t{g} * 0x10100u | 0xFF0000FFu, true, false};
    if (s == 2) {
        record.flashStarted = false;
        flash.started = true;
    }
    return flash;
}

std::uint32_t vehicleFlashColour(std::uint32_t step) {
    // Gives the same colours as stepVehicleFlash for steps 1 to 15, relying on unsigned
    // wraparound: k 7 gives 0xFFFFFFFF and k 0 gives 0xFF1F1FFF.
    const std::uint32_t k = (step & 8) != 0 ? (step & 7) : ((0u - step) & 7);
    return k * 0x202000u - 0xE0E001u;
}

VehicleVec3 vehicleSmokePosition(const VehicleVec3& point, float length, const std::array<float, 16>& m) {
    VehicleVec3 out{};
    for (std::size_t i = 0; i < 3; ++i) {
        // Transforms the point, then shifts it by 0.85 of length along the matrix's third axis.
        out[i] = m[i] * point[0] + m[4 + i] * point[1] + m[8 + i] * point[2] + m[12 + i] + m[8 + i] * 0.85f * length;
    }
    return out;
}

// Time builds up only below speed 3 with exactly one pedal in use and less than full steering.
// Full steering, or a speed from 3 to 5 with a pedal down, drains it at a quarter of the rate, so
// 2 seconds take 8 to fade. The return value tells whether the throttle is in use, not whether the
// vehicle is stuck.
bool stepDrivenStuckTimer(DrivenStuckTimer& timer, float fs, float throttle, float brake, float steer, float dt) {
    const float a = std::fabs(fs);
    const bool idle = throttle == 0 && brake == 0;
    if (a < 3) {
        if (idle) {
            timer.time = 0;
        } else if (std::fabs(steer) >= 1) {
            timer.time = std::max(0.0f, timer.time - 0.25f * dt);
        } else if ((throttle != 0) != (brake != 0)) {
            timer.time += dt;
            if (timer.time > 3) {
                timer.time = 0;
                timer.stuck = true;
            }
        } else {
            timer.time = 0;
        }
    } else if (a > 5 || idle) {
        timer.time = 0;
    } else {
        timer.time = std::max(0.0f, timer.time - 0.25f * dt);
    }
    return throttle != 0;
}

std::optional<DamageMessage> stuckDestroyMessage(DrivenStuckTimer& timer, bool suppressed) {
    if (suppressed) {
        timer.time = 0;
        return std::nullopt;
    }
    if (!timer.stuck) return std::nullopt;
    // Clearing the flag makes each stuck episode send one message.
    timer.stuck = false;
    return DamageMessage{1000, 0, 0, 0, kDamageDestroys};
}

}  // namespace vorel::runtime
