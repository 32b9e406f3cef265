/*
 * Assembles a complete game archive with road traffic on top of the car kit. Small builders make
 * the models, class levels and crossroads; trafficLevel edits the car kit's level with them, and
 * trafficLevelKit writes that level, the hub, the assets and, if asked, the spawn file into the
 * car kit's fixture. busyTrafficKit reuses both, swapping the single crossroads for four and
 * supplying its own level and spawn file. Objects, paths, nodes and files refer to each other by
 * name or name hash, so a name changed in one builder has to change in the others.
 */
#include "tests/support/traffic_level_kit.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/car_level_kit.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/pregen_writer.hpp"
#include "tests/support/room_fixture.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/traffic_junction_level.hpp"

#include <string>
#include <utility>

namespace vorel::testsupport {
namespace {

assets::LevelParam at(std::array<float, 3> p) { return levelVec3Param("initialposition", p); }

std::array<float, 3> offCentre(float x, float z) {
    return {kTrafficKitCentre[0] + x, kTrafficKitCentre[1], kTrafficKitCentre[2] + z};
}

// Three lamps, each a quad on its own node.
assets::Model lightModel() {
    assets::Model model = meshModel({{quadPart(plainTextureMaterial(), {"red.btga"})},
                                     {quadPart(plainTextureMaterial(), {"red.btga"})},
                                     {quadPart(plainTextureMaterial(), {"red.btga"})}});
    model.nodeNames = {"red", "yellow", "green"};
    return model;
}

// The traffic car: a body quad, the brake lamp node and the glow locator, over the car kit's
// collision box from (-1, 0, -2) to (1, 1, 2).
assets::Model trafficCarModel() {
    assets::Model model = meshModel({{quadPart(plainTextureMaterial(), {"red.btga"})},
                                     {quadPart(plainTextureMaterial(), {"red.btga"})},
                                     {quadPart(plainTextureMaterial(), {"red.btga"})}});
    // The names and the matrices below follow the order of the three parts, so the third entry of
    // each list is the glow locator.
    model.nodeNames = {"body", kTrafficKitBrakeNode, kTrafficKitGlowNode};
    const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 16> glow = identity;
    // Elements 12 to 14 hold the translation. The glow point (0, 0.5, -2) lies in the middle of
    // the collision box's -z face.
    glow[12] = kTrafficKitGlowPoint[0];
    glow[13] = kTrafficKitGlowPoint[1];
    glow[14] = kTrafficKitGlowPoint[2];
    model.nodeMatrices = {identity, identity, glow};
    model.collisionItems = {carCollisionBox()};
    return model;
}

// The car kit's car with the traffic car's model and brake lights.
assets::Level trafficCarClass() {
    assets::Level level = carClass();
    for (assets::LevelParam& param : level.params) {
        // The parameter is found by its hash and overwritten in place, so no second meshname joins
        // the one the car class already has.
        if (param.nameHash == assets::nameHash("meshname")) param = levelTextParam("meshname", "trafficcar");
    }
    level.params.push_back(levelTextParam("BrakeLightModel01", kTrafficKitBrakeNode));
    level.params.push_back(levelTextParam("BrakeLightLocator01", kTrafficKitGlowNode));
    level.params.push_back(levelIntParam("BrakeLightParticle", 0));
    return level;
}

assets::Level lightClass() {
    assets::Level level;
    level.params = {levelTextParam("meshname", "trafficlight"), at({0, 0, 0}),
                    levelVec3Param("initialorientation", {0, 0, 0})};
    return level;
}

// A crossroads of crossroadsLevel with the junction "<prefix>J", its light pair 1 the light
// "<prefix>LightWE" with the slave "<prefix>LightEW" and its pair 2 the light "<prefix>LightSN",
// the lights at its corners; all in the room.
void addKitCrossroads(assets::Level& level, const std::string& prefix, const std::array<float, 3>& centre,
                      float length, const std::string& room) {
    // Only the paths of this level are used. Its own junction object has no lights and is left
    // behind, and a junction with the same name and lights is declared below.
    const assets::Level roads = crossroadsLevel(prefix, centre, "WESN", length);
    level.paths.insert(level.paths.end(), roads.paths.begin(), roads.paths.end());
    TrafficJunctionSpec junction{prefix + "J", centre, {}, {}, {}};
    // The letters and name pattern must repeat those of crossroadsLevel, since the junction finds
    // the copied paths by these names.
    for (const char road : std::string("WESN")) {
        junction.inputs.push_back(prefix + "In" + road);
        junction.outputs.push_back(prefix + "Out" + road);
    }
    // The first light and its slave control the same two roads, listed in opposite order; the
    // second light has the S and N roads and no slave.
    junction.lights = {{1, prefix + "LightWE", {prefix + "InW", prefix + "InE"}, prefix + "LightEW",
                        {prefix + "InE", prefix + "InW"}},
                       {2, prefix + "LightSN", {prefix + "InS", prefix + "InN"}, "", {}}};
    addTrafficJunction(level, junction);
    const auto corner = [&centre](float x, float z) { return std::array<float, 3>{centre[0] + x, centre[1], centre[2] + z}; };
    const std::array<std::pair<std::string, std::array<float, 3>>, 3> lights{{{prefix + "LightWE", corner(-8, -8)},
                                                                             {prefix + "LightEW", corner(8, 8)},
                                                                             {prefix + "LightSN", corner(8, -8)}}};
    // addTrafficJunction sets neither a light's position nor any room, so both are filled in
    // afterwards by looking the objects up by name. The search covers the whole level, so each
    // crossroads in a level needs a prefix of its own, or earlier lights would get a second
    // position.
    for (assets::LevelObject& object : level.objects) {
        for (const auto& [name, position] : lights) {
            if (object.name != name) continue;
            object.params.push_back(at(position));
            object.roomName = room;
        }
        if (object.name == prefix + "J") object.roomName = room;
    }
}

}  // namespace

std::vector<assets::PregenSpawnPoint> trafficKitSpawns() {
    std::vector<assets::PregenSpawnPoint> points;
    // These offsets repeat the input starts of crossroadsLevel for arms 10 long: 10 + 10 = 20 from
    // the centre, 2 to the side. CrossInW thus starts at (-20, 0, -26). A different arm length in
    // trafficLevel would leave the points off the road starts.
    const std::array<std::pair<const char*, std::array<float, 3>>, 4> starts{
        {{"CrossInW", offCentre(-20, -2)}, {"CrossInE", offCentre(20, 2)}, {"CrossInS", offCentre(2, -20)},
         {"CrossInN", offCentre(-2, 20)}}};
    for (const auto& [road, p] : starts) {
        assets::PregenSpawnPoint point;
        point.x = p[0];
        point.y = p[1];
        point.z = p[2];
        point.pathId = assets::nameHash(road);
        point.pathPosition = 0;
        points.push_back(point);
    }
    return points;
}

assets::Level trafficLevel(const TrafficLevelOptions& options) {
    assets::Level level = carLevel();
    // The arms reach 20 from the centre at z -24, so the roads cover z -44 to -4 and stay on the
    // Room2 side of z 0.
    addKitCrossroads(level, "Cross", kTrafficKitCentre, 10.0f, "Room2");
    if (options.cars) {
        for (const char* name : {"Traffic01", "Traffic02"}) {
            level.objects.push_back(levelObject(name, kTrafficKitCarClass, {at(kTrafficKitParked)}, "Room1"));
        }
    }
    for (assets::LevelObject& object : level.objects) {
        if (object.name == "Player1Start") object.roomName = "Room1";
    }
    // The links taken over from the car level are dropped first, so that only the rooms of the
    // chosen variant are described.
    level.roomLinks.clear();
    if (options.rooms == 1) {
        level.roomLinks.push_back(roomLinks(kTrafficKitWorld, 1, {}));
    } else {
        // The link is entered from both sides, room 1 naming 2 and room 2 naming 1. Any rooms
        // value other than 1 ends up here, as it does in trafficLevelKit.
        level.roomLinks.push_back(roomLinks(kTrafficKitWorld, 1, {2}));
        level.roomLinks.push_back(roomLinks(kTrafficKitWorld, 2, {1}));
    }
    // Given calls replace the whole startup script rather than extend it. An empty list means the
    // car level's script is kept, so it can't be used to ask for an empty script.
    if (!options.startup.empty()) {
        for (assets::LevelScript& script : level.scripts) {
            if (script.nameHash == assets::nameHash("startup")) script.calls = options.startup;
        }
    }
    return level;
}

assets::Level trafficKitHub() {
    assets::Level hub;
    // The object's name is the same world name that trafficLevel gives to its room links; the two
    // have to agree.
    hub.objects = {levelObject(kTrafficKitWorld, "levels/t/t_main")};
    return hub;
}

GameRunFixture trafficLevelKit(const TrafficLevelOptions& options) {
    GameRunFixture fixture = carLevelKit();
    fixture.with("level", kGameRunLevel, levelFile(trafficLevel(options)))
        .with("hub", "levels/levels/lvl_the_city.blvl", levelFile(trafficKitHub()))
        .with("level", "levels/props/traffic_light.blvl",
              levelFile(lightClass()))
        .with("models", kTrafficKitLightModel, modelFile(lightModel()))
        .with("level", std::string("levels/") + kTrafficKitCarClass + ".blvl", levelFile(trafficCarClass()))
        .with("models", "models/trafficcar/trafficcar.bfnmdl", modelFile(trafficCarModel()))
        .with("models", "models/trafficcar/textures/red.btga", solidTexture(kGameRunPropColour))
        .with("models", "models/trafficlight/textures/red.btga", solidTexture(kGameRunPropColour));
    // The room models must match the links chosen in trafficLevel: one box over z -50 to 50, or
    // two boxes that meet at z 0.
    if (options.rooms == 1) {
        fixture.with("models", "models/t/room1.bfnmdl", roomModelFile({-50, -5, -50}, {50, 15, 50}));
    } else {
        fixture.with("models", "models/t/room1.bfnmdl", roomModelFile({-50, -5, 0}, {50, 15, 50}))
            .with("models", "models/t/room2.bfnmdl", roomModelFile({-50, -5, -50}, {50, 15, 0}));
    }
    if (options.spawnFile) {
        fixture.with("level",
                     assets::pregenSpawnPath(assets::PregenSpawnKind::Traffic, kGameRunLevel),
                     writePregenLeafFile(trafficKitSpawns(), 256, -128, -128));
    }
    return fixture;
}

GameRunFixture busyTrafficKit(int cars) {
    assets::Level level = trafficLevel({false, false, 1, {}});
    // Without the kit's own crossroads.
    const auto kits = [](const std::string& name) { return name.rfind("Cross", 0) == 0; };
    // This has to happen before the spawn points are gathered: "CrossInW" also begins with "C", so
    // the kit's eight roads would otherwise be picked up with those of crossroads C.
    std::erase_if(level.paths, [&](const assets::LevelPath& path) { return kits(path.name); });
    std::erase_if(level.objects, [&](const assets::LevelObject& object) { return kits(object.name); });
    std::vector<assets::PregenSpawnPoint> points;
    // Arms 4 long end 14 from their centre, so neighbouring crossroads touch. The road AOutE runs
    // from x -4 to 0 at z -16, and BInW carries on from x 0 to 4 at the same z.
    const std::array<std::pair<const char*, std::array<float, 3>>, 4> junctions{
        {{"A", {-14, 0, -14}}, {"B", {14, 0, -14}}, {"C", {-14, 0, 14}}, {"D", {14, 0, 14}}}};
    for (const auto& [prefix, centre] : junctions) {
        addKitCrossroads(level, prefix, centre, 4.0f, "Room1");
        for (const assets::LevelPath& path : level.paths) {
            // Eight paths begin with each prefix, four in and four out, which gives 4 x 8 = 32
            // points. Output roads get a point too, at their end nearest the junction.
            if (path.name.rfind(prefix, 0) != 0 || path.points.empty()) continue;
            assets::PregenSpawnPoint point;
            point.x = path.points.front()[0];
            point.y = path.points.front()[1];
            point.z = path.points.front()[2];
            point.pathId = path.nameHash;
            points.push_back(point);
        }
    }
    for (int n = 1; n <= cars; ++n) {
        // Numbers below 10 are padded to two digits, giving Traffic09 and then Traffic10, in line
        // with the names in trafficLevel.
        const std::string name = (n < 10 ? "Traffic0" : "Traffic") + std::to_string(n);
        level.objects.push_back(levelObject(name, kTrafficKitCarClass, {at(kTrafficKitParked)}, "Room1"));
    }
    for (assets::LevelScript& script : level.scripts) {
        if (script.nameHash == assets::nameHash("startup")) {
            // The limit is passed as text and equals the number of cars placed, so the script's
            // limit doesn't hold back any of them.
            script.calls = {assets::ScriptCall{"settrafficmaxvehicles", {std::to_string(cars)}}};
        }
    }
    // The options match those used for the level above, so the room model is the single large one.
    // The level is then supplied again with the four crossroads, together with a spawn file for
    // their roads.
    GameRunFixture fixture = trafficLevelKit({false, false, 1, {}});
    return fixture.with("level", kGameRunLevel, levelFile(level))
        .with("level", assets::pregenSpawnPath(assets::PregenSpawnKind::Traffic, kGameRunLevel),
              writePregenLeafFile(points, 256, -128, -128));
}

}  // namespace vorel::testsupport
