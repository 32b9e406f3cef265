#include "runtime/props/studs.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorel::runtime;

TEST(StudField, CollectsWithinReachAndBanks) {
    // Spawns are raised by 0.56, so the collect point sits at that height.
    StudField field({{0, {1.5f, 0, 0}, 0}, {1, {1.49f, 0, 0}, 0}, {2, {0, 0, 0}, 7}, {3, {0, 0, 1}, 0}});
    EXPECT_EQ(field.count(StudState::waiting), 3u);
    EXPECT_EQ(field.count(StudState::hidden), 1u);
    field.target = std::array<float, 3>{0, 10, 0};
    const std::vector<StudCollected> collected = field.update(1.0f / 30, {0, 0.56f, 0});
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_EQ(collected[0].index, 1u);  // exactly 1.5 away is not collected
    EXPECT_EQ(collected[0].sound, 64);
    EXPECT_EQ(collected[1].index, 3u);
    EXPECT_EQ(collected[1].sound, 63);
    EXPECT_EQ(field.studs[1].state, StudState::flying);

    // The flight reaches the target as the second runs out, then the value is banked.
    int updates = 0;
    while (field.studs[1].state == StudState::flying && updates < 40) {
        const std::array<float, 3> before = field.studs[1].position;
        field.update(1.0f / 30, {100, 0, 0});
        ++updates;
        if (field.studs[1].state == StudState::flying && field.studs[1].timer < 0.04f) {
            EXPECT_NEAR(field.studs[1].position[1], 10, 1e-3);
        } else if (field.studs[1].state == StudState::flying) {
            EXPECT_GT(field.studs[1].position[1], before[1]);
        }
    }
    EXPECT_EQ(updates, 30);
    EXPECT_EQ(field.studs[1].state, StudState::banked);
    EXPECT_EQ(field.total, 100u + 10000u);
    const std::vector<StudBanked> banked = field.takeBanked();
    ASSERT_EQ(banked.size(), 2u);
    EXPECT_EQ(banked[1].total, 10100u);
    EXPECT_TRUE(field.takeBanked().empty());
}

TEST(StudField, FarStudsAreTestedLessOften) {
    StudField field({{0, {10, -0.56f, 0}, 0}});
    field.update(1.0f / 30, {0, 0, 0});
    EXPECT_EQ(field.studs[0].countdown, 30);  // (10 − 1.5) / 0.23 = 36, held at 30
    field.studs[0].position = {0, 0, 0};      // now at hand, but not looked at yet
    int updates = 0;
    while (field.update(1.0f / 30, {0, 0, 0}).empty()) ++updates;
    EXPECT_EQ(updates, 29);  // collected in the 30th update after the test
    EXPECT_EQ(pickupWait(1.6f), 0);
    EXPECT_EQ(pickupWait(std::nanf("")), 0);
}

TEST(StudField, TotalStopsAtTheLimit) {
    StudField field({});
    field.total = 4199999990u;
    field.bank(1);
    EXPECT_EQ(field.total, 4200000000u);
    field.bank(3);
    EXPECT_EQ(field.total, 4200000000u);
}

TEST(StudField, SpriteFramePickupPointAndUnprojection) {
    EXPECT_EQ(studSpriteFrame(3199), 15u);
    EXPECT_EQ(studSpriteFrame(3200), 0u);
    EXPECT_EQ(studSpriteFrame(200), 1u);
    const auto point = studPickupPoint(1, 2, 3, static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(point[0], 1.08f);
    EXPECT_FLOAT_EQ(point[1], 3.153f);
    EXPECT_NEAR(point[2], 3, 1e-6);
    // The screen centre lies straight ahead; the right edge of a level camera with a 90°
    // vertical view lies depth × 5/3 to the right.
    const auto centre = unprojectTopScreen(200, 120, 4, {1, 2, 3}, 0, 0, static_cast<float>(M_PI / 2));
    EXPECT_NEAR(centre[0], 1, 1e-5);
    EXPECT_NEAR(centre[1], 2, 1e-5);
    EXPECT_NEAR(centre[2], 7, 1e-5);
    const auto corner = unprojectTopScreen(400, 0, 3, {0, 0, 0}, 0, 0, static_cast<float>(M_PI / 2));
    EXPECT_NEAR(corner[0], 5, 1e-5);
    EXPECT_NEAR(corner[1], 3, 1e-5);
    EXPECT_NEAR(corner[2], 3, 1e-5);
}

}  // namespace
