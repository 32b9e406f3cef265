#include "qol/draw/round_minimap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qol {

namespace {

constexpr float kRadius = 120.0f;
// Pixels closer than this to the centre are fully covered (the soft edge starts at 119.5).
constexpr float kInner = 119.0f;

bool anyPanel(const MinimapPanels& p) {
    return p.scannerOverlay || p.scriptDialog || p.dialogueBox || p.sceneChange || p.fastTravelList ||
           p.cutsceneMovie;
}

}  // namespace

void roundMinimapCanvas(const vorel::frontend::Canvas& bottom, vorel::frontend::Canvas& out) {
    out.clearTransparent();
    const int rows = std::min(out.height, bottom.height);
    const float halfW = static_cast<float>(out.width) * 0.5f;
    const float halfH = static_cast<float>(out.height) * 0.5f;
    const int shift = 160 - out.width / 2;
    // Only columns within the soft edge can be covered; the margin keeps the per-pixel test
    // below the one that decides.
    const float reach = kRadius + 2.0f;
    for (int i = 0; i < rows; ++i) {
        const float dy = static_cast<float>(i) + 0.5f - halfH;
        if (std::abs(dy) > reach) continue;
        const float span = std::sqrt(reach * reach - dy * dy);
        const int first = std::max({0, static_cast<int>(std::floor(halfW - span - 0.5f)), -shift});
        const int last = std::min({out.width - 1, static_cast<int>(std::ceil(halfW + span - 0.5f)),
                                   bottom.width - 1 - shift});
        const std::uint8_t* src = bottom.pixels.data() + static_cast<std::size_t>(i) * bottom.width * 4;
        std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(i) * out.width * 4;
        const auto edgePixel = [&](int j) {
            const float dx = static_cast<float>(j) + 0.5f - halfW;
            const float coverage = std::clamp(kRadius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            if (!(coverage > 0.0f)) return;
            const std::uint8_t* s = src + static_cast<std::size_t>(j + shift) * 4;
            std::uint8_t* d = dst + static_cast<std::size_t>(j) * 4;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = static_cast<std::uint8_t>(std::lroundf(coverage * static_cast<float>(s[3])));
        };
        // Well inside the disc the coverage is exactly 1, so those pixels are copied as they
        // are; the per-pixel formula runs only on the ring near the edge.
        int innerFirst = last + 1;
        int innerLast = last;
        const float inner = kInner * kInner - dy * dy;
        if (inner > 0.0f) {
            const float innerSpan = std::sqrt(inner);
            innerFirst = std::max(first, static_cast<int>(std::ceil(halfW - innerSpan - 0.5f)) + 1);
            innerLast = std::min(last, static_cast<int>(std::floor(halfW + innerSpan - 0.5f)) - 1);
            if (innerFirst > innerLast) {
                innerFirst = last + 1;
                innerLast = last;
            }
        }
        for (int j = first; j < innerFirst; ++j) edgePixel(j);
        if (innerFirst <= innerLast) {
            std::memcpy(dst + static_cast<std::size_t>(innerFirst) * 4,
                        src + static_cast<std::size_t>(innerFirst + shift) * 4,
                        static_cast<std::size_t>(innerLast - innerFirst + 1) * 4);
        }
        for (int j = innerLast + 1; j <= last; ++j) edgePixel(j);
    }
}

bool drawRoundMinimap(const vorel::frontend::Canvas& bottom, vorel::render::HudOverlay& overlay,
                      const MinimapPanels& panels, int windowW, int windowH) {
    if (!minimapOn(activeSettings()) || anyPanel(panels)) return false;
    const MinimapPlacement placement = minimapPlacement(windowW, windowH);
    if (!placement.shown) return false;
    // One image for the process, rebuilt in place every frame it is shown.
    static vorel::frontend::Canvas canvas(400, 240);
    roundMinimapCanvas(bottom, canvas);
    overlay.drawTop(vorel::render::Pixels{canvas.width, canvas.height, canvas.pixels.data()}, placement.rect, windowW,
                    windowH, true);
    return true;
}

}  // namespace qol
