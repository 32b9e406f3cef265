/*
 * Follows camera records from level bounds to a finished camera pose. CameraRecords turns the
 * bounds whose names qualify into records and applies the settings of a config text;
 * queryCameraRecords then returns the records around a point with weights that add up to 1, and
 * evaluateRecordPose blends them into an eye, a target and a field of view. CameraRecordSelector
 * repeats the query as the point moves and reports when the set really changes. Sets refer to
 * records by index, and index -1 with weight 1 means that no record applies.
 */
#include "runtime/player/camera_records.hpp"

#include "assets/config_text.hpp"
#include "tests/support/config_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using vorel::assets::Level;
using vorel::runtime::CameraRecords;
using vorel::runtime::CameraRecordSelector;
using vorel::runtime::CameraRecordSet;
using vorel::runtime::RecordPose;
using vorel::testsupport::cameraFollowEntry;
using vorel::testsupport::cameraFollowText;
using vorel::testsupport::levelBound;
using Vec3 = std::array<float, 3>;

std::vector<std::string> names(const CameraRecords& records) {
    std::vector<std::string> out;
    for (const auto& r : records.records) out.push_back(r.name);
    return out;
}

// The no-record set still has one entry with weight 1, so it is not the same as an empty set; the
// pose and blocker tests treat the two as separate inputs.
CameraRecordSet noRecord() { return {{-1}, {1}}; }

TEST(CameraRecords, OnlyCameraBoundsWithoutLookAtMakeRecords) {
    Level level;
    level.bounds = {levelBound("Camera1", {1, 2, 3}, {4, 5, 6}),
                    levelBound("CameraLookAt1", {0, 0, 0}, {1, 1, 1}),
                    levelBound("camera2", {0, 0, 0}, {1, 1, 1}),  // the prefix's case counts
                    levelBound("Trigger", {0, 0, 0}, {1, 1, 1}),
                    levelBound("CameraBallFocus", {0, 0, 0}, {2, 7, 8}, 2, 3),
                    levelBound("CameraPipe", {0, 0, 0}, {2, 7, 8}, 4),
                    levelBound("CameraTallPipeBlocker", {0, 0, 0}, {2, 7, 8}, 6)};
    // A bound whose flag is 0 still makes a record, but one that starts disabled, as checked at
    // the end for the blocker.
    level.bounds[6].flag = 0;
    const CameraRecords records(level, "");
    EXPECT_EQ(names(records),
              (std::vector<std::string>{"Camera1", "CameraBallFocus", "CameraPipe", "CameraTallPipeBlocker"}));
    const auto& box = records.records[0];
    // boundIndex is the position in level.bounds and not in the record list. The two drift apart
    // as soon as a bound is skipped: record 1 below comes from bound 4.
    EXPECT_EQ(box.boundIndex, 0);
    EXPECT_EQ(box.offset, (Vec3{1, 2, 3}));
    EXPECT_EQ(box.halfExtents, (Vec3{4, 5, 6}));
    EXPECT_FALSE(box.hasTransform);
    EXPECT_TRUE(box.enabled);
    // The config text is empty, so this value and the ones after it are the defaults of a record
    // without a block of its own.
    EXPECT_EQ(box.fieldOfView, 43);
    EXPECT_EQ(box.eyeFilter, 32);
    EXPECT_EQ(box.lookFilter, 28);
    EXPECT_FLOAT_EQ(box.fadeSeconds, 0.85f);
    EXPECT_EQ(box.depthOffset, 5);
    EXPECT_EQ(box.flags, 0);
    const auto& ball = records.records[1];
    EXPECT_TRUE(ball.focus);
    EXPECT_EQ(ball.boundIndex, 4);
    EXPECT_EQ(ball.weightReach, 3);
    EXPECT_EQ(ball.halfExtents, (Vec3{2, 2, 2}));  // sphere and cylinder 4 take the radius
    EXPECT_EQ(records.records[2].halfExtents, (Vec3{2, 2, 2}));
    // Shape 6 keeps all three extents; the radius is not copied over them.
    EXPECT_EQ(records.records[3].halfExtents, (Vec3{2, 7, 8}));
    EXPECT_TRUE(records.records[3].blocker);
    EXPECT_FALSE(records.records[3].enabled);

    // Without camera bounds every query is the no-record set.
    Level bare;
    bare.bounds = {levelBound("Trigger", {0, 0, 0}, {9, 9, 9})};
    const CameraRecords none(bare, "");
    EXPECT_TRUE(none.records.empty());
    EXPECT_EQ(vorel::runtime::queryCameraRecords(none, {0, 0, 0}), noRecord());
}

