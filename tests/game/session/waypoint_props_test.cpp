// The props standing at objective waypoints: placed at load, shown and faded by their
// waypoint's state in every frame, and marked on the map while their waypoint holds a slot.
#include "game/session/level_session.hpp"

#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;

constexpr float kDt = 1.0f / 30.0f;
// The waypoint class's marker fade time, by its parameter key.
constexpr std::uint32_t kMarkerFadeTime = 0xd7954f4e;

// Level "p" in full, whose scripts "on" and "off" switch the waypoint; its marker fades in and
// out over half a second.
class WaypointProps : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL();
        assets::Level level = gameRunPlayerLevel(true);
        level.scripts = {levelScript("on", {scriptCall("setactivewaypoint", {kGameRunWaypoint, "1"})}),
                         levelScript("off", {scriptCall("setactivewaypoint", {kGameRunWaypoint, "0"})})};
        assets::Level waypointClass;
        waypointClass.params = {levelTextParam("meshname", ""), levelVec3Param("initialposition", {0, 0, 0}),
                                levelVec3Param("initialorientation", {0, 0, 0}), levelFloatParam("fade", 0.5f)};
        waypointClass.params.back().nameHash = kMarkerFadeTime;
        files = std::make_unique<FixtureArchive>(gameRunFixture()
                                                     .withFullPlayerLevel()
                                                     .with("level", kGameRunPlayerLevel, levelFile(level))
                                                     .with("level", "levels/props/map_waypoint.blvl", levelFile(waypointClass))
                                                     .writer());
        inputs = std::make_unique<SessionInputs>(files->archive());
        inputs->options.levelPath = kGameRunPlayerLevel;
        session = quietSession(*inputs);
        ASSERT_TRUE(session->player.has_value());
    }

    void run(int updates) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < updates; ++i) session->simulate(kDt, {});
        testing::internal::GetCapturedStdout();
    }
    void call(const std::string& script) {
        ASSERT_TRUE(session->runner.start(script));
    }
    std::uint64_t instance() const { return session->waypointInstances.at(0); }
    bool shown() {
        session->draw(400, 480);
        return session->scene->instanceVisible(instance());
    }
    std::vector<std::pair<int, std::pair<float, float>>> markers() const {
        std::vector<std::pair<int, std::pair<float, float>>> out;
        for (const auto& m : session->activeMapMarkers()) out.push_back({m.id, {m.x, m.z}});
        return out;
    }

    std::unique_ptr<FixtureArchive> files;
    std::unique_ptr<SessionInputs> inputs;
    std::unique_ptr<game_level::LevelSession> session;
};

TEST_F(WaypointProps, APlacedWaypointPropStandsAtItsPlacement) {
    ASSERT_EQ(session->waypointPlacements.size(), 1u);
    ASSERT_EQ(session->waypointInstances.size(), 1u);
    EXPECT_EQ(session->waypointPlacements[0].name, kGameRunWaypoint);
    const std::array<float, 16>& m = session->scene->instanceTransform(instance());
    EXPECT_EQ((std::array<float, 3>{m[12], m[13], m[14]}), kGameRunWaypointAt);
    // It is none of the placed props.
    for (const assets::Placement& p : session->placedProps) EXPECT_NE(p.name, kGameRunWaypoint);
}

TEST_F(WaypointProps, SwitchedOnItFadesInAndIsMarkedSwitchedOffItFadesOutAndGoes) {
    EXPECT_FALSE(shown());
    EXPECT_TRUE(markers().empty());

    call("on");
    run(2);
    EXPECT_TRUE(shown());
    const std::vector<std::pair<int, std::pair<float, float>>> marked{{0, {kGameRunWaypointAt[0], kGameRunWaypointAt[2]}}};
    EXPECT_EQ(markers(), marked);
    EXPECT_TRUE(session->waypointOnMap(kGameRunWaypoint));
    const float early = session->scene->instanceFade(instance());
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(early, 0.5f);
    run(20);
    EXPECT_TRUE(shown());
    EXPECT_FLOAT_EQ(session->scene->instanceFade(instance()), 1.0f);

    call("off");
    run(4);
    EXPECT_TRUE(markers().empty());
    // Still drawn while its marker fades out.
    EXPECT_TRUE(shown());
    const float fading = session->scene->instanceFade(instance());
    EXPECT_GT(fading, 0.0f);
    EXPECT_LT(fading, 1.0f);
    run(20);
    EXPECT_FALSE(shown());
    EXPECT_FLOAT_EQ(session->scene->instanceFade(instance()), 0.0f);
}

TEST_F(WaypointProps, AnActiveWaypointIsOnTheMapOnlyWithASlotOrWithoutARecord) {
    call("on");
    run(1);
    ASSERT_FALSE(markers().empty());
    // All 16 map slots were taken before: active, but not on the map.
    session->runner.waypoints.find(kGameRunWaypoint)->mapSlot = -1;
    EXPECT_TRUE(markers().empty());
    EXPECT_FALSE(session->waypointOnMap(kGameRunWaypoint));
    EXPECT_TRUE(shown());

    // Without a waypoint record the objective's active list alone decides, at full fade.
    session->runner.waypoints.waypoints.clear();
    EXPECT_EQ(markers().size(), 1u);
    EXPECT_TRUE(shown());
    EXPECT_FLOAT_EQ(session->scene->instanceFade(instance()), 1.0f);
    session->runner.objectives.setWaypointActive(kGameRunWaypoint, false);
    EXPECT_TRUE(markers().empty());
    EXPECT_FALSE(shown());
    // A name the objectives never heard of is not on the map.
    EXPECT_FALSE(session->waypointOnMap("elsewhere"));
}

}  // namespace
