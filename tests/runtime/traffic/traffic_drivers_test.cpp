// The traffic drivers: one driver per car slot, driven once per update through the driver
// machine with the traffic hooks, and the outcome written back into the manager's slots.
#include "runtime/traffic/traffic_drivers.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/traffic_drive_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::pathNameHash;

float dot(const AiVector& a, const AiVector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

AiVector minus(const AiVector& a, const AiVector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Keeps the order and any repeats, so comparing the result with a list also fails on an extra or a
// swapped event.
std::vector<std::uint32_t> kindsOf(const std::vector<TrafficDriveEvent>& events) {
    std::vector<std::uint32_t> kinds;
    for (const TrafficDriveEvent& event : events) kinds.push_back(event.kind);
    return kinds;
}

// Covers both ways a record gets its values: load builds one entry per ride height, and start
// prepares one of them for a car.
TEST(TrafficDrivers, LoadAndStartSetUpTheDriverRecords) {
    TrafficDrivers drivers;
    drivers.load({1.0f, 1.5f});
    ASSERT_EQ(drivers.entries.size(), 2u);
    // Entry 1 is checked because its height differs from entry 0, so a height taken from the wrong
    // index would show.
    const TrafficDriverEntry& entry = drivers.entries[1];
    EXPECT_EQ(entry.record.rideHeight, 1.5f);
    EXPECT_EQ(entry.record.flags, kDriverActive);
    EXPECT_EQ(entry.record.node, AiPose{});
    EXPECT_EQ(entry.lights.lampNodes, (std::array<std::int32_t, 2>{-1, -1}));
    EXPECT_EQ(entry.lights.glowNodes, (std::array<std::int32_t, 4>{-1, -1, -1, -1}));

    AiPose pose{};
    pose[3] = {1, 2, 3};
    // Flags and state are spoiled first, so the checks below prove that start itself resets them
    // and does not just find what load left.
    drivers.entries[0].record.flags = 0;
    drivers.entries[0].record.state = kDriverDriveRoute;
    drivers.start(0, 77, 2, 1.25f, pose);
    const AiDriverRecord& record = drivers.entries[0].record;
    EXPECT_EQ(record.flags, kDriverActive);
    // Start only files a request: the state stays at none until a later drive takes up the
    // requested one.
    EXPECT_EQ(record.state, kDriverNone);
    EXPECT_EQ(record.requestedState, kDriverStart);
    EXPECT_EQ(record.route, 77u);
    EXPECT_EQ(record.signal, 2u);
    EXPECT_EQ(record.distance, 1.25f);
    EXPECT_EQ(record.node, pose);
    // With two entries the valid slots are 0 and 1, so 2 is the first one past the end.
    EXPECT_THROW(drivers.start(2, 77, 0, 0, pose), std::out_of_range);

    // A reload starts over.
    drivers.load({2.0f});
    ASSERT_EQ(drivers.entries.size(), 1u);
    EXPECT_EQ(drivers.entries[0].record.state, kDriverNone);
}

// Each condition for driving a car is broken alone: matching counts, a shown slot, a body hook and
// a body for the slot.
TEST(TrafficDrivers, DriveChecksTheSlotsAndSkipsCarsWithoutBodies) {
    ts::TrafficDriveWorld world(3);
    ts::RecordingDriveStep rec;
    // Two records against three slots: drive refuses the whole update and does not drive the two
    // that match.
    world.drivers.load({1, 1});
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { world.drive(rec.step()); }),
              "traffic driver: the manager's cars and the driver records differ");
    // The reload comes before the cars are placed, since a later one would start their records
    // over.
    world.drivers.load({1, 1, 1});

    rec.bodies[0] = world.place(0, "InW", 0.2f);
    rec.bodies[1] = world.place(1, "InE", 0.2f);
    world.manager.slots[1].free = 1;  // the session no longer shows it
    world.place(2, "InS", 0.2f);      // shown, but no body this update
    TrafficDriveStep noBodies = rec.step();
    // Without the body hook the update does nothing, and slot 0 keeps its request, which the next
    // drive then takes up.
    noBodies.body = nullptr;
    const TrafficDriveResult none = world.drive(noBodies);
    EXPECT_TRUE(none.nodes.empty() && none.driveEvents.empty() && none.stateEvents.empty() && none.events.empty());
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(world.drivers.entries[0].record.state, kDriverNone);

    // Slot 0 is shown and has a body, slot 1 has a body but is free, slot 2 is shown without a
    // body. Only slot 0 may change state.
    world.drive(rec.step());
    EXPECT_EQ(world.drivers.entries[0].record.state, kDriverStart);
    for (const std::uint64_t skipped : {1u, 2u}) {
        EXPECT_EQ(world.drivers.entries[skipped].record.state, kDriverNone) << skipped;
        EXPECT_EQ(world.drivers.entries[skipped].record.requestedState, kDriverStart) << skipped;
        // The record already asks for the start state, yet the manager's slot stays at 0: a
        // skipped car is not written back either.
        EXPECT_EQ(world.manager.slots[skipped].requestedState, 0) << skipped;
    }
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"setKinematic(0,1)"}));
}

