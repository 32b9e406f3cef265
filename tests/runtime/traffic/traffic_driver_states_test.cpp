// The driver hooks every driven car shares, the state events they raise, handing inputs to the
// body, and the objects a pursued car throws.
#include "runtime/traffic/traffic_driver_states.hpp"

#include "runtime/traffic/traffic_drivers.hpp"
#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// Rows 0 to 2 are the right, up and forward axes and row 3 is the position.
constexpr AiPose kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
// Facing +x from (10, 2, 3): right is -z.
constexpr AiPose kFacingX{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {10, 2, 3}}};

// One car's parts and a context over them.
struct Car {
    AiDriverRecord record;
    AiDriverVehicle vehicle;
    TrafficSteeringState steering;
    AiPose node = kIdentity;
    bool moved = false;
    std::vector<TrafficStateEvent> events;
    std::vector<std::string> calls;

    // The context points into this car, so the car has to outlive the hooks connected to it. What
    // the hooks change shows up directly in the members above.
    TrafficStateContext context() {
        TrafficStateContext c;
        c.record = &record;
        c.vehicle = &vehicle;
        c.steering = &steering;
        c.node = &node;
        c.moved = &moved;
        c.speedCap = 30;
        // The steer step adds this to the length of the move when it gathers contacts.
        c.reach = 2;
        // Comes back as script.flag in the event that ends a pursuit, so the 9 shows that the
        // context's value was used.
        c.endFlag = 9;
        c.events = &events;
        return c;
    }
};

// A straight route along +z, a point every 10 units, 100 points long.
AiRouteFunctions straightRoute() {
    // The route parameter t counts points, so t = 1.5 lies at z = 15. The nearest function is the
    // inverse of evaluate: z = 15 gives 1.5.
    AiRouteFunctions f;
    // Either output pointer may be null when a caller wants only the other, so each is checked
    // before it is written.
    f.evaluate = [](std::uint32_t, float t, AiVector* position, AiVector* tangent) {
        if (position) *position = {0, 0, 10 * t};
        if (tangent) *tangent = {0, 0, 1};
    };
    // Always looks 0.8 of a point ahead, which is 8 units, whatever the other arguments are.
    f.ahead = [](std::uint32_t, float, float, float t) { return t + 0.8f; };
    f.nearest = [](std::uint32_t, const AiVector& p, std::uint32_t, float) { return p[2] / 10; };
    f.follow = [](const AiVector&, AiPose&, AiVector&, std::uint32_t&, float&) { return false; };
    f.length = [](std::uint32_t) { return std::uint16_t{100}; };
    f.signal = [](std::uint32_t) { return 0u; };
    return f;
}

TEST(TrafficDriverStates, TheContextMustHoldEveryPart) {
    const std::string message = "traffic driver states: the context lacks the driver, vehicle, steering, node or event list";
    // Each pass removes one required part and must get the same message. The error has to come
    // from the connect call itself, before any hook is used.
    for (int missing = 0; missing < 5; ++missing) {
        Car car;
        TrafficStateContext c = car.context();
        if (missing == 0) c.record = nullptr;
        if (missing == 1) c.vehicle = nullptr;
        if (missing == 2) c.steering = nullptr;
        if (missing == 3) c.node = nullptr;
        if (missing == 4) c.events = nullptr;
        AiDriverHooks hooks;
        EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { connectTrafficDriverStates(hooks, c); }), message) << missing;
    }
    // The moved flag and the functions are optional.
    Car car;
    TrafficStateContext c = car.context();
    c.moved = nullptr;
    AiDriverHooks hooks;
    connectTrafficDriverStates(hooks, c);
    // None of the context's functions are set here, so the hooks have to check before they
    // forward: calling an empty std::function throws std::bad_function_call, which would fail the
    // test.
    hooks.copyInputs();
    hooks.normalGravity();
    hooks.wakeBody();
    hooks.setListed(true);
    // Steering must cope with a null moved pointer as well, which is why the context above clears
    // it.
    hooks.steerToward(kIdentity, 0.1f);
}

