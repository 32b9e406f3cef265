/*
 * Steps a CameraRig through fixed-length updates and checks the state it leaves behind. The rig
 * keeps a stack of weighted entries, newest at the front, and blends their poses by weight; the
 * eye and look ramps then set how far the shown pose moves towards that blend. Entries arrive
 * because the subject walks into a bound, because a director request was queued before the update,
 * or through a direct push. The tests that update a rig reset it first, so that the filters have a
 * pose to start from. The ramp and the mode manager are also tested on their own.
 */
#include "runtime/player/camera_rig.hpp"

#include "tests/support/config_writer.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vorel::assets::Level;
using vorel::runtime::CameraManagerModes;
using vorel::runtime::CameraMode;
using vorel::runtime::CameraRecordSet;
using vorel::runtime::CameraRig;
using vorel::runtime::DirectorRequest;
using vorel::runtime::fadeCurve;
using vorel::runtime::FollowCameraInput;
using vorel::runtime::RecordPose;
using vorel::testsupport::cameraFollowEntry;
using vorel::testsupport::cameraFollowText;
using vorel::testsupport::levelBound;
using Vec3 = std::array<float, 3>;

// Weights and step counts below depend on this length: a half second fade takes exactly 15
// updates.
constexpr float kStep = 1.0f / 30;

// Fields other than the time step and position keep their defaults, so a test that wants turning
// must set it on the returned value.
FollowCameraInput at(Vec3 position, float dt = kStep) {
    FollowCameraInput in;
    in.dt = dt;
    in.position = position;
    return in;
}

// A tolerance of 0 asks for exact equality, which the tests use where a pose must be held or
// copied rather than recomputed or filtered.
void expectNear(const Vec3& got, const Vec3& want, float tolerance = 1e-4f) {
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], want[a], tolerance) << "axis " << a;
}

// Camera1: a box around (0, 0, 20) with a fixed eye above it looking at the subject, a half
// second fade and filters 0 (factor 0.3). Camera2Blocker: a box around (0, 0, -40).
Level recordLevel() {
    Level level;
    level.bounds = {levelBound("Camera1", {0, 0, 20}, {5, 5, 5}), levelBound("Camera2Blocker", {0, 0, -40}, {5, 5, 5})};
    return level;
}

// Only Camera1 gets an entry. The blocker is known to the rig from its bound in the level alone,
// and still takes effect in the blocker test.
std::string recordText() {
    return cameraFollowText({cameraFollowEntry(
        "Bound", "Camera1", {{"Type", "7"}, {"Location", "0,10,20"}, {"FOV", "50"}, {"BlendTime", "0.5"}, {"3DOffset", "6"}})});
}

TEST(CameraRig, ResetWithoutRecordsFollowsAndStandsStill) {
    CameraRig rig(Level{}, "");
    rig.reset({0, 0, 0}, 0, 0);
    expectNear(rig.pose.eye, {0, 3.9f, -10});
    expectNear(rig.pose.target, {0, 2.2f, 0});
    EXPECT_EQ(rig.pose.fieldOfView, 40);
    EXPECT_EQ(vorel::runtime::poseYaw(rig.pose), 0);
    // The eye is 1.7 above the target and 10 behind it, so the pitch is -atan(1.7 / 10) =
    // -0.16839; looking down is negative.
    EXPECT_NEAR(vorel::runtime::posePitch(rig.pose), -0.16839, 1e-5);
    // The pose's 40 degrees is the horizontal angle, and this is the vertical one in radians at a
    // 4:3 aspect: 2 x atan(0.75 x tan 20°) = 0.53297.
    EXPECT_NEAR(rig.verticalFieldOfView(), 0.53297, 1e-5);
    ASSERT_EQ(rig.entries.size(), 1u);
    EXPECT_EQ(rig.entries[0].kind, CameraRig::kFollowEntry);
    // A ramp value of 1 means no smoothing: the shown eye goes the whole way to the blended one.
    EXPECT_EQ(rig.eyeRamp.value, 1);

    const RecordPose before = rig.pose;
    // The reset pose has to be a resting point of the follow camera, so a second of updates with
    // an unmoved subject must not make it drift.
    for (int i = 0; i < 30; ++i) rig.update(at({0, 0, 0}));
    expectNear(rig.pose.eye, before.eye, 1e-5f);
    expectNear(rig.pose.target, before.target, 1e-5f);
    EXPECT_EQ(rig.entries.size(), 1u);
}

