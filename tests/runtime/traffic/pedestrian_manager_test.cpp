// The pedestrian manager: the slot limit from the level, spawn tries ahead of the viewer, the
// spacing on one path, the countdown between spawns, removals, and the shared node and room
// tests.
#include "runtime/traffic/pedestrian_manager.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using Vec3 = std::array<float, 3>;

// The level is written out and parsed again, so the tests see parameters as the parser delivers
// them. The extra list is filled in after the builder has run, since the builder takes only the
// root parameters here.
Level written(std::vector<vorel::assets::LevelParam> rootParams, std::vector<vorel::assets::LevelParam> extra = {}) {
    Level level = ts::pedestrianLevel({}, {}, std::move(rootParams));
    level.extraParams = std::move(extra);
    return vorel::assets::parseLevel(ts::levelFile(level));
}

DistanceFadeTable standardTable() {
    DistanceFadeTable t;
    // Words 0 to 2 are the size limits that choose a tier. Words 3 to 5 and 6 to 8 give the near
    // and far distances for tiers 0 to 2, and tier -1 reads one word earlier in each group, so it
    // uses words 2 and 5.
    t.distances = {3, 6, 12, 36, 72, 108, 38, 76, 114};
    return t;
}

// Kind 2 and shown 1 are the values a usable room needs; other values in either field stop a spawn
// and remove a pedestrian. The last number is the node a spawned pedestrian is attached to, and it
// differs from the room object because being attached to that object counts against staying.
PedestrianRoom shownRoom(std::uint8_t layerSlot = 0) { return PedestrianRoom{2, 1, layerSlot, 5 * 256 + 124, 5 * 256 + 20}; }

// Every spawn condition met: a viewer at the origin looking along +z, a shown room in an
// active layer, a point 20 ahead on path 1.
struct Scene {
    std::vector<PedestrianSpawnPoint> points;
    PedestrianWorld world;

    Scene() {
        points.push_back({{0, 0, 20}, {0, 0, 1}, 1, 0.5f, shownRoom()});
        world.viewerForward = {0, 0, 1};
        // The world holds a pointer to this object's own vector, so tests may edit the points
        // later and the world sees it. A copied Scene would still point at the vector of the one
        // it was copied from.
        world.spawnPoints = &points;
        world.fadeTable = standardTable();
        world.roomLayers.fill(2);
        world.nodeLayer = 2;
    }
};

PedestrianManager managerWith(unsigned slots, const Level& level) {
    PedestrianManager m;
    m.init();
    // Slot names are compared as text, which matches number order because the number has two
    // digits: "Pedestrian10" sorts after "Pedestrian03". With 3 slots the names 01 to 03 are
    // found.
    m.loadLevel([slots](const std::string& name) { return name <= pedestrianSlotName(slots); }, level);
    // Without spawn data an update does nothing, so the manager has to enter the scene before any
    // test of spawning or removal.
    m.enterScene(true);
    return m;
}

// How many draws took `after` from the state of a fresh generator of `seed` (at most 64).
int drawsBetween(std::uint32_t seed, const GameRandom& after) {
    // The fresh generator is compared before each draw, so an untouched one gives 0. Both the
    // words and the slot must match, as the slot is part of the generator's position.
    GameRandom replay(seed);
    for (int n = 0; n <= 64; ++n) {
        if (replay.words == after.words && replay.slot == after.slot) return n;
        replay.next();
    }
    return -1;
}