// Follows one car from its start to the junction and compares the manager's slot with the driver
// record after the updates.
TEST(TrafficDrivers, ADrivenCarIsWrittenBackIntoItsSlot) {
    ts::TrafficDriveWorld world(1);
    ts::RecordingDriveStep rec;
    rec.kinematic = true;
    rec.bodies[0] = world.place(0, "InW", 0.2f);
    // A reference, so the checks below read the current values. It stays good because the entries
    // are not loaded again in this test.
    const AiDriverRecord& record = world.drivers.entries[0].record;

    // The start update places the target and makes the body kinematic; nothing moves yet.
    TrafficDriveResult first = world.drive(rec.step(1.0f / 30, 0));
    EXPECT_TRUE(first.nodes.empty());
    EXPECT_EQ(rec.takeCalls(), (std::vector<std::string>{"setKinematic(0,1)"}));
    EXPECT_EQ(rec.casts.size(), 1u);  // the target snapped to the ground

    AiVector lastNode{};
    // Update 0 was the start, so from update 1 on each drive must return exactly one node for the
    // car.
    for (std::uint32_t update = 1; update < 30; ++update) {
        const TrafficDriveResult result = world.drive(rec.step(1.0f / 30, update));
        ASSERT_EQ(result.nodes.size(), 1u) << update;
        EXPECT_EQ(result.nodes[0].slot, 0u);
        lastNode = result.nodes[0].pose[3];
        // Moves the recorded body along with its node. Without this the next update would find the
        // body where it was and the car would not get along the road.
        rec.followNodes(result);
    }
    EXPECT_EQ(record.state, kDriverDriveRoute);
    EXPECT_GT(record.speed, 5.0f);
    const TrafficManagerSlot& slot = world.manager.slots[0];
    EXPECT_EQ(slot.state, kDriverDriveRoute);
    EXPECT_EQ(slot.requestedState, kDriverDriveRoute);
    EXPECT_EQ(slot.started, 1);
    // The slot keeps only a yes or no: a countdown above 0 becomes 1, and a finished one becomes
    // 0.
    EXPECT_EQ(slot.hidden, record.hiddenTicks > 0 ? 1 : 0);
    EXPECT_EQ(slot.speed, record.speed);
    EXPECT_EQ(slot.distance, record.distance);
    // The record names its route by path hash, the slot by an index into the manager's route
    // table, so the expected value needs the lookup.
    EXPECT_EQ(slot.route, trafficRouteIndex(world.manager.routes, pathNameHash("InW")));
    ASSERT_TRUE(slot.route.has_value());
    EXPECT_EQ(slot.position, lastNode);
    EXPECT_GT(lastNode[0], -26.0f);  // it has driven east along the road
    // A kinematic body is handed the route velocity: forward at the driver's speed.
    ASSERT_FALSE(rec.velocities.empty());
    const AiVector& velocity = rec.velocities.back().second;
    // Only the length is compared here, and loosely, within 1. The sign check on x below covers
    // the direction.
    EXPECT_NEAR(std::sqrt(dot(velocity, velocity)), world.drivers.entries[0].record.speed, 1.0f);
    EXPECT_GT(velocity[0], 0.0f);

    rec.kinematic = false;
    // Emptied before the switch takes effect, so that an empty list after the next drive proves a
    // body that is not kinematic gets no velocity.
    rec.velocities.clear();
    world.drive(rec.step(1.0f / 30, 30));
    EXPECT_TRUE(rec.velocities.empty());

    // On a junction lane, which is no route of the table, the slot has no route index.
    for (std::uint32_t update = 31; update < 2000 && record.state != kDriverJunctionLane; ++update)
        rec.followNodes(world.drive(rec.step(1.0f / 30, update)));
    // The loop also ends when the updates run out, so this tells an arrival from a timeout before
    // the slot is judged.
    ASSERT_EQ(record.state, kDriverJunctionLane);
    EXPECT_EQ(slot.state, kDriverJunctionLane);
    EXPECT_FALSE(slot.route.has_value());
}

