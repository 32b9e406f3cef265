/*
 * Runs the door logic the way a game loop would. Level parameters become a DoorParams, doorMessage
 * sets what a DoorState aims for, doorUpdate moves that state on by one frame, and doorPose turns
 * state and parameters into one matrix per leaf. The states checked here are 1 shut, 2 opening, 3
 * open and 4 closing. An open message to a shut door changes the target alone, so an update has to
 * follow before the door starts to move. doorUpdate appends sounds to a list the caller owns, so a
 * test clears it before counting afresh.
 */
#include "runtime/world/doors.hpp"

#include <gtest/gtest.h>

#include "tests/support/level_writer.hpp"
#include "tests/support/matrix_oracle.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;
using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
using vorel::assets::Model;
using vorel::testsupport::levelFloatParam;
using vorel::testsupport::levelIntParam;

// Puts the first list on the class level and the second on the placed object, so a test can see
// which of the two wins. The zone arguments are fixed and all different, which would expose a
// swapped centre and half size or a mixed-up axis.
DoorParams paramsOf(std::vector<LevelParam> classParams, std::vector<LevelParam> own = {}, Model model = {}) {
    Level classLevel;
    classLevel.params = std::move(classParams);
    LevelObject object;
    object.params = std::move(own);
    return doorParams(object, classLevel, model, {1, 2, 3}, {4, 5, 6});
}

// A door with the given travel time, ready to move.
DoorParams travel(std::uint8_t frames) {
    DoorParams p;
    // The other settings keep their defaults, and the tests below lean on that: linear easing, no
    // bounce, no automatic closing and a sound delay of 0.
    p.openCloseFrames = frames;
    return p;
}

