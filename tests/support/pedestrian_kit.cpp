/*
 * Assembles a run fixture for pedestrian and traffic-light tests from levels, models, clips and a
 * spawn file. pedestrianKitLevel describes the level and pedestrianKit writes it with the files
 * that go with it; both read the same options, since the room links of one must match the room
 * models of the other. The path's name and length are shared too, because spawn points refer to
 * the path by hash and by fraction of its length. addCrossroads adds the junction, then goes back
 * over the objects this produced to place the lights.
 */
#include "tests/support/pedestrian_kit.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/pregen_traffic.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/pregen_writer.hpp"
#include "tests/support/room_fixture.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/traffic_junction_level.hpp"

#include <algorithm>
#include <string>

namespace vorel::testsupport {
namespace {

assets::LevelParam at(std::array<float, 3> p) { return levelVec3Param("initialposition", p); }

constexpr const char* kPath = "PedestrianPath001";
constexpr float kPathLength = 80.0f;

// The level written under kPedestrianKitClass, which the slots name as their class. AnimationClass
// must match the folder that pedestrianKit puts the walk clip in, so both use
// kPedestrianKitClipClass.
assets::Level pedestrianClass() {
    assets::Level level;
    level.params = {levelTextParam("meshname", "char_pelmin"),        at({0, 0, 0}),
                    levelVec3Param("initialorientation", {0, 0, 0}), levelTextParam("HeadModel", "head_goon"),
                    levelTextParam("FaceTexture", "goon_face.btga"),  levelTextParam("LowerTexture", "goon_legs.btga"),
                    levelTextParam("UpperTexture", "goon_torso.btga"),
                    levelTextParam("AnimationClass", kPedestrianKitClipClass), levelIntParam("IsMale", 1)};
    return level;
}

// Holds defaults only; addCrossroads gives the lights their own positions and, if asked, their
// mesh.
assets::Level lightClass() {
    assets::Level level;
    level.params = {levelTextParam("meshname", ""), at({0, 0, 0}), levelVec3Param("initialorientation", {0, 0, 0})};
    return level;
}

// A pole and three lamps stacked above it, one node each.
assets::Model lightModel(bool yellow) {
    const MaterialValues m = plainTextureMaterial();
    assets::Model model = meshModel({{quadPart(m, {"grey.btga"}, {-0.1f, 0, 0.1f, 3})},
                                     {quadPart(m, {"red.btga"}, {-0.3f, 3.6f, 0.3f, 4.2f})},
                                     {quadPart(m, {"yellow.btga"}, {-0.3f, 3.0f, 0.3f, 3.6f})},
                                     {quadPart(m, {"green.btga"}, {-0.3f, 2.4f, 0.3f, 3.0f})}});
    // Names pair with the nodes above by index, so both lists must keep the same order. The amber
    // choice changes the name alone: node 2 keeps its place and its yellow.btga texture, so a test
    // can cover a lamp that a search for "yellow" does not find.
    model.nodeNames = {"pole", "red", yellow ? "yellow" : "amber", "green"};
    return model;
}

void addCrossroads(assets::Level& level, const PedestrianKitOptions& options) {
    assets::Level roads = crossroadsLevel("X", kPedestrianKitJunction);
    TrafficJunctionSpec junction{"XJ", kPedestrianKitJunction, {}, {}, {}};
    // A path with "In" in its name, such as XInW, feeds the junction, and the others lead out of
    // it. The junction takes just the names, so the paths themselves are copied into the level.
    for (const assets::LevelPath& path : roads.paths) {
        (path.name.find("In") != std::string::npos ? junction.inputs : junction.outputs).push_back(path.name);
        level.paths.push_back(path);
    }
    // XInW and XInE go with light 1, XInE also with its slave, while XInS and XInN go with light
    // 2.
    junction.lights = {{1, "TrafficLight01", {"XInW", "XInE"}, "TrafficLight01Slave", {"XInE"}},
                       {2, "TrafficLight02", {"XInS", "XInN"}, "", {}}};
    // Taken before the junction is added, so that the loop below visits only the objects appended
    // by addTrafficJunction and not the player start or the slots.
    const std::size_t first = level.objects.size();
    addTrafficJunction(level, junction);
    const std::array<float, 3>& c = kPedestrianKitJunction;
    // With the junction at (0, 0, 150) these come to (-12, 0, 138), (12, 0, 162) and (12, 0, 138).
    // The names must equal those in junction.lights, or a light gets no position here.
    const std::vector<std::pair<std::string, std::array<float, 3>>> spots{
        {"TrafficLight01", {c[0] - 12, 0, c[2] - 12}},
        {"TrafficLight01Slave", {c[0] + 12, 0, c[2] + 12}},
        {"TrafficLight02", {c[0] + 12, 0, c[2] - 12}}};
    for (std::size_t i = first; i < level.objects.size(); ++i) {
        assets::LevelObject& object = level.objects[i];
        const auto spot = std::find_if(spots.begin(), spots.end(), [&](const auto& s) { return s.first == object.name; });
        if (spot == spots.end()) continue;
        object.params.push_back(at(spot->second));
        if (options.lightsPlaced) object.params.push_back(levelTextParam("meshname", "trafficlight"));
    }
}

}  // namespace

assets::Level pedestrianKitHub() {
    assets::Level hub;
    hub.objects = {levelObject(kPedestrianKitWorld, "levels/t/t_main")};
    return hub;
}

assets::Level pedestrianKitLevel(const PedestrianKitOptions& options) {
    assets::Level level = gameRunLevel();
    level.params.push_back(levelIntParam("Pedestrians_Max", options.limit));
    level.objects.push_back(levelObject("Player1Start", "props/prop_box", {at({0, 0, 0})}, "Room1"));
    level.objects.push_back(levelObject("PedSystem", "props/pedestriansystem", {}, "Room1"));
    for (int n = 1; n <= options.slots; ++n) {
        // Pads the number to two digits: 9 gives Pedestrian09 and 10 gives Pedestrian10.
        const std::string name = std::string(n < 10 ? "Pedestrian0" : "Pedestrian") + std::to_string(n);
        // x is 2n - 20, so slot 1 stands at -18, slot 2 at -16 and slot 20 at 20.
        level.objects.push_back(
            levelCharacterObject(name, {2.0f * static_cast<float>(n) - 20.0f, 0, -6}, kPedestrianKitClass));
    }
    // The middle point, at z = 40, lies on the border between the two stream rooms.
    level.paths.push_back(levelPath(kPath, {{0, 0, 0}, {0, 0, kPathLength / 2}, {0, 0, kPathLength}}));
    // gridRoom wins over rooms, which is true by default. pedestrianKit tests the two in the same
    // order when it writes the room models, and a change here has to be made there too.
    if (options.gridRoom) {
        level.roomLinks.push_back(roomLinks(kPedestrianKitWorld, 1, {}));
    } else if (options.rooms) {
        level.roomLinks.push_back(roomLinks(kPedestrianKitWorld, 1, {2}));
        level.roomLinks.push_back(roomLinks(kPedestrianKitWorld, 2, {1}));
    }
    addCrossroads(level, options);
    return level;
}

GameRunFixture pedestrianKit(const PedestrianKitOptions& options) {
    GameRunFixture fixture = gameRunFixture();
    fixture.with("hub", "levels/levels/lvl_the_city.blvl", levelFile(pedestrianKitHub()))
        .with("level", kGameRunLevel, levelFile(pedestrianKitLevel(options)))
        .with("level", std::string("levels/") + kPedestrianKitClass + ".blvl", levelFile(pedestrianClass()))
        .with("level", "levels/props/traffic_light.blvl", levelFile(lightClass()))
        .with("models", kTrafficLightModel, modelFile(lightModel(options.yellowNode)));
    // The four textures share one grey, so a test has to tell the lamps apart by node and not by
    // colour.
    for (const char* colour : {"grey", "red", "yellow", "green"}) {
        fixture.with("models", std::string("models/trafficlight/textures/") + colour + ".btga",
                     solidTexture({200, 200, 200, 255}));
    }
    assets::Model floor = meshModel({});
    // Reaches from z = -50 to 250, so it lies under the slots at -6, the path up to 80 and the
    // junction at 150.
    floor.collisionItems = {collisionItem(quad({-100, 0, -50}, {-100, 0, 250}, {100, 0, 250}, {100, 0, -50}))};
    if (options.gridRoom) {
        // One triangle is enough: its corners reach both ends of the room's range on each axis, so
        // its bounds are the whole box.
        floor.collisionItems.push_back(collisionItem({{{{{-10, -5, -10}, {10, 5, -10}, {10, 5, 10}}}}}));
    }
    fixture.with("models", "models/t/t.bfnmdl", modelFile(floor));
    if (options.gridRoom) {
        fixture.with("models", "models/t/room1.bfnmdl", roomModelFile({-10, -5, -10}, {10, 5, 10}));
    } else if (options.rooms) {
        // The rooms meet at z = 40 with neither gap nor overlap, so a walk along the path crosses
        // from one into the other.
        fixture.with("models", "models/t/room1.bfnmdl", roomModelFile({-30, -5, -10}, {30, 15, 40}));
        fixture.with("models", "models/t/room2.bfnmdl", roomModelFile({-30, -5, 40}, {30, 15, 90}));
    }
    // The idle and the dodge lie in class_generic and not in the slots' own clip folder, so a
    // lookup must fall back to that folder to find them.
    addLevelCharacterKit(fixture, {{"models/char_pelmin/class_generic/idle_pelmin.bfnanm", characterIdleClip(0)},
                                   {std::string("models/char_pelmin/") + kPedestrianKitClipClass + "/walk_pelmin.bfnanm",
                                    characterStepClip(kPedestrianKitWalkFrames, 1, true)},
                                   {"models/char_pelmin/class_generic/dodge_right01_pelmin.bfnanm",
                                    characterStepClip(kPedestrianKitDodgeFrames)}});
    // The same body with its mesh bounds set (the character kit leaves them zero), so that
    // the slots have a size to fade by.
    assets::Model body = meshModel({{quadPart(plainTextureMaterial(), {"base_legs.btga"}, {-1, 0, 1, 2})}});
    body.meshes[0].extent = kPedestrianKitBodyHalf;
    // Written after addLevelCharacterKit, because this body has to take the place of the one
    // without bounds.
    fixture.with("characters", "models/char_pelmin/char_pelmin.bfnmdl", modelFile(body));
    if (options.spawnFile) {
        std::vector<assets::PregenSpawnPoint> points;
        for (const auto& p : kPedestrianKitPoints) {
            assets::PregenSpawnPoint point;
            point.x = p[0];
            point.y = p[1];
            point.z = p[2];
            point.pathId = assets::nameHash(kPath);
            // The path is straight and starts at z = 0, so z over the length is the fraction along
            // it: 26 / 80 = 0.325, 30 / 80 = 0.375 and 34 / 80 = 0.425.
            point.pathPosition = p[2] / kPathLength;
            points.push_back(point);
        }
        fixture.with("level", assets::pregenSpawnPath(assets::PregenSpawnKind::Pedestrians, kGameRunLevel),
                     writePregenLeafFile(points, 256, -128, -128));
    }
    return fixture;
}

}  // namespace vorel::testsupport
