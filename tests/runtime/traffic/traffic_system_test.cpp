// The traffic system: car slots and fade bounds from the level, routes, junctions and spawn
// points of a scene, and the steps the level session drives each update.
#include "runtime/traffic/traffic_system.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/traffic/traffic_route_table.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/floor_mesh_fixture.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/pregen_writer.hpp"
#include "tests/support/traffic_drive_fixture.hpp"
#include "tests/support/traffic_junction_level.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::PregenSpawnPoint;
using Vec3 = std::array<float, 3>;

const Vec3 kCentre{64, 0, 64};

float heightOf(const vorel::assets::LevelObject& object) {
    // Each car its own ride height, so a mix-up of slots shows.
    static const std::map<std::string, float> heights{{"Traffic01", 0.75f}, {"Traffic02", 1.25f}, {"Traffic03", 0.5f}};
    const auto found = heights.find(object.name);
    return found == heights.end() ? 2.0f : found->second;
}

PregenSpawnPoint pointAt(Vec3 at, const std::string& path, float t) {
    PregenSpawnPoint p;
    p.x = at[0];
    p.y = at[1];
    p.z = at[2];
    p.pathId = vorel::assets::nameHash(path);
    p.pathPosition = t;
    return p;
}

// A crossroads at (64, 0, 64) whose four inputs run 40 long into it, ending 10 from the centre.
// Two points lie on each input, a quarter and three quarters along it, one on a path that is
// no route and one at the start of the east input, outside the scene's only room; all of them
// in the cell of the pregenerated tree that covers x and z from 0 to 128, the other three
// cells being empty.
std::vector<PregenSpawnPoint> crossroadsPoints() {
    return {pointAt({24, 0, 62}, "InW", 0.25f),  pointAt({44, 0, 62}, "InW", 0.75f),
            pointAt({104, 0, 66}, "InE", 0.25f), pointAt({84, 0, 66}, "InE", 0.75f),
            pointAt({66, 0, 24}, "InS", 0.25f),  pointAt({66, 0, 44}, "InS", 0.75f),
            pointAt({62, 0, 104}, "InN", 0.25f), pointAt({62, 0, 84}, "InN", 0.75f),
            pointAt({90, 0, 95}, "Nowhere", 0.5f), pointAt({114, 0, 66}, "InE", 0.0f)};
}

std::vector<std::uint8_t> pregenFile(const std::vector<PregenSpawnPoint>& points) {
    ts::PregenCellSpec root = ts::pregenSplitCell(256, -128, -128);
    for (std::uint16_t k = 0; k < points.size(); ++k) root.children[3].points.push_back(k);
    return ts::writePregenSpawns(points, root);
}

struct Scene {
    Level level;
    std::vector<PregenSpawnPoint> points = crossroadsPoints();
    std::vector<std::uint8_t> pregen = pregenFile(points);
    std::map<int, StreamRoom> rooms{{5, StreamRoom{kCentre, {}}}};
    std::map<int, RoomBox> boxes{{5, RoomBox{{0, -10, 0}, {110, 10, 128}}}};
    TrafficSystem system;
    GameRandom random{20261218};
    std::set<std::uint64_t> shown;
    std::vector<TrafficCarPlacement> asked;
    std::set<std::uint64_t> refusedSlots;
    Vec3 viewer = kCentre;
    Vec3 focus = kCentre;
    std::array<std::uint16_t, 119> layers{};

    explicit Scene(std::vector<std::string> carNames = {"Traffic00", "Traffic01", "Traffic02", "Traffic03"}) {
        level = ts::crossroadsLevel("", kCentre, "WESN", 40.0f);
        for (const std::string& name : carNames) level.objects.push_back(ts::levelObject(name, "vehicles/traffic_car"));
        level = ts::writtenLevel(level);
        layers.fill(2);
        system.loadLevel(level, heightOf, random);
    }

    TrafficSceneEnter enterRecord(bool withSpawns = true) {
        TrafficSceneEnter e;
        e.levels = {&level};
        e.pregenTraffic = withSpawns ? &pregen : nullptr;
        e.rooms = {&rooms, &boxes, 5};
        return e;
    }