TEST(TrafficDriverStates, HooksForwardToTheContextsFunctions) {
    Car car;
    TrafficStateContext c = car.context();
    c.copyInputs = [&] { car.calls.push_back("copyInputs"); };
    c.normalGravity = [&] { car.calls.push_back("normalGravity"); };
    c.wakeBody = [&] { car.calls.push_back("wakeBody"); };
    c.setListed = [&](bool on) { car.calls.push_back(on ? "setListed(1)" : "setListed(0)"); };
    AiDriverHooks hooks;
    connectTrafficDriverStates(hooks, c);
    // The calls go in a different order from the assignments above, and setListed is tried with
    // both values, so a hook wired to the wrong function or a lost argument would show in the
    // list.
    hooks.copyInputs();
    hooks.setListed(false);
    hooks.wakeBody();
    hooks.normalGravity();
    hooks.setListed(true);
    EXPECT_EQ(car.calls,
              (std::vector<std::string>{"copyInputs", "setListed(0)", "wakeBody", "normalGravity", "setListed(1)"}));
    // Slots the traffic or script-car driver fills are left alone.
    EXPECT_FALSE(hooks.setKinematic);
    EXPECT_FALSE(hooks.moveAlongRoute);
    EXPECT_FALSE(hooks.nodeHidden);
}

TEST(TrafficDriverStates, StateEffectsBecomeEvents) {
    Car car;
    car.node = kFacingX;
    AiDriverHooks hooks;
    connectTrafficDriverStates(hooks, car.context());
    // The three hooks append to one event list, so the events must come out in the order of these
    // calls.
    hooks.rearEffect({1, 0.5f, -2});
    hooks.enterStopping();
    hooks.destroy();
    ASSERT_EQ(car.events.size(), 3u);
    // The point in the car's frame: 10 - 2 along +x, 2 + 0.5 up, 3 - 1 along -z.
    EXPECT_EQ(car.events[0].kind, kTrafficEventThrow);
    EXPECT_EQ(car.events[0].point, (AiVector{8, 2.5f, 2}));
    EXPECT_EQ(car.events[1].kind, kTrafficEventPursuitEnded);
    EXPECT_EQ(car.events[1].script.name, "vehiclevorelended");
    EXPECT_EQ(car.events[1].script.flag, 9);
    EXPECT_EQ(car.events[1].script.number, 287u);
    // Entering the stopping state writes the vehicle as well as raising an event.
    EXPECT_EQ(car.vehicle.stopped, 1);
    EXPECT_EQ(car.events[2].kind, kTrafficEventDestroy);
    EXPECT_EQ(car.events[2].damage.amount, 1000);
    EXPECT_EQ(car.events[2].damage.fraction, 0.0f);
    EXPECT_EQ(car.events[2].damage.kind, 0);
    EXPECT_EQ(car.events[2].damage.harmless, 0);
    EXPECT_EQ(car.events[2].damage.source, 0);
    // None of these hooks place the node, so the moved flag has to stay clear.
    EXPECT_FALSE(car.moved);
}

TEST(TrafficDriverStates, SteeringSetsTheInputsAndReportsJumps) {
    Car car;
    // The car and the first target share the height 1, and the target lies 10 straight ahead, so
    // there is nothing to turn toward and no jump.
    car.node[3] = {0, 1, 0};
    car.record.speed = 8;
    car.record.desiredSpeed = 8;
    // A leftover brake value, there to show that steering overwrites it when the car is already at
    // its desired speed.
    car.vehicle.brake = 0.7f;
    AiDriverHooks hooks;
    connectTrafficDriverStates(hooks, car.context());
    AiPose target = kIdentity;
    target[3] = {0, 1, 10};
    hooks.steerToward(target, 0.1f);
    EXPECT_TRUE(car.events.empty());
    EXPECT_FALSE(car.moved);
    EXPECT_EQ(car.vehicle.steer, 0.0f);
    // On speed: a brake of 0 replaces the old one; no throttle value leaves the throttle alone.
    EXPECT_EQ(car.vehicle.brake, 0.0f);

    car.vehicle.throttle = 0.25f;
    target[3] = {0, 12, 10};  // 11 above: jumped to at once
    hooks.steerToward(target, 0.1f);
    ASSERT_EQ(car.events.size(), 1u);
    EXPECT_EQ(car.events[0].kind, kTrafficEventNodeJumped);
    EXPECT_EQ(car.events[0].pose, target);
    // A jump does three things together: it copies the target into the node, sets the moved flag
    // and raises an event that carries the new pose.
    EXPECT_EQ(car.node, target);
    EXPECT_TRUE(car.moved);
    EXPECT_EQ(car.vehicle.throttle, 0.25f);

    // A stopped car is never stuck, however slow.
    Car stopped;
    stopped.record.desiredSpeed = 10;
    stopped.vehicle.stopped = 1;
    AiDriverHooks stoppedHooks;
    connectTrafficDriverStates(stoppedHooks, stopped.context());
    // A hundred updates of 0.1 s add up to ten seconds of wanting speed 10 without going anywhere,
    // and the stopped flag must keep the car from being jumped in all that time.
    for (int update = 0; update < 100; ++update) stoppedHooks.steerToward(kIdentity, 0.1f);
    EXPECT_TRUE(stopped.events.empty());
}

