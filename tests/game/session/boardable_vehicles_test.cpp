// Boardable vehicles in a session: which vehicles load as rows, their parts in the scene, the
// hooks the runner and the vehicle set ask through, placement by script, the boarding and
// driving of the player, the head icon, the camera's subject and the vehicle HUD.
#include "game/session/level_session.hpp"

#include "tests/support/car_level_kit.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace vorel::testsupport;

constexpr float kDt = 0.033f;

vorel::runtime::PadState buttons(std::uint32_t bits) {
    vorel::runtime::PadState pad;
    pad.buttons = bits;
    return pad;
}

// One update of dt 0.033 with the pad; what it printed.
std::string update(game_level::LevelSession& session, const vorel::runtime::PadState& pad = {}) {
    testing::internal::CaptureStdout();
    session.simulate(kDt, pad);
    return testing::internal::GetCapturedStdout();
}

TEST(SessionBoardableVehicles, APlacedVehicleWithACollisionBoxIsOneRow) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    ASSERT_EQ(s.boardingVehicles.size(), 1u);
    const vorel::runtime::BoardingVehicle& car = s.boardingVehicles[0];
    EXPECT_EQ(car.name, "car01");
    EXPECT_FLOAT_EQ(car.matrix[14], kCarKitCar[2]);
    EXPECT_FLOAT_EQ(car.boxCentre[1], 0.5f);
    EXPECT_FLOAT_EQ(car.boxHalfSize[0], 1.0f);
    EXPECT_FLOAT_EQ(car.boxHalfSize[2], 2.0f);
    EXPECT_FLOAT_EQ(car.seat[1], 0.5f);  // the class's driver position
    EXPECT_FLOAT_EQ(car.body[1], 0.0f);  // its centre of mass, which the class leaves at the origin
    EXPECT_EQ(s.vehicles->set().records[s.boardingRecordIndices[0]].name, "Car01");
    // Its four wheels stand in the scene at their places on the car.
    ASSERT_EQ(s.vehicleParts.size(), 4u);
    EXPECT_EQ(s.vehicleParts[0].first, s.vehicleDrives[0].drawableIndex);
    EXPECT_EQ(s.placedProps[s.vehicleDrives[0].drawableIndex].name, "Car01");
    EXPECT_EQ(s.vehiclePartIndex[3], 3u);
    const std::array<float, 16> wheel = s.wheelWorldMatrix(0);
    EXPECT_FLOAT_EQ(wheel[12], -0.8f);
    EXPECT_FLOAT_EQ(wheel[14], kCarKitCar[2] + 1.3f);
    // The jump into the seat lasts the player's jump clip: 5 frames at 30 fps.
    ASSERT_TRUE(s.boarding.has_value());
    EXPECT_EQ(s.boarding->jumpTicks, 400u);
    EXPECT_EQ(s.characterVehicles->jumpTicks, 400u);
    EXPECT_EQ(s.boardableVehicleNames(), std::vector<std::string>{"car01"});
    float at[3] = {};
    EXPECT_TRUE(s.boardingVehiclePosition("car01", at));
    EXPECT_FALSE(s.boardingVehiclePosition("Car01", at));  // rows go by their lower-cased name
    EXPECT_FLOAT_EQ(at[2], kCarKitCar[2]);
}

TEST(SessionBoardableVehicles, LoadLinesFollowWhatTheLevelPlaces) {
    REQUIRE_GL();
    struct Case {
        const char* what;
        CarLevelOptions options;
        const char* line;  // nullptr: no line at all
    };
    CarLevelOptions unplaced;
    unplaced.carPlaced = false;
    CarLevelOptions noPlayer;
    noPlayer.playerStart = false;
    const Case cases[] = {
        {"placed", {}, "boardable vehicles: 1\n"},
        {"unplaced", unplaced, "boardable vehicles: 0\n"},
        {"no player start", noPlayer, nullptr},
    };
    for (const Case& c : cases) {
        FixtureArchive files(carLevelKit(c.options).writer());
        SessionInputs inputs(files.archive());
        std::string printed;
        const auto session = quietSession(inputs, &printed);
        if (c.line == nullptr) {
            EXPECT_EQ(printed.find("boardable vehicles:"), std::string::npos) << c.what;
            EXPECT_FALSE(session->boarding.has_value()) << c.what;
        } else {
            EXPECT_EQ(occurrences(printed, c.line), 1u) << c.what << "\n" << printed;
        }
    }
}

