// A destroyed prop's sound, explosion particle, brick burst and super bricks, on a session of
// the smallest level run.
#include "game/session/level_session.hpp"

#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace vorel::testsupport;

// Checks what a LevelSession logs, prints and spawns when a prop is smashed. SetUp builds an
// archive, the inputs read from it and a session on those inputs, or skips the test when there is
// no GL context. The tests then set session state directly, such as effects.loaded or the
// super-brick switch, call one session method and compare its return value, the sound log, the
// emitter list or the captured output with what was there before.
class PropDestroyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // A skip in SetUp keeps the test body from running, so the session left null here is not
        // dereferenced.
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        files = std::make_unique<FixtureArchive>(gameRunFixture().writer());
        inputs = std::make_unique<SessionInputs>(files->archive());
        session = quietSession(*inputs);
    }

    // A prop "Crate01" at (10, 0, 0) whose bounds are centred 1 above its origin, 0.5 high.
    static vorel::runtime::SmashedProp crate() {
        vorel::runtime::SmashedProp prop;
        prop.name = "Crate01";  // lines name it as the level writes it
        // Elements 12 to 14 hold the translation, so the bounds' centre (0, 1, 0) lands at (10, 1,
        // 0) in the world.
        prop.prop.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
        prop.prop.bounds.centre = {0, 1, 0};
        prop.prop.bounds.halfExtents = {0.5f, 0.5f, 0.5f};
        // Particle 0 starts no emitter, which leaves the bricks as the default crate's sole
        // visible effect.
        prop.destroyEffects.explosionParticle = 0;
        prop.destroyEffects.spawnDebris = true;
        prop.destroyEffects.debrisAmount = 4;
        return prop;
    }

    // Returns all that the call writes to stdout, so the tests' exact comparisons also fail on an
    // extra line. The capture must end before another one starts.
    std::string destroy(const vorel::runtime::SmashedProp& prop) {
        testing::internal::CaptureStdout();
        session->propDestroyedEffects(prop);
        return testing::internal::GetCapturedStdout();
    }

    // Members are destroyed in reverse order: the session goes first, then the inputs it was built
    // on, then the archive behind them.
    std::unique_ptr<FixtureArchive> files;
    std::unique_ptr<SessionInputs> inputs;
    std::unique_ptr<game_level::LevelSession> session;
};

TEST_F(PropDestroyTest, APropSoundIsLoggedAtTheUpdateAndSoundZeroIsNone) {
    // Compared as a difference, so entries already logged while the session was built do not
    // matter.
    const std::size_t before = session->soundLog.size();
    session->playPropSound(0, {1, 2, 3});
    EXPECT_EQ(session->soundLog.size(), before);
    session->playPropSound(41, {1, 2, 3});  // no audio output: recorded, not played
    ASSERT_EQ(session->soundLog.size(), before + 1);
    EXPECT_EQ(session->soundLog.back().first, session->updates);
    EXPECT_EQ(session->soundLog.back().second, 41);
}

