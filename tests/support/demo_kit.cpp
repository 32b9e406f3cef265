#include "tests/support/demo_kit.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/pregen_traffic.hpp"
#include "assets/table.hpp"
#include "tests/support/car_level_kit.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/combat_kit.hpp"
#include "tests/support/cutscene_level_fixture.hpp"
#include "tests/support/door_fixture.hpp"
#include "tests/support/floor_mesh_fixture.hpp"
#include "tests/support/front_end_fixture.hpp"
#include "tests/support/level_effects_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/pedestrian_kit.hpp"
#include "tests/support/player_fixture.hpp"
#include "tests/support/pregen_writer.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/traffic_level_kit.hpp"
#include "tests/support/traversal_kit.hpp"
#include "tests/support/use_objects_kit.hpp"
#include "tests/support/world_objects_kit.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace vorel::testsupport {
namespace {

constexpr const char* kAnimationTable = "tables/tablesanimations.bxls";
constexpr const char* kNewGameNav = "levels/levels/lvl_01_rizivadorezidov/lvl_01_rizivadorezidov_main_main.bfnnav";
constexpr const char* kNewGameModel = "models/lvl_01_rizivadorezidov/lvl_01_rizivadorezidov.bfnmdl";

assets::LevelParam at(std::array<float, 3> p) { return levelVec3Param("initialposition", p); }

assets::ScriptCall scriptCall(std::string command, std::vector<std::string> args) {
    assets::ScriptCall call;
    call.command = std::move(command);
    call.args = std::move(args);
    return call;
}

// The entry of `name` in the fixture, or nothing.
const Bytes* entryOf(const GameRunFixture& fixture, const std::string& name) {
    for (const auto& part : fixture.parts) {
        for (const auto& [entry, bytes] : part.second) {
            if (entry == name) return &bytes;
        }
    }
    return nullptr;
}

// The clip names the fixture's animation table holds, by id.
std::map<int, std::string> animationNames(const GameRunFixture& fixture) {
    std::map<int, std::string> names;
    const Bytes* bytes = entryOf(fixture, kAnimationTable);
    if (bytes == nullptr) return names;
    const assets::Table table = assets::parseTable(*bytes);
    if (table.sheets.size() < 2) return names;
    const assets::TableSheet& sheet = table.sheets[1];
    for (std::int32_t row = 0; row < sheet.rows; ++row) {
        const std::string name = assets::tableValue(sheet, static_cast<std::uint64_t>(row), 1).text;
        if (!name.empty()) names[static_cast<int>(assets::tableValue(sheet, static_cast<std::uint64_t>(row), 0).raw)] = name;
    }
    return names;
}

// Each kit writes the animation table with its own clips only: keep every kit's names.
void mergeAnimationNames(GameRunFixture& fixture, std::map<int, std::string>& names) {
    for (const auto& [id, name] : animationNames(fixture)) names.emplace(id, name);
}

// The player's clips of the movers: the grips (7 to 9, generic), the ladder (10 to 13,
// generic) and the zipline (21 to 23, the police folder), one second each.
void addMoverClips(GameRunFixture& fixture, std::map<int, std::string>& names) {
    PlayerClip clip;
    clip.frames = 30;
    const Bytes file = playerClipFile(clip);
    const std::pair<int, const char*> generic[] = {{7, "grip_pull"},   {8, "grip_hold"},   {9, "grip_push"},
                                                    {10, "ladder_on"}, {11, "ladder_up"},  {12, "ladder_down"},
                                                    {13, "ladder_off"}};
    for (const auto& [id, name] : generic) {
        names[id] = name;
        fixture.with("player", std::string("models/char_pelmin/class_generic/") + name + "_pelmin.bfnanm", file);
    }
    const std::pair<int, const char*> police[] = {{21, "zip_grab"}, {22, "zip_ride"}, {23, "zip_drop"}};
    for (const auto& [id, name] : police) {
        names[id] = name;
        fixture.with("player", std::string("models/char_pelmin/class_police/") + name + "_pelmin.bfnanm", file);
    }
}

// The lever pull's clip (the use-objects kit's timing: a second long, acting at 0.4 s).
void addLeverPull(GameRunFixture& fixture, std::map<int, std::string>& names) {
    names[kKitLeverClip] = "lever_pull";
    PlayerClip clip;
    clip.frames = 31;
    fixture.with("player", "models/char_pelmin/class_generic/lever_pull_pelmin.bfnanm", playerClipFile(clip));
}

// The traversal kit's classes and objects (zipline, ladder) moved into the hub.
void addTraversal(GameRunFixture& fixture, assets::Level& level) {
    TraversalLevel kit;
    addZipline(kit, kDemoZipTop, kDemoZipTopAt, kDemoZipEnd, kDemoZipEndAt);
    addLadder(kit, kDemoLadder, kDemoLadderAt);
    for (const auto& [className, classLevel] : kit.classes.levels) {
        fixture.with("level", "levels/" + className + ".blvl", levelFile(classLevel));
    }
    for (assets::LevelObject object : kit.level.objects) {
        object.roomName = "Room1";
        level.objects.push_back(std::move(object));
    }
}

// A pushable block (kind 71) with two handles, and a small carriable parcel (kind 122); both
// on the combat kit's crate mesh.
void addPushAndCarry(GameRunFixture& fixture, assets::Level& level) {
    assets::Level block;
    block.params = {levelTextParam("meshname", ""), at({0, 0, 0}), levelVec3Param("initialorientation", {0, 0, 0}),
                    levelIntParam("ObjectType", 71), levelIntParam("MoveType", 2), levelFloatParam("SinkHeight", 1),
                    levelIntParam("ActiveHandles_Front", 1), levelIntParam("ActiveHandles_Back", 1),
                    levelIntParam("ActiveHandles_Right", 0), levelIntParam("ActiveHandles_Left", 0)};
    block.objects = {levelObject("Handle0", "props/pushhandle", {}), levelObject("Handle1", "props/pushhandle", {})};
    assets::Level handle;
    handle.params = {levelIntParam("ObjectType", 72)};
    assets::LevelBound use = levelBound("usebound", {0, 1, 0.5f}, {1, 2, 0.75f});
    use.flag = 1;
    handle.bounds = {use};
    assets::Level parcel;
    parcel.params = {levelTextParam("meshname", ""), at({0, 0, 0}), levelVec3Param("initialorientation", {0, 0, 0}),
                     levelReferenceParam("TriggerPickup", ""), levelReferenceParam("TriggerOnRespawn", ""),
                     levelIntParam("ATTR_SmallObject", 1), levelIntParam("FreeplayObject", 0),
                     levelFloatParam("ResetTime", 5)};
    parcel.extraParams = {levelIntParam("ObjectType", 122), levelIntParam("ObjectType", 7)};
    fixture.with("level", "levels/props/prop_pushblock.blvl", levelFile(block))
        .with("level", "levels/props/pushhandle.blvl", levelFile(handle))
        .with("level", "levels/props/prop_parcel.blvl", levelFile(parcel));
    level.objects.push_back(levelObject(kDemoPushable, "props/prop_pushblock",
                                        {levelTextParam("meshname", kCrateMesh), at(kDemoPushableAt)}, "Room1"));
    level.objects.push_back(levelObject(kDemoCarriable, "props/prop_parcel",
                                        {levelTextParam("meshname", kCrateMesh), at(kDemoCarriableAt)}, "Room1"));
}

void addStuds(assets::Level& level) {
    int n = 0;
    for (const std::array<float, 3>& where : kDemoStuds) {
        level.objects.push_back(levelObject("DemoStud" + std::to_string(++n), "props/stud_silver",
                                            {levelTextParam("meshname", "stud_silver"), at(where)}, "Room1"));
    }
}

// The in-engine cutscene cs01 (its own cast) and the script that plays it.
void addCutscene(GameRunFixture& fixture, assets::Level& level) {
    addCutsceneTo(fixture, cutsceneCs01());
    assets::LevelScript play;
    play.nameHash = assets::nameHash(kDemoCutsceneScript);
    play.calls = {scriptCall("dcamcutsceneplay", {"\"cs01\"", "1", "0", "0", "0"})};
    level.scripts.push_back(play);
}

// The particle object, started by the level's startup script.
void addParticles(GameRunFixture& fixture, assets::Level& level) {
    fixture.with("level", kParticleObjectClassEntry, levelFile(particleObjectClass()));
    level.objects.push_back(
        levelObject("FX01", kParticleObjectClass, {levelIntParam("ParticleDef", 0), at(kDemoParticlesAt)}, "Room1"));
    for (assets::LevelScript& script : level.scripts) {
        if (script.nameHash == assets::nameHash("startup")) script.calls.push_back(scriptCall("triggerobject", {"fx01", "1"}));
    }
}

// The characters table: the player (character 9) has the fight move and the abilities the
// lever asks for, the fighters the fight move.
void setDemoAbilities(GameRunFixture& fixture) {
    SaveTables tables = sampleSaveTables();
    tables.levels[3].scene = "t";
    const std::uint64_t fight = std::uint64_t{1} << kFightAbility;
    tables.characters[9].abilities = fight | (std::uint64_t{1} << 1) | (std::uint64_t{1} << kKitLeverAbility);
    tables.characters[9].attackKind = 16;
    tables.characters[kFighterEnum].abilities = fight;
    tables.lockedAbilities = {};
    fixture.without("tables/tablescharacters.bxls").with("tables", "tables/tablescharacters.bxls", tables.charactersTable());
}

// The front end's pages, where the level run's entries do not already hold the name.
void addFrontEnd(GameRunFixture& fixture) {
    std::set<std::string> names;
    for (const auto& part : fixture.parts) {
        for (const auto& entry : part.second) names.insert(entry.first);
    }
    for (const auto& [name, bytes] : frontEndFixture().entries) {
        if (names.count(name) == 0) fixture.with("front", name, bytes);
    }
    const std::string subtitles = demoSubtitles();
    fixture.with("front", std::string("cutscenes/") + kDemoMovie + "_uk.srt", Bytes(subtitles.begin(), subtitles.end()));
}

// A part of one quad with the given corners (wound counter-clockwise seen from outside).
assets::ModelPart facePart(const std::string& texture, const std::array<std::array<float, 3>, 4>& corners) {
    assets::ModelPart part = quadPart(plainTextureMaterial(), {texture});
    const std::array<float, 3> u{corners[1][0] - corners[0][0], corners[1][1] - corners[0][1], corners[1][2] - corners[0][2]};
    const std::array<float, 3> v{corners[3][0] - corners[0][0], corners[3][1] - corners[0][1], corners[3][2] - corners[0][2]};
    std::array<float, 3> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& c : n) c /= length;
    std::array<float, 3> low = corners[0];
    std::array<float, 3> high = corners[0];
    for (std::size_t k = 0; k < 4; ++k) {
        part.vertices[k].position = corners[k];
        part.vertices[k].normal = n;
        for (std::size_t a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], corners[k][a]);
            high[a] = std::max(high[a], corners[k][a]);
        }
    }
    for (std::size_t a = 0; a < 3; ++a) {
        part.centre[a] = (low[a] + high[a]) / 2;
        part.extent[a] = (high[a] - low[a]) / 2;
    }
    return part;
}