TEST(Doors, ReadsSettingsFromParameters) {
    // With no parameters the door still gets a usable open angle, a quarter turn in the negative
    // direction, but a travel time of 0. The zone does not come from parameters and passes
    // straight through.
    const DoorParams none = paramsOf({});
    EXPECT_EQ(none.openCloseFrames, 0);
    EXPECT_EQ(none.autoCloseFrames, 0);
    EXPECT_EQ(none.type, 0u);
    EXPECT_FLOAT_EQ(none.openAngle, -std::numbers::pi_v<float> / 2);
    EXPECT_FALSE(none.autoOpen);
    EXPECT_FALSE(none.twoLeaves);
    EXPECT_EQ(none.zoneCentre, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(none.zoneHalfSize, (std::array<float, 3>{4, 5, 6}));

    // Times are in seconds and become frames at 30 a second: 1.0 gives 30 and 2.5 gives 75. The
    // sound delay keeps its low 8 bits, 260 - 256 = 4. Bounce is scaled to 0-255 and cut, so 0.5 ·
    // 255 = 127.5 becomes 127. Sound numbers keep 16 bits, which turns 70000 into 4464.
    const DoorParams p = paramsOf({levelFloatParam("openclosetime", 1.0f), levelFloatParam("autoclosetime", 2.5f),
                                   levelIntParam("DoorSFXOpenDelay", 260), levelFloatParam("Bounce", 0.5f),
                                   levelIntParam("AutoOpen", 3), levelIntParam("DoorType", 33),
                                   levelIntParam("LerpShape", 5), levelIntParam("ATTR_SFXOpening", 70000),
                                   levelIntParam("ATTR_SFXClosing", 12), levelIntParam("ATTR_SFXShut", 13),
                                   levelIntParam("ATTR_SFXOpen", 14), levelFloatParam("OpenAngle", 45.0f)});
    EXPECT_EQ(p.openCloseFrames, 30);
    EXPECT_EQ(p.autoCloseFrames, 75);
    EXPECT_EQ(p.openSoundDelay, 4) << "kept in 8 bits";
    EXPECT_EQ(p.bounce, 127);
    EXPECT_TRUE(p.autoOpen);
    EXPECT_EQ(p.type, 1u) << "33 & 31";
    EXPECT_EQ(p.lerpShape, 5);
    EXPECT_EQ(p.openingSound, 70000 & 0xFFFF);
    EXPECT_EQ(p.closingSound, 12);
    EXPECT_EQ(p.shutSound, 13);
    EXPECT_EQ(p.openSound, 14);
    // The angle is given in degrees and stored in radians. It is positive here because the masked
    // type is 1; type 0 would give -π/4.
    EXPECT_FLOAT_EQ(p.openAngle, std::numbers::pi_v<float> / 4);

    struct Case {
        const char* what;
        std::vector<LevelParam> params;
        std::uint8_t frames, autoClose, bounce;
        bool autoOpen;
    };
    // 10 s is 300 frames, which a plain 8-bit cast would turn into 44, a door far too quick. NaN
    // needs its own path because converting it to an integer is undefined in C++.
    const Case cases[] = {
        {"times beyond 8.5 s are held at 255, not wrapped",
         {levelFloatParam("openclosetime", 10.0f), levelFloatParam("autoclosetime", 100.0f)}, 255, 255, 0, false},
        {"negative and NaN times are 0",
         {levelFloatParam("openclosetime", -1.0f), levelFloatParam("autoclosetime", NAN)}, 0, 0, 0, false},
        {"bounce above 1 is capped", {levelFloatParam("Bounce", 3.0f)}, 0, 0, 255, false},
        {"a float AutoOpen is truncated", {levelFloatParam("AutoOpen", 0.75f)}, 0, 0, 0, false},
        {"a float AutoOpen of 1.5 is on", {levelFloatParam("AutoOpen", 1.5f)}, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        const DoorParams q = paramsOf(c.params);
        EXPECT_EQ(q.openCloseFrames, c.frames) << c.what;
        EXPECT_EQ(q.autoCloseFrames, c.autoClose) << c.what;
        EXPECT_EQ(q.bounce, c.bounce) << c.what;
        EXPECT_EQ(q.autoOpen, c.autoOpen) << c.what;
    }

    // The object's own value counts only where the class allows it.
    EXPECT_EQ(paramsOf({levelIntParam("DoorType", 1, 2)}, {levelIntParam("DoorType", 3)}).type, 3u);
    // The third argument decides whether the object may override the class: with 2 its value of 3
    // replaces the 1, with 0 the class value stands.
    EXPECT_EQ(paramsOf({levelIntParam("DoorType", 1, 0)}, {levelIntParam("DoorType", 3)}).type, 1u);
    // A value the class does not list is ignored even though the object has one, so the type falls
    // back to 0.
    EXPECT_EQ(paramsOf({}, {levelIntParam("DoorType", 3)}).type, 0u);
}

TEST(Doors, OpenAngleAndSlideFollowTheType) {
    // Two nodes make a door with two leaves, whichever meshes they have. The three extents differ
    // so that each slide shows which axis it was taken from.
    Model model;
    model.nodeNames = {"left", "right"};
    model.nodeMeshes = {0, -1};
    model.meshes.resize(1);
    model.meshes[0].extent = {1, 2, 3};
    // Here the mesh hangs on the second node. The slide distance is taken from the first node's
    // mesh, so this door gets none.
    Model noMesh = model;
    noMesh.nodeMeshes = {-1, 0};
    // Index 5 points past the single mesh, and the list is shorter than the node names. Both must
    // end in a zero slide and not in a read outside the arrays.
    Model badIndex = model;
    badIndex.nodeMeshes = {5};

    struct Case {
        std::int32_t type;
        const Model* model;
        float angleSign;
        std::array<float, 3> slide;
    };
    // A slide is twice the mesh extent along one axis: 2 · 1 in x, 2 · 2 in y, 2 · 3 in z, with
    // the sign set by the type. The types that slide get an open angle of 0, and those that turn
    // get no slide, so no door does both. Type 20 does neither.
    const Case cases[] = {
        {0, &model, -1, {}}, {2, &model, -1, {}}, {4, &model, -1, {}}, {18, &model, -1, {}},
        {1, &model, 1, {}},  {3, &model, 1, {}},  {19, &model, 1, {}}, {20, &model, 0, {}},
        {5, &model, 0, {-2, 0, 0}}, {9, &model, 0, {-2, 0, 0}}, {6, &model, 0, {2, 0, 0}},
        {14, &model, 0, {2, 0, 0}}, {7, &model, 0, {0, 4, 0}},  {8, &model, 0, {0, -4, 0}},
        {16, &model, 0, {0, -4, 0}}, {17, &model, 0, {0, 0, 6}}, {17, &noMesh, 0, {}},
        {5, &badIndex, 0, {}},
    };
    for (const Case& c : cases) {
        const DoorParams p = paramsOf({levelIntParam("DoorType", c.type), levelFloatParam("OpenAngle", 60.0f)}, {},
                                      *c.model);
        // 60 degrees is π/3. A sign of 0 in the table also proves that the OpenAngle parameter is
        // dropped for types that do not turn.
        EXPECT_FLOAT_EQ(p.openAngle, c.angleSign * std::numbers::pi_v<float> / 3) << "type " << c.type;
        EXPECT_EQ(p.slide, c.slide) << "type " << c.type;
        EXPECT_TRUE(p.twoLeaves);
    }
}

TEST(Doors, EasingCurves) {
    const double pi = std::numbers::pi;
    // The samples include both ends, where each curve must give exactly shut or fully open, since
    // otherwise a leaf would jump when travel starts or stops. Shapes 0 and 4 are linear and are
    // compared for exact equality.
    for (float x : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        EXPECT_NEAR(doorEase(x, 1), (1 - std::cos(pi * x)) / 2, 1e-6) << x;
        EXPECT_NEAR(doorEase(x, 2), 1 - std::cos(x * pi / 2), 1e-6) << x;
        EXPECT_NEAR(doorEase(x, 3), std::sin(x * pi / 2), 1e-6) << x;
        EXPECT_NEAR(doorEase(x, 5), x * x * (3 - 2.0 * x), 1e-6) << x;
        EXPECT_EQ(doorEase(x, 0), x);
        EXPECT_EQ(doorEase(x, 4), x);
    }
    EXPECT_EQ(doorFrames(1.0f), 30);
    // -0.05 · 30 = -1.5 is cut towards zero to -1; rounding down would give -2.
    EXPECT_EQ(doorFrames(-0.05f), -1);
    // Too large a product is held at the biggest 32-bit integer, because the conversion would
    // otherwise be undefined.
    EXPECT_EQ(doorFrames(1e30f), 2147483647);
    EXPECT_EQ(doorFrames(NAN), 0);
}

TEST(Doors, OpensOverItsTravelTimeAndCloses) {
    // Each sound gets its own number, so an event shows which stage of the movement raised it.
    DoorParams p = travel(30);
    p.openAngle = -std::numbers::pi_v<float> / 2;
    p.openingSound = 1;
    p.openSound = 2;
    p.closingSound = 3;
    p.shutSound = 4;
    DoorState s;
    std::vector<DoorSoundEvent> events;
    // The message leaves the door in state 1 and only sets the target to 2. The change of state
    // waits for the next update.
    doorMessage(s, p, DoorMessage::Open, 0);
    EXPECT_EQ(s.state, 1);
    EXPECT_EQ(s.target, 2);
    doorUpdate(s, p, false, events);  // update 1: starts opening, timer 0 = the sound delay
    EXPECT_EQ(s.state, 2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].stop, 0);
    EXPECT_EQ(events[0].sound, 1);
    int updates = 1;
    // The limit of 100 updates turns a door that never arrives into a failed check instead of a
    // test that hangs.
    while (s.state == 2 && updates < 100) {
        doorUpdate(s, p, false, events);
        ++updates;
        if (s.state == 2) {
            EXPECT_EQ(s.timer, updates - 1);
            const auto pose = doorPose(s, p, {});
            // The leaf has turned the timer's share of the quarter turn (linear easing).
            EXPECT_NEAR(std::atan2(pose[0][8], pose[0][0]), -(s.timer / 30.0) * std::numbers::pi / 2, 1e-5);
        }
    }
    EXPECT_EQ(updates, 32) << "state 3 on the update the timer reaches 31";
    EXPECT_EQ(events.size(), 3u);
    // On arrival the opening sound is stopped first, and then the sound for a fully open door
    // starts.
    EXPECT_EQ(events[1].stop, 1);
    EXPECT_EQ(events[1].sound, 1);
    EXPECT_EQ(events[2].sound, 2);
    const auto open = doorPose(s, p, {});
    EXPECT_NEAR(open[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(open[0][8], -1.0f, 1e-6f) << "a quarter turn";

    // With no auto-close time the door stays open until told.
    for (int i = 0; i < 300; ++i) doorUpdate(s, p, false, events);
    EXPECT_EQ(s.state, 3);
    doorMessage(s, p, DoorMessage::Close, 0);
    events.clear();
    doorUpdate(s, p, false, events);
    EXPECT_EQ(s.state, 4);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sound, 3);
    // The update above entered state 4 with the timer at 0. Thirty more bring it to 30 and the
    // next one passes the end, so closing takes 32 updates, the same as opening.
    for (int i = 0; i < 31; ++i) doorUpdate(s, p, false, events);
    EXPECT_EQ(s.state, 1);
    EXPECT_EQ(s.target, 1);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].stop, 1);
    EXPECT_EQ(events[1].sound, 3);
    EXPECT_EQ(events[2].sound, 4);
}