TEST(PedestrianManager, LimitFromRootParameter) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<vorel::assets::LevelParam> params, extra;
        int expected;
    };
    // The fallback of 5 stands for a missing parameter and for one of text type. A float is cut
    // toward zero, so 3.7 gives 3 and -2.9 gives -2; NaN and values outside the 32-bit range need
    // their own handling, because a plain C++ cast of them is undefined. An entry with its
    // presence bits clear does not end the search: the next one of the same name gives 3.
    const Case cases[] = {
        {"absent", {}, {}, 5},
        {"float cut toward zero", {ts::levelFloatParam("Pedestrians_Max", 3.7f)}, {}, 3},
        {"negative float", {ts::levelFloatParam("Pedestrians_Max", -2.9f)}, {}, -2},
        {"integer", {ts::levelIntParam("Pedestrians_Max", 7)}, {}, 7},
        {"type 5", {ts::levelParam("Pedestrians_Max", 5, 9)}, {}, 9},
        {"NaN", {ts::levelFloatParam("Pedestrians_Max", nan)}, {}, 0},
        {"huge saturates", {ts::levelFloatParam("Pedestrians_Max", 3e9f)}, {}, std::numeric_limits<std::int32_t>::max()},
        {"very negative saturates", {ts::levelFloatParam("Pedestrians_Max", -3e9f)}, {}, std::numeric_limits<std::int32_t>::min()},
        {"text gives the fallback", {ts::levelTextParam("Pedestrians_Max", "4")}, {}, 5},
        {"presence bits clear: skipped", {ts::levelIntParam("Pedestrians_Max", 2, 0x4), ts::levelIntParam("Pedestrians_Max", 3)}, {}, 3},
        {"second list", {ts::levelIntParam("Other", 1)}, {ts::levelIntParam("Pedestrians_Max", 4, 1)}, 4},
        {"first list first", {ts::levelIntParam("Pedestrians_Max", 6)}, {ts::levelIntParam("Pedestrians_Max", 4)}, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pedestriansMaxOf(written(c.params, c.extra)), c.expected) << c.what;
    }
    EXPECT_EQ(pedestrianSlotName(7), "Pedestrian07");
    EXPECT_EQ(pedestrianSlotName(20), "Pedestrian20");
}

TEST(PedestrianManager, LoadFindsSlotsAndLimit) {
    PedestrianManager m;
    const std::vector<std::uint64_t> found = m.loadLevel(
        [](const std::string& name) { return name == "Pedestrian02" || name == "Pedestrian05"; },
        written({ts::levelFloatParam("Pedestrians_Max", 3.7f)}));
    // The returned numbers come from the names, but the slots are packed: index 0 belongs to
    // Pedestrian02 and index 1 to Pedestrian05. Code that needs the name must go through this
    // list, not the index.
    EXPECT_EQ(found, (std::vector<std::uint64_t>{2, 5}));
    ASSERT_EQ(m.slots.size(), 2u);
    EXPECT_EQ(m.slots[0].node.enabled, 1);
    EXPECT_FALSE(m.slots[0].live);
    EXPECT_EQ(m.limit, 3u);
    // An empty lookup is called all the same and throws. The expected text is taken from the
    // exception type itself, so it fits whichever standard library is in use.
    EXPECT_EQ(ts::errorTextOf<std::bad_function_call>([&] { m.loadLevel({}, written({})); }), std::bad_function_call().what());
}

TEST(PedestrianManager, LimitAboveSlotCountSpawnsNobody) {
    // Kept as the levels were made: 3 slots and the default limit of 5 never bring anyone out.
    Scene scene;
    PedestrianManager m = managerWith(3, written({}));
    ASSERT_EQ(m.slots.size(), 3u);
    GameRandom random(11);
    for (int i = 0; i < 200; ++i) {
        const PedestrianManagerUpdate u = m.update(scene.world, random);
        EXPECT_FALSE(u.spawned);
    }
    EXPECT_EQ(m.liveCount(), 0u);
    // With the limit at the slot count they come out.
    PedestrianManager fitting = managerWith(3, written({ts::levelIntParam("Pedestrians_Max", 3)}));
    bool spawned = false;
    // Whether one update finds a point depends on the draws, so the loop allows many updates and
    // stops at the first success.
    for (int i = 0; i < 200 && !spawned; ++i) spawned = fitting.update(scene.world, random).spawned.has_value();
    EXPECT_TRUE(spawned);
}

