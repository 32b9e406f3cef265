/*
 * Assembles a complete set of game files around a drivable car. carLevel places the objects and
 * the path in the base game-run level, while carClass and wheelClass describe what the car and its
 * wheels are. carLevelKit writes these as files together with the models, textures and clips they
 * name, so a name changed in a level or class must be changed in the matching file path too.
 */
#include "tests/support/car_level_kit.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/floor_mesh_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/player_fixture.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/vehicle_car.hpp"
#include "tests/support/vehicle_fixture.hpp"

#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {
namespace {

assets::LevelParam at(std::array<float, 3> p) { return levelVec3Param("initialposition", p); }

}  // namespace

assets::CollisionItem carCollisionBox() {
    std::vector<FixtureTriangle> box;
    // The corners of the two faces run in opposite directions, so by the right-hand rule the top
    // at y = 1 faces up and the bottom at y = 0 faces down.
    for (const auto& face : {quad({-1, 1, -2}, {-1, 1, 2}, {1, 1, 2}, {1, 1, -2}),
                             quad({-1, 0, -2}, {1, 0, -2}, {1, 0, 2}, {-1, 0, 2})}) {
        box.insert(box.end(), face.begin(), face.end());
    }
    return collisionItem(box);
}

// The car's class: a suspension that carries it, an engine that drives it, and its wheels.
assets::Level carClass() {
    assets::Level level;
    level.params = {levelIntParam("ObjectType", 183),
                    levelTextParam("meshname", "car01"),
                    at({0, 0, 0}),
                    levelVec3Param("initialorientation", {0, 0, 0}),
                    levelVec3Param("DriverPosition", {0, 0.5f, 0}),
                    levelFloatParam("HealthOverride", 3)};
    const std::vector<assets::LevelParam> drive = testCarDriveParams();
    level.params.insert(level.params.end(), drive.begin(), drive.end());
    // Wheels 01 and 02 are at the front (+z) and 03 and 04 at the rear, with odd numbers on the -x
    // side. Positions are relative to the car.
    const std::array<std::pair<const char*, std::array<float, 3>>, 4> wheels{
        {{"Wheel01", {-0.8f, 0, 1.3f}}, {"Wheel02", {0.8f, 0, 1.3f}}, {"Wheel03", {-0.8f, 0, -1.3f}},
         {"Wheel04", {0.8f, 0, -1.3f}}}};
    for (const auto& [name, position] : wheels) level.objects.push_back(levelObject(name, kWheelPlacementClass, {at(position)}));
    return level;
}

namespace {

// Gives the wheels their mesh name and a zero pose; where each one sits comes from the objects in
// carClass.
assets::Level wheelClass() {
    assets::Level level;
    level.params = {levelTextParam("meshname", "wheel"), at({0, 0, 0}), levelVec3Param("initialorientation", {0, 0, 0})};
    return level;
}

// The body: a quad to draw and a closed box of collision from (-1, 0, -2) to (1, 1, 2).
assets::Model carModel() {
    // The texture name has to match the file that carLevelKit puts in the car model's textures
    // folder.
    assets::Model model = meshModel({{quadPart(plainTextureMaterial(), {"red.btga"})}});
    model.collisionItems = {carCollisionBox()};
    return model;
}

}  // namespace

