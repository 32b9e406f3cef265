/*
 * Runs one traffic car as a state machine over an AiDriverRecord. The input pass chooses the
 * desired speed and steers, the state-change pass carries out exit, entry and per-update steps,
 * and the post-step pass sets lights, moves the car and judges when a state is finished. Input and
 * post-step never write the state: they set requestedState, and the next runAiDriverStateChange
 * call acts on it. Everything outside the record goes through hooks and route functions, which
 * throw when a path that needs them finds them unset. The brake and holdTicks link the passes,
 * since a stop made in one delays the speed-up in another.
 */
#include "runtime/traffic/ai_driver_record.hpp"

#include "runtime/interactions/detective_path.hpp"
#include "runtime/script/objective_natives.hpp"
#include "runtime/traffic/pedestrian_manager.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vorel::runtime {

namespace {

// Each value indexes kAiDriverHookNames, so the order here must match that table or the exception
// names the wrong hook.
enum HookSlot : std::size_t {
    kSteerToward, kCopyInputs, kSetNodeMatrix, kSignalLetsPass, kLeaveSignalQueue, kSetKinematic, kSetListed,
    kSnapTarget, kChooseNextRoute, kLeaveTraffic, kEnterStopping, kDestroy, kWakeBody, kRearEffect, kStopAll,
    kLights, kStopAtRouteEnd, kMoveAlongRoute, kNormalGravity, kSteerStep, kNodeHidden,
};

// Checked at the moment of use, so an unset hook throws only when a state really reaches it.
template <typename Function>
const Function& hook(const Function& slot, HookSlot which) {
    if (!slot) throw std::logic_error(std::string("AI driver: hook ") + kAiDriverHookNames[which] + " is not set");
    return slot;
}

const AiRouteFunctions& needRoutes(const AiRouteFunctions* routes) {
    if (routes == nullptr) throw std::logic_error("AI driver: no route functions");
    return *routes;
}

float dot(const AiVector& a, const AiVector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Takes the low 16 bits, giving 0 up to just below 1: 0x8000 becomes 0.5 and 0xFFFF becomes
// 65535/65536.
float fraction(GameRandom& random) { return static_cast<float>(random.next() & 0xFFFFu) / 65536.0f; }

void drawCruiseSpeed(AiDriverRecord& record, GameRandom& random) { record.cruiseSpeed = 8.0f + 4.0f * fraction(random); }

// Takes the pose by value, so lifting the steering target leaves record.node at its own height.
AiPose raised(AiPose pose, float by) {
    pose[3][1] += by;
    return pose;
}

// The queued flag keeps the hook from being called for a car that is not in a queue. It passes
// record.signal, so call this before the signal is replaced by that of another route.
void leaveSignal(AiDriverRecord& record, const AiDriverHooks& hooks) {
    if ((record.flags & kDriverQueued) == 0) return;
    hook(hooks.leaveSignalQueue, kLeaveSignalQueue)(record.signal);
    record.flags = static_cast<std::uint8_t>(record.flags & ~kDriverQueued);
}

// Holds the car with full brake while the hook asks for it. The brake is released only after
// holdTicks has run out and only if it is exactly 1, so a partial brake stays as it is. Once it is
// 0, the input pass can restore the cruise speed.
void stopRule(AiDriverRecord& record, AiDriverVehicle& vehicle, const AiDriverHooks& hooks) {
    if (hook(hooks.stopAtRouteEnd, kStopAtRouteEnd)()) {
        vehicle.brake = 1.0f;
        record.desiredSpeed = 0.0f;
    } else if (record.holdTicks == 0 && vehicle.brake == 1.0f) {
        vehicle.brake = 0.0f;
    }
}

// The target a little ahead of the car's place, lifted to the body's height and snapped.
void placeTarget(AiDriverRecord& record, const AiRouteFunctions& routes, float groundOffset, const AiDriverHooks& hooks) {
    routes.evaluate(record.route, record.distance + 0.1f, &record.target, nullptr);
    // Lifts the route point by the ride height less the ground offset: 0.6 and 0.1 raise it by
    // 0.5. This comes before the snap hook, which runs once the target is complete.
    record.target[1] += record.rideHeight - groundOffset;
    hook(hooks.snapTarget, kSnapTarget)();
    record.snapTicks = 0;
}

// Puts a knocked or turned-round car back on the route found ahead of it.
void followFromProbe(AiDriverRecord& record, const AiPose& body, const AiRouteFunctions& routes,
                     const AiDriverHooks& hooks) {
    AiVector probe{};
    // The search starts 8 units in front of the body, along its forward row.
    for (int a = 0; a < 3; ++a) probe[a] = body[3][a] + 8.0f * body[2][a];
    AiPose copy = body;
    if (!routes.follow(probe, copy, record.target, record.route, record.distance)) return;
    hook(hooks.setNodeMatrix, kSetNodeMatrix)(pedestrianPlacement(copy[3], copy[2]));
    // The route may have changed, so the signal is read again; the queue check and leaveSignal
    // both rely on it belonging to the current route.
    record.signal = routes.signal(record.route);
    AiVector position{}, forward{};
    routes.evaluate(record.route, record.distance, &position, &forward);
    record.node = pedestrianPlacement(position, forward);
}

bool obstacleAhead(const AiDriverRecord& record, const AiDriverInputFrame& frame) {
    const AiVector& position = frame.pose[3];
    const AiVector& right = frame.pose[0];
    const AiVector& forward = frame.pose[2];
    // The look-ahead grows with the square root of speed: at speed 9 it adds 3, so two cars of
    // half length 2 react when their centres are less than 2 + 2 + 3 + 3 = 10 apart along the
    // forward axis.
    const float look = std::sqrt(record.speed);
    for (const TrafficObstacle& obstacle : frame.obstacles) {
        const AiVector d{obstacle.pose[3][0] - position[0], obstacle.pose[3][1] - position[1],
                         obstacle.pose[3][2] - position[2]};
        const float along = dot(forward, d);
        if (!(along > 0.0f && along < frame.halfLength + obstacle.halfLength + look + 3.0f)) continue;
        AiVector reach{};
        for (int a = 0; a < 3; ++a)
            reach[a] = obstacle.halfWidth * obstacle.pose[0][a] + obstacle.halfHeight * obstacle.pose[1][a] +
                       obstacle.halfLength * obstacle.pose[2][a];
        // Sideways test with a margin of 0.5: for a parallel obstacle of half width 1 and a car of
        // half width 1, a side offset below 2.5 blocks the way.
        if (std::fabs(dot(right, d)) < std::fabs(dot(right, reach)) + 0.5f + frame.halfWidth) return true;
    }
    return false;
}

// The per-update step of the state the record is in.
void stateStep(AiDriverRecord& record, AiDriverVehicle& vehicle, const AiDriverStateFrame& frame,
               const AiDriverHooks& hooks, GameRandom& random) {
    switch (record.state) {
    case kDriverKnocked:
        if (frame.forwardSpeed > 0.0f) vehicle.brake = vehicle.handbrake = 1.0f;
        if (frame.bodyMode == 2 || frame.bodyMode == 5) hook(hooks.wakeBody, kWakeBody)();
        break;
    case kDriverPursued:
        // The entry step runs with stateTicks at 0, so the first effect comes on entering pursuit
        // and the next ones 64 steps apart.
        if (record.stateTicks % 64 == 0 && (record.flags & kDriverThrowObjects) != 0)
            hook(hooks.rearEffect, kRearEffect)(AiVector{2.0f * (fraction(random) - 0.5f), 0.5f, -2.0f});
        break;
    case kDriverStart:
        // Start lasts for one step; the next state-change call enters the route state.
        record.requestedState = kDriverDriveRoute;
        break;
    default:
        break;
    }
    // Counted after the step, so the entry step sees 0 and leaves 1. Entries that return early
    // write that 1 themselves.
    ++record.stateTicks;
}

}  // namespace

AiDriverRecord createAiDriverRecord(float rideHeight, const AiPose& pose, const AiDriverHooks& hooks) {
    AiDriverRecord record;
    record.node = pose;
    record.flags = kDriverActive;
    record.rideHeight = rideHeight;
    hook(hooks.setKinematic, kSetKinematic)(true);
    return record;
}

// Returns a nonzero value only from pursuit. The vehicle is read-only here: a stop is expressed
// through desiredSpeed and holdTicks, never the brake.
std::uint8_t runAiDriverInput(AiDriverRecord& record, const AiDriverVehicle& vehicle, const AiDriverInputFrame& frame,
                              const AiDriverHooks& hooks) {
    switch (record.state) {
    case kDriverDriveRoute:
    case kDriverJunctionLane: {
        bool released = false;
        if (record.holdTicks > 0) {
            --record.holdTicks;
            released = record.holdTicks == 0;
        }
        // Restored before the checks below, so a car that is still blocked is set back to 0 within
        // the same call and does not creep forward.
        if (record.holdTicks == 0 && vehicle.brake == 0.0f) record.desiredSpeed = record.cruiseSpeed;
        // The checks run on every fifth tick and also on the call where a hold ends. If a hold
        // ends at tick 18, the car is checked at once instead of driving unchecked until tick 20.
        if (record.stateTicks % 5 != 0 && !released) return 0;
        if (record.signal != 0 && (record.flags & kDriverQueued) != 0 &&
            !hook(hooks.signalLetsPass, kSignalLetsPass)(record.signal)) {
            record.desiredSpeed = 0.0f;
            record.holdTicks = 8;
            return 0;
        }
        if (obstacleAhead(record, frame)) {
            record.desiredSpeed = 0.0f;
            record.holdTicks = 8;
        }
        return 0;
    }
    case kDriverPursued: {
        const AiRouteFunctions& routes = needRoutes(frame.routes);
        if (frame.matchSpeed) {
            // Matching a speed of 10 gives 8, or 10 with the full-speed flag, and never more than
            // the cruise speed.
            const float k = (record.flags & kDriverFullPursuitSpeed) != 0 ? 1.0f : 0.8f;
            record.desiredSpeed = std::min(record.cruiseSpeed, k * frame.matchedSpeed);
        }
        const std::uint8_t result = frame.resultFlag && (frame.resultBits & 2) != 0 ? frame.resultValue : 0;
        // Distance is worked out anew from the body's position in each call rather than
        // accumulated, because in pursuit the car is steered and can stray from the route.
        const float near = routes.nearest(record.route, frame.pose[3], 10, 1.0f);
        const float reached = routes.ahead(record.route, 8.0f, 0.5f, near);
        AiVector position{}, tangent{};
        routes.evaluate(record.route, reached, &position, &tangent);
        record.node = pedestrianPlacement(position, tangent);
        record.distance = reached;
        hook(hooks.steerToward, kSteerToward)(raised(record.node, record.rideHeight - frame.groundOffset), frame.dt);
        hook(hooks.copyInputs, kCopyInputs)();
        if (record.holdTicks > 0) --record.holdTicks;
        return result;
    }
    case kDriverRejoin: {
        hook(hooks.steerToward, kSteerToward)(raised(record.node, record.rideHeight - frame.groundOffset), frame.dt);
        // With unit forward rows this is the cosine between the car's heading and the node's.
        // Below 0 the car points away, so a new place on the route is sought instead of steering
        // back to this one.
        const float c = dot(frame.pose[2], record.node[2]);
        if (c < 0.0f) {
            followFromProbe(record, frame.pose, needRoutes(frame.routes), hooks);
            hook(hooks.copyInputs, kCopyInputs)();
        } else {
            // A well-aligned car may rejoin from farther off: 7 units away, a cosine of 0.95 is
            // enough, while 0.5 must first come within 4.
            const float reach = c >= 0.9f ? 10.0f : 4.0f;
            hook(hooks.copyInputs, kCopyInputs)();
            const AiVector d{frame.pose[3][0] - record.node[3][0], frame.pose[3][1] - record.node[3][1],
                             frame.pose[3][2] - record.node[3][2]};
            if (std::sqrt(dot(d, d)) < reach) record.requestedState = kDriverDriveRoute;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Without a pending request this only runs the current state's step. Otherwise the old state's
// exit work comes first, then the new state's entry work, and most entries run their first step in
// the same call.
void runAiDriverStateChange(AiDriverRecord& record, AiDriverVehicle& vehicle, const AiDriverStateFrame& frame,
                            const AiDriverHooks& hooks, GameRandom& random) {
    if (record.state == record.requestedState) {
        stateStep(record, vehicle, frame, hooks, random);
        return;
    }
    if (record.state == kDriverPursued) {
        hook(hooks.setListed, kSetListed)(false);
        record.flags = static_cast<std::uint8_t>(record.flags & ~kDriverListed);
    } else if (record.state == kDriverRejoin) {
        hook(hooks.setKinematic, kSetKinematic)(true);
    }
    // Kept apart because the entry code below can itself change requestedState.
    const std::uint8_t entering = record.requestedState;
    switch (entering) {
    case kDriverStart: {
        const AiRouteFunctions& routes = needRoutes(frame.routes);
        record.flags = static_cast<std::uint8_t>(record.flags & ~kDriverQueued);
        drawCruiseSpeed(record, random);
        vehicle.health = 100;
        vehicle.hearts = vehicle.maxHearts;
        vehicle.brake = 0.0f;
        placeTarget(record, routes, frame.groundOffset, hooks);
        for (int row = 0; row < 3; ++row) record.node[row] = frame.pose[row];
        // Gives 30 to 89 ticks; the post-step counts them down while the node is hidden.
        record.hiddenTicks = static_cast<std::uint8_t>(30 + random.next() % 60);
        vehicle.startByte = 0;
        hook(hooks.setKinematic, kSetKinematic)(true);
        break;
    }
    case kDriverDriveRoute:
    case kDriverPursued: {
        const AiRouteFunctions& routes = needRoutes(frame.routes);
        if (entering == kDriverDriveRoute)
            drawCruiseSpeed(record, random);
        else if ((record.flags & kDriverListed) == 0)
            hook(hooks.setListed, kSetListed)(true);
        record.savedPosition = frame.pose[3];
        const float length = routes.length(record.route);
        // At the route's end the distance is clamped before placeTarget uses it. A new route is
        // chosen only if the car wants to move, so a stopped car waits here.
        if (length <= record.distance) {
            record.distance = length;
            if (record.desiredSpeed > 0.0f) {
                std::uint32_t junction = 0;
                if (hook(hooks.chooseNextRoute, kChooseNextRoute)(record, junction)) {
                    if (junction == 0)
                        hook(hooks.leaveTraffic, kLeaveTraffic)();
                    else
                        record.requestedState = kDriverJunctionLane;
                }
            }
        }
        placeTarget(record, routes, frame.groundOffset, hooks);
        break;
    }
    case kDriverJunctionLane:
        // Entered without a hook: the route mover already queued the car.
        record.state = kDriverJunctionLane;
        record.stateTicks = 1;
        return;
    case kDriverKnocked:
        // Gives up the queue place first, so a car handed over to physics does not remain in the
        // signal's queue.
        leaveSignal(record, hooks);
        hook(hooks.setKinematic, kSetKinematic)(false);
        break;
    case kDriverStopping:
        hook(hooks.setKinematic, kSetKinematic)(false);
        hook(hooks.enterStopping, kEnterStopping)();
        break;
    case kDriverDestroy:
        // The record is still written and stepped after this hook, so the hook must not free it
        // during the call.
        hook(hooks.destroy, kDestroy)();
        break;
    case kDriverRejoin:
        record.savedPosition = frame.pose[3];
        record.state = kDriverRejoin;
        record.stateTicks = 1;
        return;
    default:
        record.state = entering;
        record.stateTicks = 1;
        return;
    }
    record.stateTicks = 0;
    // Uses the request, not the entered state: if the route entry chose a junction, the car goes
    // straight to kDriverJunctionLane in this call.
    record.state = record.requestedState;
    stateStep(record, vehicle, frame, hooks, random);
}

void runAiDriverPostStep(AiDriverRecord& record, AiDriverVehicle& vehicle, const AiDriverPostFrame& frame,
                         const AiDriverHooks& hooks, GameRandom& random) {
    bool braking = false;
    if (hook(hooks.stopAll, kStopAll)()) {
        record.desiredSpeed = 0.0f;
        braking = true;
    } else {
        // Lights also count as braking when the car merely stands still; both comparisons are with
        // exactly 0.
        braking = record.desiredSpeed == 0.0f || record.speed == 0.0f;
    }
    hook(hooks.lights, kLights)(braking, frame.dt);
    switch (record.state) {
    case kDriverNone:
        hook(hooks.setNodeMatrix, kSetNodeMatrix)(record.node);
        break;
    case kDriverDriveRoute: {
        const AiRouteFunctions& routes = needRoutes(frame.routes);
        // The stop rule starts 2 units before the end: on a route of length 50, from distance 48.
        // It precedes the move so that the brake already counts in it.
        if (static_cast<float>(routes.length(record.route)) - 2.0f <= record.distance) stopRule(record, vehicle, hooks);
        hook(hooks.moveAlongRoute, kMoveAlongRoute)(record);
        break;
    }
    case kDriverJunctionLane:
        stopRule(record, vehicle, hooks);
        hook(hooks.moveAlongRoute, kMoveAlongRoute)(record);
        if (record.distance > 2.8f) {
            const AiRouteFunctions& routes = needRoutes(frame.routes);
            // Must precede the route swap, because the queue to leave is that of the old signal.
            leaveSignal(record, hooks);
            record.route = record.nextRoute;
            record.signal = routes.signal(record.route);
            record.requestedState = kDriverDriveRoute;
            // Starts the new route at a random distance from 0 to just under 0.4.
            record.distance = 0.4f * fraction(random);
        }
        break;
    case kDriverKnocked:
        // A knock ends only when the spin is low and at least 0.5 has passed on the clock since
        // knockTime.
        if (frame.angularSpeed < 0.5f && frame.clock - record.knockTime >= 0.5f) {
            followFromProbe(record, frame.pose, needRoutes(frame.routes), hooks);
            // One wheel may be off the ground: 3 of 4 is enough. The 64-bit sum cannot wrap, and
            // adding on this side avoids subtracting from a wheel count of 0.
            if (std::uint64_t{frame.wheelsOnGround} + 1 >= frame.wheels) record.requestedState = kDriverRejoin;
        }
        hook(hooks.copyInputs, kCopyInputs)();
        break;
    case kDriverPursued:
    case kDriverRejoin:
        record.speed = frame.forwardSpeed;
        hook(hooks.normalGravity, kNormalGravity)();
        hook(hooks.steerStep, kSteerStep)();
        break;
    case kDriverStopping:
        hook(hooks.copyInputs, kCopyInputs)();
        // Both conditions must hold, so even a car that halts at once stays for at least 90 ticks.
        if (frame.forwardSpeed <= 0.1f && record.stateTicks >= 90) record.requestedState = kDriverDestroy;
        break;
    default:
        break;
    }
    if (hook(hooks.nodeHidden, kNodeHidden)()) {
        if (record.hiddenTicks > 0) --record.hiddenTicks;
    } else if (record.hiddenTicks < 30) {
        record.hiddenTicks = 30;
    }
}

// Swaps rows and columns of the 3x3 part only, which inverts a pure rotation. The position row
// comes from the initial copy and is not rotated.
AiPose transposedDriverPose(const AiPose& pose) {
    AiPose out = pose;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) out[i][j] = pose[j][i];
    }
    return out;
}

VoreldPathTable voreldPathTable(const assets::LevelPath& path) {
    VoreldPathTable table;
    table.lengths = detectivePathLengths(path, 10);
    // The last entry is the full length; an empty table leaves total at its default.
    if (!table.lengths.empty()) table.total = table.lengths.back();
    return table;
}

// Sets or clears the flag that the pursuit step tests before its rear effect; a null record is
// ignored.
void setVehicleThrowObjects(AiDriverRecord* record, float value) {
    if (!record) return;
    // The value's bits, not its number: -0.0 counts as set.
    if (std::bit_cast<std::uint32_t>(value) != 0) {
        record->flags |= kDriverThrowObjects;
    } else {
        record->flags &= static_cast<std::uint8_t>(~kDriverThrowObjects);
    }
}

// The arrow and the sub-objective are switched together, while visible affects only the
// sub-objective.
void setTrafficVorelMarkers(ObjectiveState& objectives, const std::string& group, const std::string& vehicle, bool on,
                            bool visible) {
    objectives.setArrow(1, vehicle, on);
    objectives.setSubObjective(group, vehicle, 1, on, visible);
}

}  // namespace vorel::runtime
