// The level session's objective markers: where an objective's use marker stands (the use
// point of the use spot of that name, while the object holds a use-marker slot), the heights
// of the collision boxes that lift the arrows, the markers' clock, the arrows drawn in the 3D
// pass and the sub-objective icons handed to the map.
#include "game/session/level_session.hpp"

#include "tests/render/scene_gl.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/canvas_pixels.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;

vorel::runtime::UseMarkers::Slot slot(const std::string& name, std::uint32_t phase, float time) {
    vorel::runtime::UseMarkers::Slot s;
    s.used = true;
    s.name = name;
    s.phase = phase;
    s.time = time;
    return s;
}

TEST(SessionObjectiveUseMarker, TheSlottedSpotsUsePointThroughItsMatrixWithTheMarkersAlpha) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    FixtureArchive files{gameRunFixture().writer()};
    SessionInputs inputs{files.archive()};
    const auto session = quietSession(inputs);

    // "lever": turned a quarter about y, stretched 2x along its own y, standing at (10, 2, -3),
    // with its use point at (1, 0.5, 2) in its own frame. Column-major: the columns are the
    // images of the x, y and z axes, then the translation.
    vorel::runtime::UseSpot lever;
    lever.name = "lever";
    lever.matrix = {0, 0, -1, 0, 0, 2, 0, 0, 1, 0, 0, 0, 10, 2, -3, 1};
    lever.zoneCentre = {1, 0.5f, 2};
    vorel::runtime::UseSpot crate = lever;
    crate.name = "crate";
    session->useSpots.spots = {crate, lever};
    // "lever" a little into its fade-in (0.06 s of 0.15 s: alpha 0.4); "ghost" and "LEVER" hold
    // slots but no spot carries their exact names; "crate" has a spot and no slot.
    session->useMarkers.slots[0] = slot("ghost", 2, 0);
    session->useMarkers.slots[3] = slot("lever", 1, 0.06f);
    session->useMarkers.slots[5] = slot("LEVER", 2, 0);

    // Worked by hand: 1 x (0, 0, -1) + 0.5 x (0, 2, 0) + 2 x (1, 0, 0) + (10, 2, -3).
    float point[3] = {};
    float alpha = -1;
    ASSERT_TRUE(session->objectiveUseMarker("lever", point, alpha));
    EXPECT_FLOAT_EQ(point[0], 12.0f);
    EXPECT_FLOAT_EQ(point[1], 3.0f);
    EXPECT_FLOAT_EQ(point[2], -4.0f);
    EXPECT_NEAR(alpha, 0.4f, 1e-6f);

    for (const char* name : {"crate", "ghost", "LEVER", "nothing"}) {
        EXPECT_FALSE(session->objectiveUseMarker(name, point, alpha)) << name;
    }
    // A slot that is no longer in use does not count.
    session->useMarkers.slots[3].used = false;
    EXPECT_FALSE(session->objectiveUseMarker("lever", point, alpha));
}

}  // namespace

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;

constexpr float kDt = 1.0f / 30.0f;
constexpr Rgba kGotoColour{200, 40, 20, 255};
constexpr Rgba kEnemyColour{20, 200, 40, 255};
constexpr Rgba kCarryColour{40, 20, 200, 255};
constexpr Pixel kClear{0, 0, 0, 255};

assets::LevelObject placed(const std::string& name, std::array<float, 3> at) {
    return levelObject(name, "props/start",
                       {levelVec3Param("initialposition", at), levelVec3Param("initialorientation", {0, 0, 0})});
}

// The player level with its start at (-2, 0, 0), an object "Crate" at (2, 0, 0), and a
// startup script of the given calls.
assets::Level markerLevel(std::vector<assets::ScriptCall> startup) {
    assets::Level level;
    level.objects = {placed("Player1Start", {-2, 0, 0}), placed("Crate", {2, 0, 0})};
    if (!startup.empty()) level.scripts = {levelScript("startup", std::move(startup))};
    return level;
}