TEST(PedestrianManager, SpawnCountdownAndNoRemovalOfTheNewcomer) {
    Scene scene;
    // Two pedestrians out on another path, walking far from the point; the third slot is free.
    scene.points.push_back(scene.points[0]);
    PedestrianManager m = managerWith(3, written({ts::levelIntParam("Pedestrians_Max", 3)}));
    // Both stand on path 1, the same as the point's, but at x 50 and 100, well past the 8 units of
    // spacing, so they do not hold the spawn back. They count toward the number out and so toward
    // the countdown.
    for (int i = 0; i < 2; ++i) {
        m.slots[static_cast<std::size_t>(i)].live = true;
        m.slots[static_cast<std::size_t>(i)].state = 2;
        m.slots[static_cast<std::size_t>(i)].requestedState = 2;
        m.slots[static_cast<std::size_t>(i)].keepAlive = 30;
        m.slots[static_cast<std::size_t>(i)].path = 1;
        m.slots[static_cast<std::size_t>(i)].room = shownRoom();
        m.slots[static_cast<std::size_t>(i)].frame[3] = {50.0f * static_cast<float>(i + 1), 0, 0};
    }
    // The free slot's node would make it removable at once, were it not just starting.
    m.slots[2].node.flags = 1u << 18;
    GameRandom random(4);
    std::optional<std::uint64_t> spawned;
    for (int i = 0; i < 100 && !spawned; ++i) {
        const PedestrianManagerUpdate u = m.update(scene.world, random);
        spawned = u.spawned;
        // The spawning update is checked too: the newcomer is in its starting state, which shields
        // it from removal even though its node is hidden.
        EXPECT_TRUE(u.removed.empty());
        if (!spawned) {
            // A failed try sets no delay, so the next update may try again at once.
            EXPECT_EQ(m.spawnCountdown, 0);
        }
    }
    ASSERT_EQ(spawned, std::optional<std::uint64_t>(2));
    // The newcomer is counted, hence 3 out and not 2.
    EXPECT_EQ(m.spawnCountdown, 21);  // 7 × 3 out
    EXPECT_TRUE(m.slots[2].live);
    EXPECT_EQ(m.slots[2].requestedState, 1);
    EXPECT_EQ(m.slots[2].node.attachNode, 5u * 256 + 20);
    EXPECT_TRUE(m.slots[2].nodeInLayer == false);  // layer 0 against 2

    // Once walking, its hidden node removes it; the countdown waits 7 per pedestrian out.
    m.slots[2].state = 2;
    m.slots[2].requestedState = 2;
    m.spawnCountdown = 30;
    const PedestrianManagerUpdate u = m.update(scene.world, random);
    ASSERT_EQ(u.removed.size(), 1u);
    EXPECT_EQ(u.removed[0].slot, 2u);
    // Two are left, so the wait of 30 is cut to 7 × 2 = 14.
    EXPECT_EQ(m.spawnCountdown, 14);

    // The call returns the old value and stores the new one if that is smaller: 30 does not
    // replace 14, and 0 replaces 12. A stored 0 counts as no countdown, so there 30 is taken
    // although it is larger.
    EXPECT_EQ(m.lowerCountdown(30), 14);
    EXPECT_EQ(m.spawnCountdown, 14);
    m.spawnCountdown = 12;
    EXPECT_EQ(m.lowerCountdown(0), 12);
    EXPECT_EQ(m.spawnCountdown, 0);
    EXPECT_EQ(m.lowerCountdown(30), 0);
    EXPECT_EQ(m.spawnCountdown, 30);
}

