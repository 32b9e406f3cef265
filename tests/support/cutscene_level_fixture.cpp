/*
 * Builds the files of a small test level with an in-engine cutscene, all in memory. The level, its
 * classes, the models and the cutscene are first made as values, then turned into file bytes and
 * stored in the fixture under their archive paths. Shared strings tie the pieces together: an
 * object's class and mesh name reappear in the paths of the class and model files, and the
 * CSCharacter texts "goon" and "crate" are also folders of cutscene actors. Renaming one means
 * renaming its partners.
 */
#include "tests/support/cutscene_level_fixture.hpp"

#include "assets/level.hpp"
#include "assets/path_name_hash.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/sound_writer.hpp"

namespace vorel::testsupport {
namespace {

constexpr std::uint32_t kActorPosition = 0xDCD633E0;

// Takes the parameters by value and appends the position last, so callers list only what is
// special to the object; "Player1Start" passes none and carries just its position at the origin.
assets::LevelObject placed(const std::string& name, const std::string& className, std::vector<assets::LevelParam> params,
                           std::array<float, 3> at = {0, 0, 0}) {
    params.push_back(levelVec3Param("initialposition", at));
    return levelObject(name, className, std::move(params), "Room1");
}

// Declares the three parameters that both classes here share, with blank or zero defaults, then
// the extra ones. A parameter that an object sets must be declared here or in `extra`.
assets::Level classLevel(std::vector<assets::LevelParam> extra) {
    assets::Level level;
    level.params = {levelTextParam("meshname", ""), levelVec3Param("initialposition", {0, 0, 0}),
                    levelVec3Param("initialorientation", {0, 0, 0})};
    for (assets::LevelParam& param : extra) level.params.push_back(std::move(param));
    return level;
}

// A script of one call, after a wait of one update when `waitFirst`, so that a script started
// with the level makes its call inside an update's script step.
assets::LevelScript script(const std::string& name, const std::string& command, std::vector<std::string> args,
                           bool waitFirst = false) {
    assets::ScriptCall call;
    call.command = command;
    call.args = std::move(args);
    assets::LevelScript s;
    s.nameHash = assets::nameHash(name);
    if (waitFirst) s.calls.push_back(assets::ScriptCall{"wait", {"0"}});
    s.calls.push_back(call);
    return s;
}

// The second argument is the parent's index: -1 for the root, 0 for the joint that hangs on the
// first entry. Inserting a joint before another shifts these indices.
std::vector<assets::Joint> twoJoints() {
    return {translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0}), translatedJoint("top", 0, {0, 1, 0}, {0, 1, 0})};
}

// A clip of `frames` frames at 30 fps placing its actor at x.
assets::Animation clipAt(std::uint32_t frames, float fromX, float toX) {
    // Equal ends give a track with a single key, so clipAt(30, -3, -3) holds its actor at -3 for
    // one second, while clipAt(90, 3, 5) moves it from 3 to 5 over three seconds.
    assets::Animation clip = curveAnimation(frames, {lineTrack(kActorPosition, fromX, toX)});
    clip.rateIndex = 1;
    return clip;
}

// The lines are written in the manifest's form, relative to the cutscene's folder: "goon", "goon"
// and "goon_0060.fnanm" give "goon/goon.fnmdl", "goon/goon.fnskl" and "goon/goon_0060.fnanm". The
// archive paths are derived from them later, by cutsceneFilePath.
CutsceneActorValues actor(const std::string& folder, const std::string& file, const std::string& clipLine,
                          assets::Animation clip) {
    CutsceneActorValues a;
    a.modelLine = folder + "/" + file + ".fnmdl";
    a.model = meshModel({{quadPart(plainTextureMaterial(), {"cast.btga"})}});
    a.skeletonLine = folder + "/" + file + ".fnskl";
    a.joints = twoJoints();
    a.clips.push_back({folder + "/" + clipLine, std::move(clip)});
    return a;
}

}  // namespace

CutsceneValues cutsceneCs01(std::uint32_t cameraFrames, std::uint32_t soundFrames) {
    CutsceneValues cs;
    cs.name = "cs01";
    cs.actors.push_back(actor("player1", "x_pelmin", "player1_0000.fnanm", clipAt(30, 0, 0)));
    cs.actors.push_back(actor("goon", "goon", "goon_0060.fnanm", clipAt(30, -3, -3)));
    cs.actors.push_back(actor("cape", "cape", "cape_0000.fnanm", clipAt(30, 0, 0)));
    cs.actors.push_back(actor("crate", "crate", "crate_0000.fnanm", clipAt(90, 3, 5)));
    // Model and skeleton lines stay empty, so the manifest lists only the clip for this actor.
    // Each of its three tracks has equal ends and so a single key: the camera stands still however
    // many frames are asked for.
    CutsceneActorValues camera;
    assets::Animation cameraClip = curveAnimation(cameraFrames, {lineTrack(0x191A8DF3, 0, 0), lineTrack(0x191A8DF4, 2, 2),
                                                                 lineTrack(0x191A8DF5, 10, 10)});
    cameraClip.rateIndex = 1;
    camera.clips.push_back({"cam/cam.fnanm", cameraClip});
    cs.actors.push_back(camera);
    if (soundFrames != 0) {
        CwavPart part;
        part.sampleRate = 22050;
        part.frames = soundFrames;
        // The sample count has to match part.frames. With the default of 22050 frames at 22050 Hz
        // the one channel lasts a second, shorter than the camera's default of 90 frames, which
        // last three.
        part.channels = {CwavChannel{pcm16Bytes(std::vector<std::int16_t>(soundFrames, 1000))}};
        cs.sound = bwavFile({cwavPart(part)});
    }
    return cs;
}

