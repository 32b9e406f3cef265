/*
 * Draws particle quads through ParticleRenderer into an offscreen target and checks the pixels,
 * the missing-texture count and the GL state left behind. Each test wraps particleArchive in a
 * fixture and gives the renderer a list of texture names plus a folder prefix, and a batch's
 * texture number is an index into that list. The solid red texture and the identity matrix make
 * each pixel predictable: a quad from -1 to 1 fills the target. GL state outlives a test, so
 * settings changed for a check are put back at its end.
 */
#include "render/particles.hpp"

#include "assets/texture.hpp"
#include "render/frame_stats.hpp"
#include "render/program.hpp"
#include "tests/render/scene_gl.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vorel::render {
namespace {

using namespace vorel::testsupport;
using runtime::ParticleBatch;
using runtime::ParticleVertex;

// A quad from x0 to x1 over the full height at depth z, corners in order 0-3.
std::vector<ParticleVertex> quad(float x0, float x1, std::array<std::uint8_t, 4> colour, float z = 0.0f) {
    // Corners run counter-clockwise from the bottom left, so 1 and 2 form the right edge; the
    // whole-quads test picks its spare vertices by these indices.
    return {{{x0, -1, z}, {0, 0}, colour}, {{x1, -1, z}, {1, 0}, colour}, {{x1, 1, z}, {1, 1}, colour},
            {{x0, 1, z}, {0, 1}, colour}};
}

// Sets just the texture, blend mode and vertices; the other fields keep their defaults, so a test
// of the alpha test fills those in on the result.
ParticleBatch batch(std::int32_t texture, std::int32_t blend, std::vector<ParticleVertex> vertices) {
    ParticleBatch b;
    b.texture = texture;
    b.blend = blend;
    b.vertices = std::move(vertices);
    return b;
}

// particles/red.btga (200, 40, 20), particles/bad.btga does not decode; "gone" is missing.
ArchiveWriter particleArchive() {
    ArchiveWriter w;
    w.add("particles/red.btga", solidTexture({200, 40, 20, 255}));
    // The bad-texture test decodes the same three bytes directly to learn the expected message, so
    // both places must change together.
    w.add("particles/bad.btga", Bytes{1, 2, 3});
    return w;
}

TEST(ParticleRendererGl, SkipsOutOfRangeAndMissingTexturesCountingEachIndexOnce) {
    REQUIRE_GL();
    FixtureArchive fixture(particleArchive());
    OffscreenTarget target;
    target.clear({0, 0, 0, 255});
    ParticleRenderer renderer(fixture.archive(), {"red", "gone", "gone"}, "particles/");
    const auto full = quad(-1, 1, {255, 255, 255, 255});
    struct Case {
        std::int32_t texture;
        std::uint64_t missingAfter;
    };
    // The order matters, because one renderer serves the whole list and missingAfter is a running
    // total. Indices -1 and 3 lie outside the three names and count nothing, index 1 counts once
    // however often it is drawn, and index 2 counts again although its name is the same.
    const Case cases[] = {{-1, 0}, {3, 0}, {1, 1}, {1, 1}, {2, 2}};
    for (const Case& c : cases) {
        renderer.draw(kIdentityMatrix, {batch(c.texture, 0, full)});
        EXPECT_EQ(renderer.missingTextures(), c.missingAfter) << c.texture;
        EXPECT_EQ(target.centre(), (Pixel{0, 0, 0, 255})) << c.texture;
    }
    // A valid index still draws after the skips, which shows that the black pixels above came from
    // skipping.
    renderer.draw(kIdentityMatrix, {batch(0, 0, full)});
    EXPECT_EQ(target.centre(), (Pixel{200, 40, 20, 255}));
}

TEST(ParticleRendererGl, BlendModesOverThePicture) {
    REQUIRE_GL();
    FixtureArchive fixture(particleArchive());
    ParticleRenderer renderer(fixture.archive(), {"red"}, "particles/");
    const Pixel background{100, 100, 100, 255};
    // The particle's colour is the texture (200, 40, 20) times white with alpha 128.
    const double alpha = 128 / 255.0;
    const std::array<double, 3> source{200, 40, 20};
    struct Case {
        std::int32_t blend;
        const char* what;
    };
    // Mode 7 has no case in the switch below, so it is expected to blend like mode 0.
    const Case cases[] = {{0, "alpha"}, {1, "add"}, {2, "reverse subtract"}, {3, "multiply"}, {7, "unknown"}};
    for (const Case& c : cases) {
        // A fresh target per case keeps one blend result from becoming the next one's background.
        OffscreenTarget target;
        target.clear(background);
        renderer.draw(kIdentityMatrix, {batch(0, c.blend, quad(-1, 1, {255, 255, 255, 128}))});
        const Pixel p = target.centre();
        for (std::size_t k = 0; k < 3; ++k) {
            const double b = background[k];
            double expected = 0;
            // For red, with 100 behind and 200 x 128/255 = 100.4 coming in, the modes give 150.2
            // for alpha, 200.4 for add, -0.4 for reverse subtract and 78.4 for multiply, which
            // leaves alpha out.
            switch (c.blend) {
            case 1: expected = b + source[k] * alpha; break;
            case 2: expected = b - source[k] * alpha; break;
            case 3: expected = b * source[k] / 255.0; break;
            default: expected = source[k] * alpha + b * (1 - alpha); break;
            }
            // The target cannot hold values outside 0-255, so the -0.4 of reverse subtract has to
            // be compared as 0.
            expected = std::clamp(expected, 0.0, 255.0);
            EXPECT_NEAR(p[k], expected, 1.5) << c.what << " channel " << k;
        }
    }
}

TEST(ParticleRendererGl, DrawsWholeQuadsOnlyAndRestoresState) {
    REQUIRE_GL();
    FixtureArchive fixture(particleArchive());
    ParticleRenderer renderer(fixture.archive(), {"red"}, "particles/");
    struct Case {
        const char* what;
        std::vector<ParticleVertex> vertices;
        bool leftDrawn;
        bool rightDrawn;
    };
    // One full quad on the left plus the right edge of the right-hand quad: six vertices, of which
    // the last two must draw nothing.
    auto sixVertices = quad(-1, 0, {255, 255, 255, 255});
    const auto extra = quad(0, 1, {255, 255, 255, 255});
    sixVertices.push_back(extra[1]);
    sixVertices.push_back(extra[2]);
    const auto three = std::vector<ParticleVertex>(extra.begin(), extra.begin() + 3);
    const Case cases[] = {
        {"one quad and two spare vertices", sixVertices, true, false},
        {"three vertices", three, false, false},
        {"two quads", [] {
             auto v = quad(-1, 0, {255, 255, 255, 255});
             for (const auto& x : quad(0, 1, {255, 255, 255, 255})) v.push_back(x);
             return v;
         }(), true, true},
    };
    for (const Case& c : cases) {
        OffscreenTarget target;
        target.clear({0, 0, 0, 255});
        const Pixel drawn{200, 40, 20, 255};
        const Pixel none{0, 0, 0, 255};
        glUseProgram(sceneProgram());
        glEnable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        // Blending is not expected back as set here: the checks below want GL_ONE, GL_ZERO,
        // GL_FUNC_ADD and blending off. The program, culling, depth test, depth function and depth
        // writes must come back as they were, even when no whole quad was drawn.
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
        glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
        glDepthFunc(GL_GREATER);
        glDepthMask(GL_TRUE);
        renderer.draw(kIdentityMatrix, {batch(0, 0, c.vertices)});
        // The pixel at x = 8 samples the half from -1 to 0, and the one at x = 24 the half from 0
        // to 1.
        EXPECT_EQ(target.pixel(8, 16), c.leftDrawn ? drawn : none) << c.what;
        EXPECT_EQ(target.pixel(24, 16), c.rightDrawn ? drawn : none) << c.what;

        GLint program = 0, source = 0, destination = 0, equation = 0, depthFunction = 0;
        GLboolean depthWrites = GL_FALSE;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_BLEND_SRC_RGB, &source);
        glGetIntegerv(GL_BLEND_DST_RGB, &destination);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(program, static_cast<GLint>(sceneProgram()));
        EXPECT_EQ(source, GL_ONE);
        EXPECT_EQ(destination, GL_ZERO);
        EXPECT_EQ(equation, GL_FUNC_ADD);
        EXPECT_EQ(depthFunction, GL_GREATER);
        EXPECT_EQ(depthWrites, GL_TRUE);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
    // The loop leaves culling on and the depth function at GL_GREATER, which would carry over into
    // later drawing.
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
}

TEST(ParticleRendererGl, AlphaTestDiscardsBelowTheReference) {
    REQUIRE_GL();
    FixtureArchive fixture(particleArchive());
    ParticleRenderer renderer(fixture.archive(), {"red"}, "particles/");
    struct Case {
        float reference;
        bool drawn;
    };
    // The vertex alpha is 100 over an opaque texture, and the reference is in the same 0-255
    // units: 99 lets it through, 101 does not.
    for (const Case& c : {Case{99.0f, true}, Case{101.0f, false}, Case{200.0f, false}}) {
        OffscreenTarget target;
        target.clear({0, 0, 0, 255});
        // Adding over black leaves red at 200 x 100/255, about 78, when drawn, so a nonzero red
        // channel is proof enough.
        ParticleBatch b = batch(0, 1, quad(-1, 1, {255, 255, 255, 100}));
        b.alphaTest = true;
        b.alphaReference = c.reference;
        renderer.draw(kIdentityMatrix, {b});
        EXPECT_EQ(target.centre()[0] != 0, c.drawn) << c.reference;
    }
}

TEST(ParticleRendererGl, ABadTextureThrowsTheReaderErrorAndTheObjectsGoWithTheRenderer) {
    REQUIRE_GL();
    FixtureArchive fixture(particleArchive());
    OffscreenTarget target;
    // Counted after the target exists and before the renderer does, so a difference at the end can
    // be laid to the renderer.
    const LiveObjects before = liveObjects();
    {
        ParticleRenderer renderer(fixture.archive(), {"red", "bad"}, "particles/");
        renderer.draw(kIdentityMatrix, {batch(0, 0, quad(-1, 1, {255, 255, 255, 255}))});
        // With no program bound beforehand, the check after the throw can tell whether the failed
        // draw left its own program behind.
        glUseProgram(0);
        const std::string error =
            errorText([&] { renderer.draw(kIdentityMatrix, {batch(1, 0, quad(-1, 1, {255, 255, 255, 255}))}); });
        std::string readerError;
        try {
            assets::decodeTexture(Bytes{1, 2, 3});
        } catch (const std::runtime_error& e) {
            readerError = e.what();
        }
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error, testsupport::entryError("particles/bad.btga", fixture.path(), readerError));
        GLint program = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        EXPECT_EQ(program, 0);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        // A texture that is present but does not decode raises an error and is not counted as
        // missing.
        EXPECT_EQ(renderer.missingTextures(), 0u);
    }
    // The inner block has ended, so the renderer is already destroyed when the objects are counted
    // again.
    EXPECT_EQ(liveObjects(), before);
}

}  // namespace
}  // namespace vorel::render