    TrafficSystemStep step() {
        TrafficSystemStep s;
        s.viewer = viewer;
        s.focus = focus;
        s.carPresent = [this](std::uint64_t slot) { return shown.count(slot) != 0; };
        s.roomOf = [](int room) { return std::optional<PedestrianRoom>(pedestrianRoomObject(room, true)); };
        s.fadeTable.distances = {3, 6, 12, 36, 72, 108, 38, 76, 114};
        s.roomLayers = layers;
        s.removeRadius = 50;
        s.placeCar = [this](const TrafficCarPlacement& placement) {
            asked.push_back(placement);
            if (refusedSlots.count(placement.slot) != 0) return false;
            shown.insert(placement.slot);
            return true;
        };
        return s;
    }

    std::vector<TrafficEvent> enter(bool withSpawns = true) {
        const TrafficSystemStep s = step();
        return system.enterScene(enterRecord(withSpawns), s, random);
    }

    std::vector<TrafficEvent> update() {
        const TrafficSystemStep s = step();
        return system.update(s, random);
    }
};

// Drivers write their state back into the manager's slots each update; these cars drive their
// routes.
void driveAll(TrafficSystem& system) {
    for (TrafficManagerSlot& slot : system.manager.slots) slot.state = slot.requestedState = kDriverDriveRoute;
}

// A second junction far from the crossroads, with the crossroads' west and east inputs and
// outputs and one light pair for each input.
Level litJunctionLevel(const Level& roads) {
    Level lit;
    lit.paths = roads.paths;
    ts::TrafficJunctionSpec junction{"LitJ", Vec3{300, 0, 300}, {"InW", "InE"}, {"OutW", "OutE"}, {}};
    junction.lights = {{1, "LightA", {"InW"}, "", {}}, {2, "LightB", {"InE"}, "", {}}};
    ts::addTrafficJunction(lit, junction);
    return ts::writtenLevel(lit);
}

std::size_t countKind(const std::vector<TrafficEvent>& events, std::uint32_t kind) {
    std::size_t n = 0;
    for (const TrafficEvent& e : events) n += e.kind == kind ? 1 : 0;
    return n;
}

// ---- Loading --------------------------------------------------------------------------------

