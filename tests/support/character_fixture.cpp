/*
 * Builds character test data in memory: skeletons, short clips, models made of flat quads, solid
 * textures and the level records that refer to them. characterArchive fills a stand-alone archive,
 * while addLevelCharacterKit adds a goon class with its body and head to a game-run fixture, where
 * levelCharacterObject places objects of that class. The pieces are joined by name, so a mesh,
 * texture or clip folder named in a look or a class parameter has to match the archive path
 * written for it. Both routes use characterBodyJoints, whose order and rest offsets the clips
 * depend on.
 */
#include "tests/support/character_fixture.hpp"

#include "render/character.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"

namespace vorel::testsupport {

// Each joint gives its parent's index, its place in the model and its offset from that parent, so
// the two vectors have to agree: HEAD at (0, 2, 0) is the Spine's (0, 1, 0) plus (0, 1, 0). Clips
// give their blocks in this order, block 0 for root and block 1 for Spine.
std::vector<assets::Joint> characterBodyJoints() {
    return {translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0}), translatedJoint("Spine", 0, {0, 1, 0}, {0, 1, 0}),
            translatedJoint("HEAD", 1, {0, 2, 0}, {0, 1, 0}), translatedJoint("Hat", 2, {0, 3, 0}, {0, 1, 0}),
            translatedJoint("head", 3, {0, 4, 0}, {0, 1, 0})};
}

// Channels 9, 10 and 11 of a block are the joint's x, y and z offset from its parent, in
// hundredths of a unit: a rootQuanta of 150 puts the root at x = 1.5.
Bytes characterIdleClip(std::int64_t rootQuanta) {
    assets::Animation a;
    PackedBlockSpec root;
    root.channels[9].quanta = {rootQuanta};
    PackedBlockSpec spine;
    spine.channels[9].quanta = {0};
    // 100 quanta are the Spine's rest offset of 1 in y. Another value here would add a vertical
    // shift to the skinning of the Spine and the joints below it.
    spine.channels[10].quanta = {100};
    spine.channels[11].quanta = {50};
    a.frames = 1;
    a.hasJointTable = true;
    // The joint count 2 has to equal the number of blocks on the next line. The joints from HEAD
    // on get no block of their own and are carried along by the Spine.
    a.jointFlags = jointFlagsWord(2, 1, 0, false, false);
    a.jointBlocks = {packedBlock(root, 1), packedBlock(spine, 1)};
    return animationFile(a);
}

Bytes characterStepClip(std::uint32_t frames, std::uint32_t rateIndex, bool loops) {
    assets::Animation a;
    PackedBlockSpec root;
    // Three frames give the quanta 0, 100, 200, which are x = 0, 1, 2.
    for (std::uint32_t f = 0; f < frames; ++f) root.channels[9].quanta.push_back(100 * static_cast<std::int64_t>(f));
    // A clip of no frames still gets a block with one value, packed as one frame below, while the
    // clip's own frame count stays 0.
    if (frames == 0) root.channels[9].quanta = {0};
    a.frames = frames;
    a.hasJointTable = true;
    a.jointFlags = jointFlagsWord(1, rateIndex, 0, false, loops);
    a.jointBlocks = {packedBlock(root, frames == 0 ? 1 : frames)};
    return animationFile(a);
}

// The same five names, in the same order, as the parameters of the base level in characterArchive;
// change both together.
assets::CharacterAppearance characterBaseLook() {
    return {"char_base", "head_base", "Base_Face.btga", "Base_Legs.tga", "Base_Torso.btga", 0};
}

// The three textures are files that characterArchive writes in green, red and blue, against the
// grey (90, 90, 90) of the textures the model parts name themselves.
assets::CharacterAppearance characterWornLook() {
    return {"char_body", "head_a", "face_green.btga", "legs_red.btga", "torso_blue.btga", 0};
}

