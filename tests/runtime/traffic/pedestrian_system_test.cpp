// The pedestrian system: slots from the level, paths and spawn points of a scene, and the
// two update steps the level session drives.
#include "runtime/traffic/pedestrian_system.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/pregen_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::PregenSpawnPoint;
using Vec3 = std::array<float, 3>;

// The point names its path by hash alone. Its x is −1 whatever the path, even for points on the
// path at x = −3, so a spawned body's x can be checked without knowing which point was drawn.
PregenSpawnPoint pointOn(const std::string& path, float z, float t) {
    PregenSpawnPoint p;
    p.x = -1;
    p.z = z;
    p.pathId = vorel::assets::nameHash(path);
    p.pathPosition = t;
    return p;
}

// Slots 1 to 3 (slot 1 in "room5"), two pedestrian paths running along +z at x = -1 and
// x = -3, and a limit of 3.
struct Fixture {
    Level level;
    Level classLevel = ts::pedestrianClassLevel(false);
    std::vector<std::uint8_t> pregenBytes;
    std::map<int, StreamRoom> rooms{{5, StreamRoom{{0, 0, 50}, {}}}};
    // The box encloses all four spawn points, which is how their records come to have room 5.
    std::map<int, RoomBox> boxes{{5, RoomBox{{-100, -10, -100}, {100, 10, 100}}}};
    PedestrianSystem system;
    // Plays the part of the session's object flags: spawnOne keeps it in step with the updates,
    // and the system reads it through the step's slotEnabled hook. Erasing a slot here is how a
    // test imitates a script disabling the object.
    std::set<std::uint64_t> enabledObjects;

    explicit Fixture(std::vector<vorel::assets::LevelPath> paths = {
                         ts::levelPath("PedestrianPath001", {{-1, 0, 0}, {-1, 0, 50}, {-1, 0, 100}}),
                         ts::levelPath("PedestrianPath002", {{-3, 0, 0}, {-3, 0, 100}})}) {
        // Slot 1 gives no sex of its own and takes the class default; slots 2 and 3 set theirs.
        // Slot numbers count from 1, but the system's vectors are indexed from 0, so slot 1 is
        // element 0.
        level = vorel::assets::parseLevel(ts::levelFile(ts::pedestrianLevel(
            {{1, std::nullopt, {1, 0, 2}, "room5"}, {2, true, {3, 0, 4}, ""}, {3, false, {}, ""}}, std::move(paths),
            {ts::levelIntParam("Pedestrians_Max", 3)})));
        // The root cell is 256 wide from (−128, −128), so its quadrants meet at the origin. All
        // four points lie at x = −1 and z from 30 to 50, inside the quadrant filled below; the
        // other three stay empty.
        ts::PregenCellSpec root = ts::pregenSplitCell(256, -128, -128);
        root.children[2].points = {0, 1, 2, 3};  // lower x, higher z
        // The cell refers to points by their place in this list. The last point names a path that
        // the level does not have.
        pregenBytes = ts::writePregenSpawns({pointOn("PedestrianPath001", 30, 0.6f), pointOn("PedestrianPath002", 40, 0.4f),
                                             pointOn("PedestrianPath001", 45, 0.9f), pointOn("Missing", 50, 0)},
                                            root);
        // The class lookup answers for one class name and gives null for others. The second
        // callback supplies the radius, with a different value for Pedestrian02 so that a mix-up
        // between slots shows.
        system.loadLevel(level, [this](const std::string& c) { return c == "props/pedestrian" ? &classLevel : nullptr; },
                         [](const vorel::assets::LevelObject& o) { return o.name == "Pedestrian02" ? 0.75f : 0.5f; });
    }

    // The scene data is handed over as pointers to the fixture's own members, so these must stay
    // in place while it is used.
    void enter(bool enabled = true) {
        PedestrianSceneEnter e;
        e.levels = {&level};
        e.enabled = enabled;
        e.pregenBytes = &pregenBytes;
        e.roomContext = {&rooms, &boxes, 0};
        system.enterScene(e);
    }

    // The default probe (−1, 40) in x and z is inside the filled quadrant. The slotEnabled hook
    // captures the fixture, so a step must not outlive it.
    PedestrianSystemStep step(Vec3 probe = {-1, 0, 40}) {
        PedestrianSystemStep s;
        s.viewerForward = {0, 0, 1};
        s.probePosition = probe;
        s.slotEnabled = [this](std::uint64_t slot) { return enabledObjects.count(slot) != 0; };
        s.roomOf = [](int room) { return std::optional<PedestrianRoom>(pedestrianRoomObject(room, true)); };
        s.fadeTable.distances = {3, 6, 12, 36, 72, 108, 38, 76, 114};
        s.roomLayers.fill(2);
        s.nodeLayer = 2;
        return s;
    }

