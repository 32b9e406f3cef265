/*
 * Follows characters from archive entries to instances in a Scene. A rig and an animation clip
 * give a pose, one skinning matrix per joint; body, head and hat are separate instances, with the
 * pose deforming the body and carrying the other two. The early tests need only archives and
 * matrix arithmetic, while those that draw or add models need OpenGL. Level placement runs the
 * whole chain for a list of objects, skipping those without a body model but failing on other
 * absent entries. Matrices are column-major, and expected values are worked out in row form and
 * then converted or compared.
 */
#include "render/character.hpp"

#include "assets/archive.hpp"
#include "render/scene.hpp"
#include "tests/render/scene_gl.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/matrix_oracle.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

namespace vorel::render {
namespace {

using namespace vorel::testsupport;
using Matrix = std::array<float, 16>;

// As a view matrix this leaves model coordinates as clip coordinates, so -1 to 1 spans the target.
constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const Rows3 kNoTurn{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

Matrix translation(double x, double y, double z) { return columnMajor(affine(kNoTurn, {x, y, z})); }

// The translation column of a column-major matrix.
std::array<float, 3> origin(const Matrix& m) { return {m[12], m[13], m[14]}; }

// ---------------------------------------------------------------------------------------------
// Archive side

TEST(CharacterAssets, RigsFindTheirSkeletonAndJoints) {
    // The rig loader is given the model path and derives the skeleton path from it.
    FixtureArchive fixture(characterArchive());
    const CharacterRig rig = loadCharacterRig(fixture.archive(), "models/char_body/char_body.bfnmdl");
    EXPECT_EQ(rig.skeleton.joints.size(), 5u);
    // The first joint whose lower-cased name matches: "HEAD", not the later "head".
    EXPECT_EQ(rig.headJoint, std::optional<std::uint64_t>(2));
    EXPECT_EQ(rig.hatJoint, std::optional<std::uint64_t>(3));

    const CharacterRig plain = loadCharacterRig(fixture.archive(), "models/char_plain/char_plain.bfnmdl");
    // A skeleton without these joints is no error. The empty index later makes the head or hat
    // follow the character's root.
    EXPECT_FALSE(plain.headJoint.has_value());
    EXPECT_FALSE(plain.hatJoint.has_value());

    struct Case {
        std::string model;
        std::string error;
    };
    // The skeleton path replaces everything from the last "." (or is appended without one).
    const Case missing[] = {{"models/none/none.bfnmdl", "not in archive: models/none/none.bfnskl"},
                            {"models/a.b/body", "not in archive: models/a.bfnskl"},
                            {"models/body", "not in archive: models/body.bfnskl"}};
    // In the second case the last dot belongs to a directory: "models/a.b/body" is cut after
    // "models/a", which gives "models/a.bfnskl".
    for (const Case& c : missing) {
        EXPECT_EQ(errorText([&] { loadCharacterRig(fixture.archive(), c.model); }), c.error) << c.model;
    }
}

TEST(CharacterAssets, ClipsFallBackToTheGenericClass) {
    FixtureArchive with(characterArchive());
    // The first flag keeps the player level in the archive, the second the generic idle clip. The
    // hero's own idle clip is there in both fixtures.
    FixtureArchive without(characterArchive(true, false));
    struct Case {
        FixtureArchive* fixture;
        std::string animationClass;
        std::string want;
    };
    // The class's own clip is looked up first. If it is absent the generic path is returned, even
    // from the archive that lacks that clip.
    const Case cases[] = {
        {&with, "class_hero", "models/char_pelmin/class_hero/idle_pelmin.bfnanm"},
        {&with, "class_villain", "models/char_pelmin/class_generic/idle_pelmin.bfnanm"},
        // The fallback is not checked.
        {&without, "class_villain", "models/char_pelmin/class_generic/idle_pelmin.bfnanm"},
        {&without, "class_hero", "models/char_pelmin/class_hero/idle_pelmin.bfnanm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(levelCharacterAnimationPath(c.fixture->archive(), c.animationClass, "idle"), c.want) << c.animationClass;
    }
    // The fallback is decided for each clip, not for the class: the hero has an idle of its own
    // but no run.
    EXPECT_EQ(levelCharacterAnimationPath(with.archive(), "class_hero", "run"),
              "models/char_pelmin/class_generic/run_pelmin.bfnanm");

    EXPECT_EQ(loadAnimation(with.archive(), "models/char_pelmin/class_hero/idle_pelmin.bfnanm").frames, 1u);
    // An absent fallback shows up here, when the clip is loaded, and not while its path is chosen.
    EXPECT_EQ(errorText([&] { loadAnimation(without.archive(), "models/char_pelmin/class_generic/idle_pelmin.bfnanm"); }),
              "not in archive: models/char_pelmin/class_generic/idle_pelmin.bfnanm");
}

TEST(CharacterAssets, BaseAppearanceComesFromThePlayerLevel) {
    FixtureArchive fixture(characterArchive());
    // These names say which textures a worn look replaces. They come back with their case and
    // extension as stored; folding happens later, when textures are matched.
    const assets::CharacterAppearance base = readBaseAppearance(fixture.archive());
    EXPECT_EQ(base.model, "char_base");
    EXPECT_EQ(base.headModel, "head_base");
    EXPECT_EQ(base.faceTexture, "Base_Face.btga");
    EXPECT_EQ(base.lowerTexture, "Base_Legs.tga");
    EXPECT_EQ(base.upperTexture, "Base_Torso.btga");

    FixtureArchive bare(characterArchive(false));
    // There is no built-in default look, so an archive without the player level cannot supply one.
    EXPECT_EQ(errorText([&] { readBaseAppearance(bare.archive()); }), "not in archive: levels/chars/char_player.blvl");
}

// ---------------------------------------------------------------------------------------------
// Joint matrices to world matrices

TEST(CharacterJoints, AttachedModelsFollowTheirJointInsideThePose) {
    // The root and the joint turn about different axes and both move, so multiplying them in the
    // wrong order would give another matrix.
    const Matrix root = columnMajor(affine(rotationY(0.7), {10, 0, 5}));
    const Matrix joint1 = columnMajor(affine(rotationX(0.4), {1, 2, 3}));
    const std::vector<Matrix> pose{kIdentity, joint1};
    // root applied after the joint matrix: root x joint in textbook order.
    const Matrix carried = columnMajor(product(rowsOf(root), rowsOf(joint1)));
    struct Case {
        std::optional<std::uint64_t> joint;
        Matrix want;
    };
    // The pose has two entries, so index 2 is just past its end. The largest 64-bit value would
    // wrap to 0 if a bounds check added one to it. Both fall back to the root, as no joint does.
    const Case cases[] = {{std::nullopt, root}, {1, carried}, {2, root}, {~std::uint64_t{0}, root}};
    for (const Case& c : cases) {
        const Matrix got = attachedModelWorld(c.joint, pose, root);
        // 999 merely labels the case without a joint in a failure message.
        EXPECT_LT(largestDifference(rowsOf(got), rowsOf(c.want)), 1e-5) << (c.joint ? *c.joint : 999);
    }
}

// The hand items and the level characters find their bones by name: the first joint whose
// lower-cased name is the one asked for, which is given in lower case.
TEST(CharacterJoints, JointIndexFindsTheFirstJointOfTheLowerCasedName) {
    assets::Skeleton skeleton;
    for (const char* name : {"Root", "R_Hand", "HEAD", "head", "hat"}) {
        assets::Joint joint;
        joint.name = name;
        skeleton.joints.push_back(joint);
    }
    // Only the joint names are lower-cased, not the name asked for: "HEAD" finds nothing although
    // a joint is spelled that way. "head" stops at index 2 and never reaches the exact match at 3.
    const struct {
        const char* name;
        std::optional<std::uint64_t> index;
    } cases[] = {{"root", 0}, {"r_hand", 1}, {"head", 2}, {"hat", 4}, {"HEAD", std::nullopt}, {"tail", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(jointIndex(skeleton, c.name), c.index) << c.name;
    EXPECT_FALSE(jointIndex(assets::Skeleton{}, "head").has_value());
}

TEST(CharacterJoints, JointWorldAddsTheBindPosition) {
    FixtureArchive fixture(characterArchive());
    const CharacterRig rig = loadCharacterRig(fixture.archive(), "models/char_body/char_body.bfnmdl");
    const assets::Animation idle = loadAnimation(fixture.archive(), "models/char_pelmin/class_generic/idle_pelmin.bfnanm");
    // A skinning matrix tells how far a joint has moved from its rest position, not where it is.
    // For the head joint that is (1.5, 0, 0.5), so its rest height of 2 has to be added back.
    const std::vector<Matrix> pose = assets::skinMatrices(rig.skeleton, idle, 0.0);
    const Matrix root = columnMajor(affine(rotationZ(0.5), {10, 0, 5}));

    // HEAD's global is its rest chain moved by the root's x and the spine's z: (1.5, 2, 0.5).
    const std::optional<Matrix> head = jointWorld(rig, "head", pose, root);
    ASSERT_TRUE(head.has_value());
    // The root's turn applies to the whole offset, rest height included, so the sum is made before
    // multiplying by the root.
    const Rows4 want = product(rowsOf(root), affine(kNoTurn, {1.5, 2, 0.5}));
    EXPECT_LT(largestDifference(rowsOf(*head), want), 1e-4);

    // An unknown joint gives no matrix at all, whereas attachedModelWorld would fall back to the
    // root.
    EXPECT_FALSE(jointWorld(rig, "tail", pose, root).has_value());
    // Names are given in lower case; joint names are lower-cased before comparing.
    EXPECT_FALSE(jointWorld(rig, "HEAD", pose, root).has_value());
}

// ---------------------------------------------------------------------------------------------
// Scene instances

struct Drawn {
    Pixel left, right, centre;
};

// Depth testing and culling are switched off before the frame, so the flat test shapes are not
// lost through their depth or winding. The samples at x 8 and 24 fall in the left and right
// halves, where the body uses different textures.
Drawn drawScene(Scene& scene, OffscreenTarget& target) {
    target.clear({0, 0, 0, 255});
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    beginFrame(1.0f);
    scene.draw(kIdentity);
    return {target.pixel(8, 16), target.pixel(24, 16), target.centre()};
}

TEST(CharacterScene, AddingTexturesBodyHeadAndHat) {
    REQUIRE_GL();
    FixtureArchive fixture(characterArchive());
    OffscreenTarget target;
    ASSERT_TRUE(target.complete());
    Scene scene(fixture.archive(), {});

    // The base look names the textures to replace and the worn look the ones to put there. The
    // empty string means no hat.
    const CharacterInstance plain = addCharacter(scene, characterBaseLook(), characterWornLook(), "", "guard", kIdentity);
    // The key joins the object name, the body's model path, the upper texture and the lower
    // texture, in that order.
    EXPECT_EQ(plain.bodyKey, "guard|models/char_body/char_body.bfnmdl|torso_blue.btga|legs_red.btga");
    // Parts are added body first, then head, then hat, and each takes the next free instance
    // index. The second character below therefore starts at 2.
    EXPECT_EQ(plain.body, 0u);
    EXPECT_EQ(plain.head, 1u);
    EXPECT_FALSE(plain.hat.has_value());
    EXPECT_EQ(scene.instances(), 2u);
    EXPECT_EQ(scene.instanceModel(plain.head), "models/head_a/head_a.bfnmdl");

    // Lower texture on the left half, upper on the right, the face replaced on the head.
    const Drawn drawn = drawScene(scene, target);
    EXPECT_TRUE(nearRgb(drawn.left, {220, 0, 0, 255})) << rgbText(drawn.left);
    EXPECT_TRUE(nearRgb(drawn.right, {0, 0, 220, 255})) << rgbText(drawn.right);
    // This corner pixel shows the head model, whose face texture was replaced by the green one.
    EXPECT_TRUE(nearRgb(target.pixel(31, 31), {0, 220, 0, 255})) << rgbText(target.pixel(31, 31));

    const CharacterInstance hatted = addCharacter(scene, characterBaseLook(), characterWornLook(), "hat_top", "other", translation(0, 0, 0));
    EXPECT_EQ(hatted.body, 2u);
    EXPECT_EQ(hatted.head, 3u);
    EXPECT_EQ(hatted.hat, std::optional<std::uint64_t>(4));
    EXPECT_EQ(scene.instanceModel(4), "models/hat_top/hat_top.bfnmdl");
    EXPECT_EQ(scene.instances(), 5u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(CharacterScene, EqualBaseStemsKeepTheLowerReplacement) {
    REQUIRE_GL();
    FixtureArchive fixture(characterArchive());
    OffscreenTarget target;
    Scene scene(fixture.archive(), {});
    // Both base textures have the stem "base_legs": the left half (base_legs) gets the lower
    // texture; the right half (base_torso) is not replaced at all.
    assets::CharacterAppearance base = characterBaseLook();
    // Matching drops the extension and ignores case, so both names become "base_legs" and compete
    // for one replacement.
    base.lowerTexture = "Base_Legs.btga";
    base.upperTexture = "BASE_LEGS.tga";
    addCharacter(scene, base, characterWornLook(), "", "k", kIdentity);
    const Drawn drawn = drawScene(scene, target);
    EXPECT_TRUE(nearRgb(drawn.left, {220, 0, 0, 255})) << rgbText(drawn.left);
    // Grey is the right half's own texture: once the upper name has changed, no base entry names
    // base_torso.
    EXPECT_TRUE(nearRgb(drawn.right, {90, 90, 90, 255})) << rgbText(drawn.right);
}

TEST(CharacterScene, MissingModelsFailAndKeepWhatWasAdded) {
    REQUIRE_GL();
    FixtureArchive fixture(characterArchive());
    struct Case {
        std::string body, head, hat;
        std::string error;
        std::uint64_t instances;
    };
    // Each part is loaded and added before the next is tried, so the count shows how far the call
    // got. "Head_None" is looked up in lower case. A plain name doubles as its folder, while
    // "hats/none", which has a slash, is used as the path directly.
    const Case cases[] = {
        {"char_none", "head_a", "", "not in archive: models/char_none/char_none.bfnmdl", 0},
        {"char_body", "Head_None", "", "not in archive: models/head_none/head_none.bfnmdl", 1},
        {"char_body", "head_a", "hats/none", "not in archive: models/hats/none.bfnmdl", 2},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case makes the count start at zero.
        Scene scene(fixture.archive(), {});
        assets::CharacterAppearance look = characterWornLook();
        look.model = c.body;
        look.headModel = c.head;
        EXPECT_EQ(errorText([&] { addCharacter(scene, characterBaseLook(), look, c.hat, "k", kIdentity); }), c.error);
        // Nothing is rolled back: a caller that catches the hat error still has a body and a head
        // in the scene.
        EXPECT_EQ(scene.instances(), c.instances) << c.error;
    }
}

TEST(CharacterScene, PlacingPutsHeadAndHatOnTheirJoints) {
    REQUIRE_GL();
    FixtureArchive fixture(characterArchive());
    Scene scene(fixture.archive(), {});
    const CharacterRig rig = loadCharacterRig(fixture.archive(), "models/char_body/char_body.bfnmdl");
    const CharacterRig plainRig = loadCharacterRig(fixture.archive(), "models/char_plain/char_plain.bfnmdl");
    const assets::Animation idle = loadAnimation(fixture.archive(), "models/char_pelmin/class_generic/idle_pelmin.bfnanm");
    const Matrix root = columnMajor(affine(rotationY(1.0), {10, 0, 5}));
    // Head and hat move by the skinning matrix, as the body's own vertices do. The head joint's
    // rest height of 2 is therefore absent here, unlike in the matrix jointWorld gives.
    const Rows4 onJoint = product(rowsOf(root), affine(kNoTurn, {1.5, 0, 0.5}));

    const CharacterInstance c = addCharacter(scene, characterBaseLook(), characterWornLook(), "hat_top", "k", kIdentity);
    // This deforms the body in the scene and also returns the pose, which placeCharacter needs for
    // the head and hat. The two steps should use the same pose.
    const std::vector<Matrix> pose = poseBody(scene, rig, c, idle, 0.0);
    ASSERT_EQ(pose.size(), 5u);
    // The head joint's skinning matrix: moved by the root's x and the spine's z.
    EXPECT_LT(largestDifference(rowsOf(pose[2]), affine(kNoTurn, {1.5, 0, 0.5})), 1e-5);

    struct Case {
        const CharacterRig* rig;
        std::vector<Matrix> pose;
        Rows4 head, hat;
        const char* what;
    };
    const std::vector<Matrix> shortPose(pose.begin(), pose.begin() + 3);  // holds the head joint, not the hat
    // Head and hat are checked against the pose separately. With three matrices the head joint, 2,
    // is still covered, but the hat joint, 3, is not, so just the hat falls back to the root.
    const Case cases[] = {{&rig, pose, onJoint, onJoint, "full pose"},
                          {&rig, shortPose, onJoint, rowsOf(root), "hat joint past the pose"},
                          {&rig, {}, rowsOf(root), rowsOf(root), "empty pose"},
                          {&plainRig, pose, rowsOf(root), rowsOf(root), "no head or hat joint"}};
    for (const Case& k : cases) {
        placeCharacter(scene, *k.rig, c, k.pose, root);
        // The body gets the root matrix itself. The pose is already in its vertices and would
        // count twice if it were applied here too.
        EXPECT_EQ(scene.instanceTransform(c.body), root) << k.what;
        EXPECT_LT(largestDifference(rowsOf(scene.instanceTransform(c.head)), k.head), 1e-4) << k.what;
        EXPECT_LT(largestDifference(rowsOf(scene.instanceTransform(*c.hat)), k.hat), 1e-4) << k.what;
    }

    // Without a hat only body and head move; the next instance keeps its own transform.
    const CharacterInstance bare = addCharacter(scene, characterBaseLook(), characterWornLook(), "", "b", kIdentity);
    // The first character holds indexes 0 to 2 and the bare one 3 and 4. An absent hat must not be
    // taken for some index, or another character's part would move.
    const Matrix before = scene.instanceTransform(*c.hat);
    placeCharacter(scene, rig, bare, pose, translation(1, 2, 3));
    EXPECT_EQ(origin(scene.instanceTransform(bare.body)), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(scene.instanceTransform(*c.hat), before);
    // Placing just changes transforms; the five instances all come from the two addCharacter
    // calls.
    EXPECT_EQ(scene.instances(), 5u);
}

TEST(CharacterScene, PosingSkinsTheBodyUnderItsKey) {
    REQUIRE_GL();
    FixtureArchive fixture(characterArchive());
    OffscreenTarget target;
    Scene scene(fixture.archive(), {});
    assets::CharacterAppearance look = characterWornLook();
    look.model = "char_skin";
    const CharacterInstance c = addCharacter(scene, characterBaseLook(), look, "", "k", kIdentity);
    // The skinned vertices are stored under the body key, so poseBody reaches them through the key
    // that addCharacter returned.
    EXPECT_EQ(scene.skinnedParts(c.bodyKey), 1u);
    const CharacterRig rig = loadCharacterRig(fixture.archive(), "models/char_skin/char_skin.bfnmdl");
    const assets::Animation idle = loadAnimation(fixture.archive(), "models/char_pelmin/class_generic/idle_pelmin.bfnanm");

    drawScene(scene, target);
    // Before any pose is applied the square is drawn at its rest position on the left, and the
    // right shows the clear colour.
    EXPECT_TRUE(nearRgb(target.pixel(4, 16), {220, 0, 0, 255})) << rgbText(target.pixel(4, 16));
    EXPECT_TRUE(nearRgb(target.pixel(28, 16), {0, 0, 0, 255})) << rgbText(target.pixel(28, 16));
    // The idle root moves 1.5 along x: the square goes from x -1..-0.5 to 0.5..1.
    poseBody(scene, rig, c, idle, 0.0);
    drawScene(scene, target);
    // The old place must be empty too, which shows that the vertices were replaced and not drawn a
    // second time.
    EXPECT_TRUE(nearRgb(target.pixel(4, 16), {0, 0, 0, 255})) << rgbText(target.pixel(4, 16));
    EXPECT_TRUE(nearRgb(target.pixel(28, 16), {220, 0, 0, 255})) << rgbText(target.pixel(28, 16));
}

TEST(CharacterLevel, CharactersArePlacedInTheirIdleClip) {
    REQUIRE_GL();
    FixtureArchive fixture(characterArchive());
    Scene scene(fixture.archive(), {});
    // The object with the absent body sits in the middle, to show that the ones after it are still
    // placed.
    const std::vector<assets::CharacterObject> objects{
        levelCharacter("guard_a", "char_body", "class_hero", {10, 0, 5}, "hat_top"),
        levelCharacter("nobody", "char_missing", "class_hero", {0, 0, 0}),
        levelCharacter("guard_b", "char_body", "class_villain", {-4, 1, 2}),
    };
    // The result has one entry for each object, in the same order, and a skipped object leaves an
    // empty one. Callers can therefore match entries to objects by index.
    const auto placed = placeLevelCharacters(scene, fixture.archive(), objects);
    ASSERT_EQ(placed.size(), 3u);
    ASSERT_TRUE(placed[0].has_value());
    EXPECT_FALSE(placed[1].has_value());
    ASSERT_TRUE(placed[2].has_value());
    // Three parts for the guard with a hat and two for the one without.
    EXPECT_EQ(scene.instances(), 5u);

    // Two characters on one body model: two cache keys, told apart by the object names.
    EXPECT_EQ(placed[0]->bodyKey, "guard_a|models/char_body/char_body.bfnmdl|torso_blue.btga|legs_red.btga");
    // Posing works through the key. With a shared key the second guard's pose, moved by 1.5, would
    // overwrite the first one's, moved by 3.
    EXPECT_EQ(placed[2]->bodyKey, "guard_b|models/char_body/char_body.bfnmdl|torso_blue.btga|legs_red.btga");

    // The hero clip moves the root 3 along x, the generic one (the villain has none) 1.5.
    struct Case {
        std::size_t entry;
        std::array<float, 3> body, head;
    };
    // The head is the object's position plus the clip's offset: 10 + 3 and 5 + 0.5 for the hero,
    // -4 + 1.5 and 2 + 0.5 for the villain. The body instance stays at the object's position,
    // since its own offset is in the vertices.
    const Case cases[] = {{0, {10, 0, 5}, {13, 0, 5.5f}}, {2, {-4, 1, 2}, {-2.5f, 1, 2.5f}}};
    for (const Case& c : cases) {
        const CharacterInstance& i = *placed[c.entry];
        for (std::size_t a = 0; a < 3; ++a) {
            EXPECT_NEAR(origin(scene.instanceTransform(i.body))[a], c.body[a], 1e-4) << c.entry;
            EXPECT_NEAR(origin(scene.instanceTransform(i.head))[a], c.head[a], 1e-4) << c.entry;
        }
    }
    ASSERT_TRUE(placed[0]->hat.has_value());
    EXPECT_NEAR(origin(scene.instanceTransform(*placed[0]->hat))[0], 13.0f, 1e-4);
    EXPECT_FALSE(placed[2]->hat.has_value());
    // This form returns the number placed, not the number given. Objects already in the scene are
    // not recognised, so a second call adds all five instances again.
    EXPECT_EQ(addLevelCharacters(scene, fixture.archive(), objects), 2u);
    EXPECT_EQ(scene.instances(), 10u);
}

TEST(CharacterLevel, NothingToPlaceReadsNothing) {
    // No objects: the base level is not even read.
    FixtureArchive bare(characterArchive(false));
    // This archive has no player level, so any attempt to read it would throw. The empty result
    // shows that the list is checked first.
    Scene empty(bare.archive(), {});
    EXPECT_TRUE(placeLevelCharacters(empty, bare.archive(), {}).empty());

    // Every body missing: nothing added, no GL needed.
    FixtureArchive fixture(characterArchive());
    Scene scene(fixture.archive(), {});
    const std::vector<assets::CharacterObject> objects{levelCharacter("a", "char_missing", "class_hero", {0, 0, 0}),
                                                       levelCharacter("b", "other/none", "class_generic", {0, 0, 0})};
    // Body models are looked for before anything is loaded into the scene, so a list without a
    // usable body ends with a count of 0 and not an error.
    EXPECT_EQ(addLevelCharacters(scene, fixture.archive(), objects), 0u);
    EXPECT_EQ(scene.instances(), 0u);
    // The base level is read once there are objects, whatever their bodies.
    EXPECT_EQ(errorText([&] { addLevelCharacters(empty, bare.archive(), objects); }),
              "not in archive: levels/chars/char_player.blvl");
}

// An absent body is the one gap that placement skips. Once the body exists, an absent clip, head
// or hat ends the whole call with an error, and no list of results is returned.
TEST(CharacterLevel, MissingFallbackClipHeadOrHatFailsTheCall) {
    REQUIRE_GL();
    FixtureArchive noGeneric(characterArchive(true, false));
    FixtureArchive fixture(characterArchive());
    struct Case {
        FixtureArchive* fixture;
        assets::CharacterObject object;
        std::string error;
    };
    assets::CharacterObject headless = levelCharacter("h", "char_body", "class_hero", {0, 0, 0});
    headless.appearance.headModel = "head_gone";
    // The first case needs the villain, because a hero would find its own idle clip and never ask
    // for the generic one. The other two use the hero, so the clip loads and the head or hat is
    // what fails.
    const Case cases[] = {
        {&noGeneric, levelCharacter("v", "char_body", "class_villain", {0, 0, 0}),
         "not in archive: models/char_pelmin/class_generic/idle_pelmin.bfnanm"},
        {&fixture, headless, "not in archive: models/head_gone/head_gone.bfnmdl"},
        {&fixture, levelCharacter("t", "char_body", "class_hero", {0, 0, 0}, "hat_gone"),
         "not in archive: models/hat_gone/hat_gone.bfnmdl"},
    };
    for (const Case& c : cases) {
        Scene scene(c.fixture->archive(), {});
        EXPECT_EQ(errorText([&] { placeLevelCharacters(scene, c.fixture->archive(), {c.object}); }), c.error);
    }
}

}  // namespace
}  // namespace vorel::render
