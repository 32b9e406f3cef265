/*
 * Holds a copy of the window's picture in a texture attached to a framebuffer, so it can be drawn
 * again later. requestFrameKeep raises a flag, the next keepFrameIfRequested with a positive size
 * lowers it and blits the window into the texture, and drawKeptFrame blits that back while a copy
 * is held. They share one record, whose GL objects are made for the first copy and reused until
 * releaseKeptFrame.
 */
#include "render/frame_keep.hpp"

#include <epoxy/gl.h>

namespace vorel::render {

namespace {

// The one kept frame of the process.
KeptFrame& record() {
    static KeptFrame kept;
    return kept;
}

}  // namespace

void requestFrameKeep() { record().requested = true; }
bool frameKeepRequested() { return record().requested; }
bool frameKept() { return record().held; }
const KeptFrame& keptFrame() { return record(); }

void keepFrameIfRequested(int windowWidth, int windowHeight) {
    KeptFrame& kept = record();
    if (!kept.requested || windowWidth <= 0 || windowHeight <= 0) return;
    // Lowered only after the size check, so a request made while the window has no area waits for
    // a later frame.
    kept.requested = false;
    if (kept.texture == 0) {
        glGenTextures(1, &kept.texture);
        glGenFramebuffers(1, &kept.framebuffer);
    }
    // A new record is 0 x 0, so the first copy gets its storage here too.
    if (windowWidth != kept.width || windowHeight != kept.height) {
        glBindTexture(GL_TEXTURE_2D, kept.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, windowWidth, windowHeight, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, kept.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, kept.texture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        kept.width = windowWidth;
        kept.height = windowHeight;
    }
    // The scissor test clips blits as well and would cut the copy short.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept.framebuffer);
    glBlitFramebuffer(0, 0, windowWidth, windowHeight, 0, 0, windowWidth, windowHeight,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    kept.held = true;
}

void drawKeptFrame(int windowWidth, int windowHeight) {
    const KeptFrame& kept = record();
    if (!kept.held) return;
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, kept.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The window may have been resized since the copy, hence two sizes and linear filtering.
    glBlitFramebuffer(0, 0, kept.width, kept.height, 0, 0, windowWidth, windowHeight,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void releaseKeptFrame() {
    KeptFrame& kept = record();
    if (kept.texture != 0) {
        glDeleteFramebuffers(1, &kept.framebuffer);
        glDeleteTextures(1, &kept.texture);
    }
    // This also drops a request not yet served.
    kept = KeptFrame{};
}

}  // namespace vorel::render