TEST(TrafficDriverStates, TheSteerStepGathersAtTheNode) {
    Car car;
    // The saved position starts at the origin, so the move since then is (4, 0, 3).
    car.node[3] = {4, 0, 3};
    std::vector<AiVector> radii;
    std::vector<AiVector> moves;
    TrafficStateContext c = car.context();
    c.contactHooks.gather = [&](const AiVector&, const AiVector& r, const TrafficContactDescriptor&, std::uint32_t) {
        radii.push_back(r);
        // Reports one contact, which makes the step go on to the slide hook.
        return 1u;
    };
    c.contactHooks.slide = [&](AiVector& move, std::uint32_t) { moves.push_back(move); };
    AiDriverHooks hooks;
    connectTrafficDriverStates(hooks, c);
    hooks.steerStep();
    ASSERT_EQ(radii.size(), 1u);
    EXPECT_FLOAT_EQ(radii[0][0], 5 + 2);  // the 3-4-5 move plus the reach
    EXPECT_EQ(moves[0], (AiVector{4, 0, 3}));
    // The step ends by saving the node's position, so the next step measures its move from here.
    EXPECT_EQ(car.record.savedPosition, (AiVector{4, 0, 3}));
}

// A pursued car that throws: one object as it is pursued, then one every 64 updates, however
// its steering goes (steering once reset the state's counter and made it throw every update).
TEST(TrafficDriverStates, APursuedThrowerThrowsAtEntryThenEverySixtyFourUpdates) {
    const AiRouteFunctions routes = straightRoute();
    Car car;
    // Both flags are needed for this case: the driver must be active and allowed to throw.
    car.record.flags = kDriverActive | kDriverThrowObjects;
    car.record.cruiseSpeed = car.record.desiredSpeed = 10;
    car.record.speed = 10;
    car.record.requestedState = kDriverPursued;
    AiDriverHooks hooks;
    connectTrafficDriverStates(hooks, car.context());
    // Set after the connect call, so this empty function is the one the driver code gets.
    hooks.snapTarget = [] {};
    GameRandom random(5);
    std::vector<int> throws;
    for (int update = 0; update < 200; ++update) {
        // The car goes half a unit along the route per update and keeps 0.3 to the side of it, so
        // it is never exactly on the line. After 200 updates it is at z = 99.5, far from the end
        // of the route.
        car.node[3] = {0.3f, 0, 0.5f * static_cast<float>(update)};
        AiDriverInputFrame input;
        input.pose = car.node;
        input.dt = 1.0f / 30;
        input.routes = &routes;
        // The input step runs before the state change in each update, with the same record. This
        // is the order in which steering could disturb the state's counter.
        runAiDriverInput(car.record, car.vehicle, input, hooks);
        AiDriverStateFrame state;
        state.pose = car.node;
        state.routes = &routes;
        // Taken after the input step, so only events raised by the state change are searched for
        // throws.
        const std::size_t before = car.events.size();
        runAiDriverStateChange(car.record, car.vehicle, state, hooks, random);
        for (std::size_t e = before; e < car.events.size(); ++e)
            if (car.events[e].kind == kTrafficEventThrow) throws.push_back(update);
    }
    // The throw at 0 comes from entering the state, and the others follow 64 updates apart. The
    // next would be at 256, past the end of the loop.
    EXPECT_EQ(throws, (std::vector<int>{0, 64, 128, 192}));
    EXPECT_EQ(car.record.state, kDriverPursued);
}

