/*
 * Turns driver inputs into tyre forces on the body and into new engine and wheel speeds, with
 * DrivetrainState carrying the results from step to step. controlDrivetrain writes the pedal
 * levels and the gear, and steerVehicle the steering angle. setupWheel copies them into each
 * wheel, so it has to run after both and before applyTyreForce, which reads the wheel's heading
 * and brake levels. stepDrivetrain runs the engine and trades momentum with the wheels, which
 * changes the spin speeds that the tyre forces are computed from.
 */
#include "runtime/vehicles/vehicle_drivetrain.hpp"

#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

constexpr float kRpmToRadians = 0.10471975f;  // pi / 30
constexpr float kRadiansToRpm = 9.549297f;

bool forwardGear(int gear) { return gear >= 2; }

float signOf(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

}  // namespace

BodyInputs bodyInputs(const DriveCommand& command) {
    // driven is set to true here, so the driverless braking in controlDrivetrain needs inputs
    // built another way.
    return {command.steer, command.accelerate ? 1.0f : 0.0f, command.brake ? 1.0f : 0.0f,
            command.handbrake ? 1.0f : 0.0f, true};
}

// The brake input doubles as the reverse pedal: below a forward speed of 1.5 it selects reverse,
// and in reverse it gives full throttle. The three levels are rebuilt from zero on each call,
// while the gear persists.
bool controlDrivetrain(DrivetrainState& d, const EngineSpec& engine, const BodyInputs& inputs, float fs,
                       float speedSquared) {
    d.brake = d.handbrake = d.throttle = 0;
    float b = inputs.brake;
    bool braking = b != 0;
    if (!inputs.driven && !braking && fs > 5) {
        b = 0.7f;
        braking = true;
    }
    const auto reverseThrottle = [&] {
        d.throttle = 1;
        d.engineRpm = std::max(d.engineRpm, engine.idleRpm);
    };
    if (braking) {
        if (fs > 6) {
            if (forwardGear(d.gear)) {
                // Above a speed of 6 and a steering angle of 0.2 the handbrake replaces the brake,
                // which stops only the wheels from index 2 on.
                if (std::fabs(d.steerAngle) > 0.2f && engine.steering.lockMax > 0) {
                    d.handbrake = 1;
                } else {
                    d.brake = b;
                }
            } else if (d.gear == kGearReverse) {
                reverseThrottle();
            }
        } else if (d.gear == kGearReverse) {
            reverseThrottle();
        } else if (forwardGear(d.gear)) {
            d.brake = b;
            // The brake set above still acts in this call; the reverse throttle starts with the
            // next one.
            if (fs < 1.5f) d.gear = kGearReverse;
        }
    } else if (inputs.throttle != 0) {
        if (forwardGear(d.gear)) {
            d.throttle = inputs.throttle;
        } else if (d.gear == kGearReverse) {
            d.brake = 0.5f;
            // Backing up at 3.5 or faster keeps reverse and only brakes. At -3.4 gear 2 is chosen,
            // as it is for a NaN speed.
            if (!(fs <= -3.5f)) d.gear = 2;
        }
    } else {
        // Coasting at a speed of 2 or more (squared, 4) brakes by the engine's slowdown; below
        // that the full level applies.
        d.brake = speedSquared >= 4 ? engine.slowdown : 1.0f;
    }
    bool withinLimit = true;
    // Holds in both directions, and cuts the throttle without touching the brake levels.
    if (std::fabs(fs) > engine.speedLimit) {
        d.throttle = 0;
        withinLimit = false;
    }
    if (inputs.handbrake != 0) d.handbrake = 1;
    return withinLimit;
}

