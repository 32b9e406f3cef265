// The level session's room streaming: which rooms of a world level are loaded around the
// player and the camera, the models of the others hidden, the scripts' room waits, the fog of
// the current room, and streaming left off where the level or the session cannot stream.
#include "game/session/level_session.hpp"

#include "render/frame_state.hpp"
#include "render/render_math.hpp"
#include "render/scene_textures.hpp"
#include "render/window.hpp"
#include "runtime/player/camera_pose.hpp"
#include "runtime/world/room_streaming.hpp"
#include "tests/render/scene_gl.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/room_fixture.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
using vorel::runtime::RoomStreamer;
using Vec3 = std::array<float, 3>;

// The hub's object, the room links and the streamer driven by hand all go by this one name. If
// they differed, the session and byHand would not be working from the same room graph.
constexpr const char* kWorld = "WorldLevel_P";
// Rooms are numbered from 1 to kRooms. Several tests also write the numbers out, such as the set
// {1, 2, 3, 4, 5} and the crate's Room5, so a change here has to be carried through to them.
constexpr int kRooms = 5;

// Five rooms of 20 x 20 in a row along +z, room r centred on z = 20 (r - 1); each links to the
// rooms beside it.
Vec3 roomCentre(int room) { return {0, 0, 20.0f * static_cast<float>(room - 1)}; }
// roomsFixture stores the model under this path and modelInstance looks the same path up in the
// level's model list, so both have to go through this function.
std::string roomModel(int room) { return "models/p/room" + std::to_string(room) + ".bfnmdl"; }

// What a test may vary about the level. The defaults give a world that streams: a player in room 1
// and links between the rooms. A test sets only the fields it is about and hands the rest to
// roomsFixture unchanged.
struct RoomsLevel {
    std::string startRoom = "Room1";
    Vec3 start{0, 0, 0};
    std::vector<assets::LevelObject> objects;
    std::vector<assets::LevelScript> scripts;
    bool links = true;
    bool player = true;
    std::vector<std::pair<std::string, Bytes>> entries;  // more archive entries
};

// The player level "p" as world level kWorld: the rooms, a floor under them all, a crate in
// room 5 and the extra objects.
GameRunFixture roomsFixture(const RoomsLevel& spec) {
    assets::Level level;
    if (spec.player) {
        level.objects.push_back(levelObject("Player1Start", "props/prop_box",
                                            {levelVec3Param("initialposition", spec.start)}, spec.startRoom));
    }
    // The crate is tied to room 5 by its room name as well as by its position, so its visibility
    // shows whether props follow the streaming as the room models do.
    level.objects.push_back(levelObject(
        "Crate", "props/prop_box", {levelTextParam("meshname", "quad"), levelVec3Param("initialposition", roomCentre(5))},
        "Room5"));
    for (const auto& object : spec.objects) level.objects.push_back(object);
    level.scripts = spec.scripts;
    GameRunFixture fixture = gameRunFixture();
    // Each box is 20 wide and deep and runs from y = -5 to 15. Room 2, centred on z = 20, covers z
    // = 10 to 30 and so touches room 1 at 10 and room 3 at 30. The end rooms get one neighbour,
    // room 1 only 2 and room 5 only 4; room 3 gets 2 and 4.
    for (int room = 1; room <= kRooms; ++room) {
        const Vec3 c = roomCentre(room);
        fixture.with("models", roomModel(room), roomModelFile({c[0] - 10, -5, c[2] - 10}, {c[0] + 10, 15, c[2] + 10}));
        std::vector<int> neighbours;
        if (room > 1) neighbours.push_back(room - 1);
        if (room < kRooms) neighbours.push_back(room + 1);
        if (spec.links) level.roomLinks.push_back(roomLinks(kWorld, room, neighbours));
    }
    assets::Model floor = meshModel({});
    // The floor runs from z = -50 to 150, while the rooms cover -10 to 90, so a player put at any
    // room's centre has floor below. A start at z = 400 is off the floor as well as outside the
    // boxes.
    floor.collisionItems = {collisionItem(quad({-50, 0, -50}, {-50, 0, 150}, {50, 0, 150}, {50, 0, -50}))};
    fixture.with("models", "models/p/p.bfnmdl", modelFile(floor));
    // The class of the fog objects, which declares their fog values.
    assets::Level fogClass;
    fogClass.params = {levelVec3Param("FogColour", {0, 0, 0}), levelFloatParam("FogStart", 0),
                       levelFloatParam("FogEnd", 0)};
    fixture.with("level", "levels/props/prop_fog.blvl", levelFile(fogClass));
    // Extra entries are all filed under "level", even when they are models or textures, as the
    // light test's panel is.
    for (const auto& [name, bytes] : spec.entries) fixture.with("level", name, bytes);
    // The level is turned into bytes here, so everything added to it, the room links of the loop
    // included, has to come before this line.
    return fixture.with("level", kGameRunPlayerLevel, levelFile(level));
}

