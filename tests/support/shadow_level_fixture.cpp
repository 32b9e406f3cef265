/*
 * Assembles a small level for shadow tests on top of the game-run fixture. The level file places
 * the objects, one class file per prop supplies the shadow or light parameters, and the models and
 * textures give the floor and the caster their shapes and colours. The two flags change just the
 * sun object and the floor's receiver value.
 */
#include "tests/support/shadow_level_fixture.hpp"

#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"

#include <vector>

namespace vorel::testsupport {

GameRunFixture shadowLevel(bool sun, bool floorReceives) {
    assets::Level level;
    level.objects = {
        levelObject("Player1Start", "props/start",
                    {levelVec3Param("initialposition", {0, 0, 0}), levelVec3Param("initialorientation", {0, 0, 0})}),
        levelObject("Floor", "props/prop_floor",
                    {levelTextParam("meshname", "floor"), levelVec3Param("initialposition", {0, 0, 0}),
                     levelVec3Param("initialorientation", {-90, 0, 0})}),
        levelObject("Caster", "props/prop_caster",
                    {levelTextParam("meshname", "caster"), levelVec3Param("initialposition", {0, 1, 4}),
                     levelVec3Param("initialorientation", {-90, 0, 0})}),
    };
    // Without the sun the level has no light object, though the light's class file is still
    // written below.
    if (sun) {
        level.objects.push_back(levelObject(
            "Sun", "props/light_sun",
            {levelVec3Param("initialposition", {0, 10, 0}), levelVec3Param("initialorientation", {90, 0, 0})}));
    }
    // Builds a class file from three parameters common to the props, followed by the ones that set
    // this class apart.
    const auto classWith = [](std::vector<assets::LevelParam> extra) {
        assets::Level c;
        c.params = {levelTextParam("meshname", ""), levelVec3Param("initialposition", {0, 0, 0}),
                    levelVec3Param("initialorientation", {0, 0, 0})};
        for (assets::LevelParam& p : extra) c.params.push_back(std::move(p));
        return levelFile(c);
    };
    // Both models are quads facing +z, which the -90 degree turn about x in the level lays flat
    // and facing up. The floor then covers -30 to 30 in x and z, and the caster, placed at (0, 1,
    // 4), covers x -2 to 2 and z 2 to 6 at height 1. `Shadow_Receiver` is written in both cases,
    // as 1 or 0.
    return gameRunFixture()
        .with("level", kGameRunPlayerLevel, levelFile(level))
        .with("level", "levels/props/prop_floor.blvl",
              classWith({levelParam("Shadow_Receiver", 5, floorReceives ? 1 : 0, 2)}))
        .with("level", "levels/props/prop_caster.blvl", classWith({levelParam("Shadow_Caster", 5, 1, 2)}))
        .with("level", "levels/props/light_sun.blvl", classWith({levelFloatParam("LightType", 5)}))
        .with("models", "models/floor/floor.bfnmdl",
              modelFile(meshModel({{quadPart(plainTextureMaterial(), {"white.btga"}, {-30, -30, 30, 30})}})))
        .with("models", "models/floor/textures/white.btga", solidTexture(kShadowFloorColour))
        .with("models", "models/caster/caster.bfnmdl",
              modelFile(meshModel({{quadPart(plainTextureMaterial(), {"blue.btga"}, {-2, -2, 2, 2})}})))
        .with("models", "models/caster/textures/blue.btga", solidTexture({40, 60, 200, 255}));
}

}  // namespace vorel::testsupport
