#include "runtime/world/room_streaming.hpp"

#include <gtest/gtest.h>

#include "assets/archive.hpp"
#include "assets/path_name_hash.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;
using vorel::assets::Level;
using vorel::testsupport::entryError;
using vorel::assets::Model;
using vorel::assets::ModelMesh;
using vorel::assets::nameHash;
using vorel::assets::RoomLinks;
using vorel::testsupport::ArchiveWriter;
using vorel::testsupport::errorText;
using vorel::testsupport::TempDir;
using V3 = std::array<float, 3>;

// A mesh of one grid part whose four corners are moved to the given points.
ModelMesh meshAt(const std::vector<V3>& corners) {
    ModelMesh mesh;
    mesh.parts = {vorel::testsupport::gridPart(1, 1)};
    auto& vertices = mesh.parts[0].vertices;
    for (std::size_t i = 0; i < vertices.size(); ++i) vertices[i].position = corners[i % corners.size()];
    return mesh;
}

// A room model: a first mesh far away that must not count, then one mesh per corner pair.
Model roomModel(const std::vector<RoomBox>& parts) {
    Model model;
    model.meshes.push_back(meshAt({{-1000, -1000, -1000}, {1000, 1000, 1000}}));
    for (const RoomBox& b : parts) model.meshes.push_back(meshAt({b.min, b.max}));
    return model;
}

RoomLinks link(const std::string& world, const std::string& room, const std::vector<std::string>& neighbours) {
    RoomLinks r;
    r.room = static_cast<std::int32_t>(nameHash(room));
    r.nameHash = nameHash(world);
    for (const std::string& n : neighbours) r.links.push_back({nameHash(n), 0xA5A5A5A5u, 7u});
    return r;
}

RoomBox box(V3 min, V3 max) { return RoomBox{min, max}; }

// Room 1 in the middle with rooms 2 (north, +z) and 3 (south, -z) beside it; room 4 beyond
// room 2 and room 5 beyond room 3, room 6 beyond room 4.
StreamRooms corridor() {
    StreamRooms rooms;
    rooms[1] = {{0, 0, 0}, {2, 3}};
    rooms[2] = {{0, 0, 20}, {1, 4}};
    rooms[3] = {{0, 0, -20}, {1, 5}};
    rooms[4] = {{0, 0, 40}, {2, 6}};
    rooms[5] = {{0, 0, -40}, {3}};
    rooms[6] = {{0, 0, 60}, {4}};
    return rooms;
}

RoomBoxes corridorBoxes() {
    RoomBoxes boxes;
    for (int r = 1; r <= 6; ++r) {
        const float z = r == 1 ? 0 : r == 2 ? 20 : r == 3 ? -20 : r == 4 ? 40 : r == 5 ? -40 : 60;
        boxes[r] = box({-10, 0, z - 10}, {10, 10, z + 10});
    }
    return boxes;
}

std::vector<std::pair<int, int>> requestsOf(const RoomStreamPlan& plan) {
    std::vector<std::pair<int, int>> out;
    for (const RoomRequest& r : plan.requests) out.emplace_back(r.room, r.priority * (r.lookAhead ? -1 : 1));
    return out;
}

TEST(RoomStreaming, RoomBoxesComeFromEveryMeshButTheFirst) {
    EXPECT_FALSE(roomBoxOf(Model{}).has_value());
    Model one;
    one.meshes.push_back(meshAt({{0, 0, 0}, {1, 1, 1}}));
    EXPECT_FALSE(roomBoxOf(one).has_value()) << "one mesh, even with vertices";
    Model empty = roomModel({});
    empty.meshes.push_back(ModelMesh{});
    EXPECT_FALSE(roomBoxOf(empty).has_value()) << "later meshes without vertices";

    const auto b = roomBoxOf(roomModel({box({1, 2, 3}, {4, 5, 6}), box({-1, 3, 5}, {2, 9, 5.5f})}));
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->min, (V3{-1, 2, 3}));
    EXPECT_EQ(b->max, (V3{4, 9, 6}));
}