// The session on level "p", which the hub names kWorld unless `world` is false.
struct RoomsRun {
    // The archive is built first, then the inputs that read from it, then the session. `more` runs
    // after the defaults and before the session is made, so a test can override the options and
    // still have them take part in the load.
    explicit RoomsRun(const RoomsLevel& spec = {}, const std::function<void(SessionInputs&)>& more = {},
                      bool world = true)
        : files(roomsFixture(spec).writer()), inputs(files.archive()) {
        inputs.options.levelPath = kGameRunPlayerLevel;
        // Without this hub object the level is loaded all the same but is no world level, which is
        // how a test gets a session with rooms and no streaming.
        if (world) inputs.hub.objects = {levelObject(kWorld, "levels/p/p_main")};
        if (more) more(inputs);
        session = quietSession(inputs, &loaded);
    }

    // One update; what it printed.
    std::string step() {
        testing::internal::CaptureStdout();
        session->advance({});
        return testing::internal::GetCapturedStdout();
    }
    game_level::LevelSession& s() { return *session; }
    // The scene instance of the room model of `room` and of the crate.
    std::uint64_t modelInstance(int room) {
        // The index in the model list is returned as the scene instance, which holds as long as
        // the session adds the level's models to its scene first and in this order. Adding another
        // instance before them would shift every room's number.
        const auto models = vorel::render::levelModels(s().archive, kGameRunPlayerLevel, "");
        for (std::size_t k = 0; k < models.size(); ++k) {
            if (models[k] == roomModel(room)) return k;
        }
        // The 0 returned below is itself a possible instance number, so the failure recorded here
        // is what tells a missing model from the first one.
        ADD_FAILURE() << "no model of room " << room;
        return 0;
    }
    std::uint64_t crate() {
        // placedProps and propInstances run in parallel: the prop at index i is drawn by the
        // instance at index i.
        for (std::size_t i = 0; i < s().placedProps.size(); ++i) {
            if (s().placedProps[i].name == "Crate") return s().propInstances[i];
        }
        ADD_FAILURE() << "no crate";
        return 0;
    }
    // The direction comes from the session's own camera pose, so a streamer driven by hand looks
    // the same way as the session's. It needs a camera rig; the right axis is computed along with
    // it and dropped.
    Vec3 forward() {
        Vec3 f{}, right{};
        const auto& pose = s().cameraRig->pose;
        vorel::render::cameraAxes(vorel::runtime::poseYaw(pose), vorel::runtime::posePitch(pose), f.data(), right.data());
        return f;
    }
    // A streamer of the same level driven by hand: the independent route to what is loaded.
    RoomStreamer byHand(int start) {
        // The level must have a room graph, since the streamer is used without a check. The result
        // has a state of its own, and updating it leaves the session's streamer alone. It settles
        // on the player's position at the time of the call, so a test calls this before it moves
        // the player.
        std::optional<RoomStreamer> streamer = RoomStreamer::forWorldLevel(s().level, kWorld, s().archive, "models/p");
        streamer->settle(start, s().player->position(), forward());
        return *streamer;
    }
    void moveTo(const Vec3& at) {
        // The locomotion position is flat and holds x and z, so at[2] goes into its second element
        // while the height is kept apart in `vertical`. The session notices the move at its next
        // update.
        s().player->locomotion.position = {at[0], at[2]};
        s().player->vertical.y = at[1];
    }
    // The rooms whose models the scene shows.
    std::set<int> shownModels() {
        // This asks the scene and not the streamer, so comparing it with a streamer's loaded set
        // checks that the loading really reached the drawn models.
        std::set<int> shown;
        for (int room = 1; room <= kRooms; ++room) {
            if (s().scene->instanceVisible(modelInstance(room))) shown.insert(room);
        }
        return shown;
    }

