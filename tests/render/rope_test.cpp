/*
 * Checks how ropes are turned into pixels: the texture name lookup, the choice between opaque and
 * blended drawing, the frame's fog, and what happens when a texture is absent or does not decode.
 * The GL tests share one shape: build a small archive, open a frame with beginFrame, draw strips
 * from rope() over the left half of a target, then read back pixels, depth or GL state. State is
 * deliberately set before a draw so that what the renderer leaves behind can be told from what was
 * there already.
 */
#include "render/rope.hpp"

#include "assets/texture.hpp"
#include "render/frame_state.hpp"
#include "render/program.hpp"
#include "tests/render/scene_gl.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

namespace vorel::render {
namespace {

using namespace vorel::testsupport;
using runtime::RopeDraw;

TEST(RopeTexture, PathDropsTheLastExtension) {
    // The extension is whatever follows the last dot, even when that is nothing: "x." becomes
    // "x.btga", not "x..btga". A name without a dot gets the extension appended, and so does the
    // empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"zip.tga", "zip.btga"}, {"a.b.c", "a.b.btga"}, {"rope", "rope.btga"}, {"", ".btga"}, {"x.", "x.btga"}};
    for (const auto& [name, path] : cases) EXPECT_EQ(ropeTexturePath(name), path) << name;
}

// A strip over the left half of the view at depth z, vertex colour white with the given alpha.
RopeDraw rope(const std::string& texture, std::uint8_t alpha, std::uint8_t vertexAlpha = 255, float z = 0.0f) {
    RopeDraw r;
    r.texture = texture;
    r.alpha = alpha;
    // The vertex alpha is kept apart from the rope's own alpha, because the two play different
    // parts in the blending test below.
    const std::array<std::uint8_t, 4> white{255, 255, 255, vertexAlpha};
    r.vertices = {{{{-1, -1, z}, {0, 0}, white}, {{0, -1, z}, {1, 0}, white}, {{-1, 1, z}, {0, 1}, white},
                   {{0, 1, z}, {1, 1}, white}}};
    return r;
}

// rope/cable.btga is (20, 180, 60).
ArchiveWriter ropeArchive() {
    ArchiveWriter w;
    w.add("rope/cable.btga", solidTexture({20, 180, 60, 255}));
    return w;
}

TEST(RopeRendererGl, MissingNamesCountOnceEach) {
    REQUIRE_GL();
    FixtureArchive fixture(ropeArchive());
    OffscreenTarget target;
    target.clear({0, 0, 0, 255});
    beginFrame(1.0f);
    RopeRenderer renderer(fixture.archive());
    // Two ropes with one absent texture in a single draw give a count of 1, so the count is of
    // names, not of ropes.
    renderer.draw(kIdentityMatrix, {rope("gone.tga", 255), rope("gone.tga", 255)});
    EXPECT_EQ(renderer.missingTextures(), 1u);
    // "gone.tga" is already counted from the first draw, so only "other" raises the total, from 1
    // to 2. The good rope comes last in the list, which shows that absent textures before it do
    // not stop the draw.
    renderer.draw(kIdentityMatrix, {rope("gone.tga", 255), rope("other", 255), rope("rope/cable.tga", 255)});
    EXPECT_EQ(renderer.missingTextures(), 2u);
    EXPECT_EQ(target.pixel(8, 16), (Pixel{20, 180, 60, 255}));
    EXPECT_EQ(target.pixel(24, 16), (Pixel{0, 0, 0, 255}));
}

TEST(RopeRendererGl, FadingRopesBlendWithoutDepthWrites) {
    REQUIRE_GL();
    FixtureArchive fixture(ropeArchive());
    RopeRenderer renderer(fixture.archive());
    const Pixel background{100, 100, 100, 255};
    struct Case {
        std::uint8_t alpha;
        bool blended;
    };
    // The rope's alpha only picks the mode: 255 is opaque, anything tried below it is blended. It
    // does not scale the colour, so 254 and 0 expect the same result. Blending uses the vertex
    // alpha 128: red is 20 * 0.502 + 100 * 0.498, about 60. In the opaque case that vertex alpha
    // is ignored and red stays 20.
    for (const Case& c : {Case{254, true}, Case{255, false}, Case{0, true}}) {
        OffscreenTarget target;
        target.clear(background, 1.0f);
        beginFrame(1.0f);
        // An unusual starting state: depth test off, blending on with ONE, ONE. The checks after
        // the draw expect both switches as they were set here, but the factors at ONE, ZERO, so
        // the factors are reset rather than restored.
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glDepthMask(GL_TRUE);
        renderer.draw(kIdentityMatrix, {rope("rope/cable.tga", c.alpha, 128)});
        const Pixel p = target.pixel(8, 16);
        const double a = 128 / 255.0;
        const std::array<double, 3> texture{20, 180, 60};
        for (std::size_t k = 0; k < 3; ++k) {
            const double expected = c.blended ? texture[k] * a + background[k] * (1 - a) : texture[k];
            EXPECT_NEAR(p[k], expected, 1.5) << int(c.alpha) << " channel " << k;
        }
        // Depth 0 at z = 0 is 0.5 in the window.
        EXPECT_NEAR(target.depth(8, 16), c.blended ? 1.0f : 0.5f, 1e-3) << int(c.alpha);
        GLint source = 0, destination = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &source);
        glGetIntegerv(GL_BLEND_DST_RGB, &destination);
        EXPECT_EQ(source, GL_ONE);
        EXPECT_EQ(destination, GL_ZERO);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(depthWrites, GL_TRUE);
        glDisable(GL_BLEND);
    }
}

TEST(RopeRendererGl, TakesTheFramesFogAndLeavesItOff) {
    REQUIRE_GL();
    FixtureArchive fixture(ropeArchive());
    RopeRenderer renderer(fixture.archive());
    // Every fog word 0: the fog factor is 0 at every depth, so a fogged rope shows the fog colour.
    FogParameters fog;
    fog.colour = {250, 10, 130};
    fog.projection = {1.0f, 100.0f};
    struct Case {
        bool fogged;
        Pixel expected;
    };
    // The fogged frame comes first on purpose. The second frame never calls setFog, so fog
    // surviving from the first would show as the fog colour instead of the texture's.
    for (const Case& c : {Case{true, {250, 10, 130, 255}}, Case{false, {20, 180, 60, 255}}}) {
        OffscreenTarget target;
        target.clear({0, 0, 0, 255});
        beginFrame(1.0f);
        if (c.fogged) setFog(fog);
        glUseProgram(0);
        renderer.draw(kIdentityMatrix, {rope("rope/cable.tga", 255)});
        EXPECT_TRUE(nearRgb(target.pixel(8, 16), c.expected)) << rgbText(target.pixel(8, 16));
        // Starting at -1 keeps a query that writes nothing from passing as the expected 0.
        GLint program = -1, fogOn = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        EXPECT_EQ(program, 0);
        glGetUniformiv(particleProgram(), glGetUniformLocation(particleProgram(), "fogOn"), &fogOn);
        EXPECT_EQ(fogOn, 0);
    }
}

// A texture that is there but does not decode is an error every time it is needed, not a
// texture remembered as missing.
TEST(RopeRendererGl, ABadTextureThrowsTheReaderErrorEachTime) {
    REQUIRE_GL();
    ArchiveWriter writer = ropeArchive();
    writer.add("rope/bad.btga", Bytes{1, 2, 3});
    FixtureArchive fixture(writer);
    RopeRenderer renderer(fixture.archive());
    std::string readerError;
    try {
        // Decoding the same three bytes directly yields the reader's own message, so the test does
        // not repeat its wording. The renderer must wrap that message with the entry name and the
        // archive path.
        assets::decodeTexture(Bytes{1, 2, 3});
    } catch (const std::runtime_error& e) {
        readerError = e.what();
    }
    ASSERT_FALSE(readerError.empty());
    OffscreenTarget target;
    beginFrame(1.0f);
    glUseProgram(0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Alpha 254 asks for a blended rope, so the exception has to leave blending off and no
        // program bound. The second attempt must fail in the same way as the first.
        EXPECT_EQ(errorText([&] { renderer.draw(kIdentityMatrix, {rope("rope/bad.tga", 254)}); }),
                  entryError("rope/bad.btga", fixture.path(), readerError));
        GLint program = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        EXPECT_EQ(program, 0);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
    EXPECT_EQ(renderer.missingTextures(), 0u);
}

TEST(RopeRendererGl, TexturesGoWithTheRenderer) {
    REQUIRE_GL();
    FixtureArchive fixture(ropeArchive());
    OffscreenTarget target;
    beginFrame(1.0f);
    // Counted after the target exists, so its objects are in both counts and the difference is
    // down to the renderer.
    const LiveObjects before = liveObjects();
    {
        RopeRenderer renderer(fixture.archive());
        renderer.draw(kIdentityMatrix, {rope("rope/cable.tga", 255), rope("missing.tga", 255)});
        // Without this check the final comparison would also hold for a renderer that never made a
        // texture.
        EXPECT_GT(liveObjects().textures, before.textures);
    }
    EXPECT_EQ(liveObjects(), before);
}

}  // namespace
}  // namespace vorel::render
