#include "render/frame_keep.hpp"
#include "render/window.hpp"

#include "tests/support/gl_context.hpp"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace vorel::render {
namespace {

using testsupport::GlContext;

// The kept frame is one record for the whole process; every test starts and ends with it
// empty, while its context is current.
class KeptFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        gl_ = GlContext::create(64, 48, why);
        if (!gl_) GTEST_SKIP() << why;
        releaseKeptFrame();
    }
    void TearDown() override {
        if (gl_) releaseKeptFrame();
    }

    // Left half red, right half blue.
    static void paintHalves() {
        setScissorTest(true);
        setScissorBox(PixelRect{0, 0, 32, 48});
        clearWindow(ClearColour{1, 0, 0, 1}, false);
        setScissorBox(PixelRect{32, 0, 32, 48});
        clearWindow(ClearColour{0, 0, 1, 1}, false);
        setScissorTest(false);
    }

    static GLint minFilter(GLuint texture) {
        GLint filter = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        return filter;
    }

    std::unique_ptr<GlContext> gl_;
};

TEST_F(KeptFrameTest, NothingHappensWithoutARequestOrASize) {
    keepFrameIfRequested(64, 48);
    EXPECT_FALSE(frameKept());
    EXPECT_EQ(keptFrame().texture, 0u);

    requestFrameKeep();
    for (auto [w, h] : {std::pair{0, 48}, std::pair{64, 0}, std::pair{-1, 48}, std::pair{64, -5}}) {
        keepFrameIfRequested(w, h);
        EXPECT_TRUE(frameKeepRequested()) << w << "x" << h;
        EXPECT_FALSE(frameKept());
        EXPECT_EQ(keptFrame().texture, 0u);
    }

    // Drawing before any copy leaves the window alone.
    clearWindow(ClearColour{0, 1, 0, 1}, false);
    drawKeptFrame(64, 48);
    const std::vector<std::uint8_t> image = readWindowPixels(64, 48);
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 4), (std::vector<std::uint8_t>{0, 255, 0, 255}));
}

TEST_F(KeptFrameTest, CopyDrawsBackAndIsReusedAtTheSameSize) {
    paintHalves();
    const std::vector<std::uint8_t> painted = readWindowPixels(64, 48);
    requestFrameKeep();
    setScissorTest(true);  // the copy must not be cut by a scissor box left behind
    setScissorBox(PixelRect{0, 0, 1, 1});
    keepFrameIfRequested(64, 48);
    EXPECT_FALSE(frameKeepRequested());
    EXPECT_TRUE(frameKept());
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    const KeptFrame first = keptFrame();
    EXPECT_EQ(first.width, 64);
    EXPECT_EQ(first.height, 48);
    EXPECT_EQ(minFilter(first.texture), GL_LINEAR);

    clearWindow(ClearColour{0, 0, 0, 1}, false);
    drawKeptFrame(64, 48);
    EXPECT_EQ(readWindowPixels(64, 48), painted);

    // A second copy at the same size keeps the texture as it is: a filter changed behind its
    // back survives, which a fresh allocation would have reset.
    glBindTexture(GL_TEXTURE_2D, first.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    requestFrameKeep();
    keepFrameIfRequested(64, 48);
    EXPECT_EQ(keptFrame().texture, first.texture);
    EXPECT_EQ(minFilter(first.texture), GL_NEAREST);

    // Another size allocates again.
    requestFrameKeep();
    keepFrameIfRequested(32, 24);
    EXPECT_EQ(keptFrame().texture, first.texture);
    EXPECT_EQ(keptFrame().width, 32);
    EXPECT_EQ(keptFrame().height, 24);
    EXPECT_EQ(minFilter(first.texture), GL_LINEAR);

    // The 32x24 corner copy (all red) stretched over the window fills it red.
    clearWindow(ClearColour{0, 0, 0, 1}, false);
    drawKeptFrame(64, 48);
    const std::vector<std::uint8_t> stretched = readWindowPixels(64, 48);
    const std::size_t topRight = (63) * 4;
    EXPECT_EQ(stretched[topRight], 255);
    EXPECT_EQ(stretched[topRight + 2], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(KeptFrameTest, ReleaseDeletesAndResets) {
    paintHalves();
    requestFrameKeep();
    keepFrameIfRequested(64, 48);
    const KeptFrame kept = keptFrame();
    ASSERT_NE(kept.texture, 0u);
    requestFrameKeep();
    releaseKeptFrame();
    EXPECT_FALSE(glIsTexture(kept.texture));
    EXPECT_FALSE(glIsFramebuffer(kept.framebuffer));
    EXPECT_FALSE(frameKept());
    EXPECT_FALSE(frameKeepRequested());
    EXPECT_EQ(keptFrame().width, 0);
    EXPECT_EQ(keptFrame().texture, 0u);
    EXPECT_EQ(keptFrame().framebuffer, 0u);
    releaseKeptFrame();  // twice is harmless
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace vorel::render
