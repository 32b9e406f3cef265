#pragma once

// The driving model behind the wheels: drive commands become brake, handbrake and throttle
// levels and gear changes, the steering follows the stick with a speed-dependent lock, the
// engine runs up a torque curve and trades momentum with the driven wheels through a clutch,
// and each tyre pushes the body up to a grip limit beyond which it slides.

#include "runtime/vehicles/vehicle_body.hpp"
#include "runtime/vehicles/vehicle_drive.hpp"
#include "runtime/vehicles/vehicle_specs.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace vorel::runtime {

struct BodyInputs {
    float steer = 0;  // -1 to 1
    float throttle = 0;
    float brake = 0;
    float handbrake = 0;
    bool driven = false;  // somebody drives the vehicle
};

BodyInputs bodyInputs(const DriveCommand& command);

// Indexed by gear: reverse, neutral, then the forward gears.
inline constexpr std::array<float, 7> kGearRatios{-2, 0, 3.23f, 2.105f, 1.458f, 1.107f, 0.848f};
inline constexpr int kGearReverse = 0;
inline constexpr int kGearNeutral = 1;
inline constexpr int kGearTop = 6;

struct WheelSpinState {
    float spinAngle = 0;  // radians, for drawing
    float steerAngle = 0;
    float spinSpeed = 0;  // radians per second
    float handbrake = 0;
    float brake = 0;
    float gripRamp = 0;  // 0..1, rises by dt per step
    float skid = 0;
    VehicleVec3 heading{};  // rolling direction, world space
};

struct DrivetrainState {
    float engineRpm = 0;
    float clutch = 0;
    int gear = 2;
    float driveFactor = 1;
    float steerAngle = 0;
    float brake = 0;
    float handbrake = 0;
    float throttle = 0;
    float steerHold = 0;
    int counterSteerSteps = 0;
    float lastSteer = 0;
    std::vector<WheelSpinState> wheels;
};

struct TyreContact {
    VehicleVec3 point{};
    VehicleVec3 normal{};
    float force = 0;  // the suspension force
};

// False only above the speed limit.
bool controlDrivetrain(DrivetrainState& drivetrain, const EngineSpec& engine, const BodyInputs& inputs,
                       float forwardSpeed, float speedSquared);
void steerVehicle(DrivetrainState& drivetrain, const SteeringSpec& steering, float steerInput,
                  const VehicleVec3& forwardAxis, const VehicleVec3& velocity);
bool vehicleWakes(const BodyInputs& inputs, float forwardSpeed, float speedSquared, float lastSteer);
void sleepVehicle(DrivetrainState& drivetrain, const BodyInputs& inputs);
void setupWheel(WheelSpinState& spin, const WheelGripSpec& grip, std::size_t wheelIndex,
                const DrivetrainState& drivetrain, const VehicleAxes& axes);
void applyTyreForce(VehicleRigidBody& body, WheelSpinState& spin, const WheelGripSpec& grip, float wheelRadius,
                    const TyreContact& contact, float tyreForceScale);
void spinWheel(WheelSpinState& spin, const DrivetrainState& drivetrain, float dt);
float engineTorque(const EngineSpec& engine, float rpm);
void stepEngine(DrivetrainState& drivetrain, const EngineSpec& engine, float forwardSpeed);
void stepDrivetrain(DrivetrainState& drivetrain, const EngineSpec& engine, const std::vector<WheelGripSpec>& grips,
                    float forwardSpeed);

}  // namespace vorel::runtime
