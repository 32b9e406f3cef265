#pragma once

// The fixed specifications of a vehicle that the loader fills from the level parameters and
// the physics only read: per wheel the suspension and the grip, per vehicle the steering and
// the engine.

#include <array>
#include <cstdint>

namespace vorel::runtime {

using VehicleVec3 = std::array<float, 3>;

struct WheelSuspension {
    VehicleVec3 attach{};     // body-local top point of the wheel's ray
    float sideOffset = 0;     // added to attach.x when the ray is cast
    float radius = 0;
    float travel = 0;         // length below the attach point at which the spring is relaxed
    float stiffness = 0;
    float dampingExtend = 0;   // while the wheel moves away from the ground
    float dampingCompress = 0; // while it is pressed into the ground
};

struct WheelGripSpec {
    float driveShare = 0;
    bool steers = false;
    float steerFactor = 1;
    float inertia = 0;
    float handbrakeScale = 0;
    float brakeForce = 0;
    float brakeFriction = 0;
    float staticFriction = 0;
    float dynamicFriction = 0;
    float driftScale = 1;
};

struct SteeringSpec {
    float steerSpeed = 2;
    float steerSpeedReverse = 0.4f;
    float centreSpeed = 0.5f;
    float lockMax = 0.9f;
    float lockMin = 0.4f;
    float lockPower = 3;
};

// Torque at engine speeds 0, 500, ..., 15500 rpm.
inline constexpr std::array<float, 32> kEngineTorqueCurve{50, 85, 150, 220, 260, 290, 300, 300, 300, 295, 285,
                                                          260, 230, 140, 50};

struct EngineSpec {
    std::array<float, 32> torqueCurve{};  // point i at i * 500 rpm, friction included
    float redline = 0;
    float maxRpm = 0;
    float idleRpm = 0;
    float inertia = 0;
    float friction = 0;
    float minThrottle = 0;
    float torqueScale = 0;
    float finalDrive = 0;
    float speedLimit = 1000;
    float slowdown = 0.2f;  // brake level when coasting
    float tyreForceScale = 0;
    SteeringSpec steering;
};

EngineSpec makeEngineSpec(float friction, float idleRpm, float inertia, float maxRpm, float redline,
                          float torqueScale, float topSpeed, float wheelRadius, float tyreForceScale, float slowdown,
                          const SteeringSpec& steering);

// The drive ratio at which a wheel of that radius turns at topSpeed while the engine runs at
// rpm in top gear. A top speed of 0 gives 0: such an engine drives nothing, where the
// quotient would be infinite or NaN.
float engineFinalDrive(float rpm, float topSpeed, float wheelRadius);

}  // namespace vorel::runtime
