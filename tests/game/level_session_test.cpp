// A level session built in-process over the game-run fixture: its clock, counts, reports and
// hand-over, without the program around it.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/nav_world_builder.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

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

// Fixture that builds level sessions in-process. Tests steer a session by changing options,
// progress or shared before make(), because those are the inputs its constructor reads; a session
// that already exists is driven through advance() and its own members.
class Session : public ::testing::Test {
protected:
    // A machine without a GL context skips the tests of this fixture with the reason; a skip in
    // SetUp also keeps the test body from running.
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    }

    // Builds the sessions from a variant of the game-run fixture instead.
    void use(const GameRunFixture& fixture) {
        // The fixture has to own the variant, since shared.archive is a plain pointer to it. Call
        // this before make(). A second call destroys the previous variant, so nothing may still be
        // reading from that one.
        variant = std::make_unique<FixtureArchive>(fixture.writer());
        shared.archive = &variant->archive();
    }

    // Output of the load is captured into loadLines, which each call replaces, so that captures
    // made later in a test hold only their own lines. If the constructor throws, the capture stays
    // open; a test that expects a failing load builds the session itself.
    std::unique_ptr<game_level::LevelSession> make() {
        testing::internal::CaptureStdout();
        auto session = std::make_unique<game_level::LevelSession>(shared);
        loadLines = testing::internal::GetCapturedStdout();
        return session;
    }

    // Declaration order matters from here on: inputs takes its archive from files, and the
    // references below bind to members of inputs. Members are destroyed in reverse, so the archive
    // outlives what points to it.
    FixtureArchive files{gameRunFixture().writer()};
    std::unique_ptr<FixtureArchive> variant;
    SessionInputs inputs{files.archive()};
    TempDir& dir = inputs.dir;
    game_options::Options& options = inputs.options;
    game_save::Progress& progress = inputs.progress;
    game_level::Shared& shared = inputs.shared;
    std::string loadLines;
};

// An update moves the virtual clock by 100 ticks of 1/3000 s whatever the real time between calls,
// so three calls made back to back give exactly 100, 200 and 300.
TEST_F(Session, EachAdvanceRunsOneUpdateOfAThirtiethOnTheVirtualClock) {
    auto session = make();
    EXPECT_NE(loadLines.find("save: new game in slot 0, save requests write "), std::string::npos) << loadLines;
    EXPECT_EQ(session->updateCount(), 0u);
    // No deadline exists until the first advance sets one.
    EXPECT_FALSE(session->frameDeadlineValid());
    for (std::uint32_t n = 1; n <= 3; ++n) {
        session->advance({});
        EXPECT_EQ(session->updateCount(), n);
        EXPECT_EQ(session->virtualClock, 100 * n);
        EXPECT_TRUE(session->frameDeadlineValid());
    }
    EXPECT_FLOAT_EQ(session->scheduler->lastDt, 100.0f / 3000.0f);
    // Three steps of 1/30 s add up to 0.1 s, compared with a tolerance because 1/30 has no exact
    // floating-point value.
    EXPECT_NEAR(session->levelTime, 0.1, 1e-6);
    // The rate report takes the count and starts the next second.
    testing::internal::CaptureStdout();
    EXPECT_EQ(session->reportRate(), 3u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "updates/s 3, dt 0.0333333 s, stick 0 0\n");
    testing::internal::CaptureStdout();
    // Asked again at once, the count is 0, while dt still shows 0.0333333 because it belongs to
    // the last update and is not worked out from the count.
    EXPECT_EQ(session->reportRate(), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "updates/s 0, dt 0.0333333 s, stick 0 0\n");
    const vorel::runtime::DebugGameValues values = session->debugValues();
    EXPECT_EQ(values.level, "t");
    EXPECT_FALSE(values.hasPlayer);
}

