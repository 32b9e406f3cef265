// Ziplines: loading and linking the anchors, the use and grab tests, the jump tick and the
// ride from enter through the slide and the drop.
#include "runtime/traversal/zipline.hpp"

#include "runtime/player/angles.hpp"
#include "tests/support/anim_fixture.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelParam;

constexpr float kDt = 1.0f / 30;

// The anchor class: type 101, line type 1, a use box of half size 1 round the anchor and a
// walk box 0.5 deep whose near face is 0.5 along the line (the start offset).
void anchorClass(ts::LevelClasses& classes, const std::string& name = "zipanchor",
                 std::vector<LevelParam> extra = {}) {
    // The first declaration of a name counts: the extra ones go first.
    std::vector<LevelParam> params = std::move(extra);
    for (LevelParam p : {ts::levelIntParam("GrappleLineType", 1), ts::levelReferenceParam("TargetTightropeAnchor", ""),
                         ts::levelFloatParam("ZipLineSpeed", 7.0f), ts::levelIntParam("FaceTowards", 0)})
        params.push_back(std::move(p));
    classes.addTyped(name, 101, std::move(params),
                     {ts::levelBound("UseBound", {0, 0, 0}, {1, 1, 1}),
                      ts::levelBound("walkbound", {0, 0, 1}, {0.5f, 0.5f, 0.5f})});
}

vorel::assets::LevelObject anchorObject(const std::string& name, std::array<float, 3> at, const std::string& target,
                                        std::vector<LevelParam> own = {}) {
    if (!target.empty()) own.push_back(ts::levelReferenceParam("TargetTightropeAnchor", target));
    return ts::placedObject("zipanchor", name, at, std::move(own));
}

struct Line {
    ts::LevelClasses classes;
    Level level;
    std::vector<ZiplineAnchor> anchors;
};

// A (upper, at the origin, 10 up) and B (20 along z, at the ground), linked both ways.
void pair(Line& line, const std::string& aTarget = "B", const std::string& bTarget = "A",
          std::array<float, 3> b = {0, 0, 20}) {
    anchorClass(line.classes);
    Level level;
    level.objects = {anchorObject("A", {0, 10, 0}, aTarget), anchorObject("B", b, bTarget)};
    line.level = ts::writtenLevel(level);
    line.anchors = loadZiplineAnchors(line.level, line.classes.lookup());
}

