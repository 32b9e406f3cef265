// The level session's detective mode and use spots: the trail loaded with its footprint pool,
// the player stepping into a detective spot and the state changes reported, the footprints
// drawn from their spot, the use spots firing their targets, and the use markers shown, gone
// and drawn over the use spots, detective spots and levers.
#include "game/session/level_session.hpp"

#include "tests/support/window_gl_fixture.hpp"
#include "tests/support/kit_session.hpp"
#include "tests/support/use_objects_kit.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
using vorel::runtime::PadState;

std::vector<std::string> linesOf(const std::string& printed, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

PadState aOnlyAt(int n, int at) { return n == at ? padA() : PadState{}; }

class SessionDetective : public SharedGlTest {};

TEST_F(SessionDetective, TheTrailLoadsWithAPoolOfFeetAndPaws) {
    KitSession session(useObjectsKit());
    EXPECT_NE(session.loaded.find("\ndetective: 1 spots, 1 reveal spots, 0 reveal props\n"), std::string::npos)
        << session.loaded;
    const auto& pool = session->footprintInstances;
    for (std::size_t slot = 0; slot < pool.size(); ++slot) {
        ASSERT_NE(pool[slot], game_level::LevelSession::kNoInstance) << slot;
        EXPECT_FALSE(session->scene->instanceVisible(pool[slot]));
        const std::string model = session->scene->instanceModel(pool[slot]);
        EXPECT_NE(model.find(slot < 16 ? "ability_detective_foot" : "ability_detective_dog"), std::string::npos)
            << slot << " " << model;
    }
    // Without the footprint models the pool has no instances.
    KitSession bare(useObjectsKit().without("models/ability_detective_foot/ability_detective_foot.bfnmdl"));
    EXPECT_EQ(bare->footprintInstances[0], game_level::LevelSession::kNoInstance);
    EXPECT_NE(bare->footprintInstances[16], game_level::LevelSession::kNoInstance);
}

TEST_F(SessionDetective, PressingAInASpotEntersThePlayerThenTheSpot) {
    KitSession session(useObjectsKit());
    session.run(2);
    session.placePlayer(kKitDetectiveSpot);
    const std::string printed = session.run(4, [](int n) { return aOnlyAt(n, 0); });
    const std::vector<std::string> lines = linesOf(printed, "detective: ");
    ASSERT_GE(lines.size(), 2u) << printed;
    EXPECT_EQ(lines[0], "detective: player state 1 at update 2");
    EXPECT_EQ(lines[1], "detective: trail01 state 1 at update 3");
    // A use spot is not usable while the player is in a detective state.
    session.placePlayer(kKitUseSpot);
    const std::string spot = session.run(2, [](int n) { return aOnlyAt(n, 0); });
    EXPECT_TRUE(linesOf(spot, "use spot: ").empty()) << spot;
}

TEST_F(SessionDetective, FootprintsStandAtTheirOffsetOnTheGroundAndShowOnlyWhenOpaque) {
    KitSession session(useObjectsKit());
    vorel::runtime::DetectiveSpot& spot = session->detective.spots.at(0);
    spot.footprints.clear();
    vorel::runtime::DetectiveFootprint hidden;
    hidden.slot = 0;
    hidden.alpha = 0;
    hidden.offset = {4, 2, -8};  // half a unit above the floor
    hidden.orientation = {0, 0, 0, 127};
    vorel::runtime::DetectiveFootprint half = hidden;
    half.slot = 17;
    half.alpha = 51;
    vorel::runtime::DetectiveFootprint past = half;
    past.slot = 32;
    vorel::runtime::DetectiveFootprint none = half;
    none.slot = -1;
    spot.footprints = {hidden, half, past, none};
    const auto& pool = session->footprintInstances;
    // An earlier frame's footprint elsewhere is hidden again.
    session->scene->setInstanceVisible(pool[5], true);
    session->draw(gl->width(), gl->height());
    const vorel::render::Scene& scene = *session->scene;
    EXPECT_FALSE(scene.instanceVisible(pool[5]));
    // Placed even while hidden: the spot's origin plus the offset in quarter units, on the floor.
    EXPECT_FALSE(scene.instanceVisible(pool[0]));
    EXPECT_NEAR(scene.instanceTransform(pool[0])[12], kKitDetectiveSpot[0] + 1.0f, 1e-5f);
    EXPECT_NEAR(scene.instanceTransform(pool[0])[13], 0.0f, 1e-4f);
    EXPECT_NEAR(scene.instanceTransform(pool[0])[14], kKitDetectiveSpot[2] - 2.0f, 1e-5f);
    EXPECT_TRUE(scene.instanceVisible(pool[17]));
    EXPECT_NEAR(scene.instanceFade(pool[17]), 0.2f, 1e-6f);
    for (std::size_t slot = 0; slot < pool.size(); ++slot) {
        if (slot != 17) {
            EXPECT_FALSE(scene.instanceVisible(pool[slot])) << slot;
        }
    }
}

TEST_F(SessionDetective, AUseSpotFiresItsTargetOnThePressOfAInItsZone) {
    KitSession session(useObjectsKit());
    session.run(2);
    session.placePlayer(kKitUseSpot);
    const std::string printed = session.run(3, [](int n) { return n < 2 ? padA() : PadState{}; });
    // A held across updates fires once: a use starts on the press.
    EXPECT_EQ(linesOf(printed, "use spot: "), std::vector<std::string>{"use spot: spot01 triggers target01 at update 2"});
}

TEST_F(SessionDetective, MarkersAreShownWithTheirIconAndGoneWhenThePlayerWalksOff) {
    KitSession session(useObjectsKit());
    const std::string start = session.run(3);
    // The use spot, the trail and the lever are near the start; the trail needs ability 25,
    // which character 9 lacks.
    EXPECT_NE(start.find("use marker: spot01 shown (usegeneric) at update 0\n"), std::string::npos) << start;
    EXPECT_NE(start.find("use marker: trail01 shown (uselocked) at update 0\n"), std::string::npos) << start;
    EXPECT_NE(start.find("use marker: lever01 shown (usefarmer) at update 0\n"), std::string::npos) << start;
    session.placePlayer({40, 0, 40});
    const std::string away = session.run(60);
    EXPECT_NE(away.find("use marker: spot01 gone at update "), std::string::npos) << away;
    // Each is reported gone once.
    EXPECT_EQ(linesOf(away, "use marker: spot01 ").size(), 1u) << away;
    // Drawn: the quads' renderer is made at the first frame that has markers.
    session.placePlayer({0, 0, 0});
    session.run(30);
    ASSERT_FALSE(session->useMarkers.quads().empty());
    session->draw(gl->width(), gl->height());
    EXPECT_TRUE(session->useMarkerRenderer.has_value());
}

TEST_F(SessionDetective, ALeverShowsItsAbilitysIconUnlessTheAbilityIsLockedOrMissing) {
    const struct {
        const char* what;
        std::uint64_t mask;
        bool startsLocked;
        bool unlockedBit;
        const char* icon;
    } cases[] = {
        {"held", (std::uint64_t{1} << 1) | (std::uint64_t{1} << kKitLeverAbility), false, false, "usefarmer"},
        {"missing", std::uint64_t{1} << 1, false, true, "uselocked"},
        {"locked", (std::uint64_t{1} << 1) | (std::uint64_t{1} << kKitLeverAbility), true, false, "uselocked"},
        {"unlocked by progress", (std::uint64_t{1} << 1) | (std::uint64_t{1} << kKitLeverAbility), true, true,
         "usefarmer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameRunFixture fixture = useObjectsKit();
        setAbilities(fixture, c.mask, {});
        KitSession session(fixture);
        session->abilities.locked.assign(64, false);
        session->abilities.locked[kKitLeverAbility] = c.startsLocked;
        session->runner.progress.setBit(20974, kKitLeverAbility, c.unlockedBit);
        const std::string printed = session.run(2);
        EXPECT_NE(printed.find(std::string("use marker: lever01 shown (") + c.icon + ") at update 0"), std::string::npos)
            << printed;
    }
}

}  // namespace