// Records the timer after each update and compares the whole series with one worked out here, so a
// swing that is one frame too long or too short shows up.
TEST(Doors, BouncesBackAtTheEndOfTravel) {
    DoorParams p = travel(30);
    p.bounce = 127;
    DoorState s;
    std::vector<DoorSoundEvent> events;
    doorMessage(s, p, DoorMessage::Open, 0);
    // This update enters state 2 with the timer at 0 and is left out of the record, which is why
    // the expected series starts at 1.
    doorUpdate(s, p, false, events);
    std::vector<int> timers;
    while (s.state == 2 && timers.size() < 200) {
        doorUpdate(s, p, false, events);
        timers.push_back(s.timer);
        if (s.timer == 29 && s.bounceHold == 7) {
            // The strength is already halved, 127 to 63, by the time the first swing back is set
            // up.
            EXPECT_EQ(s.bounce, 63);
        }
    }
    // Up to 29, back 7, up to 29 again, back 3, ... until the bounce is used up.
    std::vector<int> expected;
    for (int t = 1; t <= 29; ++t) expected.push_back(t);
    // 30 · 127 = 3810, and shifted right by 9 that is 7 frames back. Later swings use the halved
    // strengths: 63 gives 3, 31 gives 1 and 15 gives 0. From there on the halving adds no entries
    // to the series.
    int hold = (30 * 127) >> 9;
    int bounce = 127 >> 1;
    int t = 29;
    while (true) {
        for (int i = 0; i < hold; ++i) expected.push_back(--t);
        while (t < 29) expected.push_back(++t);
        // The check comes after the swing, so a strength that has reached 0 still gets its last
        // pass, with a hold of 0 frames, before the door may go on to 30.
        if (bounce == 0) break;
        hold = (30 * bounce) >> 9;
        bounce >>= 1;
    }
    expected.push_back(30);
    expected.push_back(0);  // 31: open, wait counter 0
    EXPECT_EQ(timers, expected);
    EXPECT_EQ(s.state, 3);
}