// The progress record is what outlives a session: the constructor reads it and handOverProgress()
// writes the counters and the slot image back to it.
TEST_F(Session, TheHandOverCarriesTheCountersIntoTheProgress) {
    // Set before make(), because the constructor is what copies the command line's count into the
    // progress.
    options.superBricks = 7;
    auto session = make();
    EXPECT_EQ(progress.superBricks, 7u);
    session->studs.total = 1234;
    game_save::Progress& handed = session->handOverProgress();
    // The hand-over returns the shared record itself and not a copy, so the next session sees the
    // changes without further steps.
    EXPECT_EQ(&handed, &progress);
    EXPECT_EQ(progress.studs, 1234u);
    EXPECT_EQ(progress.superBricks, 7u);
    EXPECT_EQ(progress.slot, session->runner.progress.image);
    // After a scene change the command line's super bricks no longer count.
    shared.afterSceneChange = true;
    // The two sources get different numbers, so the 5 expected below can come only from the
    // progress and not from the option.
    options.superBricks = 99;
    progress.superBricks = 5;
    auto next = make();
    EXPECT_EQ(next->superBrickCount, 5u);
}

// Follows the counters through three sessions on one progress record: a player level, the same
// level after a scene change, and a level without a HUD.
TEST_F(Session, ASceneChangeKeepsTheStudsTheSuperBrickProgressAndTheShownCount) {
    // The player level has a HUD; the record already carries studs and a progress value.
    options.levelPath = kGameRunPlayerLevel;
    options.superBricks = 7;
    progress.superBrickProgress = 2.5f;
    auto session = make();
    EXPECT_FLOAT_EQ(session->superBrickProgress, 2.5f);
    ASSERT_TRUE(session->hud);
    EXPECT_EQ(session->hud->superBricks.value, 7u);
    // A script adds 40 studs to the counter.
    session->runner.progress.studsAdded += 40;
    // The script's studs sit in the runner until an update moves them to the counter, so this
    // advance has to come before the hand-over for the record to reach 40.
    session->advance({});
    session->handOverProgress();
    EXPECT_EQ(progress.studs, 40u);
    EXPECT_FLOAT_EQ(progress.superBrickProgress, 2.5f);
    // The record keeps the count twice: superBricks is the number owned, superBrickDisplay the
    // floating-point value the HUD shows. With no change under way both are 7.
    EXPECT_FLOAT_EQ(progress.superBrickDisplay, 7.0f);
    EXPECT_EQ(progress.superBricks, 7u);

    // The next level starts from what was handed over.
    shared.afterSceneChange = true;
    auto next = make();
    ASSERT_TRUE(next->hud);
    EXPECT_EQ(next->hud->studTotal, 40u);
    // Handing over without a single update must leave the total at 40; a session that added its
    // starting studs again would give 80.
    next->handOverProgress();
    EXPECT_EQ(progress.studs, 40u);
    EXPECT_FLOAT_EQ(next->superBrickProgress, 2.5f);
    EXPECT_EQ(next->superBrickCount, 7u);
    EXPECT_EQ(next->hud->superBricks.value, 7u);
    EXPECT_FLOAT_EQ(progress.superBrickDisplay, 7.0f);

    // Without a HUD the record keeps the display value it has.
    options.levelPath = kGameRunLevel;
    // A value unlike the 7 from before, so that a hand-over writing to the display field without a
    // HUD would show.
    progress.superBrickDisplay = 3.0f;
    auto plain = make();
    ASSERT_FALSE(plain->hud);
    plain->handOverProgress();
    EXPECT_FLOAT_EQ(progress.superBrickDisplay, 3.0f);
    EXPECT_FLOAT_EQ(progress.superBrickProgress, 2.5f);
}

// Requests are a counter that scripts raise, and the session compares it once per update. Several
// requests within one update therefore end in one write.
TEST_F(Session, SaveRequestsWriteOncePerUpdateAndPlayTimeCountsEveryUpdate) {
    auto session = make();
    const std::string target = progress.writer.path();
    ASSERT_FALSE(target.empty());
    // A reference to the runner's live image, not a copy, so the play time read at the end
    // includes the updates made in between.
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
    // The number in the line counts files written and not requests made: three requests give
    // "request 1", and the single one further down gives "request 2".
    EXPECT_EQ(advanceCapturing(), "save: request 1 written to " + target + "\n");
    EXPECT_EQ(std::filesystem::file_size(target), 42644u);
    EXPECT_EQ(advanceCapturing(), "");
    ++session->runner.progress.saveRequests;
    EXPECT_EQ(advanceCapturing(), "save: request 2 written to " + target + "\n");
    // Four advances ran, two with a save and two without, and each added one tick of play time.
    EXPECT_EQ(vorel::save::playTicks({slot.data(), slot.size()}), ticks + 4);
    const vorel::save::LoadedSave stored = vorel::save::load(target);
    ASSERT_TRUE(stored.image);
    EXPECT_EQ(stored.status, vorel::save::kSaveValid);
    EXPECT_TRUE(vorel::save::slotInUse(stored.image->slotView(0)));
}

