/*
 * Binds a driver's hooks to one car's context and holds the helpers those hooks and the body step
 * rely on. Hooks write steering results straight into the vehicle and node, while outcomes for the
 * rest of the game are queued as events in the order they happen. Ending a pursuit sets the
 * vehicle's stopped byte, which later changes how its inputs are handed to the body. Throwing
 * picks a ready object, places its launch point with the car's pose and solves for a velocity
 * towards the target.
 */
#include "runtime/traffic/traffic_driver_states.hpp"

#include "runtime/traffic/traffic_drivers.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace vorel::runtime {

namespace {

constexpr float kTinyLength = 1.1920929e-7f;  // 2^-23
constexpr std::uint32_t kPursuitEndedNumber = 287;

TrafficStateEvent stateEvent(std::uint32_t kind) {
    TrafficStateEvent event;
    event.kind = kind;
    return event;
}

}  // namespace

// Each hook keeps its own copy of the context. Later edits to the caller's context are not seen,
// and the pointed-to record, vehicle, steering, node and event list must outlive the hooks.
void connectTrafficDriverStates(AiDriverHooks& hooks, const TrafficStateContext& context) {
    if (!context.record || !context.vehicle || !context.steering || !context.node || !context.events)
        throw std::logic_error("traffic driver states: the context lacks the driver, vehicle, steering, node or event list");

    hooks.steerToward = [c = context](const AiPose& pose, float dt) {
        const TrafficSteerFrame frame{*c.node, dt, 0.0f, c.vehicle->stopped, c.speedCap};
        const TrafficSteerResult result = steerTrafficCar(*c.record, *c.steering, pose, frame);
        // Jumps are applied in order, one event apiece, so the node ends at the last one. Throttle
        // and brake are overwritten only when steering supplied a value; steer is always
        // overwritten.
        for (const AiPose& jump : result.jumps) {
            *c.node = jump;
            if (c.moved) *c.moved = true;
            TrafficStateEvent event = stateEvent(kTrafficEventNodeJumped);
            event.pose = jump;
            c.events->push_back(std::move(event));
        }
        c.vehicle->steer = result.steer;
        if (result.throttle) c.vehicle->throttle = *result.throttle;
        if (result.brake) c.vehicle->brake = *result.brake;
    };
    // The context's plain functions are optional, so these wrappers turn an empty one into a no-op
    // instead of an exception.
    hooks.copyInputs = [c = context] {
        if (c.copyInputs) c.copyInputs();
    };
    hooks.normalGravity = [c = context] {
        if (c.normalGravity) c.normalGravity();
    };
    hooks.wakeBody = [c = context] {
        if (c.wakeBody) c.wakeBody();
    };
    hooks.setListed = [c = context](bool on) {
        if (c.setListed) c.setListed(on);
    };
    hooks.steerStep = [c = context] { runTrafficContactStep(*c.record, (*c.node)[3], c.reach, c.contactHooks); };
    hooks.enterStopping = [c = context] {
        TrafficStateEvent event = stateEvent(kTrafficEventPursuitEnded);
        event.script = enterTrafficStopping(c.vehicle->stopped, c.endFlag);
        c.events->push_back(std::move(event));
    };
    hooks.destroy = [c = context] {
        TrafficStateEvent event = stateEvent(kTrafficEventDestroy);
        event.damage = trafficDestroyMessage();
        c.events->push_back(std::move(event));
    };
    // The point arrives in the car's frame and is converted with the node as it stands at the time
    // of the call, after any jump already applied.
    hooks.rearEffect = [c = context](const AiVector& point) {
        TrafficStateEvent event = stateEvent(kTrafficEventThrow);
        event.point = vehicleThrowTarget(point, *c.node);
        c.events->push_back(std::move(event));
    };
}

TrafficScriptEvent enterTrafficStopping(std::uint8_t& stopped, std::uint8_t flag) {
    stopped = 1;
    return {"vehiclevorelended", flag, kPursuitEndedNumber};
}

DamageMessage trafficDestroyMessage() { return {1000, 0.0f, 0, 0, 0}; }