TEST(Doors, AutoOpenAutoCloseAndTurningRound) {
    DoorParams p = travel(10);
    p.autoOpen = true;
    p.autoCloseFrames = 5;
    p.openingSound = 9;
    DoorState s;
    std::vector<DoorSoundEvent> events;
    doorUpdate(s, p, false, events);
    EXPECT_EQ(s.state, 1) << "nobody in the zone";
    doorUpdate(s, p, true, events);
    EXPECT_EQ(s.state, 2);
    EXPECT_EQ(s.target, 2);
    // Starting from timer 0, ten updates reach the travel time of 10 and the eleventh opens the
    // door and resets the timer for the wait.
    for (int i = 0; i < 11; ++i) doorUpdate(s, p, true, events);
    EXPECT_EQ(s.state, 3);
    // In the zone the wait stays at 1; out of it the door closes after 5 updates.
    for (int i = 0; i < 20; ++i) doorUpdate(s, p, true, events);
    EXPECT_EQ(s.state, 3);
    EXPECT_EQ(s.timer, 1);
    // The wait stood at 1, so three updates outside the zone bring it to 4. The fourth reaches
    // autoCloseFrames, 5, and closing begins.
    for (int i = 0; i < 3; ++i) doorUpdate(s, p, false, events);
    EXPECT_EQ(s.state, 3);
    doorUpdate(s, p, false, events);
    EXPECT_EQ(s.state, 4);
    for (int i = 0; i < 4; ++i) doorUpdate(s, p, false, events);
    EXPECT_EQ(s.timer, 4);
    // Stepping back in turns the door round from where it is.
    events.clear();
    // The timer was 4 and counts as 5 on this update, then is mirrored within the travel time.
    // Without the mirroring the leaf would jump, because opening measures the timer from shut and
    // closing measures it from open.
    doorUpdate(s, p, true, events);
    EXPECT_EQ(s.state, 2);
    EXPECT_EQ(s.timer, 5) << "10 - 5";
    EXPECT_TRUE(events.empty()) << "the sound delay 0 does not match the reversed timer";
    // A delay matching the reversed timer starts the opening sound.
    DoorState r;
    r.state = r.target = 4;
    r.timer = 4;
    // The mirrored timer is 10 - 5 = 5 again, and this time it equals the delay, so the sound
    // starts although opening did not begin at 0.
    p.openSoundDelay = 5;
    doorUpdate(r, p, true, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sound, 9);
}

