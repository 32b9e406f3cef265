/*
 * Checks the glow effect twice over: first its arithmetic as plain functions, then the GL pass
 * that applies it to a picture. The rule tests pin down when the glow runs, how two strengths
 * become bytes and a halving flag, and what a blur step uses. The GL tests hand the result of
 * glowComposite to GlowPass::apply, compare pixels with values worked out on the CPU, and compare
 * state snapshots to show that the pass puts GL state back.
 */
#include "render/glow.hpp"

#include "tests/render/scene_gl.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorel::runtime {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(GlowRules, RunsWhenForcedOrStrong) {
    struct Case {
        float strength;
        bool forced;
        bool runs;
    };
    // The rows follow strength != 0 || forced: NaN differs from zero and so runs, while -0.0f
    // equals zero and does not.
    const Case cases[] = {{0, false, false}, {0, true, true}, {0.6f, false, true}, {-0.1f, false, true},
                          {kNaN, false, true}, {-0.0f, false, false}};
    for (const Case& c : cases) EXPECT_EQ(glowRuns(c.strength, c.forced), c.runs) << c.strength << " " << c.forced;
}

TEST(GlowRules, CompositeHalvesOnlyAboveOne) {
    struct Case {
        float a, b;
        int colour, alpha;
        bool halved;
    };
    // The sum decides, taken before clamping: 0.6 + 1.4 = 2 is above 1, so both are halved to 0.3
    // and 0.7, giving 76.5 and 178.5, rounded to 77 and 179. A sum of exactly 1 is left alone. NaN
    // makes the comparison false and becomes byte 0.
    const Case cases[] = {
        {0.6f, 1.4f, 77, 179, true},  {0.3f, 0.2f, 77, 51, false}, {1, 0, 255, 0, false},
        {3, -1, 255, 0, true},        {-0.5f, 0.5f, 0, 128, false}, {kNaN, 0.25f, 0, 64, false},
        {0.5f, 0.500001f, 64, 64, true},
    };
    for (const Case& c : cases) {
        const GlowComposite g = glowComposite(c.a, c.b);
        EXPECT_EQ(g.colourByte, c.colour) << c.a << " " << c.b;
        EXPECT_EQ(g.alphaByte, c.alpha) << c.a << " " << c.b;
        EXPECT_EQ(g.halved, c.halved) << c.a << " " << c.b;
    }
}

TEST(GlowRules, BlurSteps) {
    struct Case {
        int step;
        float offset, weight;
        int alphaByte;
    };
    // The rows fit an offset of 4.5 - 1.5 * step and a weight of max(1.5 - 0.28 * step, 1), so
    // step 2 gives 0.94, raised to 1. The byte is weight * 128 held at 255: 1.22 * 128 = 156.16
    // becomes 156, and step -1000 reaches the ceiling.
    const Case cases[] = {{0, 4.5f, 1.5f, 192}, {1, 3.0f, 1.22f, 156}, {2, 1.5f, 1.0f, 128}, {5, -3.0f, 1.0f, 128},
                          {-1000, 1504.5f, 281.5f, 255}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(glowBlurOffsetTexels(c.step), c.offset) << c.step;
        EXPECT_NEAR(glowBlurWeight(c.step), c.weight, 1e-4) << c.step;
        EXPECT_EQ(glowBlurWeightAlphaByte(c.step), c.alphaByte) << c.step;
    }
}

}  // namespace
}  // namespace vorel::runtime

namespace vorel::render {
namespace {

using namespace vorel::testsupport;

struct StateSnapshot {
    std::array<GLint, 4> viewport{};
    GLint program = 0, blendSource = 0, blendDestination = 0, drawFramebuffer = 0, readFramebuffer = 0;
    bool scissor = false, blend = false, depth = false, cull = false;

    static StateSnapshot take() {
        StateSnapshot s;
        glGetIntegerv(GL_VIEWPORT, s.viewport.data());
        glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
        glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSource);
        glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDestination);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
        s.scissor = glIsEnabled(GL_SCISSOR_TEST);
        s.blend = glIsEnabled(GL_BLEND);
        s.depth = glIsEnabled(GL_DEPTH_TEST);
        s.cull = glIsEnabled(GL_CULL_FACE);
        return s;
    }
    bool operator==(const StateSnapshot&) const = default;
};

TEST(GlowPassGl, EmptyRegionDoesNothing) {
    REQUIRE_GL();
    OffscreenTarget target;
    target.clear({40, 80, 120, 255});
    // Taken after the target exists but before the pass does, so neither building the pass nor
    // applying it to an empty region may create GL objects or alter the state.
    const LiveObjects before = liveObjects();
    const StateSnapshot state = StateSnapshot::take();
    GlowPass pass;
    for (PixelRect region : {PixelRect{0, 0, 0, 32}, PixelRect{0, 0, 32, 0}, PixelRect{0, 0, -4, 32}}) {
        pass.apply(region, runtime::glowComposite(1, 1));
    }
    EXPECT_EQ(liveObjects(), before);
    EXPECT_TRUE(StateSnapshot::take() == state);
    EXPECT_EQ(target.centre(), (Pixel{40, 80, 120, 255}));
}

// A flat grey picture blurs to itself times (128 + 2 * 64) / 255 per pass, six passes; the
// composite adds colourByte / 255 * g * g * scale of it, worked here in doubles.
TEST(GlowPassGl, AddsTheBrightenedBlurInsideTheRegionOnly) {
    REQUIRE_GL();
    struct Case {
        float a, b;
        int grey;
    };
    const Case cases[] = {{0.6f, 1.4f, 128}, {0.3f, 0.2f, 200}, {0.0f, 0.0f, 90}};
    for (const Case& c : cases) {
        OffscreenTarget target;
        target.clear({c.grey, c.grey, c.grey, 255});
        glEnable(GL_SCISSOR_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glScissor(0, 0, 32, 32);
        glUseProgram(0);
        const StateSnapshot state = StateSnapshot::take();
        const runtime::GlowComposite composite = runtime::glowComposite(c.a, c.b);
        GlowPass pass;
        pass.apply(PixelRect{0, 0, 16, 32}, composite);
        EXPECT_TRUE(StateSnapshot::take() == state);

        // For grey 128, g starts at 0.502 and is 0.514 after six passes; byte 77, with the halving
        // undone by the factor 2, adds 77 / 255 * 0.264 * 2 = 0.159, about 41 levels, so about 169
        // is expected.
        double g = c.grey / 255.0;
        for (int i = 0; i < 6; ++i) g = std::min(g * 256.0 / 255.0, 1.0);
        const double added = std::min(composite.colourByte / 255.0 * g * g * (composite.halved ? 2 : 1), 1.0);
        const double expected = std::min(c.grey + 255.0 * added, 255.0);
        const Pixel inside = target.pixel(8, 16);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(inside[k], expected, 3.0) << c.a << " " << c.b;
        EXPECT_EQ(target.pixel(24, 16), (Pixel{c.grey, c.grey, c.grey, 255}));
        // Put back before the next case, since a GL clear is cut by the scissor.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
    }
}

}  // namespace
}  // namespace vorel::render