TEST(CameraRecords, TransformedBoundsAddTheirPositionToTheTranslation) {
    Level level;
    std::array<float, 16> m{};
    // An identity rotation, so any change in the centre comes from adding positions alone.
    m[0] = m[5] = m[10] = m[15] = 1;
    m[12] = 10;
    m[13] = 20;
    m[14] = 30;
    level.boundMatrices = {m};
    level.bounds = {levelBound("CameraA", {1, 2, 3}, {2, 7, 8}, 2), levelBound("CameraB", {1, 2, 3}, {2, 7, 8}, 2)};
    level.bounds[0].matrixIndex = 0;
    level.bounds[1].matrixIndex = 1;  // past the list: no transform
    const CameraRecords records(level, "");
    const auto& a = records.records[0];
    EXPECT_TRUE(a.hasTransform);
    // The bound's own position has moved into the translation, so the offset must be zero or it
    // would be counted twice: 10 + 1 = 11, 20 + 2 = 22, 30 + 3 = 33.
    EXPECT_EQ(a.offset, (Vec3{0, 0, 0}));
    EXPECT_EQ(a.centre, (Vec3{11, 22, 33}));
    EXPECT_EQ(a.transform[12], 11);
    EXPECT_EQ(a.halfExtents, (Vec3{2, 7, 8}));  // the radius copy is only for plain bounds
    const auto& b = records.records[1];
    EXPECT_FALSE(b.hasTransform);
    EXPECT_EQ(b.offset, (Vec3{1, 2, 3}));
    EXPECT_EQ(b.halfExtents, (Vec3{2, 2, 2}));
}

