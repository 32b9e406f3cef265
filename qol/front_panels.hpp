#pragma once

#include "frontend/screen.hpp"
#include "qol/settings.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qol {

// Window pixels, y down from the top left.
struct Box {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
};

// Where the 320x240 bottom page lies and how many window pixels one page pixel takes.
struct PageRect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    float scale = 0;
};

// With the bottom screen hidden, the front end shows the top image letterboxed and the bottom
// page as a panel over it.
struct FrontPanels {
    Box top;
    PageRect page;  // all zero when no panel is shown
    bool shown = false;
};

// A clickable place on the page: a page button (codes 1 A, 2 B, 3 Y; 0 none) or an item.
struct ClickTarget {
    Box box;  // page pixels
    bool isItem = false;
    std::uint64_t index = 0;
    int button = 0;
};

struct ClickAction {
    std::optional<std::uint64_t> item;
    int button = 0;

    bool empty() const { return !item && button == 0; }
    bool operator==(const ClickAction&) const = default;
};

// One queued click: a later one replaces an earlier one not yet taken.
class FrontClickQueue {
public:
    // An empty action is ignored (false); any other replaces the slot's content.
    bool add(const ClickAction& action);
    ClickAction take();

private:
    ClickAction slot_;
};

// Where the loading screen's spinning save icon goes on the page, in page pixels.
struct SpinnerSpot {
    float x = 0;
    float y = 0;
    float size = 0;
    bool shown = false;
};

FrontPanels frontPanelsFor(const Settings& settings, int W, int H, int topW, int topH);
FrontPanels frontPanels(int W, int H, int topW, int topH);
// No page while a movie plays.
FrontPanels frontMoviePanelsFor(const Settings& settings, bool moviePlaying, int W, int H, int topW, int topH);
// True while the front end swallows updates after a screen change and on the screens that are
// only a picture (logos, the two movies, the end): those show no page panel.
bool frontPageView(vorel::frontend::Screen screen, bool skipping);
// The panels without the page on page-view screens and while skipping.
FrontPanels frontPagePanelsFor(const Settings& settings, vorel::frontend::Screen screen, bool skipping, int W, int H,
                               int topW, int topH);
// The spinner on the loading page when the bottom screen is hidden and no updates are swallowed.
SpinnerSpot loadingSpinnerFor(const Settings& settings, vorel::frontend::Screen screen, bool skipping);
// The page fitted into W x H whatever the settings; all zero for an empty area.
PageRect menuPageRect(int W, int H);
// The window point in page pixels when it lies on the page.
std::optional<std::pair<float, float>> pagePoint(const PageRect& page, float x, float y);
bool contains(const Box& box, float x, float y);
// Scales the colour bytes of each RGBA pixel by the factor clamped to 0..1; alpha stays.
void darken(unsigned char* rgba, std::size_t pixels, float factor);

// The first target of positive size under the page point decides: an item gives its index
// with button A; a button its code; a button without a code is passed over.
ClickAction classifyClick(const std::vector<ClickTarget>& targets, float u, float v);
ClickAction panelClick(const PageRect& page, const std::vector<ClickTarget>& targets, float x, float y);

}  // namespace qol
