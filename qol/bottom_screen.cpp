/*
 * Turns window and top-screen sizes into pixel rectangles for the widened view, the HUD pieces
 * placed around it and the minimap. With Feature::WidenedView off, or a camera other than follow,
 * the view and the HUD rectangles fall back to the top rectangle handed in. layoutInArea fits a
 * view into an area, hudAnchor takes a corner and a scale from that layout, and hudPosition maps
 * 400x240 screen points through the anchor. Layouts count y down from the top while the rectangles
 * count it up from the bottom, so the conversions flip y. No state is kept between calls.
 */
#include "qol/bottom_screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qol {

namespace {

std::string sizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

Corner cornerOf(HudPart part) {
    switch (part) {
    case HudPart::Studs:
    case HudPart::SuperBricks: return Corner::TopRight;
    case HudPart::CameraLock: return Corner::BottomLeft;
    default: return Corner::TopLeft;
    }
}

// The HUD numbers the portrait 0 and the hearts 1, the reverse of HudPart, so a plain cast would
// swap those two.
std::uint8_t hudPartOf(HudPart part) {
    switch (part) {
    case HudPart::Hearts: return 1;
    case HudPart::Portrait: return 0;
    case HudPart::Studs: return 2;
    case HudPart::SuperBricks: return 3;
    case HudPart::CameraLock: return 4;
    }
    return 0;
}

std::int32_t roundToInt(double v) { return static_cast<std::int32_t>(std::lround(v)); }

}  // namespace

bool bottomScreenHidden(const Settings& settings) { return settings.enabled(Feature::WidenedView); }

bool minimapOn(const Settings& settings) { return settings.enabled(Feature::WidenedView); }

vorel::render::PixelRect hiddenTopArea(int w, int h) {
    return vorel::render::PixelRect{0, 0, std::max(w, 0), std::max(h, 0)};
}

HiddenScreens hiddenScreensFor(const Settings& settings, int windowW, int windowH, int viewW, int viewH) {
    if (!bottomScreenHidden(settings) || windowW < 1 || windowH < 1 || viewW < 1 || viewH < 1) return {};
    const float fw = static_cast<float>(windowW);
    const float fh = static_cast<float>(windowH);
    const float vw = static_cast<float>(viewW);
    const float vh = static_cast<float>(viewH);
    // The smaller ratio is the largest scale at which the whole view still fits both ways.
    const float s = std::min(fh / vh, fw / vw);
    // Both edges are rounded and the size is their difference, so position and size cannot
    // disagree by a pixel. An 801x480 window with a 400x240 view has scale 2 and edges 0.5 and
    // 800.5, rounded to 1 and 801, which leaves a width of 800.
    const long x0 = std::lroundf((fw - vw * s) * 0.5f);
    const long x1 = std::lroundf(0.5f * (fw + vw * s));
    const long y0 = std::lroundf((fh - vh * s) * 0.5f);
    const long y1 = std::lroundf(0.5f * (fh + vh * s));
    HiddenScreens out;
    out.top = vorel::render::PixelRect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                        static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
    out.hidden = true;
    return out;
}

HiddenScreens hiddenScreens(int windowW, int windowH, int viewW, int viewH) {
    return hiddenScreensFor(activeSettings(), windowW, windowH, viewW, viewH);
}

CameraKind cameraKindFor(bool cutsceneCamera, bool directorCamera, bool scanning, bool moviePlaying) {
    // The order settles overlapping flags: a movie beats a cutscene, then scanning, then the
    // director camera. Follow, the one kind that widens, needs all four to be false.
    if (moviePlaying) return CameraKind::Movie;
    if (cutsceneCamera) return CameraKind::Cutscene;
    if (scanning) return CameraKind::Scan;
    if (directorCamera) return CameraKind::Director;
    return CameraKind::Follow;
}

bool cameraWidens(CameraKind kind) { return kind == CameraKind::Follow; }

vorel::render::ViewRegion topViewRegion(int windowW, int windowH, const vorel::render::PixelRect& top,
                                        CameraKind kind) {
    const Settings& settings = activeSettings();
    // Only the top rectangle is tested for being empty. The window size must be positive too once
    // the view widens, because layoutInArea throws otherwise.
    if (!cameraWidens(kind) || !settings.enabled(Feature::WidenedView) || top.width < 1 || top.height < 1) {
        return vorel::render::originalViewRegion(top);
    }
    const vorel::render::PixelRect area = bottomScreenHidden(settings) ? hiddenTopArea(windowW, windowH)
                                                        : vorel::render::PixelRect{0, top.y, windowW, top.height};
    return widenedViewRegion(area);
}

vorel::render::ViewRegion widenedViewRegion(const vorel::render::PixelRect& area) {
    const ViewLayout layout = layoutInArea(area.width, area.height);
    // The layout's y runs down and the rectangle's runs up, so the distance below the view becomes
    // its y. In a 1000x1001 area at 0,0 the view is 600 high with 200 above it, which gives y =
    // 1001 - 200 - 600 = 201.
    const vorel::render::PixelRect rect{area.x + layout.view.x, area.y + area.height - layout.view.y - layout.view.h,
                                        layout.view.w, layout.view.h};
    return vorel::render::makeViewRegion(rect, layout.aspectWidth, layout.aspectHeight);
}

