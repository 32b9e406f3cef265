#pragma once

#include "qol/bottom_screen.hpp"
#include "qol/mouse_camera.hpp"
#include "render/window.hpp"

namespace game_hud {

// Where the two screens lie in the window (x from the left, y up from the bottom edge). An
// empty bottom rectangle means the bottom screen is not shown.
struct ScreenRects {
    vorel::render::PixelRect top;
    vorel::render::PixelRect bottom;
};

// The screens for a window size given the PC layer's hidden layout: its rectangles unchanged
// when it hides the bottom screen, else the 400x480 handheld block (the 400x240 top screen over
// the 320x240 bottom screen, centred under it) scaled uniformly and centred in the window.
ScreenRects placeScreens(int width, int height, const qol::HiddenScreens& hidden);

// placeScreens under the PC layer's active settings.
ScreenRects screensFor(int width, int height);

// The mouse camera's view of a window of this size (window coordinates): the bottom screen of
// screensFor with y measured down from the window's top edge.
qol::MouseScreen mouseScreenOf(int windowWidth, int windowHeight);

}  // namespace game_hud
