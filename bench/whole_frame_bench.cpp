// The whole frame of a level: the demo hub with every feature live, one level-session update
// and one draw (the 3D screen, the HUD and the bottom screen) per iteration, CPU time on one
// core with the GL driver's rasterising left out as in BM_SceneDrawWithoutRasterising. The hub
// grows to 20 level characters of 40 joints (10 fighters set on the player), 8 boardable cars,
// 32 traffic cars at its crossroads, 20 pedestrian slots and four particle emitters while the player walks in
// circles. The goal is under 5 ms a frame.
//
// The variants add one group of features at a time to the demo hub as written (its two
// characters, one car, two traffic cars and one emitter), so that each group's share of the update is the
// difference from BM_WholeFrame/base; the counters split each frame into update and draw.
// Needs a display; without one the benchmarks report themselves skipped.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "bench/idle_joints.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/car_level_kit.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/combat_kit.hpp"
#include "tests/support/demo_kit.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_effects_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/pedestrian_kit.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/traffic_level_kit.hpp"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <iterator>
#include <ctime>
#include <iostream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;

constexpr int kWidth = 960;
constexpr int kHeight = 600;

// What a variant adds to the demo hub.
enum Feature : int {
    kCharacters = 1,  // 18 more characters: 9 fighters round the player, 9 standing by
    kVehicles = 2,    // 7 more boardable cars
    kParticles = 4,   // 3 more emitters
    kTraffic = 8,     // 30 more traffic cars
    kPedestrians = 16,  // 18 more pedestrian slots
    kEverything = kCharacters | kVehicles | kParticles | kTraffic | kPedestrians,
};

GameRunFixture benchHub(int features) {
    GameRunFixture fixture = demoFixture();
    vorel::assets::Level level = demoLevel();
    if ((features & kCharacters) != 0) {
        for (int k = 0; k < 9; ++k) {
            const float angle = 0.7f * static_cast<float>(k);
            const std::array<float, 3> near{kCarKitPlayer[0] + 5 * std::sin(angle), 0, kCarKitPlayer[2] + 5 * std::cos(angle)};
            addFighter(fixture, level, "Fighter" + std::to_string(k), near, 40);
            level.objects.push_back(levelCharacterObject("Standby" + std::to_string(k),
                                                         {-40.0f + 3 * static_cast<float>(k), 0, -40}));
        }
    }
    if ((features & kVehicles) != 0) {
        for (int k = 2; k <= 8; ++k) {
            level.objects.push_back(levelObject("Car0" + std::to_string(k), kCarKitClass,
                                                {levelVec3Param("initialposition", {40, 0, -36 + 8.0f * k})}, "Room1"));
        }
    }
    if ((features & kParticles) != 0) {
        for (int k = 2; k <= 4; ++k) {
            level.objects.push_back(levelObject("FX0" + std::to_string(k), kParticleObjectClass,
                                                {levelIntParam("ParticleDef", 0),
                                                 levelVec3Param("initialposition", {-5.0f * k, 1, 5})},
                                                "Room1"));
            for (vorel::assets::LevelScript& script : level.scripts) {
                if (script.nameHash == vorel::assets::nameHash("startup")) {
                    script.calls.push_back({"triggerobject", {"fx0" + std::to_string(k), "1"}});
                }
            }
        }
    }
    if ((features & kTraffic) != 0) {
        level.params.push_back(levelIntParam("Traffic_MaxVehicles", 32));
        for (int k = 3; k <= 32; ++k) {
            level.objects.push_back(levelObject((k < 10 ? "Traffic0" : "Traffic") + std::to_string(k), kCarKitClass,
                                                {levelVec3Param("initialposition", kTrafficKitParked)}, "Room1"));
        }
    }
    if ((features & kPedestrians) != 0) {
        for (vorel::assets::LevelParam& param : level.params) {
            if (param.nameHash == vorel::assets::nameHash("Pedestrians_Max")) param = levelIntParam("Pedestrians_Max", 20);
        }
        for (int k = 3; k <= 20; ++k) {
            level.objects.push_back(levelCharacterObject((k < 10 ? "Pedestrian0" : "Pedestrian") + std::to_string(k),
                                                         {kDemoPedestrianX, 0, 40}, kPedestrianKitClass));
        }
    }
    // Every level character wears the 40-joint skinned body and idles on all its joints.
    MaterialValues skinned = plainTextureMaterial();
    skinned.skinning = 1;
    std::vector<vorel::assets::ModelPart> parts;
    for (int p = 0; p < 8; ++p) {
        const float y = static_cast<float>(p) * 0.25f;
        parts.push_back(quadPart(skinned, {"body.btga"}, {-0.5f, y, 0.5f, y + 0.25f}));
    }
    fixture.with("characters", "models/char_pelmin/char_pelmin.bfnmdl", modelFile(meshModel({parts})))
        .with("characters", "models/char_pelmin/char_pelmin.bfnskl", skeletonFile(vorel::bench::idleJoints(0.05f)))
        .with("characters", "models/char_pelmin/textures/body.btga", solidTexture(kGoonColour))
        .with("characters", "models/char_pelmin/class_generic/idle_pelmin.bfnanm", vorel::bench::idleClip());
    fixture.with("level", kGameRunLevel, levelFile(level));
    return fixture;
}

