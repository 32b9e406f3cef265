#include "runtime/vehicles/vehicle_drivetrain.hpp"
#include "runtime/vehicles/vehicle_wheels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace vorel::runtime;

constexpr float kDt = 1.0f / 30;

TEST(Suspension, CurvesArePowersOfTheCompression) {
    for (std::size_t i = 0; i <= 10; ++i) {
        const double x = static_cast<double>(i) / 10;
        EXPECT_NEAR(kStiffnessTable[i], std::pow(x, 2.5), 1e-7) << i;
        if (i < 10) {
            // Each damping point is 2 - 2 x its stiffness point, worked in single precision.
            EXPECT_NEAR(kDampingTable[i], 2 - 2 * kStiffnessTable[i], 1e-7) << i;
            EXPECT_NEAR(kDampingTable[i], 2 - 2 * std::pow(x, 2.5), 2.5e-7) << i;
        }
    }
    EXPECT_EQ(kDampingTable[10], 0.25f);  // not 0
    EXPECT_NEAR(suspensionStiffnessCurve(0.55f), (kStiffnessTable[5] + kStiffnessTable[6]) / 2, 1e-6f);
    EXPECT_EQ(suspensionStiffnessCurve(-1), 0);
    EXPECT_EQ(suspensionStiffnessCurve(1.5f), 1);
    EXPECT_EQ(suspensionDampingCurve(1.5f), 0.25f);
    EXPECT_EQ(suspensionDampingCurve(-0.5f), 2);
}

TEST(Suspension, Force) {
    WheelSuspension s;
    s.travel = 0.4f;
    s.radius = 0.3f;
    s.stiffness = 2;
    s.dampingExtend = 0.5f;
    s.dampingCompress = 0.25f;
    EXPECT_EQ(suspensionForce(s, 0.4f, 0, 1.5f), 0);  // relaxed
    EXPECT_NEAR(suspensionForce(s, 0.2f, 0, 1.5f), 2 * 1.5 * 0.17677669 * 9000, 0.05);
    // Full compression: 9000 and 315.
    EXPECT_NEAR(suspensionForce(s, 0, -1, 1.5f), 2 * 1.5 * 9000 + 1 * 315 * 1.5 * 0.25, 0.05);
    // Extending faster than the spring holds pulls nothing.
    EXPECT_EQ(suspensionForce(s, 0.39f, 50, 1), 0);
    EXPECT_EQ(suspensionForce(s, std::nanf(""), 0, 1), 0);
    EXPECT_NEAR(wheelRayLength(s), 0.4f, 1e-7f);
    s.travel = 0.1f;
    EXPECT_NEAR(wheelRayLength(s), 0.301f, 1e-7f);
    // No travel: the spring term contributes nothing rather than dividing by zero.
    s.travel = 0;
    EXPECT_EQ(suspensionForce(s, 0.1f, 0, 1), 0);
    EXPECT_TRUE(std::isfinite(suspensionForce(s, 0, -2, 1)));
}

EngineSpec testEngine() {
    SteeringSpec steering;
    EngineSpec engine = makeEngineSpec(0.001f, 800, 0.5f, 6000, 5500, 1.5f, 30, 0.4f, 2800, 0.2f, steering);
    return engine;
}

TEST(Engine, TorqueCurve) {
    const EngineSpec engine = testEngine();
    for (int i = 0; i < 31; ++i) {
        EXPECT_FLOAT_EQ(engineTorque(engine, static_cast<float>(i * 500)), engine.torqueCurve[i] * 1.5f) << i;
    }
    // The cubic meets the next point at the end of its segment.
    for (int i = 1; i < 30; ++i) {
        EXPECT_NEAR(engineTorque(engine, static_cast<float>(i * 500) - 0.5f), engine.torqueCurve[i] * 1.5f, 1.0f) << i;
    }
    EXPECT_EQ(engineTorque(engine, -1), 0);
    // Beyond the curve it stays at the last point; NaN reads the first.
    EXPECT_FLOAT_EQ(engineTorque(engine, 15500), engine.torqueCurve[31] * 1.5f);
    EXPECT_FLOAT_EQ(engineTorque(engine, 20000), engine.torqueCurve[31] * 1.5f);
    EXPECT_FLOAT_EQ(engineTorque(engine, std::numeric_limits<float>::infinity()), engine.torqueCurve[31] * 1.5f);
    EXPECT_FLOAT_EQ(engineTorque(engine, std::nanf("")), engine.torqueCurve[0] * 1.5f);
}

