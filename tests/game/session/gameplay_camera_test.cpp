// The level session's gameplay camera: the rig built at load from the level's camera records
// and its ".cam" file and reset at the player, the walls it keeps out of, the follow step's
// shoulder, mouse and snap inputs, and the frame drawn through it.
#include "game/session/level_session.hpp"

#include "game/screen_placement.hpp"
#include "qol/bottom_screen.hpp"
#include "qol/settings.hpp"
#include "render/window.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/player/camera_pose.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/config_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/qol_settings.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/window_gl_fixture.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>

namespace {

using namespace vorel::testsupport;
using vorel::assets::Level;
using vorel::runtime::CameraRig;
using vorel::runtime::PadState;
using Vec3 = std::array<float, 3>;

constexpr const char* kCameraFile = "levels/levels/p/p_main.cam";
constexpr const char* kPlayerLevelModel = "models/p/p.bfnmdl";
constexpr float kDt = 1.0f / 30.0f;
using vorel::runtime::kButtonL;
using vorel::runtime::kButtonR;
using vorel::runtime::kButtonY;

// The player level "p": the player start at `start` facing `yaw` degrees, with the extra
// bounds and objects.
Level playerLevel(Vec3 start, float yaw, std::vector<vorel::assets::LevelBound> bounds = {},
                  std::vector<vorel::assets::LevelObject> objects = {}) {
    Level level;
    level.objects = {levelObject("Player1Start", "props/prop_box",
                                 {levelVec3Param("initialposition", start), levelVec3Param("initialorientation", {0, yaw, 0})})};
    for (auto& object : objects) level.objects.push_back(std::move(object));
    level.bounds = std::move(bounds);
    return level;
}

// The level model of "p": a floor under the player and, when asked, a wall across z = wallZ.
Bytes playerLevelModel(std::optional<float> wallZ) {
    std::vector<FixtureTriangle> triangles = quad({-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50});
    if (wallZ) {
        // Both faces, so the sweep meets it from either side.
        for (const auto& t : wall(-30, *wallZ, 30, *wallZ, -5, 30)) triangles.push_back(t);
        for (const auto& t : wall(30, *wallZ, -30, *wallZ, -5, 30)) triangles.push_back(t);
    }
    vorel::assets::Model model = meshModel({});
    model.collisionItems = {collisionItem(triangles)};
    return modelFile(model);
}

// A session on the player level built from the game-run fixture with the given changes.
struct CameraRun {
    explicit CameraRun(const GameRunFixture& fixture, const std::function<void(game_options::Options&)>& set = {})
        : files(fixture.writer()), inputs(files.archive()) {
        inputs.options.levelPath = kGameRunPlayerLevel;
        if (set) set(inputs.options);
        session = quietSession(inputs);
    }
    void run(int updates, const PadState& pad = {}) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < updates; ++i) session->simulate(kDt, pad);
        testing::internal::GetCapturedStdout();
    }
    CameraRig& rig() { return *session->cameraRig; }

    FixtureArchive files;
    SessionInputs inputs;
    std::unique_ptr<game_level::LevelSession> session;
};

GameRunFixture withPlayerLevel(const Level& level, std::optional<float> wallZ = std::nullopt) {
    GameRunFixture fixture = gameRunFixture();
    fixture.with("level", kGameRunPlayerLevel, levelFile(level));
    fixture.with("models", kPlayerLevelModel, playerLevelModel(wallZ));
    return fixture;
}

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

void expectPose(const vorel::runtime::RecordPose& actual, const vorel::runtime::RecordPose& expected) {
    for (std::size_t a = 0; a < 3; ++a) {
        EXPECT_FLOAT_EQ(actual.eye[a], expected.eye[a]) << a;
        EXPECT_FLOAT_EQ(actual.target[a], expected.target[a]) << a;
    }
    EXPECT_FLOAT_EQ(actual.fieldOfView, expected.fieldOfView);
}

// ---------------------------------------------------------------------------------------------
// Loading the rig