TEST(CameraRecords, BoundBlocksOfTheCameraFileConfigureTheFirstRecordOfThatName) {
    Level level;
    // Two bounds share the name Camera1, which moves the later ones up: Camera2 is record 2,
    // Camera3 record 3 and Camera4 record 4.
    level.bounds = {levelBound("Camera1", {0, 0, 0}, {1, 1, 1}), levelBound("Camera1", {0, 0, 0}, {1, 1, 1}),
                    levelBound("Camera2", {0, 0, 0}, {1, 1, 1}), levelBound("Camera3", {0, 0, 0}, {1, 1, 1}),
                    levelBound("Camera4", {0, 0, 0}, {1, 1, 1})};
    // The record name is matched without regard to case, as camera1 configures Camera1, but the
    // block name is not. The block for Nobody matches no record and is passed over without an
    // error.
    const std::string text = cameraFollowText({
        cameraFollowEntry("Bound", "camera1",
                          {{"Type", "3.9"},
                           {"Location", "1.5,2,-3"},
                           {"Offset", "1.9,-2.5,300"},
                           {"FOV", "60"},
                           {"Filters", "60,10"},
                           {"BlendTime", "30"},
                           {"3DOffset", "2.5"}}),
        cameraFollowEntry("bound", "Camera2", {{"FOV", "10"}}),  // block name's case counts
        cameraFollowEntry("Bound", "Camera3",
                          {{"FOV", "nan"}, {"Filters", "-5,1e400"}, {"BlendTime", "nan"}, {"Offset", "1e400,-1e400,nan"}}),
        cameraFollowEntry("Bound", "Camera4", {{"FOV", "300"}, {"BlendTime", "-1"}, {"Type", "65535"}}),
        cameraFollowEntry("Bound", "Nobody", {{"FOV", "10"}}),
    });
    const CameraRecords records(level, text);
    const auto& one = records.records[0];
    // Type 3.9 is cut to 3. The remaining bit 0x80 does not come from the Type text, so it is set
    // while the block is applied.
    EXPECT_EQ(one.flags, 0x83);
    EXPECT_EQ(one.eye, (Vec3{1.5f, 2, -3}));
    // Fractions are cut toward zero, 1.9 to 1 and -2.5 to -2, and then the low byte is kept: 300 -
    // 256 = 44.
    EXPECT_EQ(one.lookOffset, (std::array<std::int8_t, 3>{1, -2, 44}));  // 300 keeps its low 8 bits
    EXPECT_EQ(one.fieldOfView, 60);
    // 60 is limited to 50, and the blend time of 30 below is limited to 20 in the same way.
    EXPECT_EQ(one.eyeFilter, 50);
    EXPECT_EQ(one.lookFilter, 10);
    EXPECT_EQ(one.fadeSeconds, 20);
    EXPECT_EQ(one.depthOffset, 2.5f);
    EXPECT_EQ(records.records[1].flags, 0);  // only the first of that name
    EXPECT_EQ(records.records[2].fieldOfView, 43);
    EXPECT_EQ(records.records[2].flags, 0);
    // NaN and out-of-range numbers saturate before they are cut (NaN to 0).
    const auto& three = records.records[3];
    EXPECT_EQ(three.fieldOfView, 0);
    EXPECT_EQ(three.eyeFilter, 0);
    EXPECT_EQ(three.lookFilter, 50);
    EXPECT_EQ(three.fadeSeconds, 0);
    // The saturated largest integer has a low byte of 0xFF, which reads as -1, and the smallest
    // has a low byte of 0. NaN is already 0 before the cut.
    EXPECT_EQ(three.lookOffset, (std::array<std::int8_t, 3>{-1, 0, 0}));
    const auto& four = records.records[4];
    // 300 wraps to 44 because the field of view keeps its low 8 bits. It is not limited the way
    // the filters and the blend time are.
    EXPECT_EQ(four.fieldOfView, 44);
    EXPECT_EQ(four.fadeSeconds, 0);
    EXPECT_EQ(four.flags, 0xFFFF);
}

TEST(CameraRecords, MalformedCameraFilesFailWithTheParsersError) {
    Level level;
    level.bounds = {levelBound("Camera1", {0, 0, 0}, {1, 1, 1})};
    const std::vector<std::string> texts = {
        "Other {\n}\n",
        cameraFollowText({cameraFollowEntry("Bound", "Camera1", {{"Filters", "1"}})}),
        cameraFollowText({cameraFollowEntry("Bound", "Camera1", {{"FOV", "wide"}})}),
        "CameraFollow {\n",
    };
    for (const std::string& text : texts) {
        // The expected text is taken from the parser itself, so the test demands that the error
        // comes through unchanged without fixing its wording.
        const std::string expected = vorel::testsupport::errorText([&] { vorel::assets::parseCameraFollow(text); });
        // If a text parsed without an error, both sides could be empty and compare equal, and the
        // case would prove nothing.
        ASSERT_FALSE(expected.empty()) << text;
        EXPECT_EQ(vorel::testsupport::errorText([&] { CameraRecords records(level, text); }), expected);
    }
}