    // Runs updates until one spawns (the session then enables the slot's object).
    std::optional<std::uint64_t> spawnOne(GameRandom& random, Vec3 probe = {-1, 0, 40}) {
        // Spawning depends on the random draws, so one update proves nothing; an empty result
        // means that 200 updates in a row spawned nobody.
        for (int i = 0; i < 200; ++i) {
            const PedestrianManagerUpdate u = system.update(step(probe), random);
            // Removals go first: a slot that is removed and spawned again in the same update must
            // end up enabled.
            for (const PedestrianRemoval& r : u.removed) enabledObjects.erase(r.slot);
            if (u.spawned) {
                enabledObjects.insert(*u.spawned);
                return u.spawned;
            }
        }
        return std::nullopt;
    }
};

TEST(PedestrianSystem, NamesRoomsAndSystemObject) {
    // The number is padded to three digits.
    EXPECT_EQ(pedestrianPathName(7), "PedestrianPath007");
    EXPECT_EQ(pedestrianPathName(128), "PedestrianPath128");
    const PedestrianRoom r = pedestrianRoomObject(3, true);
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.shown, 1);
    // For room 3 the object number is 3 × 256 + 124 = 892 and the attach node 3 × 256 + 20 = 788.
    EXPECT_EQ(r.roomObject, 3u * 256 + 124);
    EXPECT_EQ(r.attachNode, 3u * 256 + 20);
    EXPECT_EQ(pedestrianRoomObject(3, false).kind, 0);
    EXPECT_EQ(pedestrianRoomAttachNode(9), 9u * 256 + 20);

    Level level = ts::pedestrianLevel({}, {}, {}, false);
    // The class name is compared with its case, so this capitalised object does not count.
    level.objects.push_back({"Props/PedestrianSystem", "Sys", "", {}, 0});
    EXPECT_FALSE(levelHasPedestrianSystem(level));
    level.objects.push_back({"props/pedestriansystem", "Sys2", "", {}, 0});
    EXPECT_TRUE(levelHasPedestrianSystem(level));

    Level paths;
    paths.paths = {ts::levelPath("PedestrianPath001", {{0, 0, 0}}), ts::levelPath("pedestrianpath003", {{0, 0, 0}}),
                   ts::levelPath("PedestrianPath129", {{0, 0, 0}}), ts::levelPath("Street", {{0, 0, 0}})};
    Level more;
    more.paths = {ts::levelPath("PedestrianPath001", {{0, 0, 0}})};
    EXPECT_EQ(pedestrianPathCount({&paths, &more}), 2u);
}

TEST(PedestrianSystem, LoadAndEnterScene) {
    Fixture f;
    ASSERT_EQ(f.system.slotInfos.size(), 3u);
    EXPECT_EQ(f.system.slotInfos[0].name, "Pedestrian01");
    EXPECT_FALSE(f.system.slotInfos[0].male);  // the class default
    EXPECT_TRUE(f.system.slotInfos[1].male);   // its own value
    EXPECT_FLOAT_EQ(f.system.slotInfos[1].radius, 0.75f);
    EXPECT_EQ(f.system.bodies[1].kind, 4);
    EXPECT_EQ(f.system.bodies[0].kind, 8);
    EXPECT_EQ(f.system.bodies[1].frame[3], (Vec3{3, 0, 4}));
    // The 5 comes from the room name "room5"; an object without a room gets −1.
    EXPECT_EQ(f.system.slotRooms, (std::vector<std::int32_t>{5, -1, -1}));
    EXPECT_EQ(f.system.manager.limit, 3u);

    f.enter();
    EXPECT_TRUE(f.system.manager.spawnDataLoaded);
    ASSERT_EQ(f.system.spawnRecords.size(), 4u);
    // Two points on one path share its number; numbers count from 1 in order of first use.
    EXPECT_EQ(f.system.spawnRecords[0].path, 1u);
    EXPECT_EQ(f.system.spawnRecords[1].path, 2u);
    EXPECT_EQ(f.system.spawnRecords[2].path, 1u);
    // A point whose path is not in the level keeps its record, with path number 0 for no path.
    // That is why numbering starts at 1.
    EXPECT_EQ(f.system.spawnRecords[3].path, 0u);
    EXPECT_EQ(f.system.paths.size(), 2u);
    EXPECT_EQ(f.system.spawnRecords[0].room, 5);
    EXPECT_NEAR(f.system.spawnRecords[1].direction[2], 1, 1e-6);
    EXPECT_FLOAT_EQ(f.system.spawnRecords[2].pathParam, 0.9f);

    const auto roomOf = [](int room) { return std::optional<PedestrianRoom>(pedestrianRoomObject(room, room == 5)); };
    // The lookup takes x and z. The leaf lists all four points, the one without a path included.
    EXPECT_EQ(f.system.leafAt(-1, 40, roomOf).size(), 4u);
    EXPECT_EQ(f.system.leafAt(-1, 40, roomOf)[0].room->attachNode, 5u * 256 + 20);
    EXPECT_TRUE(f.system.leafAt(50, -50, roomOf).empty());  // an empty quadrant

    f.system.leaveScene();
    EXPECT_FALSE(f.system.manager.spawnDataLoaded);
    EXPECT_TRUE(f.system.spawnRecords.empty());
    // Leaving drops the spawn records and the loaded flag but keeps the paths.
    EXPECT_EQ(f.system.paths.size(), 2u);
}