// The five faces of a box from `low` to `high` that can be seen (all but the bottom), the top
// and the ends in `cap`, the sides in `side`.
std::vector<assets::ModelPart> boxParts(std::array<float, 3> low, std::array<float, 3> high, const std::string& side,
                                        const std::string& cap) {
    const float x0 = low[0], y0 = low[1], z0 = low[2], x1 = high[0], y1 = high[1], z1 = high[2];
    return {facePart(cap, {{{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}}),
            facePart(cap, {{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}),
            facePart(cap, {{{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}}),
            facePart(side, {{{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}}}),
            facePart(side, {{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}})};
}

// The car kit's car drawn as a body box with a cabin on top; its collision stays the kit's.
void addCarLook(GameRunFixture& fixture) {
    std::vector<assets::ModelPart> parts = boxParts({-1, 0.2f, -2}, {1, 0.9f, 2}, "red.btga", "roof.btga");
    for (assets::ModelPart& part : boxParts({-0.8f, 0.9f, -1}, {0.8f, 1.5f, 0.8f}, "glass.btga", "roof.btga")) {
        parts.push_back(std::move(part));
    }
    assets::Model model = meshModel({parts});
    std::vector<FixtureTriangle> box;
    for (const auto& face : {quad({-1, 1, -2}, {-1, 1, 2}, {1, 1, 2}, {1, 1, -2}),
                             quad({-1, 0, -2}, {1, 0, -2}, {1, 0, 2}, {-1, 0, 2})}) {
        box.insert(box.end(), face.begin(), face.end());
    }
    model.collisionItems = {collisionItem(box)};
    fixture.with("models", "models/car01/car01.bfnmdl", modelFile(model))
        .with("models", "models/car01/textures/roof.btga", solidTexture(kDemoCarRoof))
        .with("models", "models/car01/textures/glass.btga", solidTexture(kDemoCarGlass));
}

// The hub's ground: the car kit's floor mesh (squares of 10, set off the whole numbers) under
// a drawn checkerboard of the same squares in two greens, both moved by `shift`.
Bytes groundModel(std::array<float, 3> shift) {
    constexpr float kX0 = -50.3f;
    constexpr float kZ0 = -50.1f;
    constexpr float kCell = 10;
    std::vector<assets::ModelPart> tiles;
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 10; ++column) {
            const float x = kX0 + kCell * static_cast<float>(column);
            const float z = kZ0 + kCell * static_cast<float>(row);
            // A quad facing +z turned to face up: (x, y, z) becomes (x, z, -y).
            assets::ModelPart tile = quadPart(plainTextureMaterial(), {(row + column) % 2 == 0 ? "grass_a.btga" : "grass_b.btga"},
                                              {x, -(z + kCell), x + kCell, -z});
            for (assets::Vertex& v : tile.vertices) {
                v.position = {v.position[0] + shift[0], v.position[2] + shift[1], -v.position[1] + shift[2]};
                v.normal = {0, 1, 0};
            }
            tile.centre = {tile.centre[0] + shift[0], shift[1], -tile.centre[1] + shift[2]};
            tile.extent = {kCell / 2, 0, kCell / 2};
            tiles.push_back(tile);
        }
    }
    assets::Model model = meshModel({tiles});
    model.collisionItems = {flatFloorMesh(kX0 + shift[0], kZ0 + shift[2], kCell, 10, 10, shift[1])};
    return modelFile(model);
}

void addGround(GameRunFixture& fixture, const std::string& model, std::array<float, 3> shift) {
    const std::string folder = model.substr(0, model.rfind('/'));
    fixture.with("models", model, groundModel(shift))
        .with("models", folder + "/textures/grass_a.btga", solidTexture({70, 130, 60, 255}))
        .with("models", folder + "/textures/grass_b.btga", solidTexture({95, 160, 80, 255}));
}

// The hub moved by `shift`: every placed object, path point and level bound.
assets::Level shiftedLevel(assets::Level level, std::array<float, 3> shift) {
    const std::uint32_t position = levelVec3Param("initialposition", {}).nameHash;
    for (assets::LevelObject& object : level.objects) {
        bool placed = false;
        for (assets::LevelParam& param : object.params) {
            if (param.nameHash != position) continue;
            const std::optional<std::array<float, 3>> p = assets::vectorValue(&param);
            if (!p) continue;
            param = levelVec3Param("initialposition", {(*p)[0] + shift[0], (*p)[1] + shift[1], (*p)[2] + shift[2]});
            placed = true;
        }
        if (!placed) object.params.push_back(at(shift));
    }
    for (assets::LevelPath& path : level.paths) {
        for (std::array<float, 3>& p : path.points) {
            for (int k = 0; k < 3; ++k) p[static_cast<std::size_t>(k)] += shift[static_cast<std::size_t>(k)];
        }
    }
    for (assets::LevelBound& bound : level.bounds) {
        for (int k = 0; k < 3; ++k) bound.centre[static_cast<std::size_t>(k)] += shift[static_cast<std::size_t>(k)];
    }
    return level;
}

constexpr float kPedestrianPathFrom = -10;
constexpr float kPedestrianPathTo = 40;

// The pedestrians' spawn points, on their path.
std::vector<assets::PregenSpawnPoint> pedestrianSpawns() {
    std::vector<assets::PregenSpawnPoint> points;
    for (const float z : {16.0f, 20.0f, 24.0f}) {
        assets::PregenSpawnPoint point;
        point.x = kDemoPedestrianX;
        point.z = z;
        point.pathId = assets::nameHash("PedestrianPath001");
        point.pathPosition = (z - kPedestrianPathFrom) / (kPedestrianPathTo - kPedestrianPathFrom);
        points.push_back(point);
    }
    return points;
}

// Two pedestrians on a path along x = kDemoPedestrianX beside the start, spawned from the
// path's spawn file, with the pedestrian kit's class, walk and dodge clips and body (its mesh
// bounds set, so that the slots have a size to fade by).
void addPedestrians(GameRunFixture& fixture, assets::Level& level) {
    const GameRunFixture kit = pedestrianKit();
    for (const std::string& name : {std::string("levels/") + kPedestrianKitClass + ".blvl",
                                    std::string("models/char_pelmin/") + kPedestrianKitClipClass + "/walk_pelmin.bfnanm",
                                    std::string("models/char_pelmin/class_generic/dodge_right01_pelmin.bfnanm"),
                                    std::string("models/char_pelmin/char_pelmin.bfnmdl")}) {
        if (const Bytes* bytes = entryOf(kit, name)) fixture.with("characters", name, *bytes);
    }
    level.params.push_back(levelIntParam("Pedestrians_Max", 2));
    level.objects.push_back(levelObject("PedSystem", "props/pedestriansystem", {}, "Room1"));
    for (int n = 1; n <= 2; ++n) {
        level.objects.push_back(levelCharacterObject("Pedestrian0" + std::to_string(n),
                                                     {kDemoPedestrianX, 0, 44 + 2.0f * static_cast<float>(n)},
                                                     kPedestrianKitClass));
    }
    constexpr float kFrom = kPedestrianPathFrom;
    constexpr float kTo = kPedestrianPathTo;
    level.paths.push_back(levelPath("PedestrianPath001", {{kDemoPedestrianX, 0, kFrom},
                                                          {kDemoPedestrianX, 0, (kFrom + kTo) / 2},
                                                          {kDemoPedestrianX, 0, kTo}}));
    fixture.with("level", assets::pregenSpawnPath(assets::PregenSpawnKind::Pedestrians, kGameRunLevel),
                 writePregenLeafFile(pedestrianSpawns(), 256, -128, -128));
}

// The traffic kit's crossroads and cars in one room over the whole hub, its startup script
// kept as the game-run level's.
TrafficLevelOptions demoTrafficOptions() {
    TrafficLevelOptions options;
    options.rooms = 1;
    return options;
}

// Builds the hub's record, writing what its objects need into `fixture`.
assets::Level populateHub(GameRunFixture& fixture) {
    assets::Level level = trafficLevel(demoTrafficOptions());
    // The car drives off along +z: nothing stands in its way. The car kit's plain character
    // stands ahead of the start, turned to the camera.
    level.objects.erase(std::remove_if(level.objects.begin(), level.objects.end(),
                                       [](const assets::LevelObject& o) { return o.name == "Crate01"; }),
                        level.objects.end());
    for (assets::LevelObject& object : level.objects) {
        // The car faces the crossroads (-z), the way the tour drives it.
        if (object.name == "Car01") object.params.push_back(levelVec3Param("initialorientation", {0, 180, 0}));
        if (object.name != "Goon1") continue;
        object.params = {at(kDemoGoonAt)};
        object.params.push_back(levelVec3Param("initialorientation", {0, 180, 0}));
    }
    addFighter(fixture, level, kDemoEnemy, kDemoEnemyAt, 4);
    level.objects.push_back(doorObject(kDemoDoor, kOneLeafDoor, kDemoDoorAt, {levelIntParam("AutoOpen", 1)}));
    addLever(fixture, level, kDemoLever, kDemoLeverAt, kKitLeverAbility);
    addSuperBrick(fixture, level, kDemoSuperBrick, kDemoSuperBrickAt, 1);
    addSuperBuildit(fixture, level, kDemoBuilditAt);
    addWobblyProp(fixture, level, "Barrel01", {8, 0, -6}, 3);
    addPushAndCarry(fixture, level);
    addTraversal(fixture, level);
    addStuds(level);
    addCutscene(fixture, level);
    addParticles(fixture, level);
    addPedestrians(fixture, level);
    return level;
}

}  // namespace