TrafficBodyInputs copyVehicleRecordInputs(AiDriverVehicle& vehicle, std::uint16_t stateCode, std::uint32_t flag,
                                          float speed) {
    // Left by the player, parked, or on the handbrake: the handbrake stays on.
    if (stateCode == 3 || stateCode == 4 || stateCode == 11) vehicle.handbrake = 1.0f;
    TrafficBodyInputs out;
    out.present = true;
    out.inputs.driven = true;
    out.inputs.steer = vehicle.steer;
    // Steer passes through in both cases. A stopped car ignores the driver's pedals: its handbrake
    // is fully on, and it brakes only with a nonzero flag and a speed above 0.1.
    if (vehicle.stopped == 0) {
        out.inputs.throttle = vehicle.throttle;
        out.inputs.brake = vehicle.brake;
        out.inputs.handbrake = vehicle.handbrake;
    } else {
        // A car whose pursuit has ended gets no throttle.
        out.inputs.throttle = 0.0f;
        out.inputs.brake = flag != 0 && speed > 0.1f ? 1.0f : 0.0f;
        out.inputs.handbrake = 1.0f;
    }
    // Inputs are used up by the copy, so a value that is not set again before the next copy reads
    // as zero.
    vehicle.steer = vehicle.throttle = vehicle.brake = vehicle.handbrake = 0.0f;
    return out;
}

void requestTrafficDriverState(TrafficDrivers& drivers, std::uint64_t slot, std::uint8_t state) {
    drivers.entries.at(slot).record.requestedState = state;
}

AiVector vehicleThrowTarget(const AiVector& point, const AiPose& pose) { return posePoint(pose, point); }

// Finds the launch velocity in world space, with y up and gravity given as a positive number. `d`
// is the level distance and `h` the rise to the target.
AiVector vehicleThrowLaunch(const AiVector& from, const AiVector& to, float speed, float gravity) {
    const float dx = to[0] - from[0];
    const float dz = to[2] - from[2];
    const float d = std::sqrt(dx * dx + dz * dz);
    const float h = to[1] - from[1];
    float ux = 0.0f;
    float uz = 1.0f;
    if (d > kTinyLength) {
        ux = dx / d;
        uz = dz / d;
    }
    // Straight above or below there is no slope to aim along (h / d would be infinite): such a
    // target is taken as out of reach of an aimed throw, so one below is dropped onto.
    const float e = d > kTinyLength ? gravity * d / (2.0f * speed * speed) + h / d
                                    : std::numeric_limits<float>::infinity();
    float across = speed;
    float up = speed;
    // With level speed v the flight takes d / v, so hitting needs up = v * (g * d / (2 * v * v) +
    // h / d), which is e * v. For d 10, h 0, v 10 and g 10, e is 0.5: 10 across and 5 up.
    if (e <= 1.0f) {
        up = e * speed;
    } else if (d > h) {
        // A 45-degree throw.
        across = up = std::sqrt(gravity * d * d / (2.0f * (d - h)));
    }
    return {ux * across, up, uz * across};
}

// Throws at most one object per call, the first that is ready. With none ready, `thrown` stays
// false and `index` is a meaningless 0.
VehicleThrowResult throwVehicleObject(std::vector<VehicleThrowObject>& objects, const AiVector& target,
                                      std::uint32_t id, std::uint32_t group, const AiPose& pose, float speedScale) {
    VehicleThrowResult result;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        VehicleThrowObject& object = objects[i];
        if (object.ready == 0) continue;
        object.ready = 0;
        object.flags = static_cast<std::uint8_t>(object.flags2 & 0x7F);
        object.pose = pose;
        const AiVector launch = vehicleThrowTarget(object.offset, pose);
        object.velocity = vehicleThrowLaunch(launch, target, speedScale * object.launchSpeed, object.gravity);
        // An object without a group, or with a different one, takes the caller's group and reports
        // it; a repeat throw for the same nonzero group does not.
        if (object.group == 0 || object.group != group) {
            result.newGroup = true;
            object.group = group;
        }
        object.targetId = id;
        result.index = i;
        result.thrown = true;
        return result;
    }
    return result;
}

}  // namespace vorel::runtime
