/*
 * Checks two groups of behaviour: table tests of pure choices (sampling mode, UV set, face index)
 * that need no GL, and tests of uploadCubeTexture and bindCubeTexture that start with REQUIRE_GL
 * and read the results back from the context. The GL tests build their images with stackedCube,
 * whose bytes tell faces and rows apart, and query state through integer. They share the context's
 * active unit and bindings, so those that keep a texture go back to unit 0 and delete it at the
 * end.
 */
#include "render/reflection.hpp"

#include "render/program.hpp"
#include "tests/render/scene_gl.hpp"
#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorel::render {
namespace {

using namespace vorel::testsupport;

TEST(ReflectionUnits, SamplingModes) {
    // With a texture present, a unit that is not a cube gives 1 and a cube gives 3; the one
    // exception is unit 0 with both flags set, which gives 2.
    const struct {
        int unit;
        bool cubeOn;
        bool isCube;
        int mode;
    } cases[] = {
        {0, true, true, 2},   {1, true, true, 3},  {2, true, true, 3},   {0, false, true, 3},
        {2, true, false, 1},  {0, true, false, 1}, {1, false, false, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unitSampling(c.unit, c.cubeOn, true, c.isCube), c.mode) << c.unit << c.cubeOn << c.isCube;
    }
    for (int unit = 0; unit < 3; ++unit) {
        // The two low bits run through both flags: bits = 2 means cubeOn false and isCube true.
        // Without a texture neither flag nor unit may matter.
        for (int bits = 0; bits < 4; ++bits) {
            EXPECT_EQ(unitSampling(unit, (bits & 1) != 0, false, (bits & 2) != 0), 0) << "no texture";
        }
    }
}

TEST(ReflectionUnits, SecondUvSet) {
    // Set 1 needs a second UV set and a unit other than 0, and unit 1 falls back to set 0 while
    // cubeOn is true.
    const struct {
        int unit;
        bool cubeOn;
        bool hasSecondUv;
        int set;
    } cases[] = {
        {1, true, true, 0},  {2, true, true, 1},   {0, false, true, 0},  {0, true, true, 0},
        {1, false, true, 1}, {1, false, false, 0}, {2, false, false, 0}, {2, false, true, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unitUvSet(c.unit, c.cubeOn, c.hasSecondUv), c.set) << c.unit << c.cubeOn << c.hasSecondUv;
    }
}

TEST(ReflectionUnits, CubeFaceOrder) {
    for (int i = 0; i < 6; ++i) EXPECT_EQ(cubeFace(i), i);
    // Both edges of the valid range 0 to 5 are tried, then values far outside it.
    for (const int bad : {-1, 6, 1000, -1000}) {
        try {
            cubeFace(bad);
            ADD_FAILURE() << bad << " gave a face";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "cube face index");
        }
    }
}

// A cube image: face i filled with a colour that names the face, rows of one face also
// carry their row number in green so a shifted face shows.
assets::Image stackedCube(int size, int height) {
    assets::Image image;
    image.width = size;
    image.height = height;
    image.faces = 6;
    image.mips = 1;
    image.rgba.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(height) * 4);
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < size; ++x) {
            const std::size_t at = (static_cast<std::size_t>(row) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4;
            // Needs a height of at least 6, or the division is by zero. Faces get red 1, 41, 81 up
            // to 201; with height 50 a face has 8 rows, so rows 48 and 49 get 241, which no face
            // uses.
            image.rgba[at] = static_cast<std::uint8_t>(40 * (row / (height / 6)) + 1);
            image.rgba[at + 1] = static_cast<std::uint8_t>(row % (height / 6));
            image.rgba[at + 2] = 7;
            image.rgba[at + 3] = 255;
        }
    }
    return image;
}