TEST(GameplayCameraLoad, TheRigReadsTheLevelsCameraFileAndStartsAtThePlayer) {
    REQUIRE_GL();
    // A fixed camera record around the start, which the camera file places at (3, 4, -5).
    const Level level = playerLevel({1, 0, 2}, 90, {levelBound("CameraFixed", {1, 0, 2}, {6, 6, 6})});
    const std::string text =
        cameraFollowText({cameraFollowEntry("Bound", "CameraFixed", {{"Type", "7"}, {"Location", "3,4,-5"}, {"FOV", "50"}})});
    CameraRun run(withPlayerLevel(level).with("level", kCameraFile, textBytes(text)));
    ASSERT_TRUE(run.session->cameraRig.has_value());

    const float heading = vorel::runtime::headingRadians(static_cast<std::int16_t>(run.session->player->locomotion.heading));
    EXPECT_NEAR(heading, std::numbers::pi_v<float> / 2, 1e-3f);
    CameraRig byHand(run.session->level, text);
    byHand.reset(Vec3{1, 0, 2}, heading, heading);
    expectPose(run.rig().pose, byHand.pose);
    EXPECT_EQ(run.rig().pose.eye, (Vec3{3, 4, -5}));  // the file's own location, not a default record

    // The same level without its file still engages a rig; its record then keeps its defaults.
    CameraRun bare(withPlayerLevel(level));
    ASSERT_TRUE(bare.session->cameraRig.has_value());
    CameraRig bareByHand(bare.session->level, "");
    bareByHand.reset(Vec3{1, 0, 2}, heading, heading);
    expectPose(bare.rig().pose, bareByHand.pose);
    EXPECT_NE(bare.rig().pose.eye, run.rig().pose.eye);

    // The player's stick reads against the gameplay camera's yaw.
    EXPECT_FLOAT_EQ(run.session->cameraPoseYaw(), vorel::runtime::poseYaw(run.rig().pose));
}