TEST(CameraRig, RecordsFadeInWithTheirFiltersAndTheFollowCameraTakesBackOver) {
    CameraRig rig(recordLevel(), recordText());
    rig.reset({0, 0, 0}, 0, 0);
    const Vec3 inside{0, 0, 20};
    RecordPose before = rig.pose;
    rig.update(at(inside));
    ASSERT_EQ(rig.entries.size(), 2u);
    EXPECT_EQ(rig.entries[0].kind, CameraRig::kRecordsEntry);
    EXPECT_EQ(rig.entries[0].set, (CameraRecordSet{{0}, {1}}));
    // The rate is the inverse of the blend time, 1 / 0.5 s = 2 per second, so one update advances
    // the fade by 2/30.
    EXPECT_FLOAT_EQ(rig.entries[0].rate, 2);
    EXPECT_FLOAT_EQ(rig.eyeRamp.value, 0.3f);
    EXPECT_FLOAT_EQ(rig.lookRamp.value, 0.3f);
    // The record's pose: eye (0, 10, 20), target the subject, 50 degrees, depth 6.
    const float w = fadeCurve(2 * kStep);
    EXPECT_FLOAT_EQ(rig.entries[0].weight, w);
    // The older entry gets what the newer one leaves, which keeps the sum of the weights at 1
    // during a fade.
    EXPECT_FLOAT_EQ(rig.entries[1].weight, 1 - w);
    for (int a = 0; a < 3; ++a) {
        const float record = Vec3{0, 10, 20}[a];
        const float blended = w * record + (1 - w) * rig.follow.outEye[a];
        // Two stages are checked together: the entries are blended by weight, then the eye moves
        // 0.3 of the way from its previous place to that blend.
        EXPECT_NEAR(rig.pose.eye[a], before.eye[a] + (blended - before.eye[a]) * 0.3f, 1e-4f) << a;
    }
    // The field of view follows the weights directly; the 0.3 filter does not slow it.
    EXPECT_NEAR(rig.pose.fieldOfView, w * 50 + (1 - w) * 40, 1e-4f);

    for (int i = 0; i < 14; ++i) rig.update(at(inside));  // half a second in all
    ASSERT_EQ(rig.entries.size(), 1u);  // the follow entry faded to nothing and left
    EXPECT_EQ(rig.entries[0].weight, 1);
    // The fade is over but the filter still trails. Each update leaves 0.7 of the remaining
    // distance, so 60 of them shrink it to a negligible amount.
    for (int i = 0; i < 60; ++i) rig.update(at(inside));
    expectNear(rig.pose.eye, {0, 10, 20}, 1e-3f);
    expectNear(rig.pose.target, inside, 1e-3f);
    EXPECT_FLOAT_EQ(rig.pose.fieldOfView, 50);

    // Stepping out: the follow camera takes over, keeping the record's eye (it is near), and
    // fades in over half a second with the ramps easing back to 1.
    rig.update(at({0, 0, 12}));
    ASSERT_EQ(rig.entries.size(), 2u);
    EXPECT_EQ(rig.entries[0].kind, CameraRig::kFollowEntry);
    // The follow camera has no blend time of its own here; it comes back at the rate of the record
    // being left.
    EXPECT_FLOAT_EQ(rig.entries[0].rate, 2);
    EXPECT_TRUE(rig.eyeRamp.active);
    EXPECT_FLOAT_EQ(rig.eyeRamp.target, 1);
    EXPECT_FLOAT_EQ(rig.eyeRamp.rate, 0.1f);
    // The ramp starts at 0.3 and closes a tenth of its gap per update, so 0.7 x 0.9^n drops below
    // 0.0001 at about n = 85. Running 200 updates leaves ample room for it to end and for the eye
    // to settle.
    for (int i = 0; i < 200; ++i) rig.update(at({0, 0, 12}));
    EXPECT_EQ(rig.entries.size(), 1u);
    EXPECT_FALSE(rig.eyeRamp.active);
    // Exact equality holds because a finishing ramp is set to its target instead of stopping just
    // short of it.
    EXPECT_EQ(rig.eyeRamp.value, 1);
    expectNear(rig.pose.eye, rig.follow.outEye, 1e-4f);
}

TEST(CameraRig, TurnInputsDoNotReachTheFollowCameraBehindARecord) {
    // Two rigs walk into Camera1 the same way; one holds the stick and shoulders turned.
    CameraRig still(recordLevel(), recordText());
    CameraRig turning(recordLevel(), recordText());
    for (CameraRig* rig : {&still, &turning}) rig->reset({0, 0, 14}, 0, 0);  // just outside
    FollowCameraInput in = at({0, 0, 16});
    still.update(in);
    in.stickTurn = 1;
    in.shoulderTurn = 1;
    turning.update(in);
    ASSERT_EQ(turning.entries.size(), 2u);
    ASSERT_EQ(turning.entries[0].kind, CameraRig::kRecordsEntry);
    // The turn is already ignored in the very update that pushes the record, so the two follow
    // cameras must match to the last bit.
    expectNear(turning.follow.outEye, still.follow.outEye, 0);

    // Back outside, the follow camera is newest again and turns.
    in.position = {0, 0, 10};
    still.update(at({0, 0, 10}));
    // The stick and shoulder values are still 1 in this input, as only its position was changed.
    turning.update(in);
    ASSERT_EQ(turning.entries[0].kind, CameraRig::kFollowEntry);
    EXPECT_GT(std::fabs(turning.follow.outEye[0] - still.follow.outEye[0]), 0.01f);
}