TEST(TrafficSystem, CarsAreTheNumberedObjectsFromOne) {
    // Numbers 1 to 32 are looked up by name hash, so letter case does not matter and the
    // stored name is kept; 0 and 33 are never asked for, and a second object of a number
    // is not a second car.
    Level level;
    for (const char* name : {"Traffic03", "Traffic00", "traffic01", "Traffic33", "Traffic01", "TRAFFIC32", "Traffic1"})
        level.objects.push_back(ts::levelObject(name, "vehicles/traffic_car"));
    TrafficSystem system;
    GameRandom random(7);
    std::vector<std::string> hooked;
    const std::vector<TrafficCarSlot>& cars = system.loadLevel(
        ts::writtenLevel(level),
        [&hooked](const vorel::assets::LevelObject& o) {
            hooked.push_back(o.name);
            return static_cast<float>(hooked.size()) / 4.0f;
        },
        random);
    ASSERT_EQ(cars.size(), 3u);
    EXPECT_EQ(cars[0].name, "traffic01");
    EXPECT_EQ(cars[1].name, "Traffic03");
    EXPECT_EQ(cars[2].name, "TRAFFIC32");
    EXPECT_FLOAT_EQ(cars[0].rideHeight, 0.25f);
    EXPECT_FLOAT_EQ(cars[1].rideHeight, 0.5f);
    EXPECT_FLOAT_EQ(cars[2].rideHeight, 0.75f);
    EXPECT_EQ(hooked, (std::vector<std::string>{"traffic01", "Traffic03", "TRAFFIC32"}));
    EXPECT_EQ(system.manager.slots.size(), 3u);
    EXPECT_EQ(system.slotRooms, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(system.drivers.entries.size(), 3u);
    EXPECT_FLOAT_EQ(system.drivers.entries[1].record.rideHeight, 0.5f);
}

TEST(TrafficSystem, CarLimitFromTheLevelRoot) {
    struct Case {
        std::vector<vorel::assets::LevelParam> root;
        std::uint32_t cars;
        std::uint32_t expected;
    };
    const std::vector<Case> cases{
        {{}, 7, 5},                                             // the default
        {{}, 3, 3},                                             // never more than the cars
        {{ts::levelIntParam("Traffic_MaxVehicles", 2)}, 7, 2},  // the level's own
        {{ts::levelFloatParam("Traffic_MaxVehicles", 4.9f)}, 7, 4},
        {{ts::levelIntParam("Traffic_MaxVehicles", -1)}, 7, 7},  // negative counts as huge
    };
    for (const Case& c : cases) {
        Level level;
        level.params = c.root;
        for (std::uint32_t n = 1; n <= c.cars; ++n) level.objects.push_back(ts::levelObject(trafficCarName(n), "car"));
        TrafficSystem system;
        GameRandom random(1);
        system.loadLevel(ts::writtenLevel(level), heightOf, random);
        EXPECT_EQ(system.manager.maxVehicles, c.expected) << c.cars << " cars";
    }
}

TEST(TrafficSystem, NumberedNames) {
    EXPECT_EQ(trafficCarName(1), "Traffic01");
    EXPECT_EQ(trafficCarName(32), "Traffic32");
    EXPECT_EQ(trafficFadeBoundName(4), "Traffic_FadeBound04");
    EXPECT_EQ(trafficFadeBoundName(100), "Traffic_FadeBound100");
    // The car node is drawn in fade tier 1 whatever the distances.
    const PedestrianNode node = trafficCarNode();
    DistanceFadeTable near;
    near.distances = {0.5f, 1, 2, 3, 4, 5, 6, 7, 8};
    DistanceFadeTable far;
    far.distances = {300, 600, 1200, 36, 72, 108, 38, 76, 114};
    EXPECT_EQ(pedestrianFadeTier(node, near), 1);
    EXPECT_EQ(pedestrianFadeTier(node, far), 1);
    EXPECT_FALSE(pedestrianNodeHidden(node));
}

// A bound of 10 each way about the origin, turned a quarter about y when it has a matrix: its z
// axis is then world +x. A started car at (5, 0, 0) lies on the bound's own z axis halfway out
// when turned (fade 127), on its centre plane when not (fade 0).
TEST(TrafficSystem, FadeBoundsFromTheLevel) {
    Level level;
    level.objects.push_back(ts::levelObject("Traffic01", "car"));
    std::array<float, 16> quarterTurn{};
    quarterTurn[2] = -1;   // x axis (0, 0, -1)
    quarterTurn[5] = 1;    // y axis (0, 1, 0)
    quarterTurn[8] = 1;    // z axis (1, 0, 0)
    quarterTurn[15] = 1;
    level.boundMatrices = {std::array<float, 16>{}, quarterTurn};
    vorel::assets::LevelBound turned = ts::levelBound("traffic_fadebound02", {0, 0, 0}, {10, 10, 10});
    turned.matrixIndex = 1;
    level.bounds = {ts::levelBound("Traffic_FadeBound05", {0, 0, 0}, {10, 10, 10}),  // only 1 to 4 count
                    ts::levelBound("Traffic_FadeBound01", {0, 0, 0}, {10, 10, 10}), turned,
                    ts::levelBound("Traffic_FadeBound01", {500, 0, 0}, {1, 1, 1})};  // the first one counts

    TrafficSystem system;
    GameRandom random(3);
    system.loadLevel(level, heightOf, random);
    ASSERT_EQ(system.fadeBounds.size(), 2u);
    EXPECT_EQ(system.fadeBounds[0].rotated, 0);
    EXPECT_EQ(system.fadeBounds[0].centre, (Vec3{0, 0, 0}));
    EXPECT_EQ(system.fadeBounds[1].rotated, 1);
    EXPECT_EQ(system.fadeBounds[1].extents, (Vec3{10, 10, 10}));

    const auto fadeWith = [&system](std::vector<TrafficFadeBound> bounds) {
        TrafficManager manager = system.manager;
        manager.slots[0].started = 1;
        manager.slots[0].position = {5, 0, 0};
        TrafficFrame frame;
        frame.fadeBounds = std::move(bounds);
        manager.refreshFade(0, frame, nullptr);
        return manager.fades[0];
    };
    EXPECT_EQ(fadeWith({system.fadeBounds[1]}), 127);
    EXPECT_EQ(fadeWith({system.fadeBounds[0]}), 0);
}

TEST(TrafficSystem, FadeBoundMatrixOutOfRange) {
    Level good;
    good.objects.push_back(ts::levelObject("Traffic01", "car"));
    Level bad = good;
    bad.objects.push_back(ts::levelObject("Traffic02", "car"));
    bad.boundMatrices = {std::array<float, 16>{}};
    vorel::assets::LevelBound bound = ts::levelBound("Traffic_FadeBound01", {0, 0, 0}, {1, 1, 1});
    bound.matrixIndex = 1;
    bad.bounds = {bound};

    TrafficSystem system;
    GameRandom random(3);
    system.loadLevel(good, heightOf, random);
    EXPECT_EQ(ts::errorText([&] { system.loadLevel(bad, heightOf, random); }),
              "traffic fade bound Traffic_FadeBound01: matrix index out of range");
    // The faulty level changed nothing.
    EXPECT_EQ(system.cars.size(), 1u);
    EXPECT_EQ(system.manager.slots.size(), 1u);
    bad.bounds[0].matrixIndex = 0;
    system.loadLevel(bad, heightOf, random);
    EXPECT_EQ(system.cars.size(), 2u);
    EXPECT_EQ(system.fadeBounds.size(), 1u);
}

// ---- Entering a scene -----------------------------------------------------------------------

TEST(TrafficSystem, SpawnRecordsFromTheSceneAndItsFloor) {
    Scene scene;
    // A flat floor of squares of 10 from (-1, -1) to (139, 139), with no point on an edge; the
    // last point lies outside it.
    scene.points.push_back(pointAt({200, 0, 200}, "InW", 0.5f));
    scene.pregen = pregenFile(scene.points);
    const vorel::assets::CollisionItem floorItem = ts::flatFloorMesh(-1, -1, 10, 14, 14);
    const FloorMesh floor{&floorItem};
    TrafficSceneEnter enter = scene.enterRecord();
    enter.floor = &floor;
    scene.system.manager.running = false;
    scene.system.enterScene(enter, scene.step(), scene.random);

    ASSERT_EQ(scene.system.spawnRecords.size(), scene.points.size());
    const TrafficRouteTable& table = scene.system.manager.routes;
    EXPECT_TRUE(table.ready);
    for (std::size_t i = 0; i < scene.points.size(); ++i) {
        const PregenSpawnPoint& p = scene.points[i];
        const TrafficSpawnRecord& r = scene.system.spawnRecords[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.position, (Vec3{p.x, p.y, p.z}));
        EXPECT_FLOAT_EQ(r.distance, p.pathPosition);
        if (i == 8) {
            EXPECT_FALSE(r.route);  // its path is no route
            EXPECT_EQ(r.direction, (Vec3{0, 0, 0}));
            continue;
        }
        ASSERT_TRUE(r.route);
        EXPECT_EQ(table.routes.at(*r.route), p.pathId);
        // Every input drives towards the centre.
        if (i != 10) {
            EXPECT_GT(r.direction[0] * (kCentre[0] - p.x) + r.direction[2] * (kCentre[2] - p.z), 0.0f);
        }
    }
    EXPECT_EQ(scene.system.spawnRecords[3].room, 5);
    EXPECT_EQ(scene.system.spawnRecords[9].room, 0);
    EXPECT_EQ(scene.system.spawnRecords[10].floorCell, -1);
    for (std::size_t i = 0; i < 10; ++i) {
        const TrafficSpawnRecord& r = scene.system.spawnRecords[i];
        ASSERT_GE(r.floorCell, 0) << i;
        EXPECT_TRUE(floorCellContains(floor, r.floorCell, r.position)) << i;
    }
    EXPECT_EQ(scene.system.floorCellsFound(), 10u);
    EXPECT_EQ(scene.system.routes.junctionCount, 1u);
    EXPECT_EQ(scene.system.junctions.records.size(), 1u);
}

// Entering runs 64 manager updates at once; the same 64 updates run by hand on a twin system
// give the same events in the same order and leave the generator in the same place. The slot
// the manager would try last is refused every time, so the updates keep drawing to the end.
TEST(TrafficSystem, EnteringPopulatesTheStreetWithSixtyFourUpdates) {
    Scene scene;
    Scene twin;
    ASSERT_EQ(scene.system.manager.spawnOrder, twin.system.manager.spawnOrder);
    scene.refusedSlots = {scene.system.manager.spawnOrder.back()};
    twin.refusedSlots = scene.refusedSlots;

    const std::vector<TrafficEvent> events = scene.enter();

    twin.system.manager.running = false;
    ASSERT_TRUE(twin.enter().empty());
    twin.system.manager.running = true;
    const TrafficSystemStep step = twin.step();
    twin.system.syncCars(step);
    const TrafficFrame frame = twin.system.makeFrame(step);
    std::vector<TrafficEvent> expected;
    twin.system.manager.startingRoom = true;
    twin.system.manager.countdown = 0;
    for (int k = 0; k < 64; ++k) twin.system.manager.update(frame, twin.random, &expected);

    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, expected[i].kind) << i;
        EXPECT_EQ(events[i].slot, expected[i].slot) << i;
        EXPECT_EQ(events[i].point, expected[i].point) << i;
    }
    EXPECT_EQ(countKind(events, kTrafficEventSpawned), 2u);
    EXPECT_EQ(scene.asked.size(), twin.asked.size());
    EXPECT_GT(scene.asked.size(), 40u);  // the refused slot was asked about in (nearly) every update
    EXPECT_EQ(scene.random.next(), twin.random.next());
    EXPECT_FALSE(scene.system.manager.startingRoom);
}