// Works on sigma, the steering angle as a fraction of the lock, and converts it back at the end.
// No time step enters, so the steering rate depends on how often this is called.
void steerVehicle(DrivetrainState& d, const SteeringSpec& steering, float x, const VehicleVec3& forwardAxis,
                  const VehicleVec3& velocity) {
    const float fs = dot(velocity, forwardAxis);
    // A lock of 0 steers nothing; dividing by it would put NaN into the wheels.
    const bool canSteer = steering.lockMax != 0;
    float sigma = canSteer ? d.steerAngle / steering.lockMax : 0.0f;

    float input = x;
    if (std::fabs(x) > 0.5f) {
        d.counterSteerSteps = -1;
        // Sums the stick while it stays on one side and restarts from x when it changes sides:
        // four calls at 1 give 4.
        d.steerHold = (d.steerHold * x >= 0 ? d.steerHold : 0.0f) + x;
    } else if (d.counterSteerSteps < 0) {
        // The first call after release steers the other way, by how long the stick was held: a
        // hold of 2 gives k = 0.5 and an input of -0.5, a hold of 4 gives k = 1, capped to -0.8.
        // Setting counterSteerSteps to 0 keeps this from repeating until the stick passes 0.5
        // again.
        const float k = 0.25f * d.steerHold;
        if (k >= 0.8f) {
            input = -0.8f;
            d.steerHold = 0.71999997f;
        } else if (k <= -0.8f) {
            input = 0.8f;
            d.steerHold = -0.71999997f;
        } else {
            input = -k;
            d.steerHold = 0.9f * k;
        }
        d.counterSteerSteps = 0;
    }

    float t;
    if (fs < 0) {
        t = 1;
    } else {
        // The base falls from 1 at rest to 0 at 88.888885, and the cut-off keeps pow from a
        // negative base. At 40 it is 0.55, so a lockMin of 0.2 and a lockPower of 1 give a limit
        // of 0.64.
        const float base = fs <= 88.888885f ? 1 - 0.01125f * fs : 0.0f;
        t = steering.lockMin + (1 - steering.lockMin) * std::pow(base, steering.lockPower);
    }

    if (std::fabs(input) <= 0.02f) {
        // Clamping at 0 stops the centring from overshooting to the other side.
        const float step = steering.centreSpeed * std::max(t, std::fabs(sigma));
        sigma = sigma > 0 ? std::max(0.0f, sigma - step) : std::min(0.0f, sigma + step);
    } else {
        if (fs >= 0.5f && canSteer) {
            // The angle between where the vehicle points and where it moves. Each atan2 stays
            // within half a turn but their difference may not: 3 - (-3) = 6 wraps to about -0.28.
            float slide = std::atan2(-forwardAxis[0], -forwardAxis[2]) - std::atan2(-velocity[0], -velocity[2]);
            if (slide > 3.1415925f) slide -= 6.283185f;
            if (slide < -3.1415925f) slide += 6.283185f;
            const float b = 1.1f * slide / steering.lockMax;
            // An input whose sign is opposite to the slide's may use more lock than the speed
            // allows, up to the cap of 1.2 below.
            if (input < 0 && b > 0) t = std::max(t, 0.9f * b);
            if (input > 0 && b < 0) t = std::max(t, -0.9f * b);
        }
        const float capped = std::min(t, 1.2f);
        const float direction = signOf(input);
        const float speed = direction * sigma >= 0 ? steering.steerSpeed : steering.steerSpeedReverse;
        // The fraction grows by speed * capped and is then scaled by the input: from 0.2, with a
        // speed of 0.1 and a cap of 1, an input of 1 gives 0.3 and an input of 0.5 gives 0.15.
        sigma = input * std::min(capped, direction * sigma + speed * capped);
    }
    d.steerAngle = sigma * steering.lockMax;
}

// fs is signed, so backward motion counts only through speedSquared. Steering wakes the vehicle by
// a change from lastSteer, which sleepVehicle records, so a stick held still does not.
bool vehicleWakes(const BodyInputs& inputs, float fs, float speedSquared, float lastSteer) {
    return fs >= 0.5f || speedSquared >= 1.5f || inputs.throttle != 0 || inputs.brake != 0 || inputs.steer != lastSteer;
}

void sleepVehicle(DrivetrainState& d, const BodyInputs& inputs) {
    d.lastSteer = inputs.steer;
    for (WheelSpinState& wheel : d.wheels) wheel.spinSpeed = 0;
}

void setupWheel(WheelSpinState& spin, const WheelGripSpec& grip, std::size_t wheelIndex, const DrivetrainState& d,
                const VehicleAxes& axes) {
    spin.handbrake = d.handbrake;
    spin.brake = d.brake;
    // With the handbrake on, wheels from index 2 stop at once, while the first two still take the
    // normal brake.
    if (d.handbrake != 0 && wheelIndex >= 2) {
        spin.spinSpeed = 0;
    } else if (d.brake != 0) {
        const float slow = d.brake * grip.brakeForce;
        // Braking ends at 0 and cannot turn the wheel the other way: 3 less 5 gives 0.
        spin.spinSpeed = spin.spinSpeed > 0 ? std::max(0.0f, spin.spinSpeed - slow) : std::min(0.0f, spin.spinSpeed + slow);
    }
    const float theta = grip.steers ? grip.steerFactor * d.steerAngle : 0.0f;
    spin.steerAngle = theta;
    spin.heading = add(scale(axes.forward, std::cos(theta)), scale(axes.side, std::sin(theta)));
}