TEST(TrafficDriverStates, InputsReachTheBodyOnce) {
    struct Case {
        const char* what;
        std::uint16_t stateCode;
        std::uint8_t stopped;
        std::uint32_t flag;
        float speed;
        // In the order steer, throttle, brake, handbrake, driven.
        BodyInputs expected;
    };
    // State codes 3, 4 and 11 pull the handbrake and leave throttle and brake alone unless the car
    // is stopped. A stopped car has its handbrake on and its throttle at 0 in any of these states,
    // and its brake is full only if the flag is set and the speed is above 0.1. The limit itself
    // does not count, as the rows with 0.11 and 0.1 show.
    const std::vector<Case> cases{
        {"driving", 2, 0, 0, 5, {0.25f, 0.5f, 0.75f, 0.0f, true}},
        {"left by the player: handbrake", 3, 0, 0, 5, {0.25f, 0.5f, 0.75f, 1.0f, true}},
        {"parked: handbrake", 4, 0, 0, 5, {0.25f, 0.5f, 0.75f, 1.0f, true}},
        {"handbrake state, stopped: no throttle", 11, 1, 0, 5, {0.25f, 0.0f, 0.0f, 1.0f, true}},
        {"stopped, flag, moving: brakes", 2, 1, 1, 0.11f, {0.25f, 0.0f, 1.0f, 1.0f, true}},
        {"stopped, flag, at 0.1: no brake", 2, 1, 1, 0.1f, {0.25f, 0.0f, 0.0f, 1.0f, true}},
        {"stopped, no flag: no brake", 2, 1, 0, 5, {0.25f, 0.0f, 0.0f, 1.0f, true}},
    };
    for (const Case& c : cases) {
        AiDriverVehicle vehicle;
        vehicle.steer = 0.25f;
        vehicle.throttle = 0.5f;
        vehicle.brake = 0.75f;
        vehicle.stopped = c.stopped;
        const TrafficBodyInputs out = copyVehicleRecordInputs(vehicle, c.stateCode, c.flag, c.speed);
        EXPECT_TRUE(out.present) << c.what;
        EXPECT_EQ(out.inputs.steer, c.expected.steer) << c.what;
        EXPECT_EQ(out.inputs.throttle, c.expected.throttle) << c.what;
        EXPECT_EQ(out.inputs.brake, c.expected.brake) << c.what;
        EXPECT_EQ(out.inputs.handbrake, c.expected.handbrake) << c.what;
        EXPECT_TRUE(out.inputs.driven) << c.what;
        // Copying empties the inputs in the vehicle record, so a second copy would hand over
        // zeros. The stopped mark is not an input and stays.
        EXPECT_EQ(vehicle.steer + vehicle.throttle + vehicle.brake + vehicle.handbrake, 0.0f) << c.what;
        EXPECT_EQ(vehicle.stopped, c.stopped) << c.what;
    }
}

TEST(TrafficDriverStates, StateRequestsAndTheThrowSwitch) {
    TrafficDrivers drivers;
    // Two entries give the indexes 0 and 1. A request for 1 must leave 0 alone, and 2 is the first
    // index out of range.
    drivers.entries.resize(2);
    requestTrafficDriverState(drivers, 1, kDriverPursued);
    EXPECT_EQ(drivers.entries[1].record.requestedState, kDriverPursued);
    EXPECT_EQ(drivers.entries[0].record.requestedState, 0);
    EXPECT_THROW(requestTrafficDriverState(drivers, 2, kDriverPursued), std::out_of_range);

    struct Case {
        float value;
        bool on;
    };
    const std::vector<Case> cases{
        {0.0f, false}, {-0.0f, true}, {1.0f, true}, {std::numeric_limits<float>::quiet_NaN(), true}};
    for (const Case& c : cases) {
        AiDriverRecord record;
        // The throw flag starts as the opposite of what is expected, so each row passes only if
        // the call really changes it. The active flag is there to show that other bits survive.
        record.flags = c.on ? kDriverActive : kDriverActive | kDriverThrowObjects;
        setVehicleThrowObjects(&record, c.value);
        EXPECT_EQ((record.flags & kDriverThrowObjects) != 0, c.on) << c.value;
        EXPECT_EQ(record.flags & kDriverActive, kDriverActive) << c.value;
    }
    // A null record is accepted and ignored.
    setVehicleThrowObjects(nullptr, 1.0f);
}

