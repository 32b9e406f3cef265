#pragma once

#include "render/window.hpp"

#include <cstdint>

namespace vorel::render {

// The part of the window the 3D view is drawn into, with the aspect of the view drawn there
// (400:240 for the handheld's top screen). Both terms and both sizes are positive.
struct ViewRegion {
    PixelRect rect;
    std::int32_t aspectWidth = 400;
    std::int32_t aspectHeight = 240;
};

// The rectangle with the top screen's aspect, 400:240.
ViewRegion originalViewRegion(const PixelRect& rect);

// Throws std::invalid_argument when the rectangle or an aspect term is not positive.
ViewRegion makeViewRegion(const PixelRect& rect, int aspectWidth, int aspectHeight);

float viewAspect(const ViewRegion& region);

// Clears the whole window to opaque black, then the region to the colour, and returns with
// the scissor test on and scissor box and viewport on the region.
void beginViewRegion(int windowWidth, int windowHeight, const ViewRegion& region,
                     const ClearColour& colour);

}  // namespace vorel::render