std::array<float, 3> demoNewGameShift() {
    return {kDemoNewGameStart[0] - kCarKitPlayer[0], kDemoNewGameStart[1] - kCarKitPlayer[1],
            kDemoNewGameStart[2] - kCarKitPlayer[2]};
}

assets::Level demoLevel() {
    GameRunFixture scratch = trafficLevelKit(demoTrafficOptions());
    return populateHub(scratch);
}

GameRunFixture demoFixture() {
    GameRunFixture fixture = trafficLevelKit(demoTrafficOptions());
    std::map<int, std::string> names = animationNames(fixture);
    addCombatKit(fixture);
    mergeAnimationNames(fixture, names);
    addDoorKit(fixture);
    addCharBits(fixture);

    assets::Level level = populateHub(fixture);
    mergeAnimationNames(fixture, names);
    addMoverClips(fixture, names);
    addLeverPull(fixture, names);
    fixture.with("tables", kAnimationTable, characterAnimationTable(names, {}));
    setDemoAbilities(fixture);
    fixture.with("level", kGameRunLevel, levelFile(level));

    // The new game's first level: the hub moved to the new game's start, with its floor.
    const std::array<float, 3> shift = demoNewGameShift();
    fixture.with("level", kDemoNewGameLevel, levelFile(shiftedLevel(level, shift)));
    if (const Bytes* nav = entryOf(fixture, kGameRunNavFile)) fixture.with("nav", kNewGameNav, *nav);
    // Its traffic and pedestrians: the hub names it as a world level too, and its spawn points
    // are moved with it.
    assets::Level hub = trafficKitHub();
    hub.objects.push_back(levelObject("WorldLevel_New", "levels/lvl_01_rizivadorezidov/lvl_01_rizivadorezidov_main"));
    fixture.with("hub", "levels/levels/lvl_the_city.blvl", levelFile(hub));
    const auto moved = [&shift](std::vector<assets::PregenSpawnPoint> points) {
        for (assets::PregenSpawnPoint& point : points) {
            point.x += shift[0];
            point.y += shift[1];
            point.z += shift[2];
        }
        return writePregenLeafFile(points, 256, shift[0] - 128, shift[2] - 128);
    };
    fixture.with("level", assets::pregenSpawnPath(assets::PregenSpawnKind::Traffic, kDemoNewGameLevel),
                 moved(trafficKitSpawns()));
    fixture.with("level", assets::pregenSpawnPath(assets::PregenSpawnKind::Pedestrians, kDemoNewGameLevel),
                 moved(pedestrianSpawns()));
    addGround(fixture, kNewGameModel, shift);
    addGround(fixture, "models/t/t.bfnmdl", {0, 0, 0});
    addCarLook(fixture);

    addFrontEnd(fixture);
    return fixture;
}

