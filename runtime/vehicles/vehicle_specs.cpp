/*
 * Turns a vehicle's engine parameters into the values the physics reads, folding friction into the
 * torque curve and deriving the drive ratio from maximum engine speed, top speed and wheel radius.
 */
#include "runtime/vehicles/vehicle_specs.hpp"

namespace vorel::runtime {

EngineSpec makeEngineSpec(float friction, float idleRpm, float inertia, float maxRpm, float redline,
                          float torqueScale, float topSpeed, float wheelRadius, float tyreForceScale, float slowdown,
                          const SteeringSpec& steering) {
    EngineSpec spec;
    for (std::size_t i = 0; i < spec.torqueCurve.size(); ++i) {
        // The table lists torques up to point 14; later points start from zero, so friction alone
        // sets them.
        spec.torqueCurve[i] = kEngineTorqueCurve[i] + static_cast<float>(i * 500) * friction;
    }
    spec.redline = redline;
    spec.maxRpm = maxRpm;
    spec.idleRpm = idleRpm;
    spec.inertia = inertia;
    spec.friction = friction;
    spec.torqueScale = torqueScale;
    spec.finalDrive = engineFinalDrive(maxRpm, topSpeed, wheelRadius);
    spec.slowdown = slowdown;
    spec.tyreForceScale = tyreForceScale;
    spec.steering = steering;
    return spec;
}

float engineFinalDrive(float rpm, float topSpeed, float wheelRadius) {
    const float top = topSpeed * 0.848f;
    if (top == 0) return 0;
    // 0.10471975 is 2π/60, which turns rpm into radians per second.
    return rpm / top * 0.10471975f * wheelRadius;
}

}  // namespace vorel::runtime
