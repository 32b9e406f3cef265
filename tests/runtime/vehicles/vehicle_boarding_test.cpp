/*
 * Checks how a character finds a vehicle, jumps in, rides, jumps out and is put back on the
 * ground, and how driver input becomes drive commands. The geometry helpers come first. The ride
 * tests then update one VehicleBoarding object again and again; its phase carries over between
 * calls, so each expectation holds only after the calls before it. The last test runs the same
 * phases through CharacterVehicleEntry, which looks boardings up by character name. The vehicles
 * share one box shape, from which the expected distances and heights follow.
 */
#include "runtime/vehicles/character_vehicle_entry.hpp"
#include "runtime/vehicles/vehicle_boarding.hpp"
#include "runtime/vehicles/vehicle_drive.hpp"

#include "tests/support/collision_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

using namespace vorel::runtime;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A vehicle turned by `heading` about +y at (x, 0, z), box 2 x 2 x 4 around (0, 1, 0).
BoardingVehicle vehicleAt(float x, float z, float heading = 0) {
    BoardingVehicle v;
    v.name = "Car";
    v.matrix = vorel::testsupport::turnY(heading, x, 0, z);
    v.boxCentre = {0, 1, 0};
    v.boxHalfSize = {1, 1, 2};
    v.seat = {-0.5f, 1, 0.5f};
    // The height 0.8 differs from the seat's 1, so the ride test can tell which of the two points
    // holds a seated character.
    v.body = {0, 0.8f, 0};
    v.canExit = true;
    return v;
}

// Input of a button press by a character who is free to board. It carries no ground hook; a ride
// that ends with a jump out adds one itself.
BoardingInput pressAt(BoardingVec3 position) {
    BoardingInput input;
    input.pressed = true;
    input.canBoard = true;
    input.player.position = position;
    return input;
}

TEST(Boarding, AnimationLength) {
    struct Case {
        std::uint32_t frames;
        float fps;
        std::int32_t ticks;
    };
    // The length is (frames - 1) / fps seconds at 3000 ticks a second: 31 frames at 30 fps span 30
    // / 30 = 1 s, and 2 frames span 1/30 s or 100 ticks. Zero frames must give 0 rather than wrap
    // the unsigned count, a NaN rate gives 0, and a rate of 0 saturates at the largest int32.
    const Case cases[] = {{31, 30, 3000}, {1, 30, 0}, {16, 15, 3000}, {2, 30, 100}, {0, 30, 0}, {5, kNaN, 0}, {5, 0, 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(animationLengthTicks(c.frames, c.fps), c.ticks);
    }
}

TEST(Boarding, FrameTransformsInvert) {
    const BoardingVehicle v = vehicleAt(3, -2, 0.7f);
    const float p[3] = {1.5f, 2, -0.25f};
    const BoardingVec3 world = boardingToWorld(v.matrix, p);
    const BoardingVec3 back = boardingToLocal(v.matrix, world.data());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], p[i], 1e-5f);
    // The forward column turned by 0.7 about y reads back as heading 0.7.
    EXPECT_NEAR(vehicleHeading(v), 0.7f, 1e-6f);
}

