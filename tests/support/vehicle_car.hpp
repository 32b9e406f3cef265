#pragma once

// A four-wheeled car loaded through the vehicle set from a class level built with the fixture
// kit, with a suspension that carries it at rest and an engine that drives it.

#include "runtime/vehicles/vehicle_set.hpp"
#include "runtime/vehicles/vehicle_world.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/vehicle_fixture.hpp"

#include <cstdint>
#include <vector>

namespace vorel::testsupport {

// The drive of the test car's class: a suspension that carries it at rest and an engine that
// drives it, with both wheel pairs alike.
inline std::vector<assets::LevelParam> testCarDriveParams() {
    std::vector<assets::LevelParam> params = {
        levelIntParam("numWheels", 4),
        levelFloatParam("Mass", 1400),
        levelFloatParam("WheelSuspensionScale", 1),
        levelFloatParam("WheelSuspensionRatio", 0.5f),
        levelFloatParam("WheelDriveRatio", 0.5f),
        levelFloatParam("DampingLinear", 0.1f),
        levelFloatParam("DampingAngular", 0.5f),
        levelFloatParam("TopSpeed", 30),
        levelFloatParam("MaxRPM", 6000),
        levelFloatParam("IdleSpeed", 800),
        levelFloatParam("Inertia", 0.5f),
        levelFloatParam("dtPower", 1.5f),
        levelFloatParam("Friction", 0.001f),
    };
    for (const char* end : {"Front", "Rear"}) {
        const std::string e = end;
        for (const auto& [name, value] : std::vector<std::pair<std::string, float>>{
                 {"ShockYoffset", 0},
                 {"WheelRadius", 0.35f},
                 {"ShockTravelMax", 0.5f},
                 {"ShockStiffness", 4},
                 {"ShockDampingPos", 4},
                 {"ShockDampingNeg", 4},
                 {"WheelFrictionStatic", 1},
                 {"WheelFrictionDynamic", 0.8f},
                 {"WheelInertia", 1},
                 {"BrakeForce", 2},
                 {"BrakeFriction", 1},
                 {"HandbrakeScale", 0.5f},
                 {"WheelWidth", 0.3f}}) {
            params.push_back(levelFloatParam(e + name, value));
        }
    }
    return params;
}

// `overrides` replace the class parameters of the same name.
inline runtime::VehicleRecord testCar(const std::vector<assets::LevelParam>& overrides = {}) {
    std::vector<assets::LevelParam> params = testCarDriveParams();
    for (const assets::LevelParam& o : overrides) {
        bool replaced = false;
        for (assets::LevelParam& p : params) {
            if (p.nameHash == o.nameHash) {
                p = o;
                replaced = true;
            }
        }
        if (!replaced) params.push_back(o);
    }
    VehicleClasses classes;
    classes.add({"vehicle_testcar", params,
                 {{"Wheel01", {-0.8f, 0, 1.3f}},
                  {"Wheel02", {0.8f, 0, 1.3f}},
                  {"Wheel03", {-0.8f, 0, -1.3f}},
                  {"Wheel04", {0.8f, 0, -1.3f}}}});
    assets::Level level;
    level.objects.push_back(placedVehicle("vehicle_testcar", "TestCar"));
    runtime::VehicleSet set;
    set.load(level, classes.lookup(), {});
    return set.records.at(0);
}

// A car on a floor mesh with the level's boxes (none without a list), as the level session
// builds one, and its entry in the vehicle world. Keep it in one place (a unique_ptr): the
// entry points into it. Every impact the world reports counts in `impacts`.
struct WorldCar {
    runtime::VehicleRigidBody body;
    runtime::DrivetrainState drivetrain;
    bool awake = true;
    runtime::VehicleFloor floor;
    runtime::VehicleBoxContacts boxes;
    std::vector<runtime::WheelState> wheels;
    int impacts = 0;

    WorldCar(const runtime::VehicleRecord& record, const assets::CollisionItem& mesh, const runtime::VehicleVec3& at,
             float heading, const std::vector<runtime::BulletBox>* levelBoxes = nullptr)
        : body(runtime::vehicleRigidBody(record, at, heading)), drivetrain(runtime::vehicleDrivetrain(record)) {
        floor.mesh = runtime::FloorMesh{&mesh};
        floor.collision = runtime::vehicleCollisionBody(record, {-1, -0.5f, -2}, {1, 0.5f, 2}, 1);
        boxes = runtime::vehicleBoxContacts({-1, -0.5f, -2}, {1, 0.5f, 2}, levelBoxes);
        floor.boxContacts = &boxes;
    }

    runtime::VehicleWorldBody entry(std::uint64_t id, const runtime::VehicleRecord& record) {
        runtime::VehicleWorldBody b;
        b.id = id;
        b.body = &body;
        b.drivetrain = &drivetrain;
        b.awake = &awake;
        b.record = &record;
        b.floor = &floor;
        b.wheelStates = &wheels;
        b.onImpact = [this](float, const runtime::ContactOther&, const runtime::VehicleVec3&) { ++impacts; };
        return b;
    }
};

}  // namespace vorel::testsupport