TEST(RoomStreaming, ReadsRoomModelsOneToTwoHundredFromTheArchive) {
    TempDir dir;
    ArchiveWriter writer;
    const vorel::testsupport::Bytes junk{1, 2, 3, 4};
    writer.add("models/city/room1.bfnmdl", vorel::testsupport::modelFile(roomModel({box({0, 0, 0}, {10, 5, 10})})));
    writer.add("models/city/room2.bfnmdl", vorel::testsupport::modelFile(roomModel({box({10, 0, 0}, {20, 5, 10})})));
    writer.add("models/city/room200.bfnmdl",
               vorel::testsupport::modelFile(roomModel({box({30, 0, 0}, {40, 5, 10})})));
    writer.add("models/city/room7.bfnmdl", vorel::testsupport::modelFile(roomModel({})));  // no box
    writer.add("models/city/room0.bfnmdl", junk);    // never probed
    writer.add("models/city/room201.bfnmdl", junk);  // never probed
    const auto [qar, csv] = writer.writeTo(dir.path());
    vorel::assets::VaskArchive archive(qar);
    archive.loadNames(csv);

    const RoomBoxes boxes = roomBoxesOf(archive, "models/city");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes.at(2).min, (V3{10, 0, 0}));
    EXPECT_EQ(boxes.at(200).max, (V3{40, 5, 10}));
    EXPECT_TRUE(roomBoxesOf(archive, "models/elsewhere").empty());

    // Two rooms linked both ways make a streamer; a link to a room without a model does not.
    Level world;
    world.roomLinks = {link("city", "room1", {"Room2"}), link("city", "ROOM2", {"room1"})};
    auto streamer = RoomStreamer::forWorldLevel(world, "City", archive, "models/city");
    ASSERT_TRUE(streamer.has_value());
    EXPECT_EQ(streamer->current, 0);
    EXPECT_EQ(streamer->rooms.at(1).neighbours, std::vector<std::int32_t>{2});
    EXPECT_EQ(streamer->rooms.at(2).centre, (V3{15, 2.5f, 5}));
    EXPECT_TRUE(streamer->loaded.empty());

    struct Case {
        const char* what;
        std::vector<RoomLinks> links;
    };
    const Case unusable[] = {
        {"no room links", {}},
        {"only another world's rooms", {link("town", "room1", {"room2"})}},
        {"a stream room without a box", {link("city", "room1", {}), link("city", "room3", {})}},
        {"a neighbour that is no stream room", {link("city", "room1", {"room2"})}},
    };
    for (const Case& c : unusable) {
        world.roomLinks = c.links;
        EXPECT_FALSE(RoomStreamer::forWorldLevel(world, "city", archive, "models/city").has_value()) << c.what;
    }

    // A broken room model is the model reader's error, after the entry and the archive.
    ArchiveWriter broken;
    broken.add("models/bad/room3.bfnmdl", junk);
    TempDir dir2;
    const auto [qar2, csv2] = broken.writeTo(dir2.path());
    vorel::assets::VaskArchive badArchive(qar2);
    badArchive.loadNames(csv2);
    const std::string readerError = errorText([&] { vorel::assets::parseModel(junk); });
    ASSERT_NE(readerError, "");
    EXPECT_EQ(errorText([&] { roomBoxesOf(badArchive, "models/bad"); }),
              entryError("models/bad/room3.bfnmdl", qar2, readerError));
}

TEST(RoomStreaming, StreamRoomsFollowTheWorldsLinkRecords) {
    Level world;
    world.roomLinks = {
        link("city", "room1", {"room2", "room3", "door7", "room2", "room201"}),
        link("other", "room4", {"room1"}),           // another world's record
        link("city", "lobby", {"room1"}),            // not a room key
        link("city", "room0", {"room1"}),            // room 0 is not a room
        link("CITY", "Room3", {"room1"}),
        link("city", "room1", {"room5"}),            // a second record adds to the first
    };
    const StreamRooms rooms = streamRoomsOf(world, "City", std::map<std::int32_t, V3>{{3, {1, 2, 3}}, {9, {9, 9, 9}}});
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms.at(1).neighbours, (std::vector<std::int32_t>{2, 3, 2, 5}));
    EXPECT_EQ(rooms.at(1).centre, (V3{0, 0, 0}));
    EXPECT_EQ(rooms.at(3).neighbours, std::vector<std::int32_t>{1});
    EXPECT_EQ(rooms.at(3).centre, (V3{1, 2, 3}));
}

