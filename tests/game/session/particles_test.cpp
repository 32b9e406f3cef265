// The level particles and the particle-emitting objects: the definitions every level loads,
// the command line's emitters and their failures, the camera the particles face, and the
// particle objects' load, messages and log lines.
#include "game/session/level_session.hpp"

#include "assets/particles.hpp"
#include "render/render_math.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/demo_kit.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_effects_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/particle_writer.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
using vorel::runtime::ScriptObjectMessage;

// One update is a thirtieth of a second, so a time in seconds times 30 gives the updates it takes:
// the 0.2 s script wait further down is 6 updates.
constexpr float kDt = 1.0f / 30.0f;

class LevelParticlesTest : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running, so the tests may build a session,
    // which needs the shared context, without checking for it again.
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    }

    // Builds the game-run level "t" from the fixture; `prepare` may change the inputs first.
    void load(const GameRunFixture& fixture, const std::function<void(SessionInputs&)>& prepare = {}) {
        // The session reads its inputs until it is gone: end it before replacing them.
        session.reset();
        files = std::make_unique<FixtureArchive>(fixture.writer());
        inputs = std::make_unique<SessionInputs>(files->archive());
        // The hook runs once the inputs exist but before the session is built from them, which is
        // the only moment when options such as the requested particles can still affect the load.
        if (prepare) prepare(*inputs);
        session = quietSession(*inputs, &loadLines);
    }

    // The message a load fails with, or "" when it loads.
    std::string loadFailure(const GameRunFixture& fixture, const std::vector<game_options::ParticleRequest>& requests) {
        // Only a runtime_error becomes a result; an exception of another type escapes and fails
        // the test. After a failed load `session` stays null, because load() reset it first and
        // the assignment was never reached, so callers must not touch it then.
        try {
            load(fixture, [&](SessionInputs& in) { in.options.particles = requests; });
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

    // Advances the session with empty input and returns what it printed meanwhile. Update numbers
    // in the log carry on from one call to the next, since they belong to the session and not to
    // this call.
    std::string run(int updates) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < updates; ++i) session->simulate(kDt, {});
        return testing::internal::GetCapturedStdout();
    }

    // Declaration order matters: members are destroyed from last to first, so the session goes
    // before the inputs it reads, and the inputs before the archive they were built on.
    std::unique_ptr<FixtureArchive> files;
    std::unique_ptr<SessionInputs> inputs;
    std::unique_ptr<game_level::LevelSession> session;
    std::string loadLines;
};

// Without a position the emitter request is at the origin, as the default array is all zeros.
game_options::ParticleRequest request(std::int32_t definition, std::array<float, 3> at = {}) {
    return {definition, at};
}