// A car stands at its spawn point raised by its ride height, facing along the path, and its
// placement names the point and its route.
TEST(TrafficSystem, PlacedCarStandsAtItsPointPlusRideHeight) {
    Scene scene;
    const std::vector<TrafficEvent> events = scene.enter();
    ASSERT_EQ(countKind(events, kTrafficEventSpawned), 3u);
    ASSERT_EQ(scene.asked.size(), 3u);
    for (const TrafficCarPlacement& placement : scene.asked) {
        SCOPED_TRACE(placement.slot);
        ASSERT_LT(placement.spawnIndex, 8u);  // neither the point off the routes nor the one in no room
        const PregenSpawnPoint& p = scene.points[placement.spawnIndex];
        const float height = scene.system.cars.at(placement.slot).rideHeight;
        const Vec3 expected{p.x, p.y + height, p.z};
        EXPECT_EQ(placement.position, expected);
        EXPECT_EQ(scene.system.manager.slots[placement.slot].position, expected);
        EXPECT_EQ(scene.system.slotRooms[placement.slot], 5);
        EXPECT_EQ(placement.room, 5);
        EXPECT_EQ(placement.floorCell, -1);
        EXPECT_FLOAT_EQ(placement.distance, p.pathPosition);
        EXPECT_EQ(scene.system.manager.routes.routes.at(placement.routeIndex), p.pathId);
        const TrafficSpawnRecord& record = scene.system.spawnRecords[placement.spawnIndex];
        EXPECT_EQ(placement.direction, record.direction);

        // The driver starts on the point's route, at its place, facing along the path, with the
        // junction the route ends at (the only one, so signal 1).
        const AiDriverRecord& driver = scene.system.drivers.entries[placement.slot].record;
        EXPECT_EQ(driver.node[3], expected);
        EXPECT_EQ(driver.node[2], record.direction);
        EXPECT_EQ(driver.route, p.pathId);
        EXPECT_EQ(driver.signal, 1u);
        EXPECT_FLOAT_EQ(driver.distance, p.pathPosition);
        EXPECT_EQ(driver.requestedState, kDriverStart);
    }
    // Each spawn event names the point in the frame, which is the record's place in the cell.
    for (const TrafficEvent& e : events) {
        if (e.kind != kTrafficEventSpawned) continue;
        EXPECT_EQ(scene.system.frameSpawnIndex.at(e.point), e.point);  // the cell lists every point in order
    }
}