// A failed store must cost nothing but that one request: the update completes, the writer's state
// stays as it was and a later request can succeed.
TEST_F(Session, ASaveThatCannotBeStoredIsReportedAndTheNextRequestTriesAgain) {
    auto session = make();
    const std::string target = progress.writer.path();
    ASSERT_FALSE(target.empty());
    const auto requestCapturing = [&] {
        ++session->runner.progress.saveRequests;
        // Read before the advance, because the error line names the update by the count at its
        // start; afterwards the count is at + 1.
        const std::uint32_t at = session->updateCount();
        testing::internal::CaptureStdout();
        session->advance({});
        return std::make_pair(testing::internal::GetCapturedStdout(), at);
    };
    ASSERT_EQ(requestCapturing().first, "save: request 1 written to " + target + "\n");
    // A copy of the bytes, so the later comparison is against the state at the first store even if
    // the writer's image changes.
    const std::vector<std::uint8_t> written = progress.writer.image().bytes();

    // A folder in the file's place: the request is reported, the game plays on and neither the
    // folder nor the writer's image of the last stored file changes.
    std::filesystem::remove(target);
    // The file has to be removed first, since a directory cannot be created where a file of that
    // name exists. An existing directory then makes replacing the target fail.
    std::filesystem::create_directory(target);
    const auto [failed, at] = requestCapturing();
    EXPECT_EQ(failed, "save: request not written to " + target + ": cannot replace " + target +
                          ": Is a directory at update " + std::to_string(at) + "\n");
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_TRUE(std::filesystem::is_empty(target));
    EXPECT_EQ(progress.writer.image().bytes(), written);
    // A failed request does not count as a store. That is why the next successful one is reported
    // as request 2 although it is the third made.
    EXPECT_EQ(progress.writer.stores(), 1u);
    EXPECT_EQ(session->updateCount(), at + 1);
    // Nothing is left beside it either.
    std::size_t beside = 0;
    // Counts everything in the save folder other than the target, so a temporary file left by the
    // failed write would make it 1.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(target).parent_path())) {
        beside += entry.path() != std::filesystem::path(target) ? 1 : 0;
    }
    EXPECT_EQ(beside, 0u);

    // Once the folder is gone the next request is written.
    std::filesystem::remove(target);
    EXPECT_EQ(requestCapturing().first, "save: request 2 written to " + target + "\n");
    const vorel::save::LoadedSave stored = vorel::save::load(target);
    ASSERT_TRUE(stored.image);
    EXPECT_EQ(stored.status, vorel::save::kSaveValid);
}

// The level number in a save must come from the session that writes it, not from the level the
// game started in, even though both sessions share one progress record.
TEST_F(Session, ASaveAfterASceneChangeIntoTheNumberedPlayerLevelNamesThatLevel) {
    use(gameRunFixture().withPlayerLevelNumbered());
    auto first = make();
    EXPECT_NE(loadLines.find("save: level entry 3, "), std::string::npos) << loadLines;
    // The hand-over needs the live session, so it comes before the reset; the next session then
    // picks up the slot from the progress.
    first->handOverProgress();
    first.reset();
    options.levelPath = kGameRunPlayerLevel;
    shared.afterSceneChange = true;
    auto next = make();
    const std::string target = progress.writer.path();
    ++next->runner.progress.saveRequests;
    testing::internal::CaptureStdout();
    next->advance({});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "save: request 1 written to " + target + "\n");
    const vorel::save::LoadedSave stored = vorel::save::load(target);
    ASSERT_TRUE(stored.image);
    // Byte 6 of the slot holds the level number. The first session logged entry 3, and after the
    // scene change the byte must be the player level's number.
    EXPECT_EQ(stored.image->slotView(0).data[6], kGameRunPlayerLevelNumber);
}

