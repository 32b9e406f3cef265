// CPU time of one level-character update: 20 characters of 40 joints idling, each posed from
// its clip, its skinned body uploaded and its head placed. The goal is under 0.5 ms per update
// on one core. Needs a display; without one the benchmark reports itself skipped.
#include "game/session/level_characters.hpp"

#include "assets/placements.hpp"
#include "bench/idle_joints.hpp"
#include "render/character.hpp"
#include "render/scene.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;

constexpr int kCharacters = 20;

// Extends the fixture's character archive with one skinned model, its skeleton and its idle clips.
ArchiveWriter benchArchive() {
    ArchiveWriter w = characterArchive();
    MaterialValues skinned = plainTextureMaterial();
    skinned.skinning = 1;
    std::vector<vorel::assets::ModelPart> parts;
    for (int p = 0; p < 8; ++p) {
        // The eight quads stack into a strip one unit wide: part 0 covers heights 0 to 0.2 and
        // part 7 covers 1.4 to 1.6.
        const float y = static_cast<float>(p) * 0.2f;
        parts.push_back(quadPart(skinned, {"base_legs.btga"}, {-0.5f, y, 0.5f, y + 0.2f}));
    }
    w.add("models/char_bench/char_bench.bfnmdl", modelFile(meshModel({parts})));
    // The skeleton and the clips come from the same header and share its joint count, so every
    // joint has a block in the clip.
    w.add("models/char_bench/char_bench.bfnskl", skeletonFile(vorel::bench::idleJoints(1.0f)));
    w.add("models/char_bench/textures/legs_red.btga", solidTexture({220, 0, 0, 255}));
    // Both idle clips hold the same bytes, so posing costs the same whichever one is playing. The
    // class_bench folder is the name passed to levelCharacter below.
    w.add("models/char_pelmin/class_bench/idle_pelmin.bfnanm", vorel::bench::idleClip());
    w.add("models/char_pelmin/class_bench/idle2_pelmin.bfnanm", vorel::bench::idleClip());
    return w;
}

void BM_LevelCharactersUpdate(benchmark::State& state) {
    std::string why;
    // The context is declared before the scene, so it is destroyed after it and is still there
    // while the scene is torn down.
    const auto gl = GlContext::create(64, 64, why);
    if (!gl) {
        state.SkipWithError(("skipped: " + why).c_str());
        return;
    }
    FixtureArchive fixture(benchArchive());
    vorel::render::Scene scene(fixture.archive(), {});
    std::vector<vorel::assets::CharacterObject> objects;
    std::vector<std::optional<vorel::render::CharacterInstance>> instances;
    for (int c = 0; c < kCharacters; ++c) {
        objects.push_back(levelCharacter("npc" + std::to_string(c), "char_bench", "class_bench",
                                         {static_cast<float>(c), 0, 0}));
        // Each instance is built from the object pushed just before it, so the two lists stay
        // parallel: index c is the same character in both.
        instances.push_back(vorel::render::addCharacter(scene, characterBaseLook(), objects.back().appearance, "",
                                                        objects.back().placement.name,
                                                        vorel::assets::placementMatrix(objects.back().placement)));
    }
    game_characters::LevelCharacters characters(fixture.archive(), objects, instances);
    // Accepts every character, so the filter leaves none of the 20 out of the measured work.
    const auto shown = [](const vorel::assets::CharacterObject&) { return true; };
    for (auto _ : state) characters.update(scene, 1.0f / 30.0f, shown);
    // A plain count, not a rate: it shows 20 however many iterations ran.
    state.counters["characters"] = kCharacters;
}
BENCHMARK(BM_LevelCharactersUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
