/*
 * Puts a top and a bottom image from memory into the window, scaled by framebuffer blits. The
 * constructor creates one texture and framebuffer per screen at fixed sizes. present computes the
 * boxes and presentBoxes takes them from the caller; both end in show, which uploads the images,
 * clears the window and blits each texture to the rectangle from frontBlitTarget. Boxes count y
 * downwards from the window's top, whereas GL counts upwards from the bottom, so frontBlitTarget
 * flips them.
 */
#include "render/front_presenter.hpp"

#include "render/frame_keep.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vorel::render {

std::array<FrontBox, 2> stackedFrontBoxes(int topWidth, int bottomWidth, int height, int windowWidth,
                                          int windowHeight) {
    const float w = static_cast<float>(windowWidth);
    const float h = static_cast<float>(windowHeight);
    const float top = static_cast<float>(topWidth);
    const float bottom = static_cast<float>(bottomWidth);
    const float tall = static_cast<float>(height);
    // The largest scale at which two screen heights and the top screen's width fit. Screens 400
    // and 320 wide and 240 high in an 800 x 600 window give min(1.25, 2) = 1.25, so the upper box
    // is 500 x 300 at (150, 0) and the lower 400 x 300 at (200, 300).
    const float s = std::min(h / (2.0f * tall), w / top);
    FrontBox upper{(w - top * s) * 0.5f, (h - 2.0f * tall * s) * 0.5f, top * s, tall * s};
    FrontBox lower{(top - bottom) * s * 0.5f + upper.x, tall * s + upper.y, bottom * s, tall * s};
    return {upper, lower};
}

namespace {

// Rounds halves away from zero; empty when the value is no pixel coordinate at all.
std::optional<std::int64_t> roundEdge(float value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = std::round(static_cast<double>(value));
    // Compared as double, which holds both limits exactly; as a float the upper one would round up
    // to 2147483648.
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(rounded);
}

bool fits(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

std::optional<BlitTarget> frontBlitTarget(const FrontBox& box, int windowHeight) {
    // An inverted box would blit the image mirrored; it shows nothing instead.
    if (!(box.width > 0) || !(box.height > 0)) return std::nullopt;
    // Rounds the edges rather than the size, so boxes that share an edge meet without a gap or
    // overlap. x 10.4 with width 5.2 covers pixels 10 to 16.
    const auto left = roundEdge(box.x);
    const auto right = roundEdge(box.x + box.width);
    const auto upper = roundEdge(box.y);
    const auto lower = roundEdge(box.y + box.height);
    if (!left || !right || !upper || !lower) return std::nullopt;
    // In a window 600 high, a box from 0 to 300 becomes y 300 to 600. The subtraction is done in
    // 64 bits because an edge near the 32-bit limit can leave the range, which the check below
    // then catches.
    const std::int64_t y0 = windowHeight - *lower;
    const std::int64_t y1 = windowHeight - *upper;
    if (!fits(y0) || !fits(y1)) return std::nullopt;
    return BlitTarget{static_cast<std::int32_t>(*left), static_cast<std::int32_t>(y0),
                      static_cast<std::int32_t>(*right), static_cast<std::int32_t>(y1)};
}

struct FrontPresenterImpl {
    int widths[2] = {0, 0};
    int height = 0;
    GLuint textures[2] = {0, 0};
    GLuint framebuffers[2] = {0, 0};

    // The GL context must still be current here. Names that are still 0 are ignored by GL.
    ~FrontPresenterImpl() {
        glDeleteFramebuffers(2, framebuffers);
        glDeleteTextures(2, textures);
    }
};

FrontPresenter::FrontPresenter(int topWidth, int bottomWidth, int height) {
    checkScreenSizes(topWidth, bottomWidth, height);
    auto impl = std::make_unique<FrontPresenterImpl>();
    impl->widths[0] = topWidth;
    impl->widths[1] = bottomWidth;
    impl->height = height;
    glGenTextures(2, impl->textures);
    glGenFramebuffers(2, impl->framebuffers);
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, impl->textures[i]);
        // Storage is allocated once without contents; show only replaces the pixels, so the sizes
        // stay fixed for the presenter's life.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, impl->widths[i], height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, impl->framebuffers[i]);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, impl->textures[i], 0);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    impl_ = std::move(impl);
}

FrontPresenter::~FrontPresenter() = default;

void FrontPresenter::present(const Pixels& top, const Pixels& bottom, int windowWidth, int windowHeight) {
    show(top, bottom, windowWidth, windowHeight,
         stackedFrontBoxes(impl_->widths[0], impl_->widths[1], impl_->height, windowWidth, windowHeight));
}

void FrontPresenter::presentBoxes(const Pixels& top, const Pixels& bottom, int windowWidth, int windowHeight,
                                  const FrontBox& topBox, const FrontBox& bottomBox) {
    show(top, bottom, windowWidth, windowHeight, {topBox, bottomBox});
}

void FrontPresenter::show(const Pixels& top, const Pixels& bottom, int windowWidth, int windowHeight,
                          const std::array<FrontBox, 2>& boxes) {
    checkScreenImage(top, impl_->widths[0], impl_->height);
    checkScreenImage(bottom, impl_->widths[1], impl_->height);
    const Pixels* images[2] = {&top, &bottom};
    // Alignment is global GL state, and a larger value left by other code could make GL expect
    // padding: at 8, a row of 5 pixels (20 bytes) would be read as 24.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < 2; ++i) {
        // An empty image skips only the upload; its texture keeps its earlier contents and is
        // still blitted below.
        if (images[i]->width == 0 || images[i]->height == 0) continue;
        glBindTexture(GL_TEXTURE_2D, impl_->textures[i]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, images[i]->width, images[i]->height, GL_RGBA, GL_UNSIGNED_BYTE,
                        images[i]->data);
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glClearColor(0, 0, 0, 1);
    // Blackens whatever the boxes leave uncovered, including the place of a box that yields no
    // target.
    glClear(GL_COLOR_BUFFER_BIT);

    for (int i = 0; i < 2; ++i) {
        const std::optional<BlitTarget> target = frontBlitTarget(boxes[static_cast<std::size_t>(i)], windowHeight);
        if (!target) continue;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->framebuffers[i]);
        // Source rows run from the texture's top down, so the image's first row lands on top.
        glBlitFramebuffer(0, impl_->height, impl_->widths[i], 0, target->x0, target->y0, target->x1, target->y1,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Has to follow both blits, since it copies what the window holds at this moment.
    keepFrameIfRequested(windowWidth, windowHeight);
}

}  // namespace vorel::render
