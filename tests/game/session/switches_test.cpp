// The level session's switches and levers: the set loaded with the props that have a "use"
// clip, a lever pulled by the player with its player states and pose, the abilities a lever
// asks for, the scripts' usability of a lever, script messages and the switch events the
// session plays, stops and drops studs for.
#include "game/session/level_session.hpp"

#include "tests/support/gl_context.hpp"
#include "tests/support/kit_session.hpp"
#include "tests/support/use_objects_kit.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;

// The lines that begin with `prefix`, in order.
std::vector<std::string> linesOf(const std::string& printed, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

std::size_t indexOf(const game_level::LevelSession& session, const std::string& name) {
    return session.switches.find(name).value();
}

TEST(SessionSwitches, LoadedWithTheUseClipOfEachPropAndTheLeversUseSpot) {
    REQUIRE_GL();
    KitSession session(useObjectsKit());
    EXPECT_NE(session.loaded.find("\nswitches: 2\n"), std::string::npos) << session.loaded;
    const vorel::runtime::SwitchObject& lever = session->switches.objects[indexOf(*session, "lever01")];
    const vorel::runtime::SwitchObject& plain = session->switches.objects[indexOf(*session, "switch01")];
    // Only the lever's mesh has a "use" clip in the archive.
    EXPECT_TRUE(lever.params.animated);
    EXPECT_EQ(lever.useClip.length, 3u);
    EXPECT_FALSE(plain.params.animated);
    // The use node stands 1 along +z of the lever, turned a half turn.
    ASSERT_TRUE(lever.useSetup.hasTarget);
    EXPECT_NEAR(lever.useSetup.target.position[0], kKitLever[0], 1e-5f);
    EXPECT_NEAR(lever.useSetup.target.position[2], kKitLever[2] + 1, 1e-5f);
    EXPECT_EQ(static_cast<std::uint16_t>(lever.useSetup.target.heading), 32768u);
}

TEST(SessionSwitches, APulledLeverReportsEachPlayerStateAndHoldsThePlayerOnItsSpot) {
    REQUIRE_GL();
    KitSession session(useObjectsKit());
    session.run(2);
    session.placePlayer({kKitLever[0] + 0.5f, 0, kKitLever[2] - 0.5f});
    const std::string printed = session.run(90, [](int n) { return n == 0 ? padA() : vorel::runtime::PadState{}; });
    const std::vector<std::string> lines = linesOf(printed, "switch lever01: ");
    ASSERT_GE(lines.size(), 5u) << printed;
    EXPECT_EQ(lines[0], "switch lever01: used at update 2");
    EXPECT_EQ(lines[1], "switch lever01: player state 20 at update 2");
    std::size_t pulling = 0, state = 0, ended = 0;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        if (lines[i].find("player state 76 at update") != std::string::npos && pulling == 0) pulling = i;
        if (lines[i].find(": state ") != std::string::npos && state == 0) state = i;
        if (lines[i].find("player state 1 at update") != std::string::npos) ended = i;
    }
    EXPECT_NE(pulling, 0u) << printed;
    EXPECT_NE(state, 0u) << printed;
    EXPECT_GT(ended, pulling) << printed;
    // Walked onto the use spot and turned to face the lever; the height is the player's own.
    EXPECT_NEAR(session->player->locomotion.position[0], kKitLever[0], 1e-4f);
    EXPECT_NEAR(session->player->locomotion.position[1], kKitLever[2] + 1, 1e-4f);
    EXPECT_EQ(session->player->locomotion.heading, 32768u);
}

TEST(SessionSwitches, ALeverIsRefusedWhenCharacterNineLacksItsAbility) {
    REQUIRE_GL();
    GameRunFixture fixture = useObjectsKit();
    setAbilities(fixture, std::uint64_t{1} << 1, {});
    KitSession session(fixture);
    session.run(2);
    session.placePlayer(kKitLever);
    const std::string printed = session.run(30, [](int n) { return n == 0 ? padA() : vorel::runtime::PadState{}; });
    EXPECT_EQ(linesOf(printed, "switch lever01: "),
              std::vector<std::string>{"switch lever01: refused for the abilities at update 2"});
    EXPECT_EQ(session->switches.use.phase, 0);
}

TEST(SessionSwitches, AScriptsUsabilityReachesTheLeverOnlyWhenItChanges) {
    REQUIRE_GL();
    KitSession session(useObjectsKit());
    vorel::runtime::SwitchObject& lever = session->switches.objects[indexOf(*session, "lever01")];
    session.step();
    EXPECT_TRUE(session->switchUsableApplied.empty());  // no script has set it yet
    session->runner.objectNatives.setUsable("lever01", false);
    session.step();
    EXPECT_FALSE(lever.lever.usable);
    EXPECT_TRUE(lever.lever.zoneBlocked);
    // The same value again is not handed on: the lever keeps what happened to it since.
    lever.lever.usable = true;
    session->runner.objectNatives.setUsable("lever01", false);
    session.step();
    EXPECT_TRUE(lever.lever.usable);
    session->runner.objectNatives.setUsable("lever01", true);
    session.step();
    EXPECT_TRUE(lever.lever.usable);
    EXPECT_FALSE(lever.lever.zoneBlocked);
    EXPECT_EQ(session->switchUsableApplied.at("lever01"), true);
}

TEST(SessionSwitches, AScriptMessageTurnsTheSwitchInTheNextUpdateAndEachChangeIsReportedOnce) {
    REQUIRE_GL();
    KitSession session(useObjectsKit());
    session.step();
    session->runner.sendObjectMessage("switch01", 255);
    session.step();  // delivered after this update's sequence
    const std::string printed = session.run(5);
    const std::vector<std::string> lines = linesOf(printed, "switch switch01: state ");
    ASSERT_FALSE(lines.empty()) << printed;
    EXPECT_EQ(lines.front(), "switch switch01: state 1 at update 2");
    // Each state is printed once, in order, each a new one.
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i], lines[i - 1]);
}

TEST(SessionSwitches, EventsPlayTheirSoundsAtTheSwitchAndDropItsStuds) {
    REQUIRE_GL();
    KitSession session(useObjectsKit());
    session.step();
    const std::size_t index = indexOf(*session, "switch01");
    session->switches.objects[index].studValue = 3;
    session->pendingSwitchEvents = {{index, {5, 71}}, {index, {8, 72}}, {index, {9, 73}}, {index, {0, 74}},
                                    {index, {6, 75}}, {index, {10, 0}}};
    const std::string printed = session.step();
    std::vector<std::uint16_t> played;
    for (const auto& [update, sound] : session->soundLog) {
        if (update == 1) played.push_back(sound);
    }
    // The stop (kind 0) only reaches an open audio output; kind 6 plays nothing.
    EXPECT_EQ(played, (std::vector<std::uint16_t>{71, 72, 73}));
    EXPECT_EQ(linesOf(printed, "switch switch01: stud drop mode ").size(), 1u) << printed;
    EXPECT_TRUE(session->pendingSwitchEvents.empty());
}

}  // namespace