void applyTyreForce(VehicleRigidBody& body, WheelSpinState& spin, const WheelGripSpec& grip, float wheelRadius,
                    const TyreContact& contact, float tyreForceScale) {
    const VehicleVec3& n = contact.normal;
    // Without load or on a nearly upright surface the tyre does not push, and its spin speed and
    // skid stay as they were.
    if (contact.force < 1e-4f || std::fabs(n[1]) <= 0.1f) return;
    VehicleVec3 h = sub(spin.heading, scale(n, dot(spin.heading, n)));
    const float headingLength = std::sqrt(dot(h, h));
    if (headingLength != 0) h = scale(h, 1 / headingLength);
    // The slip is the body's velocity at the contact less the tread's rolling speed, flattened
    // into the surface below. Moving straight at 10, a wheel of radius 0.5 spinning at 20 has
    // none.
    VehicleVec3 s = sub(pointVelocity(body, contact.point), scale(h, wheelRadius * spin.spinSpeed));
    s = sub(s, scale(n, dot(s, n)));
    const float g = std::sqrt(dot(s, s));
    const float load = std::min(7.0f, contact.force * body.inverseMass);
    // An upward part of the normal below 0.8 leaves a tenth of the grip.
    const float surface = n[1] >= 0.8f ? 0.5f : 0.05f;
    // Both factors go from 1 at level 0 to the spec's value at level 1: a brakeFriction of 0.6 at
    // a brake of 0.5 gives 0.8.
    const float hf = grip.handbrakeScale + (1 - spin.handbrake) * (1 - grip.handbrakeScale);
    const float bf = grip.brakeFriction + (1 - spin.brake) * (1 - grip.brakeFriction);
    const float k = grip.staticFriction * spin.gripRamp * hf * bf * load * surface;
    VehicleVec3 f;
    if (k >= g) {
        f = scale(s, -1);
        // Within the grip the whole slip is cancelled and skid is the share of grip used. A k of 0
        // means g is 0 too, hence the test before dividing.
        spin.skid = k != 0 ? g / k : 0.0f;
    } else {
        // Past the grip, the limit moves from k to the dynamic value over 100 units of extra slip;
        // an excess of 25 goes a quarter of the way.
        const float u = std::clamp((g - k) * 0.01f, 0.0f, 1.0f);
        const float limit = k + (grip.dynamicFriction * load * hf * bf * surface * spin.gripRamp - k) * u;
        f = scale(s, -limit / g);
        spin.skid = 1;
    }
    const float along = dot(f, h);
    const VehicleVec3 rolling = scale(h, along);
    // driftScale touches only the sideways part, so driving and braking along the heading keep
    // their force.
    const VehicleVec3 shaped = add(rolling, scale(sub(f, rolling), grip.driftScale));
    const float factor = std::clamp(8 - 2 * g, 4.0f, 8.0f) * tyreForceScale;
    addForceAtPoint(body, scale(shaped, factor), contact.point);
    // A wheel without inertia takes no spin from its tyre.
    if (grip.inertia != 0) spin.spinSpeed -= dot(shaped, h) / grip.inertia * 0.1f;
}

void spinWheel(WheelSpinState& spin, const DrivetrainState& d, float dt) {
    if (spin.gripRamp < 1) spin.gripRamp = std::min(1.0f, spin.gripRamp + dt);
    if (d.steerAngle == 0) {
        if (d.brake != 0) {
            // The skid added here needs a steering angle of exactly 0. Braking adds its level in
            // proportion to the spin speed up to 62.831852; throttle adds its full level up to
            // 18.849556 and fades to nothing at 37.699112.
            spin.skid += spin.spinSpeed > 62.831852f ? d.brake : d.brake * spin.spinSpeed * 0.015915494f;
        } else if (d.throttle != 0) {
            if (spin.spinSpeed <= 18.849556f) {
                spin.skid += d.throttle;
            } else if (spin.spinSpeed <= 37.699112f) {
                spin.skid += d.throttle * (1 - (spin.spinSpeed - 18.849556f) * 0.053051647f);
            }
        }
    }
    spin.spinAngle += dt * spin.spinSpeed;
    // The angle is a running sum, so a NaN would otherwise stay in it for good.
    if (std::isnan(spin.spinAngle)) spin.spinAngle = 0;
}