// Goes through a temporary archive so that the paths and file contents come from addCutscene
// alone, then copies every item over. It can be called again for a cutscene of another name.
void addCutsceneTo(GameRunFixture& fixture, const CutsceneValues& cutscene) {
    ArchiveWriter writer;
    addCutscene(writer, cutscene);
    for (const auto& item : writer.items()) fixture.with("cutscenes", item.name, item.data);
}

assets::Level cutsceneLevel() {
    assets::Level level;
    level.objects = {
        placed("Player1Start", "props/prop_box", {}),
        placed("Goon1", "chars/char_goon",
               {levelTextParam("meshname", "char_pelmin"), levelTextParam("CSCharacter", "goon"),
                levelTextParam("HeadModel", "head_goon")},
               kCutsceneGoonAt),
        placed("Crate", "props/prop_crate", {levelTextParam("meshname", "crate"), levelTextParam("CSCharacter", "crate")},
               kCutsceneCrateAt),
        placed("Barrel", "props/prop_crate",
               {levelTextParam("meshname", "crate"), levelTextParam("CSCharacter", "barrel")}, {6, 0, 0}),
    };
    // The cutscene and movie names carry their double quotes inside the argument text, unlike the
    // bare arguments of "loadanimation". "Crate" must stay named there, as this is what sets it
    // apart from "Barrel", which shares its class and mesh.
    level.scripts = {script("anims", "loadanimation", {"Crate", "idle"}),
                     script("play", "dcamcutsceneplay", {"\"cs01\"", "1", "0", "0", "0"}),
                     script("play02", "dcamcutsceneplay", {"\"cs02\"", "0", "0", "0", "0"}),
                     script("movie", "playcutscene", {"\"x\""}, true),
                     script("movie2", "playcutscene", {"\"y\""}, true),
                     script("intro", "playcutscene", {"\"01_GameIntro\""}, true)};
    return level;
}

GameRunFixture cutsceneLevelFixture() {
    GameRunFixture fixture = gameRunFixture();
    fixture.with("level", kCutsceneLevel, levelFile(cutsceneLevel()));
    // Objects only carry the parameters their class declares.
    fixture.with("level", "levels/chars/char_goon.blvl",
                 levelFile(classLevel({levelTextParam("CSCharacter", ""), levelTextParam("HeadModel", "")})));
    fixture.with("level", "levels/props/prop_crate.blvl", levelFile(classLevel({levelTextParam("CSCharacter", "")})));

    const MaterialValues m = plainTextureMaterial();
    // The floor has no drawn parts, only a collision quad of 100 by 100 units at height 0, centred
    // on the origin. The corner order makes its normal point up; reversing it would turn the floor
    // to face down.
    assets::Model floor = meshModel({});
    floor.collisionItems = {collisionItem(quad({-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}))};
    fixture.with("models", "models/c/c.bfnmdl", modelFile(floor));
    fixture.with("models", "models/crate/crate.bfnmdl", modelFile(meshModel({{quadPart(m, {"red.btga"})}})));
    fixture.with("models", "models/crate/crate.bfnskl", skeletonFile(twoJoints()));
    // The goon's body, head and idle clip, as level characters are placed from them.
    fixture.with("models", "models/char_pelmin/char_pelmin.bfnmdl",
                 modelFile(meshModel({{quadPart(m, {"base_legs.btga"}, {-0.5f, 0, 0.5f, 1.5f})}})));
    fixture.with("models", "models/char_pelmin/char_pelmin.bfnskl",
                 skeletonFile({translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0}),
                               translatedJoint("Head", 0, {0, 2, 0}, {0, 2, 0})}));
    fixture.with("models", "models/head_goon/head_goon.bfnmdl",
                 modelFile(meshModel({{quadPart(m, {"base_face.btga"}, {-0.25f, 1.5f, 0.25f, 2})}})));
    // No track is added, so the clip only has a length: 10 frames at 30 fps, a third of a second.
    assets::Animation idle;
    idle.frames = 10;
    idle.rateIndex = 1;
    fixture.with("models", "models/char_pelmin/class_generic/idle_pelmin.bfnanm", animationFile(idle));
    // Only cs01 is added here. The script "play02" names cs02, which a test can supply with
    // addCutsceneTo.
    addCutsceneTo(fixture, cutsceneCs01());
    return fixture;
}

}  // namespace vorel::testsupport
