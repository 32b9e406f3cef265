/*
 * Draws the scanner overlay from a small archive of solid pictures and reads single pixels to see
 * which picture landed where. SetUp fills the archive with layouts, pictures and the icon table
 * before opening it, and draw starts from a blank canvas on each call, so no pixels carry over
 * between two images of a test. The layouts appear at half size, so a 16 x 16 picture covers 8 x 8
 * pixels, whereas positions and offsets in the poses count in whole pixels. An alpha of 0 marks a
 * place where nothing was drawn.
 */
#include "frontend/scanner_overlay.hpp"

#include "tests/support/canvas_pixels.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/ui_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vorel::frontend {
namespace {

using testsupport::blankCanvas;
using testsupport::canvasPixel;
using testsupport::pictureFile;
using testsupport::Rgba;
using testsupport::solidPicture;

// Each picture has an opaque grey of its own, so one pixel is enough to tell which picture covers
// it.
constexpr Rgba kCorner{10, 10, 10, 255};
constexpr Rgba kNeedle{20, 20, 20, 255};
constexpr Rgba kRing{30, 30, 30, 255};
constexpr Rgba kDot{40, 40, 40, 255};
constexpr Rgba kRet{50, 50, 50, 255};
constexpr Rgba kMeter{60, 60, 60, 255};
constexpr Rgba kBox{70, 70, 70, 255};
constexpr Rgba kI{80, 80, 80, 255};
constexpr Rgba kLamp{90, 90, 90, 255};

class ScannerOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [path, layout] : testsupport::scannerLayouts()) archive.add(path, testsupport::layoutFile(layout));
        const std::string folder = "sprites/blend/drc_scanner/";
        // The panel's default icon picture is left out of the archive, and the test for rows
        // beyond the table relies on that.
        const struct {
            const char* name;
            Rgba colour;
        } pictures[] = {{"corner", kCorner}, {"needle", kNeedle}, {"ring", kRing},
                        {"dot", kDot},       {"meter", kMeter},   {"images/info_i_green", kI}};
        for (const auto& p : pictures) archive.add(folder + p.name + ".bpng", pictureFile(solidPicture(16, 16, p.colour)));
        // Row 1 of the table names "Sprites/POI/Lamp.PNG" while the picture is stored as
        // sprites/poi/lamp.bpng, so the icon appears only if the path is converted on the way. Row
        // 0 is empty.
        archive.add(folder + "ret.bpng", pictureFile(solidPicture(32, 32, kRet)))
            .add(folder + "images/info_box_green.bpng", pictureFile(solidPicture(32, 16, kBox)))
            .add("sprites/poi/lamp.bpng", pictureFile(solidPicture(16, 16, kLamp)))
            .add("tables/tablespoi.bxls", testsupport::poiTable({"", "Sprites/POI/Lamp.PNG"}));
        resources = std::make_unique<Resources>(archive.open());
    }

    Canvas draw(const runtime::ScannerReticlePose& reticle, const std::vector<runtime::ScannerMarkerPose>& markers,
                const runtime::ScannerInfoPose& info, float seconds = 0.0f) {
        Canvas canvas = blankCanvas();
        drawScannerOverlay(canvas, *resources, reticle, seconds, markers, info);
        return canvas;
    }

    // Declared before resources, so it is destroyed after them.
    testsupport::UiArchive archive;
    std::unique_ptr<Resources> resources;
};

TEST_F(ScannerOverlay, FrameAndReticleAloneAtTheirHalfSizePlaces) {
    const Canvas canvas = draw({}, {}, {});
    // The frame at (-56, -8), half size: its corner image at (44, 42), 8 x 8.
    EXPECT_EQ(canvasPixel(canvas, 44, 42), kCorner);
    // The corner covers x 44 to 51 and y 42 to 49; its last pixel and the first one outside
    // together fix its size.
    EXPECT_EQ(canvasPixel(canvas, 51, 49), kCorner);
    EXPECT_EQ(canvasPixel(canvas, 52, 50).a, 0);
    // The zoom meter at zoom 0 shows its needle at (4, 12).
    EXPECT_EQ(canvasPixel(canvas, 4, 12), kNeedle);
    // The reticle at (200, 120) is drawn at (75, 56), 16 x 16.
    EXPECT_EQ(canvasPixel(canvas, 75, 56), kRet);
    EXPECT_EQ(canvasPixel(canvas, 90, 71), kRet);
    EXPECT_EQ(canvasPixel(canvas, 74, 56).a, 0);
    EXPECT_EQ(canvasPixel(canvas, 75, 55).a, 0);
    // Nothing else: no meter, no panel.
    int drawn = 0;
    // Visits the alpha bytes only, index 3 and then every fourth. The three pictures add up to 64
    // + 64 + 256 = 384, so anything drawn outside them changes the count.
    for (std::size_t i = 3; i < canvas.pixels.size(); i += 4) drawn += canvas.pixels[i] != 0 ? 1 : 0;
    EXPECT_EQ(drawn, 8 * 8 + 8 * 8 + 16 * 16);
}