assets::Level carLevel(const CarLevelOptions& options) {
    assets::Level level = gameRunLevel();
    if (options.playerStart) level.objects.push_back(levelObject("Player1Start", "props/prop_box", {at(kCarKitPlayer)}));
    std::vector<assets::LevelParam> car{at(kCarKitCar)};
    // carLevelKit writes no model called "nocar". Only Car01 gets this parameter; further cars
    // keep the mesh of their class.
    if (!options.carPlaced) car.push_back(levelTextParam("meshname", "nocar"));
    level.objects.push_back(levelObject("Car01", kCarKitClass, car, "Room1"));
    // Car01 is already placed, so a count of 1 or less adds nothing here.
    for (int k = 2; k <= options.cars; ++k) {
        const std::string name = (k < 10 ? "Car0" : "Car") + std::to_string(k);
        // Car02 stands at z = 4 and Car03 at z = -2, all with the x and y of the first car.
        const float z = kCarKitCar[2] - 6.0f * static_cast<float>(k - 1);
        level.objects.push_back(levelObject(name, kCarKitClass, {at({kCarKitCar[0], kCarKitCar[1], z})}, "Room1"));
    }
    level.objects.push_back(levelCharacterObject("Goon1", kCarKitGoon));
    level.objects.push_back(levelObject("Crate01", "props/prop_box", {at(kCarKitCrate)}));
    assets::LevelPath road;
    road.name = kCarKitPath;
    // Name and hash come from the same constant so that they cannot drift apart.
    road.nameHash = assets::nameHash(kCarKitPath);
    road.type = 1;
    // The first point is the car's own position, and the crate at z = 16 lies on the line between
    // the first two points.
    road.points = {{0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {0, 0, 40}};
    level.paths.push_back(road);
    return level;
}

GameRunFixture carLevelKit(const CarLevelOptions& options) {
    GameRunFixture fixture = gameRunFixture();
    // The class paths are built from the constants the placed objects use, so kCarKitClass
    // resolves to "levels/vehicles/kitcar.blvl".
    fixture.with("level", kGameRunLevel, levelFile(carLevel(options)))
        .with("level", std::string("levels/") + kCarKitClass + ".blvl", levelFile(carClass()))
        .with("level", std::string("levels/") + kWheelPlacementClass + ".blvl", levelFile(wheelClass()))
        .with("models", "models/car01/car01.bfnmdl", modelFile(carModel()))
        .with("models", "models/car01/textures/red.btga", solidTexture(kGameRunPropColour))
        .with("models", "models/wheel/wheel.bfnmdl",
              modelFile(meshModel({{quadPart(plainTextureMaterial(), {"red.btga"}, {-0.35f, -0.35f, 0.35f, 0.35f})}})))
        .with("models", "models/wheel/textures/red.btga", solidTexture(kGameRunPropColour));
    // The floor has no parts to draw, only the collision added below.
    assets::Model floor = meshModel({});
    // Set off the whole numbers by default, so that no place the tests use lies on a cell's edge.
    const float cell = 100.0f / static_cast<float>(options.floorCells);
    // The cells share 100 units, so floorCells must not be 0; 20 cells would be 5 wide. By default
    // the car at (0, 10) falls in the cell from x = -0.3 to 9.7 and z = 9.9 to 19.9, clear of its
    // edges.
    floor.collisionItems = {flatFloorMesh(options.floorCorner[0], options.floorCorner[1], cell, options.floorCells,
                                          options.floorCells)};
    fixture.with("models", "models/t/t.bfnmdl", modelFile(floor));
    addLevelCharacterKit(fixture, {{"models/char_pelmin/class_generic/idle_pelmin.bfnanm", characterIdleClip(0)}});
    if (options.icon) fixture.with("hud", kCarKitIcon, solidTexture({255, 255, 255, 255}));
    // The vehicle portrait the HUD falls back to: the kit's vehicle kind has no picture.
    fixture.with("hud", "sprites/portraits/question.btga", solidTexture({200, 200, 0, 255}));
    // The table entry and the clip are added together or not at all, so the table never names a
    // whistle this kit left out.
    if (options.whistle) {
        fixture.with("tables", "tables/tablesanimations.bxls", characterAnimationTable({{709, "whistle"}}, {}));
        PlayerClip clip;
        // 20 frame steps need a sample at both ends, hence one more.
        clip.frames = kCarKitWhistleFrames + 1;
        fixture.with("player", "models/char_pelmin/class_police/whistle_pelmin.bfnanm", playerClipFile(clip));
    }
    return fixture;
}

}  // namespace vorel::testsupport
