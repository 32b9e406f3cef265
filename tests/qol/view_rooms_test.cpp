#include "qol/view_rooms.hpp"

#include "tests/support/qol_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vorel::testsupport {
namespace {

using qol::RoomBounds;
using qol::RoomCamera;

constexpr float kFov = 1.0471976f;  // 60 degrees

// Looking along +z from the origin.
RoomCamera ahead(float far) { return RoomCamera{{0, 0, 0}, {0, 0, 1}, kFov, far}; }

qol::Settings withSteps(qol::Master master, int viewStep) {
    qol::Settings s;
    s.master = master;
    s.setViewDistanceStep(viewStep);
    return s;
}

qol::Settings distanceOnly(int step) {
    qol::Settings s;
    s.setSwitch(qol::Feature::PcControls, true);
    s.setMaster(qol::Master::Custom);
    s.setViewDistanceStep(step);
    return s;
}

class ViewRoomsTest : public ::testing::Test {
    ActiveSettingsReset reset_;
};

TEST_F(ViewRoomsTest, NearestDistance) {
    const RoomBounds box{1, {0, 0, 0}, {10, 10, 10}};
    EXPECT_EQ(qol::nearestDistance(box, {5, 5, 5}), 0.0f);
    EXPECT_FLOAT_EQ(qol::nearestDistance(box, {13, 14, 5}), 5.0f);
    EXPECT_FLOAT_EQ(qol::nearestDistance(box, {-1, -2, -2}), 3.0f);
}

TEST_F(ViewRoomsTest, ALongViewDistanceAddsRoomsWithinReach) {
    // Step 28 is factor 20: reach 260 x 20 = 5200, in every direction, widened view off.
    const qol::Settings s = distanceOnly(28);
    const std::vector<RoomBounds> rooms{
        {1, {5000, 0, 0}, {5010, 10, 10}},
        {2, {5300, 0, 0}, {5310, 10, 10}},
        {3, {-10, -10, -5200}, {10, 10, -5190}},
        {4, {-1, -1, -1}, {1, 1, 1}},  // the camera is inside
    };
    EXPECT_EQ(qol::viewRooms(rooms, ahead(260), s), (std::set<int>{1, 3, 4}));
    // Under Original the stored step does nothing.
    EXPECT_TRUE(qol::viewRooms(rooms, ahead(260), withSteps(qol::Master::Original, 28)).empty());
    EXPECT_EQ(qol::viewRooms(rooms, ahead(260), distanceOnly(1)), (std::set<int>{4}));
}

TEST_F(ViewRoomsTest, TheWidenedViewAddsOnlyTheWiderEdges) {
    const qol::Settings widened = withSteps(qol::Master::Improved, 0);
    // At 99..101 ahead the 5:3 view reaches x up to 97.2 and the 16:9 view up to 101.6 (tan 30 deg).
    const std::vector<RoomBounds> rooms{
        {1, {-1, -1, 99}, {1, 1, 101}},     // straight ahead
        {2, {98, -1, 99}, {100, 1, 101}},   // right edge of the wide view only
        {3, {-100, -1, 99}, {-98, 1, 101}}, // left edge
        {4, {120, -1, 99}, {122, 1, 101}},  // outside both
        {5, {-1, -1, -101}, {1, 1, -99}},   // behind
        {6, {-1, -1, 300}, {1, 1, 302}},    // beyond the far distance
    };
    EXPECT_EQ(qol::viewRooms(rooms, ahead(260), widened), (std::set<int>{2, 3}));
    for (const RoomBounds& r : rooms) {
        const bool wide = qol::frustumReaches(r, ahead(260), 16.0f / 9.0f);
        EXPECT_EQ(wide, r.room <= 3) << r.room;
    }
    // With a step as well: near rooms by distance, farther ones by the wider view.
    const qol::Settings both = withSteps(qol::Master::Improved, 1);  // factor 1.25, reach 125
    const std::vector<RoomBounds> far{
        {7, {-1, -1, 240}, {1, 1, 242}},     // 240 away: by distance
        {8, {200, -1, 199}, {205, 1, 201}},  // 282 away, wide view only
        {9, {150, -1, 240}, {152, 1, 242}},  // 283 away, the 5:3 view reaches it already
    };
    const RoomCamera camera = ahead(200);  // reach 250
    EXPECT_EQ(qol::viewRooms(far, camera, both), (std::set<int>{7, 8}));
}

TEST_F(ViewRoomsTest, LookingStraightDownStillMakesAPyramid) {
    const RoomCamera down{{0, 100, 0}, {0, -2, 0}, kFov, 260};
    EXPECT_TRUE(qol::frustumReaches(RoomBounds{1, {-5, 0, -5}, {5, 1, 5}}, down, 16.0f / 9.0f));
    EXPECT_FALSE(qol::frustumReaches(RoomBounds{2, {-5, 150, -5}, {5, 151, 5}}, down, 16.0f / 9.0f));
    // The fallback right axis is x: the wide view's extra reach lies along x, not z.
    EXPECT_TRUE(qol::frustumReaches(RoomBounds{3, {98, 0, -1}, {100, 1, 1}}, down, 16.0f / 9.0f));
    EXPECT_FALSE(qol::frustumReaches(RoomBounds{4, {-1, 0, 98}, {1, 1, 100}}, down, 16.0f / 9.0f));
}

// Any box holding a point strictly inside the pyramid must be reached; the point test is an
// independent check of the separating-axis test.
TEST_F(ViewRoomsTest, BoxesAroundPointsInsideThePyramidAreReached) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coord(-300, 300);
    const RoomCamera camera{{3, 4, 5}, {0.3f, -0.2f, 1}, kFov, 200};
    const double t = std::tan(kFov * 0.5);
    const double length = std::sqrt(0.09 + 0.04 + 1);
    const std::array<double, 3> f{0.3 / length, -0.2 / length, 1 / length};
    std::array<double, 3> right{-f[2], 0, f[0]};
    const double rl = std::sqrt(right[0] * right[0] + right[2] * right[2]);
    right = {right[0] / rl, 0, right[2] / rl};
    const std::array<double, 3> up{right[1] * f[2] - right[2] * f[1], right[2] * f[0] - right[0] * f[2],
                                   right[0] * f[1] - right[1] * f[0]};
    int inside = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::array<float, 3> p{coord(random), coord(random), coord(random)};
        const std::array<double, 3> d{p[0] - 3.0, p[1] - 4.0, p[2] - 5.0};
        const double depth = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
        const double across = d[0] * right[0] + d[1] * right[1] + d[2] * right[2];
        const double high = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
        if (!(depth > 1 && depth < 199 && std::abs(across) < depth * t * 1.6 && std::abs(high) < depth * t * 0.95)) {
            continue;
        }
        ++inside;
        const RoomBounds box{i, {p[0] - 0.5f, p[1] - 0.5f, p[2] - 0.5f}, {p[0] + 0.5f, p[1] + 0.5f, p[2] + 0.5f}};
        EXPECT_TRUE(qol::frustumReaches(box, camera, 5.0f / 3.0f)) << p[0] << " " << p[1] << " " << p[2];
    }
    EXPECT_GT(inside, 50);
}

