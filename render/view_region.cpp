/*
 * Pairs a window rectangle with the aspect of the 3D view drawn in it, and prepares the window for
 * that drawing. The aspect is kept apart from the rectangle's own shape, so the two may differ.
 */
#include "render/view_region.hpp"

#include <stdexcept>

namespace vorel::render {

ViewRegion originalViewRegion(const PixelRect& rect) {
    return ViewRegion{rect, 400, 240};
}

ViewRegion makeViewRegion(const PixelRect& rect, int aspectWidth, int aspectHeight) {
    if (rect.width < 1 || rect.height < 1) {
        throw std::invalid_argument("view region: rectangle size must be positive");
    }
    if (aspectWidth < 1 || aspectHeight < 1) {
        throw std::invalid_argument("view region: aspect terms must be positive");
    }
    return ViewRegion{rect, aspectWidth, aspectHeight};
}

// For 400:240 this gives about 1.667. The division is in floats, as integers would give 1.
float viewAspect(const ViewRegion& region) {
    return static_cast<float>(region.aspectWidth) / static_cast<float>(region.aspectHeight);
}

void beginViewRegion(int windowWidth, int windowHeight, const ViewRegion& region,
                     const ClearColour& colour) {
    // glClear obeys the scissor box but not the viewport, so the test must be off for the black
    // clear and on, with its box set, before the coloured one.
    setScissorTest(false);
    setViewport(PixelRect{0, 0, windowWidth, windowHeight});
    clearWindow(ClearColour{0, 0, 0, 1}, true);
    setScissorTest(true);
    setScissorBox(region.rect);
    setViewport(region.rect);
    clearWindow(colour, true);
}

}  // namespace vorel::render