// Drives one car over its whole life in traffic and collects the events, which must show one pass
// through the junction and one removal.
TEST(TrafficDrivers, ACarCrossesTheJunctionAndLeavesTraffic) {
    ts::TrafficDriveWorld world(1);
    ts::RecordingDriveStep rec;
    rec.bodies[0] = world.place(0, "InW", 0.2f);
    std::vector<TrafficDriveEvent> lane;
    std::vector<TrafficEvent> manager;
    // The car is in the queue for part of the run only, so it has to be sampled inside the loop.
    // One sighting is enough.
    bool queuedInLane = false;
    // The run ends when the manager's slot becomes free. The limit of 2000 updates keeps a stuck
    // car from hanging the test.
    for (std::uint32_t update = 0; update < 2000 && world.manager.slots[0].free == 0; ++update) {
        const TrafficDriveResult result = world.drive(rec.step(1.0f / 30, update));
        rec.followNodes(result);
        for (const TrafficDriveEvent& event : result.driveEvents)
            if (event.kind == kTrafficDriveEnteredLane || event.kind == kTrafficDriveLeftLane) lane.push_back(event);
        manager.insert(manager.end(), result.events.begin(), result.events.end());
        // The queue lists slot numbers, so slot 0 appears as 0, unlike the car ids, which are slot
        // + 1.
        if (world.drivers.entries[0].record.state == kDriverJunctionLane)
            queuedInLane = queuedInLane || world.junction().queueCars == std::vector<std::uint32_t>{0};
    }
    // Asserted and not just expected, because the lines below index both events. It also rules out
    // a second entry or exit.
    ASSERT_EQ(kindsOf(lane), (std::vector<std::uint32_t>{kTrafficDriveEnteredLane, kTrafficDriveLeftLane}));
    EXPECT_EQ(lane[0].slot, 0u);
    EXPECT_EQ(lane[0].signal, 1u);  // the crossroads is junction 1
    EXPECT_EQ(lane[1].signal, 0u);  // the road out ends at no junction
    EXPECT_TRUE(queuedInLane);
    // Leaving the lane must also clear the queue, or the junction would go on counting a car that
    // has gone.
    EXPECT_TRUE(world.junction().queueCars.empty());
    // At the end of the road out there is no junction: the car is handed back.
    ASSERT_EQ(manager.size(), 1u);
    EXPECT_EQ(manager[0].kind, kTrafficEventRemoved);
    EXPECT_EQ(manager[0].slot, 0u);
    EXPECT_EQ(world.manager.slots[0].free, 1);
}