ViewLayout layoutInArea(int w, int h) {
    if (w < 1 || h < 1) {
        throw std::invalid_argument("view layout: area size must be positive, got " + sizeText(w, h));
    }
    // Cross-multiplying in 64 bits compares the aspect ratios exactly and cannot overflow as int
    // products could.
    const std::uint64_t uw = static_cast<std::uint64_t>(w);
    const std::uint64_t uh = static_cast<std::uint64_t>(h);
    ViewLayout out;
    if (3 * uw < 5 * uh) {
        // Rounded down: a 1000x1000 area gets a 1000x600 view with y = 200. A width of 1 comes out
        // as 0 and is refused below.
        const int vh = static_cast<int>(3 * uw / 5);
        if (vh == 0) throw std::invalid_argument("view layout: area " + sizeText(w, h) + " leaves no view");
        out.view = ViewBox{0, (h - vh) / 2, w, vh};
        out.aspectWidth = w;
        out.aspectHeight = vh;
    } else if (9 * uw > 16 * uh) {
        // A 2560x1080 area gets a view 1920 wide with x = 320. Since h is at least 1, this width
        // never becomes 0.
        const int vw = static_cast<int>(16 * uh / 9);
        out.view = ViewBox{(w - vw) / 2, 0, vw, h};
        out.aspectWidth = vw;
        out.aspectHeight = h;
    } else {
        out.view = ViewBox{0, 0, w, h};
        out.aspectWidth = w;
        out.aspectHeight = h;
    }
    return out;
}

ViewLayout computeViewLayout(int windowW, int windowH) {
    if (windowW < 1 || windowH < 1) {
        throw std::invalid_argument("view layout: window size must be positive, got " + sizeText(windowW, windowH));
    }
    if (windowW < minimumResolution.w || windowH < minimumResolution.h) {
        throw std::invalid_argument("view layout: window " + sizeText(windowW, windowH) +
                                    " is smaller than the minimum " + resolutionText(minimumResolution));
    }
    return layoutInArea(windowW, windowH);
}

HudAnchor hudAnchor(const ViewLayout& layout, Corner corner) {
    const ViewBox& v = layout.view;
    HudAnchor a;
    a.corner = corner;
    // The scale comes from the height alone, so a view wider than 5:3 leaves spare width between
    // pieces anchored left and right.
    a.scale = static_cast<double>(v.h) / 240.0;
    a.originX = v.x;
    a.originY = v.y;
    if (corner == Corner::TopRight) a.originX = static_cast<double>(v.x) + v.w;
    if (corner == Corner::BottomLeft) a.originY = static_cast<double>(v.y) + v.h;
    return a;
}

std::pair<double, double> hudPosition(const HudAnchor& anchor, double x, double y) {
    // Coordinates are taken relative to the anchored corner of the 400x240 screen. On a 1920x1080
    // view the scale is 4.5, so with a top right anchor x = 400 lands on 1920 and x = 0 on 120.
    if (anchor.corner == Corner::TopRight) x -= 400;
    if (anchor.corner == Corner::BottomLeft) y -= 240;
    return {anchor.originX + x * anchor.scale, anchor.originY + y * anchor.scale};
}

vorel::render::PixelRect hudPartRect(HudPart part, int windowW, const vorel::render::PixelRect& top, CameraKind kind) {
    if (!activeSettings().enabled(Feature::WidenedView) || !cameraWidens(kind) || top.width < 1 || top.height < 1) {
        return top;
    }
    const HudAnchor anchor = hudAnchor(layoutInArea(windowW, top.height), cornerOf(part));
    // The rectangle covers the whole 400x240 image, not just the piece, so mapping point 0,0 gives
    // its top left corner. For the studs at 1920x1080 that is x = 120 with a size of 1800x1080.
    const std::pair<double, double> p = hudPosition(anchor, 0, 0);
    const std::int32_t w = roundToInt(anchor.scale * 400);
    const std::int32_t h = roundToInt(anchor.scale * 240);
    return vorel::render::PixelRect{roundToInt(p.first), top.y + top.height - roundToInt(p.second) - h, w, h};
}

std::vector<HudPartDraw> hudPartDraws(int windowW, const vorel::render::PixelRect& top, CameraKind kind) {
    std::vector<HudPartDraw> out;
    if (!activeSettings().enabled(Feature::WidenedView)) return out;
    for (HudPart part : {HudPart::Hearts, HudPart::Portrait, HudPart::Studs, HudPart::SuperBricks,
                         HudPart::CameraLock}) {
        // While the setting is on, a camera that does not widen still yields all five parts, with
        // the top rectangle as their place.
        out.push_back(HudPartDraw{part, hudPartOf(part), hudPartRect(part, windowW, top, kind)});
    }
    return out;
}

MinimapPlacement minimapPlacement(int windowW, int windowH) {
    if (windowW < 1 || windowH < 1) return {};
    // The minimap is a fifth of the window height, and the lower limit of 1 keeps it from
    // vanishing in tiny windows.
    const int c = std::max(1, roundToInt(windowH / 5.0));
    const double s = c / 240.0;
    const std::int32_t d = roundToInt(400 * s);
    // The image starts 320 of its 400 units from the right edge, so its last 80 units lie outside
    // the window. At 1920x1080 the height is 216, the width 360 and x = 1920 - 288 = 1632.
    const std::int32_t e = roundToInt(320 * s);
    const std::pair<double, double> p =
        hudPosition(hudAnchor(layoutInArea(windowW, windowH), Corner::TopRight), 0, 66);
    const int room = windowH - c;
    // Only the y of the mapped point is used. At 1080 high it is 66 * 4.5 = 297, and the clamp
    // keeps the map's full height inside the window.
    const int g = room < 1 ? 0 : std::clamp(roundToInt(p.second), 0, room);
    MinimapPlacement out;
    out.size = c;
    out.rect = vorel::render::PixelRect{windowW - e, windowH - g - c, d, c};
    out.shown = true;
    return out;
}

}  // namespace qol