// A session of `level` (the game-run level when null) with the three arrow textures;
// `change` may add to the fixture.
struct MarkerRun {
    explicit MarkerRun(const assets::Level* level, const std::function<void(GameRunFixture&)>& change = {})
        : files(fixture(level, change).writer()), inputs(files.archive()) {
        if (level != nullptr) inputs.options.levelPath = kGameRunPlayerLevel;
        session = quietSession(inputs);
    }
    static GameRunFixture fixture(const assets::Level* level, const std::function<void(GameRunFixture&)>& change) {
        GameRunFixture f = gameRunFixture()
                               .with("arrows", "sprites/game/subobjectivearrowgoto.btga", solidTexture(kGotoColour))
                               .with("arrows", "sprites/game/subobjectivearrowenemy.btga", solidTexture(kEnemyColour))
                               .with("arrows", "sprites/game/subobjectivearrowcarry.btga", solidTexture(kCarryColour));
        if (level != nullptr) f.with("level", kGameRunPlayerLevel, levelFile(*level));
        if (change) change(f);
        return f;
    }
    game_level::LevelSession& operator*() { return *session; }

    FixtureArchive files;
    SessionInputs inputs;
    std::unique_ptr<game_level::LevelSession> session;
};

// The view of the arrow tests, on a 64 x 64 target: an orthographic look down -z with the
// level point (0, 2) at the centre and 8 pixels to the unit, so that the level point (x, y)
// lands on the window point (8x + 32, 8y + 16), rows counted from the bottom. The camera's
// world matrix faces the screen (right x, up y) and stands somewhere the arrows must not use.
constexpr std::array<float, 16> kViewProjection{0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, -0.01f, 0, 0, -0.5f, 0, 1};
constexpr std::array<float, 16> kCameraWorld{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};

Pixel pixelAt(const OffscreenTarget& target, float x, float y) {
    return target.pixel(static_cast<int>(std::floor(8 * x + 32)), static_cast<int>(std::floor(8 * y + 16)));
}

Pixel opaque(Rgba c) { return {c.r, c.g, c.b, 255}; }

TEST(SessionObjectiveBoxes, EachNameKeepsTheTopOfItsLastBoxLowerCased) {
    REQUIRE_GL();
    MarkerRun run(nullptr);
    game_level::LevelSession& s = *run;
    const struct {
        const char* name;
        float centreY;
        float halfY;
    } boxes[] = {{"Crate", 0.5f, 0.75f}, {"Gate.Bar", -1, 0.25f}, {"CRATE", 2, 1}, {"flat", 0, 0}};
    std::vector<assets::ObjectCollision> candidates;
    for (const auto& b : boxes) {
        assets::ObjectCollision c;
        c.name = b.name;
        c.centre = {9, b.centreY, 9};  // x and z of the centre play no part
        c.halfExtent = {5, b.halfY, 5};
        candidates.push_back(c);
    }
    s.objectiveBoxHeights["stale"] = 4;
    s.loadObjectiveBoxes(candidates);
    const std::map<std::string, float> expected{{"crate", 3.0f}, {"gate.bar", -0.75f}, {"flat", 0.0f}};
    EXPECT_EQ(s.objectiveBoxHeights, expected);
}

TEST(SessionObjectiveMarkers, TheClockRunsWithTheStepOnlyWithAPlayerAndACamera) {
    REQUIRE_GL();
    const assets::Level level = markerLevel({});
    MarkerRun withPlayer(&level);
    MarkerRun withoutPlayer(nullptr);
    ASSERT_TRUE((*withPlayer).player && (*withPlayer).cameraRig);
    ASSERT_FALSE((*withoutPlayer).player);
    for (int i = 0; i < 4; ++i) {
        (*withPlayer).simulate(kDt, {});
        (*withoutPlayer).simulate(kDt, {});
    }
    EXPECT_NEAR((*withPlayer).objectiveClock, 4 * kDt, 1e-6f);
    EXPECT_EQ((*withoutPlayer).objectiveClock, 0.0f);
    // A player without a camera rig holds the clock too.
    (*withPlayer).cameraRig.reset();
    (*withPlayer).updateObjectiveMarkers(kDt);
    EXPECT_NEAR((*withPlayer).objectiveClock, 4 * kDt, 1e-6f);
}

