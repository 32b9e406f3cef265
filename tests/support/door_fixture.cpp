/*
 * Builds the archive part for doors: a class level with the default parameters and zone, and a
 * model and wood texture for each of the two meshes. addDoorKit writes all of it into a fixture,
 * and doorObject makes the level objects that refer to the class and pick a mesh by name.
 */
#include "tests/support/door_fixture.hpp"

#include "assets/model.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"

namespace vorel::testsupport {
namespace {

// The leaf count may be at most 2, because the rest and hinge tables have two entries. Each leaf
// is a mesh of its own, so it can have its own node matrix.
Bytes doorModel(std::size_t leaves) {
    const MaterialValues m = plainTextureMaterial();
    std::vector<std::vector<assets::ModelPart>> meshes;
    for (std::size_t leaf = 0; leaf < leaves; ++leaf) meshes.push_back({quadPart(m, {"wood.btga"}, {-0.5f, 0, 0.5f, 2})});
    assets::Model model = meshModel(meshes);
    for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
        std::array<float, 16> rest{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // The translation sits in elements 12 to 14 of the matrix, so leaf 0 rests at x 0.5 and
        // leaf 1 at x -0.5.
        rest[12] = kDoorLeafRest[leaf][0];
        rest[13] = kDoorLeafRest[leaf][1];
        rest[14] = kDoorLeafRest[leaf][2];
        model.nodeMatrices.push_back(rest);
        model.nodeVectors.push_back(kDoorHinges[leaf]);
    }
    return modelFile(model);
}

}  // namespace

assets::Level doorClassLevel() {
    assets::Level door;
    door.params = {levelTextParam("meshname", ""),           levelVec3Param("initialposition", {0, 0, 0}),
                   levelVec3Param("initialorientation", {0, 0, 0}), levelIntParam("DoorType", 0),
                   levelFloatParam("openclosetime", 0.5f),    levelFloatParam("autoclosetime", 1.0f),
                   levelFloatParam("OpenAngle", 90.0f),       levelIntParam("AutoOpen", 0)};
    // Centre height 1 and half height 1 make the zone reach from y 0 to 2.
    door.bounds = {levelBound("CollisionBound", {0, 1, 0}, kDoorZoneHalfSize)};
    return door;
}

void addDoorKit(GameRunFixture& fixture) {
    fixture.with("doors", std::string("levels/") + kDoorClass + ".blvl", levelFile(doorClassLevel()));
    fixture.with("doors", std::string("models/") + kOneLeafDoor + "/" + kOneLeafDoor + ".bfnmdl", doorModel(1));
    fixture.with("doors", std::string("models/") + kTwoLeafDoor + "/" + kTwoLeafDoor + ".bfnmdl", doorModel(2));
    fixture.with("doors", std::string("models/") + kOneLeafDoor + "/textures/wood.btga", solidTexture({150, 100, 50, 255}));
    fixture.with("doors", std::string("models/") + kTwoLeafDoor + "/textures/wood.btga", solidTexture({150, 100, 50, 255}));
}

assets::LevelObject doorObject(const std::string& name, const std::string& mesh, std::array<float, 3> position,
                               std::vector<assets::LevelParam> params) {
    // The mesh and position go in front, so the caller's parameters follow them in the order
    // given.
    params.insert(params.begin(), {levelTextParam("meshname", mesh), levelVec3Param("initialposition", position)});
    return levelObject(name, kDoorClass, std::move(params), "Room1");
}

}  // namespace vorel::testsupport
