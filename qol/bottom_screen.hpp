#pragma once

#include "qol/settings.hpp"
#include "render/view_region.hpp"
#include "render/window.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace qol {

// The camera situation of a frame; only the follow camera widens.
enum class CameraKind : std::int32_t { Follow = 0, Cutscene = 1, Director = 2, Scan = 3, Movie = 4 };

// With the bottom screen hidden: the letterboxed top screen and an empty bottom rectangle,
// both with y up from the window's bottom. Otherwise all zero, and the caller stacks.
struct HiddenScreens {
    vorel::render::PixelRect top;
    vorel::render::PixelRect bottom;
    bool hidden = false;
};

struct ViewBox {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool operator==(const ViewBox&) const = default;
};

// The view inside an area (y down from the area's top) and the view's aspect terms.
struct ViewLayout {
    ViewBox view;
    int aspectWidth = 0;
    int aspectHeight = 0;
};

enum class Corner : std::int32_t { TopLeft = 0, TopRight = 1, BottomLeft = 2 };

struct HudAnchor {
    Corner corner = Corner::TopLeft;
    double originX = 0;
    double originY = 0;
    double scale = 1;
};

// The HUD pieces placed separately at the corners of the widened view.
enum class HudPart : std::int32_t { Hearts = 0, Portrait = 1, Studs = 2, SuperBricks = 3, CameraLock = 4 };

struct HudPartDraw {
    HudPart part = HudPart::Hearts;
    std::uint8_t hudPart = 0;  // the HUD's own part number
    vorel::render::PixelRect rect;
};

// States in which the bottom screen shows more than the plain map; any one hides the round
// minimap.
struct MinimapPanels {
    bool scannerOverlay = false;
    bool scriptDialog = false;
    bool dialogueBox = false;
    bool sceneChange = false;
    bool fastTravelList = false;
    bool cutsceneMovie = false;
};

struct MinimapPlacement {
    int size = 0;
    vorel::render::PixelRect rect;  // the whole 400x240 minimap image, y up
    bool shown = false;
};

bool bottomScreenHidden(const Settings& settings);
bool minimapOn(const Settings& settings);

vorel::render::PixelRect hiddenTopArea(int w, int h);
HiddenScreens hiddenScreensFor(const Settings& settings, int windowW, int windowH, int viewW, int viewH);
HiddenScreens hiddenScreens(int windowW, int windowH, int viewW, int viewH);

CameraKind cameraKindFor(bool cutsceneCamera, bool directorCamera, bool scanning, bool moviePlaying);
bool cameraWidens(CameraKind kind);
vorel::render::ViewRegion topViewRegion(int windowW, int windowH, const vorel::render::PixelRect& top,
                                        CameraKind kind);
vorel::render::ViewRegion widenedViewRegion(const vorel::render::PixelRect& area);

// The view of an area between 5:3 and 16:9: narrower areas get bars above and below, wider
// ones at the sides. Throws std::invalid_argument for an empty area or one that leaves no view.
ViewLayout layoutInArea(int w, int h);
// The same over the whole window, which must be at least 400x240.
ViewLayout computeViewLayout(int windowW, int windowH);
HudAnchor hudAnchor(const ViewLayout& layout, Corner corner);
// Where a point of the 400x240 top screen lands with that screen's corner on the anchor.
std::pair<double, double> hudPosition(const HudAnchor& anchor, double x, double y);

vorel::render::PixelRect hudPartRect(HudPart part, int windowW, const vorel::render::PixelRect& top,
                                     CameraKind kind);
std::vector<HudPartDraw> hudPartDraws(int windowW, const vorel::render::PixelRect& top, CameraKind kind);

MinimapPlacement minimapPlacement(int windowW, int windowH);

}  // namespace qol