TEST(RoomStreaming, PlansRequestsByViewAndLookAhead) {
    const StreamRooms rooms = corridor();
    struct Case {
        const char* what;
        RoomStreamInput input;
        std::vector<std::pair<int, int>> requests;  // negative priority: look-ahead
        std::set<std::int32_t> keep;
        int focus;
    };
    // Standing 5 units south of room 1's centre, the camera looking north: room 2 dead
    // ahead (dot 1), room 3 straight behind (dot -1), room 1 between.
    const V3 p{3, 0, -5};
    const V3 north{0, 0, 1};
    const Case cases[] = {
        {"nothing loaded", {1, p, north, {}, {}}, {{1, 255}, {2, 254}, {3, 252}}, {1, 2, 3}, 0},
        {"neighbours loaded: look ahead past room 2", {1, p, north, {1, 2, 3}, {}}, {{4, -200}}, {1, 2, 3, 4}, 2},
        {"camera looking east: no neighbour ahead", {1, {0, 0, 0}, {1, 0, 0}, {1, 2, 3}, {}}, {}, {1, 2, 3}, 0},
        {"equal dots give equal priorities", {1, {-5, 0, 0}, {1, 0, 0}, {}, {}}, {{1, 255}, {2, 253}, {3, 253}},
         {1, 2, 3}, 0},
        {"required rooms: a neighbour keeps its priority, unknown rooms are ignored",
         {1, p, north, {}, {2, 6, 77}}, {{1, 255}, {2, 254}, {3, 252}, {6, 0}}, {1, 2, 3, 6}, 0},
        {"a loaded required room is kept without a request", {1, p, north, {1, 2, 3, 6}, {6}}, {{4, -200}},
         {1, 2, 3, 4, 6}, 2},
        {"current room unknown: only required rooms", {42, p, north, {}, {5}}, {{5, 0}}, {5}, 0},
    };
    for (const Case& c : cases) {
        const RoomStreamPlan plan = planRoomStreaming(rooms, c.input);
        EXPECT_EQ(requestsOf(plan), c.requests) << c.what;
        EXPECT_EQ(plan.keep, c.keep) << c.what;
        EXPECT_EQ(plan.focusRoom, c.focus) << c.what;
    }

    // Up to three look-ahead rooms, best-facing first (4, 9, 7, then 8); one already kept is
    // not asked again.
    StreamRooms star = rooms;
    star[2].neighbours = {1, 4, 7, 8, 9, 3};
    star[7] = {{5, 0, 25}, {2}};
    star[8] = {{-30, 0, 20}, {2}};
    star[9] = {{1, 0, 100}, {2}};
    const RoomStreamPlan plan = planRoomStreaming(star, {1, {0, 0, 0}, north, {1, 2, 3}, {}});
    EXPECT_EQ(requestsOf(plan), (std::vector<std::pair<int, int>>{{4, -200}, {9, -199}, {7, -198}}));
    EXPECT_EQ(plan.keep, (std::set<std::int32_t>{1, 2, 3, 4, 7, 9}));
}

TEST(RoomStreaming, RequestedRoomsLoadNineUpdatesLater) {
    RoomStreamer streamer(corridor(), corridorBoxes());
    const V3 north{0, 0, 1};
    const V3 inRoom1{0, 1, -5};
    // Update 0 requests rooms 1 to 3 and the required room 5.
    streamer.update(inRoom1, north, {5});
    EXPECT_EQ(streamer.current, 1);
    EXPECT_TRUE(streamer.loaded.empty());
    EXPECT_EQ(streamer.pending, (std::map<std::int32_t, unsigned>{{1, 9}, {2, 9}, {3, 9}, {5, 9}}));
    for (int n = 1; n <= 8; ++n) {
        streamer.update(inRoom1, north, n < 3 ? std::set<std::int32_t>{5} : std::set<std::int32_t>{});
        EXPECT_TRUE(streamer.loaded.empty()) << "update " << n;
        EXPECT_EQ(streamer.pending.count(5), n < 3 ? 1u : 0u) << "room 5 is dropped at update 3";
    }
    streamer.update(inRoom1, north, {});
    EXPECT_EQ(streamer.loaded, (std::set<std::int32_t>{1, 2, 3}));
    // The same update plans the look-ahead past room 2: room 4, loaded nine updates on.
    EXPECT_EQ(streamer.pending, (std::map<std::int32_t, unsigned>{{4, 9}}));
    for (int n = 0; n < 9; ++n) streamer.update(inRoom1, north, {});
    EXPECT_EQ(streamer.loaded, (std::set<std::int32_t>{1, 2, 3, 4}));

    // Walking into room 2 drops room 3 and room 5 is never wanted; room 6 comes by look-ahead.
    streamer.update({0, 1, 20}, north, {});
    EXPECT_EQ(streamer.current, 2);
    EXPECT_EQ(streamer.loaded, (std::set<std::int32_t>{1, 2, 4}));
    EXPECT_EQ(streamer.pending, (std::map<std::int32_t, unsigned>{{6, 9}}));
}