TEST(CameraRig, ABlockerHoldsThePreviousOutput) {
    CameraRig rig(recordLevel(), recordText());
    rig.reset({0, 0, -30}, 0, 0);
    // 40 updates outlast any fade from the follow entry, so the held pose is compared with a
    // single entry on the stack.
    for (int i = 0; i < 40; ++i) rig.update(at({0, 0, -38}));
    ASSERT_EQ(rig.entries.size(), 1u);
    ASSERT_EQ(rig.entries[0].kind, CameraRig::kRecordsEntry);
    const RecordPose held = rig.pose;
    // The subject slides from x = 0 to 2.25, staying inside the blocker's box; a camera that still
    // tracked it would move.
    for (int i = 0; i < 10; ++i) rig.update(at({1.0f * static_cast<float>(i) / 4, 0, -38}));
    expectNear(rig.pose.eye, held.eye, 0);
    expectNear(rig.pose.target, held.target, 0);
}

TEST(CameraRig, DirectorShotsEnterAtOnceAndLeaveOneUpdateLater) {
    CameraRig rig(Level{}, "");
    rig.reset({0, 0, 0}, 0, 0);
    RecordPose shot;
    shot.eye = {5, 5, 5};
    shot.target = {0, 1, 0};
    shot.fieldOfView = 43;
    shot.depthOffset = 8;

    // A request holds its kind (0 begins a shot, 1 ends it), a blend time in seconds and whether
    // to cut. Both are queued together, yet the next update applies just the begin and defers the
    // end, so the shot is shown for at least one update.
    rig.setDirector(shot, {{0, 1.6f, false}, {1, 1.6f, true}});
    rig.update(at({0, 0, 0}));
    ASSERT_EQ(rig.entries.size(), 2u);
    EXPECT_EQ(rig.entries[0].kind, CameraRig::kDirectorEntry);
    EXPECT_FLOAT_EQ(rig.entries[0].rate, 1 / 1.6f);
    EXPECT_FLOAT_EQ(rig.entries[0].weight, fadeCurve(kStep / 1.6f));
    EXPECT_EQ(rig.follow.storedHeading, 0);
    EXPECT_EQ(rig.deferredRequests.size(), 1u);

    // An empty request list does not cancel the end deferred by the previous update.
    rig.setDirector(shot, {});
    rig.update(at({0, 0, 0}));
    // The end arrives now, with a cut: the follow camera stands alone.
    ASSERT_EQ(rig.entries.size(), 1u);
    EXPECT_EQ(rig.entries[0].kind, CameraRig::kFollowEntry);
    EXPECT_EQ(rig.entries[0].weight, 1);
    EXPECT_TRUE(rig.deferredRequests.empty());

    // A cut begin clears the stack and shows the shot as it is.
    rig.setDirector(shot, {{0, 0, true}});
    rig.update(at({0, 0, 0}));
    ASSERT_EQ(rig.entries.size(), 1u);
    EXPECT_EQ(rig.entries[0].weight, 1);
    // The exact match shows that a cut skips the filters as well as the fade.
    expectNear(rig.pose.eye, shot.eye, 0);
    EXPECT_EQ(rig.pose.depthOffset, 8);
    // So does a begin with a zero blend time.
    rig.setDirector(shot, {{0, 0, false}});
    rig.update(at({0, 0, 0}));
    EXPECT_EQ(rig.entries.size(), 1u);
}

TEST(CameraRig, TheStackHoldsFourEntriesMergingTheTwoOldest) {
    CameraRig rig(Level{}, "");
    // Removes whatever the constructor put on the stack, so that the four pushes below are its
    // whole content.
    rig.entries.clear();
    const float weights[] = {0.1f, 0.3f, 0.2f, 0.4f};  // oldest first
    for (int i = 0; i < 4; ++i) {
        CameraRig::Entry e;
        e.kind = CameraRig::kDirectorEntry;
        e.weight = weights[i];
        e.pose.eye = {static_cast<float>(i), 0, 0};
        e.pose.fieldOfView = 40 + static_cast<float>(i);
        rig.push(e, false);
    }
    ASSERT_EQ(rig.entries.size(), 4u);
    CameraRig::Entry fifth;
    fifth.weight = 1;
    // A push onto a full stack first folds the two entries at the back, weights 0.1 and 0.3, into
    // one, which makes room without dropping their share of the picture.
    rig.push(fifth, false);
    ASSERT_EQ(rig.entries.size(), 4u);
    const CameraRig::Entry& merged = rig.entries.back();
    EXPECT_TRUE(merged.frozen);
    EXPECT_FLOAT_EQ(merged.weight, 0.4f);
    // (0.1 x 0 + 0.3 x 1) / 0.4, and the fields of view alike.
    EXPECT_FLOAT_EQ(merged.pose.eye[0], 0.75f);
    EXPECT_FLOAT_EQ(merged.pose.fieldOfView, 40.75f);
    // Pushing does not rescale the others: the new entry keeps its 1 while the merged one keeps
    // 0.4.
    EXPECT_EQ(rig.entries.front().weight, 1);

    rig.push(fifth, true);
    EXPECT_EQ(rig.entries.size(), 1u);
}