// Without pregenerated spawns, or without junctions that give routes, every car stays parked:
// the route table is not ready and neither entering nor updating reports anything.
TEST(TrafficSystem, SceneWithoutSpawnsOrRoutesKeepsCarsParked) {
    struct Case {
        const char* name;
        bool spawns;
        bool junction;
    };
    for (const Case& c : {Case{"no spawn file", false, true}, Case{"no junction", true, false}}) {
        SCOPED_TRACE(c.name);
        Scene scene;
        if (!c.junction) {
            std::erase_if(scene.level.objects, [](const vorel::assets::LevelObject& o) {
                return o.className == "props/traffic_junction";
            });
        }
        EXPECT_TRUE(scene.enter(c.spawns).empty());
        EXPECT_FALSE(scene.system.manager.routes.ready);
        EXPECT_TRUE(scene.system.spawnRecords.empty());
        ASSERT_TRUE(scene.system.manager.running);
        for (int k = 0; k < 10; ++k) EXPECT_TRUE(scene.update().empty());
        EXPECT_TRUE(scene.asked.empty());
    }
}

TEST(TrafficSystem, ViewerOutsideEveryCellGivesAnEmptyFrame) {
    Scene scene;
    scene.viewer = {-50, 0, -50};  // over an empty cell of the tree
    EXPECT_TRUE(scene.enter().empty());
    EXPECT_TRUE(scene.system.manager.routes.ready);
    EXPECT_TRUE(scene.system.frameSpawnIndex.empty());
    const TrafficSystemStep step = scene.step();
    EXPECT_TRUE(scene.system.makeFrame(step).spawnPoints.empty());
    EXPECT_TRUE(scene.asked.empty());

    // Over the full cell the frame holds its points with their rooms' state; a point in no
    // room is never active.
    scene.viewer = kCentre;
    const TrafficSystemStep over = scene.step();
    const TrafficFrame frame = scene.system.makeFrame(over);
    ASSERT_EQ(frame.spawnPoints.size(), scene.points.size());
    EXPECT_EQ(frame.spawnPoints[4].roomActive, 1);
    EXPECT_EQ(frame.spawnPoints[9].roomActive, 0);
    EXPECT_EQ(scene.system.frameSpawnIndex, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    scene.layers.fill(0);  // every room layer off
    const TrafficSystemStep dark = scene.step();
    EXPECT_EQ(scene.system.makeFrame(dark).spawnPoints[4].roomActive, 0);
    EXPECT_EQ(frame.bands[1].near, 72.0f);
    EXPECT_EQ(frame.bands[2].far, 114.0f);
}

TEST(TrafficSystem, RefusedPlacementLeavesTheSlotFree) {
    Scene scene;
    scene.refusedSlots = {0, 1, 2};
    const std::vector<TrafficEvent> events = scene.enter();
    EXPECT_EQ(countKind(events, kTrafficEventSpawned), 0u);
    EXPECT_FALSE(scene.asked.empty());
    for (std::size_t s = 0; s < scene.system.manager.slots.size(); ++s) {
        EXPECT_EQ(scene.system.manager.slots[s].free, 1) << s;
        EXPECT_EQ(scene.system.slotRooms[s], 0) << s;
    }
    // Once the session accepts, the next update places a car.
    scene.refusedSlots.clear();
    scene.focus = {kCentre[0] + 100, 0, kCentre[2]};  // normal updates measure 50.4 to 133 from the focus
    EXPECT_EQ(countKind(scene.update(), kTrafficEventSpawned), 1u);
}

// A disable asked for before the scene waits until the scene's routes exist.
TEST(TrafficSystem, PendingRouteDisablesApplyOnEntry) {
    Scene scene;
    for (const char* path : {"InW", "InE"}) runEnableTrafficPath(scene.system.manager.routes, path, false);
    scene.enter();
    ASSERT_EQ(scene.asked.size(), 3u);
    for (const TrafficCarPlacement& placement : scene.asked) {
        const std::uint32_t path = scene.points[placement.spawnIndex].pathId;
        EXPECT_TRUE(path == vorel::assets::nameHash("InS") || path == vorel::assets::nameHash("InN"));
    }
    EXPECT_TRUE(scene.system.manager.routes.pending.empty());
}

// ---- Updates --------------------------------------------------------------------------------

TEST(TrafficSystem, UpdateTakesSlotStateFromTheSession) {
    Scene scene;
    scene.enter();
    ASSERT_EQ(scene.shown.size(), 3u);
    driveAll(scene.system);
    // A car the session has hidden counts as free: it is offered a new spawn, not removed.
    const std::uint64_t hidden = *scene.shown.begin();
    scene.shown.erase(hidden);
    scene.refusedSlots = {hidden};
    scene.asked.clear();
    scene.focus = {kCentre[0] + 100, 0, kCentre[2]};  // spawn points 50.4 to 133 away
    EXPECT_TRUE(scene.update().empty());
    EXPECT_EQ(scene.system.manager.slots[hidden].free, 1);
    ASSERT_FALSE(scene.asked.empty());
    EXPECT_EQ(scene.asked.back().slot, hidden);

    // The others' rooms go out of the active layers: one removal per update.
    scene.layers.fill(0);
    const std::vector<TrafficEvent> first = scene.update();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].kind, kTrafficEventRemoved);
    EXPECT_NE(first[0].slot, hidden);
    EXPECT_EQ(scene.system.manager.slots[first[0].slot].removeRadius, 50.0f);
    EXPECT_EQ(scene.system.manager.slots[first[0].slot].fadeTier, 1u);
}