TEST_F(ViewRoomsTest, TheSessionFormLooksAtNothingUnderOriginal) {
    std::map<int, runtime::RoomBox> boxes;
    boxes[2] = runtime::RoomBox{{98, -1, 99}, {100, 1, 101}};
    boxes[9] = runtime::RoomBox{{-1, -1, 99}, {1, 1, 101}};
    const std::set<int> requested{5};
    EXPECT_EQ(qol::withViewRooms(requested, boxes, {0, 0, 0}, {0, 0, 1}, kFov, 260), requested);
    // A NaN box would be reached by nothing; Original must not even look.
    boxes[3] = runtime::RoomBox{{NAN, NAN, NAN}, {NAN, NAN, NAN}};
    EXPECT_EQ(qol::withViewRooms(requested, boxes, {0, 0, 0}, {0, 0, 1}, kFov, 260), requested);
    activateImproved();
    EXPECT_EQ(qol::withViewRooms(requested, boxes, {0, 0, 0}, {0, 0, 1}, kFov, 260), (std::set<int>{2, 5}));
}

TEST_F(ViewRoomsTest, ScaleViewDistances) {
    std::array<float, 3> a{10, 20, 30};
    std::array<float, 3> b{1, 2, 3};
    qol::setActiveSettings(withSteps(qol::Master::Original, 28));
    qol::scaleViewDistances(a, b);
    EXPECT_EQ(a, (std::array<float, 3>{10, 20, 30}));
    EXPECT_EQ(b, (std::array<float, 3>{1, 2, 3}));
    qol::setActiveSettings(withSteps(qol::Master::Improved, 2));  // factor 1.5
    qol::scaleViewDistances(a, b);
    EXPECT_EQ(a, (std::array<float, 3>{15, 30, 45}));
    EXPECT_EQ(b, (std::array<float, 3>{1.5f, 3, 4.5f}));
}

}  // namespace
}  // namespace vorel::testsupport
