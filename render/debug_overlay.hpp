#pragma once

#include "render/frame_stats.hpp"

#include <memory>
#include <string>
#include <vector>

namespace vorel::render {

struct DebugOverlayImpl;

// Draws the debug text lines unscaled over the window's top-left corner, and carries the GPU
// frame timer the game program brackets each frame with while the overlay is shown. Needs the
// GL context current for its whole life; its GL objects go with it.
class DebugOverlay {
private:
    // Declared before the timer: made first, destroyed last.
    std::unique_ptr<DebugOverlayImpl> impl_;

public:
    DebugOverlay();
    ~DebugOverlay();
    DebugOverlay(const DebugOverlay&) = delete;
    DebugOverlay& operator=(const DebugOverlay&) = delete;

    // Draws the lines at scale 1 in a window below 600 pixels high, else at scale 2, with the
    // picture's top-left corner `left` pixels from the window's left edge and `down` pixels
    // below its top edge (the window's corner by default; the level puts it at the top
    // screen's). Not a counted draw call, so the overlay does not change the figures it shows.
    void draw(const std::vector<std::string>& lines, int windowWidth, int windowHeight, int left = 0, int down = 0);

    GpuFrameTimer frameTimer;
};

}  // namespace vorel::render
