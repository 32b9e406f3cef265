// A level session built in-process over the game-run fixture: its clock, counts, reports and
// hand-over, without the program around it.
#include "game/session/level_session.hpp"

#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

#include "save/save_image.hpp"
#include "save/save_writer.hpp"
#include "save/slot_progress.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace vorel::testsupport;

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        setenv("APPDATA", (dir.path() / "user").c_str(), 1);
        options.levelPath = kGameRunLevel;
        shared.archive = &files.archive();
        shared.options = &options;
        shared.audio = &audio;
        shared.hubLevel = &hub;
        shared.sceneChanges = &sceneChanges;
        shared.progress = &progress;
    }
    void TearDown() override { unsetenv("APPDATA"); }

    std::unique_ptr<game_level::LevelSession> make() {
        testing::internal::CaptureStdout();
        auto session = std::make_unique<game_level::LevelSession>(shared);
        loadLines = testing::internal::GetCapturedStdout();
        return session;
    }

    TempDir dir;
    FixtureArchive files{gameRunFixture().writer()};
    game_options::Options options;
    std::optional<GameAudio> audio;
    vorel::assets::Level hub;
    std::vector<vorel::runtime::SceneChangeObject> sceneChanges;
    game_save::Progress progress;
    game_level::Shared shared;
    std::string loadLines;
};

