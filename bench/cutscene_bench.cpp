// One level update of an in-engine cutscene: the switch check and the pose of six figures of
// 40 joints, each played by a figure copy whose clip animates every joint, at a time between
// two frames. The goal is under 0.3 ms per update on one core. Needs a display; without one
// the benchmark reports itself skipped.
#include "game/session/cutscene.hpp"

#include "assets/archive.hpp"
#include "render/character.hpp"
#include "render/render_math.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/cutscene_writer.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/player_fixture.hpp"
#include "tests/support/scene_fixture.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

using namespace vorel::testsupport;

// The skeletons, the joint flags and the number of joint blocks all take this count, which keeps
// the clips in step with the chains they animate.
constexpr std::uint32_t kJoints = 40;
constexpr std::uint32_t kFrames = 60;
constexpr int kFigures = 6;

// Each joint's parent is the one before it, so joint 0 gets parent -1 and becomes the root. Joint
// 1 carries the name "head" instead of a numbered one.
std::vector<vorel::assets::Joint> chain() {
    std::vector<vorel::assets::Joint> joints;
    for (std::uint32_t j = 0; j < kJoints; ++j) {
        joints.push_back(translatedJoint(j == 1 ? "head" : "joint" + std::to_string(j), static_cast<std::int32_t>(j) - 1,
                                         {0, static_cast<float>(j), 0}, {0, 1, 0}));
    }
    return joints;
}

// Every joint turns, scales and moves on every frame.
vorel::assets::Animation jointClip() {
    vorel::assets::Animation clip;
    clip.frames = kFrames;
    clip.rateIndex = 1;
    clip.hasJointTable = true;
    clip.jointFlags = jointFlagsWord(kJoints, 1, 0, false, false);
    for (std::uint32_t j = 0; j < kJoints; ++j) {
        // The first joint gets one frame more than the others, 61 against 60.
        std::vector<vorel::assets::JointChannels> frames(kFrames + (j == 0 ? 1 : 0));
        for (std::size_t f = 0; f < frames.size(); ++f) {
            auto& c = frames[f];
            c.mask = 0xE3F;
            // The values depend on the frame, so neighbouring frames differ and a time between
            // them needs blending. At frame 59 the x scale is 1.59 and the x translation 2.95. The
            // joint index shifts the first rotation value and sets the third, which stays constant
            // over the frames.
            c.rotation = {std::sin(0.1f * f + j), std::cos(0.07f * f), 0.02f * j};
            c.scale = {1.0f + 0.01f * f, 1.0f, 1.0f - 0.005f * f};
            c.translation = {0.05f * f, 1.0f, -0.03f * f};
        }
        clip.jointBlocks.push_back(packedBlock(frames));
    }
    return clip;
}

// Builds everything the benchmark loads: the player's files, the char_bench model and skeleton for
// the roster's figures, and the cutscene with its six actors and a camera.
ArchiveWriter benchArchive() {
    ArchiveWriter w;
    addPlayerCharacter(w);
    const MaterialValues m = plainTextureMaterial();
    // The folder and file name repeat the model name that the roster's look uses below; rename
    // them together.
    w.add("models/char_bench/char_bench.bfnmdl", modelFile(meshModel({{quadPart(m, {"base_legs.btga"})}})));
    w.add("models/char_bench/char_bench.bfnskl", skeletonFile(chain()));
    CutsceneValues cs;
    cs.name = "bench";
    for (int f = 0; f < kFigures; ++f) {
        // The actors are called f0 to f5, the same names the benchmark gives the roster's
        // characters.
        const std::string name = "f" + std::to_string(f);
        CutsceneActorValues actor;
        actor.modelLine = name + "/" + name + ".fnmdl";
        actor.model = meshModel({{quadPart(m, {"cast.btga"})}});
        actor.skeletonLine = name + "/" + name + ".fnskl";
        actor.joints = chain();
        actor.clips.push_back({name + "/" + name + "_0000.fnanm", jointClip()});
        cs.actors.push_back(actor);
    }
    // The camera is an actor with a clip only, without model, skeleton or joints. Its curve spans
    // the same 60 frames as the figures' clips.
    CutsceneActorValues camera;
    camera.clips.push_back({"cam/cam.fnanm", curveAnimation(kFrames, {lineTrack(0x191A8DF3, 0, 4)})});
    cs.actors.push_back(camera);
    addCutscene(w, cs);
    return w;
}

void BM_CutsceneUpdateSixFigures(benchmark::State& state) {
    std::string why;
    // Without a context the function must return before the timed loop, since a benchmark marked
    // as skipped may not go on to iterate.
    if (sharedGlContext(why) == nullptr) {
        state.SkipWithError(why.c_str());
        return;
    }
    FixtureArchive files(benchArchive());
    vorel::render::Scene scene(files.archive(), {});
    std::optional<GameAudio> silent;
    game_cutscene::InEngine cutscenes(files.archive(), scene, silent);
    game_cutscene::Roster roster;
    roster.baseAppearance = vorel::render::readBaseAppearance(files.archive());
    vorel::assets::CharacterAppearance look;
    look.model = "char_bench";
    look.headModel = "head_police";
    for (int f = 0; f < kFigures; ++f) {
        const std::string name = "f" + std::to_string(f);
        // The numbers run from 1 to 6, and each entry keeps the instance that addCharacter returns
        // for the figure it placed in the scene.
        roster.characters.push_back({name, static_cast<std::uint64_t>(f + 1), look, {},
                                     vorel::render::addCharacter(scene, roster.baseAppearance, look, {}, name,
                                                                 vorel::render::identity())});
    }
    // The local roster is moved from here, so later changes must go through cutscenes.roster.
    cutscenes.roster = std::move(roster);
    std::ostringstream quiet;
    // Console output goes into a local buffer from here on. Both ways out below have to restore
    // the old one, or std::cout would be left pointing at a destroyed buffer.
    std::streambuf* out = std::cout.rdbuf(quiet.rdbuf());
    if (!cutscenes.load("bench")) {
        std::cout.rdbuf(out);
        state.SkipWithError("the bench cutscene did not load");
        return;
    }
    vorel::runtime::CutsceneNativeState script;
    // Names the cutscene just loaded. This also fills script.playing, which the timed loop
    // dereferences without a test.
    script.playing = vorel::runtime::CutscenePlaying{"bench", 0.0f, 0.0f, 2.0f, {}};
    cutscenes.update(script);  // the switch: shown, held
    float time = 0.0123f;
    for (auto _ : state) {
        script.playing->elapsed = time;
        cutscenes.update(script);
        time += 1.0f / 30.0f;
        // 1.9 s is exactly 57 steps of 1/30 s, so the wrap returns 1.9123 to 0.0123. The time thus
        // keeps its offset from whole thirtieths of a second, apart from rounding, and stays under
        // the 2.0 given above.
        if (time > 1.9f) time -= 1.9f;
    }
    std::cout.rdbuf(out);
}
BENCHMARK(BM_CutsceneUpdateSixFigures)->Unit(benchmark::kMicrosecond);

}  // namespace