TEST(SessionBoardableVehicles, HooksTellThePlayerByItsExactNameAndAVehiclesAxes) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    vorel::runtime::VehicleSet& set = s.vehicles->set();
    EXPECT_EQ(set.seatedVehicleOf("player1"), "");
    s.boarding->phase = vorel::runtime::BoardingPhase::Seated;
    s.boarding->vehicle = 0;
    EXPECT_TRUE(s.playerSeated());
    EXPECT_EQ(set.seatedVehicleOf("player1"), "car01");
    EXPECT_EQ(set.seatedVehicleOf("Player1"), "");  // a level character of that name, in no vehicle
    const auto axes = s.runner.vehicleAi.nodeMatrix("car01");
    ASSERT_TRUE(axes.has_value());
    EXPECT_FLOAT_EQ((*axes)[2][2], 1.0f);  // facing +z
    EXPECT_FLOAT_EQ((*axes)[3][2], kCarKitCar[2]);
    EXPECT_FALSE(s.runner.vehicleAi.nodeMatrix("car02").has_value());
    EXPECT_EQ(s.runner.vehicleAi.levelPath(12345), nullptr);
}

TEST(SessionBoardableVehicles, ScriptPlacementsMoveAVehicleWithoutWakingIt) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    vorel::assets::Placement placement;
    placement.position = {5, 0, -3};
    placement.rotation = {0, 90, 0};
    EXPECT_FALSE(s.placeVehicle("Car01", placement));
    EXPECT_TRUE(s.placeVehicle("car01", placement));
    EXPECT_FLOAT_EQ(s.boardingVehicles[0].matrix[12], 5.0f);
    EXPECT_NEAR(s.boardingVehicles[0].matrix[8], 1.0f, 1e-6f);  // forward is +x now
    EXPECT_FALSE(s.vehicleDrives[0].awake);
    EXPECT_FALSE(s.vehicleDrives[0].bodyBuilt);
    EXPECT_NEAR(s.vehicleDrives[0].body.position[0], 5.0f, 1e-5f);
    // The seated player's placement moves the vehicle, keeping its turn without a heading.
    const float at[3] = {20, 0, 5};
    EXPECT_FALSE(s.placeSeatedVehicle(at, std::nullopt));
    s.boarding->phase = vorel::runtime::BoardingPhase::Seated;
    s.vehicleDrives[0].floorTracker.cell = 7;
    EXPECT_TRUE(s.placeSeatedVehicle(at, std::nullopt));
    EXPECT_FLOAT_EQ(s.boardingVehicles[0].matrix[12], 20.0f);
    EXPECT_FLOAT_EQ(s.boardingVehicles[0].matrix[14], 5.0f);
    EXPECT_NEAR(s.boardingVehicles[0].matrix[10], 1.0f, 1e-6f);  // the placement's own turn: none
    EXPECT_EQ(s.vehicleDrives[0].floorTracker.cell, -1);
}

TEST(SessionBoardableVehicles, TheRoomPointIsThePositionPlusTheUnturnedLowerCorner) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    s.vehicleDrives[0].modelBounds = {0, 0.5f, 0, 1, 0.5f, 2};
    const auto points = s.boardableVehicleRoomPoints();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].index, s.vehicleDrives[0].drawableIndex);
    EXPECT_FLOAT_EQ(points[0].position[0], kCarKitCar[0] - 1);
    EXPECT_FLOAT_EQ(points[0].position[1], kCarKitCar[1]);
    EXPECT_FLOAT_EQ(points[0].position[2], kCarKitCar[2] - 2);
}