TEST_F(LevelParticlesTest, CommandLineEmittersStartAtLoadOrFailNamingTheFault) {
    // 25 requests fill the system exactly and the 26th in `overFull` is the first one too many, so
    // the two cases sit on either side of the limit.
    const std::vector<game_options::ParticleRequest> full(25, request(0));
    std::vector<game_options::ParticleRequest> overFull = full;
    overFull.push_back(request(0));
    struct Case {
        const char* name;
        GameRunFixture fixture;
        std::vector<game_options::ParticleRequest> requests;
        std::string failure;
        std::size_t emitters;
    };
    // The fixture's file has two definitions, so indices 0 and 1 load and 2 is the first refused.
    // The last case requests nothing and still fails, which shows that the definitions are read on
    // every load and not only when an emitter is asked for.
    const std::vector<Case> cases = {
        {"none", gameRunFixture(), {}, "", 0},
        {"both definitions", gameRunFixture(), {request(0, {1, 2, 3}), request(1)}, "", 2},
        {"as many as the system holds", gameRunFixture(), full, "", 25},
        {"the definition count", gameRunFixture(), {request(2)},
         "--particle: definition 2 is outside the 2 definitions of the file", 0},
        {"far past the definitions", gameRunFixture(), {request(0), request(65535)},
         "--particle: definition 65535 is outside the 2 definitions of the file", 0},
        {"one over the emitter limit", gameRunFixture(), overFull,
         "--particle: definition 0 was refused (emitter limit or no atlas column)", 0},
        {"no definitions file", gameRunFixture().without("particles"), {},
         "not in archive: particles/particledefs.bprt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This call also performs the load, so it has to come before the checks on `session`.
        EXPECT_EQ(loadFailure(c.fixture, c.requests), c.failure);
        if (!c.failure.empty()) continue;
        ASSERT_TRUE(session->particles.has_value());
        EXPECT_EQ(session->particles->system->emitters.size(), c.emitters);
        // Only the "both definitions" case has two emitters; its first request carries the
        // position 1, 2, 3, which must reach the emitter unchanged.
        if (c.emitters == 2) {
            EXPECT_EQ(session->particles->system->emitters[0]->position, (std::array<float, 3>{1, 2, 3}));
        }
    }
}

TEST_F(LevelParticlesTest, ADefinitionWithoutAnAtlasColumnIsRefused) {
    ParticleDefsValues values;
    // With one definition in the file, index 0 passes the range check, so the refusal can only
    // come from the missing columns and not from the index or the emitter limit.
    values.definitions = {ParticleRecordValues{}};  // no atlas columns
    EXPECT_EQ(loadFailure(gameRunFixture().with("particles", kParticleDefsEntry, particleDefsFile(values)), {request(0)}),
              "--particle: definition 0 was refused (emitter limit or no atlas column)");
}

TEST_F(LevelParticlesTest, UpdatesFaceTheCameraOfTheFrameDrawnBefore) {
    load(gameRunFixture());
    game_particles::LevelParticles& particles = *session->particles;
    // Before any frame: the origin and the identity axes.
    session->particles->system->camera.position = {9, 9, 9};
    // The update sets the camera anew, so the planted 9, 9, 9 must be gone afterwards; without
    // planting it, a camera that was never written would pass too.
    particles.update(kDt);
    EXPECT_EQ(particles.system->camera.position, (std::array<float, 3>{0, 0, 0}));
    // These starting axes are not what an identity view would give: cameraOf negates the first and
    // third rows, which would make right -1, 0, 0 and forward 0, 0, -1.
    EXPECT_EQ(particles.system->camera.right, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(particles.system->camera.forward, (std::array<float, 3>{0, 0, 1}));
    const float eye[3] = {3, 4, 5};
    const std::array<float, 16> view = vorel::render::view(eye, 0.5f, -0.25f);
    // The draw receives only matrices, so the eye checked below has to be worked back out of the
    // view. That costs some rounding, hence the tolerance instead of an exact match.
    particles.draw(view, vorel::render::identity());
    particles.update(kDt);
    const vorel::runtime::ParticleVector& at = particles.system->camera.position;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], eye[k], 1e-4f);
}

TEST_F(LevelParticlesTest, ReleasingTheOverlaysFreesTheRendererOnceAndKeepsTheEmitters) {
    load(gameRunFixture(), [](SessionInputs& in) { in.options.particles = {request(1)}; });
    // Checked first, because the later check that the renderer is gone would prove nothing if it
    // had never been created.
    ASSERT_TRUE(session->particles->renderer.has_value());
    session->releaseOverlays();
    EXPECT_FALSE(session->particles->renderer.has_value());
    session->releaseOverlays();  // a second call does nothing
    EXPECT_EQ(session->particles->system->emitters.size(), 1u);
    run(1);  // the emitters still advance
    EXPECT_EQ(session->particles->system->emitters.size(), 1u);
}

// The demo hub's particle object, started by the startup script, sends up sparks that are
// drawn with the demo's spark texture: a definition that emits nothing leaves it invisible.
TEST_F(LevelParticlesTest, TheDemoHubsParticleObjectDrawsSparks) {
    load(demoFixture());
    // Thirty updates are one second, time for the startup script to start the object and for
    // sparks to gather before the draw is built.
    run(30);
    const vorel::runtime::ParticleSystem& system = *session->particles->system;
    const std::vector<vorel::runtime::ParticleBatch> batches = system.buildDraw(system.camera);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(system.textures.at(static_cast<std::size_t>(batches[0].texture)), "spark");
    // Counting four vertices to a spark, this asks for at least 10 sparks, or 40 vertices.
    EXPECT_GE(batches[0].vertices.size(), 4u * 10);
    // The fourth colour component is the opacity; at zero a spark would be in the batch but not be
    // seen.
    for (const vorel::runtime::ParticleVertex& v : batches[0].vertices) EXPECT_GT(v.colour[3], 0) << "an invisible spark";
}

