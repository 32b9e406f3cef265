/*
 * Runs GpuFrameTimer against a real context and checks the draw count and GPU time it reports for
 * a frame. countDrawCall adds to a running count that begin sets back to zero and end reports. GPU
 * times arrive late, so the loop accepts frames without one until the first has been read, and the
 * test waits for the GPU before it demands one.
 */
#include "render/frame_stats.hpp"
#include "render/window.hpp"

#include "tests/support/gl_context.hpp"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace vorel::render {
namespace {

TEST(FrameStats, TimerCountsTheFramesDrawCallsAndReportsGpuTime) {
    std::string why;
    auto gl = testsupport::GlContext::create(32, 32, why);
    if (!gl) GTEST_SKIP() << why;
    GpuFrameTimer timer;
    for (int i = 0; i < 7; ++i) countDrawCall();  // before the first frame: reset by begin
    bool sawTime = false;
    // More frames than the ring has queries, so every slot is begun again at least twice.
    for (int frame = 0; frame < 12; ++frame) {
        timer.begin();
        // Frame n makes n counted calls, so a count carried over from the frame before would show;
        // the clears give the GPU work and must not be counted themselves.
        for (int i = 0; i < frame; ++i) {
            countDrawCall();
            clearWindow(ClearColour{0, 0, 0, 1}, true);
        }
        const FrameStats stats = timer.end();
        EXPECT_EQ(stats.drawCalls, frame);
        if (stats.hasGpuTime) {
            sawTime = true;
            EXPECT_GE(stats.gpuMilliseconds, 0.0);
        } else {
            EXPECT_FALSE(sawTime) << "a time once read stays available";
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << frame;
    }
    waitForGpu();
    timer.begin();
    const FrameStats last = timer.end();
    EXPECT_TRUE(last.hasGpuTime);
    EXPECT_EQ(last.drawCalls, 0);
}

TEST(FrameStats, EndWithoutBeginStillReportsTheCount) {
    std::string why;
    auto gl = testsupport::GlContext::create(32, 32, why);
    if (!gl) GTEST_SKIP() << why;
    GpuFrameTimer timer;
    timer.begin();
    timer.end();
    countDrawCall();
    countDrawCall();
    // There was no begin since the last end, so the two calls above must be the whole count.
    const FrameStats stats = timer.end();
    EXPECT_EQ(stats.drawCalls, 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace vorel::render
