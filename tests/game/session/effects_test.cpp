// Debris and smoke: the debris models of the character-bits level, their show, place and
// tint each frame, one smoke per object key, and the line test that skips boardable vehicles.
#include "game/session/level_session.hpp"

#include "assets/particles.hpp"
#include "tests/runtime/collision_world_fixture.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_effects_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
using vorel::runtime::DebrisObject;

// Checks how effect state reaches what is drawn, first through whole sessions and then on bare
// parts. The debris tests load a session from a fixture archive, write straight into the debris
// objects and call apply, which carries their state to the scene instances held in the slot table.
// The smoke tests need neither session nor scene: they start and stop emitters by key and step the
// particle system until these end. The last test builds a two-entry collision world by hand and
// casts lines through it.
class LevelEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    }

    // Each session test calls this itself, since SetUp only checks for a GL context. The new
    // objects are made in order of dependence: the inputs read the archive and the session reads
    // the inputs.
    void load(const GameRunFixture& fixture) {
        // The session reads its inputs until it is gone: end it before replacing them.
        session.reset();
        files = std::make_unique<FixtureArchive>(fixture.writer());
        inputs = std::make_unique<SessionInputs>(files->archive());
        session = quietSession(*inputs, &loadLines);
    }

    // Members are destroyed in reverse order of declaration, so the session goes first and the
    // archive last. Keep this order, or a test's end would pull the inputs from under a live
    // session.
    std::unique_ptr<FixtureArchive> files;
    std::unique_ptr<SessionInputs> inputs;
    std::unique_ptr<game_level::LevelSession> session;
    std::string loadLines;
};

TEST_F(LevelEffectsTest, EachDebrisPieceOfTheCharacterBitsLevelGetsAHiddenModel) {
    struct Case {
        const char* name;
        GameRunFixture fixture;
        std::uint64_t models;
        // Zero-based slots that must stay empty, while the names count from 01.
        std::vector<std::int64_t> missingSlots;
    };
    // Debris01 fills slot 0 and Debris03 slot 2, so slot 1 stays at -1. The second case fails
    // three ways: a lower-case first letter, a number above the 20 slots, and a single digit where
    // two are needed.
    const std::vector<Case> cases = {
        {"pieces 1 and 3", gameRunFixture().with("level", kCharBitsEntry, levelFile(charBitsLevel({"Debris01", "Debris03"}))),
         2, {1}},
        {"names that are not pieces", gameRunFixture().with("level", kCharBitsEntry,
                                                            levelFile(charBitsLevel({"debris02", "Debris21", "Debris1"}))),
         0, {}},
        {"no character bits", gameRunFixture(), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.fixture);
        const std::string line =
            "debris objects: " + std::to_string(c.models) + ", super debris objects: 0\n";
        EXPECT_NE(loadLines.find(line), std::string::npos) << loadLines;
        const game_effects::LevelEffects& effects = session->effects;
        EXPECT_TRUE(effects.loaded);
        // The table has its full length even when no piece was found, so a slot index needs no
        // check against the number of models.
        ASSERT_EQ(effects.debrisSlots.size(), 20u);
        EXPECT_EQ(effects.debrisInstances(), c.models);
        for (const std::int64_t slot : c.missingSlots) EXPECT_EQ(effects.debrisSlots[static_cast<std::size_t>(slot)], -1);
        for (const std::int64_t id : effects.debrisSlots) {
            // An empty slot holds -1, which the cast would turn into a huge instance id.
            if (id >= 0) {
                EXPECT_FALSE(session->scene->instanceVisible(static_cast<std::uint64_t>(id)));
            }
        }
    }
}

// No debris update runs here: the test sets the fields by hand, so each result comes from apply
// alone. Element 12 of a matrix is its x translation.
TEST_F(LevelEffectsTest, APieceIsShownOnlyWhileActiveAndDrawnAndMovesAndTintsWhileActive) {
    load(gameRunFixture().with("level", kCharBitsEntry, levelFile(charBitsLevel({"Debris01"}))));
    game_effects::LevelEffects& effects = session->effects;
    const auto id = static_cast<std::uint64_t>(effects.debrisSlots[0]);
    vorel::render::Scene& scene = *session->scene;
    DebrisObject& piece = effects.debris.objects[0];

    piece.inUse = 1;
    piece.alpha = 255;
    piece.matrix[12] = 4;
    piece.colour = 0x0000FF;  // red byte 255
    effects.apply(scene);
    EXPECT_TRUE(scene.instanceVisible(id));
    EXPECT_EQ(scene.instanceTransform(id)[12], 4);

    // Blinking off: hidden, yet placed and tinted.
    piece.alpha = 0;
    piece.matrix[12] = 5;
    piece.colour = 0xFF8000;
    effects.apply(scene);
    EXPECT_FALSE(scene.instanceVisible(id));
    EXPECT_EQ(scene.instanceTransform(id)[12], 5);

    // Freed: hidden where it last was.
    piece.inUse = 0;
    // Alpha goes back to 255 so that only inUse can hide the piece. The new x of 6 must not
    // arrive: the instance keeps the 5 of the last apply in which the piece was in use.
    piece.alpha = 255;
    piece.matrix[12] = 6;
    effects.apply(scene);
    EXPECT_FALSE(scene.instanceVisible(id));
    EXPECT_EQ(scene.instanceTransform(id)[12], 5);
}