TEST(CameraRecords, MembershipFollowsTheShapeAndTheSwitches) {
    Level level;
    level.bounds = {levelBound("Trigger", {0, 0, 0}, {1, 1, 1}), levelBound("CameraBall", {0, 0, 0}, {2, 1, 1}, 2),
                    levelBound("CameraPipe", {20, 0, 0}, {2, 1, 1}, 4),
                    levelBound("CameraBox", {40, 0, 0}, {2, 1, 3})};
    CameraRecords records(level, "");
    struct Case {
        Vec3 p;
        std::int32_t record;  // -1: none
    };
    // The record numbers leave out the Trigger bound: the ball is 0, the pipe 1 and the box 2. The
    // points sit on or just beside a surface, since the shapes differ in whether the surface
    // counts as inside.
    const Case cases[] = {
        {{0, 2, 0}, 0},        {{0, 2.01f, 0}, -1},  // sphere: the surface is inside
        {{21.9f, 1.9f, 0}, 1}, {{22, 0, 0}, -1},     // cylinder: strictly inside, radius 2, height 2
        {{20, 2, 0}, -1},      {{42, 1, 3}, 2},      // box: the faces are inside
        {{42, 1, 3.01f}, -1},
    };
    for (const Case& c : cases) {
        const CameraRecordSet want = c.record < 0 ? noRecord() : CameraRecordSet{{c.record}, {1}};
        EXPECT_EQ(vorel::runtime::queryCameraRecords(records, c.p).indices, want.indices) << c.p[0] << " " << c.p[1];
    }
    // The vector is indexed by level bound, not by record. Entry 0 is the Trigger bound, entry 1
    // the ball, and the box as bound 3 is past the end and stays enabled.
    records.setBoundsEnabled({1, 0});  // bound 1 (the ball) off; bounds past the vector keep theirs
    EXPECT_EQ(vorel::runtime::queryCameraRecords(records, {0, 0, 0}), noRecord());
    EXPECT_EQ(vorel::runtime::queryCameraRecords(records, {40, 0, 0}), (CameraRecordSet{{2}, {1}}));
    // Entry 3 is now present and 0, which switches the box off.
    records.setBoundsEnabled({0, 1, 1, 0});
    EXPECT_EQ(vorel::runtime::queryCameraRecords(records, {40, 0, 0}), noRecord());
}

TEST(CameraRecords, ThinningAndFocusRecords) {
    struct Case {
        const char* what;
        std::vector<vorel::assets::LevelBound> bounds;
        std::vector<std::int32_t> indices;
    };
    const Case cases[] = {
        // Boxes 4 wide at x 0 and 3.5: they overlap by exactly 0.5 on x, so the later goes.
        {"touching", {levelBound("CameraA", {0, 0, 0}, {2, 2, 2}), levelBound("CameraB", {3.5f, 0, 0}, {2, 2, 2})}, {0}},
        {"overlapping", {levelBound("CameraA", {0, 0, 0}, {2, 2, 2}), levelBound("CameraB", {3, 0, 0}, {2, 2, 2})}, {0, 1}},
        {"focus wins",
         {levelBound("CameraA", {0, 0, 0}, {2, 2, 2}), levelBound("CameraB", {3, 0, 0}, {2, 2, 2}),
          levelBound("CameraCFocus", {1, 0, 0}, {2, 2, 2})},
         {2}},
        {"blocker wins", {levelBound("CameraA", {0, 0, 0}, {2, 2, 2}), levelBound("CameraXBlocker", {1, 0, 0}, {2, 2, 2})}, {1}},
    };
    for (const Case& c : cases) {
        Level level;
        level.bounds = c.bounds;
        const CameraRecords records(level, "");
        // x = 1.6 lies inside every box of the table: box A ends at 2, a box centred on 3.5 starts
        // at 1.5 and one centred on 3 starts at 1. A record missing from the result was therefore
        // dropped by a rule and not by its position.
        const CameraRecordSet set = vorel::runtime::queryCameraRecords(records, {1.6f, 0, 0});
        EXPECT_EQ(set.indices, c.indices) << c.what;
        float sum = 0;
        for (float w : set.weights) sum += w;
        // Weights must be shared out again after records are dropped, or a lone survivor would
        // keep less than 1.
        EXPECT_NEAR(sum, 1, 1e-6f) << c.what;
    }
}