TEST(SessionBoardableVehicles, XBoardsThePlayerAndXAgainLeaves) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    const vorel::runtime::PadState x = buttons(vorel::runtime::kButtonX);
    const std::string start = update(s, x);
    EXPECT_NE(start.find("vehicle car01: jump in started at update 0\n"), std::string::npos) << start;
    // X held on is no new press: it neither stops the jump nor leaves once seated.
    std::string out;
    for (int k = 0; k < 5; ++k) out += update(s, x);
    EXPECT_NE(out.find("vehicle car01: entered at update 5\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("exiting"), std::string::npos) << out;
    EXPECT_TRUE(s.playerSeated());
    ASSERT_TRUE(s.hud.has_value());
    EXPECT_EQ(s.hud->hearts, 3u);
    EXPECT_TRUE(s.hud->vehicleHeart);
    out = update(s);
    out += update(s, x);
    for (int k = 0; k < 5; ++k) out += update(s);
    EXPECT_NE(out.find("vehicle car01: exiting at update 7\n"), std::string::npos) << out;
    EXPECT_NE(out.find("vehicle car01: left at update 12\n"), std::string::npos) << out;
    EXPECT_FALSE(s.playerSeated());
    EXPECT_EQ(s.hud->hearts, 4u);
}

void expectAt(const std::array<float, 3>& actual, const vorel::runtime::BoardingVec3& expected, const char* what) {
    for (std::size_t a = 0; a < 3; ++a) EXPECT_NEAR(actual[a], expected[a], 1e-4f) << what << " axis " << a;
}

// Mend: the seated player was held at the driver's seat; it is held at the centre of mass,
// and lands on and leaves from the seat.
TEST(SessionBoardableVehicles, ThePlayerLandsOnTheSeatAndSitsAtTheCentreOfMass) {
    REQUIRE_GL();
    const vorel::runtime::BoardingVec3 seat{-0.5f, 0.9f, 0.6f}, centre{0.3f, 0.2f, -0.4f};
    vorel::assets::Level kitCar = carClass();
    const std::uint32_t driver = levelVec3Param("DriverPosition", {}).nameHash;
    std::erase_if(kitCar.params, [&](const vorel::assets::LevelParam& p) { return p.nameHash == driver; });
    kitCar.params.push_back(levelVec3Param("DriverPosition", seat));
    kitCar.params.push_back(levelVec3Param("CentreOfMass", centre));
    PlayerSession session(carLevelKit().with("level", std::string("levels/") + kCarKitClass + ".blvl", levelFile(kitCar)));
    game_level::LevelSession& s = *session;
    ASSERT_EQ(s.boardingVehicles.size(), 1u);
    const vorel::runtime::BoardingVehicle& car = s.boardingVehicles[0];
    EXPECT_EQ(car.seat, seat);
    EXPECT_EQ(car.body, centre);
    const vorel::runtime::PadState x = buttons(vorel::runtime::kButtonX);
    update(s, x);
    expectAt(s.boarding->arcEnd, vorel::runtime::boardingToWorld(car.matrix, seat.data()), "jump in lands on");
    for (int k = 0; k < 5; ++k) update(s);
    ASSERT_TRUE(s.playerSeated());
    expectAt(s.player->position(), vorel::runtime::boardingToWorld(car.matrix, centre.data()), "entered");
    update(s);
    expectAt(s.player->position(), vorel::runtime::boardingToWorld(car.matrix, centre.data()), "seated");
    update(s, x);
    ASSERT_EQ(s.boarding->phase, vorel::runtime::BoardingPhase::JumpingOut);
    expectAt(s.boarding->arcStart, vorel::runtime::boardingToWorld(car.matrix, seat.data()), "jump out starts at");
    expectAt(s.player->position(), vorel::runtime::boardingToWorld(car.matrix, seat.data()), "exiting");
}

TEST(SessionBoardableVehicles, AScriptPlacementWhileSeatedEndsBoardingAndShowsThePlayer) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    update(s, buttons(vorel::runtime::kButtonX));
    for (int k = 0; k < 5; ++k) update(s);
    ASSERT_TRUE(s.playerSeated());
    testing::internal::CaptureStdout();
    const float at[3] = {-10, 0, -10};
    s.placePlayer(at, std::nullopt);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("vehicle car01: left at update 6\n"), std::string::npos) << out;
    EXPECT_FALSE(s.playerSeated());
    EXPECT_EQ(s.hud->hearts, 4u);
}

TEST(SessionBoardableVehicles, DrivingBuildsTheBodyAtMassScaleTwoAndAMovesItForward) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    std::string out = update(s, buttons(vorel::runtime::kButtonX));
    for (int k = 0; k < 5; ++k) out += update(s);
    for (int k = 0; k < 60; ++k) out += update(s, buttons(vorel::runtime::kButtonA));
    EXPECT_EQ(occurrences(out, "vehicle car01: Bullet body, mass scale 2 at update 6\n"), 1u) << out;
    EXPECT_GT(s.boardingVehicles[0].matrix[14], kCarKitCar[2] + 2) << out;
    EXPECT_GT(s.player->position()[2], kCarKitCar[2] + 2);
    EXPECT_TRUE(s.vehicleDrives[0].movedByContact);
    // Its own level collision is off now that it has left its place.
    int own = 0;
    for (const vorel::runtime::CollisionWorld::Entry& entry : s.collision.entries) {
        if (entry.owner != "car01") continue;
        ++own;
        EXPECT_FALSE(entry.enabled);
    }
    EXPECT_GT(own, 0);
}

// Mend: a car standing exactly on a corner of the floor's cells was found in no cell and never
// moved; driven, it goes forward as it does off the edges.
TEST(SessionBoardableVehicles, ACarOnACornerOfTheFloorCellsDrives) {
    REQUIRE_GL();
    CarLevelOptions options;
    options.floorCorner = {-50, -50};  // cells of 10: the car at (0, 10) stands on a corner
    PlayerSession session(carLevelKit(options));
    game_level::LevelSession& s = *session;
    std::string out = update(s, buttons(vorel::runtime::kButtonX));
    for (int k = 0; k < 5; ++k) out += update(s);
    ASSERT_TRUE(s.playerSeated()) << out;
    for (int k = 0; k < 60; ++k) out += update(s, buttons(vorel::runtime::kButtonA));
    EXPECT_GE(s.vehicleDrives[0].floorTracker.cell, 0);
    EXPECT_GT(s.boardingVehicles[0].matrix[14], kCarKitCar[2] + 2) << out;
}

