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

    // Draws the lines at scale 1 in a window below 600 pixels high, else at scale 2. Not a
    // counted draw call, so the overlay does not change the figures it shows.
    void draw(const std::vector<std::string>& lines, int windowWidth, int windowHeight);

    GpuFrameTimer frameTimer;
};

}  // namespace vorel::render