TEST(TrafficSystem, LeavingASceneStopsSpawningAndRemoval) {
    Scene scene;
    scene.enter();
    ASSERT_FALSE(scene.shown.empty());
    driveAll(scene.system);
    scene.system.leaveScene();
    EXPECT_FALSE(scene.system.manager.routes.ready);
    EXPECT_TRUE(scene.system.spawnRecords.empty());
    scene.layers.fill(0);
    EXPECT_TRUE(scene.update().empty());

    // Entering again rebuilds the scene; the cars still shown from before are kept.
    scene.layers.fill(2);
    scene.asked.clear();
    scene.enter();
    EXPECT_TRUE(scene.system.manager.routes.ready);
    EXPECT_EQ(scene.system.spawnRecords.size(), scene.points.size());
    EXPECT_TRUE(scene.asked.empty());
}

TEST(TrafficSystem, FaultySpawnFileKeepsThePreviousScene) {
    Scene scene;
    scene.enter();
    const std::vector<std::uint32_t> routesBefore = scene.system.manager.routes.routes;
    scene.system.leaveScene();
    const Level lit = litJunctionLevel(scene.level);
    scene.pregen.resize(6);  // cut inside the first point
    TrafficSceneEnter enter = scene.enterRecord();
    enter.levels = {&lit};
    EXPECT_NE(ts::errorText([&] { scene.system.enterScene(enter, scene.step(), scene.random); }), "");
    EXPECT_FALSE(scene.system.manager.routes.ready);
    EXPECT_EQ(scene.system.manager.routes.routes, routesBefore);
    ASSERT_EQ(scene.system.junctions.records.size(), 1u);
    EXPECT_TRUE(scene.system.junctions.records[0].lights.empty());
}