TEST(CameraRig, AnEmptyRecordChangeUnderTheFollowCameraPushesNothing) {
    CameraRig rig(recordLevel(), recordText());
    rig.reset({0, 0, 0}, 0, 0);
    // The selector is put by hand into the state of an active record, although the stack holds
    // just the follow entry. At the origin the subject is outside both boxes, so the update sees
    // the set become empty; with the follow camera already newest there is nothing to hand back
    // to.
    rig.selector.current = {{0}, {1}};
    rig.selector.pushed = {{0}, {1}};
    rig.selector.change = 2;
    rig.update(at({0, 0, 0}));
    EXPECT_EQ(rig.selector.change, 1);
    EXPECT_TRUE(rig.selector.changed);
    EXPECT_EQ(rig.entries.size(), 1u);
}

TEST(CameraRig, FilterRampsAndFactors) {
    EXPECT_FLOAT_EQ(vorel::runtime::poseFilterFactor(0), 0.3f);
    // These follow (1 - n / 50)²: for 32 that is 0.36² = 0.1296, and for 50 it is 0. For 0 the
    // formula would give 1, but the factor is 0.3.
    EXPECT_FLOAT_EQ(vorel::runtime::poseFilterFactor(32), 0.1296f);
    EXPECT_FLOAT_EQ(vorel::runtime::poseFilterFactor(28), 0.1936f);
    EXPECT_FLOAT_EQ(vorel::runtime::poseFilterFactor(50), 0);

    vorel::runtime::FilterRamp ramp;
    // A rate of 1 closes the whole gap at once, so the ramp takes the value without becoming
    // active.
    ramp.set(0.5f, 1);
    EXPECT_EQ(ramp.value, 0.5f);
    EXPECT_FALSE(ramp.active);
    ramp.set(1, 0.5f);
    EXPECT_TRUE(ramp.active);
    double expected = 0.5;
    int steps = 0;
    while (ramp.active && steps < 100) {
        ramp.step();
        expected += (1 - expected) * 0.5;
        ++steps;
        // The last step is left out of the comparison because it snaps to the target, while the
        // expected value is still about 0.00006 short of it.
        if (ramp.active) {
            EXPECT_NEAR(ramp.value, expected, 1e-6) << steps;
        }
    }
    EXPECT_EQ(ramp.value, 1);
    EXPECT_EQ(steps, 13);  // 0.5 x 0.5^n first at or below 0.0001 for n = 13
}

TEST(CameraManagerModes, BulletTimeCallsAndModeChanges) {
    EXPECT_EQ(vorel::runtime::bulletTimeRequestedMode(1), CameraMode::gameplay);
    EXPECT_EQ(vorel::runtime::bulletTimeRequestedMode(2), CameraMode::rotFixedPreset);
    // Numbers other than 1 and 2 yield no mode at all, which a caller can tell apart from a
    // request for gameplay.
    EXPECT_FALSE(vorel::runtime::bulletTimeRequestedMode(0).has_value());
    EXPECT_FALSE(vorel::runtime::bulletTimeRequestedMode(3).has_value());
    EXPECT_STREQ(vorel::runtime::cameraModeName(CameraMode::rotFixedPreset), "rot fixed preset");
    EXPECT_STREQ(vorel::runtime::cameraModeName(CameraMode::gameplay), "gameplay");
    EXPECT_STREQ(vorel::runtime::cameraModeName(static_cast<CameraMode>(7)), "gameplay");

    CameraManagerModes modes;
    EXPECT_FALSE(modes.update().changed);
    modes.requested = CameraMode::rotFixedPreset;
    const CameraManagerModes::Change change = modes.update();
    EXPECT_TRUE(change.changed);
    EXPECT_EQ(change.from, CameraMode::gameplay);
    EXPECT_EQ(change.to, CameraMode::rotFixedPreset);
    EXPECT_EQ(modes.previous, CameraMode::gameplay);
    // A request is reported as a change once; the update that reports it also makes it the current
    // mode.
    EXPECT_FALSE(modes.update().changed);
}

}  // namespace
