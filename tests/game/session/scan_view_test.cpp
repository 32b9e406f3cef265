// The level session's frame while the scanner scans: the scene is drawn with the scan tint,
// and the tint is gone again from the next frame that is not scanning.
#include "game/session/level_session.hpp"

#include "render/window.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace vorel::testsupport;
using vorel::runtime::ScannerPhase;

bool near(const std::uint8_t* pixel, int r, int g, int b, int tolerance) {
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
           std::abs(pixel[2] - b) <= tolerance;
}

TEST(SessionScanView, OnlyTheActiveScannerTintsTheSceneAndTheTintEndsWithIt) {
    std::string why;
    GlContext* gl = sharedGlContext(why);
    if (gl == nullptr) GTEST_SKIP() << why;
    FixtureArchive files{gameRunFixture().writer()};
    SessionInputs inputs{files.archive()};
    const auto session = quietSession(inputs);
    // The scan's glow brightens what the tint leaves; it has its own test.
    session->glowPass.reset();

    // The scanner looks from where the level's camera looks, with the same vertical field of
    // view (1 radian), so that only the tint tells the two frames apart.
    session->scanner.cameraPosition = session->placeholderCamera.position;
    session->scanner.yaw = session->placeholderCamera.yaw;
    session->scanner.pitch = session->placeholderCamera.pitch;
    session->scanner.fov = 2.0f * std::atan(std::tan(0.5f) / 0.75f) * 57.29578f;

    const int w = gl->width(), h = gl->height();
    const auto frame = [&](ScannerPhase phase) {
        session->scanner.phase = phase;
        session->draw(w, h);
        vorel::render::waitForGpu();
        return vorel::render::readWindowPixels(w, h);
    };
    const std::vector<std::uint8_t> normal = frame(ScannerPhase::Idle);
    // Taking the scanner out, entering and leaving the scan are drawn as usual.
    for (const ScannerPhase phase : {ScannerPhase::TakingOut, ScannerPhase::Entering, ScannerPhase::Exiting}) {
        EXPECT_EQ(frame(phase), normal) << static_cast<int>(phase);
    }

    // While scanning, every pixel of the red box takes the scan's flat colour (bytes 26 81 AB)
    // and nothing else changes: the background of the view and the black around it stay.
    const std::vector<std::uint8_t> scanning = frame(ScannerPhase::Active);
    ASSERT_EQ(scanning.size(), normal.size());
    std::size_t box = 0;
    for (std::size_t i = 0; i < normal.size(); i += 4) {
        if (near(&normal[i], kGameRunPropColour.r, kGameRunPropColour.g, kGameRunPropColour.b, 40)) {
            ++box;
            EXPECT_TRUE(near(&scanning[i], 0x26, 0x81, 0xAB, 2))
                << i / 4 << ": " << int(scanning[i]) << " " << int(scanning[i + 1]) << " " << int(scanning[i + 2]);
        } else {
            EXPECT_EQ(scanning[i], normal[i]) << i / 4;
            EXPECT_EQ(scanning[i + 2], normal[i + 2]) << i / 4;
        }
    }
    EXPECT_GT(box, 100u);  // the box covers a good part of the view

    // The view is the scanner's own: turned about, it no longer sees the box.
    session->scanner.yaw += 3.14159265f;
    const std::vector<std::uint8_t> turned = frame(ScannerPhase::Active);
    std::size_t tinted = 0;
    for (std::size_t i = 0; i < turned.size(); i += 4) tinted += near(&turned[i], 0x26, 0x81, 0xAB, 2) ? 1 : 0;
    EXPECT_EQ(tinted, 0u);
    session->scanner.yaw -= 3.14159265f;

    // Put away, the scanner leaves no tint behind.
    EXPECT_EQ(frame(ScannerPhase::Idle), normal);
}

}  // namespace
