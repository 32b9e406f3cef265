#pragma once

#include "render/overlay_quad.hpp"
#include "render/window.hpp"

#include <memory>
#include <string>

namespace vorel::render {

// Builds a program from two shader texts with the overlays' own failure texts: throws
// std::runtime_error with owner + " shader failed to compile" or owner + " shader failed to
// link", having released everything it made. The shaders are deleted once the link succeeds.
unsigned compileOverlayProgram(const char* vertexText, const char* fragmentText, const std::string& owner);

// Deletes an overlay's program, taking it out of use first when it is the current one.
void deleteOverlayProgram(unsigned program);

struct HudOverlayImpl;

// Draws the two handheld screen images over the 3D view as textured quads blended over the
// scene. Needs the GL context current for its whole life; its GL objects go with it.
class HudOverlay {
public:
    HudOverlay(int topWidth, int bottomWidth, int height);
    ~HudOverlay();
    HudOverlay(const HudOverlay&) = delete;
    HudOverlay& operator=(const HudOverlay&) = delete;

    // Uploads both images, draws the top one and then the bottom one into their rectangles
    // (an empty rectangle shows nothing) and ends the presented frame with the kept-frame copy.
    // An image larger than its texture, or with a negative size, throws before anything is drawn.
    void draw(const Pixels& top, const Pixels& bottom, const PixelRect& topRect, const PixelRect& bottomRect,
              int windowWidth, int windowHeight);

    // Draws the top texture alone, uploading `top` first when `upload` is true; not a whole
    // presented frame, so no frame copy is made.
    void drawTop(const Pixels& top, const PixelRect& topRect, int windowWidth, int windowHeight, bool upload);

private:
    std::unique_ptr<HudOverlayImpl> impl_;
};

}  // namespace vorel::render

// The overlay quad program: the image's texel at the interpolated uv, position unchanged.
namespace vorel::render::shaders {

extern const char* const hudVertex;
extern const char* const hudFragment;

}  // namespace vorel::render::shaders
