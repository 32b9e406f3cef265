#pragma once

// A four-wheeled car loaded through the vehicle set from a class level built with the fixture
// kit, with a suspension that carries it at rest and an engine that drives it.

#include "runtime/vehicles/vehicle_set.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/vehicle_fixture.hpp"

#include <vector>

namespace vorel::testsupport {

// `overrides` replace the class parameters of the same name.
inline runtime::VehicleRecord testCar(const std::vector<assets::LevelParam>& overrides = {}) {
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

}  // namespace vorel::testsupport