TEST(PedestrianSystem, NoPedestrianPathNoSpawns) {
    Fixture f({ts::levelPath("Street", {{-1, 0, 0}, {-1, 0, 100}})});
    // A leftover countdown shows that entering resets it even when no spawn data is loaded.
    f.system.manager.spawnCountdown = 9;
    f.enter();
    EXPECT_EQ(f.system.manager.spawnCountdown, 0);
    EXPECT_FALSE(f.system.manager.spawnDataLoaded);
    EXPECT_TRUE(f.system.spawnRecords.empty());
    GameRandom random(1);
    EXPECT_FALSE(f.spawnOne(random));
    // A scene without a pedestrian system is the same.
    Fixture off;
    off.enter(false);
    EXPECT_FALSE(off.spawnOne(random));
}

TEST(PedestrianSystem, SpawnWalkAndRemoval) {
    Fixture f;
    f.enter();
    GameRandom random(21);
    // Outside every spawn cell nothing comes out.
    EXPECT_FALSE(f.spawnOne(random, {50, 0, -50}));
    const std::optional<std::uint64_t> s = f.spawnOne(random);
    ASSERT_TRUE(s);
    // A reference, so the checks further down see what later updates do to the body.
    const PedestrianBody& body = f.system.bodies[*s];
    // Spawning only requests state 1; the body enters it at its first character update.
    EXPECT_EQ(body.state, 0);
    EXPECT_EQ(body.requestedState, 1);
    EXPECT_EQ(f.system.slotRooms[*s], 5);
    EXPECT_FLOAT_EQ(body.frame[3][0], -1);
    EXPECT_GE(body.speed, 2.0f);

    PedestrianCharacterStep walk;
    walk.dt = 1.0f / 30;
    // More than 50 away from each spawn point, so the player cannot bump the pedestrian during the
    // walk.
    walk.playerPosition = {50, 0, 50};
    walk.drawn = [](std::uint64_t) { return true; };
    std::vector<PedestrianCharacterUpdate> updates = f.system.updateCharacters(walk, random);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].slot, *s);
    ASSERT_EQ(updates[0].update.clips.size(), 1u);
    EXPECT_EQ(pedestrianClipName(updates[0].update.clips[0].clip), "walk_pelmin");
    // The request for state 2 is made on the body and copied to the manager's slot in the same
    // update.
    EXPECT_EQ(f.system.manager.slots[*s].requestedState, 2);
    const float startZ = body.frame[3][2];
    // Thirty steps of 1/30 s at a speed of 2 or more cover about 2 units, which leaves slack over
    // the 1.5 asked for. The absolute value allows for either walking direction.
    for (int i = 0; i < 30; ++i) f.system.updateCharacters(walk, random);
    EXPECT_GT(std::fabs(body.frame[3][2] - startZ), 1.5f);  // walked about a second along the path
    // The tolerance is 0: the manager's frame has to be an exact copy of the body's.
    EXPECT_NEAR(body.frame[3][0], f.system.manager.slots[*s].frame[3][0], 0);
    EXPECT_GE(body.keepAlive, 10u);

    // The script disables the slot's object: not live at the next update, no walk update.
    f.enabledObjects.erase(*s);
    f.system.update(f.step(), random);
    EXPECT_FALSE(f.system.manager.slots[*s].live);
    for (const PedestrianCharacterUpdate& u : f.system.updateCharacters(walk, random)) EXPECT_NE(u.slot, *s);
}

TEST(PedestrianSystem, PathNumberBeyondThePathsKeepsTheTarget) {
    Fixture f;
    f.enter();
    GameRandom random(5);
    // The slot is made live by hand, with a path number far beyond the two paths. The body already
    // stands on its target, the moment when a walker would normally pick its next one from the
    // path.
    PedestrianSlot& slot = f.system.manager.slots[2];
    slot.live = true;
    slot.path = 99;
    PedestrianBody& body = f.system.bodies[2];
    body.state = 2;
    body.requestedState = 2;
    body.target = {7, 0, 7};
    body.frame[3] = {7, 0, 7};
    PedestrianCharacterStep walk;
    walk.dt = 1.0f / 30;
    walk.playerPosition = {50, 0, 50};
    for (int i = 0; i < 5; ++i) f.system.updateCharacters(walk, random);
    EXPECT_EQ(body.target, (Vec3{7, 0, 7}));

    // Hooks reach the step's with the slot in front.
    std::vector<std::uint64_t> blocked;
    walk.block = [&](std::uint64_t s, PedestrianBody&, const Vec3&, Vec3&, const float&) {
        blocked.push_back(s);
        return 0;
    };
    f.system.updateCharacters(walk, random);
    // Slot 2 is the one live slot, so one update makes exactly one call.
    EXPECT_EQ(blocked, (std::vector<std::uint64_t>{2}));

    PedestrianSystemStep empty = f.step();
    // This hook is required: calling an empty std::function throws. The block hook, in contrast,
    // was left empty in the updates above.
    empty.slotEnabled = nullptr;
    EXPECT_THROW(f.system.update(empty, random), std::bad_function_call);
}

}  // namespace
