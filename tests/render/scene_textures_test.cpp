/*
 * Pins down how a texture name leads to a texture file: the name is reduced to a lower-case stem,
 * and a scene keeps one texture per stem. The name tests call the lookup functions directly. The
 * GL tests pack models and textures into an archive, add the models to a Scene and read an
 * offscreen target's centre pixel to see which file won. Textures that are missing are counted and
 * drawn white, while ones that cannot be decoded make addModel fail.
 */
#include "render/scene_textures.hpp"

#include "assets/archive.hpp"
#include "render/scene.hpp"
#include "tests/render/scene_gl.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

namespace vorel::render {
namespace {

using namespace vorel::testsupport;

constexpr Rgba kRed{200, 40, 30, 255};
constexpr Rgba kGreen{30, 180, 60, 255};
constexpr Rgba kBlue{20, 50, 210, 255};

Pixel rgb(Rgba c) { return {c.r, c.g, c.b, c.a}; }

// Makes one part per texture name, so adding the model has the scene resolve several names at
// once.
Bytes quadModel(const std::vector<std::string>& textures) {
    std::vector<assets::ModelPart> parts;
    for (const std::string& t : textures) parts.push_back(quadPart(plainTextureMaterial(), {t}));
    return modelFile(meshModel({parts}));
}

// The stem is what follows the last slash or backslash, lower-cased and cut at its last dot, so
// Name.tar.btga gives name.tar. The directory keeps its case and trailing separator. A dot in a
// folder name, as in folder.v2/noext, cuts nothing.
TEST(SceneTextureNames, StemAndDirectory) {
    const struct {
        std::string name;
        std::string stem;
        std::string directory;
    } cases[] = {
        {"Models/Car/Textures/Body.BTGA", "body", "Models/Car/Textures/"},
        {"models\\car\\wheel.bpng", "wheel", "models\\car\\"},
        {"mixed/dir\\Name.tar.btga", "name.tar", "mixed/dir\\"},
        {"plain", "plain", ""},
        {"folder.v2/noext", "noext", "folder.v2/"},
        {"trailing/", "", "trailing/"},
        {".btga", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stem(c.name), c.stem) << c.name;
        EXPECT_EQ(directory(c.name), c.directory) << c.name;
    }
}

// The level's own folder, lower-cased, picks the folder under models:
// Levels/Levels/Downtown/Downtown_Main.blvl leads to models/downtown/. With an empty name the list
// takes in subfolders, comes out in path order and leaves out the _l1 and _lod1 models, yet asking
// for car_l1 by name still finds it.
TEST(SceneTextureNames, LevelModelsListTheLevelsModelFolder) {
    ArchiveWriter w;
    // models/downtownextra begins with the same letters, so matching without the closing slash
    // would let bench into downtown's list.
    for (const char* name : {"models/downtown/car.bfnmdl", "models/downtown/car_l1.bfnmdl",
                             "models/downtown/car_lod1.bfnmdl", "models/downtown/tree.bfnmdl",
                             "models/downtown/sub/lamp.bfnmdl", "models/downtown/readme.txt",
                             "models/downtownextra/bench.bfnmdl", "models/harbour/boat.bfnmdl"}) {
        w.add(name, Bytes{1});
    }
    FixtureArchive fixture(w);
    const std::string level = "Levels/Levels/Downtown/Downtown_Main.blvl";
    const struct {
        std::string level;
        std::string name;
        std::vector<std::string> models;
    } cases[] = {
        {level, "", {"models/downtown/car.bfnmdl", "models/downtown/sub/lamp.bfnmdl", "models/downtown/tree.bfnmdl"}},
        {level, "tree", {"models/downtown/tree.bfnmdl"}},
        {level, "car_l1", {"models/downtown/car_l1.bfnmdl"}},
        {level, "bush", {}},
        {"levels/harbour/harbour.blvl", "", {"models/harbour/boat.bfnmdl"}},
        {"levels/nowhere/nowhere.blvl", "", {}},
        {"toplevel.blvl", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(levelModels(fixture.archive(), c.level, c.name), c.models) << c.level << " " << c.name;
    }
}

TEST(SceneTextures, NamesWithOneStemShareOneTexture) {
    REQUIRE_GL();
    ArchiveWriter w;
    w.add("models/box/box.bfnmdl", quadModel({"Wall.btga", "wall.bpng", "textures/WALL.btga"}));
    w.add("models/box/textures/wall.bpng", solidTexture(kRed));
    FixtureArchive fixture(w);
    OffscreenTarget target;
    // Taken once the target exists, so that what the target allocates stays out of the difference.
    const LiveObjects before = liveObjects();
    Scene scene(fixture.archive(), {});
    ASSERT_TRUE(scene.addModel("models/box/box.bfnmdl", kIdentityMatrix));
    EXPECT_EQ(liveObjects().textures - before.textures, 1);
    EXPECT_EQ(scene.missingTextures(), 0u);
    EXPECT_TRUE(nearRgb(drawnCentre(scene, target), rgb(kRed))) << rgbText(target.centre());
}

TEST(SceneTextures, TheFirstModelToNameAStemChoosesItsCopy) {
    REQUIRE_GL();
    ArchiveWriter w;
    w.add("models/a/a.bfnmdl", quadModel({"skin.btga"}));
    w.add("models/b/b.bfnmdl", quadModel({"skin.btga"}));
    w.add("models/c/c.bfnmdl", quadModel({"skin.btga"}));
    w.add("models/a/textures/skin.btga", solidTexture(kRed));
    w.add("models/b/textures/skin.btga", solidTexture(kGreen));
    w.add("models/c/other/skin.btga", solidTexture(kBlue));
    FixtureArchive fixture(w);
    OffscreenTarget target;
    const struct {
        std::vector<std::string> order;
        Rgba colour;
    } cases[] = {
        {{"models/a/a.bfnmdl", "models/b/b.bfnmdl"}, kRed},
        {{"models/b/b.bfnmdl", "models/a/a.bfnmdl"}, kGreen},
        // No copy in c's own textures folder: the first name of the stem, in archive order.
        {{"models/c/c.bfnmdl", "models/b/b.bfnmdl"}, kRed},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh scene because a stem stays bound to its first choice: after a,
        // model b also draws red although its own folder holds green.
        Scene scene(fixture.archive(), {});
        for (const std::string& model : c.order) {
            ASSERT_TRUE(scene.addModel(model, kIdentityMatrix));
            const Pixel centre = drawnCentre(scene, target);
            EXPECT_TRUE(nearRgb(centre, rgb(c.colour))) << c.order.front() << " then " << model << ": " << rgbText(centre);
            // Hides the instance just read, so the next centre pixel comes from the next model and
            // not from this one at the same place.
            scene.setInstanceVisible(scene.instances() - 1, false);
        }
    }
}

TEST(SceneTextures, MissingTexturesAreCountedOncePerStem) {
    REQUIRE_GL();
    ArchiveWriter w;
    // m names two stems, nowhere twice and elsewhere once. n and the second add of m bring no new
    // stem, so the count stays at 2.
    w.add("models/m/m.bfnmdl", quadModel({"nowhere.btga", "Nowhere.bpng", "elsewhere.btga"}));
    w.add("models/n/n.bfnmdl", quadModel({"nowhere.btga"}));
    FixtureArchive fixture(w);
    OffscreenTarget target;
    Scene scene(fixture.archive(), {});
    ASSERT_TRUE(scene.addModel("models/m/m.bfnmdl", kIdentityMatrix));
    ASSERT_TRUE(scene.addModel("models/n/n.bfnmdl", kIdentityMatrix));
    ASSERT_TRUE(scene.addModel("models/m/m.bfnmdl", kIdentityMatrix, {}, "again"));
    EXPECT_EQ(scene.missingTextures(), 2u);
    // An unresolved texture samples white.
    EXPECT_TRUE(nearRgb(drawnCentre(scene, target), {255, 255, 255, 255})) << rgbText(target.centre());
}

TEST(SceneTextures, ReplacementsMapAStemToAnotherTexture) {
    REQUIRE_GL();
    ArchiveWriter w;
    w.add("models/m/m.bfnmdl", quadModel({"Face.btga"}));
    w.add("models/m/textures/face.btga", solidTexture(kRed));
    w.add("chars/faces/face_02.btga", solidTexture(kBlue));
    FixtureArchive fixture(w);
    OffscreenTarget target;
    Scene scene(fixture.archive(), {});
    // The replacement is found outside the model's folder and wins over the red copy in the
    // model's own textures folder.
    ASSERT_TRUE(scene.addModel("models/m/m.bfnmdl", kIdentityMatrix, {{"face", "face_02.btga"}}, "worn"));
    EXPECT_TRUE(nearRgb(drawnCentre(scene, target), rgb(kBlue))) << rgbText(target.centre());
    // The key is the stem, lower-cased; a key written any other way replaces nothing.
    Scene other(fixture.archive(), {});
    ASSERT_TRUE(other.addModel("models/m/m.bfnmdl", kIdentityMatrix, {{"Face.btga", "face_02.btga"}}));
    EXPECT_TRUE(nearRgb(drawnCentre(other, target), rgb(kRed))) << rgbText(target.centre());
}

TEST(SceneTextures, ATextureThatFailsToDecodeStoresNothing) {
    REQUIRE_GL();
    ArchiveWriter w;
    w.add("models/m/m.bfnmdl", quadModel({"broken.btga"}));
    Bytes broken = solidTexture(kRed);
    broken.resize(40);
    w.add("models/m/textures/broken.btga", broken);
    FixtureArchive fixture(w);
    Scene scene(fixture.archive(), {});
    // The second attempt must fail like the first; an entry left behind by the failed load could
    // let it succeed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_NE(errorText([&] { scene.addModel("models/m/m.bfnmdl", kIdentityMatrix); }), "") << attempt;
    }
    EXPECT_EQ(scene.instances(), 0u);
    EXPECT_EQ(scene.missingTextures(), 0u);
}

}  // namespace
}  // namespace vorel::render