// Junctions with two light pairs cycle; the route table the junctions see is the manager's.
TEST(TrafficSystem, JunctionUpdatesRunTheLightCycles) {
    Scene scene;
    const Level lit = litJunctionLevel(scene.level);
    TrafficSceneEnter enter = scene.enterRecord();
    enter.levels = {&scene.level, &lit};
    scene.system.enterScene(enter, scene.step(), scene.random);
    ASSERT_EQ(scene.system.junctions.records.size(), 2u);

    runEnableTrafficPath(scene.system.manager.routes, "OutN", false);
    EXPECT_TRUE(scene.system.updateJunctions(5.0f).empty());
    EXPECT_EQ(scene.system.junctions.routes.enabled, scene.system.manager.routes.enabled);
    const std::vector<TrafficJunctionLightEvent> changes = scene.system.updateJunctions(1.0f);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].junction, 1u);
    EXPECT_EQ(changes[0].change.pair, 0u);
    EXPECT_EQ(changes[0].change.phase, 1);
    EXPECT_EQ(changes[0].change.previous, 2);
}

// ---- Driving --------------------------------------------------------------------------------

// The spawned cars start and then drive their routes towards the crossroads; the drivers read
// the routes of the scene's junctions and write their state back into the manager's slots.
TEST(TrafficSystem, DrivingTakesTheSpawnedCarsAlongTheirRoutes) {
    Scene scene;
    scene.enter();
    ASSERT_EQ(scene.shown.size(), 3u);
    ts::RecordingDriveStep recorder;
    std::map<std::uint64_t, float> startDistance;
    for (const std::uint64_t slot : scene.shown) {
        const AiDriverRecord& driver = scene.system.drivers.entries[slot].record;
        recorder.bodies[slot] = ts::trafficTestBody(driver.node);
        startDistance[slot] = driver.distance;
    }
    runEnableTrafficPath(scene.system.manager.routes, "OutN", false);
    for (std::uint32_t update = 0; update < 20; ++update) {
        const TrafficDriveResult result = scene.system.driveCars(recorder.step(1.0f / 30.0f, update), scene.random);
        EXPECT_TRUE(result.events.empty());
        recorder.followNodes(result);
    }
    EXPECT_EQ(scene.system.junctions.routes.enabled, scene.system.manager.routes.enabled);
    for (const std::uint64_t slot : scene.shown) {
        SCOPED_TRACE(slot);
        const TrafficManagerSlot& written = scene.system.manager.slots[slot];
        EXPECT_EQ(written.state, kDriverDriveRoute);
        EXPECT_GT(written.distance, startDistance[slot]);
        EXPECT_EQ(written.distance, scene.system.drivers.entries[slot].record.distance);
    }
}