TEST(GameplayCameraLoad, WithoutRecordsTheFollowCameraStandsBehindWhereThePlayerStarts) {
    REQUIRE_GL();
    // The command line's start and facing move the player before the camera is placed.
    const struct {
        const char* name;
        std::optional<Vec3> start;
        std::optional<float> facing;
        Vec3 at;
        float heading;
    } cases[] = {
        {"level start", std::nullopt, std::nullopt, {4, 0, -2}, 0},
        {"--start and --facing", Vec3{-3, 1, 5}, -90.0f, {-3, 1, 5}, -std::numbers::pi_v<float> / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRun run(withPlayerLevel(playerLevel({4, 0, -2}, 0)), [&](game_options::Options& o) {
            o.start = c.start;
            o.facing = c.facing;
        });
        CameraRig byHand(run.session->level, "");
        byHand.reset(c.at, c.heading, c.heading);
        expectPose(run.rig().pose, byHand.pose);
        // The eye is behind the player, looking the way the player faces.
        const Vec3& eye = run.rig().pose.eye;
        const float behind = (c.at[0] - eye[0]) * std::sin(c.heading) + (c.at[2] - eye[2]) * std::cos(c.heading);
        EXPECT_GT(behind, 2.0f);
        EXPECT_NEAR(run.session->cameraPoseYaw(), c.heading, 1e-3f);
    }
}

TEST(GameplayCameraLoad, ACameraFileThatDoesNotParseFailsTheLoadNamingTheFile) {
    REQUIRE_GL();
    const GameRunFixture fixture =
        withPlayerLevel(playerLevel({0, 0, 0}, 0)).with("level", kCameraFile, textBytes("CameraFollow {\n"));
    const std::string error = errorText([&] { CameraRun run(fixture); });
    EXPECT_EQ(error.rfind(std::string(kCameraFile) + ": config text line ", 0), 0u) << error;
}

TEST(GameplayCameraLoad, ALevelWithoutAPlayerFliesThePlaceholderCamera) {
    REQUIRE_GL();
    CameraRun run(gameRunFixture(), [](game_options::Options& o) { o.levelPath = kGameRunLevel; });
    EXPECT_FALSE(run.session->cameraRig.has_value());
    const float yaw = run.session->placeholderCamera.yaw;
    EXPECT_EQ(run.session->cameraPoseYaw(), yaw);
    PadState pad;
    pad.buttons = kButtonY;
    run.run(3, pad);
    EXPECT_NEAR(run.session->placeholderCamera.yaw, yaw + 3 * 1.5f * kDt, 1e-5f);
    EXPECT_EQ(run.session->cameraPoseYaw(), run.session->placeholderCamera.yaw);
}

// ---------------------------------------------------------------------------------------------
// Camera collision

TEST(GameplayCameraCollision, TheSweepKeepsTheEyeInFrontOfAWallUnlessSwitchedOff) {
    REQUIRE_GL();
    // The eye starts 10 units behind the player at the origin; a wall stands 4 units behind.
    const GameRunFixture fixture = withPlayerLevel(playerLevel({0, 0, 0}, 0), -4.0f);
    CameraRun swept(fixture);
    CameraRun free(fixture, [](game_options::Options& o) { o.cameraCollision = false; });
    EXPECT_EQ(swept.rig().follow.world, &swept.session->collision);
    EXPECT_EQ(free.rig().follow.world, nullptr);
    // The reset itself tests nothing: both start behind the wall.
    EXPECT_LT(swept.rig().pose.eye[2], -4.0f);
    EXPECT_EQ(swept.rig().pose.eye, free.rig().pose.eye);

    swept.run(30);
    free.run(30);
    EXPECT_GT(swept.rig().pose.eye[2], -4.0f);
    EXPECT_LT(free.rig().pose.eye[2], -4.0f);
}

// ---------------------------------------------------------------------------------------------
// The follow step's inputs

// The camera yaw after `updates` updates of the pad on a fresh player level.
float yawAfter(std::uint32_t buttons, const std::vector<std::uint8_t>* options, int updates = 10) {
    CameraRun run(withPlayerLevel(playerLevel({0, 0, 0}, 0)));
    if (options) run.session->progress.options = *options;
    PadState pad;
    pad.buttons = buttons;
    run.run(updates, pad);
    return run.session->cameraPoseYaw();
}

TEST(GameplayCameraInput, TheInversionBitSwapsTheShoulderButtons) {
    REQUIRE_GL();
    std::vector<std::uint8_t> inverted(540, 0);
    inverted[3] = 0x02;
    std::vector<std::uint8_t> otherBits(540, 0xFF);
    otherBits[3] = 0xFD;  // every bit but the inversion switch
    const std::vector<std::uint8_t> tooShort{0, 0, 0x02};  // no fourth byte: not inverted

    const float still = yawAfter(0, nullptr);
    const float left = yawAfter(kButtonL, nullptr);
    const float right = yawAfter(kButtonR, nullptr);
    EXPECT_NEAR(still, 0, 1e-4f);
    EXPECT_GT(std::fabs(left - still), 0.05f);
    EXPECT_LT((left - still) * (right - still), 0);  // L and R turn opposite ways

    const struct {
        const char* name;
        const std::vector<std::uint8_t>* options;
        float leftTurns, rightTurns;
    } cases[] = {
        {"inverted", &inverted, right, left},
        {"other bits", &otherBits, left, right},
        {"options too short", &tooShort, left, right},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(yawAfter(kButtonL, c.options), c.leftTurns);
        EXPECT_FLOAT_EQ(yawAfter(kButtonR, c.options), c.rightTurns);
    }
}

TEST(GameplayCameraInput, MouseMotionTurnsLikeROnlyWithThePcControls) {
    REQUIRE_GL();
    const ActiveSettingsReset reset;
    const float right = yawAfter(kButtonR, nullptr, 1);
    const float still = yawAfter(0, nullptr, 1);
    for (const bool pcControls : {false, true}) {
        SCOPED_TRACE(pcControls);
        if (pcControls) activateImproved();
        CameraRun run(withPlayerLevel(playerLevel({0, 0, 0}, 0)));
        qol::MouseCamera& mouse = run.session->mouseCamera.camera();
        const qol::MouseScreen screen{800, 600, {}};
        mouse.update(true, false, {10, 10}, screen);
        // About one update's motion worth R held: the turn input is pixels x seconds per pixel / dt.
        const long pixels = std::lround(kDt / qol::mouseSecondsPerPixel());
        mouse.motion(static_cast<int>(pixels), 0, screen);
        run.run(1);
        if (pcControls) {
            EXPECT_NEAR(run.session->cameraPoseYaw(), right, 0.05f * std::fabs(right - still));
        } else {
            EXPECT_FLOAT_EQ(run.session->cameraPoseYaw(), still);
        }
    }
}

TEST(GameplayCameraInput, AVehicleReturnOrTheDirectorSnapsTheNextStepToThePlayer) {
    REQUIRE_GL();
    // The player is carried 6 units sideways between two updates; the smoothed camera lags
    // behind unless a snap is asked for. Both requests are taken by the step that serves them.
    const struct {
        const char* name;
        bool vehicleReturn, directorSnap, snaps;
    } cases[] = {
        {"no request", false, false, false},
        {"vehicle returned", true, false, true},
        {"director snap", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRun run(withPlayerLevel(playerLevel({0, 0, 0}, 0)));
        run.session->player->locomotion.position = {6, 0};
        run.session->cameraSnap = c.vehicleReturn;
        run.session->runner.director.snapRequested = c.directorSnap;
        run.run(1);
        EXPECT_FALSE(run.session->cameraSnap);
        EXPECT_FALSE(run.session->runner.director.snapRequested);
        const float lag = std::fabs(run.rig().pose.eye[0] - 6);
        if (c.snaps) {
            EXPECT_LT(lag, 0.5f);
        } else {
            EXPECT_GT(lag, 2.0f);
        }
    }
}

TEST(GameplayCameraInput, TurningWhileACameraRecordHoldsTheCameraShowsTheLockIcon) {
    REQUIRE_GL();
    // A record switched off by the scripts' bound switches lets the follow camera turn again.
    const auto iconAfter = [](bool record, bool switchedOff, std::uint32_t buttons) {
        std::vector<vorel::assets::LevelBound> bounds;
        if (record) bounds.push_back(levelBound("CameraFixed", {0, 0, 0}, {6, 6, 6}));
        CameraRun run(withPlayerLevel(playerLevel({0, 0, 0}, 0, bounds)));
        if (switchedOff) run.session->runner.boundSwitches.at(0) = 0;
        PadState pad;
        pad.buttons = buttons;
        run.run(3, pad);
        return std::pair{run.session->cameraLockIcon.state, run.session->cameraLockIcon.alpha()};
    };
    const struct {
        bool record, switchedOff;
        std::uint32_t buttons;
        bool shown;
    } cases[] = {
        {true, false, kButtonL, true}, {true, false, kButtonR, true},  {true, false, kButtonY, false},
        {false, false, kButtonL, false}, {false, false, kButtonR, false}, {true, true, kButtonL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.record) + " " + std::to_string(c.switchedOff) + " " + std::to_string(c.buttons));
        const auto [state, alpha] = iconAfter(c.record, c.switchedOff, c.buttons);
        if (c.shown) {
            // Three updates into its 0.3 s fade-in.
            EXPECT_EQ(state, vorel::runtime::CameraLockIcon::kFadingIn);
            EXPECT_NEAR(alpha, 3 * kDt / 0.3f, 1e-4f);
        } else {
            EXPECT_EQ(state, vorel::runtime::CameraLockIcon::kHidden);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Sound

TEST(GameplayCameraAudio, TheListenerStandsAtTheShakenEyeLookingAtTheTarget) {
    REQUIRE_GL();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        FixtureArchive files(withPlayerLevel(playerLevel({2, 0, 1}, 30)).writer());
        SessionInputs inputs(files.archive());
        inputs.options.levelPath = kGameRunPlayerLevel;
        inputs.audio.emplace(files.archive(), 10, 10);
        testing::internal::CaptureStdout();
        game_level::LevelSession session(inputs.shared);
        session.runner.director.shakeScreen(20, 5, false);  // 2 units each way, for 5 s
        session.simulate(kDt, {});
        testing::internal::GetCapturedStdout();

        const vorel::runtime::RecordPose& pose = session.cameraRig->pose;
        const Vec3 shake = session.screenShakeOffset;
        ASSERT_NE(shake, (Vec3{}));
        const Vec3 eye{pose.eye[0] + shake[0], pose.eye[1] + shake[1], pose.eye[2] + shake[2]};
        EXPECT_EQ(session.drawnEye, eye);
        const vorel::audio::Listener& listener = inputs.audio->sounds->listener;
        EXPECT_EQ(listener.position, eye);
        const Vec3 towards{pose.target[0] - eye[0], pose.target[1] - eye[1], pose.target[2] - eye[2]};
        const float length = std::sqrt(towards[0] * towards[0] + towards[1] * towards[1] + towards[2] * towards[2]);
        ASSERT_GT(length, 1.0f);
        for (std::size_t a = 0; a < 3; ++a) EXPECT_NEAR(listener.forward[a], towards[a] / length, 1e-5f) << a;
    }
    while (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    unsetenv("SDL_AUDIODRIVER");
}

// ---------------------------------------------------------------------------------------------
// Drawing

class GameplayCameraDraw : public WindowGlTest {};

TEST_F(GameplayCameraDraw, TheFrameLooksThroughTheRigWithTheShakeInTheDrawnEye) {
    // A red box 3 units ahead of the player, seen by both cameras from different places.
    Level level = playerLevel({0, 0, 0}, 0, {},
                              {levelObject("Box", "props/prop_box",
                                           {levelTextParam("meshname", "quad"), levelVec3Param("initialposition", {0, 1, 3}),
                                            levelVec3Param("initialorientation", {0, 180, 0})})});
    CameraRun run(withPlayerLevel(level));
    const int w = gl_->width(), h = gl_->height();
    const auto frame = [&] {
        run.session->draw(w, h);
        vorel::render::waitForGpu();
        return vorel::render::readWindowPixels(w, h);
    };
    run.session->screenShakeOffset = {0.25f, -0.5f, 0};
    const std::vector<std::uint8_t> gameplay = frame();
    const Vec3 eye = run.rig().pose.eye;
    EXPECT_EQ(run.session->drawnEye, (Vec3{eye[0] + 0.25f, eye[1] - 0.5f, eye[2]}));
    EXPECT_EQ(frame(), gameplay);  // nothing accumulates from frame to frame

    run.session->cameraRig.reset();
    EXPECT_NE(frame(), gameplay);
}

// What the gameplay camera's projection lets through, by colour: a 2 x 2 quad of kNearQuad
// at the origin and an 80 x 80 one of kFarQuad at z = 250, both facing -z.
constexpr Rgba kNearQuad{250, 0, 250, 255};
constexpr Rgba kFarQuad{0, 250, 0, 255};

GameRunFixture withProjectionQuads() {
    const auto quadAt = [](const char* name, const char* mesh, Vec3 at) {
        return levelObject(name, "props/prop_box",
                           {levelTextParam("meshname", mesh), levelVec3Param("initialposition", at),
                            levelVec3Param("initialorientation", {0, 180, 0})});
    };
    // The player stands behind every eye the test looks from.
    GameRunFixture fixture = withPlayerLevel(
        playerLevel({30, 0, -60}, 0, {}, {quadAt("Near", "nearquad", {0, 1, 0}), quadAt("Far", "farquad", {0, 1, 250})}));
    fixture.with("models", "models/nearquad/nearquad.bfnmdl",
                 modelFile(meshModel({{quadPart(plainTextureMaterial(), {"near.btga"})}})));
    fixture.with("models", "models/nearquad/textures/near.btga", solidTexture(kNearQuad));
    fixture.with("models", "models/farquad/farquad.bfnmdl",
                 modelFile(meshModel({{quadPart(plainTextureMaterial(), {"far.btga"}, {-40, -40, 40, 40})}})));
    fixture.with("models", "models/farquad/textures/far.btga", solidTexture(kFarQuad));
    return fixture;
}

// The columns and rows of the region that hold the colour somewhere.
struct Extent {
    int columns = 0;
    int rows = 0;
};

Extent extentOf(const std::vector<std::uint8_t>& pixels, int windowWidth, int windowHeight,
                const vorel::render::PixelRect& region, Rgba colour) {
    const auto near = [](std::uint8_t a, std::uint8_t b) { return std::abs(int{a} - int{b}) <= 24; };
    std::vector<bool> columns(static_cast<std::size_t>(region.width)), rows(static_cast<std::size_t>(region.height));
    for (int y = 0; y < region.height; ++y) {
        // Pixels come top row first; the region's y counts up from the window's bottom.
        const int row = windowHeight - 1 - (region.y + y);
        for (int x = 0; x < region.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(row) * windowWidth + region.x + x) * 4;
            if (near(pixels[at], colour.r) && near(pixels[at + 1], colour.g) && near(pixels[at + 2], colour.b)) {
                columns[static_cast<std::size_t>(x)] = true;
                rows[static_cast<std::size_t>(y)] = true;
            }
        }
    }
    return {static_cast<int>(std::count(columns.begin(), columns.end(), true)),
            static_cast<int>(std::count(rows.begin(), rows.end(), true))};
}

TEST_F(GameplayCameraDraw, TheProjectionIsTheRigsFieldOfViewAndNearDepthOutTo260) {
    CameraRun run(withProjectionQuads());
    CameraRig& rig = run.rig();
    game_level::LevelSession& session = *run.session;
    session.screenShakeOffset = {};
    const int w = gl_->width(), h = gl_->height();
    const vorel::render::ViewRegion region =
        qol::topViewRegion(w, h, game_hud::screensFor(w, h).top, qol::CameraKind::Follow);
    ASSERT_GE(region.rect.height, 24);
    // The far plane at the default view distance.
    ASSERT_EQ(qol::viewDistance(260.0f), 260.0f);

    // Looks along +z from (0, 1, z) with a 40 degree field of view and the given near depth.
    rig.pose.fieldOfView = 40;
    const auto look = [&](float z, float nearDepth) {
        rig.pose.eye = {0, 1, z};
        rig.pose.target = {0, 1, z + 10};
        rig.follow.nearDepth = nearDepth;
        session.draw(w, h);
        vorel::render::waitForGpu();
        const std::vector<std::uint8_t> pixels = vorel::render::readWindowPixels(w, h);
        return std::pair(extentOf(pixels, w, h, region.rect, kNearQuad), extentOf(pixels, w, h, region.rect, kFarQuad));
    };

    // Oracle: a pinhole camera whose vertical field of view is the rig's, over the region's
    // aspect. The near quad, 5 ahead, spans 2 / 5 of the view's height at unit distance.
    const double halfHeight = std::tan(rig.verticalFieldOfView() / 2.0);
    const double aspect = static_cast<double>(region.aspectWidth) / region.aspectHeight;
    const Extent fiveAhead = look(-5, 1).first;
    EXPECT_NEAR(fiveAhead.rows, region.rect.height * 0.2 / halfHeight, 1.5);
    EXPECT_NEAR(fiveAhead.columns, region.rect.width * 0.2 / (halfHeight * aspect), 1.5);

    // The far plane lies between the far quad 245 ahead and 265 ahead.
    EXPECT_GT(look(5, 1).second.rows, 5) << "245 ahead";
    EXPECT_EQ(look(-15, 1).second.rows, 0) << "265 ahead";

    // The near depth cuts off what is nearer: 3 ahead is cut at a depth of 4, not at 2.
    EXPECT_EQ(look(-3, 4).first.rows, 0);
    EXPECT_GT(look(-3, 2).first.rows, 5);
}

}  // namespace