TEST(ParticleCamera, TakesTheEyeAndTheViewRowsWithTheFirstAndThirdNegated) {
    // A view turned a quarter turn about y, looking from (2, 1, -4): rows of the rotation are
    // the camera's axes in world space.
    const float eye[3] = {2, 1, -4};
    const std::array<float, 16> view = vorel::render::view(eye, 1.5707964f, 0.0f);
    const vorel::runtime::ParticleCamera camera = game_particles::cameraOf(view);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(camera.position[static_cast<std::size_t>(k)], eye[k], 1e-5f);
        // The matrix is stored column by column, so row r is read at 4 * k + r: the first row is
        // elements 0, 4 and 8, the second 1, 5 and 9, the third 2, 6 and 10. Negating two of the
        // three rows leaves the handedness of the axes unchanged.
        EXPECT_FLOAT_EQ(camera.right[static_cast<std::size_t>(k)], -view[static_cast<std::size_t>(4 * k)]);
        EXPECT_FLOAT_EQ(camera.up[static_cast<std::size_t>(k)], view[static_cast<std::size_t>(4 * k + 1)]);
        EXPECT_FLOAT_EQ(camera.forward[static_cast<std::size_t>(k)], -view[static_cast<std::size_t>(4 * k + 2)]);
    }
    // The axes stay unit length and at right angles, as a rotation's rows are.
    const auto dot = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    EXPECT_NEAR(dot(camera.right, camera.right), 1, 1e-5);
    EXPECT_NEAR(dot(camera.right, camera.up), 0, 1e-5);
    EXPECT_NEAR(dot(camera.up, camera.forward), 0, 1e-5);
}

TEST(ParticleObjectDefinitions, GiveDurationAndLongestLifeOrNoneOutsideTheFile) {
    const assets::ParticleDefs defs = assets::parseParticleDefs(levelParticleDefs());
    vorel::runtime::GameRandom random(1);
    const vorel::runtime::ParticleSystem system(defs, random, 25);
    struct Case {
        int index;
        float duration, lifeMax;
    };
    // Index 2 is the first past the two definitions and -1 lies below them. Neither throws: both
    // give a duration of -1 and a longest life of 0.
    for (const Case& c : {Case{0, 100, kEndlessFade}, Case{1, kTimedDuration, 1.5f}, Case{2, -1, 0}, Case{-1, -1, 0}}) {
        SCOPED_TRACE(c.index);
        const vorel::runtime::ParticleObjectDefinition d = game_particles::particleObjectDefinition(system, c.index);
        EXPECT_EQ(d.duration, c.duration);
        EXPECT_EQ(d.lifeMax, c.lifeMax);
    }
}

// The level "t" with the particle object fx01 (definition `definition`) and, started after the
// scene start, a script that runs `calls`.
GameRunFixture particleObjectFixture(std::vector<assets::ScriptCall> calls, int definition = 0,
                                     const std::vector<float>& fades = {}) {
    assets::Level level = gameRunLevel();
    // The name is in capitals here, while messages address the object and the log prints it as
    // fx01, so the tests built on this fixture also depend on names being matched without regard
    // to case.
    level.objects.push_back(levelObject("FX01", kParticleObjectClass,
                                        {levelIntParam("ParticleDef", definition),
                                         levelVec3Param("initialposition", {1, 2, 3})},
                                        "Room1"));
    // The script is only placed in the level; a test that wants it to run must name "fx" in the
    // callScripts option. Tests that send messages through the runner leave `calls` empty.
    level.scripts.push_back(levelScript("fx", std::move(calls)));
    GameRunFixture fixture = gameRunFixture()
                                 .with("level", kGameRunLevel, levelFile(level))
                                 .with("level", kParticleObjectClassEntry, levelFile(particleObjectClass()));
    // A non-empty list replaces the whole definitions file, so a definition's index is its place
    // in `fades`: with one fade only index 0 exists.
    if (!fades.empty()) {
        // One endless definition per fade.
        ParticleDefsValues values;
        for (const float fade : fades) {
            // A record left at its defaults has no atlas columns and would be refused, so the
            // fields below must be filled in before an object can start its effect.
            ParticleRecordValues d;
            d.rec56 = 100;
            // This is the time that the log reports for a stop, as in "stopped over 0.5 s".
            d.rec128 = fade;
            d.rec376 = d.rec377 = 1;
            values.definitions.push_back(d);
        }
        fixture.with("particles", kParticleDefsEntry, particleDefsFile(values));
    }
    return fixture;
}

