#pragma once

#include "frontend/canvas.hpp"
#include "qol/bottom_screen.hpp"
#include "render/hud_overlay.hpp"

namespace qol {

// Cuts a disc of radius 120 around the bottom screen's centre, with a one-pixel soft edge, into
// the centre of `out`, which is cleared to transparent first.
void roundMinimapCanvas(const vorel::frontend::Canvas& bottom, vorel::frontend::Canvas& out);

// With the widened view and none of the panels showing, draws the round minimap at the top
// right of the view; false when it drew nothing. Needs the overlay's GL context current.
bool drawRoundMinimap(const vorel::frontend::Canvas& bottom, vorel::render::HudOverlay& overlay,
                      const MinimapPanels& panels, int windowW, int windowH);

}  // namespace qol