// Keeps the session's printout out of the benchmark's own.
struct Quiet : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The driver's pixel work left out: every draw call, and the clears and blits that fill the
// window's pixels. State changes, buffer and texture uploads and the calls themselves stay in.
void GLAPIENTRY skipDraw(GLenum, GLsizei, GLenum, const void*) {}
void GLAPIENTRY skipInstancedDraw(GLenum, GLsizei, GLenum, const void*, GLsizei, GLuint) {}
void GLAPIENTRY skipBaseVertexDraw(GLenum, GLsizei, GLenum, const void*, GLint) {}
void GLAPIENTRY skipBaseVertexInstancedDraw(GLenum, GLsizei, GLenum, const void*, GLsizei, GLint, GLuint) {}
void GLAPIENTRY skipMultiDraw(GLenum, GLenum, const void*, GLsizei, GLsizei) {}
void GLAPIENTRY skipArrays(GLenum, GLint, GLsizei) {}
void GLAPIENTRY skipClear(GLbitfield) {}
void GLAPIENTRY skipBlit(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum) {}

// Swaps the entry points for the skipping ones while it lives.
struct WithoutRasterising {
    WithoutRasterising() {
        epoxy_glDrawElements = skipDraw;
        epoxy_glDrawElementsInstancedBaseInstance = skipInstancedDraw;
        epoxy_glDrawElementsBaseVertex = skipBaseVertexDraw;
        epoxy_glDrawElementsInstancedBaseVertexBaseInstance = skipBaseVertexInstancedDraw;
        epoxy_glMultiDrawElementsIndirect = skipMultiDraw;
        epoxy_glDrawArrays = skipArrays;
        epoxy_glClear = skipClear;
        epoxy_glBlitFramebuffer = skipBlit;
    }
    ~WithoutRasterising() {
        epoxy_glDrawElements = drawElements;
        epoxy_glDrawElementsInstancedBaseInstance = drawInstanced;
        epoxy_glDrawElementsBaseVertex = drawBaseVertex;
        epoxy_glDrawElementsInstancedBaseVertexBaseInstance = drawBaseVertexInstanced;
        epoxy_glMultiDrawElementsIndirect = multiDraw;
        epoxy_glDrawArrays = drawArrays;
        epoxy_glClear = clear;
        epoxy_glBlitFramebuffer = blit;
    }
    const decltype(epoxy_glDrawElements) drawElements = epoxy_glDrawElements;
    const decltype(epoxy_glDrawElementsInstancedBaseInstance) drawInstanced = epoxy_glDrawElementsInstancedBaseInstance;
    const decltype(epoxy_glDrawElementsBaseVertex) drawBaseVertex = epoxy_glDrawElementsBaseVertex;
    const decltype(epoxy_glDrawElementsInstancedBaseVertexBaseInstance) drawBaseVertexInstanced =
        epoxy_glDrawElementsInstancedBaseVertexBaseInstance;
    const decltype(epoxy_glMultiDrawElementsIndirect) multiDraw = epoxy_glMultiDrawElementsIndirect;
    const decltype(epoxy_glDrawArrays) drawArrays = epoxy_glDrawArrays;
    const decltype(epoxy_glClear) clear = epoxy_glClear;
    const decltype(epoxy_glBlitFramebuffer) blit = epoxy_glBlitFramebuffer;
};

