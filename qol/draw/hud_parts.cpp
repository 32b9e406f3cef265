#include "qol/draw/hud_parts.hpp"

#include <vector>

namespace qol {

bool drawHudParts(vorel::frontend::Hud& hud, vorel::frontend::Canvas& topCanvas, vorel::render::HudOverlay& overlay,
                  double time, int windowW, int windowH, const vorel::render::PixelRect& top, CameraKind kind) {
    const std::vector<HudPartDraw> rows = hudPartDraws(windowW, top, kind);
    if (rows.empty()) return false;
    const vorel::render::Pixels pixels{topCanvas.width, topCanvas.height, topCanvas.pixels.data()};
    for (const HudPartDraw& row : rows) {
        topCanvas.clearTransparent();
        hud.draw(topCanvas, time, static_cast<vorel::frontend::HudPartSet>(1u << row.hudPart));
        overlay.drawTop(pixels, row.rect, windowW, windowH, true);
    }
    // The caller goes on drawing over the top canvas; none of the parts may show twice.
    topCanvas.clearTransparent();
    return true;
}

}  // namespace qol