TEST_F(Session, WithoutStreamingEveryRoomIsShown) {
    auto session = make();
    // The ids include -1 and 7 to show that the answer does not depend on the id naming a room of
    // the level.
    for (int room : {-1, 0, 1, 7}) EXPECT_TRUE(session->roomShown(room)) << room;
    EXPECT_EQ(session->levelKey, "t");
    EXPECT_EQ(session->background, kGameRunBackground);
}

TEST_F(Session, TheRunnersAiCoreTakesTheLevelsNavigationWorldsAndKeepsTheirClock) {
    auto session = make();
    ASSERT_NE(session->aiCore, nullptr);
    // The session's pointer is cast to the interface type first, so both sides have the same type
    // and the comparison is about object identity: the session must drive the runner's own core,
    // not a second one.
    EXPECT_EQ(static_cast<vorel::runtime::ScriptAiCore*>(session->aiCore), &session->runner.aiCore());
    const vorel::runtime::AiCore& core = session->aiCore->core();
    ASSERT_TRUE(core.navWorlds);
    ASSERT_EQ(core.navWorlds->size(), 1u);
    const vorel::runtime::NavWorld& world = core.navWorlds->front();
    // The one room of the fixture: 1 x 1 grid of 4 x 4 cells of size 1 at the origin.
    const NavRoomSpec room = gameRunNavRoom();
    EXPECT_EQ(world.cellSize, room.cellSize);
    EXPECT_EQ(world.origin, room.origin);
    ASSERT_EQ(world.rooms.size(), 1u);
    EXPECT_EQ(world.rooms[0].mesh.grids.size(), room.grids.size());
    // The startup updates ran the core after the worlds were handed over; each update of the
    // level moves both clocks by a thirtieth of a second.
    EXPECT_GT(core.clock, 0.0f);
    // Exact equality is intended: core and world add the same steps, so any difference means that
    // one of them missed an update. The distance covered is compared with a tolerance because it
    // is a rounded sum.
    EXPECT_EQ(world.clock, core.clock);
    const float before = core.clock;
    session->advance({});
    session->advance({});
    EXPECT_NEAR(core.clock - before, 2.0f / 30.0f, 1e-5f);
    EXPECT_EQ(world.clock, core.clock);

    // A level without navigation rooms leaves the core without worlds.
    vorel::assets::Level bare = gameRunLevel();
    bare.navRooms.clear();
    // Both the rooms and the file are taken away. A level that lists no navigation rooms must load
    // without the file, whereas one that lists them fails, as the next test shows.
    use(gameRunFixture().with("level", kGameRunLevel, levelFile(bare)).without("nav"));
    auto plain = make();
    EXPECT_FALSE(plain->aiCore->core().navWorlds);
}

TEST_F(Session, AMissingNavigationFileFailsTheLoadNamingIt) {
    use(gameRunFixture().without("nav"));
    testing::internal::CaptureStdout();
    try {
        // Built directly and not through make(), because the constructor throws here and the
        // capture must be closed by this test.
        game_level::LevelSession session(shared);
        ADD_FAILURE() << "loaded without its navigation file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), std::string("nav file not in archive: ") + kGameRunNavFile);
    }
    // Runs after a throw and after an unexpected success alike, so the capture is closed on both
    // paths and the next test can start its own.
    testing::internal::GetCapturedStdout();
}

