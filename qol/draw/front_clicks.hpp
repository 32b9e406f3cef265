#pragma once

#include "frontend/flow.hpp"
#include "frontend/front_end.hpp"
#include "frontend/page_targets.hpp"
#include "qol/front_panels.hpp"

#include <SDL.h>

#include <vector>

namespace qol {

// The page's buttons first, in order, with their bits as codes (A 1, B 2, Y 3, anything else
// 0), then one item target per item box with its position as index.
std::vector<ClickTarget> clickTargets(const vorel::frontend::PageTargets& targets);

// Left clicks on the bottom-page panel, turned into the front end's touch and button input.
struct FrontClicks {
    // True when the event is a left press while the page panel is shown over a page with
    // something to click; the hit, if any, waits in the queue. Window pixels, y down.
    bool consume(const SDL_Event& event, int windowW, int windowH, const vorel::frontend::FrontEnd& front);
    // Moves the queued click into one update's input: an item as the pointed row, a button as
    // its bit.
    void apply(vorel::frontend::FrontInput& input);

    FrontClickQueue queue;
};

}  // namespace qol