TEST(Zipline, LoadReadsTheAnchorObjects) {
    ts::LevelClasses classes;
    anchorClass(classes);
    // ObjectType only from the second list, the last match, compared raw.
    Level firstList;
    firstList.params = {ts::levelIntParam("ObjectType", 101), ts::levelIntParam("GrappleLineType", 1)};
    classes.add("firstlist", firstList);
    classes.add("lastwins", [] {
        Level c;
        c.params = {ts::levelIntParam("GrappleLineType", 1)};
        c.extraParams = {ts::levelIntParam("ObjectType", 101), ts::levelIntParam("ObjectType", 5)};
        return c;
    }());
    classes.add("rawfloat", [] {
        Level c;
        c.params = {ts::levelIntParam("GrappleLineType", 1)};
        c.extraParams = {ts::levelIntParam("ObjectType", 5), ts::levelParam("ObjectType", 0, 101)};
        return c;
    }());
    Level level;
    level.objects = {
        anchorObject("One", {1, 2, 3}, "", {ts::levelIntParam("ZipLineSpeed", 9), ts::levelIntParam("FaceTowards", 9)}),
        ts::placedObject("firstlist", "Two", {0, 0, 0}),
        ts::placedObject("lastwins", "Three", {0, 0, 0}),
        ts::placedObject("rawfloat", "Four", {4, 0, 0}),
        ts::placedObject("nosuchclass", "Five", {0, 0, 0}),
        anchorObject("Six", {0, 0, 0}, "", {ts::levelIntParam("GrappleLineType", 2)}),
        anchorObject("Seven", {0, 0, 0}, "", {ts::levelFloatParam("ZipLineSpeed", 3.5f)}),
    };
    const auto anchors = loadZiplineAnchors(ts::writtenLevel(level), classes.lookup());
    ASSERT_EQ(anchors.size(), 3u);
    EXPECT_EQ(anchors[0].name, "one");
    EXPECT_EQ(anchors[0].objectIndex, 0u);
    EXPECT_EQ(anchors[0].position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(anchors[0].speed, 9.0f);
    EXPECT_EQ(anchors[0].faceTowards, 1);  // low 3 bits of 9
    EXPECT_EQ(anchors[0].link, -1);
    EXPECT_TRUE(anchors[0].hasUseBound);  // bound names compare lower-cased
    EXPECT_EQ(anchors[0].useHalf, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(anchors[0].walkCentre, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(anchors[0].startOffset, 0.5f);
    EXPECT_EQ(anchors[1].name, "four");
    EXPECT_EQ(anchors[1].speed, 7.0f);  // the default
    EXPECT_FALSE(anchors[1].hasUseBound);
    EXPECT_EQ(anchors[2].name, "seven");
    EXPECT_EQ(anchors[2].speed, 3.5f);
}

TEST(Zipline, LinksFramesAndGrabOwners) {
    Line both;
    pair(both);
    ASSERT_EQ(both.anchors.size(), 2u);
    const ZiplineAnchor& a = both.anchors[0];
    const ZiplineAnchor& b = both.anchors[1];
    EXPECT_EQ(a.link, 1);
    EXPECT_EQ(b.link, 0);
    EXPECT_FALSE(a.grabOwner);
    EXPECT_TRUE(b.grabOwner);  // the later anchor carries the grab box
    EXPECT_EQ(a.axisZ, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(b.axisZ, (std::array<float, 3>{0, 0, -1}));
    EXPECT_EQ(b.axisX, (std::array<float, 3>{-1, 0, 0}));
    EXPECT_EQ(a.grabCentre, (std::array<float, 3>{0, 0, 10}));
    EXPECT_EQ(a.grabHalf, (std::array<float, 3>{0.5f, 0.5f, 10.5f}));

    // One-way links: A names B, B names nothing; then B names A and A nothing.
    Line oneWay;
    pair(oneWay, "B", "");
    EXPECT_EQ(oneWay.anchors[0].link, 1);
    EXPECT_EQ(oneWay.anchors[1].link, -1);
    EXPECT_FALSE(oneWay.anchors[0].grabOwner);  // A comes before B
    EXPECT_EQ(oneWay.anchors[1].axisZ, (std::array<float, 3>{0, 0, 1}));  // identity until linked
    Line back;
    pair(back, "", "A");
    EXPECT_TRUE(back.anchors[1].grabOwner);

    // A name aimed at itself stays unlinked; of two names with one hash, the later one is aimed at.
    ts::LevelClasses classes;
    anchorClass(classes);
    Level level;
    level.objects = {anchorObject("Self", {0, 0, 0}, "self"), anchorObject("Twin", {0, 5, 0}, ""),
                     anchorObject("TWIN", {0, 6, 0}, ""), anchorObject("Aim", {9, 0, 9}, "twin")};
    const auto anchors = loadZiplineAnchors(ts::writtenLevel(level), classes.lookup());
    ASSERT_EQ(anchors.size(), 4u);
    EXPECT_EQ(anchors[0].link, -1);
    EXPECT_EQ(anchors[3].link, 2);

    std::vector<ZiplineAnchor> none;
    linkZiplineAnchors(none);
    EXPECT_TRUE(loadZiplineAnchors(Level{}, classes.lookup()).empty());
}

TEST(Zipline, UseAndGrabTests) {
    Line line;
    pair(line);
    const auto& anchors = line.anchors;
    struct UseCase {
        const char* what;
        std::array<float, 3> at;
        short heading;
        int expected;
    };
    const UseCase uses[] = {
        {"inside A's box", {0, 10, 0.5f}, 0, 0},
        {"on A's side face", {1, 10, 0}, 0, -1},  // strictly inside only
        {"just inside the face", {0.999f, 10, 0}, 0, 0},
        {"at B: its partner is higher", {0, 0, 20}, 0, -1},
    };
    for (const UseCase& c : uses) EXPECT_EQ(ziplineUseTest(anchors, c.at.data(), c.heading, {}), c.expected) << c.what;
    const ZiplineFilter rejectB = [](const ZiplineAnchor& a) { return a.name != "b"; };
    EXPECT_EQ(ziplineUseTest(anchors, uses[0].at.data(), 0, rejectB), -1);  // both ends must be usable

    // The grab box of B (the owner): half width 0.5 across, measured from the straight line.
    // Half-way (z 10) the line is 5 up.
    struct GrabCase {
        const char* what;
        std::array<float, 3> probe;
        int expected;
    };
    const GrabCase grabs[] = {
        {"on the line", {0, 5, 10}, 1},
        {"on the side face", {-0.5f, 5, 10}, 1},  // faces count as inside
        {"past the side face", {-0.5001f, 5, 10}, -1},
        {"on the top face", {0, 5.5f, 10}, 1},
        {"above it", {0, 5.6f, 10}, -1},
        {"near A", {0, 9.75f, 0.5f}, 1},
    };
    for (const GrabCase& c : grabs) EXPECT_EQ(ziplineGrabTest(anchors, c.probe.data(), {}), c.expected) << c.what;
    EXPECT_EQ(ziplineGrabTest(anchors, grabs[0].probe.data(), [](const ZiplineAnchor& a) { return a.name != "a"; }), -1);

    // Facing: with FaceTowards 1 the player must face the anchor.
    Line facing;
    anchorClass(facing.classes, "zipanchor", {ts::levelIntParam("FaceTowards", 1)});
    Level level;
    level.objects = {anchorObject("A", {0, 10, 0}, "B"), anchorObject("B", {0, 0, 20}, "A")};
    const auto faced = loadZiplineAnchors(ts::writtenLevel(level), facing.classes.lookup());
    const float before[3] = {0, 10, -0.5f};
    EXPECT_EQ(ziplineUseTest(faced, before, 0, {}), 0);       // facing +z, toward A
    EXPECT_EQ(ziplineUseTest(faced, before, -32768, {}), -1);  // facing away
}

TEST(Zipline, LinesThatCannotBeRiddenAreRefused) {
    // B names A, A names nobody: B owns the grab box, but a ride through B would start at the
    // higher A, which has no partner to slide to.
    Line oneWay;
    pair(oneWay, "", "A");
    const float probe[3] = {0, 5, 10};
    EXPECT_EQ(ziplineGrabTest(oneWay.anchors, probe, {}), -1);
    ZiplineRider rider;
    rider.jumpCount = 3;
    ZiplineInput input;
    input.dt = kDt;
    input.position = {0, 5, 10};
    input.heading = 123;
    ZiplineStep step = ziplineEnter(rider, oneWay.anchors, 1, input);
    EXPECT_FALSE(step.active);
    EXPECT_TRUE(step.sounds.empty());
    EXPECT_EQ(step.clip, 0);
    EXPECT_EQ(rider.state, 0);
    EXPECT_EQ(rider.anchor, -1);
    EXPECT_EQ(rider.jumpCount, -1);

    // Two anchors on one spot: the ride would divide by a length of 0.
    Line same;
    pair(same, "B", "A", {0, 10, 0});
    for (int index : {0, 1, 2, -1}) {
        step = ziplineEnter(rider, same.anchors, index, input);
        EXPECT_FALSE(step.active) << index;
        EXPECT_EQ(rider.state, 0) << index;
        EXPECT_TRUE(std::isfinite(rider.progress)) << index;
    }
    const float there[3] = {0, 10, 0};
    EXPECT_EQ(ziplineGrabTest(same.anchors, there, {}), -1);
    EXPECT_EQ(ziplineUseTest(same.anchors, there, 0, {}), -1);
}

TEST(Zipline, JumpTickAllowsAGrabFromTheSixthAirborneUpdate) {
    ZiplineRider rider;
    EXPECT_FALSE(ziplineJumpTick(rider, true, false));
    std::vector<bool> answers;
    for (int i = 0; i < 8; ++i) answers.push_back(ziplineJumpTick(rider, false, true));
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false, false, false, true, true, true}));
    EXPECT_FALSE(ziplineJumpTick(rider, false, false));  // landed: no longer counting
    EXPECT_EQ(rider.jumpCount, -1);
    EXPECT_FALSE(ziplineJumpTick(rider, false, true));  // airborne without a jump
}

ZiplineInput rideInput(std::array<float, 3> at, short heading) {
    ZiplineInput input;
    input.dt = kDt;
    input.position = at;
    input.heading = heading;
    return input;
}

TEST(Zipline, RideFromEnterToTheDrop) {
    Line line;
    pair(line);
    ZiplineRider rider;
    ZiplineInput input = rideInput({0, 10, 0.5f}, 20000);
    ZiplineStep step = ziplineEnter(rider, line.anchors, 0, input);
    EXPECT_TRUE(step.active);
    EXPECT_EQ(step.clip, 22);
    ASSERT_EQ(step.sounds.size(), 1u);
    EXPECT_FALSE(step.sounds[0].stop);
    EXPECT_EQ(step.sounds[0].sound, 107);
    EXPECT_EQ(rider.state, 1);
    EXPECT_EQ(rider.anchor, 0);
    EXPECT_EQ(rider.updates, 1u);
    EXPECT_EQ(rider.rideHeading, 0);
    EXPECT_EQ(step.heading, 20000 - 6400);  // turning at most 6400 a step

    // Oracle in double: the ride points (0, 10, 0.5) and (0, 0, 19.5), the rate, one fifth of
    // the way toward the point on the straight line between the anchors.
    const double length = std::sqrt(10.0 * 10.0 + 19.0 * 19.0);
    const double rate = 30.0 * kDt * 7.0 / length;
    const double progress = kDt * rate;
    EXPECT_NEAR(rider.progress, progress, 1e-6);
    EXPECT_NEAR(step.position[1], 10 + 0.2 * ((10 - 10 * progress) - 10), 1e-5);
    EXPECT_NEAR(step.position[2], 0.5 + 0.2 * (20 * progress - 0.5), 1e-5);
    EXPECT_NEAR(rider.lastDrop, 10 - step.position[1], 1e-6);

    input.position = step.position;
    input.heading = step.heading;
    input.startUpdates = 0;
    step = ziplineUpdate(rider, line.anchors, input);
    EXPECT_EQ(step.clip, 21);
    EXPECT_EQ(rider.state, 2);
    EXPECT_TRUE(step.sounds.empty());
    EXPECT_FALSE(step.left);

    input.jump = true;
    input.dropUpdates = 0;
    step = ziplineUpdate(rider, line.anchors, input);
    EXPECT_TRUE(step.left);
    EXPECT_FALSE(step.active);
    EXPECT_EQ(step.lastDrop, 1.0f);
    EXPECT_EQ(step.dropRate, 0.0f);
    ASSERT_EQ(step.sounds.size(), 1u);
    EXPECT_TRUE(step.sounds[0].stop);
    EXPECT_EQ(step.sounds[0].sound, 107);
    EXPECT_EQ(rider.state, 0);
    EXPECT_EQ(rider.anchor, -1);
    EXPECT_EQ(rider.jumpCount, -1);
    EXPECT_EQ(rider.progress, 0);
    EXPECT_FALSE(ziplineUpdate(rider, line.anchors, input).active);  // idle: an empty step
}

TEST(Zipline, DropFollowsTheClipsRootMotion) {
    Line line;
    pair(line);
    ZiplineRider rider;
    ZiplineInput input = rideInput({0, 10, 0.5f}, 16384);  // facing +x
    ziplineEnter(rider, line.anchors, 0, input);
    // Frames move 0.1 forward (z) and 0.5 down each.
    const vorel::assets::RootMotion motion = ts::writtenRootMotion({{0, 0, 0}, {0, -0.5, 0.1}, {0, -1.0, 0.2}}, 1);
    ASSERT_EQ(motion.offsets.size(), 3u);
    input.jump = true;
    input.dropUpdates = 4;
    input.dropMotion = &motion;
    input.dropFps = 15;  // half a frame per update
    input.position = {2, 8, 3};
    ZiplineStep step = ziplineUpdate(rider, line.anchors, input);
    EXPECT_EQ(step.clip, 23);
    ASSERT_EQ(step.sounds.size(), 1u);
    EXPECT_TRUE(step.sounds[0].stop);
    EXPECT_EQ(step.position, (std::array<float, 3>{2, 8, 3}));  // frame 0 at the drop start
    input.jump = false;
    const std::array<double, 4> frames{0.5, 1.0, 1.5, 2.0};
    for (int u = 1; u < 4; ++u) {
        const float previousY = input.position[1];
        step = ziplineUpdate(rider, line.anchors, input);
        const double f = std::min(frames[static_cast<std::size_t>(u - 1)], 2.0);
        // Heading +x: the clip's forward z goes along x.
        EXPECT_NEAR(step.position[0], 2 + 0.1 * f, 1e-5) << u;
        EXPECT_NEAR(step.position[1], 8 - 0.5 * f, 1e-5) << u;
        EXPECT_NEAR(step.position[2], 3, 1e-5) << u;
        EXPECT_NEAR(rider.lastDrop, previousY - step.position[1], 1e-6) << u;
        EXPECT_NEAR(rider.dropRate, 0.5, 1e-6) << u;  // one frame's fall
        input.position = step.position;
    }
    step = ziplineUpdate(rider, line.anchors, input);
    EXPECT_TRUE(step.left);
    EXPECT_NEAR(step.dropRate, 0.5, 1e-6);
}

TEST(Zipline, RideEndsWhenTheLineIsLostOrPassed) {
    Line line;
    pair(line);
    ZiplineRider rider;
    ZiplineInput input = rideInput({0, 10, 0.5f}, 0);
    ziplineEnter(rider, line.anchors, 0, input);
    input.filter = [](const ZiplineAnchor& a) { return a.name != "b"; };
    rider.lastDrop = 0.25f;
    ZiplineStep step = ziplineUpdate(rider, line.anchors, input);
    EXPECT_TRUE(step.left);
    EXPECT_EQ(step.lastDrop, 0.25f);
    ASSERT_EQ(step.sounds.size(), 1u);
    EXPECT_TRUE(step.sounds[0].stop);
    EXPECT_EQ(rider.state, 0);

    // Past the end the player keeps moving while it faces the end anchor, and lets go once the
    // anchor is behind it.
    ziplineEnter(rider, line.anchors, 0, rideInput({0, 10, 0.5f}, 0));
    rider.progress = 1.2f;
    input = rideInput({0, 0, 19}, 0);
    input.startUpdates = 100;
    step = ziplineUpdate(rider, line.anchors, input);
    EXPECT_GT(step.position[2], 19.0f);
    EXPECT_FALSE(rider.endReached);
    input.position = {0, 0, 25};  // past B, still facing +z
    input.dropUpdates = 5;
    step = ziplineUpdate(rider, line.anchors, input);
    EXPECT_TRUE(rider.endReached);
    EXPECT_EQ(step.position, input.position);
    step = ziplineUpdate(rider, line.anchors, input);
    EXPECT_EQ(step.clip, 23);
    EXPECT_EQ(rider.state, 3);
}

}  // namespace