// Oracle for the weight of a box record: the ray from the record's centre through the
// local point q leaves the box at scale s = min(hx/|qx|, hz/|qz|) of q, so the distance from
// q to the exit is |q|(s - 1) when that exit lies within the ray (2 x reach), else the
// distance to the ray's end, | |q| - 2 reach |.
double oracleWeight(double qx, double qz, double hx, double hz, double reach) {
    const double len = std::hypot(qx, qz);
    // 1e30 stands for an axis along which the ray does not move. It avoids dividing by zero and
    // lets the other axis decide.
    const double s = std::min(qx != 0 ? hx / std::fabs(qx) : 1e30, qz != 0 ? hz / std::fabs(qz) : 1e30);
    // For q = (2, 1), half extents of 4 and reach 10, s is min(2, 4) = 2 and the exit lies at
    // 4.47, short of 20, so the weight is 2.24. With reach 1 the ray ends at 2, before the exit,
    // and the weight is |2.24 - 2| = 0.24.
    if (len * s < 2 * reach) return len * (s - 1);
    return std::fabs(len - 2 * reach);
}

TEST(CameraRecords, WeightsGrowWithDepthAndDoNotDependOnWhereTheRecordsStand) {
    struct Case {
        const char* what;
        float reach;
        Vec3 p;  // relative to the first record's centre
    };
    const Case cases[] = {{"exit inside the ray", 10, {2, 0, 1}},
                          {"exit inside the ray, other side", 10, {2.5f, 0, -0.5f}},
                          {"ray too short", 1, {2, 0, 1}}};
    for (const Case& c : cases) {
        // The second record stands 5 further along x, so the same point is (-3, 1) in its own
        // frame. In the first case the raw weights are about 2.24 and 1.05, which makes shares of
        // 0.68 and 0.32.
        double want[2] = {oracleWeight(c.p[0], c.p[2], 4, 4, c.reach), oracleWeight(c.p[0] - 5, c.p[2], 4, 4, c.reach)};
        const double sum = want[0] + want[1];
        // The same relative point is tried far from the origin. Weights that used world positions
        // instead of positions relative to the record would change with the shift.
        for (const Vec3 shift : {Vec3{0, 0, 0}, Vec3{1000, 0, 1000}, Vec3{-1000, 7, 250}}) {
            for (const bool transformed : {false, true}) {
                Level level;
                level.bounds = {levelBound("CameraA", shift, {4, 2, 4}, 3, c.reach),
                                levelBound("CameraB", {shift[0] + 5, shift[1], shift[2]}, {4, 2, 4}, 3, c.reach)};
                if (transformed) {
                    // Identity transforms: the bound positions move into the translations.
                    std::array<float, 16> m{};
                    m[0] = m[5] = m[10] = m[15] = 1;
                    level.boundMatrices = {m};
                    // Both bounds share one matrix. Each record adds its own position to its own
                    // copy, so the second must not end up where the first one is.
                    level.bounds[0].matrixIndex = 0;
                    level.bounds[1].matrixIndex = 0;
                }
                const CameraRecords records(level, "");
                const CameraRecordSet set = vorel::runtime::queryCameraRecords(
                    records, {shift[0] + c.p[0], shift[1] + c.p[1], shift[2] + c.p[2]});
                ASSERT_EQ(set.indices, (std::vector<std::int32_t>{0, 1})) << c.what;
                // The tolerance is wide because float positions around 1000 lose digits when the
                // local point is worked out.
                EXPECT_NEAR(set.weights[0], want[0] / sum, 1e-3) << c.what << " shift " << shift[0] << " " << transformed;
                EXPECT_NEAR(set.weights[1], want[1] / sum, 1e-3) << c.what << " shift " << shift[0] << " " << transformed;
            }
        }
    }
}

