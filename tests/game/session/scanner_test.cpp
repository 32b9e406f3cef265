// The level session's scanner: taking it out in a zone and putting it away again with B or the
// bottom screen's back button, the triggers it fires and its phase log by update, the zone
// flags that gate it, a script's "enablescanner" passed on once per call, and the overlay that
// takes the HUD's place on the top screen while the scanner scans.
#include "game/session/level_session.hpp"

#include "assets/model.hpp"
#include "frontend/scanner_overlay.hpp"
#include "tests/audio/audio_fixture.hpp"
#include "tests/support/canvas_pixels.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/sound_table_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
using vorel::runtime::PadState;
using vorel::runtime::ScannerPhase;

// A scanner zone around the origin, 2 units each way, with its three triggers.
vorel::runtime::ScannerZone zone() {
    vorel::runtime::ScannerZone z;
    z.name = "zone";
    z.hasBound = true;
    z.boundHalfSize = {2, 2, 2};
    z.preEnterTrigger = "zpre";
    z.enterTrigger = "zenter";
    z.exitTrigger = "zexit";
    return z;
}

PadState buttons(std::uint32_t bits) {
    PadState pad;
    pad.buttons = bits;
    return pad;
}

PadState touchAt(std::int16_t x, std::int16_t y) {
    PadState pad;
    pad.touching = 1;
    pad.touchX = x;
    pad.touchY = y;
    return pad;
}

// Runs updates 0 to `updates` - 1 with the pad each update's function gives; what they printed.
std::string run(PlayerSession& session, int updates, const std::function<PadState(int)>& padAt) {
    std::string printed;
    for (int n = 0; n < updates; ++n) printed += session.step(padAt(n));
    return printed;
}

