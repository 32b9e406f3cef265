#pragma once

#include "frontend/canvas.hpp"
#include "frontend/layout_draw.hpp"
#include "frontend/resources.hpp"

#include <string>

namespace vorel::frontend {

// What the super build-it prompt shows this frame; the texts come localised.
struct SuperBuildPromptView {
    std::string name;
    std::string cost;
    std::string prompt;
    std::string picture;  // file name in the layout's "images/" folder; empty keeps the layout's
    bool canBuy = false;  // false greys the prompt and hides the buy button
    bool open = false;    // opening or open, else closing
    float time = 0.0f;    // seconds since it started opening or closing
};

// Open, or still within its closing storyboard.
bool superBuildPromptVisible(Resources& resources, const SuperBuildPromptView& view);
LayoutScene superBuildPromptScene(Resources& resources, const SuperBuildPromptView& view);
void drawSuperBuildPrompt(Canvas& canvas, Resources& resources, const SuperBuildPromptView& view);

}  // namespace vorel::frontend