// Splits the text at line breaks and keeps the particle objects' lines in order. The load's
// summary "particle objects: 1, ..." begins the same way and would be kept too, so pass only the
// output of run(), not `loadLines`.
std::vector<std::string> particleLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Searching backwards from position 0 can match only at the start of the line, so a line
        // that merely mentions a particle object further in is left out.
        if (line.rfind("particle object", 0) == 0) out.push_back(line);
        // A last line without a line break has been handled by now. When the text does end in a
        // break, `at` reaches its size and the loop stops without adding an empty line.
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

TEST_F(LevelParticlesTest, AScriptStartsAndStopsAParticleObjectAndTheLogSaysWhen) {
    load(particleObjectFixture({scriptCall("triggerobject", {"fx01", "1"}), scriptCall("wait", {"0.2"}),
                                scriptCall("triggerobject", {"fx01", "0"})}),
         [](SessionInputs& in) { in.options.callScripts = {"fx"}; });
    EXPECT_NE(loadLines.find("particle objects: 1, fall arrest bounds: 0\n"), std::string::npos) << loadLines;
    // The start falls in update 0 and the stop in update 6, as 0.2 s times 30 is 6; the remaining
    // updates of the 20 would expose a repeated line.
    const std::vector<std::string> lines = particleLines(run(20));
    // The wait of 0.2 s lets six updates pass; the stop also disables the object.
    EXPECT_EQ(lines, (std::vector<std::string>{"particle object fx01: effect 0 started at update 0",
                                                "particle object fx01: effect 0 stopped over 0.5 s at update 6",
                                                "particle object fx01: disabled at update 6"}));
    // The set records that an object has started once: the name stays in it although the object
    // has since been stopped and disabled.
    EXPECT_EQ(session->startedParticleObjects, (std::set<std::string>{"fx01"}));
    // Its emitter started at the object's position.
    EXPECT_EQ(session->particleObjects.records.at(0).position, (std::array<float, 3>{1, 2, 3}));
}

TEST_F(LevelParticlesTest, TheLoadCountsParticleObjectsAndFallArrestBoundsInAnyLetterCase) {
    assets::Level level = gameRunLevel();
    for (const char* name : {"FX01", "fx02"}) {
        level.objects.push_back(levelObject(name, kParticleObjectClass, {}, "Room1"));
    }
    // An object of another class, which must not be counted; "Ledge" plays the same part among the
    // bounds, leaving two of each.
    level.objects.push_back(levelObject("NotFx", "props/prop_box", {}, "Room1"));
    level.bounds = {levelBound("FallArrestA", {0, 0, 0}, {1, 1, 1}), levelBound("fallarrestB", {4, 0, 0}, {1, 1, 1}),
                    levelBound("Ledge", {8, 0, 0}, {1, 1, 1})};
    load(gameRunFixture()
             .with("level", kGameRunLevel, levelFile(level))
             .with("level", kParticleObjectClassEntry, levelFile(particleObjectClass())));
    EXPECT_NE(loadLines.find("particle objects: 2, fall arrest bounds: 2\n"), std::string::npos) << loadLines;
    EXPECT_EQ(session->fallArrestBounds.size(), 2u);
    EXPECT_TRUE(session->startedParticleObjects.empty());
}

