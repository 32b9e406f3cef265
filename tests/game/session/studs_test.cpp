// The level's placed studs in the session: the one stud total (the progress's at load, script
// studs added and capped, collected studs banked into it and handed on), the groups scripts
// enable, the spinning sprites of waiting and flying studs with the dropped studs' after them,
// and the glow pass of the scanner's view.
#include "game/session/level_session.hpp"

#include "render/render_math.hpp"
#include "render/window.hpp"
#include "tests/render/scene_gl.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
namespace runtime = vorel::runtime;

constexpr float kDt = 1.0f / 30.0f;

// A session built in-process from the fixture; `prepare` may change the inputs first.
struct StudRun {
    explicit StudRun(const GameRunFixture& fixture, const std::string& levelPath,
                 const std::function<void(SessionInputs&)>& prepare = {})
        : files(fixture.writer()), inputs(files.archive()) {
        inputs.options.levelPath = levelPath;
        if (prepare) prepare(inputs);
        session = quietSession(inputs, &loaded);
    }
    // The next level's session, built after this one handed its progress over.
    void next() {
        session.reset();
        inputs.shared.afterSceneChange = true;
        session = quietSession(inputs, &loaded);
    }
    std::string run(int updates) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < updates; ++i) session->simulate(kDt, {});
        return testing::internal::GetCapturedStdout();
    }
    std::string report() const {
        testing::internal::CaptureStdout();
        session->reportScripted();
        return testing::internal::GetCapturedStdout();
    }

    FixtureArchive files;
    SessionInputs inputs;
    std::string loaded;
    std::unique_ptr<game_level::LevelSession> session;
};

// Level "p" with its stud, sea, sky and waypoint, and a startup script of these calls.
GameRunFixture fullPlayerLevel(std::vector<assets::ScriptCall> startup = {}) {
    assets::Level level = gameRunPlayerLevel(true);
    if (!startup.empty()) level.scripts = {levelScript("startup", std::move(startup))};
    return gameRunFixture().withFullPlayerLevel().with("level", kGameRunPlayerLevel, levelFile(level));
}

std::string studsLine(const std::string& report) {
    const std::size_t at = report.find("studs: counter ");
    if (at == std::string::npos) return report;
    return report.substr(at, report.find('\n', at) - at);
}

// ---------------------------------------------------------------------------------------------
// The stud total and the stud groups