// The lines that name the scanner, in order.
std::vector<std::string> scannerLines(const std::string& printed) {
    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("scanner", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// A scannable object whose model is missing or does not parse does not stop the level: the
// object is scannable at its start position, and the load names it once with the fault. Its
// mesh is a skeletal one of a kind the scene does not draw, so the scanner alone reads it.
TEST(SessionScanner, AScannableObjectWhoseModelCannotBeReadStaysAtItsStartAndTheLoadSaysSo) {
    REQUIRE_GL();
    const std::string model = "models/char_clue/char_clue.bfnmdl";
    const std::string stays = "scannable object clue stays at its start: ";
    struct Case {
        const char* what;
        bool present;  // the archive holds the model entry, as bytes no reader takes
        std::string fault;  // the cause after the object's name; "@" for the entry's read error
    };
    const Case cases[] = {
        {"model missing", false, "model \"" + model + "\" not found"},
        {"model unreadable", true, "@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameRunFixture fixture = gameRunFixture();
        vorel::assets::Level clueClass;
        clueClass.params = {levelIntParam("ObjectType", 5), levelIntParam("ShowOnAudioScan", 1)};
        fixture.with("level", "levels/props/scan_clue.blvl", levelFile(clueClass));
        vorel::assets::Level level = gameRunLevel();
        level.objects.push_back(levelObject("Clue", "props/scan_clue",
                                            {levelVec3Param("initialposition", {3, 0, 4}),
                                             levelTextParam("meshname", "char_clue")}));
        fixture.with("level", kGameRunLevel, levelFile(level));
        const Bytes junk(16, 0xEE);
        if (c.present) fixture.with("models", model, junk);
        FixtureArchive files{fixture.writer()};
        SessionInputs inputs{files.archive()};
        std::string printed;
        std::unique_ptr<game_level::LevelSession> session;
        ASSERT_NO_THROW(session = quietSession(inputs, &printed)) << printed;
        ASSERT_EQ(session->scanner.targets.size(), 1u);
        EXPECT_EQ(session->scanner.targets[0].position, (std::array<float, 3>{3, 0, 4}));
        std::vector<std::string> named;
        std::istringstream lines(printed);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("scannable object ", 0) == 0) named.push_back(line);
        }
        ASSERT_EQ(named.size(), 1u) << printed;
        if (c.fault == "@") {
            const std::string reader = errorText([&] { vorel::assets::parseModel(junk); });
            ASSERT_FALSE(reader.empty());
            EXPECT_EQ(named[0].rfind(stays + "cannot read " + model + " from ", 0), 0u) << named[0];
            EXPECT_EQ(named[0].substr(named[0].size() - reader.size() - 2), ": " + reader) << named[0];
        } else {
            EXPECT_EQ(named[0], stays + c.fault);
        }
        EXPECT_NE(printed.find("scanner zones: 0, scannable objects: 1\n"), std::string::npos) << printed;
    }
}

TEST(SessionScanner, TakenOutInAZoneAndPutAwayByBOrTheBackButtonOnceItIsReady) {
    REQUIRE_GL();
    const std::vector<std::string> out = {
        "scanner fired zpre at update 5",       "scanner taking-out at update 5",
        "scanner entering at update 54",        "scanner fired zenter at update 74",
        "scanner active at update 74",
    };
    const std::vector<std::string> away = {"scanner exiting at update 116", "scanner fired zexit at update 136",
                                           "scanner idle at update 173"};
    struct Case {
        const char* what;
        int at;     // the update of the way back
        bool touch; // the back button rather than B
        std::vector<std::string> after;
    };
    // The scanner is ready to be put away 36 updates into the active phase (update 110).
    const Case cases[] = {
        {"B too early", 100, false, {}},
        {"B", 116, false, away},
        {"back button", 116, true, {}},
    };
    for (const Case& c : cases) {
        PlayerSession session;
        session.addPlayer({0, 0, 0});
        session->scanner.zones = {zone()};
        const std::string printed = run(session, 180, [&](int n) {
            if (n == 5) return buttons(vorel::runtime::kButtonA);
            if (n == c.at) return c.touch ? touchAt(32, 208) : buttons(vorel::runtime::kButtonB);
            return PadState{};
        });
        std::vector<std::string> expected = out;
        if (c.touch) {
            expected.push_back("scanner: back button touched at update 116");
            expected.insert(expected.end(), away.begin(), away.end());
        } else {
            expected.insert(expected.end(), c.after.begin(), c.after.end());
        }
        EXPECT_EQ(scannerLines(printed), expected) << c.what << "\n" << printed;
        EXPECT_EQ(session->scanner.phase, c.after.empty() && !c.touch ? ScannerPhase::Active : ScannerPhase::Idle)
            << c.what;
    }
}

TEST(SessionScanner, ADisabledOrUnusableZoneKeepsTheScannerInTheHand) {
    REQUIRE_GL();
    struct Case {
        const char* what;
        bool disabled;
        bool unusable;
        bool carrying;
        bool starts;
    };
    const Case cases[] = {
        {"free", false, false, false, true},
        {"zone disabled", true, false, false, false},
        {"zone made unusable by a script", false, true, false, false},
        {"carrying", false, false, true, false},
    };
    for (const Case& c : cases) {
        PlayerSession session;
        session.addPlayer({0, 0, 0});
        session->scanner.zones = {zone()};
        if (c.disabled) session->objectState.disabled.insert("zone");
        if (c.unusable) session->runner.objectNatives.objectFlags["zone"].usableSet = true;
        if (c.carrying) session->carry.phase = 1;
        session.step(buttons(vorel::runtime::kButtonA));
        EXPECT_EQ(session->scanner.phase == ScannerPhase::TakingOut, c.starts) << c.what;
    }
}

// The zone flags gate the scanner as a whole and are the first zone's while none is in use:
// with the player in the second zone, the first zone's flags decide and the second's do not.
TEST(SessionScanner, TheFirstZonesFlagsGateTheScannerInEveryZone) {
    REQUIRE_GL();
    struct Case {
        const char* what;
        const char* disabled;  // empty: none
        const char* unusable;
        bool starts;
    };
    const Case cases[] = {
        {"both free", "", "", true},
        {"first zone disabled", "zone", "", false},
        {"first zone made unusable", "", "zone", false},
        {"second zone disabled", "zone2", "", true},
        {"second zone made unusable", "", "zone2", true},
    };
    for (const Case& c : cases) {
        PlayerSession session;
        session.addPlayer({10, 0, 0});
        vorel::runtime::ScannerZone second = zone();
        second.name = "zone2";
        second.position = {10, 0, 0};
        session->scanner.zones = {zone(), second};
        if (*c.disabled != 0) session->objectState.disabled.insert(c.disabled);
        if (*c.unusable != 0) session->runner.objectNatives.objectFlags[c.unusable].usableSet = true;
        session.step(buttons(vorel::runtime::kButtonA));
        EXPECT_EQ(session->scanner.phase == ScannerPhase::TakingOut, c.starts) << c.what;
        if (c.starts) {
            EXPECT_EQ(session->scanner.zoneIndex, 1) << c.what;
        }
    }
}

TEST(SessionScanner, AScriptsEnableScannerReachesTheScannerOncePerCall) {
    REQUIRE_GL();
    PlayerSession session;
    session.addPlayer({0, 0, 0});
    session->scanner.zones = {zone()};
    // One "enablescanner 1" call: the scanner's one-update request 1 keeps it from starting in
    // the update that passes it on, and in no later one.
    session->runner.objectives.calls[static_cast<std::size_t>(vorel::runtime::ObjectiveNativeKind::EnableScanner)] = 1;
    session->runner.objectives.scannerEnabled = true;
    session.step(buttons(vorel::runtime::kButtonA));
    EXPECT_EQ(session->scanner.phase, ScannerPhase::Idle);
    EXPECT_EQ(session->scannerEnableCount, 1u);
    session.step();
    session.step(buttons(vorel::runtime::kButtonA));
    EXPECT_EQ(session->scanner.phase, ScannerPhase::TakingOut);
}

TEST(SessionScanner, WhileScanningTheTopScreenIsTheScannerOverlayAloneAndTheHudReturnsAfter) {
    REQUIRE_GL();
    std::string why;
    GlContext* gl = sharedGlContext(why);
    GameRunFixture fixture = gameRunFixture();
    for (const auto& [path, layout] : scannerLayouts()) fixture.with("hud", path, layoutFile(layout));
    for (const char* name : {"corner", "needle", "ret", "meter"}) {
        fixture.with("hud", std::string("sprites/blend/drc_scanner/") + name + ".bpng",
                     pictureFile(solidPicture(16, 16, {200, 100, 50, 255})));
    }
    FixtureArchive files{fixture.writer()};
    SessionInputs inputs{files.archive()};
    inputs.options.levelPath = kGameRunPlayerLevel;
    const auto session = quietSession(inputs);
    ASSERT_TRUE(session->hud.has_value());
    game_level::LevelSession& s = *session;

    // The overlay of an active scanner with nothing in sight, drawn straight into a canvas.
    s.scanner.phase = ScannerPhase::Active;
    vorel::runtime::ScannerReticleInput reticleIn;
    reticleIn.fov = s.scanner.fov;
    reticleIn.fovMin = s.scanner.fovMin;
    reticleIn.fovMax = s.scanner.fovMax;
    vorel::runtime::ScannerReticle reticle;
    const vorel::runtime::ScannerReticlePose reticlePose = reticle.update(reticleIn);
    vorel::runtime::ScannerInfoInput infoIn;
    infoIn.reticleY = reticlePose.position[1];
    vorel::runtime::ScannerInfo info;
    const vorel::runtime::ScannerInfoPose infoPose = info.update(infoIn);
    vorel::frontend::Canvas expected = blankCanvas();
    vorel::frontend::drawScannerOverlay(expected, s.resources, reticlePose, static_cast<float>(s.updates) / 30.0f, {},
                                        infoPose);
    ASSERT_NE(expected.pixels, blankCanvas().pixels);
    s.draw(gl->width(), gl->height());
    EXPECT_EQ(s.topCanvas.pixels, expected.pixels);

    // Out of the active phase the HUD is back in the same frame.
    s.scanner.phase = ScannerPhase::Exiting;
    vorel::frontend::Hud copy = *s.hud;
    vorel::frontend::Canvas hud = blankCanvas();
    copy.draw(hud, s.levelTime, vorel::frontend::kAllHudParts);
    s.draw(gl->width(), gl->height());
    EXPECT_EQ(s.topCanvas.pixels, hud.pixels);
}

// With sound: the scanner's hum (effect 39, looping) plays under the scanner's own voice tag
// while it scans, once, and stops when the scanner is put away.
TEST(SessionScanner, TheHumPlaysUnderTheScannersTagWhileScanningAndStopsWhenPutAway) {
    REQUIRE_GL();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<SoundEffectRow> rows(240);
    rows[39] = {"hum", 0, 100, 0, 0, 0};
    GameRunFixture fixture = gameRunFixture();
    fixture.with("sound", "tables/tablessoundfx.bxls", soundEffectTable(rows));
    fixture.with("sound", "sounds/hum.bwav", constantBwav(8192, 48000, 48000, true, 0));
    {
        PlayerSession session(fixture, [](SessionInputs& inputs) { inputs.audio.emplace(*inputs.shared.archive, 10, 10); });
        GameAudio& audio = *session->audio;
        if (audio.device == 0) {
            GTEST_SKIP() << "no audio device";
        }
        const auto voices = [&audio](std::uint16_t tag) {
            const std::lock_guard<std::mutex> lock(audio.mutex);
            return audio.sounds->effectVoices.find(39, tag);
        };
        session.addPlayer({0, 0, 0});
        session->scanner.zones = {zone()};
        session.step(buttons(vorel::runtime::kButtonA));
        for (int n = 1; n < 80; ++n) session.step();
        ASSERT_EQ(session->scanner.phase, ScannerPhase::Active);
        EXPECT_GE(voices(vorel::runtime::Scanner::kSoundHandle), 0);
        EXPECT_LT(voices(0), 0);  // not under the flat tag
        // Asked each update while it plays, the scanner starts no second hum.
        {
            const std::lock_guard<std::mutex> lock(audio.mutex);
            audio.sounds->effectVoices.prune();
            std::size_t hums = 0;
            for (const auto& entry : audio.sounds->effectVoices.entries()) hums += entry.effect == 39 ? 1 : 0;
            EXPECT_EQ(hums, 1u);
        }
        for (int n = 80; n < 110; ++n) session.step();
        session.step(buttons(vorel::runtime::kButtonB));
        session.step();
        EXPECT_EQ(session->scanner.phase, ScannerPhase::Exiting);
        EXPECT_LT(voices(vorel::runtime::Scanner::kSoundHandle), 0);
    }
    while (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    unsetenv("SDL_AUDIODRIVER");
}

// Without an open audio output nothing can say what plays, so the scanner goes by its own
// record of what it started: the zoom's start sound stays "playing" and its loop is never asked
// for, as with no audio output at all. (Asked of a closed output, every sound would count as
// stopped and be asked for again each update.)
TEST(SessionScanner, WithoutAnOpenAudioOutputTheScannerKeepsItsOwnRecordOfItsSounds) {
    REQUIRE_GL();
    struct Case {
        const char* what;
        bool output;  // an audio output whose device did not open
    };
    const Case cases[] = {{"no audio output", false}, {"an output that did not open", true}};
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string oldDriver = driver != nullptr ? driver : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SoundEffectRow> rows(240);
        rows[39] = {"hum", 0, 100, 0, 0, 0};
        GameRunFixture fixture = gameRunFixture();
        fixture.with("sound", "tables/tablessoundfx.bxls", soundEffectTable(rows));
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        {
            PlayerSession session(fixture, [&](SessionInputs& inputs) {
                if (c.output) inputs.audio.emplace(*inputs.shared.archive, 10, 10);
            });
            if (c.output) {
                GameAudio& audio = *session->audio;
                // Should a device open after all, it is closed again: the output stays, shut.
                if (audio.device != 0) SDL_CloseAudioDevice(audio.device);
                audio.device = 0;
            }
            session.addPlayer({0, 0, 0});
            session->scanner.zones = {zone()};
            session.step(buttons(vorel::runtime::kButtonA));
            while (!(session->scanner.phase == ScannerPhase::Active && session->scanner.ready)) session.step();
            for (int n = 0; n < 5; ++n) session.step(buttons(vorel::runtime::kButtonR));
            EXPECT_LT(session->scanner.fov, session->scanner.fovMax);  // zooming, not at a limit
            EXPECT_EQ(session->scanner.zoomSound, 1);
            EXPECT_EQ(session->scanner.playingSounds, (std::set<std::uint32_t>{25, 39, 46}));
        }
        while (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (driver != nullptr) {
        setenv("SDL_AUDIODRIVER", oldDriver.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}

}  // namespace
