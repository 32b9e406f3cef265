/*
 * Checks the portrait and heart display of a ride, then the follow-camera presets for vehicles and
 * for walking. A ride goes through `begin`, repeated `portrait` calls with the current boarding
 * phase, and `end`, and the display keeps its state between those calls, so their order matters.
 * The camera tests hold no such state: they change a model and a record step by step and compare
 * each returned preset with `FollowCameraPreset::inVehicle()` or with fixed numbers.
 */
#include "runtime/vehicles/vehicle_camera.hpp"
#include "runtime/vehicles/vehicle_hud.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace vorel::runtime;

TEST(VehicleHud, PortraitPathFallsBackToTheQuestionMark) {
    // The archive key is in lower case while the name asked for is "Bus", so the name has to be
    // lowered before the lookup.
    const std::set<std::string> archive = {"sprites/portraits/bus.bpng"};
    const auto exists = [&](const std::string& path) { return archive.count(path) != 0; };
    EXPECT_EQ(vehiclePortraitPath("Bus", exists), "sprites/portraits/bus.bpng");
    EXPECT_EQ(vehiclePortraitPath("Taxi", exists), "sprites/portraits/question.btga");
    EXPECT_EQ(vehiclePortraitPath("", exists), "sprites/portraits/question.btga");
    // An empty `std::function` throws when it is called, so a missing archive check surfaces as an
    // exception and not as the question mark.
    EXPECT_THROW(vehiclePortraitPath("Bus", {}), std::bad_function_call);
}

TEST(VehicleHud, RideShowsThePortraitAndGivesTheHeartsBack) {
    VehicleHud hud;
    EXPECT_EQ(hud.end(), std::nullopt);
    EXPECT_EQ(hud.portrait(BoardingPhase::Seated), std::nullopt);
    // The 3 is shown during the ride and the 7 is kept for `end`, which returns it once with the
    // ride flag off.
    const HudHearts shown = hud.begin(3, "Taxi", 7, [](const std::string&) { return false; });
    EXPECT_EQ(shown, (HudHearts{3, true}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hud.portrait(BoardingPhase::Seated), std::optional<std::string>("sprites/portraits/question.btga"));
    }
    EXPECT_EQ(hud.end(), (std::optional<HudHearts>(HudHearts{7, false})));
    EXPECT_EQ(hud.end(), std::nullopt);
    // The portrait outlives `end` until the first on-foot update.
    EXPECT_TRUE(hud.portrait(BoardingPhase::JumpingOut));
    EXPECT_EQ(hud.portrait(BoardingPhase::OnFoot), std::nullopt);
    // Going back to a seated phase shows nothing, so the on-foot update dropped the portrait and
    // did not merely hide it.
    EXPECT_EQ(hud.portrait(BoardingPhase::Seated), std::nullopt);

    EXPECT_TRUE(vehiclePortraitShown(true, BoardingPhase::JumpingIn));
    EXPECT_FALSE(vehiclePortraitShown(true, BoardingPhase::OnFoot));
    EXPECT_FALSE(vehiclePortraitShown(false, BoardingPhase::Seated));
}

TEST(VehicleCamera, SubjectByTypeOverrideAndModel) {
    vorel::assets::Model model;
    VehicleRecord record;
    // Types 43 and 45 to 47 keep the camera ahead; 44 and others keep the vehicle rate.
    for (const std::uint16_t type : {0, 42, 43, 44, 45, 46, 47, 48}) {
        SCOPED_TRACE(type);
        record.vehicleType = type;
        const bool ahead = type == 43 || type == 45 || type == 46 || type == 47;
        EXPECT_EQ(vehicleTypeKeepsCameraAhead(type), ahead);
        EXPECT_EQ(vehicleCameraSubject(model, record).autoTurn, ahead ? 0.0f : 1.0f);
    }
    record.vehicleType = 0;
    const FollowCameraPreset plain = vehicleCameraSubject(model, record);
    const FollowCameraPreset base = FollowCameraPreset::inVehicle();
    EXPECT_EQ(plain.distance, base.distance);
    EXPECT_TRUE(plain.vehicleLayout);
    EXPECT_EQ(plain.subjectHeight, 0);
    EXPECT_EQ(plain.subjectHalfHeight, 0);

    record.cameraPosY = 1.5f;
    record.cameraPosZ = 7;
    record.cameraLookY = -1;
    record.cameraLookZ = 3;
    EXPECT_EQ(vehicleCameraSubject(model, record).height, base.height);  // no override flag
    record.flags = kVehicleCameraOverride;
    const FollowCameraPreset over = vehicleCameraSubject(model, record);
    // The override lands in the middle entry of each camera array, which is why index 1 is read.
    EXPECT_EQ(over.height[1], 1.5f);
    EXPECT_EQ(over.distance[1], 7);
    EXPECT_EQ(over.lookHeight[1], -1);
    EXPECT_EQ(over.lookAhead[1], 3);

    vorel::assets::CollisionItem empty;
    vorel::assets::CollisionItem boxed;
    boxed.nodes.push_back({{0, 1.25f, 0}, {2, 0.75f, 3}, 1});
    model.collisionItems = {empty, boxed};
    model.collisionBoxes = {{"a", {0, 1, 0}, {1, 0.5f, 1}, {}}, {"b", {0, -0.5f, 0}, {1, 0.25f, 1}, {}}};
    // The expected height is the top of the node, 1.25 + 0.75 = 2. The half height spans the
    // collision boxes instead: their highest top is 1 + 0.5 = 1.5 and their lowest bottom is -0.5
    // - 0.25 = -0.75, giving 1.125. The item without nodes adds nothing.
    const FollowCameraPreset shaped = vehicleCameraSubject(model, record);
    EXPECT_EQ(shaped.subjectHeight, 2.0f);
    EXPECT_EQ(shaped.subjectHalfHeight, (1.5f - -0.75f) / 2);
}

TEST(VehicleCamera, OnFootSubject) {
    const FollowCameraPreset foot = onFootCameraSubject();
    EXPECT_EQ(foot.distance, (std::array<float, 3>{3, 10, 15}));
    EXPECT_EQ(foot.height, (std::array<float, 3>{-1.6f, 1.7f, 6.4f}));
    EXPECT_EQ(foot.sweepSettings.reach, 5);
    EXPECT_EQ(foot.sweepSettings.reachLimit, -1);
    EXPECT_EQ(foot.upperSlope, 0.25f);
    EXPECT_EQ(foot.autoTurn, 0);
    EXPECT_FALSE(foot.vehicleLayout);
    EXPECT_EQ(foot.subjectHeight, 2);
    EXPECT_EQ(foot.subjectHalfHeight, 0);
}

}  // namespace
