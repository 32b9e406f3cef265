/*
 * Keeps the physical state of the traffic car slots and carries it through kind changes, placement
 * and per-step bookkeeping. load builds the bodies kinematic at their nodes; afterwards the
 * closures from hooks change plain fields at once but queue kind and world switches.
 * beforeWorldStep drains those queues and then puts the following bodies on their nodes. Until a
 * drain, the kept-kinematic bit (what was asked for) and the motion kind bits (what is in force)
 * can disagree, and the code here depends on telling them apart.
 */
#include "runtime/traffic/traffic_car_bodies.hpp"

#include "runtime/props/prop_nodes.hpp"

#include <stdexcept>
#include <string>
#include <utility>

namespace vorel::runtime {

namespace {

constexpr float kTwoPi = 6.2831855f;

// Applies one command. The two kind commands return early when the body already has that kind, so
// a duplicate in the queue has no effect and leaves group and mask alone.
void runTrafficBodyCommand(TrafficBodyState& body, std::uint8_t command, float gravity) {
    switch (command) {
    case kTrafficBodyEnterWorld:
        body.motionFlags &= ~kTrafficBodyOutOfWorld;
        if ((body.carFlags & kTrafficBodyEnterGravity) != 0 && !isTrafficBodyKinematic(body)) body.gravity = gravity;
        return;
    case kTrafficBodyLeaveWorld:
        body.motionFlags |= kTrafficBodyOutOfWorld;
        return;
    case kTrafficBodyMakeDynamic:
        if (!isTrafficBodyKinematic(body)) return;
        body.kinematicByte = 0;
        body.motionFlags &= ~kTrafficBodyKindBits;
        body.collisionGroup = kTrafficBodyDynamicGroup;
        body.collisionMask =
            (body.carFlags & kTrafficBodyCollideAll) != 0 ? kTrafficBodyAllMask : kTrafficBodyDynamicMask;
        return;
    case kTrafficBodyMakeKinematic:
        if (isTrafficBodyKinematic(body)) return;
        // Both kind bits are cleared before the new kind goes in: the loaded flags 0x180 become
        // 0x182, with bits 7 and 8 untouched.
        body.motionFlags = (body.motionFlags & ~kTrafficBodyKindBits) | kTrafficBodyKinematicKind;
        body.kinematicByte = 1;
        body.collisionGroup = kTrafficBodyKinematicGroup;
        body.collisionMask = kTrafficBodyKinematicMask;
        return;
    default:
        // No command has the value 2, so a queued 2 throws as well. Commands that ran before the
        // bad one stay applied and the rest of that queue is lost.
        throw std::logic_error("traffic body: unknown command " + std::to_string(command));
    }
}

}  // namespace

void runTrafficBodyCommands(TrafficBodyState& body, float gravity) {
    // Taken out first, so a bad byte leaves no queue behind to fail again next step.
    const std::vector<std::uint8_t> commands = std::exchange(body.commands, {});
    for (std::uint8_t command : commands) runTrafficBodyCommand(body, command, gravity);
}

// Bypasses the queue and leaves waiting commands in it. Activation, gravity and the kept-kinematic
// bit do not change here, so a later switch to dynamic still passes its guard, sets them, and
// queues a command that finds nothing to do.
void makeTrafficBodyDynamicNow(TrafficBodyState& body, float gravity) {
    runTrafficBodyCommand(body, kTrafficBodyMakeDynamic, gravity);
}

// Flags, gravity and activation change here at once, while kind, group and mask wait for the
// queued command. The node is read only for a switch to kinematic.
void switchTrafficBodyKinematic(TrafficBodyState& body, bool kinematic, const AiPose& node, float gravity) {
    if (kinematic) {
        body.gravity = 0;
        body.activation = kTrafficBodyNeverSleeps;
        // With heightA 0.5, heightB 0.2 and radius 0.3 the rest height is 0.6.
        for (TrafficBodyWheel& wheel : body.wheels) wheel.restHeight = wheel.heightA - wheel.heightB + wheel.radius;
        body.carFlags |= kTrafficBodyKeptKinematic;
        body.carFlags &= ~(1u << 15);
        // A body that is already kinematic is neither moved nor queued again. Before the drain the
        // kind still reads dynamic, so a second request in that gap places the body anew and
        // queues a duplicate.
        if (!isTrafficBodyKinematic(body)) {
            placeTrafficBodyAtNode(body, node);
            body.commands.push_back(kTrafficBodyMakeKinematic);
        }
        return;
    }
    // The bit guards the release, not the kind, so a body whose switch to kinematic is still
    // queued can be released too: both commands then run in order and it ends dynamic. A second
    // release does nothing.
    if ((body.carFlags & kTrafficBodyKeptKinematic) == 0) return;
    body.activation = kTrafficBodyActive;
    body.carFlags &= ~kTrafficBodyKeptKinematic;
    body.gravity = gravity;
    body.commands.push_back(kTrafficBodyMakeDynamic);
}

// Values 4 and 5 survive a wake; the deactivation time restarts in every case.
void wakeTrafficBody(TrafficBodyState& body) {
    if (body.activation != kTrafficBodyNeverSleeps && body.activation != kTrafficBodyNotSimulated) {
        body.activation = kTrafficBodyActive;
    }
    body.deactivationTime = 0;
}

void setTrafficBodyVelocity(TrafficBodyState& body, const AiVector& velocity) { body.velocity = velocity; }

// Comparing with the old bit keeps a repeated call from queueing anything. The in-world bit
// changes at once, but the out-of-world motion bit follows only when the command runs.
void setTrafficBodyInWorld(TrafficBodyState& body, bool in) {
    const bool wasIn = (body.worldFlags & kTrafficBodyInWorld) != 0;
    if ((body.worldFlags & kTrafficBodyRegistered) != 0 && in != wasIn) {
        body.commands.push_back(in ? kTrafficBodyEnterWorld : kTrafficBodyLeaveWorld);
    }
    body.worldFlags = static_cast<std::uint8_t>((body.worldFlags & ~kTrafficBodyInWorld) | (in ? 1 : 0));
}

void placeTrafficBodyAtNode(TrafficBodyState& body, const AiPose& node) {
    body.axes = {node[0], node[1], node[2]};
    // The offset is in the node's frame, so it has to go through the node's pose to give a world
    // position.
    body.position = posePoint(node, body.centreOffset);
    // Making the previous pose equal to the new one keeps a jump from reading as motion over the
    // last step.
    body.previousAxes = body.axes;
    body.previousPosition = body.position;
}

bool trafficBodyFollowsNode(const TrafficBodyState& body, bool a, bool b) {
    if ((body.motionFlags & kTrafficBodyOutOfWorld) != 0) return false;
    if (body.activation == kTrafficBodySleeping || body.activation == kTrafficBodyNotSimulated) return false;
    if (a || b) return false;
    return isTrafficBodyKinematic(body);
}

// Does not move the body: it saves the pose, refreshes speed and floor cell, and turns the wheels
// of a kinematic body.
int stepTrafficBody(TrafficBodyState& body, float dt, const FloorMesh* floor) {
    body.previousAxes = body.axes;
    body.previousPosition = body.position;
    body.forwardSpeed = dot(body.axes[2], body.velocity);
    if (floor != nullptr) trackFloorCell(*floor, body.tracker, body.position);
    if (!isTrafficBodyKinematic(body)) {
        // Dynamic in kind with the bit still set: a switch to kinematic is waiting for the drain,
        // or the body was made dynamic at once without a release.
        if ((body.carFlags & kTrafficBodyKeptKinematic) != 0) {
            body.stepRequest = 4;
            return 1;
        }
        return 2;
    }
    for (TrafficBodyWheel& wheel : body.wheels) {
        // A wheel of radius 0 would spin at an infinite rate and turn its angle into NaN.
        wheel.spinSpeed = wheel.radius == 0 ? 0.0f : body.forwardSpeed / (wheel.radius * kTwoPi) * kTwoPi;
        // At forward speed 10 and radius 0.5 the spin is 20 radians per second, so a dt of 0.1
        // adds 2. Reversing turns the wheel back, and the angle is not wrapped.
        wheel.spinAngle += dt * wheel.spinSpeed;
    }
    return 0;
}

VehicleRigidBody trafficKinematicRigidBody(const TrafficBodyState& body) {
    VehicleRigidBody rigid;
    rigid.position = body.position;
    rigid.orientation = orientationFromAxes(body.axes);
    rigid.velocity = body.velocity;
    return rigid;
}

VehicleQuat orientationFromAxes(const std::array<AiVector, 3>& axes) {
    // nodePoseOf reads a rotation stored row by row (the game's node layout), so row r of the
    // rotation whose columns are the axes goes to elements 4r .. 4r + 2.
    NodeMatrix m{};
    for (std::size_t r = 0; r < 3; ++r) {
        // The forward axis, axes[2], lands in elements 2, 6 and 10.
        for (std::size_t c = 0; c < 3; ++c) m[4 * r + c] = axes[c][r];
    }
    m[15] = 1;
    return nodePoseOf(m).rotation;
}

void driverFieldsFromRecord(AiDriverVehicle& driverVehicle, const VehicleRecord* record) {
    if (record == nullptr) return;
    driverVehicle.health = record->heartHealth;
    driverVehicle.hearts = record->hearts;
    driverVehicle.maxHearts = record->maxHearts;
    driverVehicle.stopped = record->forcedStop ? 1 : 0;
}

// maxHearts is not copied back, so the record keeps its own.
void recordFieldsFromDriver(VehicleRecord* record, const AiDriverVehicle& driverVehicle) {
    if (record == nullptr) return;
    record->heartHealth = driverVehicle.health;
    record->hearts = driverVehicle.hearts;
    record->forcedStop = driverVehicle.stopped != 0;
}

// The count check comes before the clear, so a mismatch leaves the earlier bodies in place.
std::size_t TrafficCarBodies::load(const std::vector<Car>& cars, const std::vector<AiPose>& nodes, float gravityValue) {
    if (cars.size() != nodes.size()) {
        throw std::logic_error("traffic bodies: the cars and their nodes differ in number");
    }
    bodies.clear();
    gravity = gravityValue;
    bodies.reserve(cars.size());
    for (std::size_t i = 0; i < cars.size(); ++i) {
        TrafficBodyState body;
        body.carFlags = cars[i].flags;
        body.centreOffset = cars[i].centreOffset;
        body.wheels = cars[i].wheels;
        body.gravity = gravityValue;
        placeTrafficBodyAtNode(body, nodes[i]);
        // A new body is dynamic by its default flags, so this queues a make-kinematic command;
        // running the queue right away leaves the body kinematic with nothing pending.
        switchTrafficBodyKinematic(body, true, nodes[i], gravityValue);
        runTrafficBodyCommands(body, gravityValue);
        bodies.push_back(std::move(body));
    }
    return cars.size();
}

// Resets a slot for reuse but keeps its kind and its queue, so pending commands still run at the
// next drain. Wheel speeds go to 0 while the angles stay.
void TrafficCarBodies::spawn(std::uint64_t slot, int cell, const AiPose& node, const FloorMesh* floor) {
    TrafficBodyState& body = bodies.at(slot);
    body.tracker.cell = cell;
    // The start cell holds the node's point, so the walk to the body centre starts there and
    // not at the point the body last stood on in its previous life.
    body.tracker.lastPoint = node[3];
    placeTrafficBodyAtNode(body, node);
    body.velocity = {};
    body.carFlags &= ~kTrafficBodySpawnCleared;
    for (TrafficBodyWheel& wheel : body.wheels) wheel.spinSpeed = 0;
    body.stepRequest = 0;
    if (!isTrafficBodyKinematic(body)) wakeTrafficBody(body);
    if (floor != nullptr) trackFloorCell(*floor, body.tracker, body.position);
}

void TrafficCarBodies::beforeWorldStep(const World& world, const std::function<bool(std::uint64_t)>& skip) {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        TrafficBodyState& body = bodies[i];
        // Commands run first so that a body they make kinematic or let into the world is placed
        // for this same step.
        runTrafficBodyCommands(body, gravity);
        // The skip hook is asked only for a body that could follow its node.
        if (!trafficBodyFollowsNode(body, false, false)) continue;
        if (skip && skip(i)) continue;
        placeTrafficBodyAtNode(body, world.nodePose(i));
    }
}

