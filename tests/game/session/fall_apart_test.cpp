// Characters falling apart: the piece models of the character-bits level, the instances made
// once per slot and texture combination, the head and hat riding on the head piece, only the
// active pieces shown, four slots at a time, and the face texture's replacement key.
#include "game/session/fall_apart.hpp"

#include "render/render_math.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/use_objects_kit.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vorel::testsupport;
using game_fall_apart::DeadCharacter;
using game_fall_apart::LevelFallApart;

// Drives characters falling apart through a real scene and checks how two sets of state stay in
// step: the pool's slots, which hold each piece's matrix and visibility, and the scene instances
// cached under string keys. After load, start claims a pool slot and makes or finds its instances,
// still hidden; apply then copies the pool's state to them, and releasing a slot hides them at the
// next apply. The tests move or hide bodies in the pool by hand instead of simulating them.
std::array<float, 16> at(float x, float y, float z) {
    std::array<float, 16> m = vorel::render::identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Adds one-quad models for the head and hat that goon names; without them there would be nothing
// to ride on the head piece.
GameRunFixture piecesFixture() {
    GameRunFixture fixture = gameRunFixture();
    addCharBits(fixture);
    for (const char* mesh : {"head1", "hat1"}) {
        fixture.with("models", std::string("models/") + mesh + "/" + mesh + ".bfnmdl",
                     modelFile(meshModel({{quadPart(plainTextureMaterial(), {"c.btga"})}})));
    }
    return fixture;
}

// The character stands at (3, 0, 4) with its head 1.5 and its hat 2 above that. The heights
// expected after a move are worked out from these offsets.
DeadCharacter goon(const std::string& name) {
    DeadCharacter dead;
    dead.name = name;
    dead.appearance.headModel = "head1";
    dead.appearance.faceTexture = "goonface";
    dead.appearance.upperTexture = "goonup";
    dead.appearance.lowerTexture = "goonlow";
    dead.hatModel = "hat1";
    dead.matrix = at(3, 0, 4);
    dead.headMatrix = at(3, 1.5f, 4);
    dead.hatMatrix = at(3, 2, 4);
    return dead;
}

class FallApart : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        files = std::make_unique<FixtureArchive>(piecesFixture().writer());
        scene = std::make_unique<vorel::render::Scene>(files->archive(), std::vector<std::string>{});
        vorel::assets::CharacterAppearance base;
        base.faceTexture = "Face_Player.BTGA";
        fallApart.load(files->archive(), random, base);
    }

    // The scene is built on the archive, so it is declared after it and destroyed before it.
    std::unique_ptr<FixtureArchive> files;
    std::unique_ptr<vorel::render::Scene> scene;
    vorel::runtime::GameRandom random{7};
    LevelFallApart fallApart;
};

// The order of the meshes is also the order of a slot's bodies and instances: 0 head, 1 body, 2
// arm, 3 legs, 4 hips. Other tests index by these numbers.
TEST_F(FallApart, PiecesOfTheCharacterBitsLevelAndInstancesKeyedBySlotAndTextures) {
    EXPECT_EQ(fallApart.pieceMeshes,
              (std::array<std::string, 5>{"piece_head", "piece_body", "piece_arm", "piece_legs", "piece_hips"}));
    ASSERT_TRUE(fallApart.start(*scene, files->archive(), goon("goon1")));
    // Every key starts with the slot number, so two slots never share an instance. Body and arm
    // carry the upper texture, legs and hips the lower one, and the head its face texture.
    for (const std::string key :
         {"0|fallapart|piece_body|upper_test", "0|fallapart|piece_arm|upper_test", "0|fallapart|piece_legs|lower_test",
          "0|fallapart|piece_hips|lower_test", "0|head|models/head1/head1.bfnmdl|goonface", "0|models/hat1/hat1.bfnmdl"}) {
        EXPECT_EQ(fallApart.instances.count(key), 1u) << key;
    }
    // piece_head gets no instance, as the character's own head model takes its place. Legs and
    // hips are both made, although only one of them will show.
    EXPECT_EQ(fallApart.instances.size(), 6u);
    for (const auto& [key, id] : fallApart.instances) EXPECT_FALSE(scene->instanceVisible(id)) << key;
}