float engineTorque(const EngineSpec& engine, float rpm) {
    if (rpm < 0) return 0;
    // The curve ends at 15500 rpm: faster engines stay at its last point, and a NaN speed
    // reads the first; points outside the table count as 0.
    const std::int32_t r = std::min(saturatedInt32(rpm), std::int32_t{15500});
    // Curve points lie 500 rpm apart: 1250 rpm gives i = 2 and f = 0.5, halfway between points 2
    // and 3.
    const std::int32_t i = r / 500;
    const float f = static_cast<float>(r % 500) * 0.002f;
    const auto point = [&](std::int32_t k) {
        return k < 0 || k >= static_cast<std::int32_t>(engine.torqueCurve.size()) ? 0.0f
                                                                                  : engine.torqueCurve[static_cast<std::size_t>(k)];
    };
    const float before = point(i - 1), at = point(i), next = point(i + 1), after = point(i + 2);
    const float d = after - next - before + at;
    // The cubic yields at for f = 0 and next for f = 1; the outer points only shape the bend
    // between them.
    return (at + f * (next - before) + f * f * ((before - at) - d) + f * f * f * d) * engine.torqueScale;
}

void stepEngine(DrivetrainState& d, const EngineSpec& engine, float fs) {
    const float throttle = engine.minThrottle + (1 - engine.minThrottle) * d.throttle;
    // The engine's own step is 1/60 s, whatever the physics step.
    float torque = engineTorque(engine, d.engineRpm) * d.driveFactor * throttle / 60 -
                   (d.engineRpm * kRpmToRadians * engine.friction + 0.1f) / 60;
    // Low forward speeds strengthen the net torque, by 1.5 at a speed of 10; a negative torque
    // grows as well.
    if (fs > 0 && fs < 20) torque *= 1 + (20 - fs) * 0.05f;
    // An engine without inertia does not run up: the term contributes nothing.
    if (engine.inertia != 0) d.engineRpm += torque / engine.inertia * kRadiansToRpm;
    d.engineRpm = std::max(d.engineRpm, 0.0f);
    if (d.engineRpm <= engine.idleRpm) d.engineRpm = engine.idleRpm;
    d.engineRpm = std::min(d.engineRpm, engine.maxRpm);
}

void stepDrivetrain(DrivetrainState& d, const EngineSpec& engine, const std::vector<WheelGripSpec>& grips, float fs) {
    if (d.gear == kGearNeutral) {
        d.clutch = 0;
        d.gear = kGearTop;
    } else {
        if (d.engineRpm >= 3500 || d.throttle != 0) {
            // From open, the clutch closes in three calls and takes about twenty to open again.
            d.clutch += 0.4f;
        } else {
            d.clutch = std::max(0.0f, d.clutch - 0.05f);
        }
        d.clutch = std::min(1.0f, d.clutch);
        // The gear 2 that controlDrivetrain selects becomes the top gear before the ratio is read,
        // so forward driving uses the top ratio.
        if (forwardGear(d.gear)) d.gear = kGearTop;
    }
    stepEngine(d, engine, fs);
    const std::size_t count = std::min(d.wheels.size(), grips.size());
    if (count == 0) return;
    const bool reverse = d.gear == kGearReverse;
    // The ratio loses its sign here; reverse is carried by negating the engine's momentum now and
    // its rpm at the end.
    const float ratio = std::fabs(kGearRatios[static_cast<std::size_t>(d.gear)] * engine.finalDrive / d.driveFactor);
    float momentum = d.engineRpm * engine.inertia * kRpmToRadians;
    if (reverse) momentum = -momentum;
    float wheelMomentum = 0, wheelInertia = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float share = grips[i].driveShare / 2 * grips[i].inertia;
        wheelMomentum += share * d.wheels[i].spinSpeed;
        wheelInertia += share;
    }
    const float denominator = ratio * engine.inertia + wheelInertia;
    // Nothing coupled on either side (no engine or wheel inertia, or no drive ratio).
    float omega = denominator != 0 ? (wheelMomentum + momentum) * ratio / denominator : 0.0f;
    float exchange = engine.inertia * omega - momentum;
    // The clutch passes at most 50 times its closure. At 0.4 an exchange of 30 is cut to 20, and
    // omega gives back the other 10 so that the engine changes by just what passes.
    const float grip = 50 * d.clutch;
    if (std::fabs(exchange) > grip) {
        const float direction = signOf(exchange);
        if (engine.inertia != 0) omega -= direction * (std::fabs(exchange) - grip) / engine.inertia;
        exchange = direction * grip;
    }
    d.engineRpm = omega * kRadiansToRpm;
    if (reverse) d.engineRpm = -d.engineRpm;
    for (std::size_t i = 0; i < count; ++i) {
        // What the engine gains the wheels lose, so a negative exchange speeds them up.
        if (grips[i].inertia != 0) d.wheels[i].spinSpeed -= grips[i].driveShare * 0.5f * exchange / grips[i].inertia;
    }
    // Any other driveFactor lasts for one full pass; the early return without wheels leaves it in
    // place.
    d.driveFactor = 1;
}

}  // namespace vorel::runtime