TEST_F(PropDestroyTest, ASuperBlockComesOnlyWithADebrisFieldAndSuperBricksOnAndTakesThePropsMatrix) {
    vorel::runtime::DebrisSuperBlock block;
    block.count = 3;
    // The translation (7, 8, 9) marks this matrix, so finding it in the answer shows that the
    // argument was copied into the block.
    const std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    struct Case {
        const char* name;
        bool loaded;
        std::optional<bool> enabled;  // the script's super-brick switch; empty: never set
        bool block;
        bool expected;
    };
    const Case cases[] = {
        {"never switched", true, std::nullopt, true, true},
        {"switched on", true, true, true, true},
        {"switched off", true, false, true, false},
        {"no debris field", false, std::nullopt, true, false},
        {"no block", true, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->effects.loaded = c.loaded;
        // An empty optional gives set = false and enabled = false, yet that case still expects a
        // block: enabled counts only once the set flag is true.
        session->runner.progress.superBricksEnabledSet = c.enabled.has_value();
        session->runner.progress.superBricksEnabled = c.enabled.value_or(false);
        const auto answer = session->destroyedSuperBlock(c.block ? std::optional(block) : std::nullopt, matrix);
        ASSERT_EQ(answer.has_value(), c.expected);
        // For the refused cases an empty answer is the expected result, and there is no block to
        // read.
        if (!answer) continue;
        EXPECT_EQ(answer->count, 3);
        EXPECT_EQ(answer->matrix, matrix);
    }
}

TEST_F(PropDestroyTest, TheExplosionParticleStartsOnlyInsideTheDefinitionsAboveZero) {
    // The level's definitions are 0 and 1.
    const struct {
        // Definitions 0 and 1 exist: 2 is one past the end, -1 is below the range, and 0 is valid
        // as an index but still means no particle.
        std::int32_t particle;
        std::size_t started;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.particle);
        vorel::runtime::SmashedProp prop = crate();
        prop.destroyEffects.explosionParticle = c.particle;
        prop.destroyEffects.spawnDebris = false;
        // Taken anew for each case, because the emitter started by particle 1 stays in the list
        // for the later ones.
        const std::size_t before = session->particles->system->emitters.size();
        const std::string out = destroy(prop);
        EXPECT_EQ(session->particles->system->emitters.size(), before + c.started);
        // The line names the requested particle even when it started nothing, so the emitter count
        // above is the real check.
        EXPECT_EQ(out, "prop Crate01: explosion particle " + std::to_string(c.particle) +
                           ", 0 bricks (no screen shake, flash light, sound or respawn made)\n");
    }
    // The emitter stands at the bounds' centre through the matrix: (10, 1, 0).
    ASSERT_FALSE(session->particles->system->emitters.empty());
    // Particle 1 was the one case that added an emitter, so the last in the list is the crate's.
    const auto& emitter = *session->particles->system->emitters.back();
    EXPECT_FLOAT_EQ(emitter.position[0], 10);
    EXPECT_FLOAT_EQ(emitter.position[1], 1);
}

TEST_F(PropDestroyTest, TheBrickBurstCountsItsPiecesAndItsSuperBricksUnlessSwitchedOff) {
    std::array<std::optional<std::uint16_t>, vorel::runtime::kDebrisObjects> values{};
    for (auto& value : values) value = 1;  // every super object worth one
    // With each object worth one, the value printed for a burst equals its number of super bricks.
    session->effects.debris.loadSuperObjects(values);
    vorel::runtime::SmashedProp prop = crate();
    EXPECT_EQ(destroy(prop), "prop Crate01: explosion particle 0, 4 bricks (no screen shake, flash light, sound or "
                             "respawn made)\n");

    vorel::runtime::DebrisSuperBlock block;
    block.count = 3;
    // The printed brick count becomes these 5 pieces instead of the crate's debrisAmount of 4,
    // while count 3 at value 1 gives "3 super bricks of value 3".
    block.pieces = 5;
    prop.destroyEffects.super = block;
    EXPECT_EQ(destroy(prop), "prop Crate01: explosion particle 0, 5 bricks, 3 super bricks of value 3 (no screen "
                             "shake, flash light, sound or respawn made)\n");

    // The prop still carries its block, but switching super bricks off drops it, and the count
    // returns to debrisAmount, 4.
    session->runner.progress.superBricksEnabledSet = true;
    session->runner.progress.superBricksEnabled = false;
    EXPECT_EQ(destroy(prop), "prop Crate01: explosion particle 0, 4 bricks (no screen shake, flash light, sound or "
                             "respawn made)\n");

    // Without the debris field there is no burst.
    session->effects.loaded = false;
    // The prop still asks for debris, and its line is still printed, now with a count of 0.
    EXPECT_EQ(destroy(prop), "prop Crate01: explosion particle 0, 0 bricks (no screen shake, flash light, sound or "
                             "respawn made)\n");
}

}  // namespace