TEST(PedestrianManager, SpawnTriesDrawsAndStartValues) {
    // One good point among three on no path: the tries are counted on a replayed generator.
    Scene scene;
    const PedestrianSpawnPoint good = scene.points[0];
    PedestrianSpawnPoint bad = good;
    bad.path = 0;
    scene.points = {bad, good, bad, bad};
    int successes = 0, failures = 0;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        // The limit here is the default 5 with a single slot, which would keep update() from
        // bringing anyone out; spawn() called directly does not look at the limit.
        PedestrianManager m = managerWith(1, written({}));
        GameRandom random(seed);
        GameRandom replay(seed);
        // The draw order is fixed: direction, lane offset, up to 11 point choices, then speed. The
        // replay has to draw in the same order, or each later value would be compared with the
        // wrong number.
        const std::uint32_t r1 = replay.next(), r2 = replay.next();
        int tries = 0;
        bool found = false;
        while (tries < 11 && !found) {
            ++tries;
            // Only index 1 of the four points has a path, so a draw such as 9 succeeds (9 % 4 = 1)
            // and 10 costs another try.
            found = replay.next() % 4 == 1;
        }
        const bool ok = m.spawn(0, scene.world, random);
        ASSERT_EQ(ok, found) << seed;
        if (!ok) {
            ++failures;
            // Two opening draws and 11 tries make 13; no speed is drawn when every try fails.
            EXPECT_EQ(drawsBetween(seed, random), 13) << seed;
            continue;
        }
        ++successes;
        // A success adds the two opening draws and the speed draw to the tries, so a hit on the
        // first try takes 4 draws.
        EXPECT_EQ(drawsBetween(seed, random), tries + 3) << seed;
        const PedestrianSlot& s = m.slots[0];
        EXPECT_EQ(s.forward, r1 % 20 > 9);
        EXPECT_GE(s.laneOffset, -0.25f);
        EXPECT_LT(s.laneOffset, 0.25f);
        // The low 16 bits are spread over [-0.25, 0.25): 0 gives -0.25, 0x8000 gives 0 and 0xFFFF
        // stays just under 0.25. Each of these values fits a float exactly.
        EXPECT_DOUBLE_EQ(s.laneOffset, ((r2 & 0xFFFF) / 65536.0 - 0.5) * 0.5);
        EXPECT_GE(s.speed, 2.0f);
        EXPECT_LT(s.speed, 3.5f);
        // This is the replay's next draw after the tries, scaled to [2, 3.5): 0x8000 gives 2.75.
        EXPECT_NEAR(s.speed, (replay.next() & 0xFFFF) / 65536.0 * 1.5 + 2.0, 1e-6);
        EXPECT_EQ(s.path, 1u);
        EXPECT_FLOAT_EQ(s.pathParam, 0.5f);
        EXPECT_EQ(s.keepAlive, 0u);
        EXPECT_EQ(s.frame[3], good.position);
        // The point's direction is +z; a pedestrian that walks its path backwards starts out
        // facing the other way.
        EXPECT_FLOAT_EQ(s.frame[2][2], s.forward ? 1.0f : -1.0f);
    }
    // Both outcomes must turn up among the 60 seeds, or one branch of the loop would pass without
    // having checked anything.
    EXPECT_GT(successes, 0);
    EXPECT_GT(failures, 0);
}

