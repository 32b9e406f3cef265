// Characters the AI released into a flight, brought down by the level session onto the flat
// floor of the game-run level "t" (height 0, 50 units each way) with the combat kit's fighters:
// which flights land, the line each landing writes, the AI record and the drawn character it
// sets, and a super jump run through the session's update down to its landing.
#include "game/session/level_session.hpp"

#include "runtime/ai/ai_super_jump.hpp"
#include "tests/support/combat_kit.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
namespace rt = vorel::runtime;

constexpr float kDt = 1.0f / 30.0f;

class ReleasedFlightsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        // Far from the player at the origin, so that the conduct leaves them be.
        files = std::make_unique<FixtureArchive>(combatLevelFixture([](GameRunFixture& f, assets::Level& l) {
                                                     addFighter(f, l, "Goon1", {20, 0, 20}, 4);
                                                     addFighter(f, l, "Goon2", {22, 0, 20}, 4);
                                                     addFighter(f, l, "Goon3", {24, 0, 20}, 4);
                                                 }).writer());
        inputs = std::make_unique<SessionInputs>(files->archive());
        session = quietSession(*inputs);
        ASSERT_NE(session->aiCore, nullptr);
        ASSERT_TRUE(session->characters);
    }

    rt::AiCore& core() { return session->aiCore->core(); }

    // A flight released over (x, y, z) that has covered `travelled` of its way, the level
    // character (when it is one) drawn there.
    void fly(const std::string& name, std::array<float, 3> at, float travelled, bool released = true) {
        rt::AiCharacter& c = core().at(name);
        rt::AiSuperJump jump;
        jump.from = {at[0], 0, at[2] - 2};
        jump.target = {at[0], 0, at[2]};
        jump.plan = rt::planSuperJump(jump.from, jump.target, 28, 2);
        jump.distance = 2;
        jump.travelled = travelled;
        jump.released = released;
        c.jump = jump;
        c.position = at;
        if (std::optional<std::array<float, 16>> world = session->characters->world(name)) {
            std::copy(at.begin(), at.end(), world->begin() + 12);
            session->characters->place(name, *world);
        }
    }

    std::string land() {
        CapturedStdout capture;
        session->landReleasedFlights(kDt);
        return capture.text();
    }

    // The height of the one landing line of `name` over p in `out`, or nothing when `out` is not
    // exactly that line (the height is the floor's as the ground probe finds it, not quite 0).
    std::optional<float> landedAt(const std::string& out, const std::string& name, const std::array<float, 3>& p) const {
        std::ostringstream head, tail;
        head << "character " << name << ": released flight landed at " << p[0] << ' ';
        tail << ' ' << p[2] << " at update " << session->updates << '\n';
        const std::string h = head.str(), t = tail.str();
        if (out.size() <= h.size() + t.size() || out.rfind(h, 0) != 0 || out.compare(out.size() - t.size(), t.size(), t) != 0) {
            return std::nullopt;
        }
        const std::string number = out.substr(h.size(), out.size() - h.size() - t.size());
        if (number.find_first_not_of("-.0123456789e") != std::string::npos) return std::nullopt;
        return std::stof(number);
    }

    std::unique_ptr<FixtureArchive> files;
    std::unique_ptr<SessionInputs> inputs;
    std::unique_ptr<game_level::LevelSession> session;
};

// Only a level character whose released flight has moved and who has ground under it lands:
// its flight ends, its AI height and its drawn height become the ground's, and one line says
// where. A flight not yet advanced, one not released and one of a name that is not a level
// character are left flying, untouched.
TEST_F(ReleasedFlightsTest, OnlyAnAdvancedReleasedFlightOfALevelCharacterLands) {
    const std::array<float, 3> over{20.5f, 0.3f, 21.5f};
    fly("goon1", over, 0.5f);
    fly("goon2", {22, 0.3f, 20}, 0);                 // released, not advanced yet
    fly("goon3", {24, 0.3f, 20}, 0.5f, false);       // still on its way up to the target
    fly("stranger", {26, 0.3f, 20}, 0.5f);           // the AI knows it; the level does not
    const std::array<float, 16> before = session->characters->world("goon2").value();

    const std::string out = land();
    const std::optional<float> height = landedAt(out, "goon1", over);
    ASSERT_TRUE(height.has_value()) << out;
    EXPECT_NEAR(*height, 0, 0.01f);
    const rt::AiCharacter& landed = *core().character("goon1");
    EXPECT_FALSE(landed.jump.has_value());
    EXPECT_NEAR((*landed.position)[1], *height, 1e-5f);
    EXPECT_NEAR(session->characters->world("goon1").value()[13], *height, 1e-5f);

    for (const char* name : {"goon2", "goon3", "stranger"}) {
        const rt::AiCharacter& flying = *core().character(name);
        ASSERT_TRUE(flying.jump.has_value()) << name;
        EXPECT_FLOAT_EQ((*flying.position)[1], 0.3f) << name;
    }
    EXPECT_EQ(session->characters->world("goon2").value(), before);
    // Once landed, nothing is left to land.
    EXPECT_EQ(land(), "");
}

// A flight high above the floor finds no ground and keeps flying; it is tried again each time
// and lands as soon as it comes down over the floor.
TEST_F(ReleasedFlightsTest, AFlightWithoutGroundUnderItIsTriedAgainUntilItFindsSome) {
    fly("goon1", {20, 6, 20}, 0.5f);
    EXPECT_EQ(land(), "");
    EXPECT_EQ(land(), "");
    ASSERT_TRUE(core().character("goon1")->jump.has_value());
    const std::array<float, 3> lower{20, 0.2f, 20};
    core().at("goon1").position = lower;
    const std::string out = land();
    const std::optional<float> height = landedAt(out, "goon1", lower);
    ASSERT_TRUE(height.has_value()) << out;
    EXPECT_NEAR(*height, 0, 0.01f);
    EXPECT_FALSE(core().character("goon1")->jump.has_value());
}

// Through the session's update: a super jump onto the floor ends just above it, released, and
// the session lands it once; the drawn character stands on the floor where the AI put it.
TEST_F(ReleasedFlightsTest, ASuperJumpLandsThroughTheUpdate) {
    rt::AiCharacter& c = core().at("goon1");
    rt::AiSuperJump jump;
    jump.from = {20, 0, 20};
    jump.target = {20, 0, 24};
    jump.plan = rt::planSuperJump(jump.from, jump.target, 28, 2);
    jump.distance = 4;
    c.jump = jump;
    c.position = jump.from;
    c.state = rt::kAiSuperJump;

    CapturedStdout capture;
    for (int k = 0; k < 60 && core().character("goon1")->jump; ++k) session->simulate(kDt, {});
    const std::string out = capture.text();
    ASSERT_FALSE(core().character("goon1")->jump.has_value()) << out;
    EXPECT_EQ(occurrences(out, "character goon1: released flight landed at 20 "), 1u) << out;
    const std::array<float, 16> world = session->characters->world("goon1").value();
    EXPECT_NEAR(world[13], 0, 0.01f);
    EXPECT_NEAR(world[14], 24, 0.23f);
}

}  // namespace