// Holds a car at a red light, turns the light green and checks that the brake events mark the two
// changes.
TEST(TrafficDrivers, BrakeEventsFollowTheRedLight) {
    ts::TrafficDriveWorld world(1);
    ts::RecordingDriveStep rec;
    rec.bodies[0] = world.place(0, "InW", 0.2f);
    TrafficJunctionRecord& junction = world.junction();
    // A single pair with one light, which governs the path the car is on. The pair's second light
    // is left out.
    junction.lights = {TrafficLightPair{TrafficLight{{pathNameHash("InW")}}, std::nullopt}};
    // The only pair is the one that gets green, so from here on changing the phase alone switches
    // the light for this car.
    junction.greenPair = 0;
    junction.phase = 0;  // red
    std::vector<TrafficDriveEvent> brakes;
    // Updates 0 to 19 run on red and 20 to 39 on green.
    for (std::uint32_t update = 0; update < 40; ++update) {
        if (update == 20) junction.phase = 2;  // green
        const TrafficDriveResult result = world.drive(rec.step(1.0f / 30, update));
        rec.followNodes(result);
        for (const TrafficDriveEvent& event : result.driveEvents) {
            // Lane events would come through the same list, so a car that ran the red light into
            // the junction fails here.
            EXPECT_TRUE(event.kind == kTrafficDriveBrakeOn || event.kind == kTrafficDriveBrakeOff);
            brakes.push_back(event);
        }
        // The last update on red: the brake is fully on and the wanted speed is 0, just before the
        // light changes.
        if (update == 19) {
            EXPECT_EQ(world.drivers.entries[0].vehicle.brake, 1.0f);
            EXPECT_EQ(world.drivers.entries[0].record.desiredSpeed, 0.0f);
        }
    }
    // One event each over 40 updates, although the brake is still on at update 19: an event
    // reports a change of the brake, not each braked update.
    ASSERT_EQ(kindsOf(brakes), (std::vector<std::uint32_t>{kTrafficDriveBrakeOn, kTrafficDriveBrakeOff}));
    EXPECT_EQ(brakes[0].signal, 1u);
    EXPECT_EQ(brakes[1].signal, 1u);
    EXPECT_GT(world.drivers.entries[0].record.desiredSpeed, 0.0f);
}

// Runs two states with the same falling brake. The stopping car must report the change, the
// knocked one must stay silent.
TEST(TrafficDrivers, AKnockedCarReportsNoBrakeEvents) {
    struct Case {
        std::uint8_t state;
        std::vector<std::uint32_t> expected;
    };
    // Both states hand the inputs to the body, which clears the brake the state set.
    const std::vector<Case> cases{{kDriverKnocked, {}}, {kDriverStopping, {kTrafficDriveBrakeOff}}};
    for (const Case& c : cases) {
        ts::TrafficDriveWorld world(1);
        ts::RecordingDriveStep rec;
        rec.bodies[0] = world.place(0, "InW", 0.2f);
        rec.bodies[0].forwardSpeed = 3;
        rec.bodies[0].angularSpeed = 2;  // still tumbling
        // The hook writes to the vehicle of the slot being driven, so the brake drops in the
        // middle of drive and not between two updates.
        rec.onCopyInputs = [&](std::uint64_t slot) {
            copyVehicleRecordInputs(world.drivers.entries[slot].vehicle, 0, 0, 3);
        };
        // Update 0 runs on the start request. The state under test is asked for after it, so it
        // begins in update 1.
        world.drive(rec.step());
        requestTrafficDriverState(world.drivers, 0, c.state);
        // Set by hand so that both cases enter update 1 with the brake on, and the fall from 1 to
        // 0 is the change to report or to hold back.
        world.drivers.entries[0].vehicle.brake = 1;
        std::vector<TrafficDriveEvent> events;
        for (std::uint32_t update = 1; update < 6; ++update) {
            const TrafficDriveResult result = world.drive(rec.step(1.0f / 30, update));
            // Summed over five updates, so the expected single event also shows that the brake
            // going off is not reported again.
            events.insert(events.end(), result.driveEvents.begin(), result.driveEvents.end());
        }
        // An empty event list would also fit a car that had already left the knocked state, so the
        // state is checked as well.
        EXPECT_EQ(world.drivers.entries[0].record.state, c.state);
        EXPECT_EQ(kindsOf(events), c.expected) << int(c.state);
    }
}

