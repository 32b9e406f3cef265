/*
 * Uploads the two screen images into textures and draws them over the scene as alpha-blended
 * quads. HudOverlayImpl owns the GL objects, and both public draw calls take the same path through
 * it: begin sets the state, image uploads and draws one screen, end sets the state for what
 * follows. One vertex buffer serves both screens and is rewritten before each quad. Images are
 * checked before begin, so a rejected one leaves the GL state untouched. The two program helpers
 * at the top build and release the shader program.
 */
#include "render/hud_overlay.hpp"

#include "render/frame_keep.hpp"
#include "render/frame_stats.hpp"
#include "render/program.hpp"

#include <epoxy/gl.h>

#include <cstddef>
#include <stdexcept>

namespace vorel::render {

namespace shaders {

// Locations 0 and 1 must match the attributes that makeOverlayQuadArray sets up.
const char* const hudVertex = R"glsl(#version 460 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
out vec2 texel;
void main() {
    texel = uv;
    gl_Position = vec4(position, 0.0, 1.0);
}
)glsl";

// The sampler is never assigned a unit, so it keeps the default 0, which is the unit begin
// selects. The texel's alpha goes out unchanged and drives the blending.
const char* const hudFragment = R"glsl(#version 460 core
in vec2 texel;
uniform sampler2D image;
out vec4 colour;
void main() {
    colour = texture(image, texel);
}
)glsl";

}  // namespace shaders

void deleteOverlayProgram(unsigned program) {
    // A program deleted while current stays in use; the next pass must not inherit it.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (program != 0 && static_cast<GLuint>(current) == program) glUseProgram(0);
    // GL ignores program 0, so this also works for a HudOverlayImpl whose program was never built.
    glDeleteProgram(program);
}

unsigned compileOverlayProgram(const char* vertexText, const char* fragmentText, const std::string& owner) {
    std::string log;
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexText, log);
    // A failed vertex stage skips the fragment stage and leaves 0 here, so the single test below
    // covers both failures.
    const GLuint fragment = vertex == 0 ? 0 : compileStage(GL_FRAGMENT_SHADER, fragmentText, log);
    if (fragment == 0) {
        if (vertex != 0) glDeleteShader(vertex);
        throw std::runtime_error(owner + " shader failed to compile");
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // Shaders still attached are just marked for deletion and go away with the program, on the
    // failed path as well.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (linked != GL_TRUE) {
        glDeleteProgram(program);
        throw std::runtime_error(owner + " shader failed to link");
    }
    return program;
}

// Every name starts at 0, which the glDelete calls ignore, so the destructor can clean up an
// object that was only partly built.
struct HudOverlayImpl {
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    GLuint textures[2] = {0, 0};
    int widths[2] = {0, 0};
    int height = 0;

    ~HudOverlayImpl() {
        glDeleteTextures(2, textures);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vertexArray);
        deleteOverlayProgram(program);
    }

    void begin(int windowWidth, int windowHeight) const {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        // The viewport has to span the whole window, because overlayQuad maps window pixels to
        // clip space on that basis.
        glViewport(0, 0, windowWidth, windowHeight);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBindVertexArray(vertexArray);
    }

    // Sets fixed values rather than the caller's earlier ones. The viewport, program, blend
    // factors, vertex array and disabled scissor test stay as begin left them.
    static void end() {
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }

    // A null upload draws what the texture already holds. The upload comes before the rectangle
    // test, so a hidden screen still gets its new picture.
    void image(int index, const Pixels* upload, const PixelRect& rect, int windowWidth, int windowHeight) const {
        glBindTexture(GL_TEXTURE_2D, textures[index]);
        if (upload != nullptr && upload->width > 0 && upload->height > 0) {
            // Rows are tightly packed. With an alignment of 8, for example, a row 5 pixels wide
            // would be read as 24 bytes instead of 20.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, upload->width, upload->height, GL_RGBA, GL_UNSIGNED_BYTE,
                            upload->data);
        }
        // An inverted rectangle would show the image mirrored, a zero one nothing at all.
        if (!showsPixels(rect) || windowWidth <= 0 || windowHeight <= 0) return;
        const OverlayQuad quad = overlayQuad(rect, windowWidth, windowHeight);
        // The array buffer binding is not part of the vertex array, so binding the latter in begin
        // does not select this buffer.
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(quad), quad.data());
        countDrawCall();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
};

HudOverlay::HudOverlay(int topWidth, int bottomWidth, int height) {
    checkScreenSizes(topWidth, bottomWidth, height);
    // Built in a local and handed over at the end: if a later step throws, its destructor releases
    // what exists so far.
    auto impl = std::make_unique<HudOverlayImpl>();
    impl->program = compileOverlayProgram(shaders::hudVertex, shaders::hudFragment, "overlay");
    impl->widths[0] = topWidth;
    impl->widths[1] = bottomWidth;
    impl->height = height;

    makeOverlayQuadArray(impl->vertexArray, impl->buffer);

    glGenTextures(2, impl->textures);
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, impl->textures[i]);
        // Allocates storage without contents; later uploads replace texels and never resize, which
        // is why image sizes are checked against these.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, impl->widths[i], height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    impl_ = std::move(impl);
}

// Defined here, where HudOverlayImpl is complete, as the unique_ptr needs that to delete it.
HudOverlay::~HudOverlay() = default;

void HudOverlay::draw(const Pixels& top, const Pixels& bottom, const PixelRect& topRect,
                      const PixelRect& bottomRect, int windowWidth, int windowHeight) {
    checkScreenImage(top, impl_->widths[0], impl_->height);
    checkScreenImage(bottom, impl_->widths[1], impl_->height);
    impl_->begin(windowWidth, windowHeight);
    impl_->image(0, &top, topRect, windowWidth, windowHeight);
    impl_->image(1, &bottom, bottomRect, windowWidth, windowHeight);
    HudOverlayImpl::end();
    // Comes after both quads so that the kept frame includes them.
    keepFrameIfRequested(windowWidth, windowHeight);
}

void HudOverlay::drawTop(const Pixels& top, const PixelRect& topRect, int windowWidth, int windowHeight,
                         bool upload) {
    // Without an upload `top` is neither checked nor read, and the texture must have been filled
    // by an earlier call of this method or draw.
    if (upload) checkScreenImage(top, impl_->widths[0], impl_->height);
    impl_->begin(windowWidth, windowHeight);
    impl_->image(0, upload ? &top : nullptr, topRect, windowWidth, windowHeight);
    HudOverlayImpl::end();
}

}  // namespace vorel::render
