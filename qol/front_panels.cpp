/*
 * Works out where the top picture and the 320x240 page lie in a window, and turns window clicks
 * into page actions. frontPanelsFor builds the basic layout; the movie and page variants take it
 * and blank the page. panelClick maps a point through pagePoint and hands the result to
 * classifyClick, so layout and clicks must use the same PageRect. FrontClickQueue holds one action
 * until it is taken.
 */
#include "qol/front_panels.hpp"

#include "qol/bottom_screen.hpp"

#include <algorithm>
#include <cmath>

namespace qol {

namespace {

PageRect fittedPage(float W, float H) {
    // The tighter side sets the scale and the other gets equal margins: 800 by 480 gives min(2,
    // 2.5) = 2, a 640 by 480 page at x 80.
    const float s = std::min(H / 240.0f, W / 320.0f);
    return PageRect{(W - 320.0f * s) * 0.5f, (H - 240.0f * s) * 0.5f, 320.0f * s, 240.0f * s, s};
}

}  // namespace

bool FrontClickQueue::add(const ClickAction& action) {
    if (action.empty()) return false;
    slot_ = action;
    return true;
}

ClickAction FrontClickQueue::take() {
    const ClickAction action = slot_;
    // Emptying the slot hands each click out once; another take before the next add returns an
    // empty action.
    slot_ = ClickAction{};
    return action;
}

FrontPanels frontPanelsFor(const Settings& settings, int W, int H, int topW, int topH) {
    if (!bottomScreenHidden(settings) || W < 1 || H < 1 || topW < 1 || topH < 1) return {};
    const float fw = static_cast<float>(W);
    const float fh = static_cast<float>(H);
    const float tw = static_cast<float>(topW);
    const float th = static_cast<float>(topH);
    FrontPanels out;
    out.shown = true;
    out.page = fittedPage(fw, fh);
    const float t = std::min(fh / th, fw / tw);
    out.top = Box{(fw - tw * t) * 0.5f, (fh - th * t) * 0.5f, tw * t, th * t};
    return out;
}

FrontPanels frontPanels(int W, int H, int topW, int topH) {
    return frontPanelsFor(activeSettings(), W, H, topW, topH);
}

FrontPanels frontMoviePanelsFor(const Settings& settings, bool moviePlaying, int W, int H, int topW, int topH) {
    FrontPanels out = frontPanelsFor(settings, W, H, topW, topH);
    // The zero scale also makes pagePoint reject every point, so a blanked page takes no clicks.
    // The top box and shown stay as they were.
    if (moviePlaying) out.page = PageRect{};
    return out;
}

bool frontPageView(vorel::frontend::Screen screen, bool skipping) {
    // Logos, quimbel, intro and done, as bits over the screen number.
    constexpr unsigned kPageViewScreens = 0xA06;
    const auto n = static_cast<unsigned>(screen);
    // Bits 1, 2, 9 and 11 are set: for screen 9 the shift leaves 5, whose low bit is 1. The bound
    // comes first because shifting by the type's width or more is undefined.
    return skipping || (n < 12 && ((kPageViewScreens >> n) & 1u) != 0);
}

FrontPanels frontPagePanelsFor(const Settings& settings, vorel::frontend::Screen screen, bool skipping, int W, int H,
                               int topW, int topH) {
    FrontPanels out = frontPanelsFor(settings, W, H, topW, topH);
    if (frontPageView(screen, skipping)) out.page = PageRect{};
    return out;
}

SpinnerSpot loadingSpinnerFor(const Settings& settings, vorel::frontend::Screen screen, bool skipping) {
    if (!bottomScreenHidden(settings) || screen != vorel::frontend::Screen::Loading || skipping) return {};
    // In page pixels the icon ends at 296 across and 226 down, inside the page.
    return SpinnerSpot{268, 198, 28, true};
}

PageRect menuPageRect(int W, int H) {
    if (W < 1 || H < 1) return {};
    return fittedPage(static_cast<float>(W), static_cast<float>(H));
}

std::optional<std::pair<float, float>> pagePoint(const PageRect& page, float x, float y) {
    if (!(page.scale > 0.0f)) return std::nullopt;
    const float u = (x - page.x) / page.scale;
    const float v = (y - page.y) / page.scale;
    // Written as a negated range so that NaN coordinates fail too. With page.x 80 and scale 2,
    // window x 400 becomes u 160.
    if (!(u >= 0.0f && u < 320.0f && v >= 0.0f && v < 240.0f)) return std::nullopt;
    return std::make_pair(u, v);
}

bool contains(const Box& box, float x, float y) {
    // The right and lower edges are excluded, so boxes that share an edge do not both claim a
    // point on it.
    return box.w > 0.0f && box.h > 0.0f && box.x <= x && x < box.x + box.w && box.y <= y && y < box.y + box.h;
}

void darken(unsigned char* rgba, std::size_t pixels, float factor) {
    // A factor that is not a number changes nothing rather than reaching the byte conversion.
    if (std::isnan(factor)) return;
    const float f = std::clamp(factor, 0.0f, 1.0f);
    for (std::size_t i = 0; i < pixels; ++i) {
        unsigned char* p = rgba + i * 4;
        // The conversion drops the fraction: 255 at factor 0.5 becomes 127.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(static_cast<float>(p[c]) * f);
    }
}

ClickAction classifyClick(const std::vector<ClickTarget>& targets, float u, float v) {
    for (const ClickTarget& t : targets) {
        if (!contains(t.box, u, v)) continue;
        // List order is priority where boxes overlap, and an item's own button code is ignored.
        if (t.isItem) return ClickAction{t.index, 1};
        if (t.button != 0) return ClickAction{std::nullopt, t.button};
    }
    return ClickAction{};
}

ClickAction panelClick(const PageRect& page, const std::vector<ClickTarget>& targets, float x, float y) {
    const std::optional<std::pair<float, float>> p = pagePoint(page, x, y);
    if (!p) return ClickAction{};
    return classifyClick(targets, p->first, p->second);
}

}  // namespace qol
