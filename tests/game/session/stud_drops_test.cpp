// Dropped studs and debris pickups: the drops' sprites and landing sounds, and the super
// debris the player collects banked into the stud total, the super-brick total, the sound
// record and the log.
#include "game/session/level_session.hpp"

#include "runtime/props/debris.hpp"
#include "tests/runtime/collision_world_fixture.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace runtime = vorel::runtime;

constexpr float kDt = 1.0f / 30.0f;

TEST(StudTint, EachKindsColourHoldsItsBytesRedGreenBlueAlphaInMemoryOrder) {
    const std::array<std::array<std::uint8_t, 4>, 4> bytes{{
        {238, 238, 238, 255},
        {255, 188, 36, 255},
        {64, 66, 255, 255},
        {160, 66, 255, 208},
    }};
    for (std::size_t kind = 0; kind < 4; ++kind) {
        std::array<std::uint8_t, 4> got{};
        std::memcpy(got.data(), &runtime::kStudTint[kind], 4);
        EXPECT_EQ(got, bytes[kind]) << kind;
    }
}

struct Drops {
    runtime::GameRandom random{11};
    runtime::DebrisPlaneRing ring;
    game_stud_drops::LevelStudDrops drops;
};

TEST(StudDropSprites, OnlyDrawnStudKindsAreShownInTheirKindsColour) {
    Drops d;
    std::vector<vorel::render::StudSprite> sprites;
    d.drops.appendSprites(sprites);
    EXPECT_TRUE(sprites.empty());  // not loaded
    d.drops.load(d.random, d.ring);
    // Kinds 0 to 4 flying, then a resting kind-1 stud in the dark half of its blink and one
    // with time to spare.
    for (std::uint8_t kind = 0; kind <= 4; ++kind) {
        runtime::DroppedStud& s = d.drops.drops.studs[kind];
        s.state = 2;
        s.kind = kind;
        s.position = {static_cast<float>(kind), 1, 2};
    }
    d.drops.drops.studs[5] = {};
    d.drops.drops.studs[5].state = 1;
    d.drops.drops.studs[5].kind = 1;
    d.drops.drops.studs[5].timer = 0.1f;  // 3 updates: blink bit 4 clear
    d.drops.drops.studs[6] = d.drops.drops.studs[5];
    d.drops.drops.studs[6].timer = 5;
    d.drops.appendSprites(sprites);
    ASSERT_EQ(sprites.size(), 5u);
    for (std::size_t kind = 0; kind < 4; ++kind) {
        EXPECT_EQ(sprites[kind].x, static_cast<float>(kind));
        EXPECT_EQ(sprites[kind].colour, runtime::kStudTint[kind]);
    }
    EXPECT_EQ(sprites[4].colour, runtime::kStudTint[1]);
    // Appended after what the list held.
    d.drops.appendSprites(sprites);
    EXPECT_EQ(sprites.size(), 10u);
}

TEST(StudDropping, NeedsARequestAndALoadAndLandsWithASound) {
    Drops d;
    runtime::StudDropRequest request;
    request.value = 35;
    request.position = {0, 1, 0};
    EXPECT_FALSE(d.drops.drop(request, nullptr, nullptr).has_value());  // not loaded
    d.drops.load(d.random, d.ring);
    EXPECT_FALSE(d.drops.drop(std::nullopt, nullptr, nullptr).has_value());
    const runtime::CollisionWorld floor = levelCollisionWorld(quad({-9, 0, -9}, {-9, 0, 9}, {9, 0, 9}, {9, 0, -9}));
    const runtime::DebrisLineQuery line = game_effects::debrisLineQuery(floor, {});
    EXPECT_EQ(d.drops.drop(request, line, line), std::optional<std::uint8_t>(0));
    runtime::StudField studs({});
    std::vector<runtime::SoundCall> sounds;
    for (int i = 0; i < 90 && sounds.empty(); ++i) sounds = d.drops.update(kDt, {50, 0, 50}, std::nullopt, studs);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].sound, runtime::kStudLandingSound);
    // On the floor the line test found, a stud's height above it.
    EXPECT_GT(sounds[0].position[1], 0.0f);
    EXPECT_LT(sounds[0].position[1], 1.0f);
    EXPECT_EQ(sounds[0].handle, 0);
    EXPECT_FALSE(sounds[0].skipIfPlaying);
}