TEST(SessionObjectiveMarkers, AGroupAtThePlayerIsOnTheMapOnlyWhenTheLevelHasAMap) {
    REQUIRE_GL();
    const assets::Level level = markerLevel({scriptCall("subobjectivegotoenable", {"g", "player1", "1"})});
    for (const bool map : {false, true}) {
        SCOPED_TRACE(map);
        MarkerRun run(&level, [&](GameRunFixture& f) {
            if (!map) return;
            f.withPlayerLevelMap({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        });
        game_level::LevelSession& s = *run;
        ASSERT_EQ(s.minimap.present, map);
        ASSERT_EQ(s.runner.objectives.groups.size(), 1u);
        s.updateObjectiveMarkers(kDt);
        EXPECT_EQ(s.runner.objectives.groups[0].onMap, map);
    }
}

TEST(SessionObjectiveMarkers, OnlyTheCarryGroupLeavesItsOwnObjectOutOfItsCentre) {
    REQUIRE_GL();
    // Group "crate" of the player (-2, 0, 0) and the carriable box (0, 0, 4); the crate itself
    // stands at (2, 0, 0).
    const struct {
        const char* carryGroup;
        std::array<float, 3> centre;
    } cases[] = {{"crate", {-1, 0, 2}}, {"", {0, 0, 4.0f / 3}}, {"other", {0, 0, 4.0f / 3}}};
    const assets::Level level = markerLevel({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.carryGroup);
        MarkerRun run(&level);
        game_level::LevelSession& s = *run;
        vorel::runtime::CarryObject carriable;
        carriable.name = "box";
        carriable.position = {0, 0, 4};
        s.carry.objects.push_back(carriable);
        s.runner.waypoints.carryItWaypoint = c.carryGroup;
        s.runner.objectives.setSubObjective("crate", "player1", 2, true, true);
        s.runner.objectives.setSubObjective("crate", "box", 2, true, true);
        s.updateObjectiveMarkers(kDt);
        const std::array<float, 3> centre = s.runner.objectives.groups.at(0).centre;
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], c.centre[k], 1e-5f) << k;
    }
}

class SessionObjectiveArrows : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    }
    // Draws the session's arrows over a cleared target.
    static void draw(game_level::LevelSession& s, OffscreenTarget& target) {
        target.clear(kClear);
        s.drawObjectiveArrows(kViewProjection, kCameraWorld);
    }
};

TEST_F(SessionObjectiveArrows, ArrowsStandAboveTheBoxTheCharacterAndFollowACarriable) {
    // The script marks the crate (go to) and the player (enemy); the carriable "box" gets the
    // carry arrow by hand.
    const assets::Level level = markerLevel({scriptCall("subobjectivearrowgotoenable", {"Crate", "1"}),
                                             scriptCall("subobjectivearrowenemyenable", {"player1", "1"})});
    MarkerRun run(&level);
    game_level::LevelSession& s = *run;
    assets::ObjectCollision box;
    box.name = "Crate";
    box.centre = {0, 1, 0};
    box.halfExtent = {1, 0.5f, 1};  // the top stands 1.5 above the crate's origin
    s.loadObjectiveBoxes({box});
    vorel::runtime::CarryObject carriable;
    carriable.name = "box";
    carriable.position = {0, 0, 0};
    s.carry.objects.push_back(carriable);
    s.runner.objectives.setArrow(2, "box", true);
    s.updateObjectiveMarkers(0.6f);  // past the arrows' fade-in
    s.objectiveClock = 0;

    OffscreenTarget target(64, 64);
    draw(s, target);
    // Crate (2, 0, 0): 1.5 + 1.2 above it. Player (-2, 0, 0): 2 + 1.2. Box: 1.2.
    EXPECT_EQ(pixelAt(target, 2, 2.7f), opaque(kGotoColour));
    EXPECT_EQ(pixelAt(target, 2, 1.9f), kClear);  // where an arrow without the box would be
    EXPECT_EQ(pixelAt(target, -2, 3.2f), opaque(kEnemyColour));
    EXPECT_EQ(pixelAt(target, -2, 1.4f), kClear);
    EXPECT_EQ(pixelAt(target, 0, 1.2f), opaque(kCarryColour));
    // Each is a unit square: half a unit each way, and no further.
    for (const auto& [x, y, drawn] : std::vector<std::tuple<float, float, bool>>{
             {1.6f, 2.3f, true}, {2.4f, 3.1f, true}, {1.4f, 2.7f, false}, {2.6f, 2.7f, false},
             {2, 3.3f, false}, {2, 2.1f, false}}) {
        EXPECT_EQ(pixelAt(target, x, y) != kClear, drawn) << x << ", " << y;
    }

    // The carried box moves and its arrow goes with it.
    s.carry.objects.back().position = {-1, 0.5f, 0};
    draw(s, target);
    EXPECT_EQ(pixelAt(target, -1, 1.7f), opaque(kCarryColour));
    EXPECT_EQ(pixelAt(target, 0, 1.2f), kClear);
}