// A body that never moves lets both timers of the pursuit run undisturbed: the throws by update
// number and the jump by stuck updates.
TEST(TrafficDrivers, APursuedThrowerThrowsEverySixtyFourUpdatesAndJumpsWhenStuck) {
    ts::TrafficDriveWorld world(1);
    ts::RecordingDriveStep rec;
    rec.bodies[0] = world.place(0, "InW", 0.2f);  // the body stands still: speed 0
    AiDriverRecord& record = world.drivers.entries[0].record;
    // Added to the flags and not assigned, so the active flag set earlier stays on.
    record.flags |= kDriverThrowObjects;
    // The driver wants a speed of 10 while the body stays at 0. That gap is what makes the car
    // stuck.
    record.cruiseSpeed = record.desiredSpeed = 10;
    // Requested before the first drive, so the pursuit begins in update 0 and the counts below
    // start from there.
    requestTrafficDriverState(world.drivers, 0, kDriverPursued);

    std::vector<std::uint32_t> throws;
    std::vector<std::uint32_t> jumps;
    // 140 updates take in the throws at 0, 64 and 128. The next multiple of 64, 192, lies outside.
    for (std::uint32_t update = 0; update < 140; ++update) {
        const TrafficDriveResult result = world.drive(rec.step(1.0f / 30, update));
        for (const TrafficCarStateEvent& e : result.stateEvents) {
            ASSERT_EQ(e.slot, 0u);
            const AiPose& body = rec.bodies[0].pose;
            if (e.event.kind == kTrafficEventThrow) {
                throws.push_back(update);
                // From 2 behind the body, half a unit up.
                const AiVector offset = minus(e.event.point, body[3]);
                // The products with the body's rows give the offset in its own axes: row 2 is
                // forward, so -2 is behind, row 1 is up, and row 0 is sideways, where anything
                // within 1 is allowed.
                EXPECT_NEAR(dot(offset, body[2]), -2.0f, 1e-4);
                EXPECT_NEAR(dot(offset, body[1]), 0.5f, 1e-4);
                EXPECT_LE(std::fabs(dot(offset, body[0])), 1.0f);
            } else if (e.event.kind == kTrafficEventNodeJumped) {
                jumps.push_back(update);
                // The jump shows up twice in one result, as a state event and as the car's only
                // node, and both must carry the same pose.
                ASSERT_EQ(result.nodes.size(), 1u);
                EXPECT_EQ(result.nodes[0].pose, e.event.pose);
                EXPECT_NEAR(e.event.pose[3][1], 0.0f, 1e-4);  // on the road, not at the body's height
            } else {
                // Catches kinds this test does not expect, which would otherwise pass without
                // notice.
                ADD_FAILURE() << "state event " << e.event.kind;
            }
        }
    }
    EXPECT_EQ(throws, (std::vector<std::uint32_t>{0, 64, 128}));
    // Steering starts in the update after the pursuit begins; its 90th stuck update jumps.
    EXPECT_EQ(jumps, (std::vector<std::uint32_t>{90}));
    EXPECT_EQ(record.state, kDriverPursued);
    const std::vector<std::string> calls = rec.takeCalls();
    EXPECT_EQ(calls.front(), "setListed(0,1)");
    // Each update: the inputs, then the post step's gravity and contact gather.
    const std::vector<std::string> last(calls.end() - 3, calls.end());
    EXPECT_EQ(last, (std::vector<std::string>{"copyInputs(0)", "normalGravity(0)", "gather(0)"}));
}

// Each case sends one contact through a single update and looks at which push hook was called for
// it, if any.
TEST(TrafficDrivers, ContactsArePushedByTheCarsOwnPushWhenThereIsOne) {
    struct Case {
        const char* what;
        // Goes into the step unchanged. The first two cases differ in this value alone, so it
        // decides the second number of the push.
        std::uint8_t slideFlags;
        bool ownPush;
        std::uint32_t extra;  // the entry's owner; the car's own id is slot + 1 = 1
        std::vector<std::string> pushes;
    };
    const std::vector<Case> cases{
        {"slide flags 19: a hit test only", 19, false, 0, {"push(0,0)"}},
        {"slide flags 0: a full push", 0, false, 0, {"push(0,1)"}},
        {"the car's own push", 1, true, 0, {"push0(0,0)"}},
        {"the car's own entry is not pushed", 1, false, 1, {}},
    };
    for (const Case& c : cases) {
        ts::TrafficDriveWorld world(1);
        ts::RecordingDriveStep rec;
        rec.ownPush = c.ownPush;
        rec.contacts = {TrafficContactEntry{0, 5, 1, c.extra}};
        rec.bodies[0] = world.place(0, "InW", 0.2f);
        // A pursued car gathers the contacts of its body in each update, which is what brings the
        // entry to the push hooks.
        requestTrafficDriverState(world.drivers, 0, kDriverPursued);
        TrafficDriveStep step = rec.step();
        step.slideFlags = c.slideFlags;
        world.drive(step);
        std::vector<std::string> pushes;
        // The search is held to position 0, so it is a test for the beginning of the text: both
        // push and push0 match, other hooks do not.
        for (const std::string& call : rec.calls)
            if (call.rfind("push", 0) == 0) pushes.push_back(call);
        EXPECT_EQ(pushes, c.pushes) << c.what;
        // Shows that contacts were gathered in each case, so an empty push list means the entry
        // was skipped and not that none was looked for.
        ASSERT_EQ(rec.gathers.size(), 1u) << c.what;
        EXPECT_FLOAT_EQ(rec.gathers[0].second[0], 3.0f) << c.what;  // no move yet: the reach
    }
}