TEST(Boarding, FindsTheNearestFreeVehicleWithinTwo) {
    const std::vector<BoardingVehicle> one = {vehicleAt(0, 0)};
    BoardingPlayer player;
    struct Case {
        BoardingVec3 at;
        bool found;
    };
    // Distance is measured to the side of the box, not to its centre: x = 2.9 is 1.9 from the side
    // at 1 and is found, while exactly 2.0 is already too far. A point inside the outline counts
    // as distance 0. In the last two rows only height decides, with the limit at 2 + 0.85 + 1.15 +
    // 0.25 = 4.25.
    const Case cases[] = {
        {{1 + 1.9f, 0, 0}, true}, {{1 + 2.0f, 0, 0}, false}, {{0, 0, 2 + 1.5f}, true}, {{0.5f, 0, 0.5f}, true},
        {{0, 1 + 1 + 0.85f + 1.15f + 0.25f + 0.01f, 0}, false},  // above the height range
        {{0, 1 + 1 + 0.85f + 1.15f + 0.25f - 0.01f, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at[0]);
        player.position = c.at;
        EXPECT_EQ(findVehicleToEnter(one, player).has_value(), c.found);
    }
    // Equal distance: the earlier one; locked and disabled ones are passed over; carrying
    // in mode 2 boards nothing.
    std::vector<BoardingVehicle> two = {vehicleAt(-2.5f, 0), vehicleAt(2.5f, 0)};
    // The near sides are both 2.5 - 1 = 1.5 away, a true tie within reach.
    player.position = {0, 0, 0};
    EXPECT_EQ(findVehicleToEnter(two, player), std::optional<std::size_t>(0));
    two[0].locked = true;
    EXPECT_EQ(findVehicleToEnter(two, player), std::optional<std::size_t>(1));
    two[1].disabled = true;
    EXPECT_EQ(findVehicleToEnter(two, player), std::nullopt);
    // Unlocking the first vehicle makes it available again, so the empty result below can only
    // come from the carry mode.
    two[0].locked = false;
    player.carryMode = 2;
    EXPECT_EQ(findVehicleToEnter(two, player), std::nullopt);
}

TEST(Boarding, ExitSpots) {
    const BoardingVehicle v = vehicleAt(10, 20);
    std::vector<BoardingVec3> asked;
    // Finds no ground anywhere and records each probe, which shows both the order of the candidate
    // spots and that all eight are tried before giving up.
    const GroundHeightHook none = [&](float x, float y, float z, float range) -> std::optional<float> {
        EXPECT_EQ(range, 4.0f);
        asked.push_back({x, y, z});
        return std::nullopt;
    };
    const BoardingVec3 above = chooseExitPosition(v, none, 0.85f);
    // With no ground found, the character goes above the vehicle: box top 1 + 1 = 2 plus the 0.85
    // passed in, over the vehicle's own x and z.
    EXPECT_EQ(above, (BoardingVec3{10, 1 + 1 + 0.85f, 20}));
    ASSERT_EQ(asked.size(), 8u);
    // First to the side (ax = 2, az = 3), with the single-precision cosine of 90 degrees.
    EXPECT_EQ(std::cos(1.5707964f), -4.371139e-8f);
    // Each side offset is the half size plus 1. The order is the +x side (10 + 2), the -x side (10
    // - 2), then the front (20 + 3).
    EXPECT_FLOAT_EQ(asked[0][0], 12);
    EXPECT_EQ(asked[0][2], 20 + -4.371139e-8f * 3);
    EXPECT_FLOAT_EQ(asked[1][0], 8);
    EXPECT_FLOAT_EQ(asked[2][2], 23);

    // Ground exists only behind the vehicle, so the side and front spots are passed over and the
    // one at z = 20 - 3 = 17 wins. Its height is the hook's 0.5, not the vehicle's.
    const GroundHeightHook behind = [](float, float, float z, float) -> std::optional<float> {
        return z < 18 ? std::optional<float>(0.5f) : std::nullopt;
    };
    const BoardingVec3 spot = chooseExitPosition(v, behind, 0.85f);
    EXPECT_NEAR(spot[0], 10, 1e-5f);
    EXPECT_EQ(spot[1], 0.5f);
    EXPECT_FLOAT_EQ(spot[2], 17);
    // The hook is called without a test for emptiness, so callers must supply one.
    EXPECT_THROW(chooseExitPosition(v, GroundHeightHook{}, 0.85f), std::bad_function_call);
}

// Reduces a step to its event kinds in order, so one comparison catches missing, extra and
// misordered events.
std::vector<BoardingEventKind> kinds(const BoardingStep& step) {
    std::vector<BoardingEventKind> out;
    for (const BoardingEvent& e : step.events) out.push_back(e.kind);
    return out;
}

TEST(Boarding, FullRideReportsEachPhase) {
    const std::vector<BoardingVehicle> vehicles = {vehicleAt(0, 0)};
    VehicleBoarding boarding;
    // An update here advances the jump by 100 ticks, so a jump of 250 ends on the third update
    // after it starts: 100, 200, 300.
    boarding.jumpTicks = 250;
    BoardingInput idle = pressAt({2.5f, 0, 0});
    idle.pressed = false;
    idle.groundHeight = [](float, float, float, float) { return std::optional<float>(0.0f); };
    // Copied after the ground hook is set, so that the press which starts the jump out has ground
    // to land on too.
    BoardingInput press = idle;
    press.pressed = true;

    // One row is one update. The input pointers refer to the locals above, which must outlive the
    // table.
    struct Expect {
        const BoardingInput* input;
        BoardingPhase phase;
        bool held, visible, airborne;
        std::vector<BoardingEventKind> events;
    };
    // The step that starts a jump is held but not yet airborne. The character is invisible only
    // while seated. On landing, the phase is OnFoot at once but the hold lasts one more update, so
    // the release shows in the final row.
    const std::vector<Expect> ride = {
        {&idle, BoardingPhase::OnFoot, false, true, false, {}},
        {&press, BoardingPhase::JumpingIn, true, true, false, {BoardingEventKind::JumpInStarted}},
        {&idle, BoardingPhase::JumpingIn, true, true, true, {}},
        {&idle, BoardingPhase::JumpingIn, true, true, true, {}},
        {&idle, BoardingPhase::Seated, true, false, false, {BoardingEventKind::Entered}},
        {&idle, BoardingPhase::Seated, true, false, false, {}},
        {&press, BoardingPhase::JumpingOut, true, true, false, {BoardingEventKind::Exiting}},
        {&idle, BoardingPhase::JumpingOut, true, true, true, {}},
        {&idle, BoardingPhase::JumpingOut, true, true, true, {}},
        {&idle, BoardingPhase::OnFoot, true, true, false, {BoardingEventKind::Left}},
        {&idle, BoardingPhase::OnFoot, false, true, false, {}},
    };
    for (std::size_t i = 0; i < ride.size(); ++i) {
        SCOPED_TRACE(i);
        const BoardingStep step = boarding.update(vehicles, *ride[i].input);
        EXPECT_EQ(step.phase, ride[i].phase);
        EXPECT_EQ(step.held, ride[i].held);
        EXPECT_EQ(step.heldCopy, ride[i].held);
        EXPECT_EQ(step.visible, ride[i].visible);
        EXPECT_EQ(step.airborne, ride[i].airborne);
        EXPECT_EQ(kinds(step), ride[i].events);
        for (const BoardingEvent& e : step.events) EXPECT_EQ(e.vehicle, 0u);
        if (step.phase == BoardingPhase::Seated) {
            EXPECT_NEAR(step.position[1], 0.8f, 1e-6f);  // held at the body point
        }
    }
    // The jump arc rises 2.1 at its middle.
    EXPECT_NEAR(boarding.arc(0.5f)[1], (boarding.arcStart[1] + boarding.arcEnd[1]) / 2 + 2.1f, 1e-5f);
}

TEST(Boarding, HeadingTakesTheShortWay) {
    const std::vector<BoardingVehicle> vehicles = {vehicleAt(0, 0, -3.0f)};
    VehicleBoarding boarding;
    boarding.jumpTicks = 200;
    BoardingInput input = pressAt({0, 0, 3.0f});
    // Headings in the input are 65536ths of a turn, so this is half a turn. It is stored as -pi
    // rather than +pi, which leaves 0.14 rad to the vehicle's -3.0; from +pi the turn would go the
    // long way, with its middle near 0.07 rad.
    input.heading = 32768;
    boarding.update(vehicles, input);
    EXPECT_NEAR(boarding.startHeading, -3.14159265f, 1e-6f);
    EXPECT_NEAR(boarding.endHeading, -3.0f, 1e-6f);
    input.pressed = false;
    const BoardingStep mid = boarding.update(vehicles, input);
    // Halfway between -pi and -3.0 rad, in 65536ths of a turn modulo one turn.
    const double expected = std::fmod(std::round((-3.14159265 - 3.0) / 2 * 65536 / (2 * 3.14159265)) + 65536, 65536);
    // The middle is -3.0708 rad, or -32030 units, which wraps to 33506. One unit of slack covers
    // rounding.
    EXPECT_NEAR(mid.heading, expected, 1.0);
}

TEST(Boarding, RequestsButtonsAndPlacement) {
    std::vector<BoardingVehicle> vehicles = {vehicleAt(0, 0), vehicleAt(50, 50)};
    vehicles[1].locked = true;
    vehicles[1].disabled = true;
    VehicleBoarding boarding;
    // Even a jump of no length takes its own update: the first call starts it and the next one
    // seats the character.
    boarding.jumpTicks = 0;
    BoardingInput input;
    input.hasRequest = true;
    input.requestedVehicle = 1;
    input.player.carryMode = 2;
    // A request takes a far, locked, disabled vehicle even while carrying.
    EXPECT_EQ(boarding.update(vehicles, input).phase, BoardingPhase::JumpingIn);
    EXPECT_EQ(boarding.vehicle, 1u);
    input.hasRequest = false;
    EXPECT_EQ(boarding.update(vehicles, input).phase, BoardingPhase::Seated);  // jumpTicks 0
    // The flag is read from the list passed to each update, so a vehicle can be shut while someone
    // sits in it.
    vehicles[1].canExit = false;
    input.pressed = input.canBoard = true;
    const BoardingStep stay = boarding.update(vehicles, input);
    EXPECT_EQ(stay.phase, BoardingPhase::Seated);
    EXPECT_TRUE(stay.events.empty());
    // Placing the character elsewhere ends the ride directly, with no jump out and in spite of
    // canExit being false. Left is reported once; a second call finds nobody aboard and reports
    // nothing.
    const BoardingStep placed = boarding.placed(input);
    EXPECT_EQ(placed.phase, BoardingPhase::OnFoot);
    EXPECT_FALSE(placed.held);
    EXPECT_EQ(kinds(placed), std::vector<BoardingEventKind>{BoardingEventKind::Left});
    EXPECT_TRUE(boarding.placed(input).events.empty());
    // The button does nothing while the character may not act.
    input.canBoard = false;
    input.player.position = {1.5f, 0, 0};
    EXPECT_EQ(boarding.update(vehicles, input).phase, BoardingPhase::OnFoot);
}

// The right button beats the left, and the analogue value counts only when both are zero. A NaN on
// the left button still steers left, whereas a NaN on the throttle does not accelerate.
TEST(DriveInput, ControlsAndCommands) {
    EXPECT_EQ(readDriveInput({0.3f, 1, 1, 0, 0}).steer, 1.0f);  // right wins
    EXPECT_EQ(readDriveInput({0.3f, 1, 0, 0, 0}).steer, -1.0f);
    EXPECT_EQ(readDriveInput({0.3f, kNaN, 0, 0, 0}).steer, -1.0f);
    EXPECT_EQ(readDriveInput({0.3f, 0, 0, 0, 0}).steer, 0.3f);
    EXPECT_TRUE(readDriveInput({0, 0, 0, 0.5f, 0}).accelerate);
    EXPECT_FALSE(readDriveInput({0, 0, 0, kNaN, kNaN}).accelerate);
    EXPECT_TRUE(readDriveInput({0, 0, 0, 0, 1}).brake);

    const DriveInput go{0.5f, true, false};
    for (const std::uint16_t state : {0, 2, 5, 6, 8, 10}) EXPECT_FALSE(commandForState(state, go, false, 3).handbrake);
    for (const std::uint16_t state : {3, 4, 11}) EXPECT_TRUE(commandForState(state, go, false, 3).handbrake);
    // With the third argument true, the throttle is dropped and the handbrake set, but steering
    // stays with the driver. The brake depends on the sign of the last argument: on at -0.2, off
    // at 0.1.
    const DriveCommand stopping = commandForState(5, go, true, -0.2f);
    EXPECT_EQ(stopping.steer, 0.5f);
    EXPECT_FALSE(stopping.accelerate);
    EXPECT_TRUE(stopping.brake);
    EXPECT_TRUE(stopping.handbrake);
    EXPECT_FALSE(commandForState(5, go, true, 0.1f).brake);
}

TEST(DriveInput, StuckTimer) {
    float timer = 1.9f;
    // Had the second argument not cleared the timer, the step of 0.5 would have taken it to 2.4,
    // over the limit.
    EXPECT_FALSE(updateStuckTimer(timer, 0.2f, false, 0, 0.5f));
    EXPECT_EQ(timer, 0);
    timer = 1.9f;
    EXPECT_FALSE(updateStuckTimer(timer, 0, true, 0, 0.5f));
    EXPECT_EQ(timer, 0);
    timer = 1.9f;
    // A count of 2 freezes the timer: it neither grows nor clears.
    EXPECT_FALSE(updateStuckTimer(timer, 0, false, 2, 0.5f));
    EXPECT_EQ(timer, 1.9f);
    // 1.9 + 0.1 reaches 2.0, which is not yet enough; the next step to 2.1 reports stuck.
    EXPECT_FALSE(updateStuckTimer(timer, 0.1f, false, 1, 0.1f));
    EXPECT_TRUE(updateStuckTimer(timer, 0.1f, false, 1, 0.1f));
}

TEST(CharacterVehicleEntry, RideOfALevelCharacter) {
    const std::vector<BoardingVehicle> vehicles = {vehicleAt(0, 0)};
    CharacterVehicleEntry entry;
    entry.jumpTicks = 0;
    CharacterAboard bob;
    // The character stands 4 to the side of the box and 3 past its end, 5 away in all. A named
    // vehicle is thus boarded without the reach limit of the search.
    bob.position = {5, 0, 5};
    bob.canBoard = true;
    const auto aboardOf = [&](const std::string&) { return bob; };
    const GroundHeightHook ground = [](float, float, float, float) { return std::optional<float>(0.25f); };

    CharacterAboard busy = bob;
    busy.canBoard = false;
    EXPECT_FALSE(entry.jumpIn("Bob", 0, vehicles, busy));
    EXPECT_FALSE(entry.jumpIn("Bob", 1, vehicles, bob));
    // Refused attempts, whether by a busy character or for an index past the list, must not leave
    // an entry behind.
    EXPECT_TRUE(entry.boardings.empty());
    const auto started = entry.jumpIn("Bob", 0, vehicles, bob);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->character, "Bob");
    EXPECT_EQ(started->step.phase, BoardingPhase::JumpingIn);
    EXPECT_FALSE(entry.jumpIn("Bob", 0, vehicles, bob));
    EXPECT_EQ(entry.boardedVehicle("Bob"), std::optional<std::size_t>(0));
    EXPECT_FALSE(entry.hidden("Bob"));
    EXPECT_FALSE(entry.jumpOut("Bob", vehicles, bob, ground));  // not seated yet

    const auto seated = entry.update(vehicles, aboardOf, 100, ground);
    ASSERT_EQ(seated.size(), 1u);
    EXPECT_EQ(seated[0].step.phase, BoardingPhase::Seated);
    EXPECT_TRUE(entry.hidden("Bob"));
    EXPECT_EQ(entry.seatedVehicle("Bob"), std::optional<std::size_t>(0));
    // Seated characters stay seated through updates.
    EXPECT_EQ(entry.update(vehicles, aboardOf, 100, ground)[0].step.phase, BoardingPhase::Seated);

    const auto leaving = entry.jumpOut("Bob", vehicles, bob, ground);
    ASSERT_TRUE(leaving);
    EXPECT_EQ(leaving->step.phase, BoardingPhase::JumpingOut);
    // Leaving is announced on landing, not when the jump out starts.
    EXPECT_TRUE(entry.takeLeft().empty());
    const auto landed = entry.update(vehicles, aboardOf, 100, ground);
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].step.phase, BoardingPhase::OnFoot);
    EXPECT_TRUE(entry.boardings.empty());
    // Takes the list and empties it, so each departure is handed out once; the vehicle is given by
    // name, as its index may not outlast the list.
    const std::vector<CharacterLeftVehicle> left = entry.takeLeft();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].character, "Bob");
    EXPECT_EQ(left[0].vehicle, "Car");
    EXPECT_EQ(left[0].position, landed[0].step.position);
    EXPECT_EQ(left[0].position[1], 0.25f);
    EXPECT_TRUE(entry.takeLeft().empty());

    // A vehicle that may not be left keeps its rider.
    std::vector<BoardingVehicle> shut = vehicles;
    shut[0].canExit = false;
    // Boarded in this order, yet listed below with Bob first: names are sorted by character code,
    // where capitals precede small letters.
    entry.jumpIn("alice", 0, shut, bob);
    entry.jumpIn("Bob", 0, shut, bob);
    entry.update(shut, aboardOf, 100, ground);
    EXPECT_FALSE(entry.jumpOut("alice", shut, bob, ground));
    EXPECT_EQ(entry.boardedCharacters(), (std::vector<std::string>{"Bob", "alice"}));
    EXPECT_THROW(entry.update(shut, {}, 100, ground), std::bad_function_call);
}

}  // namespace
