/*
 * Pins the camera preset values as exact numbers: the defaults used on foot, the inVehicle set,
 * and a vehicle set whose middle entries are replaced. The three-element arrays are compared
 * whole, so a change to one entry fails even when its neighbours still match. The overrides start
 * from the inVehicle values, so a change there can show up in both tests.
 */
#include "runtime/player/follow_camera.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

using vorel::runtime::FollowCameraPreset;

TEST(FollowCameraPreset, OnFootAndVehicleColumns) {
    const FollowCameraPreset foot;
    EXPECT_EQ(foot.distance, (std::array<float, 3>{3, 10, 15}));
    EXPECT_EQ(foot.height, (std::array<float, 3>{-1.6f, 1.7f, 6.4f}));
    EXPECT_EQ(foot.targetSmoothing, 0.75f);
    EXPECT_EQ(foot.autoTurn, 0);
    EXPECT_FALSE(foot.vehicleLayout);

    FollowCameraPreset base;
    base.subjectHeight = 2;
    base.subjectHalfHeight = 1;
    const FollowCameraPreset car = FollowCameraPreset::inVehicle();
    EXPECT_EQ(car.distance, (std::array<float, 3>{4.5f, 5.5f, 6.5f}));
    EXPECT_EQ(car.height, (std::array<float, 3>{0.2f, 0.35f, 0.5f}));
    EXPECT_EQ(car.lookHeight, (std::array<float, 3>{-0.5f, -0.5f, -0.5f}));
    EXPECT_EQ(car.lookAhead, (std::array<float, 3>{1.5f, 1.5f, 1.5f}));
    EXPECT_EQ(car.eyeSmoothing, 0.7f);
    EXPECT_EQ(car.targetSmoothing, 0);
    EXPECT_EQ(car.upperSlope, 0.2f);
    EXPECT_EQ(car.autoTurn, 1);
    EXPECT_TRUE(car.vehicleLayout);
    EXPECT_EQ(car.subjectHeight, 0);
    EXPECT_EQ(car.sweepSettings.reach, 5);
}

TEST(FollowCameraPreset, VehicleOverridesReplaceOnlyTheMiddleValues) {
    // The four arguments go to index 1 of height, distance, lookHeight and lookAhead, in that
    // order. They all differ, so swapped parameters would fail.
    const FollowCameraPreset car = FollowCameraPreset::inVehicle().withVehicleOverrides(1, 2, 3, 4);
    EXPECT_EQ(car.height, (std::array<float, 3>{0.2f, 1, 0.5f}));
    EXPECT_EQ(car.distance, (std::array<float, 3>{4.5f, 2, 6.5f}));
    EXPECT_EQ(car.lookHeight, (std::array<float, 3>{-0.5f, 3, -0.5f}));
    EXPECT_EQ(car.lookAhead, (std::array<float, 3>{1.5f, 4, 1.5f}));
    EXPECT_EQ(car.eyeSmoothing, 0.7f);
}

}  // namespace