std::string demoSubtitles() {
    return "1\n00:00:00,000 --> 00:00:01,500\nA NEW CASE\n\n2\n00:00:01,500 --> 00:00:03,000\nTO THE CITY\n";
}

std::string demoScript() {
    std::ostringstream s;
    const auto place = [&s](std::array<float, 3> p, float facing) {
        s << "at " << p[0] << ' ' << p[1] << ' ' << p[2] << ' ' << facing << ';';
    };
    // The cutscene holds the player first; then walk over the studs and jump.
    s << "0 0 130;0 156 70;0 156 10 B;0 0 20;";
    // Into the door, which opens for the player.
    place({kDemoDoorAt[0], 0, kDemoDoorAt[2] - 4}, 0);
    s << "0 156 40;0 0 10;";
    // The lever, from in front of it.
    place({kDemoLeverAt[0] + 0.5f, 0, kDemoLeverAt[2] + 0.5f}, 180);
    s << "0 0 5;0 0 1 A;0 0 45;";
    // The fight move on the enemy, then the arrest.
    place({kDemoEnemyAt[0], 0, kDemoEnemyAt[2] - 1.5f}, 0);
    s << "0 0 5;0 0 1 Y;0 0 60;0 0 1 A;0 0 60;";
    // The zipline from its top anchor.
    place({kDemoZipTopAt[0], 0, kDemoZipTopAt[2] + 0.5f}, 0);
    s << "0 0 5;0 0 1 A;0 0 200;";
    // Back beside the car: board it and drive off along the road.
    place(kCarKitPlayer, 0);
    s << "0 0 5;0 0 1 X;0 0 10;0 0 70 A";
    return s.str();
}

}  // namespace vorel::testsupport
