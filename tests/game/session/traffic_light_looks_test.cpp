// Traffic-light looks in a session: the junction's lights found among the placements and drawn
// as node instances, each lamp shown only while lit and only where its light is drawn and its
// room is loaded.
#include "game/session/level_session.hpp"

#include "render/scene.hpp"
#include "runtime/traffic/traffic_lights.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/kit_session.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/pedestrian_kit.hpp"
#include "tests/support/room_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vorel::testsupport;

KitSession lightSession(const PedestrianKitOptions& options = {}) { return KitSession(pedestrianKit(options)); }

const game_traffic_lights::TrafficLightLooks::Light* lightNamed(game_level::LevelSession& s, const std::string& name) {
    for (const auto& light : s.trafficLightLooks.lights) {
        if (s.placedProps[light.placement].name == name) return &light;
    }
    return nullptr;
}

// Which of the light's nodes (pole, red, node 2, green) are visible after the draw step.
std::string shownNodes(game_level::LevelSession& s, const std::string& name) {
    const auto* light = lightNamed(s, name);
    if (light == nullptr) return "missing";
    std::string shown;
    for (std::size_t i = 0; i < light->nodeInstances.size(); ++i) {
        const bool on = light->nodeInstances[i] >= 0 && s.scene->instanceVisible(static_cast<std::uint64_t>(light->nodeInstances[i]));
        shown += on ? static_cast<char>('0' + i) : '-';
    }
    return shown;
}

std::vector<bool> allDrawn(game_level::LevelSession& s) { return std::vector<bool>(s.placedProps.size(), true); }

TEST(SessionTrafficLightLooks, LightsFoundInTheirJunctionAreCounted) {
    REQUIRE_GL();
    struct Case {
        const char* what;
        PedestrianKitOptions options;
        const char* line;
    };
    PedestrianKitOptions unplaced;
    unplaced.lightsPlaced = false;
    const Case cases[] = {
        {"placed", {}, "traffic lights: 3 in 1 junctions\n"},
        {"no light has a model", unplaced, "traffic lights: 0 in 1 junctions\n"},
    };
    for (const Case& c : cases) {
        KitSession session = lightSession(c.options);
        EXPECT_NE(session.loaded.find(c.line), std::string::npos) << c.what << "\n" << session.loaded;
        EXPECT_EQ(session->trafficLightLooks.states.junctions.size(), 1u) << c.what;
    }
    KitSession session = lightSession();
    const auto* slave = lightNamed(*session, "TrafficLight01Slave");
    ASSERT_NE(slave, nullptr);
    EXPECT_EQ(slave->pair, 0u);
    EXPECT_EQ(slave->which, 1u);
    EXPECT_EQ(slave->partNodes, (std::array<std::int64_t, 3>{1, 2, 3}));
    const auto* second = lightNamed(*session, "TrafficLight02");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pair, 1u);
    EXPECT_EQ(second->which, 0u);
    // The node instances stand where the placement puts each node.
    const std::array<float, 16> pole = session->scene->instanceTransform(static_cast<std::uint64_t>(second->nodeInstances[0]));
    EXPECT_FLOAT_EQ(pole[12], kPedestrianKitJunction[0] + 12);
    EXPECT_FLOAT_EQ(pole[14], kPedestrianKitJunction[2] - 12);
}