TEST(Engine, RunsBetweenIdleAndMax) {
    const EngineSpec engine = testEngine();
    DrivetrainState d;
    d.engineRpm = 800;
    d.throttle = 1;
    float last = d.engineRpm;
    for (int i = 0; i < 400; ++i) {
        stepEngine(d, engine, 25);
        ASSERT_GE(d.engineRpm, last);
        last = d.engineRpm;
    }
    EXPECT_EQ(d.engineRpm, 6000);
    // Off the throttle only friction slows it, down to idle and no further.
    d.throttle = 0;
    d.engineRpm = 810;
    for (int i = 0; i < 2000; ++i) stepEngine(d, engine, 25);
    EXPECT_EQ(d.engineRpm, 800);
    // Without engine inertia the engine holds its speed instead of dividing by zero.
    EngineSpec still = engine;
    still.inertia = 0;
    d.engineRpm = 2000;
    d.throttle = 1;
    stepEngine(d, still, 0);
    EXPECT_EQ(d.engineRpm, 2000);
}

TEST(Drivetrain, ControlByCommand) {
    const EngineSpec engine = testEngine();
    struct Case {
        const char* what;
        BodyInputs inputs;
        int gear;
        float fs, speedSquared, steerAngle;
        float brake, handbrake, throttle;
        int gearAfter;
    };
    const std::vector<Case> cases = {
        {"parked at rest", {0, 0, 0, 0, false}, 2, 0, 0, 0, 1, 0, 0, 2},
        {"coasting", {0, 0, 0, 0, true}, 6, 3, 9, 0, 0.2f, 0, 0, 6},
        {"nobody drives at speed", {0, 0, 0, 0, false}, 6, 8, 64, 0, 0.7f, 0, 0, 6},
        {"braking at speed", {0, 0, 1, 0, true}, 6, 8, 64, 0, 1, 0, 0, 6},
        {"braking in a turn", {0, 0, 1, 0, true}, 6, 8, 64, 0.3f, 0, 1, 0, 6},
        {"braking to reverse", {0, 0, 1, 0, true}, 6, 1, 1, 0, 1, 0, 0, 0},
        {"braking slowly above 1.5", {0, 0, 1, 0, true}, 6, 2, 4, 0, 1, 0, 0, 6},
        {"reversing", {0, 0, 1, 0, true}, 0, -2, 4, 0, 0, 0, 1, 0},
        {"throttle forward", {0, 1, 0, 0, true}, 6, 5, 25, 0, 0, 0, 1, 6},
        {"throttle rolling back fast", {0, 1, 0, 0, true}, 0, -5, 25, 0, 0.5f, 0, 0, 0},
        {"throttle rolling back slowly", {0, 1, 0, 0, true}, 0, -3, 9, 0, 0.5f, 0, 0, 2},
        {"neutral brakes nothing", {0, 0, 1, 0, true}, 1, 3, 9, 0, 0, 0, 0, 1},
        {"handbrake", {0, 1, 0, 1, true}, 6, 5, 25, 0, 0, 1, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrivetrainState d;
        d.gear = c.gear;
        d.steerAngle = c.steerAngle;
        d.engineRpm = 100;
        EXPECT_TRUE(controlDrivetrain(d, engine, c.inputs, c.fs, c.speedSquared));
        EXPECT_EQ(d.brake, c.brake);
        EXPECT_EQ(d.handbrake, c.handbrake);
        EXPECT_EQ(d.throttle, c.throttle);
        EXPECT_EQ(d.gear, c.gearAfter);
    }
    // Braking at 1.0 in gear 6 engages reverse; the next braking step reverses at idle or more.
    DrivetrainState d;
    d.gear = 6;
    const BodyInputs brake{0, 0, 1, 0, true};
    controlDrivetrain(d, engine, brake, 1.0f, 1);
    EXPECT_EQ(d.gear, 0);
    controlDrivetrain(d, engine, brake, 1.0f, 1);
    EXPECT_EQ(d.throttle, 1);
    EXPECT_EQ(d.engineRpm, 800);
    // Above the speed limit the throttle is cut.
    EXPECT_FALSE(controlDrivetrain(d, engine, {0, 1, 0, 0, true}, -1001, 1e6f));
    EXPECT_EQ(d.throttle, 0);
}

TEST(Drivetrain, Steering) {
    const SteeringSpec steering;  // lock 0.4 to 0.9, power 3
    const VehicleVec3 forward{0, 0, 1};
    DrivetrainState d;
    // At rest the lock is full: the stick turns the wheels at 2 per step up to 1.
    for (int i = 0; i < 10; ++i) steerVehicle(d, steering, 1, forward, {0, 0, 0});
    EXPECT_EQ(d.steerHold, 10);
    EXPECT_EQ(d.counterSteerSteps, -1);
    EXPECT_FLOAT_EQ(d.steerAngle, 0.9f);
    // Released: one counter-steer of -0.8 at the reverse speed 0.4: -0.8 * (-1 + 0.4) = 0.48.
    steerVehicle(d, steering, 0, forward, {0, 0, 0});
    EXPECT_EQ(d.steerHold, 0.71999997f);
    EXPECT_EQ(d.counterSteerSteps, 0);
    EXPECT_NEAR(d.steerAngle, 0.48f * 0.9f, 1e-6f);
    // Then plain input: centring by 0.5 * max(1, 0.48) stops at 0.
    steerVehicle(d, steering, 0, forward, {0, 0, 0});
    EXPECT_EQ(d.steerAngle, 0);

    // At forward speed 40 the lock is 0.4 + 0.6 * 0.55^3.
    DrivetrainState fast;
    steerVehicle(fast, steering, 1, forward, {0, 0, 40});
    EXPECT_NEAR(fast.steerAngle / 0.9f, 0.4 + 0.6 * std::pow(0.55, 3), 1e-5);
    EXPECT_NEAR(fast.steerAngle / 0.9f, 0.49983f, 1e-5f);

    // Random sticks and skids never steer past 1.2 lockMax.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> stick(-1, 1), speed(-30, 90);
    DrivetrainState wild;
    for (int i = 0; i < 20000; ++i) {
        const float a = stick(random) * 3.2f;
        const VehicleVec3 axis{std::sin(a), 0, std::cos(a)};
        steerVehicle(wild, steering, stick(random), axis, {speed(random), 0, speed(random)});
        ASSERT_LE(std::fabs(wild.steerAngle), 1.2f * steering.lockMax + 1e-6f) << i;
    }
    // A lock of 0 steers nothing instead of dividing by it.
    SteeringSpec locked;
    locked.lockMax = 0;
    DrivetrainState none;
    steerVehicle(none, locked, 1, forward, {0, 0, 5});
    EXPECT_EQ(none.steerAngle, 0);
}

TEST(Drivetrain, ClutchLimitsTheExchange) {
    const EngineSpec engine = testEngine();
    std::mt19937 random(9);
    std::uniform_real_distribution<float> u(0, 1);
    WheelGripSpec grip;
    grip.driveShare = 2;
    grip.inertia = 1.5f;
    const std::vector<WheelGripSpec> grips = {grip};
    for (int i = 0; i < 5000; ++i) {
        DrivetrainState d;
        d.gear = static_cast<int>(u(random) * 7) % 7;
        d.engineRpm = u(random) * 7000;
        d.clutch = u(random);
        d.throttle = u(random) < 0.5f ? 0 : 1;
        d.wheels.resize(1);
        d.wheels[0].spinSpeed = (u(random) - 0.5f) * 200;
        const float before = d.wheels[0].spinSpeed;
        stepDrivetrain(d, engine, grips, u(random) * 30);
        // The wheel takes share/2 of the exchanged momentum: |exchange| <= 50 clutch.
        const float exchange = (before - d.wheels[0].spinSpeed) * grip.inertia / (grip.driveShare * 0.5f);
        ASSERT_LE(std::fabs(exchange), 50 * d.clutch * 1.0001f + 1e-3f) << i;
        ASSERT_TRUE(std::isfinite(d.engineRpm));
        ASSERT_NE(d.gear, 1);
        ASSERT_TRUE(d.gear == 0 || d.gear == 6);
    }
}

TEST(Tyre, GripAndSliding) {
    VehicleRigidBody body;
    body.inverseMass = 1 / 1000.0f;
    body.inverseInertia = {1e-3f, 1e-3f, 1e-3f};
    body.velocity = {0.2f, 0, 0};  // a sideways slip
    WheelGripSpec grip;
    grip.staticFriction = 2;
    grip.dynamicFriction = 1;
    grip.inertia = 1;
    WheelSpinState spin;
    spin.heading = {0, 0, 1};
    spin.gripRamp = 1;
    const TyreContact flat{{0, -0.5f, 0}, {0, 1, 0}, 4000};

    VehicleRigidBody pushed = body;
    WheelSpinState s = spin;
    applyTyreForce(pushed, s, grip, 0.3f, flat, 10);
    // Within grip (K = 2 * 1 * 1 * 1 * 4 * 0.5 = 4 >= 0.2): F = -slip, times (8 - 0.4) and the scale.
    EXPECT_NEAR(pushed.force[0], -0.2f * 7.6f * 10, 1e-4f);
    EXPECT_NEAR(s.skid, 0.2f / 4, 1e-6f);

    struct Case {
        const char* what;
        TyreContact contact;
        float gripRamp;
    };
    const std::vector<Case> none = {{"on a wall", {{0, 0, 0}, {1, 0.1f, 0}, 4000}, 1},
                                    {"in the air", {{0, 0, 0}, {0, 1, 0}, 0}, 1},
                                    {"new tyre", flat, 0}};
    for (const Case& c : none) {
        SCOPED_TRACE(c.what);
        VehicleRigidBody b = body;
        WheelSpinState w = spin;
        w.gripRamp = c.gripRamp;
        applyTyreForce(b, w, grip, 0.3f, c.contact, 10);
        EXPECT_EQ(b.force, (VehicleVec3{}));
    }
    // On a slope (n.y < 0.8) the grip is a tenth: ten times the skid, and a slip that the
    // flat ground holds slides there.
    const float ny = 0.7f, nx = std::sqrt(1 - ny * ny);
    const TyreContact slope{{0, 0, 0}, {0, ny, nx}, 4000};
    VehicleRigidBody sloped = body;
    WheelSpinState w = spin;
    applyTyreForce(sloped, w, grip, 0.3f, slope, 10);
    EXPECT_NEAR(w.skid, 10 * 0.2f / 4, 1e-6f);
    sloped = body;
    sloped.velocity = {1, 0, 0};
    applyTyreForce(sloped, w, grip, 0.3f, slope, 10);
    EXPECT_EQ(w.skid, 1);
    VehicleRigidBody held = sloped;
    applyTyreForce(held, w, grip, 0.3f, flat, 10);
    EXPECT_NEAR(w.skid, 1 / 4.0f, 1e-6f);
    // A wheel without inertia keeps its spin instead of dividing by zero.
    grip.inertia = 0;
    WheelSpinState still = spin;
    still.spinSpeed = 3;
    VehicleRigidBody b = body;
    b.velocity = {0, 0, 2};
    applyTyreForce(b, still, grip, 0.3f, flat, 10);
    EXPECT_EQ(still.spinSpeed, 3);
}

TEST(Tyre, WheelSetupSpinAndSleep) {
    WheelSpinState spin;
    for (int i = 0; i < 30; ++i) spinWheel(spin, DrivetrainState{}, kDt);
    EXPECT_EQ(spin.gripRamp, 1);

    DrivetrainState d;
    d.steerAngle = 0.5f;
    d.handbrake = 1;
    WheelGripSpec front;
    front.steers = true;
    front.brakeForce = 4;
    const VehicleAxes axes{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    WheelSpinState rear;
    rear.spinSpeed = 9;
    setupWheel(rear, WheelGripSpec{}, 2, d, axes);
    EXPECT_EQ(rear.spinSpeed, 0);
    EXPECT_EQ(rear.heading, (VehicleVec3{0, 0, 1}));
    WheelSpinState steered;
    steered.spinSpeed = 9;
    setupWheel(steered, front, 0, d, axes);
    EXPECT_EQ(steered.spinSpeed, 9);  // the handbrake holds only rear wheels
    EXPECT_EQ(steered.steerAngle, 0.5f);
    EXPECT_FLOAT_EQ(steered.heading[0], std::sin(0.5f));
    EXPECT_FLOAT_EQ(steered.heading[2], std::cos(0.5f));
    d.handbrake = 0;
    d.brake = 1;
    setupWheel(steered, front, 0, d, axes);
    EXPECT_EQ(steered.spinSpeed, 5);
    steered.spinSpeed = -2;
    setupWheel(steered, front, 0, d, axes);
    EXPECT_EQ(steered.spinSpeed, 0);

    const BodyInputs idle{0.25f, 0, 0, 0, true};
    EXPECT_FALSE(vehicleWakes(idle, 0.4f, 1.4f, 0.25f));
    EXPECT_TRUE(vehicleWakes(idle, 0.5f, 0, 0.25f));
    EXPECT_FALSE(vehicleWakes(idle, -1, 1.0f, 0.25f));  // rolling back slowly
    EXPECT_TRUE(vehicleWakes(idle, 0, 1.5f, 0.25f));
    EXPECT_TRUE(vehicleWakes(idle, 0, 0, 0));
    DrivetrainState asleep;
    asleep.wheels.resize(3);
    asleep.wheels[1].spinSpeed = 4;
    sleepVehicle(asleep, idle);
    EXPECT_EQ(asleep.lastSteer, 0.25f);
    EXPECT_EQ(asleep.wheels[1].spinSpeed, 0);
}

}  // namespace