TEST(RoomStreaming, SettleLoadsAtOnce) {
    RoomStreamer streamer(corridor(), corridorBoxes());
    streamer.pending[5] = 3;
    streamer.loaded = {5};
    const V3 p{0, 1, -5};
    const V3 north{0, 0, 1};
    streamer.settle(1, p, north);
    EXPECT_EQ(streamer.current, 1);
    EXPECT_TRUE(streamer.pending.empty());
    EXPECT_EQ(streamer.loaded, (std::set<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(planRoomStreaming(streamer.rooms, {1, p, north, streamer.loaded, {}}).keep, streamer.loaded);
    // Settling in an unknown room loads nothing.
    streamer.settle(99, p, north);
    EXPECT_TRUE(streamer.loaded.empty());
}

TEST(RoomStreaming, LocatesPointsInRooms) {
    RoomStreamer streamer({}, {});
    streamer.current = 42;
    EXPECT_EQ(streamer.roomAt({0, 0, 0}), 42) << "no boxes";
    streamer.boxes[3] = box({0, 0, 0}, {10, 1, 10});
    streamer.boxes[5] = box({2, 50, 2}, {4, 60, 4});  // smaller in x-z, far above: height ignored
    streamer.boxes[7] = box({4, 0, 0}, {6, 1, 2});    // same area as room 5
    struct Case {
        V3 point;
        int room;
    };
    const Case cases[] = {{{3, -100, 3}, 5}, {{1, 0, 1}, 3}, {{10, 0, 10}, 3}, {{4, 0, 2}, 5},
                          {{5, 0, 1}, 7},    {{10.01f, 0, 5}, 42}};
    for (const Case& c : cases) EXPECT_EQ(streamer.roomAt(c.point), c.room) << c.point[0] << "," << c.point[2];

    const RoomBox b = box({-1, -2, -3}, {1, 2, 3});
    EXPECT_TRUE(roomContains(b, {1, 2, 3}));
    EXPECT_TRUE(roomContains(b, {-1, -2, -3}));
    EXPECT_FALSE(roomContains(b, {1.001f, 0, 0}));
    EXPECT_FALSE(roomContains(b, {0, 0, -3.01f}));
    EXPECT_FALSE(roomContains(b, {0, NAN, 0}));

    // Nearest point of the box from outside: distance and depth along the view.
    const BoxApproach a = approachToBox(b, {4, 0, 7}, {0, 0, -1});
    EXPECT_FLOAT_EQ(a.distance, std::hypot(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(a.depth, 4.0f);
    EXPECT_EQ(approachToBox(b, {0, 0, 0}, {0, 0, 1}).distance, 0.0f);
}

TEST(RoomStreaming, ObjectsChangeRoomsByTheirBoxes) {
    const StreamRooms rooms = corridor();
    const RoomBoxes boxes = corridorBoxes();
    struct Case {
        const char* what;
        int own, other;
        V3 point;
        int room;
    };
    RoomBoxes overlapping = boxes;
    const Case cases[] = {
        {"inside its own room", 1, 2, {0, 5, 0}, 1},
        {"inside the other room", 3, 2, {0, 5, 20}, 2},
        {"inside a neighbour of the other room", 5, 1, {0, 5, -20}, 3},
        {"inside a room far off", 1, 1, {0, 5, 60}, 6},
        {"raised by 0.1: a point just under the floor counts", 2, 2, {0, -0.05f, 40}, 4},
        {"above every room: nearest in height over the footprint", 1, 1, {0, 30, 40}, 4},
        {"below every room", 1, 1, {0, -30, -20}, 3},
        {"outside every footprint", 1, 2, {50, 5, 0}, 1},
        {"unknown rooms contain nothing", 77, 88, {0, 5, 20}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(objectRoomAfterMove(rooms, boxes, c.own, c.other, c.point), c.room) << c.what;
    }
    EXPECT_EQ(objectRoomAfterMove(rooms, {}, 9, 3, {0, 0, 0}), 9) << "no boxes at all";
    // The footprint test is strict: a point on a box's side wall does not pick that box.
    EXPECT_EQ(objectRoomAfterMove(rooms, boxes, 1, 1, {10, 30, 40}), 1);

    // A player standing on the top face of room 4's box (y 10) still finds that box, and one
    // on room 1's floor near its north wall is counted a little further north.
    EXPECT_EQ(roomAfterMove(rooms, boxes, 1, {0, 10.01f, 40}), 4);
    EXPECT_EQ(roomAfterMove(rooms, boxes, 2, {0, 9.2f, 40}), 4) << "inside once raised by 0.787523";
    EXPECT_EQ(roomAfterMove(rooms, boxes, 1, {0, 0, 9.9f}), 2);
    EXPECT_EQ(roomAfterMove(rooms, boxes, 1, {0, 0, 9.8f}), 1);
}

TEST(RoomStreaming, MoverCyclesThroughTheNeighbourhood) {
    StreamRooms rooms = corridor();
    rooms[1].neighbours = {2, 3, 4};
    const RoomBoxes boxes = corridorBoxes();
    ObjectRoomMover mover;
    // Every object has moved into room 6's box; each call re-tests only the objects recorded
    // in the room of its turn (or in the extra room 5).
    // Object 5 is recorded in room 6, outside the neighbourhood: it keeps that room though it
    // now stands in room 1.
    const std::vector<MovingObject> objects = {
        {0, {0, 5, 60}}, {1, {0, 5, 60}}, {2, {0, 5, 60}}, {3, {0, 5, 60}}, {4, {0, 5, 60}}, {5, {0, 5, 0}}};
    std::vector<std::int32_t> objectRooms = {1, 2, 3, 4, 5, 6};
    const std::vector<std::vector<std::uint64_t>> moved = {{0, 4}, {1}, {2}, {3}, {}};
    for (std::size_t call = 0; call < moved.size(); ++call) {
        std::vector<std::int32_t> before = objectRooms;
        const auto changes = mover.update(rooms, boxes, 1, 5, objects, objectRooms);
        std::vector<std::uint64_t> indices;
        for (const RoomChange& c : changes) {
            indices.push_back(c.index);
            EXPECT_EQ(c.from, before[c.index]);
            EXPECT_EQ(c.to, 6);
            EXPECT_EQ(objectRooms[c.index], 6);
        }
        EXPECT_EQ(indices, moved[call]) << "call " << call;
    }
    EXPECT_EQ(objectRooms[5], 6);
    EXPECT_EQ(mover.count, 5u);

    // A current room that is no stream room is examined every time.
    ObjectRoomMover lone;
    std::vector<std::int32_t> far = {9, 9};
    EXPECT_EQ(lone.update(rooms, boxes, 9, 9, {{1, {0, 5, 0}}}, far).size(), 1u);
    EXPECT_EQ(far, (std::vector<std::int32_t>{9, 1}));

    std::vector<std::int32_t> small = {1};
    EXPECT_EQ(errorText([&] { lone.update(rooms, boxes, 1, 1, {{0, {0, 5, 60}}, {3, {0, 0, 0}}}, small); }),
              "moving object index out of range: 3");
    EXPECT_EQ(small, std::vector<std::int32_t>{1}) << "nothing changed";
}

TEST(RoomStreaming, PedestriansMoveByTheirTestPoint) {
    const StreamRooms rooms = corridor();
    const RoomBoxes boxes = corridorBoxes();
    EXPECT_EQ(pedestrianRoomTestPoint({1, 2, 3}, {0.5f, -1, 2}), (V3{1.5f, 1, 5}));
    ObjectRoomMover mover;
    // Sparse and huge slot indices are reported as given.
    const std::vector<PedestrianRoomCandidate> peds = {
        {7, 1, {0, 0, 19}, {0, 1, 0}},                      // test point in room 2
        {0xFFFFFFFFFFFFFFFFull, 1, {0, 5, -15}, {0, 0, -5}},  // test point in room 3
        {3, 2, {0, 5, 60}, {0, 0, 0}},                      // in room 2's record: not this turn
        {4, 1, {0, 5, 2}, {0, 0, 0}},                       // stays
    };
    const auto changes = movePedestrianRooms(mover, rooms, boxes, 1, 1, peds);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].index, 7u);
    EXPECT_EQ(changes[0].from, 1);
    EXPECT_EQ(changes[0].to, 2);
    EXPECT_EQ(changes[1].index, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(changes[1].to, 3);
    EXPECT_EQ(mover.count, 1u);
}

}  // namespace