// The floor is copied as a pointer only, so the mesh must outlive the hooks.
TrafficBodyHooks TrafficCarBodies::hooks(const World& world) {
    TrafficBodyHooks h;
    h.setKinematic = [this, world](std::uint64_t slot, bool kinematic) {
        TrafficBodyState& body = bodies.at(slot);
        if (kinematic) {
            switchTrafficBodyKinematic(body, true, world.nodePose(slot), gravity);
        } else {
            // A release ignores the node, so an empty pose will do and nodePose is not asked.
            switchTrafficBodyKinematic(body, false, AiPose{}, gravity);
        }
    };
    h.wakeBody = [this](std::uint64_t slot) { wakeTrafficBody(bodies.at(slot)); };
    h.normalGravity = [this](std::uint64_t slot) { bodies.at(slot).gravity = gravity; };
    h.copyInputs = [this, world](std::uint64_t slot) {
        (void)bodies.at(slot);
        if (!world.inputCopy) {
            throw std::logic_error("traffic body: the input copy of a dynamic car is not connected");
        }
        world.inputCopy(slot);
    };
    h.step = [this, world](std::uint64_t slot, float dt) { stepTrafficBody(bodies.at(slot), dt, world.floor); };
    h.setInWorld = [this](std::uint64_t slot, bool in) { setTrafficBodyInWorld(bodies.at(slot), in); };
    h.floorCell = [this](std::uint64_t slot) { return bodies.at(slot).tracker.cell; };
    h.isKinematic = [this](std::uint64_t slot) { return isTrafficBodyKinematic(bodies.at(slot)); };
    h.setVelocity = [this](std::uint64_t slot, const AiVector& v) { setTrafficBodyVelocity(bodies.at(slot), v); };
    return h;
}

void trafficCarContact(AiDriverRecord& driver, bool kinematic, const TrafficCarContactMessage& message,
                       const TrafficCarContactHooks& hooks) {
    // Only a car on its route or in a junction lane is knocked; it also leaves the queue it
    // waits in, or the junction would hold a car that no longer drives.
    if (driver.state == kDriverDriveRoute || driver.state == kDriverJunctionLane) {
        // The request is made even without a touch; the body switch below needs a touch and a body
        // that is still kinematic.
        driver.requestedState = kDriverKnocked;
        if (message.touching && kinematic) {
            const std::function<void()>& hit = message.flagged ? hooks.onFlaggedHit : hooks.onHit;
            if (hit) hit();
        }
        if ((driver.flags & kDriverQueued) != 0 && hooks.leaveQueue) hooks.leaveQueue(driver.signal);
    }
    // Outside the state check, so a touch renews the knock time in the other states too.
    if (message.touching) driver.knockTime = message.time;
}

}  // namespace vorel::runtime
