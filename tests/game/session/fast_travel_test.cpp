// The level session's fast travel: a pad inside a station with its helicopter, used with A
// until the map is ready and left through the map's exit, the arrival of a scene change that
// names the station, the arrival that names nothing, and the touch map built at load.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/world_objects_kit.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
using vorel::runtime::PadState;

// Level "t" with the kit's station at the origin: its pad "station.pad" takes the player
// near (2, 0, 1), and the map's exit "area_exit" lies at (248, 100).
GameRunFixture stationFixture() {
    GameRunFixture fixture = gameRunFixture();
    assets::Level level = gameRunLevel();
    // The station has to be in the level before `levelFile` serialises it below; an object added
    // after that point would never reach the session.
    addFastTravelStation(fixture, level, {0, 0, 0});
    return fixture.with("level", kGameRunLevel, levelFile(level));
}

// Holds A for the one update it is passed to. A following `step()` without arguments sends an
// empty pad, so the pair reads as a press and a release.
PadState pressA() {
    PadState pad;
    pad.buttons = vorel::runtime::kButtonA;
    return pad;
}

PadState touchAt(std::int16_t x, std::int16_t y) {
    PadState pad;
    pad.touching = 1;
    pad.touchX = x;
    pad.touchY = y;
    return pad;
}

// Splits at newlines and drops them. Output ending in a newline yields no empty last entry, while
// a blank line in the middle stays as an empty string.
std::vector<std::string> linesOf(const std::string& printed) {
    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Steps with an empty pad until a printed line holds `part` (at most `limit` updates); all
// that was printed.
std::string stepUntil(PlayerSession& session, const std::string& part, int limit = 300) {
    std::string printed;
    // The search runs before each step and over everything gathered so far, so stepping stops with
    // the update that printed `part`. Text printed before the call is not seen. Reaching `limit`
    // is no failure here: the caller has to check the returned text itself.
    for (int n = 0; n < limit && printed.find(part) == std::string::npos; ++n) printed += session.step();
    return printed;
}

TEST(SessionFastTravel, APadUsedWithALandedHelicopterIsLeftThroughTheMapsExit) {
    REQUIRE_GL();
    PlayerSession session(stationFixture());
    // The indexing by 0 and the uses of `mapButtons` below depend on these three facts, so they
    // are asserted and end the test at once.
    ASSERT_EQ(session->fastTravel.pads.size(), 1u);
    ASSERT_EQ(session->helicopters.size(), 1u);
    ASSERT_TRUE(session->mapButtons.has_value());
    // The scene is asked about visibility by instance, so the id is kept for the checks before
    // landing, while landing and after takeoff.
    const std::uint64_t heli = session->helicopters[0].instance;
    EXPECT_FALSE(session->scene->instanceVisible(heli));
    game_player::PlayerRig& rig = session.addPlayer({2, 0, 1});

    std::string printed = session.step(pressA());  // update 0: the press
    printed += session.step();                    // update 1: the pad takes the player
    EXPECT_NE(printed.find("fast travel station.pad: state 0x180 entered at update 1\n"), std::string::npos)
        << printed;
    EXPECT_TRUE(session->scene->instanceVisible(heli));  // landing
    // The fast-travel list is open: the map's exit button is disabled.
    EXPECT_TRUE(session->mapButtons->buttons[static_cast<std::size_t>(vorel::runtime::MapButton::exit)].disabled);
    // Appended to the earlier output, so a failing check prints the whole run from the press
    // onwards.
    printed += stepUntil(session, "map ready");
    EXPECT_NE(printed.find("fast travel station.pad: state 0x181 entered at update "), std::string::npos) << printed;
    ASSERT_NE(printed.find("fast travel station.pad: helicopter landed, map ready at update "), std::string::npos)
        << printed;
    // Drawn onto the pad at (2, 0, 0) and turned as the pad is.
    EXPECT_NEAR(rig.locomotion.position[0], 2.0f, 0.05f);
    EXPECT_NEAR(rig.locomotion.position[1], 0.0f, 0.05f);
    EXPECT_EQ(session->fastTravel.state, 0x181);  // also the player state the player step reads

    // A tap on the list's exit closes the map; the pads take the exit in their own step of that
    // same update.
    const std::string tap = session.step(touchAt(256, 108)) + session.step();
    const std::string closed = "map buttons: fast travel map closed at update ";
    // `rfind` with position 0 is a prefix test: the closing message must be the very first output.
    // The `substr` on the next line counts on it, since it skips exactly that many characters.
    ASSERT_EQ(tap.rfind(closed, 0), 0u) << tap;
    // Cuts out the update number between the prefix and the newline. If the map closed at update
    // 57, `at` becomes " at update 57", and the checks below then demand that same number of the
    // exit, the takeoff and the player's state.
    const std::string at = " at update " + tap.substr(closed.size(), tap.find('\n') - closed.size());
    std::vector<std::string> lines = linesOf(tap);
    ASSERT_GE(lines.size(), 2u) << tap;
    // Being the second line proves the order inside the update: the map closes first, then the
    // pads react to the exit.
    EXPECT_EQ(lines[1], "fast travel: exit touched" + at) << tap;
    EXPECT_NE(tap.find("fast travel station.pad: helicopter takeoff" + at + "\n"), std::string::npos) << tap;
    EXPECT_NE(tap.find("fast travel station.pad: player state 1 entered" + at + "\n"), std::string::npos) << tap;
    // The player is already back in state 1 while the helicopter still flies, so more updates are
    // needed before it is hidden.
    const std::string rest = stepUntil(session, "helicopter hidden");
    EXPECT_NE(rest.find("fast travel station.pad: helicopter hidden at update "), std::string::npos) << rest;
    EXPECT_FALSE(session->scene->instanceVisible(heli));
    EXPECT_EQ(session->fastTravel.state, 0);
}

TEST(SessionFastTravel, ADisabledPadKeepsItsHelicopterHidden) {
    REQUIRE_GL();
    PlayerSession session(stationFixture());
    session.addPlayer({2, 0, 1});
    session.step(pressA());
    session.step();
    const std::uint64_t heli = session->helicopters.at(0).instance;
    ASSERT_TRUE(session->scene->instanceVisible(heli));
    // The set is keyed by object name. Inserting the name changes nothing drawn by itself; the
    // next step applies it.
    session->objectState.disabled.insert("station.pad");
    session.step();
    // The travel's own flag stays true, which shows that the helicopter is hidden because its pad
    // is disabled and not because the travel has ended.
    EXPECT_TRUE(session->fastTravel.helicopters[0].shown);
    EXPECT_FALSE(session->scene->instanceVisible(heli));
}

TEST(SessionFastTravel, AnArrivalNamingTheStationStartsAtItsPadAndOneNamingNothingIsReported) {
    REQUIRE_GL();
    const std::string missing =
        "fast travel arrival: no pad with a Helicopter for the scene change's FastTravel reference\n";
    struct Case {
        const char* what;
        std::uint32_t reference;
        bool arrives;
    };
    const Case cases[] = {
        {"the station", vorel::assets::nameHash("station"), true},
        {"nothing", vorel::assets::nameHash("nowhere"), false},
        {"no reference", 0, false},
        {"the station, its helicopter without a skeleton", vorel::assets::nameHash("station"), false},
        {"the station, its helicopter without a model", vorel::assets::nameHash("station"), false},
    };
    for (const Case& c : cases) {
        const std::string what = c.what;
        // The case's description steers the fixture: "without" removes a file and "skeleton" picks
        // which one. Rewording a row can therefore change what it tests.
        const bool modelLess = what.find("without") != std::string::npos;
        const char* lacking = what.find("skeleton") != std::string::npos ? "models/heli/heli.bfnskl"
                                                                           : "models/heli/heli.bfnmdl";
        FixtureArchive files{modelLess ? stationFixture().without(lacking).writer() : stationFixture().writer()};
        SessionInputs inputs{files.archive()};
        // Must be set before the session is built. No update runs in this test, so all three
        // checks look at what loading alone did.
        inputs.options.arrivalPad = c.reference;
        std::string printed;
        const auto session = quietSession(inputs, &printed);
        // The message is expected just for a reference that was given and could not be served. A
        // reference of 0 asks for no arrival, so it stays silent.
        EXPECT_EQ(printed.find(missing) != std::string::npos, !c.arrives && c.reference != 0) << c.what;
        // Lacking either the skeleton or the model leaves the session with no helicopter at all,
        // which is why the named station then fails as an arrival.
        EXPECT_EQ(session->helicopters.size(), modelLess ? 0u : 1u) << c.what;
        // Loading only queues the arrival; the state itself is entered by the first update, as the
        // next test shows.
        EXPECT_EQ(session->fastTravel.pendingState, c.arrives ? vorel::runtime::kFastTravelArrival : 0) << c.what;
    }
}

TEST(SessionFastTravel, TheArrivalIdlesTakesOffAndEndsInOrdinaryPlay) {
    REQUIRE_GL();
    PlayerSession session(stationFixture(), [](SessionInputs& inputs) {
        inputs.options.arrivalPad = vorel::assets::nameHash("station");
    });
    // Far from the pad near (2, 0, 1) and with A never pressed, so the travel seen below can come
    // only from the arrival.
    session.addPlayer({20, 0, 20});
    // Twice the usual limit, because this one wait spans the idling, the takeoff and the hiding.
    const std::string printed = stepUntil(session, "player state 1 entered", 600);
    const std::vector<std::string> lines = linesOf(printed);
    std::vector<std::string> travel;
    for (const std::string& line : lines) {
        // Keeps the travel lines without their update numbers, so the comparison does not depend
        // on animation lengths. A line without " at update " is kept whole, so a report of a
        // missing arrival pad would also show up and fail the test.
        if (line.rfind("fast travel ", 0) == 0) travel.push_back(line.substr(0, line.find(" at update ")));
    }
    const std::vector<std::string> expected = {
        "fast travel station.pad: state 0x183 entered",
        "fast travel station.pad: helicopter takeoff",
        "fast travel station.pad: helicopter hidden",
        "fast travel station.pad: player state 1 entered",
    };
    // Comparing whole lists checks the order and rules out extra lines. Unlike after a pad's use,
    // the player returns to state 1 only once the helicopter is hidden.
    EXPECT_EQ(travel, expected) << printed;
    EXPECT_NE(printed.find("state 0x183 entered at update 0\n"), std::string::npos) << printed;
}

TEST(SessionFastTravel, TheTouchPhaseAdvancesWithOrWithoutTheMapButtons) {
    REQUIRE_GL();
    PlayerSession session(stationFixture());
    session.addPlayer({20, 0, 20});
    session.step(touchAt(1, 1));
    EXPECT_EQ(session->mapTouchPhase, vorel::runtime::TouchPhase::pressed);
    session.step(touchAt(1, 1));
    EXPECT_EQ(session->mapTouchPhase, vorel::runtime::TouchPhase::held);
    session.step();
    EXPECT_EQ(session->mapTouchPhase, vorel::runtime::TouchPhase::released);
    // Without the map buttons the phase still advances.
    session->mapButtons.reset();
    // The phase was left at released, so reaching pressed proves that this step moved it; a frozen
    // phase would still read released.
    session.step(touchAt(1, 1));
    EXPECT_EQ(session->mapTouchPhase, vorel::runtime::TouchPhase::pressed);
}

TEST(SessionFastTravel, WhileTheScannerIsActiveTheMapsCharacterButtonIsOff) {
    REQUIRE_GL();
    PlayerSession session(stationFixture());
    session.addPlayer({20, 0, 20});
    const auto chars = static_cast<std::size_t>(vorel::runtime::MapButton::chars);
    session.step();
    EXPECT_FALSE(session->mapButtons->buttons[chars].disabled);
    // The phase is set directly, without playing the scanner's opening. The button follows at the
    // next step, so the check has to come after it.
    session->scanner.phase = vorel::runtime::ScannerPhase::Active;
    session.step();
    EXPECT_TRUE(session->mapButtons->buttons[chars].disabled);
}

}  // namespace