TEST(CameraRecords, SelectorReportsOnlyRealChanges) {
    Level level;
    level.bounds = {levelBound("CameraA", {0, 0, 0}, {4, 2, 4}, 3, 10), levelBound("CameraB", {6, 0, 0}, {4, 2, 4}, 3, 10),
                    levelBound("CameraC", {30, 0, 0}, {4, 2, 4}, 3, 10)};
    const CameraRecords records(level, "");
    CameraRecordSelector selector;
    // The selector holds a pointer to the records, so they have to outlive it.
    selector.records = &records;
    struct Step {
        float x;
        std::int32_t change;
        bool changed;
        std::vector<std::int32_t> current;
    };
    // The boxes cover x from -4 to 4, 2 to 10 and 26 to 34. Going from {0} to {0, 1} and on to {1}
    // is not reported, as each set shares a record with the one before. Jumping from {1} to {2},
    // or to and from no record, is reported. The change value is 1 outside the boxes and 2 inside
    // one.
    const Step steps[] = {
        {-10, 1, true, {-1}},   {-1, 2, true, {0}},       {3, 2, false, {0, 1}}, {8, 2, false, {1}},
        {8.5f, 2, false, {1}},  {30, 2, true, {2}},       {50, 1, true, {-1}},   {60, 1, false, {-1}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(selector.update({s.x, 0, 0}), s.change) << s.x;
        EXPECT_EQ(selector.changed, s.changed) << s.x;
        EXPECT_EQ(selector.current.indices, s.current) << s.x;
    }
    // The last two steps were outside every box, yet pushed still names record 2 while current has
    // gone to -1.
    EXPECT_EQ(selector.pushed.indices, (std::vector<std::int32_t>{2}));
}

TEST(CameraRecords, PoseFollowsTheFlagBits) {
    struct Case {
        const char* what;
        std::string type;
        Vec3 eye;
        Vec3 target;
    };
    // Record eye (1, 2, 3), offsets (4, 5, 6); the subject at (10, 20, 30).
    const Case cases[] = {
        {"relative", "0", {11, 22, 33}, {14, 25, 36}},
        {"absolute eye", "7", {1, 2, 3}, {14, 25, 36}},
        {"look follows the absolute eye", "63", {1, 2, 3}, {5, 7, 9}},
        {"look follows a relative axis", "8", {11, 22, 33}, {10, 25, 36}},
        {"mixed", "9", {1, 22, 33}, {5, 25, 36}},
        {"look from the eye", "1024", {11, 22, 33}, {15, 27, 39}},
    };
    for (const Case& c : cases) {
        Level level;
        level.bounds = {levelBound("Camera1", {0, 0, 0}, {1, 1, 1})};
        const CameraRecords records(
            level, cameraFollowText({cameraFollowEntry(
                       "Bound", "Camera1",
                       {{"Type", c.type}, {"Location", "1,2,3"}, {"Offset", "4,5,6"}, {"FOV", "50"}, {"3DOffset", "7"}})}));
        // The set is written by hand, so the pose is tested without depending on the query or on
        // where the bounds lie.
        const RecordPose pose = vorel::runtime::evaluateRecordPose(records, {{0}, {1}}, {10, 20, 30});
        EXPECT_EQ(pose.eye, c.eye) << c.what;
        EXPECT_EQ(pose.target, c.target) << c.what;
        EXPECT_EQ(pose.fieldOfView, 50) << c.what;
        EXPECT_EQ(pose.depthOffset, 7) << c.what;
    }
    // An empty set gives an all-zero pose, and the subject's position does not leak into it.
    const RecordPose empty = vorel::runtime::evaluateRecordPose(CameraRecords(Level{}, ""), {}, {1, 2, 3});
    EXPECT_EQ(empty.eye, (Vec3{0, 0, 0}));
    EXPECT_EQ(empty.fieldOfView, 0);
}

TEST(CameraRecords, BlendedPoseKeepsTheWeightedViewingDistance) {
    Level level;
    level.bounds = {levelBound("Camera1", {0, 0, 0}, {1, 1, 1}), levelBound("Camera2", {0, 0, 0}, {1, 1, 1})};
    // Both look at the subject from fixed eyes: one 10 units along -z, one 4 units along +x.
    const CameraRecords records(
        level, cameraFollowText({cameraFollowEntry("Bound", "Camera1", {{"Type", "7"}, {"Location", "0,0,-10"}, {"FOV", "40"}, {"BlendTime", "1"}}),
                                 cameraFollowEntry("Bound", "Camera2", {{"Type", "7"}, {"Location", "4,0,0"}, {"FOV", "60"}, {"BlendTime", "2"}})}));
    // Uneven weights, so that a weighted mean and a plain mean give different results below.
    const CameraRecordSet set{{0, 1}, {0.25f, 0.75f}};
    const RecordPose pose = vorel::runtime::evaluateRecordPose(records, set, {0, 0, 0});
    // Mean eye (3, 0, -2.5), target 0; the eye is put at the weighted distance 0.25 x 10 +
    // 0.75 x 4 = 5.5 along that direction.
    const double len = std::hypot(3.0, 2.5);
    // The plain mean eye would be about 3.9 from the target, closer than the weighted viewing
    // distance of 5.5. The direction is kept and the length is corrected.
    EXPECT_NEAR(pose.eye[0], 3 / len * 5.5, 1e-5);
    EXPECT_NEAR(pose.eye[2], -2.5 / len * 5.5, 1e-5);
    EXPECT_EQ(pose.target, (Vec3{0, 0, 0}));
    EXPECT_FLOAT_EQ(pose.fieldOfView, 55);
    // This is the plain mean of 1 and 2 seconds. Using the weights would give 0.25 x 1 + 0.75 x 2
    // = 1.75, unlike the field of view above, which is weighted: 0.25 x 40 + 0.75 x 60 = 55.
    EXPECT_FLOAT_EQ(vorel::runtime::recordFadeSeconds(records, set), 1.5f);
    EXPECT_EQ(vorel::runtime::recordFadeSeconds(records, {}), 0);
    EXPECT_EQ(vorel::runtime::recordEyeFilter(records, set), 0);
    // Index -1 must not be looked up in the record list; neither it nor an empty set counts as a
    // blocker.
    EXPECT_FALSE(vorel::runtime::blocksCamera(records, noRecord()));
    EXPECT_FALSE(vorel::runtime::blocksCamera(records, {}));
}

TEST(CameraRecords, PoseAngles) {
    struct Case {
        Vec3 eye, target;
        double yaw, pitch;
    };
    // Yaw is atan2(dx, dz), so 0 looks along +Z and a quarter turn along +X. Pitch is atan2(dy,
    // horizontal length) and positive upward. In the third case dy = 2.2 - 3.9 = -1.7 over a
    // length of 10, which gives -0.16839.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, 0, 0},
        {{0, 0, 0}, {1, 0, 0}, M_PI / 2, 0},
        {{0, 3.9f, -10}, {0, 2.2f, 0}, 0, -0.16839},
        {{1, 1, 1}, {1, 5, 1}, 0, M_PI / 2},  // straight up: yaw 0
        {{0, 0, 0}, {-1, -1, -1}, std::atan2(-1.0, -1.0), std::atan2(-1.0, std::sqrt(2.0))},
    };
    for (const Case& c : cases) {
        RecordPose pose;
        pose.eye = c.eye;
        pose.target = c.target;
        EXPECT_NEAR(vorel::runtime::poseYaw(pose), c.yaw, 1e-5);
        EXPECT_NEAR(vorel::runtime::posePitch(pose), c.pitch, 1e-5);
    }
}

}  // namespace
