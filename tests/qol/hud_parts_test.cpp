#include "qol/draw/hud_parts.hpp"

#include "render/window.hpp"
#include "tests/render/scene_gl.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/qol_settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

using frontend::Canvas;
using frontend::Hud;
using frontend::HudConfig;

// A window 960x240 (wider than 16:9): the widened view is {267, 0, 426, 240} at scale 1, so
// the parts of the left corners are drawn as whole 400x240 images at x 267 and those of the
// top-right corner at 693 - 400 = 293.
constexpr int kW = 960;
constexpr int kH = 240;
const render::PixelRect kTop{100, 0, 400, 240};
constexpr std::array<std::uint8_t, 3> kBackdrop{0, 0, 64};

class HudPartsGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        target_ = std::make_unique<OffscreenTarget>(kW, kH);
        ASSERT_TRUE(target_->complete());
        target_->clear({kBackdrop[0], kBackdrop[1], kBackdrop[2], 255});
        addHudEntries(archive_, 0.4f);
        resources_ = std::make_unique<frontend::Resources>(archive_.open());
        hud_ = std::make_unique<Hud>(*resources_, HudConfig{"police", "cop", 4});
        // Something in every part: hearts beating and emptied, the stud counter shown, the lock.
        hud_->studsBanked(1, 57);
        for (int k = 0; k < 8; ++k) hud_->update(0.125f);
        hud_->cameraLockAlpha = 1.0f;
    }

    // One part of the HUD alone, drawn on the CPU as the reference.
    Canvas partImage(int part) {
        Canvas c(400, 240);
        c.clearTransparent();
        hud_->draw(c, kTime, static_cast<frontend::HudPartSet>(1u << part));
        return c;
    }

    static constexpr double kTime = 0.7;
    ActiveSettingsReset reset_;
    std::unique_ptr<OffscreenTarget> target_;
    UiArchive archive_;
    std::unique_ptr<frontend::Resources> resources_;
    std::unique_ptr<Hud> hud_;
};

std::array<int, 3> windowAt(const std::vector<std::uint8_t>& window, int x, int row) {
    const std::uint8_t* p = &window[(static_cast<std::size_t>(row) * kW + x) * 4];
    return {p[0], p[1], p[2]};
}

TEST_F(HudPartsGl, EachPartIsCompositedWholeAtItsCorner) {
    activateImproved();
    render::HudOverlay overlay(400, 320, 240);
    Canvas top(400, 240);
    top.clear(9, 9, 9);
    ASSERT_TRUE(qol::drawHudParts(*hud_, top, overlay, kTime, kW, kH, kTop, qol::CameraKind::Follow));
    for (std::uint8_t byte : top.pixels) ASSERT_EQ(byte, 0) << "the scratch canvas is left transparent";

    // The oracle: each part's own image blended over the backdrop on the CPU at the left
    // (parts 0, 1 and 4) or the top-right (parts 2 and 3) position, in the order hearts,
    // portrait, studs, super bricks, camera lock.
    struct Layer {
        int part;
        int x;
    };
    const Layer layers[] = {{1, 267}, {0, 267}, {2, 293}, {3, 293}, {4, 267}};
    std::vector<float> want(static_cast<std::size_t>(kW) * kH * 3);
    for (std::size_t i = 0; i < want.size(); i += 3) {
        for (int c = 0; c < 3; ++c) want[i + c] = kBackdrop[c];
    }
    for (const Layer& layer : layers) {
        const Canvas image = partImage(layer.part);
        for (int row = 0; row < 240; ++row) {
            for (int x = 0; x < 400; ++x) {
                const std::uint8_t* s = &image.pixels[(static_cast<std::size_t>(row) * 400 + x) * 4];
                const float a = s[3] / 255.0f;
                float* d = &want[(static_cast<std::size_t>(row) * kW + layer.x + x) * 3];
                for (int c = 0; c < 3; ++c) d[c] = s[c] * a + d[c] * (1 - a);
            }
        }
    }
    const std::vector<std::uint8_t> window = render::readWindowPixels(kW, kH);
    int faults = 0;
    for (int row = 0; row < kH; ++row) {
        for (int x = 0; x < kW; ++x) {
            const std::array<int, 3> got = windowAt(window, x, row);
            const float* w = &want[(static_cast<std::size_t>(row) * kW + x) * 3];
            for (int c = 0; c < 3; ++c) {
                if (std::abs(got[c] - w[c]) > 2 && ++faults <= 5) {
                    ADD_FAILURE() << x << "," << row << " channel " << c << ": " << got[c] << " want " << w[c];
                }
            }
        }
    }
    EXPECT_EQ(faults, 0);
    // Readable anchors: the portrait (HUD 20, 4) and the lock icon (HUD 10, 206) at the left.
    EXPECT_EQ(windowAt(window, 287, 4), (std::array<int, 3>{70, 80, 90}));
    EXPECT_EQ(windowAt(window, 277, 206), (std::array<int, 3>{0, 200, 0}));
}

TEST_F(HudPartsGl, OtherCamerasDrawThePartsIntoTheTopScreen) {
    activateImproved();
    render::HudOverlay overlay(400, 320, 240);
    Canvas top(400, 240);
    ASSERT_TRUE(qol::drawHudParts(*hud_, top, overlay, kTime, kW, kH, kTop, qol::CameraKind::Cutscene));
    const std::vector<std::uint8_t> window = render::readWindowPixels(kW, kH);
    EXPECT_EQ(windowAt(window, 120, 4), (std::array<int, 3>{70, 80, 90})) << "portrait at top.x + 20";
    EXPECT_EQ(windowAt(window, 287, 4), (std::array<int, 3>{0, 0, 64})) << "nothing at the widened place";
}

TEST_F(HudPartsGl, WithoutTheWidenedViewTheCallerDrawsTheHud) {
    render::HudOverlay overlay(400, 320, 240);
    Canvas top(400, 240);
    top.clear(9, 9, 9);
    const Canvas before = top;
    EXPECT_FALSE(qol::drawHudParts(*hud_, top, overlay, kTime, kW, kH, kTop, qol::CameraKind::Follow));
    EXPECT_EQ(top.pixels, before.pixels);
    const std::vector<std::uint8_t> window = render::readWindowPixels(kW, kH);
    for (std::size_t i = 0; i < window.size(); i += 4) {
        ASSERT_EQ((std::array<int, 3>{window[i], window[i + 1], window[i + 2]}), (std::array<int, 3>{0, 0, 64}))
            << i / 4;
    }
}

}  // namespace
}  // namespace vorel::testsupport