    // The order of these members matters: the inputs use the archive and the session uses the
    // inputs. They are built in this order and destroyed in reverse, so the session goes first.
    FixtureArchive files;
    SessionInputs inputs;
    std::unique_ptr<game_level::LevelSession> session;
    std::string loaded;  // what the load printed
};

std::set<int> asInts(const std::set<std::int32_t>& rooms) { return {rooms.begin(), rooms.end()}; }

// ---------------------------------------------------------------------------------------------
// Starting

TEST(RoomStreaming, StartsAroundThePlayersRoomAndHidesTheOthers) {
    REQUIRE_GL();
    RoomsRun run;
    game_level::LevelSession& s = run.s();
    ASSERT_TRUE(s.roomStreamer.has_value());
    const RoomStreamer expected = run.byHand(1);
    EXPECT_EQ(s.roomStreamer->current, 1);
    EXPECT_EQ(s.roomStreamer->loaded, expected.loaded);
    EXPECT_EQ(run.shownModels(), asInts(expected.loaded));
    EXPECT_FALSE(expected.loaded.count(5));  // beyond the look-ahead of room 1
    EXPECT_FALSE(s.scene->instanceVisible(run.crate()));
    EXPECT_NE(run.loaded.find("room streaming: 5 rooms, start Room1, " + std::to_string(expected.loaded.size()) +
                              " loaded\n"),
              std::string::npos)
        << run.loaded;
    for (int room = 1; room <= kRooms; ++room) {
        EXPECT_EQ(s.roomShown(room), expected.loaded.count(room) != 0) << room;
        // The scripts see the same rooms as loaded.
        const bool known = s.runner.roomKnown("room" + std::to_string(room));
        // Room 5 is asked about too, although it is not loaded at this point, so being known is a
        // matter of belonging to the graph.
        EXPECT_TRUE(known) << room;
    }
    EXPECT_TRUE(s.roomShown(0));   // props of no room
    EXPECT_TRUE(s.roomShown(77));  // not a stream room
}

