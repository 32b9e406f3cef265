#pragma once

#include "frontend/canvas.hpp"
#include "frontend/hud.hpp"
#include "qol/bottom_screen.hpp"
#include "render/hud_overlay.hpp"
#include "render/window.hpp"

namespace qol {

// With the widened view, draws each HUD part on its own at its corner of the view: the top
// canvas serves as scratch (cleared, that one part drawn, composited into the part's
// rectangle) and is left transparent. False, with nothing drawn, when the caller must draw the
// whole HUD into the top canvas as usual. Needs the overlay's GL context current.
bool drawHudParts(vorel::frontend::Hud& hud, vorel::frontend::Canvas& topCanvas, vorel::render::HudOverlay& overlay,
                  double time, int windowW, int windowH, const vorel::render::PixelRect& top, CameraKind kind);

}  // namespace qol
