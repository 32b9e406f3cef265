/*
 * Takes a rectangle of the picture, blurs a small copy of it and adds that copy back as light. The
 * first half is plain arithmetic: it decides whether the pass runs, turns two strengths into bytes
 * and gives the tap distance for each blur step. GlowPass::apply saves the GL state it is about to
 * touch, shrinks the region through two blits, blurs it by drawing back and forth between two
 * textures, then blends the result over the region and restores the state. The blur must end in
 * texture 1, because the final draw samples that one.
 */
#include "render/glow.hpp"

#include "render/pass_state.hpp"
#include "render/program.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

// Works in float like the rest of the rules, so 0.7 * 255 + 0.5 lands on 179 as it does on the
// handheld; NaN becomes 0.
std::uint8_t unitByte(float value) {
    const float scaled = value * 255.0f + 0.5f;
    // The negated test catches NaN as well as zero and negative values, since a comparison with
    // NaN is false.
    if (!(scaled > 0.0f)) return 0;
    // Tested before the cast, because converting a float outside the byte range to an integer is
    // undefined. Infinity ends here too.
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(scaled);
}

}  // namespace

// Negative strengths run the pass as well, while -0.0 compares equal to 0 and does not.
bool glowRuns(float strength, bool forced) { return forced || strength != 0.0f; }

// For a = 0.9 and b = 0.5 the sum is 1.4, so they become 0.45 and 0.25 and give the bytes 115 and
// 64. A sum of exactly 1 is left alone, and so is a NaN sum, which fails the comparison.
// GlowPass::apply reads the halved flag to choose its composite scale.
GlowComposite glowComposite(float a, float b) {
    GlowComposite composite;
    composite.halved = a + b > 1.0f;
    if (composite.halved) {
        a *= 0.5f;
        b *= 0.5f;
    }
    composite.colourByte = unitByte(a);
    composite.alphaByte = unitByte(b);
    return composite;
}

// Steps 0, 1 and 2 give 4.5, 3.0 and 1.5 texels, so the taps close in from round to round.
float glowBlurOffsetTexels(int step) { return 4.5f - 1.5f * static_cast<float>(step); }

// Steps 0, 1 and 2 give 1.5, 1.22 and 1.0; the last would be 0.94 without the floor.
float glowBlurWeight(int step) { return std::max(1.5f - 0.28f * static_cast<float>(step), 1.0f); }

// Steps 0, 1 and 2 give 192, 156 and 128. The floor of 1 in glowBlurWeight keeps the scaled value
// at 128.5 or more, so no lower clamp is needed, and the upper one matters just for steps of -2
// and below.
std::uint8_t glowBlurWeightAlphaByte(int step) {
    const float scaled = glowBlurWeight(step) * 128.0f + 0.5f;
    return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}

}  // namespace vorel::runtime

