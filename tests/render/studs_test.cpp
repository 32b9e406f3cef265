#include "render/studs.hpp"

#include "assets/archive.hpp"
#include "render/frame_stats.hpp"
#include "render/program.hpp"
#include "tests/render/scene_gl.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/matrix_oracle.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace vorel::render {
namespace {

using namespace vorel::testsupport;
using detail::StudVertex;

constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The sheet is 32 x 32 with 8 x 8 cells; cell (column c, row r) is coloured (60c, 60r, 200).
Rgba cellColour(unsigned column, unsigned row) {
    return {static_cast<std::uint8_t>(60 * column), static_cast<std::uint8_t>(60 * row), 200, 255};
}

Bytes sheetTexture() {
    // The writer counts texel rows up from the bottom; cell rows count down from the top.
    std::vector<std::uint32_t> texels(32 * 32);
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 32; ++x) {
            texels[y * 32 + x] = encodeTexel(assets::PicaFormat::Rgba8, cellColour(x / 8, (31 - y) / 8));
        }
    }
    TextureHeader header;
    header.width = 32;
    header.height = 32;
    return textureFile(header, tileTexels(assets::PicaFormat::Rgba8, 32, 32, texels));
}

ArchiveWriter sheetArchive() {
    ArchiveWriter w;
    w.add(kStudSheetPath, sheetTexture());
    return w;
}

TEST(StudGeometry, VertexLayoutIsTheScenePrograms) {
    EXPECT_EQ(offsetof(StudVertex, position), 0u);
    EXPECT_EQ(offsetof(StudVertex, uv), 12u);
    EXPECT_EQ(offsetof(StudVertex, normal), 20u);
    EXPECT_EQ(offsetof(StudVertex, colour), 32u);
    EXPECT_EQ(offsetof(StudVertex, uv2), 36u);
}

TEST(StudGeometry, FramesPickTheirSheetCell) {
    struct Case {
        std::uint32_t frame;
        float u0, v0;
    };
    // Column frame mod 4, row frame / 4; past 15 the cell falls below the sheet.
    const Case cases[] = {{0, 0, 0}, {3, 0.75f, 0}, {5, 0.25f, 0.25f}, {14, 0.5f, 0.75f}, {15, 0.75f, 0.75f}, {17, 0.25f, 1.0f}};
    for (const Case& c : cases) {
        std::vector<StudVertex> v;
        std::vector<std::uint32_t> i;
        detail::studGeometry(kIdentity, {{0, 0, 0, 0}}, c.frame, 1.0f, v, i);
        ASSERT_EQ(v.size(), 4u);
        const std::array<std::array<float, 2>, 4> want{{{c.u0, c.v0}, {c.u0 + 0.25f, c.v0}, {c.u0 + 0.25f, c.v0 + 0.25f}, {c.u0, c.v0 + 0.25f}}};
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(v[k].uv[0], want[k][0]) << "frame " << c.frame << " corner " << k;
            EXPECT_FLOAT_EQ(v[k].uv[1], want[k][1]) << "frame " << c.frame << " corner " << k;
        }
    }
}

TEST(StudGeometry, CornersFaceTheCamera) {
    // With the identity view a sprite at the origin of size 0.19 starts at (0.19, 0.19, 0).
    std::vector<StudVertex> v;
    std::vector<std::uint32_t> i;
    detail::studGeometry(kIdentity, {{0, 0, 0, 0}}, 0, 0.19f, v, i);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].position[0], 0.19f);
    EXPECT_FLOAT_EQ(v[0].position[1], 0.19f);
    EXPECT_FLOAT_EQ(v[0].position[2], 0.0f);

    // A camera turned about y and x: the right and up axes are the rotation's first two rows,
    // the corners P + s(-cx R + cy U) for (-1, 1), (1, 1), (1, -1), (-1, -1).
    const Rows3 turn = product(rotationX(0.3), rotationY(1.1));
    const std::array<float, 16> view = columnMajor(affine(turn, {4, -2, 7}));
    const std::array<double, 3> p{1.5, -2.0, 3.25};
    const double s = 0.5;
    detail::studGeometry(view, {{1.5f, -2.0f, 3.25f, 0}}, 0, 0.5f, v, i);
    const double corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t a = 0; a < 3; ++a) {
            const double want = p[a] + s * (-corners[k][0] * turn[0][a] + corners[k][1] * turn[1][a]);
            EXPECT_NEAR(v[k].position[a], want, 1e-5) << "corner " << k << " axis " << a;
        }
        EXPECT_EQ(v[k].normal, (std::array<float, 3>{0, 0, 0}));
        EXPECT_EQ(v[k].uv2, (std::array<float, 2>{0, 0}));
    }
}