TEST(Doors, Messages) {
    EXPECT_EQ(doorMessageFor(8), DoorMessage::CloseNow);
    // Four codes stand for door messages. Any other must come back empty, so that a signal meant
    // for something else does not move a door.
    EXPECT_EQ(doorMessageFor(255), DoorMessage::Open);
    EXPECT_EQ(doorMessageFor(254), DoorMessage::Close);
    EXPECT_EQ(doorMessageFor(54), DoorMessage::OpenNow);
    EXPECT_FALSE(doorMessageFor(53).has_value());
    EXPECT_FALSE(doorMessageFor(10).has_value());

    const DoorParams p = travel(20);
    struct Case {
        const char* what;
        DoorState before;
        DoorMessage message;
        float fraction;
        DoorState after;
    };
    // Travel is 20 frames, so a fraction of 0.25 puts the timer at 5. The rows hold the complete
    // state before and after, which also catches a message that changes a field it should leave
    // alone.
    const Case cases[] = {
        {"open an opening door: nothing", {2, 2, 7, 0, 0, false, 0}, DoorMessage::Open, 0, {2, 2, 7, 0, 0, false, 0}},
        {"open an open door: the wait starts again", {3, 3, 4, 0, 0, false, 0}, DoorMessage::Open, 0,
         {3, 3, 0, 0, 0, false, 0}},
        {"open a closing door", {4, 4, 7, 0, 0, false, 0}, DoorMessage::Open, 0, {4, 2, 7, 0, 0, false, 0}},
        {"close a closed door: nothing", {1, 1, 0, 0, 0, false, 0}, DoorMessage::Close, 0, {1, 1, 0, 0, 0, false, 0}},
        {"close an opening door", {2, 2, 7, 0, 0, false, 0}, DoorMessage::Close, 0, {2, 4, 7, 0, 0, false, 0}},
        {"close at once", {3, 3, 7, 5, 0, false, 0}, DoorMessage::CloseNow, 0, {1, 1, 7, 5, 0, false, 0}},
        {"open at once", {1, 1, 0, 0, 0, false, 0}, DoorMessage::OpenNow, 0, {3, 3, 20, 0, 0, false, 0}},
        {"hold at a quarter", {1, 1, 0, 0, 0, false, 0}, DoorMessage::SetFraction, 0.25f, {1, 2, 5, 0, 0, true, 0.25f}},
        {"release to shut", {2, 2, 5, 0, 0, true, 0.25f}, DoorMessage::SetFraction, 0, {2, 4, 5, 0, 0, false, 0.25f}},
        {"release to open", {2, 2, 5, 0, 0, true, 0.5f}, DoorMessage::SetFraction, 1, {2, 2, 10, 0, 0, false, 0.5f}},
        {"a fraction of 0 without a hold holds", {1, 1, 0, 0, 0, false, 0}, DoorMessage::SetFraction, 0,
         {1, 2, 0, 0, 0, true, 0}},
        {"a fraction beyond the range is held to the counter's range", {1, 1, 0, 0, 0, false, 0},
         DoorMessage::SetFraction, 1e9f, {1, 2, 255, 0, 0, true, 1e9f}},
        {"a negative fraction gives 0", {1, 1, 0, 0, 0, false, 0}, DoorMessage::SetFraction, -3, {1, 2, 0, 0, 0, true, -3}},
    };
    // A released hold takes its timer from the stored fraction: "release to open" goes from 5 to
    // 0.5 · 20 = 10. The fraction is stored as received, even when the timer is limited, so 1e9
    // stays 1e9 while the timer stops at 255.
    for (const Case& c : cases) {
        DoorState s = c.before;
        doorMessage(s, p, c.message, c.fraction);
        EXPECT_EQ(s.state, c.after.state) << c.what;
        EXPECT_EQ(s.target, c.after.target) << c.what;
        EXPECT_EQ(s.timer, c.after.timer) << c.what;
        EXPECT_EQ(s.bounce, c.after.bounce) << c.what;
        EXPECT_EQ(s.partial, c.after.partial) << c.what;
        EXPECT_EQ(s.fraction, c.after.fraction) << c.what;
    }

    // A held door keeps its place while opening.
    DoorState held;
    std::vector<DoorSoundEvent> events;
    // The message has already set the timer to 0.5 · 20 = 10, but the door is still in state 1,
    // and entering state 2 starts the timer from 0 again.
    doorMessage(held, p, DoorMessage::SetFraction, 0.5f);
    doorUpdate(held, p, false, events);
    doorUpdate(held, p, false, events);
    doorUpdate(held, p, false, events);
    EXPECT_EQ(held.state, 2);
    EXPECT_EQ(held.timer, 0) << "entering opening from closed starts at 0, then holds";
}