TEST_F(ScannerOverlay, ZoomAndSpinnerTimes) {
    runtime::ScannerReticlePose reticle;
    reticle.zoom = 0.25f;  // 0.25 of the 2-second "Zoom": 0.5 s, the needle 50 units along
    const Canvas zoomed = draw(reticle, {}, {}, 7.5f);
    EXPECT_EQ(canvasPixel(zoomed, 4 + 25, 12), kNeedle);
    // The 50 units become 25 pixels at half size, which puts the needle's left edge at x 29 and
    // leaves column 28 empty.
    EXPECT_EQ(canvasPixel(zoomed, 4 + 24, 12).a, 0);
    // The spinner at 7.5 s plays at 1.5 s of its 6-second cycle: 15 units down, 7.5 pixels
    // (row 63 half covered).
    EXPECT_EQ(canvasPixel(zoomed, 76, 56 + 8), kRet);
    // The rows tested, 64 and 62, lie on either side of the half covered row 63, whose blended
    // value would equal neither expectation.
    EXPECT_EQ(canvasPixel(zoomed, 76, 56 + 6).a, 0);
}

TEST_F(ScannerOverlay, ScanMeterAboveTheReticleWhileScanning) {
    runtime::ScannerReticlePose reticle;
    reticle.scanning = true;
    reticle.scanMeter = 0.5f;
    const Canvas canvas = draw(reticle, {}, {});
    // At (112.5, 32.5), 8 x 8.
    EXPECT_EQ(canvasPixel(canvas, 113, 33), kMeter);
    // A square of 8 pixels from (112.5, 32.5) fully covers only x 113 to 119 and y 33 to 39, so
    // the opposite corners of that inner area are tested.
    EXPECT_EQ(canvasPixel(canvas, 119, 39), kMeter);
    EXPECT_EQ(canvasPixel(canvas, 111, 31).a, 0);
    // Moving by (50, -20) from (200, 120) takes the reticle from (75, 56) to (125, 36) and the
    // meter from 112.5 to 162.5 across. The meter follows the reticle, and the position is not
    // halved.
    reticle.position = {250, 100};
    const Canvas moved = draw(reticle, {}, {});
    EXPECT_EQ(canvasPixel(moved, 125, 36), kRet);
    EXPECT_EQ(canvasPixel(moved, 163, 13), kMeter);
}

TEST_F(ScannerOverlay, MarkersDrawRingsAndCentresOnlyWhenVisibleAndOpaque) {
    runtime::ScannerMarkerPose marker;
    marker.visible = true;
    marker.x = 300;
    marker.y = 180;
    marker.alpha = 1.0f;
    marker.hasRings = true;
    marker.ringShown = {true, false, false};
    const Canvas both = draw({}, {marker}, {});
    // The dot starts 8 pixels up and left of the marker and ends before (300, 180), so that pixel
    // shows whether the ring was drawn.
    EXPECT_EQ(canvasPixel(both, 300 - 8, 180 - 8), kDot);
    EXPECT_EQ(canvasPixel(both, 300, 180), kRing);  // ring 0 at its start, fully opaque

    marker.hasRings = false;
    const Canvas centreOnly = draw({}, {marker}, {});
    EXPECT_EQ(canvasPixel(centreOnly, 292, 172), kDot);
    EXPECT_EQ(canvasPixel(centreOnly, 300, 180).a, 0);

    const Canvas empty = draw({}, {}, {});
    // Each pose fails one condition: the first is visible with alpha 0, the second is opaque and
    // has rings but is not visible. Comparing the whole canvas with one drawn without markers
    // catches a stray pixel anywhere.
    for (const auto& hidden : {[] {
                                   runtime::ScannerMarkerPose m;
                                   m.visible = true;
                                   m.x = 300;
                                   m.y = 180;
                                   return m;  // alpha 0
                               }(),
                               [] {
                                   runtime::ScannerMarkerPose m;
                                   m.alpha = 1;
                                   m.x = 300;
                                   m.y = 180;
                                   m.hasRings = true;
                                   m.ringShown = {true, true, true};
                                   return m;  // not visible
                               }()}) {
        EXPECT_EQ(draw({}, {hidden}, {}).pixels, empty.pixels);
    }
}