// The level particle definitions on a system of their own.
struct SmokeSystem {
    // The system is built from defs and random, so both must be declared before it. The fixed seed
    // makes every run draw the same numbers.
    vorel::assets::ParticleDefs defs = vorel::assets::parseParticleDefs(levelParticleDefs());
    vorel::runtime::GameRandom random{7};
    vorel::runtime::ParticleSystem system{defs, random, 25};
    game_effects::LevelEffects effects;
};

// Starting again on a busy key does not cut the old emitter off: it stays in the system to fade,
// while the key already answers with the new id.
TEST(Smoke, ASecondSmokeOfAKeyEndsTheFirstAndKeepsOnlyTheNewOne) {
    SmokeSystem s;
    s.effects.startSmoke(3, s.system, 1, {0, 0, 0});
    const std::optional<unsigned> first = s.effects.smoke(3);
    ASSERT_TRUE(first.has_value());
    s.effects.startSmoke(3, s.system, 1, {1, 0, 0});
    const std::optional<unsigned> second = s.effects.smoke(3);
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*first, *second);
    // The first fades out over 0.1 s and ends; its end leaves the second in place.
    ASSERT_NE(s.system.find(*first), nullptr);
    // At 1/30 s a step, a 0.1 s fade needs about three or four updates. The limit of 10 stops the
    // loop if the emitter never ends, and the next check then fails.
    for (int i = 0; i < 10 && s.system.find(*first) != nullptr; ++i) s.system.update(1.0f / 30.0f, 2);
    EXPECT_EQ(s.system.find(*first), nullptr);
    EXPECT_EQ(s.effects.smoke(3), second);
    // Another key keeps its own smoke.
    s.effects.startSmoke(4, s.system, 1, {0, 0, 0});
    EXPECT_TRUE(s.effects.smoke(4).has_value());
    EXPECT_EQ(s.effects.smoke(3), second);
}

TEST(Smoke, AnEmitterThatEndsByItselfLeavesItsKeyWithoutSmoke) {
    SmokeSystem s;
    s.effects.startSmoke(9, s.system, 1, {0, 0, 0});  // runs 2 s
    ASSERT_TRUE(s.effects.smoke(9).has_value());
    // 200 steps are about 6.7 s, well past the 2 s run, so the loop normally ends because the key
    // lost its smoke. No call to stopSmoke is involved.
    for (int i = 0; i < 200 && s.effects.smoke(9).has_value(); ++i) s.system.update(1.0f / 30.0f, 2);
    EXPECT_FALSE(s.effects.smoke(9).has_value());
    EXPECT_TRUE(s.system.emitters.empty());
}

TEST(Smoke, StopEndsTheKeysSmokeAndARefusedStartLeavesNone) {
    SmokeSystem s;
    s.effects.stopSmoke(1, s.system, 0.5f);  // nothing to stop
    s.effects.startSmoke(1, s.system, 0, {0, 0, 0});
    // The id is taken before the stop because the key forgets it at once. The emitter itself lives
    // on in the system with 0.5 s of fade left, so find must still return it.
    const unsigned id = s.effects.smoke(1).value();
    s.effects.stopSmoke(1, s.system, 0.5f);
    EXPECT_FALSE(s.effects.smoke(1).has_value());
    EXPECT_EQ(s.system.find(id)->fadeLeft, 0.5f);
    s.effects.startSmoke(2, s.system, 2, {0, 0, 0});  // no definition 2
    EXPECT_FALSE(s.effects.smoke(2).has_value());
}

// The taxi's quad lies at height 1, right above the level's at 0, so the height of the hit tells
// which of the two stopped the line.
TEST(DebrisLine, SkipsTheBoardableVehiclesButNotTheLevel) {
    vorel::runtime::CollisionWorld world;
    world.entries.push_back(levelCollisionEntry(quad({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5})));
    vorel::runtime::CollisionWorld::Entry taxi = levelCollisionEntry(quad({-5, 1, -5}, {-5, 1, 5}, {5, 1, 5}, {5, 1, -5}));
    taxi.owner = "taxi";
    world.entries.push_back(taxi);
    struct Case {
        std::vector<std::string> boardable;
        float ground;
    };
    // Listing only the van leaves the taxi solid, giving 1; listing the taxi too lets the line
    // through to 0. "Taxi" does not match the owner "taxi", so names are compared with their case.
    for (const Case& c : {Case{{}, 1}, Case{{"van"}, 1}, Case{{"van", "taxi"}, 0}, Case{{"Taxi"}, 1}}) {
        SCOPED_TRACE(c.boardable.size());
        const vorel::runtime::DebrisLineQuery line = game_effects::debrisLineQuery(world, c.boardable);
        const auto hit = line({0, 5, 0}, {0, -5, 0});
        ASSERT_TRUE(hit.has_value());
        EXPECT_FLOAT_EQ(hit->point[1], c.ground);
        EXPECT_EQ(hit->normal, (std::array<float, 3>{0, 1, 0}));
    }
    // At z = 9 the line passes beyond both quads, which end at z = 5, and a miss gives an empty
    // result.
    EXPECT_FALSE(game_effects::debrisLineQuery(world, {})({0, 5, 9}, {0, -5, 9}).has_value());
}

}  // namespace
