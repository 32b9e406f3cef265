/*
 * Draws the scanner view in layers, back to front: the frame with its zoom meter, the target
 * markers, the reticle, the scan meter and the information panel. The poses passed in carry all
 * changing values; nothing is kept here between calls except what `Resources` caches. Each layer
 * fills a new `LayoutScene` with its storyboard, time and opacity and hands it to `drawLayout` at
 * half scale. The panel comes last because the function returns early when there is none to show.
 */
#include "frontend/scanner_overlay.hpp"

#include "assets/path_name_hash.hpp"
#include "frontend/layout_draw.hpp"
#include "frontend/layout_geometry.hpp"
#include "frontend/storyboard.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace vorel::frontend {
namespace {

constexpr const char* kFrame = "sprites/blend/drc_scanner/drc_scanner.bxaml";
constexpr const char* kZoomMeter = "sprites/blend/drc_scanner/zoom_meter.bxaml";
constexpr const char* kPulse = "sprites/blend/drc_scanner/soundpulse.bxaml";
constexpr const char* kCentre = "sprites/blend/drc_scanner/soundcentre.bxaml";
constexpr const char* kReticle = "sprites/blend/drc_scanner/reticule_audio.bxaml";
constexpr const char* kScanMeter = "sprites/blend/drc_scanner/scanmeter.bxaml";
constexpr const char* kInfoTop = "sprites/blend/drc_scanner/info_top.bxaml";
constexpr const char* kInfoBottom = "sprites/blend/drc_scanner/info_bot.bxaml";
constexpr const char* kPictures = "sprites/blend/drc_scanner/images/";
constexpr const char* kPoi = "tables/tablespoi.bxls";
constexpr float kScale = 0.5f;

// A storyboard's length here: a repeat count below 1 counts as 1.
float boardLength(Resources& resources, const std::string& layoutPath, const std::string& storyboard) {
    return longestTrackPlayedAtLeastOnce(resources.layout(layoutPath), storyboard);
}

LayoutScene freshScene() {
    LayoutScene scene;
    scene.opacity = 1.0f;
    scene.transformsReplace = true;
    return scene;
}

// The target's icon picture named by the points-of-interest table, as an archive path.
std::string iconPath(Resources& resources, std::uint32_t row) {
    // Column 1 of the first sheet holds the picture name. `tableText` throws for a row outside the
    // table, so the caller checks the row first.
    std::string path = assets::lowerAscii(resources.tableText(kPoi, 0, row, 1));
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) path.replace(path.size() - 4, 4, ".bpng");
    return path;
}

}  // namespace