TEST(SessionTrafficLightLooks, OnlyLitLampsOfDrawnLightsShow) {
    REQUIRE_GL();
    KitSession session = lightSession();
    game_level::LevelSession& s = *session;
    // The first pair starts green; the second stays dark until its first phase. The
    // whole-model instance never shows.
    s.applyPropPartsAndTrafficLights(allDrawn(s));
    EXPECT_EQ(shownNodes(s, "TrafficLight01"), "0--3");
    EXPECT_EQ(shownNodes(s, "TrafficLight01Slave"), "0--3");
    EXPECT_EQ(shownNodes(s, "TrafficLight02"), "0---");
    EXPECT_FALSE(s.scene->instanceVisible(lightNamed(s, "TrafficLight02")->placementInstance));

    using vorel::runtime::kTrafficLightGreen;
    using vorel::runtime::kTrafficLightRed;
    using vorel::runtime::kTrafficLightYellow;
    struct Change {
        std::uint64_t pair;
        std::uint8_t phase, previous;
        const char* first;   // TrafficLight01 after the change
        const char* second;  // TrafficLight02
    };
    const Change cycle[] = {
        {0, kTrafficLightYellow, kTrafficLightGreen, "0-2-", "0---"},
        {0, kTrafficLightRed, kTrafficLightYellow, "01--", "0---"},
        {1, kTrafficLightGreen, kTrafficLightRed, "01--", "0--3"},
    };
    for (const Change& c : cycle) {
        s.trafficLightLooks.applyChange(0, {c.pair, c.phase, c.previous});
        s.applyPropPartsAndTrafficLights(allDrawn(s));
        EXPECT_EQ(shownNodes(s, "TrafficLight01"), c.first) << int(c.pair) << " " << int(c.phase);
        EXPECT_EQ(shownNodes(s, "TrafficLight02"), c.second) << int(c.pair) << " " << int(c.phase);
    }

    // A light whose placement is not drawn hides every node, lit or not.
    std::vector<bool> drawn = allDrawn(s);
    drawn[lightNamed(s, "TrafficLight01")->placement] = false;
    s.applyPropPartsAndTrafficLights(drawn);
    EXPECT_EQ(shownNodes(s, "TrafficLight01"), "----");
    EXPECT_EQ(shownNodes(s, "TrafficLight01Slave"), "01--");
}

TEST(SessionTrafficLightLooks, AModelWithoutYellowShowsItsOtherNodes) {
    REQUIRE_GL();
    PedestrianKitOptions noYellow;
    noYellow.yellowNode = false;
    KitSession session = lightSession(noYellow);
    game_level::LevelSession& s = *session;
    EXPECT_EQ(lightNamed(s, "TrafficLight01")->partNodes, (std::array<std::int64_t, 3>{1, -1, 3}));
    s.trafficLightLooks.applyChange(0, {0, vorel::runtime::kTrafficLightYellow, vorel::runtime::kTrafficLightGreen});
    s.applyPropPartsAndTrafficLights(allDrawn(s));
    // Node 2 is no lamp here: it shows with its light; red and green only when lit.
    EXPECT_EQ(shownNodes(s, "TrafficLight01"), "0-2-");
    EXPECT_EQ(shownNodes(s, "TrafficLight02"), "0-2-");
}

// The kit with the junction's lights standing in a room 3 over the junction that no room links
// to, so that it is never loaded while the player is in room 1.
GameRunFixture lightsInAnUnloadedRoom() {
    GameRunFixture fixture = pedestrianKit();
    vorel::assets::Level level = pedestrianKitLevel();
    for (vorel::assets::LevelObject& object : level.objects) {
        if (object.name.rfind("TrafficLight", 0) == 0) object.roomName = "Room3";
    }
    level.roomLinks.push_back(roomLinks(kPedestrianKitWorld, 3, {}));
    const std::array<float, 3>& c = kPedestrianKitJunction;
    return fixture.with("level", kGameRunLevel, levelFile(level))
        .with("models", "models/t/room3.bfnmdl", roomModelFile({c[0] - 30, -5, c[2] - 30}, {c[0] + 30, 15, c[2] + 30}));
}

TEST(SessionTrafficLightLooks, ALightWhoseRoomIsNotLoadedStaysDark) {
    REQUIRE_GL();
    KitSession session(lightsInAnUnloadedRoom(), [](SessionInputs& inputs) { inputs.hub = pedestrianKitHub(); });
    game_level::LevelSession& s = *session;
    ASSERT_NE(session.loaded.find("room streaming: 3 rooms, start Room1, 2 loaded\n"), std::string::npos)
        << session.loaded;
    ASSERT_FALSE(s.roomShown(3));
    // Drawn by the placed-object state, but in a room that is not loaded: every node hidden,
    // the lit green lamp too.
    s.applyPropPartsAndTrafficLights(allDrawn(s));
    EXPECT_EQ(shownNodes(s, "TrafficLight01"), "----");
    EXPECT_EQ(shownNodes(s, "TrafficLight02"), "----");
    // Once the room is loaded the same lights show as usual.
    s.roomStreamer->loaded.insert(3);
    s.applyPropPartsAndTrafficLights(allDrawn(s));
    EXPECT_EQ(shownNodes(s, "TrafficLight01"), "0--3");
    EXPECT_EQ(shownNodes(s, "TrafficLight02"), "0---");
}

}  // namespace