TEST_F(FallApart, TheHeadAndHatRideOnTheHeadPieceAndOnlyActivePiecesShow) {
    ASSERT_TRUE(fallApart.start(*scene, files->archive(), goon("goon1")));
    const LevelFallApart::Slot& slot = fallApart.slots[0];
    vorel::runtime::FallApartSlot& pooled = fallApart.pool->slots[0];
    // The body is moved after start, which has already recorded the character's matrix; the
    // difference between the two is what carries the head and hat.
    pooled.bodies[0].matrix = at(5, 0.5f, 4);
    fallApart.apply(*scene);
    const std::uint64_t head = *slot.instances[0];
    const std::uint64_t hat = *slot.instances[game_fall_apart::kHatPiece];
    EXPECT_TRUE(scene->instanceVisible(head));
    EXPECT_TRUE(scene->instanceVisible(hat));
    // Carried by the head piece: moved 2 along x and 0.5 up from the character's matrix.
    EXPECT_NEAR(scene->instanceTransform(head)[12], 5, 1e-5f);
    // The head began at 1.5 and the hat at 2, so a rise of 0.5 gives 2.0 and 2.5. These are
    // products of matrices, hence the tolerance; the other pieces take their body's matrix
    // unchanged and are compared exactly.
    EXPECT_NEAR(scene->instanceTransform(head)[13], 2.0f, 1e-5f);
    EXPECT_NEAR(scene->instanceTransform(hat)[13], 2.5f, 1e-5f);
    // The variant is the index of the lower piece in use, 3 or 4. It is read back from the pool so
    // that the test holds whichever was picked.
    const std::size_t picked = pooled.variant;
    const std::size_t other = picked == 3 ? 4 : 3;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, picked}) {
        EXPECT_TRUE(scene->instanceVisible(*slot.instances[piece])) << piece;
        EXPECT_EQ(scene->instanceTransform(*slot.instances[piece]), pooled.bodies[piece].matrix) << piece;
    }
    EXPECT_FALSE(scene->instanceVisible(*slot.instances[other]));
    // The head piece settled: head and hat go, the body stays.
    pooled.bodies[0].visible = false;
    fallApart.apply(*scene);
    EXPECT_FALSE(scene->instanceVisible(head));
    EXPECT_FALSE(scene->instanceVisible(hat));
    EXPECT_TRUE(scene->instanceVisible(*slot.instances[1]));
    // A freed slot shows nothing.
    fallApart.pool->release(0);
    fallApart.apply(*scene);
    for (const auto& [key, id] : fallApart.instances) EXPECT_FALSE(scene->instanceVisible(id)) << key;
}

TEST_F(FallApart, FourAtATimeAndAFreedSlotReusesItsInstances) {
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(fallApart.start(*scene, files->archive(), goon("goon" + std::to_string(i))));
    // Slots 0 to 3 are taken, so a fifth start is refused instead of pushing out an older
    // character.
    EXPECT_FALSE(fallApart.start(*scene, files->archive(), goon("goon4")));
    const std::size_t keys = fallApart.instances.size();
    // The scene's own count is compared as well, since an instance made again under an existing
    // key would leave the map's size unchanged.
    const std::uint64_t sceneInstances = scene->instances();
    fallApart.pool->release(0);
    // Slot 0 is the only free one. The name "again" is not part of any key, and models and
    // textures are the same, so each lookup finds an existing instance.
    ASSERT_TRUE(fallApart.start(*scene, files->archive(), goon("again")));
    EXPECT_EQ(fallApart.instances.size(), keys);
    EXPECT_EQ(scene->instances(), sceneInstances);
}

TEST_F(FallApart, WithoutHeadAndHatOnlyTheBodyArmAndOneLowerPieceShow) {
    DeadCharacter dead = goon("bare");
    dead.appearance.headModel.clear();
    dead.hatModel.clear();
    dead.headMatrix.reset();
    dead.hatMatrix.reset();
    ASSERT_TRUE(fallApart.start(*scene, files->archive(), dead));
    const LevelFallApart::Slot& slot = fallApart.slots[0];
    EXPECT_FALSE(slot.instances[0].has_value());
    EXPECT_FALSE(slot.instances[game_fall_apart::kHatPiece].has_value());
    // Without the pose's head matrix the character's own stands in.
    EXPECT_EQ(slot.headMatrix, dead.matrix);
    fallApart.apply(*scene);
    int shown = 0;
    for (const auto& [key, id] : fallApart.instances) shown += scene->instanceVisible(id) ? 1 : 0;
    // The three are the body, the arm and whichever of legs or hips was picked.
    EXPECT_EQ(shown, 3);
}

// Only the part after the last dot is cut, so "Face.Old.Png" keeps its inner dot, and a name
// without a dot is just lower-cased.
TEST(FallApartFace, TheBaseFaceTextureLowerCasedWithoutItsExtension) {
    EXPECT_EQ(game_fall_apart::faceReplacementKey("Face_Player.BTGA"), "face_player");
    EXPECT_EQ(game_fall_apart::faceReplacementKey("Face.Old.Png"), "face.old");
    EXPECT_EQ(game_fall_apart::faceReplacementKey("NoDot"), "nodot");
}

// This is a plain test because the fixture's SetUp would call load. A start without it must report
// false.
TEST(FallApartUnloaded, StartsNothingBeforeLoading) {
    LevelFallApart fallApart;
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    FixtureArchive files(gameRunFixture().writer());
    vorel::render::Scene scene(files.archive(), {});
    EXPECT_FALSE(fallApart.start(scene, files.archive(), goon("goon1")));
}

}  // namespace