// An obstacle counts as the car's own only when both the slot and the traffic car mark agree. The
// last two cases break one of them each.
TEST(TrafficDrivers, ACarIsNotHeldUpByItsOwnObstacle) {
    struct Case {
        const char* what;
        std::uint32_t slot;
        bool trafficCar;
        bool held;
    };
    const std::vector<Case> cases{
        {"its own traffic obstacle", 0, true, false},
        {"another traffic car", 1, true, true},
        {"a car of another kind with the same number", 0, false, true},
    };
    for (const Case& c : cases) {
        ts::TrafficDriveWorld world(2);
        ts::RecordingDriveStep rec;
        rec.bodies[0] = world.place(0, "InW", 0.2f);
        TrafficObstacle obstacle;
        obstacle.pose = rec.bodies[0].pose;
        // 6 ahead with half a length of 1, so the near face is 5 from the middle of the car's
        // body.
        obstacle.pose[3][0] += 6;  // just ahead along the road
        obstacle.halfWidth = obstacle.halfHeight = obstacle.halfLength = 1;
        obstacle.slot = c.slot;
        obstacle.trafficCar = c.trafficCar;
        // The body is not moved between updates, so the obstacle stays at the same distance for
        // all 12.
        for (std::uint32_t update = 0; update < 12; ++update) {
            TrafficDriveStep step = rec.step(1.0f / 30, update);
            step.obstacles = {obstacle};
            world.drive(step);
        }
        const AiDriverRecord& record = world.drivers.entries[0].record;
        // Being held shows in two places: ticks above 0 and a wanted speed of exactly 0. A car
        // that is not held shows neither.
        EXPECT_EQ(record.holdTicks > 0, c.held) << c.what;
        EXPECT_EQ(record.desiredSpeed == 0.0f, c.held) << c.what;
    }
}

// The optional car lights of a step serve two ends: they take over the brake lamps, and their
// culled state tells whether the car is in view.
TEST(TrafficDrivers, TheLightsDecideBrakeLampsAndWhetherACarIsSeen) {
    struct Case {
        const char* what;
        bool withLights;
        bool culled;
        bool seen;
    };
    const std::vector<Case> cases{
        {"no car lights: never seen", false, false, false},
        {"culled", true, true, false},
        {"in view", true, false, true},
    };
    for (const Case& c : cases) {
        ts::TrafficDriveWorld world(1);
        ts::RecordingDriveStep rec;
        rec.bodies[0] = world.place(0, "InW", 0.2f);
        // One lamp node and one empty place, since -1 is what load leaves where there is no node.
        world.drivers.entries[0].lights.lampNodes = {7, -1};
        TrafficCarLights lights;
        lights.load(1);
        lights.setNodeCulled(0, c.culled);
        // Longer than the countdown of at most 89, so it can reach 0 within the loop when nothing
        // renews it.
        for (std::uint32_t update = 0; update < 100; ++update) {
            TrafficDriveStep step = rec.step(1.0f / 30, update);
            // The step holds only a pointer, so the lights must outlive the drive. They are
            // declared outside the loop and keep their state over all updates.
            if (c.withLights) step.lights = &lights;
            world.drive(step);
            if (update == 0) {
                // Braking at the start: without car lights the driver's own lamps light up.
                EXPECT_EQ(world.drivers.entries[0].lights.level, c.withLights ? 0.0f : 1.0f) << c.what;
            }
        }
        // Out of sight the countdown (at most 89) runs out; in view it never drops below 30.
        const std::uint8_t ticks = world.drivers.entries[0].record.hiddenTicks;
        // The count is a byte, and the stream would print it as a character, hence the conversion
        // to int.
        EXPECT_TRUE(c.seen ? ticks >= 30 : ticks == 0) << c.what << " " << int(ticks);
        // The flag reads the other way round from its name: it is 1 for the car in view, because
        // the ticks it is taken from run out only out of sight.
        EXPECT_EQ(world.manager.slots[0].hidden, c.seen ? 1 : 0) << c.what;
    }

    ts::TrafficDriveWorld world(1);
    ts::RecordingDriveStep rec;
    rec.bodies[0] = world.place(0, "InW", 0.2f);
    // Never loaded, so it has no entry for slot 0, and the drive throws instead of taking the car
    // as out of view.
    TrafficCarLights tooFew;
    TrafficDriveStep step = rec.step();
    step.lights = &tooFew;
    EXPECT_THROW(world.drive(step), std::out_of_range);
}

