#pragma once

// Draws a UI batch: its triangle ranges under their clips, with the text runs drawn between
// them in the order the menu added them. Needs the GL context current.

#include "render/ui_batch.hpp"

#include <memory>

namespace vorel::render {

struct UiDrawImpl;

class UiDraw {
public:
    UiDraw();
    ~UiDraw();
    UiDraw(const UiDraw&) = delete;
    UiDraw& operator=(const UiDraw&) = delete;

    // Draws into the current framebuffer over what is there.
    void draw(const UiBatch& batch, int windowWidth, int windowHeight);

private:
    std::unique_ptr<UiDrawImpl> impl_;
};

}  // namespace vorel::render