void drawScannerOverlay(Canvas& canvas, Resources& resources, const runtime::ScannerReticlePose& reticle,
                        float seconds, const std::vector<runtime::ScannerMarkerPose>& markers,
                        const runtime::ScannerInfoPose& info) {
    // The offset goes negative on a canvas smaller than the 512 by 256 drawing: a width of 400
    // gives -56, so the frame overhangs equally on both sides.
    const float baseX = (static_cast<float>(canvas.width) - 512.0f) * 0.5f;
    const float baseY = (static_cast<float>(canvas.height) - 256.0f) * 0.5f;

    LayoutScene frame = freshScene();
    // The information panels and the reticle are drawn further down from their own layouts, so the
    // frame's elements of those names stay hidden.
    frame.hidden = {"Physical", "Sonar", "info_top", "info_bot", "Signal_Meter", "Reticule_Audio"};
    frame.childStoryboards["Zoom_Meter"] = "Zoom";
    // The pose gives a share of the storyboard, which the length turns into seconds: 0.25 of a
    // 2-second board is 0.5.
    frame.childTimes["Zoom_Meter"] = reticle.zoom * boardLength(resources, kZoomMeter, "Zoom");
    drawLayout(canvas, resources, kFrame, frame, baseX, baseY, kScale);

    for (const runtime::ScannerMarkerPose& marker : markers) {
        // Written as a negation so that a NaN opacity is skipped too.
        if (!marker.visible || !(marker.alpha > 0.0f)) continue;
        if (marker.hasRings) {
            for (std::size_t j = 0; j < 3; ++j) {
                if (!marker.ringShown[j]) continue;
                LayoutScene ring = freshScene();
                ring.opacity = marker.alpha;
                ring.storyboard = "Pulse";
                // Ring and pulse times go in as they are, without scaling by a storyboard length.
                ring.time = marker.rings[j];
                // Marker positions are not shifted by `baseX` and `baseY`, so they must already be
                // canvas pixels. Subtracting 64, or 8 for the centre below, moves from the
                // marker's point to the layout's top-left corner.
                drawLayout(canvas, resources, kPulse, ring, marker.x - 64.0f, marker.y - 64.0f, kScale);
            }
        }
        LayoutScene centre = freshScene();
        centre.opacity = marker.alpha;
        centre.storyboard = "Pulsing";
        centre.time = marker.pulse;
        drawLayout(canvas, resources, kCentre, centre, marker.x - 8.0f, marker.y - 8.0f, kScale);
    }

    LayoutScene sight = freshScene();
    sight.storyboard = reticle.lockAnimation;
    sight.time = reticle.lockTime * boardLength(resources, kReticle, reticle.lockAnimation);
    // The focus animation plays on top of the lock animation; an empty name means there is none,
    // and no length is looked up for it.
    if (!reticle.focusAnimation.empty()) {
        sight.playing.push_back(
            {reticle.focusAnimation, reticle.focusTime * boardLength(resources, kReticle, reticle.focusAnimation)});
    }
    // The spinner runs a 6-second cycle on the level clock.
    sight.playing.push_back({"Reticule_Spinner", std::fmod(seconds, 6.0f)});
    // Unlike the markers, the reticle moves with the frame. On a 400 by 240 canvas the bases are
    // -56 and -8, so position (200, 120) gives the corner (75, 56).
    const float rx = reticle.position[0] - 200.0f + baseX + 131.0f;
    const float ry = reticle.position[1] - 120.0f + baseY + 64.0f;
    drawLayout(canvas, resources, kReticle, sight, rx, ry, kScale);

    if (reticle.scanning) {
        LayoutScene meter = freshScene();
        meter.storyboard = "Scanning";
        meter.time = reticle.scanMeter * boardLength(resources, kScanMeter, "Scanning");
        // Placed relative to the reticle's corner, so the meter follows it.
        drawLayout(canvas, resources, kScanMeter, meter, rx + 37.5f, ry - 23.5f, kScale);
    }

    // Side 0 means no panel, 1 the top one, and other values the bottom one.
    if (info.side == 0) return;
    const std::string name = info.side == 1 ? "info_top" : "info_bot";
    // The frame's layout still supplies the panel's place, although the element is hidden when the
    // frame is drawn. Without that element no panel appears.
    const assets::UiElement* place = findLayoutElement(resources.layout(kFrame).root, name);
    if (place == nullptr) return;
    LayoutScene panel = freshScene();
    panel.opacity = info.fade;
    panel.storyboard = info.closing ? "InfoOff" : "InfoOn";
    panel.time = info.time;
    // Element names inside the panel share its prefix, as in "info_top_box", so one piece of code
    // fills both layouts.
    panel.pictures[name + "_box"] = std::string(kPictures) + "info_box_green.bpng";
    panel.pictures[name + "_i"] = std::string(kPictures) + "info_i_green.bpng";
    // A row the table does not have shows the panel without an icon rather than failing the
    // whole frame (and with it the level).
    if (info.icon >= 0 && static_cast<std::uint32_t>(info.icon) < resources.tableRows(kPoi, 0)) {
        panel.pictures[name + "_object_icon"] = iconPath(resources, static_cast<std::uint32_t>(info.icon));
    } else {
        panel.hidden.insert(name + "_object_icon");
    }
    drawLayout(canvas, resources, info.side == 1 ? kInfoTop : kInfoBottom, panel,
               place->x * kScale + baseX + info.offsetX, place->y * kScale + baseY + info.offsetY, kScale);
}

}  // namespace vorel::frontend