// Cars leave by two calls: a list of events, of which only removals count, or a slot number, which
// also takes the driver out of service.
TEST(TrafficDrivers, RemovedCarsLeaveTheirQueueAndTheHold) {
    ts::TrafficDriveWorld world(2);
    ts::RecordingDriveStep rec;
    rec.bodies[0] = world.place(0, "InW", 0.2f);
    AiDriverRecord& record = world.drivers.entries[0].record;
    for (std::uint32_t update = 0; update < 2000 && record.state != kDriverJunctionLane; ++update)
        rec.followNodes(world.drive(rec.step(1.0f / 30, update)));
    ASSERT_EQ(record.state, kDriverJunctionLane);
    ASSERT_EQ(world.junction().queueCars, (std::vector<std::uint32_t>{0}));

    // Ids are slot + 1, so 2 stands for slot 1. Removing slot 0 must leave this hold alone.
    world.drivers.held.id = 2;  // another car is held
    // A spawn event is not a removal.
    world.drivers.removed({TrafficEvent{kTrafficEventSpawned, 0, 255, 0}}, world.junctions);
    // The spawn event names the same slot 0, so it is the kind alone that keeps the car in the
    // queue.
    EXPECT_EQ(world.junction().queueCars.size(), 1u);
    world.drivers.removed({TrafficEvent{kTrafficEventRemoved, 0, 255, 0}}, world.junctions);
    EXPECT_TRUE(world.junction().queueCars.empty());
    // The flag and the queue entry go together. If one stayed behind, the record and the junction
    // would disagree.
    EXPECT_EQ(record.flags & kDriverQueued, 0);
    EXPECT_EQ(world.drivers.held.id, 2u);
    // The list form leaves the driver active. The call by slot further down clears this flag and
    // withdraws the requested state.
    EXPECT_EQ(record.flags & kDriverActive, kDriverActive);

    // The held car is let go when it is removed.
    world.drivers.held.id = 1;
    world.drivers.removed(0, world.junctions);
    EXPECT_EQ(world.drivers.held.id, 0u);
    EXPECT_EQ(record.flags & kDriverActive, 0);
    EXPECT_EQ(record.requestedState, kDriverNone);

    // A car whose junction does not exist.
    AiDriverRecord& other = world.drivers.entries[1].record;
    // This world has no junction 7. The car still counts as started, so the removal looks its
    // junction up and fails.
    other.signal = 7;
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { world.drivers.removed(1, world.junctions); }),
              "traffic driver: unknown signal object 7");
    // The signal is still 7, so the call below passes only because the flags are looked at before
    // the junction is searched.
    other.flags = 0;  // not started: nothing to leave
    world.drivers.removed(1, world.junctions);
}