TEST(BuilditStudDrop, AFinishedBuildWithStudsScattersThemAndSaysHow) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    session.addPlayer({10, 0, 10});
    // A one-brick pile on its last hop, worth 35 studs from its final place at (0, 1, 0).
    runtime::BuilditObject b;
    b.name = "pile";
    b.rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    b.state.state = b.state.next = 10;
    b.state.riseAngle = 168;
    b.state.brick = 0;
    b.state.progress = b.state.shown = {1};
    b.hasFinalPropMatrix = true;
    b.finalPropMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1};
    b.studValue = 35;
    session->buildits.objects = {b};
    const std::string printed = session.step();
    EXPECT_NE(printed.find("buildit pile: stud drop mode "), std::string::npos) << printed;
    std::size_t dropped = 0;
    for (const runtime::DroppedStud& stud : session->studDrops.drops.studs) dropped += stud.state != 0 ? 1 : 0;
    EXPECT_GT(dropped, 0u);
}

// A session of the player level with a camera rig and a HUD.
class DebrisPickup : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        files = std::make_unique<FixtureArchive>(gameRunFixture().writer());
        inputs = std::make_unique<SessionInputs>(files->archive());
        inputs->options.levelPath = kGameRunPlayerLevel;
        session = quietSession(*inputs);
        ASSERT_TRUE(session->player.has_value());
        ASSERT_TRUE(session->cameraRig.has_value());
    }

    // A super-debris brick worth `value` resting at the player's feet, shown by piece slot 0.
    void placeBrick(std::uint16_t value) {
        runtime::DebrisField& field = session->effects.debris;
        runtime::DebrisRecord& r = field.records[0];
        r = {};
        r.kind = runtime::kBurstDebrisKind;
        r.state = runtime::kDebrisResting;
        r.flags = 0x2 | 0x4;  // a super piece that can be collected
        r.superKind = runtime::kSuperDebrisKind;
        r.value = value;
        r.slot = 0;
        r.position = session->player->position();
        r.timer = 8;
        field.objects[0] = {};
        field.objects[0].inUse = 1;
        field.objects[0].matrix[5] = 0;  // a flattened piece: its y axis has no length
    }

    std::string run(int updates) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < updates; ++i) session->simulate(kDt, {});
        return testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<FixtureArchive> files;
    std::unique_ptr<SessionInputs> inputs;
    std::unique_ptr<game_level::LevelSession> session;
};

TEST_F(DebrisPickup, ABankedSuperBrickAddsToBothTotalsWithItsSoundAndLine) {
    struct Case {
        std::uint16_t value;
        std::uint64_t studsBefore, studsAfter;
        const char* logged;
        std::uint16_t sound;
    };
    // Each banked piece is worth 10 studs; the stud total stops at 4,200,000,000.
    for (const Case& c : {Case{255, 4199999995u, 4200000000u, "-1", 14}, Case{5, 100, 110, "5", 2},
                          Case{127, 4200000000u, 4200000000u, "127", 14}}) {
        SCOPED_TRACE(c.value);
        session->superBrickCount = 1000;
        session->studs.total = c.studsBefore;
        session->soundLog.clear();
        placeBrick(c.value);
        const std::uint32_t first = session->updateCount();
        std::string printed = run(1);
        // Collected at once: on its way to the counter, shrinking from the first update.
        EXPECT_EQ(session->effects.debris.records[0].state, runtime::kDebrisBanking);
        const std::array<float, 16>& m = session->effects.debris.objects[0].matrix;
        EXPECT_NEAR(std::hypot(m[0], m[1], m[2]), 0.5f + 0.5f * (1 - kDt), 1e-4f);
        EXPECT_EQ(std::hypot(m[4], m[5], m[6]), 0.0f);
        printed += run(40);
        const std::string line = std::string("super debris brick banked: value ") + c.logged + ", count " +
                                 std::to_string(1000 + c.value) + " at update ";
        const std::size_t at = printed.find(line);
        ASSERT_NE(at, std::string::npos) << printed;
        EXPECT_EQ(printed.find("super debris brick banked", at + 1), std::string::npos) << printed;
        EXPECT_EQ(session->superBrickCount, 1000u + c.value);
        EXPECT_EQ(session->studs.total, c.studsAfter);
        ASSERT_FALSE(session->soundLog.empty());
        EXPECT_EQ(session->soundLog.back().second, c.sound);
        EXPECT_GT(session->soundLog.back().first, first);
        EXPECT_EQ(session->effects.debris.records[0].state, runtime::kDebrisFree);
    }
}

TEST_F(DebrisPickup, NothingIsCollectedBeforeTheLevelHasACamera) {
    session->cameraRig.reset();
    placeBrick(9);
    run(5);
    EXPECT_EQ(session->effects.debris.records[0].state, runtime::kDebrisResting);
    EXPECT_EQ(session->effects.debris.records[0].position, session->player->position());
}

}  // namespace