TEST_F(SessionObjectiveArrows, TheArrowBobsAFifthOfAUnitWithAPeriodOfFourTenthsPi) {
    const assets::Level level = markerLevel({scriptCall("subobjectivearrowgotoenable", {"Crate", "1"})});
    MarkerRun run(&level);
    game_level::LevelSession& s = *run;
    s.updateObjectiveMarkers(0.6f);
    OffscreenTarget target(64, 64);
    // The crate has no box: the arrow's top edge rests at 1.7 and reaches 1.9 at the crest; the
    // probe at 1.8 is covered only while the bob is up.
    const float pi = std::numbers::pi_v<float>;
    const struct {
        float clock;
        bool covered;
    } cases[] = {{0, false}, {0.1f * pi, true}, {0.3f * pi, false}, {0.5f * pi, true}};
    for (const auto& c : cases) {
        s.objectiveClock = c.clock;
        draw(s, target);
        EXPECT_EQ(pixelAt(target, 2, 1.8f) != kClear, c.covered) << c.clock;
        EXPECT_EQ(pixelAt(target, 2, 1.2f), opaque(kGotoColour)) << c.clock;
    }
}

TEST_F(SessionObjectiveArrows, AnArrowOverAUseMarkerStandsOnItsUsePointWithItsAlpha) {
    const assets::Level level = markerLevel({scriptCall("subobjectivearrowgotoenable", {"Crate", "1"})});
    MarkerRun run(&level);
    game_level::LevelSession& s = *run;
    s.updateObjectiveMarkers(0.6f);
    s.objectiveClock = 0;
    // The crate's use spot puts its use point at (0, 1, 0); its marker part-way in.
    vorel::runtime::UseSpot spot;
    spot.name = "crate";
    spot.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1};
    spot.zoneCentre = {0, 0, 0};
    s.useSpots.spots = {spot};
    vorel::runtime::UseMarkers::Slot marker;
    marker.used = true;
    marker.name = "crate";
    marker.phase = 1;
    marker.time = 0.06f;
    s.useMarkers.slots[0] = marker;
    const float alpha = s.useMarkers.alpha("crate");
    ASSERT_GT(alpha, 0.1f);
    ASSERT_LT(alpha, 0.9f);

    OffscreenTarget target(64, 64);
    draw(s, target);
    const Pixel p = pixelAt(target, 0, 2.2f);
    const int expected[3] = {kGotoColour.r, kGotoColour.g, kGotoColour.b};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], alpha * static_cast<float>(expected[k]), 2.0f) << k;
    EXPECT_EQ(pixelAt(target, 2, 1.2f), kClear);  // not over the crate's own position
}