// Follow looks for a spawn point ahead of a position. It writes route, target and distance only
// when it finds one on a route that is switched on.
TEST(TrafficDrivers, FollowSearchesTheSpawnCellUnderTheProbe) {
    vorel::assets::PregenSpawns spawns;
    spawns.points = {{-20, 0, -2, 0, pathNameHash("InW"), 0.5f}, {-20, 0, 2, 0, pathNameHash("OutW"), 0.25f}};
    vorel::assets::PregenSpawnCell cell;
    // A cell of 64 from -32 reaches to 32 on x and z, so the probe and both points lie inside it.
    cell.size = 64;
    cell.minX = cell.minZ = -32;
    // Indices into the point list above, not the points themselves.
    cell.pointIndices = {0, 1};
    spawns.cells = {cell};
    ts::TrafficDriveWorld world(1, 1.0f, spawns);

    struct Case {
        const char* what;
        AiVector forward;
        bool inWOn;
        bool found;
        std::uint32_t route;
        AiVector target;
        float distance;
    };
    const std::vector<Case> cases{
        {"the nearest point ahead", {1, 0, 0}, true, true, pathNameHash("InW"), {-20, 0, -2}, 0.5f},
        {"its route switched off", {1, 0, 0}, false, true, pathNameHash("OutW"), {-20, 0, 2}, 0.25f},
        {"nothing ahead", {-1, 0, 0}, true, false, 0, {9, 9, 9}, 9},
    };
    for (const Case& c : cases) {
        // The switch outlasts a case, so each one sets it anew; the third needs the route on again
        // after the second turned it off. It is set on the junctions' routes, and follow must see
        // it there.
        enableTrafficPath(world.junctions.routes, pathNameHash("InW"), c.inWOn);
        AiPose pose{};
        pose[2] = c.forward;
        // Start values that no point has. When nothing is found they must come back untouched.
        AiVector target{9, 9, 9};
        std::uint32_t route = 0;
        float distance = 9;
        const AiPose before = pose;
        // From (-25, 0, -2) the first point is 5 away and the second about 6.4, the root of 25 +
        // 16. Both are ahead along +x, so the first wins until its route is off; with the forward
        // turned to -x both are behind.
        EXPECT_EQ(world.routes.follow({-25, 0, -2}, pose, target, route, distance), c.found) << c.what;
        EXPECT_EQ(route, c.route) << c.what;
        EXPECT_EQ(target, c.target) << c.what;
        EXPECT_EQ(distance, c.distance) << c.what;
        // The pose is compared with its copy, because follow may read it but not change it.
        EXPECT_EQ(pose, before) << c.what;
    }

    // No spawn cells at all: nothing to follow.
    ts::TrafficDriveWorld bare(1);
    AiPose pose{};
    pose[2] = {1, 0, 0};
    AiVector target{};
    std::uint32_t route = 0;
    float distance = 0;
    EXPECT_FALSE(bare.routes.follow({-25, 0, -2}, pose, target, route, distance));
}

// Checks the speed formula against a separate calculation in double precision and the range of
// gear counts, which is 1 to 7.
TEST(TrafficDrivers, TopGearSpeedOfTheSevenRatios) {
    struct Case {
        int gear;
        double ratio;
    };
    // Oracle: rpm in radians per second (2 pi / 60) over the total ratio, times the wheel radius.
    for (const Case& c : {Case{1, -2.0}, Case{3, 3.23}, Case{5, 1.458}, Case{7, 0.848}}) {
        // Gear 1: 6000 rpm are about 628.3 radians per second; over 3.5 * 2.0 = 7 that is 89.76,
        // and times 0.4 it is 35.9. The ratio of gear 1 is negative, so without the absolute value
        // the speed would be too.
        const double expected = 6000.0 * 2.0 * 3.14159265358979323846 / 60.0 / std::fabs(3.5 * c.ratio) * 0.4;
        // The tolerance grows with the value, since the function takes its inputs as floats and
        // the speeds differ from gear to gear.
        EXPECT_NEAR(vehicleTopGearSpeed(6000, c.gear, 3.5f, 0.4f), expected, expected * 1e-5) << c.gear;
    }
    // The values next to both ends, 0 and 8, and a negative one, which must appear with its sign
    // in the text.
    for (const int gear : {0, 8, -1})
        EXPECT_EQ(ts::errorTextOf<std::out_of_range>([&] { vehicleTopGearSpeed(6000, gear, 3.5f, 0.4f); }),
                  "vehicle gear count " + std::to_string(gear) + " is outside the 7 ratios");
}

}  // namespace