TEST(PedestrianManager, SpawnConditions) {
    struct Case {
        const char* what;
        std::function<void(Scene&, PedestrianManager&)> change;
        bool spawns;
    };
    const auto livePedestrianAt = [](float x, std::uint32_t path) {
        return [x, path](Scene&, PedestrianManager& m) {
            m.slots[1].live = true;
            m.slots[1].path = path;
            // The neighbour stands 3 higher than the point. At x 7.99 the full distance would be
            // about 8.53, yet the spawn is refused, so the spacing leaves height out; at exactly
            // 8.0 it is allowed.
            m.slots[1].frame[3] = {x, 3, 20};
        };
    };
    // Each row changes one thing in a scene that otherwise spawns. The window is 6 to 162 around
    // the look-ahead centre: a point at 165 is accepted once the centre moves to 10, since it is
    // then 155 away. The cone needs a dot product of at least 0.8 between the viewer's forward and
    // the direction to the point, and the forward is used as given, not normalised. Layer slot 40
    // is read as 16, which is why entry 16 is the one cleared.
    const Case cases[] = {
        {"all good", [](Scene&, PedestrianManager&) {}, true},
        {"no points", [](Scene& s, PedestrianManager&) { s.world.spawnPoints = nullptr; }, false},
        {"empty points", [](Scene& s, PedestrianManager&) { s.points.clear(); }, false},
        {"no path", [](Scene& s, PedestrianManager&) { s.points[0].path = 0; }, false},
        {"no room", [](Scene& s, PedestrianManager&) { s.points[0].room.reset(); }, false},
        {"room not shown", [](Scene& s, PedestrianManager&) { s.points[0].room->shown = 2; }, false},
        {"room kind", [](Scene& s, PedestrianManager&) { s.points[0].room->kind = 1; }, false},
        {"layer bit clear", [](Scene& s, PedestrianManager&) { s.world.roomLayers[16] = 0; s.points[0].room->layerSlot = 40; }, false},
        {"layer group beyond 6", [](Scene&, PedestrianManager& m) { m.slots[0].layerGroup = 7; }, false},
        {"too near", [](Scene& s, PedestrianManager&) { s.points[0].position = {0, 0, 5.9f}; }, false},
        {"near edge", [](Scene& s, PedestrianManager&) { s.points[0].position = {0, 0, 6.0f}; }, true},
        {"too far", [](Scene& s, PedestrianManager&) { s.points[0].position = {0, 0, 162.1f}; }, false},
        {"look-ahead moves the centre", [](Scene& s, PedestrianManager&) { s.points[0].position = {0, 0, 165}; s.world.lookAhead = 10; }, true},
        {"cone edge", [](Scene& s, PedestrianManager&) { s.world.viewerForward = {0.6f, 0, 0.8f}; }, true},
        {"outside the cone", [](Scene& s, PedestrianManager&) { s.world.viewerForward = {0.6f, 0, 0.7999f}; }, false},
        {"blocked", [](Scene& s, PedestrianManager&) { s.world.spawnBlocked = [](std::uint64_t, const Vec3&) { return true; }; }, false},
        {"same path 8.0 away", livePedestrianAt(8.0f, 1), true},
        {"same path 7.99 away", livePedestrianAt(7.99f, 1), false},
        {"other path close", livePedestrianAt(1.0f, 2), true},
    };
    for (const Case& c : cases) {
        Scene scene;
        PedestrianManager m = managerWith(2, written({}));
        c.change(scene, m);
        // There is one point at most, so every try picks the same one and the result does not
        // depend on the seed.
        GameRandom random(8);
        EXPECT_EQ(m.spawn(0, scene.world, random), c.spawns) << c.what;
    }
    // A point on the look-ahead centre faces (0, 0, 1), which lies in the cone.
    Scene centred;
    centred.points[0].position = {0, 0, 0};
    // The near distance is half of word 2, so 12 gives 6; at 0 a point on the centre itself passes
    // the window and the direction check is reached.
    centred.world.fadeTable.distances[2] = 0;  // tier -1 near distance 0
    PedestrianManager m = managerWith(1, written({}));
    GameRandom random(8);
    EXPECT_TRUE(m.spawn(0, centred.world, random));
}