TEST(Doors, LongAndZeroTravelTimesStillFinish) {
    // 255 travel updates: the 8-bit counter must not wrap round to 0 and travel forever.
    DoorParams slow = travel(255);
    DoorState s;
    std::vector<DoorSoundEvent> events;
    doorMessage(s, slow, DoorMessage::Open, 0);
    int updates = 0;
    while (s.state != 3 && updates < 1000) {
        doorUpdate(s, slow, false, events);
        ++updates;
    }
    // One update to start, 255 of travel and one that steps past the end. That last step needs a
    // value of 256, which does not fit in the 8-bit timer.
    EXPECT_EQ(updates, 257);
    doorMessage(s, slow, DoorMessage::Close, 0);
    updates = 0;
    while (s.state != 1 && updates < 1000) {
        doorUpdate(s, slow, false, events);
        ++updates;
    }
    EXPECT_EQ(updates, 257);

    // No travel time: one update of travel, posed fully open or shut, never 0 / 0.
    DoorParams instant = travel(0);
    instant.openAngle = 1.0f;
    // A curved shape would carry a NaN share through its cosine into the matrix, so the zero
    // travel time has to be handled before easing.
    instant.lerpShape = 1;
    DoorState d;
    doorMessage(d, instant, DoorMessage::Open, 0);
    doorUpdate(d, instant, false, events);
    ASSERT_EQ(d.state, 2);
    auto pose = doorPose(d, instant, {});
    EXPECT_FLOAT_EQ(pose[0][0], std::cos(1.0f));
    doorUpdate(d, instant, false, events);
    EXPECT_EQ(d.state, 3);
    doorMessage(d, instant, DoorMessage::Close, 0);
    doorUpdate(d, instant, false, events);
    ASSERT_EQ(d.state, 4);
    pose = doorPose(d, instant, {});
    EXPECT_FLOAT_EQ(pose[0][0], 1.0f);
    EXPECT_FALSE(std::isnan(pose[0][8]));
    doorUpdate(d, instant, false, events);
    EXPECT_EQ(d.state, 1);
    d.state = d.target = 0;
    EXPECT_FLOAT_EQ(doorPose(d, instant, {})[0][0], std::cos(1.0f)) << "state 0 poses open";
}