// Without withBase only the base look level is left out; the models, skeletons and textures are
// written either way.
ArchiveWriter characterArchive(bool withBase, bool withGenericIdle) {
    ArchiveWriter w;
    const MaterialValues m = plainTextureMaterial();
    if (withBase) {
        assets::Level base;
        base.params = {levelTextParam("meshname", "char_base"), levelTextParam("HeadModel", "head_base"),
                       levelTextParam("FaceTexture", "Base_Face.btga"), levelTextParam("LowerTexture", "Base_Legs.tga"),
                       levelTextParam("UpperTexture", "Base_Torso.btga")};
        w.add(render::kBaseAppearanceLevel, levelFile(base));
    }
    // Two parts side by side, x from -1 to 0 for the legs texture and 0 to 1 for the torso, so the
    // lower and the upper replacement show in separate halves.
    w.add("models/char_body/char_body.bfnmdl",
          modelFile(meshModel({{quadPart(m, {"base_legs.btga"}, {-1, -1, 0, 0.5f}),
                                quadPart(m, {"base_torso.btga"}, {0, -1, 1, 0.5f})}})));
    w.add("models/char_body/char_body.bfnskl", skeletonFile(characterBodyJoints()));
    w.add("models/char_body/textures/base_legs.btga", solidTexture({90, 90, 90, 255}));
    w.add("models/char_body/textures/base_torso.btga", solidTexture({90, 90, 90, 255}));
    w.add("models/char_body/textures/legs_red.btga", solidTexture({220, 0, 0, 255}));
    w.add("models/char_body/textures/torso_blue.btga", solidTexture({0, 0, 220, 255}));
    w.add("models/head_a/head_a.bfnmdl", modelFile(meshModel({{quadPart(m, {"base_face.btga"}, {0.8f, 0.8f, 1, 1})}})));
    w.add("models/head_a/textures/base_face.btga", solidTexture({90, 90, 90, 255}));
    w.add("models/head_a/textures/face_green.btga", solidTexture({0, 220, 0, 255}));
    w.add("models/hat_top/hat_top.bfnmdl", modelFile(meshModel({{quadPart(m, {"base_face.btga"}, {-1, 0.8f, -0.8f, 1})}})));
    w.add("models/hat_top/textures/base_face.btga", solidTexture({90, 90, 90, 255}));
    // A skinned body: a square left of the centre bound wholly to the root joint.
    MaterialValues skinned = m;
    // Set on a copy, because the plain body further down still uses the unskinned material m.
    skinned.skinning = 1;
    w.add("models/char_skin/char_skin.bfnmdl",
          modelFile(meshModel({{quadPart(skinned, {"base_legs.btga"}, {-1, -0.25f, -0.5f, 0.25f})}})));
    w.add("models/char_skin/char_skin.bfnskl", skeletonFile(characterBodyJoints()));
    w.add("models/char_skin/textures/legs_red.btga", solidTexture({220, 0, 0, 255}));
    // A body whose skeleton has neither a head nor a hat joint.
    w.add("models/char_plain/char_plain.bfnmdl", modelFile(meshModel({{quadPart(m, {"base_legs.btga"})}})));
    w.add("models/char_plain/char_plain.bfnskl", skeletonFile({translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0})}));
    // The two idle clips move the root by different amounts, 1.5 here and 3 for class_hero, so a
    // pose shows which folder its clip came from.
    if (withGenericIdle) w.add("models/char_pelmin/class_generic/idle_pelmin.bfnanm", characterIdleClip(150));
    w.add("models/char_pelmin/class_hero/idle_pelmin.bfnanm", characterIdleClip(300));
    return w;
}

assets::CharacterObject levelCharacter(const std::string& name, const std::string& model,
                                       const std::string& animationClass, std::array<float, 3> position,
                                       const std::string& hat) {
    assets::CharacterObject o;
    o.placement.name = name;
    o.placement.meshName = model;
    o.placement.position = position;
    // The whole look is copied first and its model replaced afterwards; in the other order the
    // copy would put "char_body" back. Head and textures stay those of the worn look whatever the
    // body.
    o.appearance = characterWornLook();
    o.appearance.model = model;
    o.hatModel = hat;
    o.animationClass = animationClass;
    return o;
}

// Gives the class defaults; an object made by levelCharacterObject sets only its position.
assets::Level levelCharacterClass() {
    assets::Level goon;
    goon.params = {levelTextParam("meshname", "char_pelmin"),      levelVec3Param("initialposition", {0, 0, 0}),
                   levelVec3Param("initialorientation", {0, 0, 0}), levelTextParam("HeadModel", "head_goon"),
                   levelTextParam("FaceTexture", "goon_face.btga"),  levelTextParam("LowerTexture", "goon_legs.btga"),
                   levelTextParam("UpperTexture", "goon_torso.btga"), levelTextParam("AnimationClass", kGoonClipFolder)};
    return goon;
}

void addLevelCharacterKit(GameRunFixture& fixture, const std::map<std::string, Bytes>& clips) {
    const MaterialValues m = plainTextureMaterial();
    // The quad names the grey base_legs.btga, while the class's LowerTexture names goon_legs.btga,
    // the file holding kGoonColour. The body therefore has the goon colour only once its lower
    // texture has been replaced.
    fixture.with("characters", "models/char_pelmin/char_pelmin.bfnmdl",
                 modelFile(meshModel({{quadPart(m, {"base_legs.btga"}, {-1, 0, 1, 2})}})));
    fixture.with("characters", "models/char_pelmin/char_pelmin.bfnskl", skeletonFile(characterBodyJoints()));
    fixture.with("characters", "models/char_pelmin/textures/base_legs.btga", solidTexture({90, 90, 90, 255}));
    fixture.with("characters", "models/char_pelmin/textures/goon_legs.btga", solidTexture(kGoonColour));
    // The quad's y range of 0 to 0.5 is in the head's own space; at the HEAD joint, 2 units up, it
    // covers 2 to 2.5, just over the body's top edge.
    fixture.with("characters", "models/head_goon/head_goon.bfnmdl",
                 modelFile(meshModel({{quadPart(m, {"base_face.btga"}, {-0.25f, 0, 0.25f, 0.5f})}})));
    fixture.with("characters", "models/head_goon/textures/base_face.btga", solidTexture(kGoonColour));
    fixture.with("characters", std::string("levels/") + kGoonClass + ".blvl", levelFile(levelCharacterClass()));
    for (const auto& [name, bytes] : clips) fixture.with("characters", name, bytes);
}

assets::LevelObject levelCharacterObject(const std::string& name, std::array<float, 3> position,
                                         const std::string& className) {
    return levelObject(name, className, {levelVec3Param("initialposition", position)}, "Room1");
}

}  // namespace vorel::testsupport