TEST(PedestrianManager, RemovalRules) {
    struct Case {
        const char* what;
        std::function<void(PedestrianSlot&, PedestrianWorld&)> change;
        bool removed;
    };
    // A missing, hidden or inactive room removes at once, even with keepAlive at 20. A hidden
    // node, an attachment to the room object or an idle state counts only when keepAlive is 0. A
    // starting pedestrian stays in every case, and a walking one with a visible node stays after
    // its countdown has run out.
    const Case cases[] = {
        {"kept alive and shown", [](PedestrianSlot&, PedestrianWorld&) {}, false},
        {"no room", [](PedestrianSlot& s, PedestrianWorld&) { s.room.reset(); }, true},
        {"room kind", [](PedestrianSlot& s, PedestrianWorld&) { s.room->kind = 0; }, true},
        {"room hidden", [](PedestrianSlot& s, PedestrianWorld&) { s.room->shown = 0; }, true},
        {"layer bit clear", [](PedestrianSlot&, PedestrianWorld& w) { w.roomLayers[0] = 1; }, true},
        {"starting is never removed", [](PedestrianSlot& s, PedestrianWorld&) { s.room.reset(); s.state = 1; }, false},
        {"hidden node but kept alive", [](PedestrianSlot& s, PedestrianWorld&) { s.node.enabled = 0; }, false},
        {"hidden node, countdown out", [](PedestrianSlot& s, PedestrianWorld&) { s.node.enabled = 0; s.keepAlive = 0; }, true},
        {"hidden bit, countdown out", [](PedestrianSlot& s, PedestrianWorld&) { s.node.flags = 1u << 18; s.keepAlive = 0; }, true},
        {"attached and hidden", [](PedestrianSlot& s, PedestrianWorld&) { s.node.attachNode = 9; s.node.stateFlags = 0x60000; s.keepAlive = 0; }, true},
        {"attached, one state bit", [](PedestrianSlot& s, PedestrianWorld&) { s.node.attachNode = 9; s.node.stateFlags = 0x20000; s.keepAlive = 0; }, false},
        {"on the room object", [](PedestrianSlot& s, PedestrianWorld&) { s.node.attachNode = s.room->roomObject; s.keepAlive = 0; }, true},
        {"idle, countdown out", [](PedestrianSlot& s, PedestrianWorld&) { s.state = 0; s.requestedState = 0; s.keepAlive = 0; }, true},
        {"walking, countdown out", [](PedestrianSlot& s, PedestrianWorld&) { s.keepAlive = 0; }, false},
    };
    for (const Case& c : cases) {
        Scene scene;
        // With the limit at 1 and both slots live nobody new can come out, so an update shows
        // removals alone.
        PedestrianManager m = managerWith(2, written({ts::levelIntParam("Pedestrians_Max", 1)}));
        for (PedestrianSlot& s : m.slots) {
            s.live = true;
            s.state = 2;
            s.requestedState = 2;
            s.keepAlive = 20;
            s.room = shownRoom();
            s.node.attachNode = s.room->attachNode;
        }
        c.change(m.slots[0], scene.world);
        // Clearing entry 0 would hit both pedestrians, so the second moves to entry 1, which is
        // still active, and only slot 0 is removed. The std::string makes this a comparison of
        // text rather than of pointers.
        if (c.what == std::string("layer bit clear")) m.slots[1].room->layerSlot = 1;
        GameRandom random(2);
        const PedestrianManagerUpdate u = m.update(scene.world, random);
        EXPECT_FALSE(u.spawned) << c.what;
        EXPECT_EQ(!u.removed.empty() && u.removed[0].slot == 0, c.removed) << c.what;
        EXPECT_LE(u.removed.size(), 1u) << c.what;
    }
    // Disabled: everyone out at once, animations left running.
    Scene scene;
    PedestrianManager m = managerWith(3, written({}));
    m.slots[0].live = m.slots[2].live = true;
    m.slots[0].stopAnimation = true;
    // Being disabled takes effect at the next update, which removes the live slots in index order
    // and skips slot 1, as it was never out.
    m.setEnabled(false);
    GameRandom random(2);
    const PedestrianManagerUpdate u = m.update(scene.world, random);
    ASSERT_EQ(u.removed.size(), 2u);
    EXPECT_EQ(u.removed[0].slot, 0u);
    EXPECT_EQ(u.removed[1].slot, 2u);
    // The slot's own stopAnimation was set to true above, so this shows that the removal reports
    // false regardless of it.
    EXPECT_FALSE(u.removed[0].stopAnimation);
    EXPECT_EQ(m.liveCount(), 0u);
    // Without spawn data nothing happens at all.
    PedestrianManager idle = managerWith(1, written({ts::levelIntParam("Pedestrians_Max", 1)}));
    idle.leaveScene();
    // This slot has no room, which would remove it in a loaded scene; here the update returns
    // before any removal rule is applied.
    idle.slots[0].live = true;
    EXPECT_TRUE(idle.update(scene.world, random).removed.empty());
    idle.enterScene(std::nullopt);
    EXPECT_FALSE(idle.spawnDataLoaded);
}