TEST(SessionStuds, GroupsScriptsEnableAndScriptStudsMeetInTheOneTotal) {
    REQUIRE_GL();
    struct Case {
        const char* what;
        std::vector<assets::ScriptCall> startup;
        const char* line;
    };
    // The near stud (kind 1, 100) is collected in the first update and banked a second later;
    // the far one (group 2) waits only once its group is switched on, out of reach.
    const Case cases[] = {
        {"nothing", {}, "studs: counter 100, 0 collecting, 1 collected, 0 left"},
        {"group 2 on", {scriptCall("enablestudsbygroup", {"2", "1"})},
         "studs: counter 100, 0 collecting, 1 collected, 1 left"},
        {"group 2 off changes nothing", {scriptCall("enablestudsbygroup", {"2", "0"})},
         "studs: counter 100, 0 collecting, 1 collected, 0 left"},
        {"a group without studs", {scriptCall("enablestudsbygroup", {"5", "1"})},
         "studs: counter 100, 0 collecting, 1 collected, 0 left"},
        {"script studs", {scriptCall("addstuds", {"250"})},
         "studs: counter 350, 0 collecting, 1 collected, 0 left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StudRun run(fullPlayerLevel(c.startup), kGameRunPlayerLevel);
        ASSERT_TRUE(run.session->player.has_value());
        EXPECT_NE(run.loaded.find(" 2 studs (1 visible)"), std::string::npos) << run.loaded;
        run.run(1);
        EXPECT_EQ(run.session->studs.count(runtime::StudState::flying), 1u);
        run.run(39);
        EXPECT_EQ(studsLine(run.report()), c.line);
    }
}

TEST(SessionStuds, CollectedAndScriptStudsReachTheHandOverFromTheProgressTotal) {
    REQUIRE_GL();
    StudRun run(fullPlayerLevel({scriptCall("addstuds", {"250"})}), kGameRunPlayerLevel);
    run.inputs.progress.studs = 1000;
    run.next();
    EXPECT_EQ(run.session->studs.total, 1000u);
    run.run(40);
    EXPECT_EQ(run.session->studs.total, 1350u);
    EXPECT_EQ(run.session->hud->studTotal, 1350u);
    // The hand-over and the next level see the collected stud too, not the script's studs alone.
    EXPECT_EQ(run.session->handOverProgress().studs, 1350u);
}

TEST(SessionStuds, TheTotalStopsAtItsCapFromTheProgressAndFromScripts) {
    REQUIRE_GL();
    struct Case {
        std::uint64_t saved;
        const char* added;
        std::uint64_t atLoad, after;
    };
    const Case cases[] = {
        {4199999900u, "250", 4199999900u, 4200000000u},
        {5000000000u, "10", 4200000000u, 4200000000u},
        {0, "4294967296", 0, 4200000000u},  // the most one call adds, still capped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        // Level "p" without its studs, so only the script adds.
        StudRun run(gameRunFixture().with("level", kGameRunPlayerLevel,
                                      levelFile([&] {
                                          assets::Level level = gameRunPlayerLevel();
                                          level.scripts = {levelScript("startup", {scriptCall("addstuds", {c.added})})};
                                          return level;
                                      }())),
                kGameRunPlayerLevel);
        run.inputs.progress.studs = c.saved;
        run.next();
        EXPECT_EQ(run.session->studs.total, c.atLoad);
        run.run(1);
        EXPECT_EQ(run.session->studs.total, c.after);
    }
}

// ---------------------------------------------------------------------------------------------
// The stud sprites

// Both screens' pixels of one drawn frame, top row first.
std::vector<std::uint8_t> drawnFrame(game_level::LevelSession& session, int w, int h) {
    session.draw(w, h);
    vorel::render::waitForGpu();
    return vorel::render::readWindowPixels(w, h);
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
    bool empty() const { return right < left; }
    void add(int x, int y) {
        if (empty()) {
            left = right = x;
            top = bottom = y;
            return;
        }
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
};

// The pixels where the two frames differ, or where `a` is not black when `b` is empty.
Box differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int w) {
    Box box;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
        const bool differs = b.empty() ? (a[i] | a[i + 1] | a[i + 2]) != 0
                                       : (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]);
        if (differs) box.add(static_cast<int>(i / 4) % w, static_cast<int>(i / 4) / w);
    }
    return box;
}

// Frames are drawn into a 400 x 480 target: the top screen over the bottom one.
constexpr int kFrameWidth = 400;
constexpr int kFrameHeight = 480;