TEST_F(SessionObjectiveArrows, NoArrowToDrawMakesNoRenderer) {
    const struct {
        const char* what;
        std::function<void(game_level::LevelSession&)> change;
    } cases[] = {
        {"no arrows", [](game_level::LevelSession&) {}},
        {"an arrow on a name without a position",
         [](game_level::LevelSession& s) { s.runner.objectives.setArrow(0, "nowhere", true); }},
        {"an arrow still at the start of its fade-in",
         [](game_level::LevelSession& s) { s.runner.objectives.setArrow(0, "crate", true); }},
        {"no player",
         [](game_level::LevelSession& s) {
             s.runner.objectives.setArrow(0, "crate", true);
             s.updateObjectiveMarkers(0.6f);
             s.player.reset();
         }},
    };
    const assets::Level level = markerLevel({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MarkerRun run(&level);
        c.change(*run);
        OffscreenTarget target(64, 64);
        draw(*run, target);
        EXPECT_FALSE((*run).arrowRenderer.has_value());
        EXPECT_EQ(pixelAt(target, 2, 1.2f), kClear);
    }
}

TEST(SessionObjectiveMapIcons, EachKindsGroupsInOrderWithTheirShownPointsAndEdgeMarkers) {
    REQUIRE_GL();
    const assets::Level level = markerLevel({});
    MarkerRun run(&level);
    game_level::LevelSession& s = *run;
    vorel::runtime::ObjectiveState& state = s.runner.objectives;
    // Made out of kind order: the view lists go-to groups first, then enemy, then carry.
    state.setSubObjective("carry", "box", 2, true, true);
    state.setSubObjective("goto", "crate", 0, true, true);
    state.setSubObjective("goto", "ghost", 0, true, true);  // no position: skipped
    state.setSubObjective("goto", "player1", 0, true, true);
    state.setSubObjective("enemy", "crate", 1, true, true);
    state.setSubObjective("hidden", "crate", 0, true, true);
    s.objectState.hidden.insert("crate");
    vorel::runtime::SubObjectiveGroup* enemy = state.group("enemy", 1);
    ASSERT_NE(enemy, nullptr);
    enemy->shown = true;
    enemy->fade = 0.25f;
    enemy->centre = {7, 8, 9};
    vorel::runtime::CarryObject carriable;
    carriable.name = "box";
    carriable.position = {-5, 1, 6};
    s.carry.objects.push_back(carriable);

    vorel::frontend::MinimapView view;
    view.iconGroups.push_back({99, 1, {}});  // what the view already held stays first
    s.addObjectiveMapIcons(view);

    // The crate is hidden everywhere; the player stands at (-2, 0, 0).
    const std::vector<vorel::frontend::MapIconGroup> groups{
        {99, 1, {}}, {14, 1, {{-2, 0}}}, {14, 1, {}}, {13, 0.75f, {}}, {15, 1, {{-5, 6}}}};
    ASSERT_EQ(view.iconGroups.size(), groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view.iconGroups[i].kind, groups[i].kind);
        EXPECT_FLOAT_EQ(view.iconGroups[i].alpha, groups[i].alpha);
        EXPECT_EQ(view.iconGroups[i].points, groups[i].points);
    }
    ASSERT_EQ(view.icons.size(), 1u);
    EXPECT_EQ(view.icons[0].kind, 13);
    EXPECT_FLOAT_EQ(view.icons[0].x, 7);
    EXPECT_FLOAT_EQ(view.icons[0].z, 9);
    EXPECT_FLOAT_EQ(view.icons[0].alpha, 0.25f);

    // Unhidden, the crate joins its groups at its start position.
    s.objectState.hidden.clear();
    vorel::frontend::MinimapView again;
    s.addObjectiveMapIcons(again);
    ASSERT_EQ(again.iconGroups.size(), 4u);
    EXPECT_EQ(again.iconGroups[0].points, (std::vector<std::pair<float, float>>{{2, 0}, {-2, 0}}));
    EXPECT_EQ(again.iconGroups[1].points, (std::vector<std::pair<float, float>>{{2, 0}}));
    EXPECT_EQ(again.iconGroups[2].points, (std::vector<std::pair<float, float>>{{2, 0}}));
}

}  // namespace

namespace {

TEST(SessionObjectiveMapIcons, TheDrawnMapShowsTheGroupsIconAtItsMembersMapPosition) {
    std::string why;
    GlContext* gl = sharedGlContext(why);
    if (gl == nullptr) GTEST_SKIP() << why;
    constexpr Rgba kPointColour{30, 230, 220, 255};
    const assets::Level level = markerLevel({scriptCall("subobjectivegotoenable", {"g", "Crate", "1"})});
    MarkerRun run(&level, [&](GameRunFixture& f) {
        f.withPlayerLevelMap({0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 1})
            .with("hud", "sprites/ui_bottomscreen/maps/subobjectivepoint.btga", solidTexture(kPointColour, 16))
            .with("hud", "sprites/ui_bottomscreen/maps/waypointoffscreenblue.btga", solidTexture({0, 0, 0, 0}, 8));
    });
    game_level::LevelSession& s = *run;
    ASSERT_TRUE(s.minimap.present);
    s.simulate(kDt, {});
    s.draw(gl->width(), gl->height());
    // Where the map puts the crate (2, 0, 0) with the player at its centre.
    const std::array<float, 3> player = s.player->position();
    const vorel::frontend::MapMarkerPlacement at =
        vorel::frontend::placeMapMarker(s.minimap, player[0], player[2], s.cameraPoseYaw(), 2, 0);
    ASSERT_TRUE(at.onScreen) << at.x << ", " << at.y;
    const int x = static_cast<int>(std::lround(at.x));
    const int y = static_cast<int>(std::lround(at.y));
    ASSERT_GT(std::hypot(at.x - 160.0f, at.y - 120.0f), 12.0f);  // clear of the player's icon
    EXPECT_EQ(canvasPixel(s.bottomCanvas, x, y), kPointColour);

    // Hidden, the crate leaves the map.
    s.objectState.hidden.insert("crate");
    s.draw(gl->width(), gl->height());
    EXPECT_NE(canvasPixel(s.bottomCanvas, x, y), kPointColour);
}

}  // namespace
