#pragma once

// GL helpers of the scene tests: one context for the whole test program (the shared GL programs
// live as long as the process, so they must not outlive the context they were made in), an
// offscreen colour and depth target to draw into and read back, and counts of live GL objects.

#include "render/frame_state.hpp"
#include "render/scene.hpp"
#include "tests/support/gl_context.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vorel::testsupport {

// The test program's one context made current, or null with the reason when there is no
// display. It is the shared test context: the renderer's programs are process-wide, so every
// GL test of a process must draw in the same context.
inline GlContext* sceneGl(std::string& why) { return sharedGlContext(why); }

using Pixel = std::array<int, 4>;

// A framebuffer with an RGBA8 colour and a 24-bit depth attachment, bound for drawing while
// it lives, with the viewport over all of it.
class OffscreenTarget {
public:
    explicit OffscreenTarget(int width = 32, int height = 32) : width_(width), height_(height) {
        glGenFramebuffers(1, &framebuffer_);
        glGenRenderbuffers(2, renderbuffers_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers_[1]);
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
    }
    ~OffscreenTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(2, renderbuffers_);
    }
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

    void clear(Pixel colour, float depth = 1.0f) {
        glDepthMask(GL_TRUE);
        glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f);
        glClearDepth(depth);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // GL counts y from the bottom row.
    Pixel pixel(int x, int y) const {
        std::array<std::uint8_t, 4> bytes{};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        return {bytes[0], bytes[1], bytes[2], bytes[3]};
    }
    Pixel centre() const { return pixel(width_ / 2, height_ / 2); }

    float depth(int x, int y) const {
        float value = 0;
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
        return value;
    }

private:
    int width_;
    int height_;
    GLuint framebuffer_ = 0;
    GLuint renderbuffers_[2] = {0, 0};
};

// Red, green and blue within `tolerance` of the expected values.
inline bool nearRgb(const Pixel& actual, const Pixel& expected, int tolerance = 2) {
    for (int k = 0; k < 3; ++k) {
        const int d = actual[static_cast<std::size_t>(k)] - expected[static_cast<std::size_t>(k)];
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

inline std::string rgbText(const Pixel& p) {
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
}

inline constexpr std::array<float, 16> kIdentityMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The target's centre after a frame of the scene drawn over the background with depth test and
// face culling off.
inline Pixel drawnCentre(render::Scene& scene, OffscreenTarget& target, Pixel background = {0, 0, 0, 255},
                         const std::array<float, 16>& viewProjection = kIdentityMatrix) {
    target.clear(background);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    render::beginFrame(1.0f);
    scene.draw(viewProjection);
    return target.centre();
}

// Live GL objects among the names 1 to 4095: a name counts once it was bound and until it is
// deleted, whatever order the driver hands names out in.
struct LiveObjects {
    int textures = 0;
    int buffers = 0;
    int vertexArrays = 0;

    bool operator==(const LiveObjects&) const = default;
};

inline LiveObjects liveObjects() {
    LiveObjects live;
    for (GLuint name = 1; name < 4096; ++name) {
        live.textures += glIsTexture(name) ? 1 : 0;
        live.buffers += glIsBuffer(name) ? 1 : 0;
        live.vertexArrays += glIsVertexArray(name) ? 1 : 0;
    }
    return live;
}

}  // namespace vorel::testsupport