TEST(SessionBoardableVehicles, TheCameraTakesTheVehiclesSubjectOnceEachWay) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    ASSERT_TRUE(s.cameraRig.has_value());
    EXPECT_FALSE(s.cameraVehicleRow.has_value());
    update(s, buttons(vorel::runtime::kButtonX));
    for (int k = 0; k < 6; ++k) update(s);
    ASSERT_TRUE(s.cameraVehicleRow.has_value());
    EXPECT_EQ(s.cameraSubjectName, "car01");
    // A changed subject the session put in would be overwritten if it set the subject again.
    s.cameraRig->follow.subjectHeight = 42;
    update(s);
    EXPECT_EQ(s.cameraRig->follow.subjectHeight, 42);
    update(s, buttons(vorel::runtime::kButtonX));
    for (int k = 0; k < 6; ++k) update(s);
    EXPECT_FALSE(s.cameraVehicleRow.has_value());
    EXPECT_EQ(s.cameraSubjectName, "");
    s.cameraRig->follow.subjectHeight = 42;
    update(s);
    EXPECT_EQ(s.cameraRig->follow.subjectHeight, 42);
}

TEST(SessionBoardableVehicles, TheHeadIconFadesInBesideAVehicleOnly) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    for (int k = 0; k < 3; ++k) update(s);
    EXPECT_GT(s.headIcon.alpha(), 0.0f);
    PlayerSession far(carLevelKit());
    far->player->locomotion.position = {30, 30};
    for (int k = 0; k < 3; ++k) update(*far);
    EXPECT_EQ(far->headIcon.alpha(), 0.0f);
    // Never while boarding or seated.
    update(s, buttons(vorel::runtime::kButtonX));
    s.headIcon = vorel::runtime::CameraLockIcon{0.3f, 0.3f, 0.5f};
    for (int k = 0; k < 6; ++k) update(s);
    EXPECT_EQ(s.headIcon.alpha(), 0.0f);
}

// Mend: a level whose archive lacks the button picture drew nothing and threw at the first
// frame that showed the icon; it shows no icon.
TEST(SessionBoardableVehicles, AMissingIconPictureDrawsNoIcon) {
    REQUIRE_GL();
    CarLevelOptions options;
    options.icon = false;
    PlayerSession session(carLevelKit(options));
    game_level::LevelSession& s = *session;
    for (int k = 0; k < 10; ++k) update(s);
    ASSERT_GT(s.headIcon.alpha(), 0.0f);
    s.topCanvas.clearTransparent();
    EXPECT_NO_THROW(s.drawHeadIcon(s.topCanvas));
    for (const std::uint8_t byte : s.topCanvas.pixels) ASSERT_EQ(byte, 0);
}

// Mend: a vehicle placed with a collision box but missing from the drawn objects got a row
// whose drawn index lay past the drawn lists; it is skipped.
TEST(SessionBoardableVehicles, AVehicleMissingFromTheDrawnObjectsGetsNoRow) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    game_doors::PlacedInstances instances;
    instances["Car01"] = {s.propInstances[s.vehicleDrives[0].drawableIndex], s.boardingVehicles[0].matrix};
    s.placedProps[s.vehicleDrives[0].drawableIndex].name = "Elsewhere";
    s.boardingVehicles.clear();
    s.boardingRecordIndices.clear();
    s.vehicleDrives.clear();
    testing::internal::CaptureStdout();
    s.loadBoardingVehicles(instances);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "boardable vehicles: 0\n");
    EXPECT_TRUE(s.vehicleDrives.empty());
}

TEST(SessionBoardableVehicles, AWreckHidesTheBodyWhileItsWheelsFly) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    const std::uint64_t body = s.vehicleDrives[0].drawableIndex;
    std::vector<bool> drawn(s.placedProps.size(), true);
    s.showNestedObjects(drawn);
    for (const auto& part : s.vehicleParts) EXPECT_TRUE(s.scene->instanceVisible(part.second));
    s.vehicleDrives[0].wreck.active = true;
    EXPECT_TRUE(s.wreckHides(body, std::nullopt));
    s.showNestedObjects(drawn);
    for (const auto& part : s.vehicleParts) EXPECT_TRUE(s.scene->instanceVisible(part.second));  // wheels 0 to 3
    drawn[body] = false;
    s.showNestedObjects(drawn);
    for (const auto& part : s.vehicleParts) EXPECT_FALSE(s.scene->instanceVisible(part.second));
    s.draw(960, 600);
    EXPECT_FALSE(s.scene->instanceVisible(s.propInstances[body]));
    s.vehicleDrives[0].wreck.active = false;
    s.draw(960, 600);
    EXPECT_TRUE(s.scene->instanceVisible(s.propInstances[body]));
}

}  // namespace