// Flies a launch by velocity Verlet, which is exact for a constant pull, until it has covered
// the horizontal distance to the target; gives where it is then.
AiVector flyTo(const AiVector& from, const AiVector& velocity, float gravity, const AiVector& to) {
    // Only the horizontal part of the target is used. Its height is left out, so the height
    // reached is a real result for the caller to compare.
    const double dx = to[0] - from[0], dz = to[2] - from[2];
    const double across = std::hypot(velocity[0], velocity[2]);
    // The launch needs some speed along the ground, because the flight time is the distance
    // divided by it.
    const double total = std::hypot(dx, dz) / across;
    const int steps = 256;
    const double dt = total / steps;
    double p[3] = {from[0], from[1], from[2]};
    double v[3] = {velocity[0], velocity[1], velocity[2]};
    for (int s = 0; s < steps; ++s) {
        p[0] += v[0] * dt;
        p[2] += v[2] * dt;
        // The height uses the speed from the start of the step, so the speed has to be updated
        // after it. In the other order each step would drop an extra gravity x dt x dt and the
        // path would no longer be exact.
        p[1] += v[1] * dt - 0.5 * gravity * dt * dt;
        v[1] -= gravity * dt;
    }
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

TEST(VehicleThrows, RandomLaunchesPassThroughTheTarget) {
    // A fixed seed gives the same launches on every run, so the launch number in a failure message
    // can be found again.
    std::mt19937 generator(20261218);
    std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int steep = 0;
    for (int launch = 0; launch < 1000; ++launch) {
        // Braced initialisers are evaluated from left to right, so the draws always land on the
        // same axes. The height is a third of the range, -10 to 10.
        const AiVector from{coordinate(generator), coordinate(generator) / 3, coordinate(generator)};
        AiVector to{coordinate(generator), 0, coordinate(generator)};
        const float d = std::hypot(to[0] - from[0], to[2] - from[2]);
        // Nearly vertical throws are left to the next test. Here they would make the slope and the
        // flight time depend on a tiny distance.
        if (d < 0.5f) continue;
        // Anywhere from far below to just under 45 degrees up: a throw of either kind reaches it.
        to[1] = from[1] + d * (-2.0f + 2.99f * unit(generator));
        const float speed = 2.0f + 30.0f * unit(generator);
        const float gravity = 5.0f + 40.0f * unit(generator);
        const AiVector velocity = vehicleThrowLaunch(from, to, speed, gravity);
        const AiVector landed = flyTo(from, velocity, gravity, to);
        for (int a = 0; a < 3; ++a) ASSERT_NEAR(landed[a], to[a], 1e-3) << launch << " axis " << a;
        // Within reach at this speed it leaves at that speed along the ground, else at 45 degrees.
        const float across = std::hypot(velocity[0], velocity[2]);
        // A different speed along the ground means that the target was out of reach at the given
        // speed. Such a throw leaves at 45 degrees, where the upward speed equals the speed along
        // the ground, and only its strength is fitted to the target. That works for targets below
        // the 45 degree line, which is why the slopes drawn above stay under 1.
        if (std::fabs(across - speed) > 1e-4f * speed) {
            ++steep;
            EXPECT_NEAR(velocity[1], across, 1e-4f * across) << launch;
        }
    }
    // Guards the branch above: without it the test would still pass if no launch ever took the 45
    // degree throw.
    EXPECT_GT(steep, 50);  // both kinds of throw were tried
}

TEST(VehicleThrows, StraightAboveOrBelowThrowsAlongZ) {
    const AiVector from{0, 1, 0};
    // Straight above (or a hair off, here toward +x): out of reach, thrown at the launch speed
    // up and along +z.
    EXPECT_EQ(vehicleThrowLaunch(from, {0, 6, 0}, 10, 20), (AiVector{0, 10, 10}));
    // An offset of 1e-8 is far too small to give a direction. The result must equal the one for
    // straight above, with nothing along x.
    EXPECT_EQ(vehicleThrowLaunch(from, {1e-8f, 6, 0}, 10, 20), (AiVector{0, 10, 10}));
    // Straight below: dropped onto, never an infinite or NaN velocity.
    for (const AiVector below : {AiVector{0, -3, 0}, AiVector{1e-8f, -3, 0}}) {
        // Here the horizontal distance is zero or next to it, where dividing by it or by a flight
        // time derived from it could give an infinity or a NaN.
        const AiVector v = vehicleThrowLaunch(from, below, 10, 20);
        for (int a = 0; a < 3; ++a) EXPECT_TRUE(std::isfinite(v[a])) << a;
        EXPECT_EQ(v[0], 0.0f);
        EXPECT_GE(v[2], 0.0f);
        // The speed is nearly zero, so the object simply falls onto the target. The bound covers
        // the upward and the z part together.
        EXPECT_LT(std::fabs(v[1]) + v[2], 1e-3f);
    }
}

TEST(VehicleThrows, TheFirstReadyObjectIsThrown) {
    std::vector<VehicleThrowObject> objects(3);
    for (VehicleThrowObject& object : objects) {
        object.launchSpeed = 10;
        object.gravity = 20;
        // The throw leaves flags at this value without its top bit: 0xC3 becomes 0x43.
        object.flags2 = 0xC3;
        object.offset = {1, 0.5f, -2};
    }
    // Nothing ready: nothing thrown, nothing changed.
    VehicleThrowResult none = throwVehicleObject(objects, {0, 0, 30}, 7, 1, kFacingX, 1.0f);
    EXPECT_FALSE(none.thrown);
    EXPECT_EQ(none.index, 0u);
    EXPECT_EQ(objects[0].flags, 0);
    EXPECT_EQ(objects[0].targetId, 0u);

    // Two objects are ready, so the lower index must win, and object 2 has to stay ready for a
    // later throw.
    objects[1].ready = objects[2].ready = 1;
    const AiVector target{-20, 0, 5};
    const VehicleThrowResult thrown = throwVehicleObject(objects, target, 7, 3, kFacingX, 1.5f);
    EXPECT_TRUE(thrown.thrown);
    EXPECT_EQ(thrown.index, 1u);
    EXPECT_TRUE(thrown.newGroup);
    const VehicleThrowObject& object = objects[1];
    // Throwing uses up the ready mark, so the same object is not picked again until it is made
    // ready.
    EXPECT_EQ(object.ready, 0);
    EXPECT_EQ(objects[2].ready, 1);
    EXPECT_EQ(object.flags, 0x43);
    EXPECT_EQ(object.pose, kFacingX);
    EXPECT_EQ(object.targetId, 7u);
    EXPECT_EQ(object.group, 3u);
    // Launched from the offset in the car's frame at 1.5 x its speed, landing on the target.
    const AiVector from{8, 2.5f, 2};
    // The last argument of the throw scales the launch speed, 10 x 1.5 = 15, and leaves gravity at
    // 20.
    EXPECT_EQ(object.velocity, vehicleThrowLaunch(from, target, 15, 20));
    const AiVector landed = flyTo(from, object.velocity, 20, target);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(landed[a], target[a], 1e-3) << a;

    struct Case {
        std::uint32_t had;
        std::uint32_t given;
        // The group counts as new when it differs from the one the object had, and also when the
        // object had 0, even if 0 is given again. Only the row with 4 and 4 is not new.
        bool newGroup;
    };
    for (const Case& c : {Case{0, 0, true}, Case{0, 4, true}, Case{4, 4, false}, Case{4, 5, true}}) {
        std::vector<VehicleThrowObject> one(1);
        one[0].ready = 1;
        one[0].group = c.had;
        EXPECT_EQ(throwVehicleObject(one, {0, 0, 5}, 1, c.given, kIdentity, 1).newGroup, c.newGroup) << c.had;
        EXPECT_EQ(one[0].group, c.given);
    }
}

}  // namespace