TEST_F(LevelParticlesTest, ObjectTimersDrawFromTheParticlesOwnGeneratorIn65536ths) {
    // A time randomiser of 65536 s shows the draw itself: the low 16 bits of the generator's
    // next word, the first drawn from the particle seed.
    assets::Level level = gameRunLevel();
    level.objects.push_back(
        levelObject("Timed", kParticleObjectClass, {levelFloatParam("TimeRandomiser", 65536.0f)}, "Room1"));
    assets::Level fxClass = particleObjectClass();
    // The class carries the parameter as well, with 0. The object's own 65536 has to win over it,
    // or the timer would come out as 0.
    fxClass.params.push_back(levelFloatParam("TimeRandomiser", 0.0f));
    load(gameRunFixture()
             .with("level", kGameRunLevel, levelFile(level))
             .with("level", kParticleObjectClassEntry, levelFile(fxClass)));
    // A second generator with the same seed yields the same words, so its first word predicts the
    // timer. A further draw added to the load ahead of this one would shift the sequence and break
    // the match.
    vorel::runtime::GameRandom oracle(0x51A7C0DEu);
    ASSERT_EQ(session->particleObjects.records.size(), 1u);
    // The draw is taken in 65536ths of the randomiser: low bits of 16384 give 16384 / 65536 *
    // 65536 = 16384 s, where a randomiser of 2 would give 0.5 s. The comparison can be exact
    // because a float holds every whole number of 16 bits.
    EXPECT_EQ(session->particleObjects.records[0].timer, static_cast<float>(oracle.next() & 0xFFFFu));
}

TEST_F(LevelParticlesTest, AnObjectWithANegativeDefinitionIsRefusedWithoutAnEmitter) {
    load(particleObjectFixture({}, -1));
    // 255 is the start message and 254, used further down, the stop; sent through the runner they
    // need no script.
    session->runner.sendObjectMessage("fx01", 255);
    EXPECT_EQ(particleLines(run(1)), (std::vector<std::string>{"particle object fx01: effect -1 refused at update 0"}));
    EXPECT_TRUE(session->particles->system->emitters.empty());
    EXPECT_TRUE(session->startedParticleObjects.empty());
}

TEST_F(LevelParticlesTest, ADisabledObjectIsLoggedOnlyAfterItStartedOnce) {
    load(particleObjectFixture({}));
    // Each call runs exactly one update, so the three deliveries that follow fall in updates 0, 1
    // and 2.
    const auto deliver = [&](std::uint8_t byte) {
        session->runner.sendObjectMessage("fx01", byte);
        return particleLines(run(1));
    };
    // Never started: a stop disables it without a line.
    EXPECT_TRUE(deliver(254).empty());
    // The start still works on an object that the stop before it disabled, and writes its one
    // line.
    EXPECT_EQ(deliver(255).size(), 1u);
    const std::vector<std::string> stopped = deliver(254);
    // The second stop writes two lines, the fade first and the disabling after it; the size is
    // asserted so that reading the second cannot run past the end.
    ASSERT_EQ(stopped.size(), 2u);
    EXPECT_EQ(stopped[1], "particle object fx01: disabled at update 2");
    // A message for no particle object, and a byte that is neither start nor stop, do nothing.
    session->runner.sendObjectMessage("box", 255);
    EXPECT_TRUE(particleLines(run(1)).empty());
    EXPECT_TRUE(deliver(7).empty());
}

TEST_F(LevelParticlesTest, StopFadesAreWrittenInTheStreamsShortestForm) {
    struct Case {
        float fade;
        const char* text;
    };
    for (const Case& c : {Case{0.5f, "0.5"}, Case{2.0f, "2"}, Case{1.25f, "1.25"}}) {
        SCOPED_TRACE(c.text);
        // A fresh session for each fade starts the update count again, so the start is in update 0
        // and the stop in update 1 every time.
        load(particleObjectFixture({}, 0, {c.fade}));
        session->runner.sendObjectMessage("fx01", 255);
        run(1);
        session->runner.sendObjectMessage("fx01", 254);
        const std::vector<std::string> lines = particleLines(run(1));
        ASSERT_FALSE(lines.empty());
        // Whole numbers lose their decimals: 2.0 is written as "2", whereas std::to_string would
        // give "2.000000".
        EXPECT_EQ(lines[0], std::string("particle object fx01: effect 0 stopped over ") + c.text + " s at update 1");
    }
}

}  // namespace