TEST(PedestrianManager, NodeTiersWindowsAndPlacement) {
    const DistanceFadeTable table = standardTable();
    struct Tier {
        std::uint32_t flags;
        std::uint8_t fadeFlags;
        float size;
        int tier;
    };
    // Without bit 0x200, or with fade flags 0, there is no tier. Flags 0x10 choose by size with
    // limits 3, 6 and 12, each limit belonging to the next tier: 2.9 gives 0, 3 gives 1, and 12 is
    // past the last tier. Flags 0x30 give tier 1 even at size 100.
    const Tier tiers[] = {
        {0x000, 0x10, 1, -1},  {0x200, 0x00, 1, -1}, {0x200, 0x30, 100, 1}, {0x200, 0x10, 2.9f, 0},
        {0x200, 0x10, 3, 1},   {0x200, 0x10, 6, 2},  {0x200, 0x10, 11.9f, 2}, {0x200, 0x10, 12, -1},
    };
    for (const Tier& t : tiers) {
        PedestrianNode node;
        node.flags = t.flags;
        node.fadeFlags = t.fadeFlags;
        node.fadeSize = t.size;
        EXPECT_EQ(pedestrianFadeTier(node, table), t.tier) << t.flags << " " << int(t.fadeFlags) << " " << t.size;
    }
    // Near is half of word 3 + tier and far is one and a half times word 6 + tier. Tier 0 gives 36
    // × 0.5 = 18 and 38 × 1.5 = 57; tier -1 gives 12 × 0.5 = 6 and 108 × 1.5 = 162.
    EXPECT_EQ(pedestrianSpawnWindow(table, -1), (std::pair<float, float>{6, 162}));
    EXPECT_EQ(pedestrianSpawnWindow(table, 0), (std::pair<float, float>{18, 57}));
    EXPECT_EQ(pedestrianSpawnWindow(table, 2), (std::pair<float, float>{54, 171}));
    EXPECT_EQ(ts::errorTextOf<std::out_of_range>([&] { pedestrianSpawnWindow(table, 3); }), "pedestrian fade tier 3");
    EXPECT_EQ(ts::errorTextOf<std::out_of_range>([&] { table.word(9); }), "distance fade table word 9");
    EXPECT_EQ(ts::errorTextOf<std::out_of_range>([&] { table.word(-1); }), "distance fade table word -1");

    PedestrianNode node;
    EXPECT_TRUE(pedestrianNodeHidden(node));
    node.enabled = 1;
    EXPECT_FALSE(pedestrianNodeHidden(node));
    // Both state bits are set here, but they hide a node only while it is attached to another one.
    node.stateFlags = 0x60000;
    EXPECT_FALSE(pedestrianNodeHidden(node));  // not attached
    node.attachNode = 3;
    EXPECT_TRUE(pedestrianNodeHidden(node));

    std::array<std::uint16_t, 119> layers{};
    // The table holds 7 groups of 17 entries, so group 2, slot 16 is entry 50. Slot 200 is cut to
    // 16 and finds it, slot 15 reads the empty entry before it, and group 7 would start at 119,
    // past the end, so it counts as inactive.
    layers[2 * 17 + 16] = 2;
    EXPECT_TRUE(pedestrianRoomActive(shownRoom(200), 2, layers));
    EXPECT_FALSE(pedestrianRoomActive(shownRoom(15), 2, layers));
    EXPECT_FALSE(pedestrianRoomActive(shownRoom(16), 7, layers));
    EXPECT_FALSE(pedestrianRoomActive(std::nullopt, 2, layers));

    // The direction is kept as given (not normalised); a zero one gives upright identity axes.
    const PedestrianFrame f = pedestrianPlacement({1, 2, 3}, {0, 0, 2});
    EXPECT_EQ(f[2], (Vec3{0, 0, 2}));
    EXPECT_EQ(f[0], (Vec3{1, 0, 0}));
    // The side axis has length 1 while the up axis is forward × side, (0, 0, 2) × (1, 0, 0), so it
    // takes on the direction's length of 2.
    EXPECT_EQ(f[1], (Vec3{0, 2, 0}));
    EXPECT_EQ(f[3], (Vec3{1, 2, 3}));
    // A direction straight up is parallel to the usual up vector and their cross product would be
    // zero, so the side axis is formed with (1, 0, 0) instead.
    const PedestrianFrame steep = pedestrianPlacement({}, {0, 1, 0});
    EXPECT_EQ(steep[0], (Vec3{0, 0, 1}));  // (1, 0, 0) × (0, 1, 0)
    const PedestrianFrame zero = pedestrianPlacement({4, 5, 6}, {0, 0, 0});
    EXPECT_EQ(zero, (PedestrianFrame{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 5, 6}}}));
}

}  // namespace