TEST(Doors, PosesLeaves) {
    using namespace vorel::testsupport;
    DoorParams p = travel(20);
    p.openAngle = -1.2f;
    p.twoLeaves = true;
    DoorState s;
    s.state = s.target = 2;
    s.timer = 5;
    // The two hinges differ in each coordinate, so using the wrong pivot for a leaf changes the
    // result.
    const std::array<std::array<float, 3>, 2> pivots{{{1, 0, 2}, {-3, 0.5f, 4}}};
    const auto leaves = doorPose(s, p, pivots);
    // Builds the expected matrix independently: move the hinge to the origin, turn about y, move
    // back. The rightmost factor acts first, so swapping the two shifts would make the leaf swing
    // about the wrong point.
    const auto hingeOracle = [](double angle, const std::array<float, 3>& pv) {
        const Rows3 identity3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        return product(product(affine(identity3, {pv[0], pv[1], pv[2]}), affine(rotationY(angle))),
                       affine(identity3, {-pv[0], -pv[1], -pv[2]}));
    };
    // Timer 5 of 20 is a quarter of the way. The second leaf turns by the opposite angle, so that
    // the two part like double doors.
    const double angle = 0.25 * -1.2;
    EXPECT_LT(largestDifference(rowsOf(leaves[0]), hingeOracle(angle, pivots[0])), 1e-6);
    EXPECT_LT(largestDifference(rowsOf(leaves[1]), hingeOracle(-angle, pivots[1])), 1e-6);

    // Closing from the same timer: the rest of the way from full.
    s.state = s.target = 4;
    // A quarter of the closing is done, which leaves -1.2 + 0.3 = -0.9 of the turn.
    EXPECT_LT(largestDifference(rowsOf(doorPose(s, p, pivots)[0]), hingeOracle(-1.2 - 0.25 * -1.2, pivots[0])), 1e-6);

    // A closed door is at rest; types that do not move stay at rest.
    const auto rest = columnMajor(affine({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
    s.state = s.target = 1;
    EXPECT_EQ(doorPose(s, p, pivots)[0], rest);
    s.state = s.target = 3;
    // The open angle is still -1.2 and the state is open, so it is the type alone that keeps the
    // leaf at rest.
    p.type = 3;
    EXPECT_EQ(doorPose(s, p, pivots)[0], rest);

    // Sliding: the second leaf mirrors the first, or rests with one leaf.
    p.type = 17;
    p.slide = {0, 0, 6};
    s.state = s.target = 2;
    // Half of the travel gives half of the slide: 6 · 0.5 = 3 in z. Elements 12 to 14 of a
    // column-major matrix hold the shift, so z is element 14 and y is element 13.
    s.timer = 10;
    auto slid = doorPose(s, p, pivots);
    EXPECT_FLOAT_EQ(slid[0][14], 3.0f);
    EXPECT_FLOAT_EQ(slid[1][14], -3.0f);
    p.twoLeaves = false;
    p.type = 7;
    p.slide = {0, 4, 0};
    slid = doorPose(s, p, pivots);
    EXPECT_FLOAT_EQ(slid[0][13], 2.0f);
    EXPECT_EQ(slid[1], rest);
}

TEST(Doors, ZoneReachesFourUnitsInFrontAndAQuarterAboveAndBelow) {
    DoorParams p;
    p.zoneCentre = {0, 1, 0};
    // The reach in local z is 0.5 + 4 = 4.5 on both sides. In y the box spans 0 to 2 and grows by
    // 0.25 at each end, and in x it is not widened, so 2.01 is already outside.
    p.zoneHalfSize = {2, 1, 0.5f};
    // The door turned a quarter round about y and moved to (10, 0, 5).
    using namespace vorel::testsupport;
    const auto matrix = columnMajor(affine(rotationY(std::numbers::pi / 2), {10, 0, 5}));
    // Local axis z points along world x after the turn, so local (x, y, z) = (-dz, dy, dx).
    struct Case {
        std::array<float, 3> local;
        bool inside;
    };
    const Case cases[] = {
        {{0, 1, 4.5f}, true},      {{0, 1, 4.52f}, false},   {{0, 1, -4.5f}, true}, {{2, 1, 0}, true},
        {{2.01f, 1, 0}, false},    {{0, 2.25f, 0}, true},    {{0, -0.25f, 0}, true}, {{0, 2.27f, 0}, false},
        {{0, -0.27f, 0}, false},
    };
    for (const Case& c : cases) {
        // Undoes the turn by hand to place each local point in the world, so the zone check has to
        // apply the inverse of the door's matrix to find it again.
        const std::array<float, 3> world{10 + c.local[2], c.local[1], 5 - c.local[0]};
        EXPECT_EQ(doorZoneContains(matrix, world, p), c.inside) << c.local[0] << "," << c.local[1] << "," << c.local[2];
    }
}

}  // namespace