// ---- Junction queues -----------------------------------------------------------------------

// Puts the car of `slot` into the queue of the crossroads (signal 1) on lane 0.
void queueAtCrossroads(TrafficSystem& system, std::uint64_t slot) {
    AiDriverRecord& driver = system.drivers.entries.at(slot).record;
    driver.flags |= kDriverQueued;
    driver.signal = 1;
    TrafficJunctionRecord& junction = system.junctions.records.at(0);
    junction.queueCars.push_back(static_cast<std::uint32_t>(slot));
    junction.queueLanes.push_back(0);
}

TEST(TrafficSystem, RemovedCarsLeaveTheirJunctionQueue) {
    Scene scene;
    scene.enter();
    ASSERT_EQ(scene.shown.size(), 3u);
    driveAll(scene.system);
    queueAtCrossroads(scene.system, 0);
    scene.layers.fill(0);  // every car's room goes out; slot 0 is removed first
    const std::vector<TrafficEvent> events = scene.update();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].slot, 0u);
    EXPECT_TRUE(scene.system.junctions.records[0].queueCars.empty());
    EXPECT_TRUE(scene.system.junctions.records[0].queueLanes.empty());
    EXPECT_EQ(scene.system.drivers.entries[0].record.flags & kDriverQueued, 0);
}

// A knock takes the car out of the queue it waits in, whatever the contact hooks would do.
TEST(TrafficSystem, ContactTakesTheCarOutOfItsOwnQueue) {
    Scene scene;
    scene.enter();
    queueAtCrossroads(scene.system, 2);
    queueAtCrossroads(scene.system, 1);
    scene.system.drivers.entries[1].record.state = kDriverDriveRoute;
    bool othersAsked = false;
    TrafficCarContactHooks hooks;
    hooks.leaveQueue = [&othersAsked](unsigned) { othersAsked = true; };
    scene.system.carContact(1, true, {1, 2.5f, 0}, hooks);
    const AiDriverRecord& driver = scene.system.drivers.entries[1].record;
    EXPECT_EQ(driver.requestedState, kDriverKnocked);
    EXPECT_FLOAT_EQ(driver.knockTime, 2.5f);
    EXPECT_FALSE(othersAsked);
    EXPECT_EQ(scene.system.junctions.records[0].queueCars, (std::vector<std::uint32_t>{2}));

    EXPECT_FALSE(ts::errorTextOf<std::out_of_range>([&] { scene.system.carContact(3, true, {}, {}); }).empty());
}

}  // namespace
