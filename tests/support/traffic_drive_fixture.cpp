/*
 * Lets tests drive traffic cars without a physics world. RecordingDriveStep supplies the hooks of
 * a drive step, logging most calls as text and answering from its own fields, while
 * TrafficDriveWorld holds the junction, routes, manager and drivers that the step acts on. A test
 * places cars, stores the returned bodies in the recorder, drives a step and may then call
 * followNodes so that the next step sees the moved poses.
 */
#include "tests/support/traffic_drive_fixture.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/traffic/pedestrian_manager.hpp"
#include "tests/support/traffic_junction_level.hpp"

#include <utility>

namespace vorel::testsupport {

using namespace vorel::runtime;

namespace {

std::string callText(const std::string& name, std::uint64_t slot) { return name + "(" + std::to_string(slot) + ")"; }

std::string callText(const std::string& name, std::uint64_t slot, bool on) {
    return name + "(" + std::to_string(slot) + "," + (on ? "1" : "0") + ")";
}

}  // namespace

// The hooks capture this recorder by pointer, so answers such as contacts, pushAnswer and
// kinematic are read when a hook is called and may change after the step is made.
TrafficDriveStep RecordingDriveStep::step(float dt, std::uint32_t update) {
    TrafficDriveStep s;
    s.dt = dt;
    s.update = update;
    // The clock counts updates at 30 per second whatever dt is, so update 90 gives 3 seconds.
    s.clock = static_cast<float>(update) / 30.0f;
    s.ground.cast = [this](const TrafficGroundSegment& segment) -> std::optional<TrafficGroundHit> {
        casts.push_back(segment);
        return std::nullopt;
    };
    s.ground.colour = [](unsigned) {};
    // The body is handed out as a copy, so later edits to the map show only at the next call.
    s.body = [this](std::uint64_t slot) -> std::optional<TrafficCarBody> {
        const auto found = bodies.find(slot);
        if (found == bodies.end()) return std::nullopt;
        return found->second;
    };
    s.setListed = [this](std::uint64_t slot, bool on) { calls.push_back(callText("setListed", slot, on)); };
    s.gather = [this](std::uint64_t slot, const AiVector& centre, const AiVector& radii,
                      const TrafficContactDescriptor&, std::uint32_t) {
        calls.push_back(callText("gather", slot));
        gathers.emplace_back(centre, radii);
        return contacts;
    };
    s.ignorePair = [this](std::uint32_t id) {
        for (const std::uint32_t named : ignored)
            if (named == id) return true;
        return false;
    };
    // Makes a push hook whose log entry carries the given name: "push(3,1)" for the shared push,
    // "push0(3,1)" for slot 0's own. The move is saved as it arrives and is not altered.
    const auto pusher = [this](const std::string& who) {
        return [this, who](AiVector& move, std::uint64_t index, std::vector<TrafficContactEntry>&, bool slide) {
            calls.push_back("push" + who + "(" + std::to_string(index) + "," + (slide ? "1" : "0") + ")");
            pushMoves.push_back(move);
            return pushAnswer;
        };
    };
    s.push = pusher("");
    // Unlike the answers, ownPush is read here, so setting it later does not affect a step already
    // made. The lambda copies pusher because the local one is gone once this function returns.
    if (ownPush)
        s.pushOf = [pusher](std::uint64_t slot) -> TrafficPushFunction { return pusher(std::to_string(slot)); };
    s.setKinematic = [this](std::uint64_t slot, bool on) { calls.push_back(callText("setKinematic", slot, on)); };
    s.wakeBody = [this](std::uint64_t slot) { calls.push_back(callText("wakeBody", slot)); };
    s.normalGravity = [this](std::uint64_t slot) { calls.push_back(callText("normalGravity", slot)); };
    // The call is logged before the callback runs, so the callback already finds it in the list.
    s.copyInputs = [this](std::uint64_t slot) {
        calls.push_back(callText("copyInputs", slot));
        if (onCopyInputs) onCopyInputs(slot);
    };
    s.isKinematic = [this](std::uint64_t) { return kinematic; };
    s.setVelocity = [this](std::uint64_t slot, const AiVector& velocity) {
        calls.push_back(callText("setVelocity", slot));
        velocities.emplace_back(slot, velocity);
    };
    return s;
}

// Moves for slots without a body are skipped. Only the pose changes; speed and wheel contact stay
// as the test set them.
void RecordingDriveStep::followNodes(const TrafficDriveResult& result) {
    for (const TrafficNodeMove& move : result.nodes) {
        const auto found = bodies.find(move.slot);
        if (found != bodies.end()) found->second.pose = move.pose;
    }
}

// Leaves the list empty, so each take returns just the calls made since the last one.
std::vector<std::string> RecordingDriveStep::takeCalls() { return std::exchange(calls, {}); }

TrafficCarBody trafficTestBody(const AiPose& pose, float forwardSpeed) {
    TrafficCarBody body;
    body.pose = pose;
    body.halfWidth = 2;
    body.halfHeight = 1;
    body.halfLength = 4;
    body.reach = 3;
    body.speedCap = 30;
    body.forwardSpeed = forwardSpeed;
    body.wheels = body.wheelsOnGround = 4;
    return body;
}

// The order of the steps matters. The layouts are made from the fills before those are moved into
// the junctions, and the route setup yields the signals that the junctions need. The route table
// is marked ready before it is assigned to the junctions, and the route functions are built from
// that assigned table.
TrafficDriveWorld::TrafficDriveWorld(std::size_t cars, float rideHeight, assets::PregenSpawns spawnPoints)
    : level(crossroadsLevel("", {0, 0, 0})), spawns(std::move(spawnPoints)) {
    auto fills = trafficJunctionFills({&level});
    const TrafficRoutes set = setUpTrafficJunctionRoutes(manager.routes, trafficJunctionLayouts(fills));
    junctions = keepTrafficJunctions(std::move(fills), {&level}, set.signals);
    manager.routes.ready = true;
    junctions.routes = manager.routes;
    manager.loadLevel(static_cast<std::uint32_t>(cars), static_cast<std::uint32_t>(cars), random);
    routes = trafficDriverRouteFunctions(junctions, spawns, junctions.routes);
    drivers.load(std::vector<float>(cars, rideHeight));
}

// The returned body is not stored anywhere, so the caller must add it to the recorder's bodies
// under the same slot. An unknown slot throws from the bounds-checked lookup.
TrafficCarBody TrafficDriveWorld::place(std::uint64_t slot, const std::string& path, float distance) {
    const std::uint32_t route = assets::pathNameHash(path);
    manager.slots.at(slot).free = 0;
    AiVector position{}, tangent{};
    routes.evaluate(route, distance, &position, &tangent);
    // The height is added before the pose is built, so the driver and the returned body start from
    // the same raised pose.
    position[1] += drivers.entries.at(slot).record.rideHeight;
    const AiPose pose = pedestrianPlacement(position, tangent);
    drivers.start(slot, route, routes.signal(route), distance, pose);
    return trafficTestBody(pose);
}

TrafficDriveResult TrafficDriveWorld::drive(const TrafficDriveStep& step) {
    // Assigns the table again on each drive, so that changes a test has made to the manager's
    // routes since the last one reach the junctions.
    junctions.routes = manager.routes;
    return drivers.drive(manager, junctions, routes, step, random);
}

}  // namespace vorel::testsupport
