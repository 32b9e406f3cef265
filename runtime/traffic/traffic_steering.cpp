#include "runtime/traffic/traffic_steering.hpp"

#include "runtime/player/angles.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vorel::runtime {

namespace {

// Turns sharper than this slow a fast car down.
constexpr float kSlowTurnAngle = 0.08726647f;  // 5 degrees
constexpr float kJumpUpHeight = 10.0f;
constexpr float kStuckSpeed = 5.0f;
constexpr std::uint32_t kStuckUpdates = 90;
constexpr float kContactMoveLimit = 20.0f;

float dot(const AiVector& a, const AiVector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

TrafficSteerResult steerTrafficCar(AiDriverRecord& record, TrafficSteeringState& steering, const AiPose& target,
                                   const TrafficSteerFrame& frame) {
    TrafficSteerResult result;
    const AiPose& body = frame.pose;
    // A target far above the car (a route over a bridge the body fell from) cannot be driven to.
    if (target[3][1] - body[3][1] >= kJumpUpHeight) result.jumps.push_back(target);

    // Stuck time is the steering's own count: the states keep `stateTicks` for their timers
    // (a pursued car throws every 64 of them), so steering must not reset it.
    const bool stuck = frame.stopped == 0 && record.speed <= kStuckSpeed &&
                       std::fabs(record.speed - record.desiredSpeed) > kStuckSpeed;
    if (stuck) {
        if (++steering.stuckTicks >= kStuckUpdates) {
            AiPose lowered = target;
            lowered[3][1] -= record.rideHeight - frame.groundOffset;
            result.jumps.push_back(lowered);
            steering.stuckTicks = 0;
        }
    } else {
        steering.stuckTicks = 0;
    }

    const bool reverse = record.desiredSpeed < 0.0f;
    const AiVector r{target[3][0] - body[3][0], target[3][1] - body[3][1], target[3][2] - body[3][2]};
    float ahead = dot(body[2], r);
    float side = dot(body[0], r);
    if (reverse) {
        ahead = -ahead;
        side = -side;
    }
    const float angle = gameAtan2(side, ahead);

    if (std::fabs(angle) >= kSlowTurnAngle && record.speed >= 20.0f && record.speed >= record.desiredSpeed / 2.0f) {
        const float length = std::sqrt(side * side + dot(body[1], r) * dot(body[1], r) + ahead * ahead);
        const float m = ahead / length * 0.5f + 0.5f;
        const float cap = (record.flags & kDriverFullPursuitSpeed) != 0 ? frame.speedCap : 0.8f * frame.speedCap;
        record.desiredSpeed = std::min(record.desiredSpeed, cap) * m;
    }

    steering.rateGain = record.desiredSpeed < 0.0f ? 5.0f : 1.0f;
    steering.angleSum += frame.dt * angle;
    // Without a time step there is no rate to measure (and no division by zero).
    const float rate = frame.dt > 0.0f ? (angle - steering.lastAngle) / frame.dt : 0.0f;
    float steer = 5.0f * angle + steering.rateGain * rate;
    if (record.desiredSpeed < 0.0f) steer = -steer;
    result.steer = std::clamp(steer, -1.0f, 1.0f);
    steering.lastAngle = angle;

    if ((steering.raceStart & 1) != 0) {
        steering.kp = 100.0f;
        steering.kd = 0.0f;
        if (record.desiredSpeed <= record.speed) steering.raceStart = 0;
    } else {
        steering.kp = 0.9f;
        steering.kd = 0.002f;
    }
    steering.ki = 0.0f;
    const float error = (record.desiredSpeed - record.speed) * frame.dt;
    const float change = frame.dt > 0.0f ? (error - steering.lastError) / frame.dt : 0.0f;
    if (steering.kp * error + steering.kd * change >= 1.0f) {
        result.throttle = 1.0f;
    } else {
        const float v = steering.kp * error;
        if (v > 0.0f)
            result.throttle = v;
        else if (v > -1.0f)
            result.brake = v < 0.0f ? -v : 0.0f;
        else
            result.brake = 1.0f;
    }
    steering.lastError = error;
    steering.errorSum += frame.dt * error;
    return result;
}

void runTrafficContactStep(AiDriverRecord& record, const AiVector& position, float reach,
                           const TrafficContactHooks& hooks) {
    if (!hooks.gather || !hooks.slide)
        throw std::logic_error("traffic contact step: gather and slide hooks are required");
    AiVector move{position[0] - record.savedPosition[0], position[1] - record.savedPosition[1],
                  position[2] - record.savedPosition[2]};
    record.savedPosition = position;
    const float moved = std::sqrt(dot(move, move));
    // A jump (or a first step) is no move to slide along.
    const float length = moved > 0.0f && moved < kContactMoveLimit ? moved : 0.0f;
    const float radius = length + reach;
    const std::uint32_t count =
        hooks.gather(position, AiVector{radius, radius, radius}, kTrafficCarContacts, kTrafficCarContactLimit);
    if (count > 0) hooks.slide(move, count);
}

}  // namespace vorel::runtime