TEST_F(Session, TheVehicleTableRowsAndTheRunnersVehicleSetAreLoadedAndSettledAfterStartup) {
    // A vehicle of a vehicle class (object type 183) that the startup script makes unshovable:
    // that asks for state 10 without making it pending, so only the settle after the startup
    // scripts makes it the current state.
    vorel::assets::Level level = gameRunLevel();
    vorel::assets::LevelObject car;
    car.name = "Car1";
    car.className = "vehicles/car";
    car.roomName = "Room1";
    level.objects.push_back(car);
    vorel::assets::ScriptCall unshovable;
    unshovable.command = "vehiclesetunshovable";
    unshovable.args = {"Car1"};
    for (vorel::assets::LevelScript& script : level.scripts) {
        // The startup script is found by the hash of its name, and the call goes in front of the
        // existing ones, so it runs first.
        if (script.nameHash == vorel::assets::nameHash("startup")) script.calls.insert(script.calls.begin(), unshovable);
    }
    vorel::assets::Level carClass;
    carClass.params = {levelIntParam("ObjectType", 183)};
    // The object's class "vehicles/car" is looked up as levels/vehicles/car.blvl, so the class
    // file must be stored under that path for the type 183 to be found.
    use(gameRunFixture()
            .with("level", kGameRunLevel, levelFile(level))
            .with("level", "levels/vehicles/car.blvl", levelFile(carClass)));
    auto session = make();
    // The save tables' characters table holds the vehicles "Taxi" (3 hearts) and "Van" (5).
    const std::vector<std::string> names = {"Taxi", "Van"};
    // Names and rows are parallel lists: index 0 is "Taxi" with 3 hearts, index 1 "Van" with 5.
    EXPECT_EQ(session->vehicleNames, names);
    ASSERT_EQ(session->vehicleRows.size(), 2u);
    EXPECT_EQ(session->vehicleRows[0].hearts, 3);
    EXPECT_EQ(session->vehicleRows[1].hearts, 5);
    ASSERT_NE(session->vehicles, nullptr);
    EXPECT_EQ(static_cast<vorel::runtime::ScriptVehicleSet*>(session->vehicles), &session->runner.vehicleSet());
    const vorel::runtime::VehicleSet& set = session->vehicles->set();
    ASSERT_EQ(set.records.size(), 1u);
    EXPECT_EQ(set.records[0].name, "Car1");
    EXPECT_EQ(set.records[0].requestedState, 10u);
    EXPECT_EQ(set.records[0].state, 10u);
    // Requested and current state agree and nothing is pending, so the request was settled during
    // the load, before any advance.
    EXPECT_FALSE(set.records[0].statePending);
}

// Walks the chain between sessions: followSceneChange() hands the progress over, adds the
// session's updates to the running total and rewrites the options, and the caller copies total and
// flag into shared for the next session.
TEST_F(Session, APendingSceneChangeHandsOverAndTheNextSessionFollowsIt) {
    // The switch is set here as the scene-change flow leaves it once it releases it.
    auto session = make();
    std::uint32_t running = 4;  // updates of earlier sessions
    bool after = false;
    // With no switch pending it returns false and must leave the total, the flag and the options
    // untouched, so a caller can ask after any update.
    EXPECT_FALSE(game_level::followSceneChange(*session, options, running, after));
    EXPECT_EQ(running, 4u);
    EXPECT_FALSE(after);
    EXPECT_EQ(options.levelPath, kGameRunLevel);

    for (int k = 0; k < 3; ++k) session->advance({});
    session->studs.total = 77;
    vorel::runtime::SceneChangeDestination destination;
    // The two names serve different ends: worldLevel is what the message prints, levelFile is the
    // path written to the options and loaded next.
    destination.worldLevel = "T";
    destination.levelFile = kGameRunLevel;
    destination.entryHash = vorel::assets::nameHash("Stud1");
    destination.fastTravelHash = 0x1234;
    session->pendingSwitch = destination;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(game_level::followSceneChange(*session, options, running, after));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "scene change to T after 3 updates\n");
    // 4 updates of earlier sessions plus the 3 made here. The message counts just this session's
    // 3.
    EXPECT_EQ(running, 7u);
    EXPECT_TRUE(after);
    // The next session starts at the entry object's start placement, in its room.
    EXPECT_EQ(options.levelPath, destination.levelFile);
    // The entry hash is resolved to the object Stud1, whose placement is (0, 2, 0) in Room1; the
    // fast travel hash passes through unchanged as the arrival pad.
    EXPECT_EQ(options.start, (std::array<float, 3>{0, 2, 0}));
    EXPECT_EQ(options.facing, 0.0f);
    EXPECT_EQ(options.startRoom, "Room1");
    EXPECT_EQ(options.arrivalPad, 0x1234u);
    EXPECT_EQ(progress.studs, 77u);
    EXPECT_EQ(progress.slot, session->runner.progress.image);
    session.reset();

    shared.updateCount = running;
    shared.afterSceneChange = after;
    auto next = make();
    // The earlier total is kept apart from the session's own count, which starts at 0 again.
    // Adding the two gives the updates of the whole run.
    EXPECT_EQ(next->updatesBeforeThis(), 7u);
    EXPECT_TRUE(next->afterSceneChange);
    EXPECT_EQ(next->updateCount(), 0u);
    EXPECT_EQ(next->studs.total, 77u);
    EXPECT_FALSE(next->pendingSceneSwitch());
    // The destination's level file is the one the next session loads.
    next->advance({});
    destination.levelFile = kGameRunPlayerLevel;
    destination.entryHash = vorel::assets::nameHash("Player1Start");
    next->pendingSwitch = destination;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(game_level::followSceneChange(*next, options, running, after));
    testing::internal::GetCapturedStdout();
    // The session adds its own single update to the 7 already counted. Adding its earlier total
    // once more would give 15.
    EXPECT_EQ(running, 8u);
    next.reset();
    shared.updateCount = running;
    auto third = make();
    EXPECT_EQ(third->levelKey, "p");
    EXPECT_EQ(third->updatesBeforeThis(), 8u);
}