void wholeFrame(benchmark::State& state, int features) {
    std::string why;
    const auto gl = GlContext::create(kWidth, kHeight, why);
    if (!gl) {
        state.SkipWithError(("skipped: " + why).c_str());
        return;
    }
    FixtureArchive files(benchHub(features).writer());
    SessionInputs inputs(files.archive());
    inputs.hub = trafficKitHub();  // the hub names the level as a world level: its traffic runs
    // The load's and the first updates' printout is kept to count what the hub holds.
    std::ostringstream printed;
    Quiet quiet;
    std::streambuf* const out = std::cout.rdbuf(printed.rdbuf());
    auto session = std::make_unique<game_level::LevelSession>(inputs.shared);
    // Past the level's start: the startup script, the emitters and the fighters' first moves.
    vorel::runtime::PadState pad;
    int frame = 0;
    const auto step = [&] {
        // The stick turns once round in four seconds: the player walks in circles.
        const float angle = 6.2831853f * static_cast<float>(frame % 120) / 120.0f;
        pad.stickX = static_cast<std::int16_t>(std::lround(156 * std::sin(angle)));
        pad.stickY = static_cast<std::int16_t>(std::lround(156 * std::cos(angle)));
        ++frame;
        session->simulate(1.0f / 30.0f, pad);
    };
    for (int k = 0; k < 90; ++k) step();
    std::cout.rdbuf(&quiet);
    const std::string text = printed.str();
    const auto number = [&text](const std::string& pattern) {
        std::smatch match;
        return std::regex_search(text, match, std::regex(pattern)) ? std::stod(match[1].str()) : -1.0;
    };
    state.counters["characters"] = number("attack: ([0-9]+) characters");
    state.counters["vehicles"] = number("boardable vehicles: ([0-9]+)");
    state.counters["emitters"] = number("particle objects: ([0-9]+)");
    state.counters["traffic"] = number("traffic: ([0-9]+) cars");
    state.counters["traffic_limit"] = number("traffic: [0-9]+ cars, limit ([0-9]+)");
    std::set<std::string> fighting;
    const std::regex attacking("ai conduct ([a-z0-9]+): AI state 3 \\(attack\\)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), attacking); it != std::sregex_iterator(); ++it) {
        fighting.insert((*it)[1].str());
    }
    state.counters["fighting"] = static_cast<double>(fighting.size());
    const auto lines = [&text](const std::string& pattern) {
        const std::regex line(pattern);
        return static_cast<double>(std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator()));
    };
    state.counters["pedestrians"] = number("pedestrians: ([0-9]+) slots");
    state.counters["pedestrian_limit"] = number("pedestrians: [0-9]+ slots, limit ([0-9]+)");
    state.counters["traffic_live"] = lines("traffic car [A-Za-z0-9]+: spawned") - lines("traffic car [A-Za-z0-9]+: removed");

    double updateSeconds = 0;
    double drawSeconds = 0;
    {
    const WithoutRasterising skipping;
    for (auto _ : state) {
        const double start = threadSeconds();
        step();
        const double updated = threadSeconds();
        session->draw(kWidth, kHeight);
        const double drawn = threadSeconds();
        updateSeconds += updated - start;
        drawSeconds += drawn - updated;
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    }
    session.reset();
    std::cout.rdbuf(out);
    const double frames = static_cast<double>(state.iterations());
    state.counters["update_ms"] = 1e3 * updateSeconds / frames;
    state.counters["draw_ms"] = 1e3 * drawSeconds / frames;
}

void BM_WholeFrame(benchmark::State& state) { wholeFrame(state, static_cast<int>(state.range(0))); }

}  // namespace

BENCHMARK(BM_WholeFrame)
    ->ArgName("features")
    ->Arg(0)
    ->Arg(kCharacters)
    ->Arg(kVehicles)
    ->Arg(kParticles)
    ->Arg(kTraffic)
    ->Arg(kPedestrians)
    ->Arg(kEverything)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