TEST_F(ScannerOverlay, InformationPanelWithTheTablesIcon) {
    runtime::ScannerInfoPose info;
    info.side = 1;
    info.fade = 1.0f;
    info.time = 0.7f;
    info.icon = 1;
    info.offsetX = 10;
    info.offsetY = 20;
    const Canvas top = draw({}, {}, info);
    // "info_top" at (200, 40): (100 - 56 + 10, 20 - 8 + 20) = (54, 32).
    EXPECT_EQ(canvasPixel(top, 54, 32), kBox);
    // The parts stand side by side: the box is 16 wide at half size and the i is 8, so the icon
    // from the table starts at 24.
    EXPECT_EQ(canvasPixel(top, 54 + 16, 32), kI);
    EXPECT_EQ(canvasPixel(top, 54 + 24, 32), kLamp);

    // Side 7 is placed at the bottom just like side 2, and the upper place must then stay empty.
    for (int side : {2, 7}) {
        info.side = side;
        const Canvas lower = draw({}, {}, info);
        // "info_bot" at (200, 400): (54, 212).
        EXPECT_EQ(canvasPixel(lower, 54, 212), kBox) << side;
        EXPECT_EQ(canvasPixel(lower, 54, 32).a, 0) << side;
    }
}

TEST_F(ScannerOverlay, ARowBeyondTheTableDrawsThePanelWithoutItsIcon) {
    runtime::ScannerInfoPose info;
    info.side = 1;
    info.fade = 1.0f;
    // The table has rows 0 and 1, so 2 is the first row past its end and -1 lies before its start.
    // Without offsets the panel is at (100 - 56, 20 - 8) = (44, 12).
    for (int row : {2, 1000, -1}) {
        info.icon = row;
        Canvas canvas = blankCanvas();
        // The panel's own icon picture is missing: drawing it would throw too.
        ASSERT_NO_THROW(drawScannerOverlay(canvas, *resources, {}, 0.0f, {}, info)) << row;
        EXPECT_EQ(canvasPixel(canvas, 44, 12), kBox) << row;
        EXPECT_EQ(canvasPixel(canvas, 44 + 16, 12), kI) << row;
        EXPECT_EQ(canvasPixel(canvas, 44 + 24, 12).a, 0) << row;
    }
}

TEST_F(ScannerOverlay, PanelWithoutItsFrameElementIsNotDrawn) {
    testsupport::UiArchive other;
    // Binds a copy, because the layout is changed before it is written.
    for (auto [path, layout] : testsupport::scannerLayouts()) {
        // Removes the fifth child by position, so reordering the children in scannerLayouts would
        // take out a different element.
        if (path.ends_with("drc_scanner.bxaml")) layout.root.children.erase(layout.root.children.begin() + 4);
        other.add(path, testsupport::layoutFile(layout));
    }
    // None of the panel's pictures are supplied, so an attempt to draw it would ask for a missing
    // picture and throw.
    other.add("sprites/blend/drc_scanner/corner.bpng", pictureFile(solidPicture(16, 16, kCorner)))
        .add("sprites/blend/drc_scanner/needle.bpng", pictureFile(solidPicture(16, 16, kNeedle)))
        .add("sprites/blend/drc_scanner/ret.bpng", pictureFile(solidPicture(32, 32, kRet)));
    Resources r(other.open());
    runtime::ScannerInfoPose info;
    info.side = 1;
    info.fade = 1.0f;
    Canvas canvas = blankCanvas();
    ASSERT_NO_THROW(drawScannerOverlay(canvas, r, {}, 0.0f, {}, info));
    EXPECT_EQ(canvasPixel(canvas, 44, 12).a, 0);
}

}  // namespace
}  // namespace vorel::frontend