TEST(StudGeometry, SpritesGetFourVerticesSixIndicesAndOpaqueColour) {
    std::vector<StudVertex> v;
    std::vector<std::uint32_t> i;
    // Colour bytes in memory order red, green, blue, alpha; alpha is dropped for 255.
    std::uint32_t first = 0;
    const std::uint8_t bytes[4] = {0x10, 0x20, 0x40, 0x00};
    std::memcpy(&first, bytes, 4);
    detail::studGeometry(kIdentity, {{0, 0, 0, first}, {1, 2, 3, 0xFFFFFFFFu}}, 0, 1.0f, v, i);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(i, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].colour, (std::array<std::uint8_t, 4>{0x10, 0x20, 0x40, 255}));
        EXPECT_EQ(v[4 + k].colour, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    }
    // Reused lists are replaced, not appended to.
    detail::studGeometry(kIdentity, {{0, 0, 0, 0}}, 0, 1.0f, v, i);
    EXPECT_EQ(v.size(), 4u);
    EXPECT_EQ(i.size(), 6u);
}

TEST(StudSpritesSheet, MissingOrBrokenSheetFails) {
    {
        FixtureArchive fixture(ArchiveWriter{});
        EXPECT_EQ(errorText([&] { StudSprites s(fixture.archive()); }),
                  "not in archive: sprites/commonkolv/pickups_commonstud.btga");
    }
    REQUIRE_GL();
    ArchiveWriter w;
    w.add(kStudSheetPath, Bytes{1, 2, 3});
    FixtureArchive fixture(w);
    const LiveObjects before = liveObjects();
    const std::string text = errorText([&] { StudSprites s(fixture.archive()); });
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("not in archive"), std::string::npos) << text;
    EXPECT_EQ(liveObjects(), before);
}

// Drawn straight after beginFrame, with no scene drawn first in the process or the frame.
TEST(StudSpritesDraw, DrawsTheFramesCellTimesTheColour) {
    REQUIRE_GL();
    FixtureArchive fixture(sheetArchive());
    OffscreenTarget target;
    ASSERT_TRUE(target.complete());
    StudSprites studs(fixture.archive());

    struct Case {
        std::uint32_t frame;
        std::array<std::uint8_t, 4> colour;
    };
    const Case cases[] = {{5, {255, 255, 255, 0}}, {0, {255, 255, 255, 255}}, {14, {255, 128, 255, 7}}, {3, {128, 255, 64, 255}}};
    for (const Case& c : cases) {
        target.clear({0, 0, 0, 255});
        beginFrame(1.0f);
        glDisable(GL_DEPTH_TEST);
        std::uint32_t packed = 0;
        std::memcpy(&packed, c.colour.data(), 4);
        // Size 2 covers the whole clip square under the identity view and projection.
        studs.draw(kIdentity, kIdentity, {{0, 0, 0, packed}}, c.frame, 2.0f);
        // The target's centre shows the middle of the cell, away from its neighbours.
        const Rgba cell = cellColour(c.frame % 4, c.frame / 4);
        const Pixel want{cell.r * c.colour[0] / 255, cell.g * c.colour[1] / 255, cell.b * c.colour[2] / 255, 255};
        EXPECT_TRUE(nearRgb(target.centre(), want, 3))
            << "frame " << c.frame << ": " << rgbText(target.centre()) << " want " << rgbText(want);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(StudSpritesDraw, EmptyListDoesNothingAndCullingIsRestored) {
    REQUIRE_GL();
    FixtureArchive fixture(sheetArchive());
    OffscreenTarget target;
    StudSprites studs(fixture.archive());
    beginFrame(1.0f);
    GpuFrameTimer timer;

    // Nothing drawn, no vertex array bound for an empty list.
    glBindVertexArray(0);
    timer.begin();
    studs.draw(kIdentity, kIdentity, {}, 0, 1.0f);
    EXPECT_EQ(timer.end().drawCalls, 0);
    GLint bound = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    for (bool culling : {false, true}) {
        if (culling) glEnable(GL_CULL_FACE); else glDisable(GL_CULL_FACE);
        glCullFace(GL_FRONT_AND_BACK);
        target.clear({0, 0, 0, 255});
        timer.begin();
        studs.draw(kIdentity, kIdentity, {{0, 0, 0, 0xFFFFFFFFu}, {5, 5, 0, 0xFFFFFFFFu}}, 0, 2.0f);
        EXPECT_EQ(timer.end().drawCalls, 1) << "one draw call for every sprite";
        // Culling of both faces would have hidden the sprite: it was off for the draw.
        EXPECT_TRUE(nearRgb(target.centre(), {0, 0, 200, 255}, 3)) << rgbText(target.centre());
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, culling);
    }
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(StudSpritesDraw, DestructorDeletesItsObjects) {
    REQUIRE_GL();
    FixtureArchive fixture(sheetArchive());
    const LiveObjects before = liveObjects();
    {
        StudSprites studs(fixture.archive());
        beginFrame(1.0f);
        studs.draw(kIdentity, kIdentity, {{0, 0, 0, 0}}, 0, 1.0f);
        const LiveObjects during = liveObjects();
        EXPECT_EQ(during.textures, before.textures + 1);
        EXPECT_EQ(during.buffers, before.buffers + 2);
        EXPECT_EQ(during.vertexArrays, before.vertexArrays + 1);
    }
    EXPECT_EQ(liveObjects(), before);
}

}  // namespace
}  // namespace vorel::render