TEST(SessionStudSprites, WaitingAndFlyingStudsAndDropsShowTheirSpriteWhereTheyStand) {
    REQUIRE_GL();
    OffscreenTarget target(kFrameWidth, kFrameHeight);
    // Level "t": its one silver stud (kind 0) waits at (0, 2, 0), drawn 0.56 higher.
    StudRun run(gameRunFixture(), kGameRunLevel);
    game_level::LevelSession& s = *run.session;
    ASSERT_EQ(s.studs.studs.size(), 1u);
    ASSERT_TRUE(s.studSprites.has_value());
    const std::array<float, 3> stud = s.studs.studs[0].position;
    // The placeholder camera looks level along +z straight at the stud from 4 units away, so
    // the stud stands at the middle of the view.
    s.placeholderCamera.yaw = 0;
    s.placeholderCamera.pitch = 0;
    std::array<float, 3> forward{}, right{};
    vorel::render::cameraAxes(0, 0, forward.data(), right.data());
    for (int a = 0; a < 3; ++a) s.placeholderCamera.position[a] = stud[a] - 4 * forward[a];

    const int w = kFrameWidth, h = kFrameHeight;
    s.studs.studs[0].state = runtime::StudState::banked;
    const std::vector<std::uint8_t> none = drawnFrame(s, w, h);
    // The view region is what is not black without the stud.
    const Box region = differing(none, {}, w);
    ASSERT_FALSE(region.empty());
    const float centreX = 0.5f * static_cast<float>(region.left + region.right);
    const float centreY = 0.5f * static_cast<float>(region.top + region.bottom);

    struct Case {
        const char* what;
        runtime::StudState state;
        int dropKind;  // a dropped stud of this kind flying at the stud's place; -1 none
        double levelTime;
        bool shown;
        int frame;
        std::uint32_t tint;
    };
    const Case cases[] = {
        {"waiting, first frame", runtime::StudState::waiting, -1, 0.0, true, 0, runtime::kStudTint[0]},
        {"waiting at one second", runtime::StudState::waiting, -1, 1.0, true, 15, runtime::kStudTint[0]},
        {"flying", runtime::StudState::flying, -1, 0.2, true, 3, runtime::kStudTint[0]},
        {"hidden", runtime::StudState::hidden, -1, 0.0, false, 0, 0},
        {"banked", runtime::StudState::banked, -1, 0.0, false, 0, 0},
        {"a dropped stud", runtime::StudState::banked, 2, 0.0, true, 0, runtime::kStudTint[2]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.studs.studs[0].state = c.state;
        s.levelTime = c.levelTime;
        for (runtime::DroppedStud& drop : s.studDrops.drops.studs) drop.state = 0;
        if (c.dropKind >= 0) {
            runtime::DroppedStud& drop = s.studDrops.drops.studs[0];
            drop.state = 2;
            drop.kind = static_cast<std::uint8_t>(c.dropKind);
            drop.position = stud;
        }
        const std::vector<std::uint8_t> frame = drawnFrame(s, w, h);
        const Box sprite = differing(frame, none, w);
        if (!c.shown) {
            EXPECT_TRUE(sprite.empty()) << sprite.left << "," << sprite.top;
            continue;
        }
        ASSERT_FALSE(sprite.empty());
        EXPECT_NEAR(0.5f * static_cast<float>(sprite.left + sprite.right), centreX, 1.5f);
        EXPECT_NEAR(0.5f * static_cast<float>(sprite.top + sprite.bottom), centreY, 1.5f);
        // A square of half-size 0.19 at 4 units: the view is 2 tan(0.5) x 4 high.
        const float side = 0.38f / (8.0f * std::tan(0.5f)) * static_cast<float>(region.bottom - region.top + 1);
        EXPECT_NEAR(static_cast<float>(sprite.bottom - sprite.top + 1), side, 2.5f);
        // The middle of the sprite shows the middle of the frame's cell in the kind's tint.
        const std::size_t at =
            (static_cast<std::size_t>(std::lround(centreY)) * static_cast<std::size_t>(w) + std::lround(centreX)) * 4;
        const Rgba cell = hudStudFrameColour(c.frame);
        const int want[3] = {cell.r * static_cast<int>(c.tint & 0xFF) / 255,
                             cell.g * static_cast<int>((c.tint >> 8) & 0xFF) / 255,
                             cell.b * static_cast<int>((c.tint >> 16) & 0xFF) / 255};
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(frame[at + k], want[k], 4) << "channel " << k;
    }
}

TEST(SessionStudSprites, ALevelWithoutTheStudSheetDoesNotLoad) {
    REQUIRE_GL();
    FixtureArchive files{gameRunFixture().without("studs").writer()};
    SessionInputs inputs{files.archive()};
    try {
        quietSession(inputs);
        ADD_FAILURE() << "loaded without the stud sheet";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "not in archive: sprites/commonkolv/pickups_commonstud.btga");
    }
}

// ---------------------------------------------------------------------------------------------
// The glow pass