// Only for queries that return a single value, since there is room for just one.
GLint integer(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

TEST(ReflectionCube, SixFacesOfAStackedImage) {
    REQUIRE_GL();
    const struct {
        int size;
        int height;
        int faceHeight;
    } cases[] = {
        {64, 384, 64},
        {8, 50, 8},  // the two rows past 6 x 8 are dropped
    };
    for (const auto& c : cases) {
        glActiveTexture(GL_TEXTURE0);
        const unsigned texture = uploadCubeTexture(stackedCube(c.size, c.height));
        EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        // The binding query and the glGetTexParameteriv calls below act on the active unit, so
        // unit 3, where the upload leaves the texture bound, must be selected first.
        glActiveTexture(GL_TEXTURE3);
        EXPECT_EQ(integer(GL_TEXTURE_BINDING_CUBE_MAP), static_cast<GLint>(texture));
        const struct {
            GLenum name;
            GLint value;
        } parameters[] = {{GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}, {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                          {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},           {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE},
                          {GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE}};
        for (const auto& p : parameters) {
            GLint value = 0;
            glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, p.name, &value);
            EXPECT_EQ(value, p.value) << p.name;
        }
        // Whatever the rows, the image's stored faces come back per face, face by face.
        const assets::Image source = stackedCube(c.size, c.height);
        for (int face = 0; face < 6; ++face) {
            // GL numbers the six face targets consecutively from positive X, so the face index can
            // be added.
            const GLenum target = static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
            GLint width = 0;
            GLint height = 0;
            glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &height);
            EXPECT_EQ(width, c.size);
            EXPECT_EQ(height, c.faceHeight);
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.size * c.faceHeight * 4));
            // Rows are read back without padding, matching the exact size of the buffer.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            // Bytes before this face in the stacked image: face 2 of the 8x50 case starts at 2 * 8
            // * 8 * 4 = 512.
            const std::size_t offset = static_cast<std::size_t>(face * c.size * c.faceHeight * 4);
            EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), source.rgba.begin() + static_cast<std::ptrdiff_t>(offset)))
                << "face " << face << " of " << c.size << "x" << c.height;
        }
        glActiveTexture(GL_TEXTURE0);
        GLuint name = texture;
        glDeleteTextures(1, &name);
    }
}

TEST(ReflectionCube, PixelsShorterThanTheImageAreRefused) {
    REQUIRE_GL();
    assets::Image image = stackedCube(8, 48);
    // One byte short of the 8 * 48 * 4 = 1536 required.
    image.rgba.resize(image.rgba.size() - 1);
    const LiveObjects before = liveObjects();
    EXPECT_NE(errorText([&] { uploadCubeTexture(image); }), "");
    // The size product is now negative, so a signed test for too few bytes would not catch it.
    image.height = -48;
    EXPECT_NE(errorText([&] { uploadCubeTexture(image); }), "");
    // Neither refused upload may leave a GL object behind.
    EXPECT_EQ(liveObjects(), before);
}

TEST(ReflectionCube, BindingUsesUnitThree) {
    REQUIRE_GL();
    const unsigned program = sceneProgram();
    const unsigned texture = uploadCubeTexture(stackedCube(8, 48));
    glActiveTexture(GL_TEXTURE3);
    // The upload already bound the texture here; without clearing it, the check below would pass
    // even if bindCubeTexture bound nothing.
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    // Starting from unit 1 makes the expected switch to unit 0 visible.
    glActiveTexture(GL_TEXTURE1);
    bindCubeTexture(program, texture);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    GLint sampler = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "cube0"), &sampler);
    EXPECT_EQ(sampler, 3);
    glActiveTexture(GL_TEXTURE3);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_CUBE_MAP), static_cast<GLint>(texture));
    glActiveTexture(GL_TEXTURE0);
    // Texture 0 must clear unit 3 rather than leave the previous cube bound.
    bindCubeTexture(program, 0);
    glActiveTexture(GL_TEXTURE3);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_CUBE_MAP), 0);
    glActiveTexture(GL_TEXTURE0);
    GLuint name = texture;
    glDeleteTextures(1, &name);
}

}  // namespace
}  // namespace vorel::render
