#pragma once
// The glow pass: the finished picture of a region shrunk, blurred and a brightened copy of the
// blur added back over it; and the rules that decide whether it runs and how strongly.
#include "render/window.hpp"

#include <cstdint>
#include <memory>

namespace vorel::runtime {

struct GlowComposite {
    std::uint8_t colourByte = 0;
    std::uint8_t alphaByte = 0;
    bool halved = false;  // both strengths were halved because their sum exceeded 1
};

// True when forced or the strength is not 0 (NaN counts as not 0).
bool glowRuns(float strength, bool forced);

// Both strengths halved when a + b > 1, then each as round(255 x value) clamped to 0..255.
GlowComposite glowComposite(float a, float b);

// 4.5 - 1.5 * step texels.
float glowBlurOffsetTexels(int step);
// max(1.5 - 0.28 * step, 1).
float glowBlurWeight(int step);
// trunc(glowBlurWeight(step) * 128 + 0.5), held at 255.
std::uint8_t glowBlurWeightAlphaByte(int step);

}  // namespace vorel::runtime

namespace vorel::render {

struct GlowPassImpl;

// Makes its GL objects on the first apply; the GL context must be current for apply and, after
// that, for destruction.
class GlowPass {
public:
    GlowPass();
    ~GlowPass();
    GlowPass(const GlowPass&) = delete;
    GlowPass& operator=(const GlowPass&) = delete;

    // Blurs the region of the current read framebuffer and adds the glow to the current draw
    // framebuffer over the same region, restoring the GL state it changes. A region without
    // area does nothing at all.
    void apply(const PixelRect& region, const runtime::GlowComposite& composite);

private:
    std::unique_ptr<GlowPassImpl> impl_;
};

}  // namespace vorel::render