TEST(SessionGlow, TheActiveScannersGlowBrightensAUniformAreaByTheSquareOfItsColour) {
    REQUIRE_GL();
    OffscreenTarget target(kFrameWidth, kFrameHeight);
    StudRun run(gameRunFixture(), kGameRunLevel);
    game_level::LevelSession& s = *run.session;
    s.scanner.cameraPosition = s.placeholderCamera.position;
    s.scanner.yaw = s.placeholderCamera.yaw;
    s.scanner.pitch = s.placeholderCamera.pitch;
    s.scanner.fov = 2.0f * std::atan(std::tan(0.5f) / 0.75f) * 57.29578f;
    s.scanner.phase = runtime::ScannerPhase::Active;
    s.studs.studs.clear();
    const int w = kFrameWidth, h = kFrameHeight;
    const std::vector<std::uint8_t> glowing = drawnFrame(s, w, h);
    ASSERT_TRUE(s.glowPass.has_value());
    s.glowPass.reset();
    const std::vector<std::uint8_t> plain = drawnFrame(s, w, h);

    // Pixels whose 41 x 41 neighbourhood is of one colour in the frame without glow.
    const auto uniformAround = [&](int x, int y) {
        const std::uint8_t* c = &plain[(static_cast<std::size_t>(y) * w + x) * 4];
        for (int dy = -20; dy <= 20; dy += 4) {
            for (int dx = -20; dx <= 20; dx += 4) {
                const std::uint8_t* p = &plain[(static_cast<std::size_t>(y + dy) * w + x + dx) * 4];
                if (p[0] != c[0] || p[1] != c[1] || p[2] != c[2]) return false;
            }
        }
        return true;
    };
    std::size_t checked = 0;
    std::vector<std::array<std::uint8_t, 3>> colours;
    for (int y = 20; y + 20 < h; y += 7) {
        for (int x = 20; x + 20 < w; x += 7) {
            if (!uniformAround(x, y)) continue;
            const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 4;
            if ((plain[at] | plain[at + 1] | plain[at + 2]) == 0) continue;  // the black outside the view
            ++checked;
            const std::array<std::uint8_t, 3> c{plain[at], plain[at + 1], plain[at + 2]};
            if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
            for (int k = 0; k < 3; ++k) {
                // 0.6 and 1.4 halved: the blur's copy is added at twice 77/255, squared by the
                // blend; each of the blur's six passes brightens it by 256/255.
                double v = plain[at + k] / 255.0;
                for (int pass = 0; pass < 6; ++pass) v = std::min(v * 256.0 / 255.0, 1.0);
                const double gain = 255.0 * std::min(1.0, 2.0 * (77.0 / 255.0) * v * v);
                EXPECT_NEAR(glowing[at + k] - plain[at + k], gain, 3.0)
                    << x << "," << y << " channel " << k << " of " << int(plain[at + k]);
            }
        }
    }
    EXPECT_GT(checked, 20u);
    EXPECT_GE(colours.size(), 2u) << "the tinted box and the background";
}

// ---------------------------------------------------------------------------------------------
// Releasing the renderers

TEST(SessionOverlays, ReleasingTwiceThenDestroyingLeavesNoGlError) {
    REQUIRE_GL();
    StudRun run(gameRunFixture(), kGameRunLevel);
    game_level::LevelSession& s = *run.session;
    while (glGetError() != GL_NO_ERROR) {
    }
    OffscreenTarget target(kFrameWidth, kFrameHeight);
    const int w = kFrameWidth, h = kFrameHeight;
    s.scanner.phase = runtime::ScannerPhase::Active;  // the glow pass makes its objects
    s.draw(w, h);
    s.releaseOverlays();
    EXPECT_FALSE(s.studSprites.has_value());
    EXPECT_FALSE(s.glowPass.has_value());
    EXPECT_FALSE(s.hudOverlay.has_value());
    EXPECT_FALSE(s.useMarkerRenderer.has_value());
    EXPECT_FALSE(s.ropeRenderer.has_value());
    ASSERT_TRUE(s.particles.has_value());
    EXPECT_FALSE(s.particles->renderer.has_value());
    s.releaseOverlays();
    run.session.reset();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