namespace vorel::render {

// Texture 0 holds the first, larger copy. Textures 1 and 2 share the smaller size and take turns
// as source and target of the blur.
struct GlowPassImpl {
    bool created = false;
    GLuint textures[3] = {0, 0, 0};
    GLuint framebuffers[3] = {0, 0, 0};  // framebuffer k renders into texture k
    // Carries no attributes; it exists because a core profile context refuses to draw without a
    // bound vertex array.
    GLuint vertexArray = 0;
};

namespace {

// The second size is half the first in each direction, so the linear blit between them averages
// blocks of 2 x 2 texels.
constexpr GLsizei kShrunkWidth = 256;
constexpr GLsizei kShrunkHeight = 128;
constexpr GLsizei kBlurWidth = 128;
constexpr GLsizei kBlurHeight = 64;

}  // namespace

GlowPass::GlowPass() : impl_(std::make_unique<GlowPassImpl>()) {}

GlowPass::~GlowPass() {
    // Without a completed first apply there are no GL objects, and destruction makes no GL call.
    if (impl_->created) {
        glDeleteFramebuffers(3, impl_->framebuffers);
        glDeleteTextures(3, impl_->textures);
        glDeleteVertexArrays(1, &impl_->vertexArray);
    }
}

void GlowPass::apply(const PixelRect& region, const runtime::GlowComposite& composite) {
    if (region.width <= 0 || region.height <= 0) return;

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLint activeUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    // The caller's active unit is read first, then unit 0 is selected, because the texture binding
    // query answers for the active unit.
    glActiveTexture(GL_TEXTURE0);
    GLint unitTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &unitTexture);
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    GLint drawFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    GLint vertexArray = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    GLint blendSource = GL_ONE;
    GLint blendDestination = GL_ZERO;
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSource);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDestination);
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
    const bool depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    const bool culling = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);

    // Comes after the state queries: the setup binds textures on unit 0 and would otherwise
    // overwrite the binding to be restored.
    if (!impl_->created) {
        glGenTextures(3, impl_->textures);
        // Created, not just named, so they can be set up without binding them.
        glCreateFramebuffers(3, impl_->framebuffers);
        for (int k = 0; k < 3; ++k) {
            glBindTexture(GL_TEXTURE_2D, impl_->textures[k]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, k == 0 ? kShrunkWidth : kBlurWidth,
                         k == 0 ? kShrunkHeight : kBlurHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            // These textures have a single level, and the default minifying filter expects
            // mipmaps, which would make them incomplete for sampling.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // Taps that fall outside the image repeat its border instead of bringing in colour
            // from the opposite side.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glNamedFramebufferTexture(impl_->framebuffers[k], GL_COLOR_ATTACHMENT0, impl_->textures[k], 0);
        }
        glGenVertexArrays(1, &impl_->vertexArray);
        impl_->created = true;
    }

    // The scissor test clips blits as well as draws, so it has to be off before the first blit
    // into the small textures.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, impl_->framebuffers[0]);
    // The region is stretched to the fixed size whatever its shape; the composite viewport
    // stretches it back.
    glBlitFramebuffer(region.x, region.y, region.x + region.width, region.y + region.height, 0, 0, kShrunkWidth,
                      kShrunkHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->framebuffers[0]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, impl_->framebuffers[1]);
    glBlitFramebuffer(0, 0, kShrunkWidth, kShrunkHeight, 0, 0, kBlurWidth, kBlurHeight, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);

    const GLuint glow = glowProgram();
    glUseProgram(glow);
    glBindVertexArray(impl_->vertexArray);
    glUniform1i(glGetUniformLocation(glow, "image"), 0);
    glUniform1i(glGetUniformLocation(glow, "pass"), 0);
    // The weights stay the same for all rounds, so they are set once; between blur draws just the
    // target, the source and the tap offset change.
    glUniform1f(glGetUniformLocation(glow, "centreWeight"), 128.0f / 255.0f);
    glUniform1f(glGetUniformLocation(glow, "sideWeight"), 64.0f / 255.0f);
    const GLint tapOffset = glGetUniformLocation(glow, "tapOffset");
    // Source and target must be different textures, as sampling the texture being rendered to is
    // undefined.
    const auto blur = [&](GLuint target, GLuint source, float dx, float dy) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        glViewport(0, 0, kBlurWidth, kBlurHeight);
        glBindTexture(GL_TEXTURE_2D, source);
        glUniform2f(tapOffset, dx, dy);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    };
    // Each round blurs vertically from texture 1 into 2, then horizontally back into 1. Dividing
    // by the texture size turns texels into texture coordinates: 4.5 texels are about 0.070 of the
    // height and 0.035 of the width.
    for (int step = 0; step < 3; ++step) {
        const float offset = runtime::glowBlurOffsetTexels(step);
        blur(impl_->framebuffers[2], impl_->textures[1], 0.0f, offset / static_cast<float>(kBlurHeight));
        blur(impl_->framebuffers[1], impl_->textures[2], offset / static_cast<float>(kBlurWidth), 0.0f);
    }

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    // The viewport confines the glow to the region, and a scissor test the caller had on applies
    // again to this draw.
    glViewport(region.x, region.y, region.width, region.height);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);  // added to the picture
    glBindTexture(GL_TEXTURE_2D, impl_->textures[1]);
    glUniform1i(glGetUniformLocation(glow, "pass"), 1);
    glUniform1f(glGetUniformLocation(glow, "compositeColour"), static_cast<float>(composite.colourByte) / 255.0f);
    glUniform1f(glGetUniformLocation(glow, "compositeAlpha"), static_cast<float>(composite.alphaByte) / 255.0f);
    glUniform1f(glGetUniformLocation(glow, "blurredAlpha"), 0.0f);  // the blurred image carries alpha 0
    // A halved pair gets twice the scale, to make up for the halving in glowComposite.
    glUniform1f(glGetUniformLocation(glow, "compositeScale"), composite.halved ? 2.0f : 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    glBlendFunc(static_cast<GLenum>(blendSource), static_cast<GLenum>(blendDestination));
    // Blending was switched on for the composite, so it may need turning off or staying on; depth
    // test and culling were switched off and can only need turning on.
    setSwitch(GL_BLEND, blending);
    if (depthTest) glEnable(GL_DEPTH_TEST);
    if (culling) glEnable(GL_CULL_FACE);
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    // Rebound while unit 0 is still active; after the next line it would land on the caller's
    // unit.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(unitTexture));
    glActiveTexture(static_cast<GLenum>(activeUnit));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glUseProgram(static_cast<GLuint>(program));
}

}  // namespace vorel::render
