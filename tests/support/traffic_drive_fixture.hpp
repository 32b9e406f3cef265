#pragma once

// Driving traffic cars in tests: a drive step whose per-car hooks record every call in order
// and answer with what the test sets, and a small world of one crossroads junction, its route
// table, route functions, a traffic manager and the drivers of its slots.
//
// Links against the runtime library (only the runtime tests and benchmarks use it).

#include "assets/level.hpp"
#include "assets/pregen_traffic.hpp"
#include "runtime/traffic/traffic_drivers.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorel::testsupport {

struct RecordingDriveStep {
    // "setKinematic(0,1)", "wakeBody(2)", "gather(0)", "push(0,3,1)", ... in call order.
    std::vector<std::string> calls;
    // The body of each car; a car without one has no body this update.
    std::map<std::uint64_t, runtime::TrafficCarBody> bodies;
    // What every gather finds, and each gather's centre and radii.
    std::vector<runtime::TrafficContactEntry> contacts;
    std::vector<std::pair<runtime::AiVector, runtime::AiVector>> gathers;
    // The answer of every push (the car's own push when `ownPush` is set), the moves it saw.
    bool pushAnswer = false;
    bool ownPush = false;
    std::vector<runtime::AiVector> pushMoves;
    std::vector<std::uint32_t> ignored;  // ids the ignore-pair test names
    bool kinematic = false;              // isKinematic's answer
    std::vector<std::pair<std::uint64_t, runtime::AiVector>> velocities;
    std::vector<runtime::TrafficGroundSegment> casts;  // ground casts, which never hit
    std::function<void(std::uint64_t)> onCopyInputs;   // copyInputs' effect, after it is recorded

    // A step over this recorder (which must outlive it) with every hook set.
    runtime::TrafficDriveStep step(float dt = 1.0f / 30.0f, std::uint32_t update = 0);
    // Moves each car's body to the node the drive reported, as a kinematic body follows it.
    void followNodes(const runtime::TrafficDriveResult& result);
    std::vector<std::string> takeCalls();
};

// A body at the pose: 2 x 1 x 4 half extents, reach 3, speed cap 30, four wheels on the ground.
runtime::TrafficCarBody trafficTestBody(const runtime::AiPose& pose, float forwardSpeed = 0.0f);

// One crossroads at the origin (routes "InW", "OutE", ... of crossroadsLevel) with `cars` car
// slots, drivers loaded at the ride height, and the drivers' route functions over `spawns`.
// Not copyable: the route functions point into it.
struct TrafficDriveWorld {
    assets::Level level;
    runtime::TrafficManager manager;
    runtime::TrafficJunctions junctions;
    assets::PregenSpawns spawns;
    runtime::AiRouteFunctions routes;
    runtime::TrafficDrivers drivers;
    runtime::GameRandom random{1};

    explicit TrafficDriveWorld(std::size_t cars, float rideHeight = 1.0f, assets::PregenSpawns spawnPoints = {});
    TrafficDriveWorld(const TrafficDriveWorld&) = delete;
    TrafficDriveWorld& operator=(const TrafficDriveWorld&) = delete;

    // Takes the slot in the manager and starts its driver on the named path at `distance`;
    // returns the body at the route's pose there, raised by the ride height.
    runtime::TrafficCarBody place(std::uint64_t slot, const std::string& path, float distance);
    runtime::TrafficDriveResult drive(const runtime::TrafficDriveStep& step);
    runtime::TrafficJunctionRecord& junction() { return junctions.records.at(0); }
};

}  // namespace vorel::testsupport