TEST(PlaceholderCamera, FramesTheSceneFromTwoPointTwoRadiiAndFliesAtHalfARadius) {
    game_level::PlaceholderCamera camera;
    const float centre[3] = {10, 2, -4};
    // The camera is placed 2.2 × 5 = 11 units behind the centre along its forward axis, and its
    // speed is half the radius, 2.5 units a second.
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
    // Both inputs act in the same update and their movements add up: 2.5 × sin(-25°) is about
    // -1.06, and the lift of 2.5 makes it about 1.44.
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

// Entry order is part of the result: the level model at index 0, then the two object lists in
// argument order. The boxes argument is an output that is replaced when the level model exists and
// left alone when it does not.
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
        // An empty owner marks the level's own collision. Objects carry their lower-cased name, so
        // "Crate" is found as "crate".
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
    // One box is put back, because the first load emptied the list and an untouched list could not
    // be told from a cleared one.
    boxes.resize(1);
    FixtureArchive bare{gameRunFixture().without("models/t/t.bfnmdl").writer()};
    const vorel::runtime::CollisionWorld none = game_level::loadCollision(bare.archive(), kGameRunLevel, {box}, {nested}, boxes);
    // The two objects are passed again, yet without the level model they are dropped too, not
    // added on their own.
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(boxes.size(), 1u);  // kept as it was
}

// The key is the last folder of the path, lower-cased: "x/A/b.blvl" gives "a", not "x". A path
// without a folder falls back to the whole file name with its extension, so "Lone.BLVL" gives
// "lone.blvl".
TEST(LevelKey, IsTheLowerCasedFolderOfTheLevelFile) {
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {{"levels/levels/T/T_main.blvl", "t"}, {"Lone.BLVL", "lone.blvl"}, {"a/b", "a"}, {"x/A/b.blvl", "a"}};
    for (const Case& c : cases) EXPECT_EQ(game_level::levelKeyOf(c.path), c.key) << c.path;
}

// Fixes the exact text and order of the report lines, so any change of wording or number format
// shows up here.
TEST(ScriptedReport, LinesFollowTheValuesInOrder) {
    game_level::ScriptedValues values;
    values.updates = 12;
    values.player = {3, 1.5f, 4};
    // The start has x and z only, so the distance is taken on the ground: from (0, 0) to (3, 4) is
    // 5, and the height of 1.5 does not enter it.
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
    // Each door has a state and a second number, printed as state/number; DoorB with 3 and 12
    // becomes "DoorB=3/12".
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
    // One string with a line break inside becomes two entries, placed after the super brick line.
    // The 9 lines from before grow to 11, and the HUD lines are at 6 and 7.
    values.hudLines = "hud: 4 hearts, stud display 110, bar state 0\nhud super bricks: shown count 0, number hidden";
    values.doors.clear();
    values.sounds.clear();
    values.heights.clear();
    const std::vector<std::string> lines = game_level::scriptedReportLines(values);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[6], "hud: 4 hearts, stud display 110, bar state 0");
    EXPECT_EQ(lines[7], "hud super bricks: shown count 0, number hidden");
    // Empty lists keep their label, so these lines are present whether or not there is anything to
    // name.
    EXPECT_EQ(lines[8], "doors:");
    EXPECT_EQ(lines[9], "sounds:");
    EXPECT_EQ(lines[10], "heights:");
}

}  // namespace