TEST_F(Session, EachAdvanceRunsOneUpdateOfAThirtiethOnTheVirtualClock) {
    auto session = make();
    EXPECT_NE(loadLines.find("save: new game in slot 0, save requests write "), std::string::npos) << loadLines;
    EXPECT_EQ(session->updateCount(), 0u);
    EXPECT_FALSE(session->frameDeadlineValid());
    for (std::uint32_t n = 1; n <= 3; ++n) {
        session->advance({});
        EXPECT_EQ(session->updateCount(), n);
        EXPECT_EQ(session->virtualClock, 100 * n);
        EXPECT_TRUE(session->frameDeadlineValid());
    }
    EXPECT_FLOAT_EQ(session->scheduler->lastDt, 100.0f / 3000.0f);
    EXPECT_NEAR(session->levelTime, 0.1, 1e-6);
    // The rate report takes the count and starts the next second.
    testing::internal::CaptureStdout();
    EXPECT_EQ(session->reportRate(), 3u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "updates/s 3, dt 0.0333333 s, stick 0 0\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(session->reportRate(), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "updates/s 0, dt 0.0333333 s, stick 0 0\n");
    const vorel::runtime::DebugGameValues values = session->debugValues();
    EXPECT_EQ(values.level, "t");
    EXPECT_FALSE(values.hasPlayer);
}

TEST_F(Session, TheHandOverCarriesTheCountersIntoTheProgress) {
    options.superBricks = 7;
    auto session = make();
    EXPECT_EQ(progress.superBricks, 7u);
    session->studTotal = 1234;
    game_save::Progress& handed = session->handOverProgress();
    EXPECT_EQ(&handed, &progress);
    EXPECT_EQ(progress.studs, 1234u);
    EXPECT_EQ(progress.superBricks, 7u);
    EXPECT_EQ(progress.slot, session->runner.progress.image);
    // After a scene change the command line's super bricks no longer count.
    shared.afterSceneChange = true;
    options.superBricks = 99;
    progress.superBricks = 5;
    auto next = make();
    EXPECT_EQ(next->superBrickCount, 5u);
}

TEST_F(Session, SaveRequestsWriteOncePerUpdateAndPlayTimeCountsEveryUpdate) {
    auto session = make();
    const std::string target = progress.writer.path();
    ASSERT_FALSE(target.empty());
    std::vector<std::uint8_t>& slot = session->runner.progress.image;
    ASSERT_EQ(slot.size(), 21040u);
    const std::uint32_t ticks = vorel::save::playTicks({slot.data(), slot.size()});
    const auto advanceCapturing = [&] {
        testing::internal::CaptureStdout();
        session->advance({});
        return testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(advanceCapturing(), "");
    session->runner.progress.saveRequests += 3;  // three requests within one update
    EXPECT_EQ(advanceCapturing(), "save: request 1 written to " + target + "\n");
    EXPECT_EQ(std::filesystem::file_size(target), 42644u);
    EXPECT_EQ(advanceCapturing(), "");
    ++session->runner.progress.saveRequests;
    EXPECT_EQ(advanceCapturing(), "save: request 2 written to " + target + "\n");
    EXPECT_EQ(vorel::save::playTicks({slot.data(), slot.size()}), ticks + 4);
    const vorel::save::LoadedSave stored = vorel::save::load(target);
    ASSERT_TRUE(stored.image);
    EXPECT_EQ(stored.status, vorel::save::kSaveValid);
    EXPECT_TRUE(vorel::save::slotInUse(stored.image->slotView(0)));
}

TEST_F(Session, WithoutStreamingEveryRoomIsShown) {
    auto session = make();
    for (int room : {-1, 0, 1, 7}) EXPECT_TRUE(session->roomShown(room)) << room;
    EXPECT_EQ(session->levelKey, "t");
    EXPECT_EQ(session->background, kGameRunBackground);
}

TEST(PlaceholderCamera, FramesTheSceneFromTwoPointTwoRadiiAndFliesAtHalfARadius) {
    game_level::PlaceholderCamera camera;
    const float centre[3] = {10, 2, -4};
    camera.frameScene(centre, 5.0f);
    // Forward of yaw 35 degrees and pitch -25 degrees, worked out here: (cos p sin y, sin p, cos p cos y).
    const double yaw = 35.0 * M_PI / 180.0, pitch = -25.0 * M_PI / 180.0;
    const double forward[3] = {std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(camera.position[k], centre[k] - 11.0 * forward[k], 1e-4) << k;
    EXPECT_FLOAT_EQ(camera.speed, 2.5f);
    // Full stick up for one second moves it one speed along the forward axis; R lifts it.
    vorel::runtime::PadDevice pad;
    pad.slot(15).value = 1.0f;
    pad.slot(13).value = 1.0f;
    const std::array<float, 3> before = camera.position;
    camera.update(1.0f, pad);
    EXPECT_NEAR(camera.position[0] - before[0], 2.5 * forward[0], 1e-4);
    EXPECT_NEAR(camera.position[1] - before[1], 2.5 * forward[1] + 2.5, 1e-4);
    EXPECT_NEAR(camera.position[2] - before[2], 2.5 * forward[2], 1e-4);
    EXPECT_FLOAT_EQ(camera.pitch, -0.4363323f);  // pitch never changes
    // Y turns it left of X at 1.5 radians a second.
    pad.slot(15).value = 0;
    pad.slot(13).value = 0;
    pad.slot(9).value = 1.0f;
    camera.update(0.5f, pad);
    EXPECT_NEAR(camera.yaw, 0.6108653f + 0.75f, 1e-5);
}

TEST(LoadCollision, TheLevelModelFirstThenObjectsAndNothingWithoutTheModel) {
    vorel::assets::ObjectCollision box;
    box.name = "Crate";
    box.enabledByDefault = false;
    box.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    box.halfExtent = {1, 1, 1};
    vorel::assets::ObjectCollision nested = box;
    nested.name = "Crate.Lid";
    std::vector<vorel::runtime::BulletBox> boxes(1);  // a box from before
    {
        FixtureArchive files{gameRunFixture().writer()};
        const vorel::runtime::CollisionWorld world =
            game_level::loadCollision(files.archive(), kGameRunLevel, {box}, {nested}, boxes);
        ASSERT_EQ(world.entries.size(), 3u);
        const vorel::runtime::CollisionWorld::Entry& level = world.entries[0];
        EXPECT_EQ(level.owner, "");
        EXPECT_EQ(level.layer, 1u);
        EXPECT_TRUE(level.defaultEnabled);
        EXPECT_TRUE(level.enabled);
        EXPECT_FALSE(level.isBox);
        EXPECT_EQ(level.item.triangles.size(), static_cast<std::size_t>(kGameRunCollision));
        EXPECT_EQ(world.entries[1].owner, "crate");
        EXPECT_EQ(world.entries[2].owner, "crate.lid");
        EXPECT_TRUE(boxes.empty());  // the level model has no vehicle boxes
    }
    boxes.resize(1);
    FixtureArchive bare{gameRunFixture().without("models/t/t.bfnmdl").writer()};
    const vorel::runtime::CollisionWorld none = game_level::loadCollision(bare.archive(), kGameRunLevel, {box}, {nested}, boxes);
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(boxes.size(), 1u);  // kept as it was
}

TEST(LevelKey, IsTheLowerCasedFolderOfTheLevelFile) {
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {{"levels/levels/T/T_main.blvl", "t"}, {"Lone.BLVL", "lone.blvl"}, {"a/b", "a"}, {"x/A/b.blvl", "a"}};
    for (const Case& c : cases) EXPECT_EQ(game_level::levelKeyOf(c.path), c.key) << c.path;
}

TEST(ScriptedReport, LinesFollowTheValuesInOrder) {
    game_level::ScriptedValues values;
    values.updates = 12;
    values.player = {3, 1.5f, 4};
    values.start = {0, 0};
    values.heading = -16384;
    values.runTimer = 0.25f;
    values.storyProgress = 2;
    values.brightness = 0.5f;
    values.studCounter = 110;
    values.studsCollecting = 1;
    values.studsCollected = 2;
    values.studsLeft = 3;
    values.superBrickLine = "super bricks: 0 of 0";
    values.doors = {{"DoorA", {1, 0}}, {"DoorB", {3, 12}}};
    values.sounds = {{4, 17}, {9, 2}};
    values.heights = {1.5f, 2.25f};
    const std::vector<std::string> expected = {
        "scripted: 12 updates, player moved 5 units, facing -16384, run timer 0.25, height 1.5",  // 3-4-5
        "StoryProgress 2",
        "screen brightness 0.5",
        "player ended at 3 1.5 4",
        "studs: counter 110, 1 collecting, 2 collected, 3 left",
        "super bricks: 0 of 0",
        "doors: DoorB=3/12",  // the closed resting state 1 is left out
        "sounds: 4:17 9:2",
        "heights: 1.5 2.25",
    };
    EXPECT_EQ(game_level::scriptedReportLines(values), expected);
    values.hudLines = "hud: 4 hearts, stud display 110, bar state 0\nhud super bricks: shown count 0, number hidden";
    values.doors.clear();
    values.sounds.clear();
    values.heights.clear();
    const std::vector<std::string> lines = game_level::scriptedReportLines(values);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[6], "hud: 4 hearts, stud display 110, bar state 0");
    EXPECT_EQ(lines[7], "hud super bricks: shown count 0, number hidden");
    EXPECT_EQ(lines[8], "doors:");
    EXPECT_EQ(lines[9], "sounds:");
    EXPECT_EQ(lines[10], "heights:");
}

}  // namespace
