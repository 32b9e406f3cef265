// CPU time of one scene frame: 500 instances of 10 models holding 300 parts between them, so
// 15,000 parts are queued, sorted and drawn per frame with their blend, depth, cull and
// uniform changes. The goal is under 1 ms of CPU per frame in Scene::draw. With a software
// rasteriser the whole frame mostly measures the driver, so a second figure leaves the draw
// calls out. Needs a display; without one the benchmarks report themselves skipped.
#include "render/frame_state.hpp"
#include "render/program.hpp"
#include "render/render_math.hpp"
#include "render/scene.hpp"

#include "assets/archive.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <string>

namespace {

using namespace vorel::testsupport;
using vorel::render::Scene;

constexpr int kModels = 10;
constexpr int kPartsPerModel = 30;
constexpr int kInstances = 500;
constexpr int kTextures = 12;

// Part p of model m: a small quad at its own spot, with one of twelve textures and a material
// that is opaque, alpha-blended, additive, unlit or lit, culled either way, by turns.
vorel::assets::ModelPart benchPart(int m, int p) {
    MaterialValues v = plainTextureMaterial();
    switch ((m + p) % 5) {
    case 0: break;
    case 1: v.alphaValue = 128; break;
    case 2: v.blendDestination = 1; break;
    case 3: v.lighting = 2; break;
    default: v.cull = 1; break;
    }
    const float x = static_cast<float>(p % 6) * 0.3f - 0.9f;
    const float y = static_cast<float>(p / 6) * 0.3f - 0.75f;
    return quadPart(v, {"t" + std::to_string((m * 7 + p) % kTextures) + ".btga"}, {x, y, x + 0.25f, y + 0.25f},
                    static_cast<float>(p % 3) * 0.1f);
}

ArchiveWriter benchArchive() {
    ArchiveWriter w;
    for (int t = 0; t < kTextures; ++t) {
        const auto c = static_cast<std::uint8_t>(20 * t);
        w.add("models/bench/textures/t" + std::to_string(t) + ".btga", solidTexture({c, 200, 100, 255}, 16));
    }
    for (int m = 0; m < kModels; ++m) {
        std::vector<vorel::assets::ModelPart> parts;
        for (int p = 0; p < kPartsPerModel; ++p) parts.push_back(benchPart(m, p));
        w.add("models/bench/m" + std::to_string(m) + ".bfnmdl", modelFile(meshModel({parts})));
    }
    return w;
}

// The bench scene: a 25 x 20 grid of instances in front of the camera, models taken in turn,
// a sun and some ambient light, every eleventh instance at half fade.
void buildBenchScene(Scene& scene) {
    for (int i = 0; i < kInstances; ++i) {
        std::array<float, 16> at = vorel::render::identity();
        at[12] = static_cast<float>(i % 25) * 2.0f - 24.0f;
        at[13] = static_cast<float>((i / 25) % 20) * 2.0f - 19.0f;
        at[14] = -30.0f - static_cast<float>(i % 7) * 3.0f;
        scene.addModel("models/bench/m" + std::to_string(i % kModels) + ".bfnmdl", at);
        scene.setInstanceFade(static_cast<std::uint64_t>(i), i % 11 == 0 ? 0.5f : 1.0f);
    }
    vorel::runtime::LightSet lights;
    lights.ambient = {0.4f, 0.4f, 0.4f};
    vorel::runtime::Light sun;
    sun.type = 1;
    sun.colour = {0.8f, 0.8f, 0.7f};
    sun.intensity = 1.0f;
    sun.vector = {0.3f, 0.8f, 0.5f};
    lights.lights.push_back(sun);
    const float eye[3] = {0, 0, 0};
    scene.setLighting(lights, eye);
}

const std::array<float, 16> kViewProjection = vorel::render::perspective(1.2f, 400.0f / 240.0f, 1.0f, 200.0f);

// Times `frame` alone; clearing, beginFrame and waiting for the GPU stay outside the timing.
template <typename Frame>
void timeFrames(benchmark::State& state, const GlContext& gl, Frame&& frame) {
    glViewport(0, 0, gl.width(), gl.height());
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    for (auto _ : state) {
        state.PauseTiming();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        vorel::render::beginFrame(1.0f);
        state.ResumeTiming();
        frame();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["parts"] = static_cast<double>(kInstances * kPartsPerModel);
}

// Makes the window, the fixture archive and the bench scene and hands window and scene to
// `run`; without a display the benchmark reports itself skipped.
template <typename Run>
void withBenchScene(benchmark::State& state, Run&& run) {
    std::string why;
    const auto gl = GlContext::create(400, 240, why);
    if (!gl) {
        state.SkipWithError(("skipped: " + why).c_str());
        return;
    }
    FixtureArchive fixture(benchArchive());
    Scene scene(fixture.archive(), {});
    buildBenchScene(scene);
    run(*gl, scene);
}

void BM_SceneDrawFrame(benchmark::State& state) {
    withBenchScene(state, [&](const GlContext& gl, Scene& scene) {
        timeFrames(state, gl, [&] { scene.draw(kViewProjection); });
    });
}

// The same frame with the draw call itself left out (Mesa checks and applies state when a
// draw is issued), so what remains is the scene's own work (queueing, sorting, matrices, state
// tracking) and the driver's cost of taking the calls.
void GLAPIENTRY skipDraw(GLenum, GLsizei, GLenum, const void*) {}
void GLAPIENTRY skipInstancedDraw(GLenum, GLsizei, GLenum, const void*, GLsizei, GLint, GLuint) {}
void GLAPIENTRY skipMultiDraw(GLenum, GLenum, const void*, GLsizei, GLsizei) {}

void BM_SceneDrawWithoutRasterising(benchmark::State& state) {
    withBenchScene(state, [&](const GlContext& gl, Scene& scene) {
        const auto drawElements = epoxy_glDrawElements;
        const auto drawInstanced = epoxy_glDrawElementsInstancedBaseVertexBaseInstance;
        const auto multiDraw = epoxy_glMultiDrawElementsIndirect;
        epoxy_glDrawElements = skipDraw;
        epoxy_glDrawElementsInstancedBaseVertexBaseInstance = skipInstancedDraw;
        epoxy_glMultiDrawElementsIndirect = skipMultiDraw;
        timeFrames(state, gl, [&] { scene.draw(kViewProjection); });
        epoxy_glDrawElements = drawElements;
        epoxy_glDrawElementsInstancedBaseVertexBaseInstance = drawInstanced;
        epoxy_glMultiDrawElementsIndirect = multiDraw;
    });
}

// The floor under the figure above: the same parts with only their matrices, vertex array and
// draw call, no sorting, materials or state changes.
void BM_SceneDrawCallFloor(benchmark::State& state) {
    withBenchScene(state, [&](const GlContext& gl, Scene& scene) {
        for (std::uint64_t id = 0; id < scene.instances(); ++id) scene.setInstanceShadow(id, true, false);
        const std::vector<vorel::render::ShadowPart> parts = scene.shadowParts(true);
        const unsigned program = vorel::render::sceneProgram();
        timeFrames(state, gl, [&] {
            const GLint mvpAt = glGetUniformLocation(program, "mvp");
            const GLint modelAt = glGetUniformLocation(program, "model");
            for (const vorel::render::ShadowPart& part : parts) {
                const std::array<float, 16> mvp = vorel::render::multiply(kViewProjection, part.world);
                glUniformMatrix4fv(mvpAt, 1, GL_FALSE, mvp.data());
                glUniformMatrix4fv(modelAt, 1, GL_FALSE, part.world.data());
                glBindVertexArray(part.vertexArray);
                glDrawElementsBaseVertex(
                    GL_TRIANGLES, static_cast<GLsizei>(part.indexCount), GL_UNSIGNED_SHORT,
                    reinterpret_cast<const void*>(std::uintptr_t{part.firstIndex} * sizeof(std::uint16_t)),
                    part.baseVertex);
            }
            glBindVertexArray(0);
        });
    });
}

}  // namespace

BENCHMARK(BM_SceneDrawFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneDrawWithoutRasterising)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneDrawCallFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