TEST(RoomStreaming, TheStartRoomComesFromTheOptionsThePositionOrThePlayerStart) {
    REQUIRE_GL();
    // Where the box decides, z picks the room: 60 lies in room 4's 50 to 70 and 40 in room 3's 30
    // to 50, while 400 is past the last box, which ends at 90.
    const struct {
        const char* what;
        std::string startRoomOption;
        std::string placementRoom;
        Vec3 start;
        bool startSet;
        std::optional<int> expected;  // nothing: streaming stays off
    } cases[] = {
        {"the option's room", "Room3", "Room1", {0, 0, 0}, false, 3},
        {"the placement's room", "", "Room2", {0, 0, 20}, false, 2},
        {"--start: the room at the player", "", "Room1", {0, 0, 60}, true, 4},
        {"an option naming no stream room falls to the box", "Room9", "Room1", {0, 0, 40}, false, 3},
        {"a placement room outside the graph, inside a box", "", "Room42", {0, 0, 60}, false, 4},
        {"a placement room outside the graph, outside every box", "", "Room42", {0, 0, 400}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        RoomsLevel spec;
        spec.startRoom = c.placementRoom;
        spec.start = c.start;
        RoomsRun run(spec, [&](SessionInputs& inputs) {
            inputs.options.startRoom = c.startRoomOption;
            // The option repeats the placement's own position, so the player stands at the same
            // point with or without it. The row checks that the box there, room 4's, wins over the
            // placement's Room1.
            if (c.startSet) inputs.options.start = c.start;
        });
        game_level::LevelSession& s = run.s();
        // With no start room every model stays shown. The checks after this branch read the
        // streamer, so the case ends here.
        if (!c.expected) {
            EXPECT_FALSE(s.roomStreamer.has_value()) << c.what;
            EXPECT_EQ(run.shownModels(), (std::set<int>{1, 2, 3, 4, 5})) << c.what;
            continue;
        }
        ASSERT_TRUE(s.roomStreamer.has_value()) << c.what;
        EXPECT_EQ(s.roomStreamer->current, *c.expected) << c.what;
        // The streamer by hand is settled on the expected room, not on one found from the
        // position: in the first row the player stands in room 1's box while streaming starts in
        // room 3.
        EXPECT_EQ(s.roomStreamer->loaded, run.byHand(*c.expected).loaded) << c.what;
    }
}

TEST(RoomStreaming, StaysOffWithoutAWorldLevelOrAPlayerOrARoomGraph) {
    REQUIRE_GL();
    // Each row takes away one of the three things streaming needs and keeps the other two, so a
    // row that fails names the condition that was not checked.
    const struct {
        const char* what;
        bool world;
        bool links;
        bool player;
    } cases[] = {
        {"not a world level", false, true, true},
        {"no room links", true, false, true},
        {"no player", true, true, false},
    };
    for (const auto& c : cases) {
        RoomsLevel spec;
        spec.links = c.links;
        spec.player = c.player;
        // hideRoom is set in every row to show that it has no effect without streaming: room 1 is
        // among the rooms and models expected to be shown below.
        RoomsRun run(spec, [](SessionInputs& inputs) { inputs.options.hideRoom = 1; }, c.world);
        game_level::LevelSession& s = run.s();
        EXPECT_FALSE(s.roomStreamer.has_value()) << c.what;
        // The range goes one past the real rooms at both ends, 0 and 6, since no number may be
        // hidden while streaming is off.
        for (int room = 0; room <= kRooms + 1; ++room) EXPECT_TRUE(s.roomShown(room)) << c.what << " " << room;
        EXPECT_EQ(run.shownModels(), (std::set<int>{1, 2, 3, 4, 5})) << c.what;
        EXPECT_TRUE(s.scene->instanceVisible(run.crate())) << c.what;
        // The scripts still treat every room as loaded, and no room line is written.
        EXPECT_TRUE(s.runner.allRoomsLoaded) << c.what;
        EXPECT_EQ(run.loaded.find("room streaming"), std::string::npos) << c.what;
        EXPECT_EQ(run.step().find("room"), std::string::npos) << c.what;
    }
}

TEST(RoomStreaming, TheDebugValuesCountTheLoadedRoomsOnlyWhileThereIsACurrentRoom) {
    REQUIRE_GL();
    RoomsRun run;
    const RoomStreamer expected = run.byHand(1);
    vorel::runtime::DebugGameValues values = run.s().debugValues();
    EXPECT_TRUE(values.roomsKnown);
    EXPECT_EQ(values.roomsLoaded, expected.loaded.size());
    // The literal count stands beside the comparison above because the session and the streamer by
    // hand share their code, and a mistake in it would change both alike.
    EXPECT_EQ(values.roomsLoaded, 3u);  // room 1 and the two rooms ahead of it
    EXPECT_EQ(values.level, "p");
    EXPECT_TRUE(values.hasPlayer);
    // A level the hub does not name as a world level has no current room.
    RoomsRun plain({}, {}, false);
    values = plain.s().debugValues();
    // The count is 0 although the level has five rooms and shows them all, so roomsLoaded means
    // something only when roomsKnown is true.
    EXPECT_FALSE(values.roomsKnown);
    EXPECT_EQ(values.roomsLoaded, 0u);
}

TEST(RoomStreaming, HideRoomHidesOnlyALoadedStreamRoom) {
    REQUIRE_GL();
    RoomsRun run({}, [](SessionInputs& inputs) { inputs.options.hideRoom = 1; });
    game_level::LevelSession& s = run.s();
    ASSERT_TRUE(s.roomStreamer.has_value());
    // Room 1 stays in the loaded set and is still not shown: the option hides the room on top of
    // the streaming and does not unload it.
    EXPECT_TRUE(s.roomStreamer->loaded.count(1));
    EXPECT_FALSE(s.roomShown(1));
    EXPECT_FALSE(s.scene->instanceVisible(run.modelInstance(1)));
    EXPECT_FALSE(s.runner.roomKnown("room9"));
    EXPECT_TRUE(s.roomShown(2));
    EXPECT_TRUE(s.scene->instanceVisible(run.modelInstance(2)));
}

// ---------------------------------------------------------------------------------------------
// Updates

TEST(RoomStreaming, MovingThePlayerFollowsTheRoomsAsAStreamerDrivenByHand) {
    REQUIRE_GL();
    RoomsRun run;
    game_level::LevelSession& s = run.s();
    ASSERT_TRUE(s.roomStreamer.has_value());
    // A streamer carries state from one update to the next, such as rooms waiting to load. This
    // one therefore gets exactly one update for each step of the session, including the idle one
    // below.
    RoomStreamer expected = run.byHand(1);

    // An update where nothing changes writes nothing and keeps what is shown.
    const std::set<int> shownBefore = run.shownModels();
    EXPECT_EQ(run.step(), std::string());
    expected.update(s.player->position(), run.forward(), {});
    EXPECT_EQ(run.shownModels(), shownBefore);

    run.moveTo(roomCentre(4));
    // The number is read before the step, because the line about the room change carries the
    // number of the update that makes it.
    const std::uint32_t moveUpdate = s.updateCount();
    std::string printed;
    // The step comes first, so that the streamer by hand gets the player position and camera
    // direction that the session's update left. Comparing after each update, and not just at the
    // end, also catches a room that loads one update early or late.
    for (int k = 0; k < 14; ++k) {
        printed += run.step();
        expected.update(s.player->position(), run.forward(), {});
        ASSERT_EQ(s.roomStreamer->loaded, expected.loaded) << k;
        ASSERT_EQ(s.roomStreamer->current, expected.current) << k;
        ASSERT_EQ(run.shownModels(), asInts(expected.loaded)) << k;
    }
    EXPECT_EQ(s.roomStreamer->current, 4);
    // The change goes straight from 1 to 4; rooms 2 and 3 are never current on the way, as the
    // player was placed and did not walk.
    EXPECT_NE(printed.find("room 1 -> 4 at update " + std::to_string(moveUpdate) + "\n"), std::string::npos) << printed;
    EXPECT_TRUE(s.roomStreamer->loaded.count(5));  // room 5 waited, then loaded
    EXPECT_TRUE(s.scene->instanceVisible(run.crate()));
    EXPECT_FALSE(s.roomShown(1));
    EXPECT_NE(printed.find("room 5 loaded at update "), std::string::npos) << printed;
    EXPECT_NE(printed.find("rooms loaded: "), std::string::npos) << printed;
}

TEST(RoomStreaming, RoomsLoadingInOneUpdateWriteOneCountAndTheirLinesInAscendingOrder) {
    REQUIRE_GL();
    RoomsRun run;
    game_level::LevelSession& s = run.s();
    ASSERT_TRUE(s.roomStreamer.has_value());
    // From room 1 to room 4: the rooms around room 4 not yet loaded start waiting together and
    // load in the same update.
    run.moveTo(roomCentre(4));
    std::string loading;
    std::set<std::int32_t> before;
    std::set<std::int32_t> added;
    for (int k = 0; k < 14 && loading.empty(); ++k) {
        // The loaded set is copied just before the step, so `added` holds what that single update
        // loaded and not what earlier ones did.
        before = s.roomStreamer->loaded;
        const std::string printed = run.step();
        // The text searched for matches the line of a single room but not the count line, where a
        // colon follows "loaded".
        if (occurrences(printed, " loaded at update ") >= 2) {
            loading = printed;
            for (std::int32_t room : s.roomStreamer->loaded) {
                if (!before.count(room)) added.insert(room);
            }
        }
    }
    // If the rooms came in one at a time the loop would end with nothing kept, and the checks
    // below would have no text to look at.
    ASSERT_FALSE(loading.empty());
    // The count line gives the total now loaded, not the number of rooms this update added.
    EXPECT_EQ(occurrences(loading, "rooms loaded: " + std::to_string(s.roomStreamer->loaded.size()) + " at update "), 1u)
        << loading;
    EXPECT_EQ(occurrences(loading, " loaded at update "), added.size()) << loading;
    // The search starts from the count line, and `added` is a sorted set. Requiring each position
    // to be greater than the last therefore proves that the count comes first and the rooms follow
    // in ascending order.
    std::size_t last = loading.find("rooms loaded: ");
    for (std::int32_t room : added) {
        const std::size_t at = loading.find("room " + std::to_string(room) + " loaded at update ");
        ASSERT_NE(at, std::string::npos) << room << "\n" << loading;
        EXPECT_GT(at, last) << room << "\n" << loading;
        last = at;
        // The nearest point of the room's box to the camera's eye, worked out here by hand.
        const Vec3 c = roomCentre(room);
        // These are the corners that roomsFixture gives the room's model; the two have to be
        // changed together.
        const Vec3 low{c[0] - 10, -5, c[2] - 10}, high{c[0] + 10, 15, c[2] + 10};
        const Vec3 eye = s.drawnEye;
        const Vec3 forward = run.forward();
        double squared = 0, depth = 0;
        // Clamping the eye to the box gives the nearest point, and d is 0 on an axis where the eye
        // is already within the box. With the eye at z = 30 and room 4's box from 50 to 70, d is
        // 20 in z and adds 400 to the square. Depth is the same offset measured along the view
        // direction, negative for a point behind the camera.
        for (std::size_t a = 0; a < 3; ++a) {
            const double d = std::clamp(eye[a], low[a], high[a]) - eye[a];
            squared += d * d;
            depth += d * forward[a];
        }
        // 18 and 6 are the lengths of the labels searched for, so each position lands on the first
        // character of its number. Searching from `at` keeps the reading to this room's line and
        // not an earlier one's.
        const std::size_t number = loading.find("nearest box point ", at) + 18;
        const std::size_t depthAt = loading.find("depth ", number) + 6;
        EXPECT_NEAR(std::stod(loading.substr(number)), std::sqrt(squared), 1e-3) << loading;
        EXPECT_NEAR(std::stod(loading.substr(depthAt)), depth, 1e-3) << loading;
    }
}

TEST(RoomStreaming, AScriptWaitingForARoomGoesOnOnceItIsLoaded) {
    REQUIRE_GL();
    RoomsLevel spec;
    spec.scripts = {levelScript("wait5", {scriptCall("streamroomin", {"Room5"})})};
    RoomsRun run(spec);
    game_level::LevelSession& s = run.s();
    ASSERT_TRUE(s.roomStreamer.has_value());
    ASSERT_FALSE(s.roomStreamer->loaded.count(5));
    RoomStreamer expected = run.byHand(1);
    // The script has finished once the number of threads is back to what it was before the start,
    // so this has to be read first.
    const std::size_t idle = s.runner.threads.size();
    ASSERT_TRUE(s.runner.start("wait5"));
    bool finished = false;
    for (int k = 0; k < 14 && !finished; ++k) {
        // This is read before the step because the script may go on only if the room was loaded by
        // an earlier update. If room 5 loads in update k, the script can finish in k + 1 at the
        // soonest.
        const bool loadedBefore = s.roomStreamer->loaded.count(5) != 0;
        run.step();
        // While the script waits it asks for the room each update, as a wanted room.
        expected.update(s.player->position(), run.forward(), loadedBefore ? std::set<std::int32_t>{} : std::set<std::int32_t>{5});
        finished = s.runner.threads.size() == idle;
        EXPECT_TRUE(!finished || loadedBefore) << "the script went on before room 5 loaded, update " << k;
        if (!finished) {
            EXPECT_EQ(s.roomStreamer->loaded, expected.loaded) << k;
        }
    }
    EXPECT_TRUE(finished);
    EXPECT_TRUE(s.roomShown(5));
    EXPECT_TRUE(s.scene->instanceVisible(run.crate()));
}

TEST(RoomStreaming, TheFogFollowsThePlayersRoomAndStaysWhereNoneApplies) {
    REQUIRE_GL();
    const auto fog = [](const char* name, const char* room, Vec3 colour) {
        return levelObject(name, "props/prop_fog",
                           {levelVec3Param("FogColour", colour), levelFloatParam("FogStart", 5),
                            levelFloatParam("FogEnd", 50)},
                           room);
    };
    RoomsLevel spec;
    spec.objects = {fog("Fog1", "Room1", {10, 20, 30}), fog("Fog3", "Room3", {200, 100, 50})};
    RoomsRun run(spec);
    game_level::LevelSession& s = run.s();
    ASSERT_TRUE(s.roomStreamer.has_value());
    const vorel::runtime::ClipPlanes planes{1, 260};
    // Rooms 2 and 4 have no fog object, so the walk from 3 to 4 to 2 keeps room 3's colour, even
    // in room 2 next to room 1. Going back to room 1 shows that a kept colour is still replaced
    // once a room has its own.
    const struct {
        int room;
        std::array<std::uint8_t, 3> colour;
    } walk[] = {{1, {10, 20, 30}}, {3, {200, 100, 50}}, {4, {200, 100, 50}}, {2, {200, 100, 50}}, {1, {10, 20, 30}}};
    for (const auto& w : walk) {
        run.moveTo(roomCentre(w.room));
        run.step();
        ASSERT_EQ(s.roomStreamer->current, w.room);
        s.applyFog(planes);
        ASSERT_NE(vorel::render::currentFog(), nullptr);
        EXPECT_EQ(vorel::render::currentFog()->colour, w.colour) << w.room;
    }
}

TEST(RoomStreaming, TheCurrentRoomsLightsLightTheScene) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    // A lit white panel in room 2, 5 units beyond its centre, and room 2's red ambient light.
    MaterialValues lit = plainTextureMaterial();
    lit.lighting = 2;
    lit.raw = {{16, 255}, {17, 255}, {18, 255}};
    assets::Level lightClass;
    // The class declares the two values, and RedLight then sets both for itself, to 0 and to red.
    lightClass.params = {levelFloatParam("LightType", 1), levelVec3Param("Colour", {0, 0, 0})};
    // Room 2 is centred on z = 20, so the panel stands at z = 25 and the eye, 4 units before it,
    // at z = 21.
    const Vec3 panel{0, 1, roomCentre(2)[2] + 5};
    RoomsLevel spec;
    spec.entries = {{"models/panel/panel.bfnmdl", modelFile(meshModel({{quadPart(lit, {"white.btga"})}}))},
                    {"models/panel/textures/white.btga", solidTexture({200, 200, 200, 255})},
                    {"levels/props/prop_light.blvl", levelFile(lightClass)}};
    spec.objects = {levelObject("RedLight", "props/prop_light",
                                {levelFloatParam("LightType", 0), levelVec3Param("Colour", {255, 0, 0})}, "Room2"),
                    levelObject("Panel", "props/prop_box",
                                {levelTextParam("meshname", "panel"), levelVec3Param("initialposition", panel),
                                 levelVec3Param("initialorientation", {0, 180, 0})},
                                "Room2")};
    RoomsRun run(spec);
    game_level::LevelSession& s = run.s();
    ASSERT_TRUE(s.roomStreamer.has_value());
    ASSERT_TRUE(s.cameraRig.has_value());
    const int w = 400, h = 480;
    OffscreenTarget target(w, h);
    // The camera looks level at the panel from 4 units before it: the middle of the top screen.
    const auto panelColour = [&] {
        // The pose is set again for each picture because an update in between may have moved the
        // camera. With the view fixed, a change in the pixel comes from the lighting.
        s.cameraRig->pose.eye = {panel[0], panel[1], panel[2] - 4};
        s.cameraRig->pose.target = panel;
        s.draw(w, h);
        // The pixels are read back right after this, so the drawing has to be finished first.
        vorel::render::waitForGpu();
        const std::vector<std::uint8_t> pixels = vorel::render::readWindowPixels(w, h);
        // Rows are w pixels of 4 bytes. With 400 x 480 this is row 120, the middle of the upper
        // 240, and column 200: (120 * 400 + 200) * 4 = 192800.
        const std::size_t at = (static_cast<std::size_t>(h / 4) * w + w / 2) * 4;
        return std::array<int, 3>{pixels[at], pixels[at + 1], pixels[at + 2]};
    };
    // Room 2 is already loaded from room 1, being one of the two rooms ahead, so the panel is
    // drawn in this picture as well and serves as the unlit reference.
    const std::array<int, 3> fromRoom1 = panelColour();
    run.moveTo(roomCentre(2));
    // The current room changes in the update and not in the move, so without this step the draw
    // would still use room 1's lights.
    run.step();
    ASSERT_EQ(s.roomStreamer->current, 2);
    const std::array<int, 3> inRoom2 = panelColour();
    // A red ambient light may raise only the red channel. Green and blue are held within 3 of the
    // first picture, so a light that brightened everything would fail.
    EXPECT_GT(inRoom2[0], fromRoom1[0] + 30) << fromRoom1[0] << " " << inRoom2[0];
    EXPECT_NEAR(inRoom2[1], fromRoom1[1], 3);
    EXPECT_NEAR(inRoom2[2], fromRoom1[2], 3);
    run.moveTo(roomCentre(1));
    run.step();
    ASSERT_EQ(s.roomStreamer->current, 1);
    // Exact equality is asked for here: the view and the room are those of the first picture, so
    // any trace of room 2's light would show.
    EXPECT_EQ(panelColour(), fromRoom1);
}

}  // namespace
