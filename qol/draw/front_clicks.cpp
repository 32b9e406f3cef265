/*
 * Carries mouse clicks on the page panel over to the front end's own input. consume runs on an
 * event, tests the press against the page's targets and queues the result; apply runs later and
 * merges what the queue gives into one update's input. Button codes made by clickTargets are
 * turned back into bits in apply, so the two mappings have to change together.
 */
#include "qol/draw/front_clicks.hpp"

#include <cstdint>
#include <limits>

namespace qol {

namespace {

// The whole value must equal one constant, so a target that carries two buttons at once gets 0.
int buttonCode(std::uint32_t bits) {
    switch (bits) {
        case vorel::frontend::kButtonA: return 1;
        case vorel::frontend::kButtonB: return 2;
        case vorel::frontend::kButtonY: return 3;
        default: return 0;
    }
}

}  // namespace

std::vector<ClickTarget> clickTargets(const vorel::frontend::PageTargets& targets) {
    std::vector<ClickTarget> out;
    out.reserve(targets.buttons.size() + targets.items.size());
    for (const vorel::frontend::ButtonTarget& b : targets.buttons) {
        out.push_back(ClickTarget{Box{b.x, b.y, b.width, b.height}, false, 0, buttonCode(b.buttons)});
    }
    // The index counts items only: after two buttons, the first item sits at out[2] but has index
    // 0.
    for (std::size_t i = 0; i < targets.items.size(); ++i) {
        const vorel::frontend::TargetBox& t = targets.items[i];
        out.push_back(ClickTarget{Box{t.x, t.y, t.width, t.height}, true, i, 0});
    }
    return out;
}

bool FrontClicks::consume(const SDL_Event& event, int windowW, int windowH, const vorel::frontend::FrontEnd& front) {
    if (event.type != SDL_MOUSEBUTTONDOWN || event.button.button != SDL_BUTTON_LEFT) return false;
    const FrontPanels panels = frontPanels(windowW, windowH, 400, 240);
    if (!panels.shown) return false;
    const vorel::frontend::PageTargets targets = front.targets();
    // A page without targets leaves the press unconsumed, so it stays available to other handlers.
    if (targets.items.empty() && targets.buttons.empty()) return false;
    // A click beside every target still belongs to the panel: it must not reach the game's
    // own input as a stray press.
    queue.add(panelClick(panels.page, clickTargets(targets), static_cast<float>(event.button.x),
                         static_cast<float>(event.button.y)));
    return true;
}

void FrontClicks::apply(vorel::frontend::FrontInput& input) {
    const ClickAction action = queue.take();
    // Rows are counted in 32 bits; an index beyond them names no row.
    if (action.item && *action.item <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        input.row = static_cast<std::int32_t>(*action.item);
        input.pointed = true;
    }
    // The bit is added to those already set, so a click joins held keys instead of replacing them.
    // Code 0 adds nothing.
    switch (action.button) {
        case 1: input.buttons |= vorel::frontend::kButtonA; break;
        case 2: input.buttons |= vorel::frontend::kButtonB; break;
        case 3: input.buttons |= vorel::frontend::kButtonY; break;
        default: break;
    }
}

}  // namespace qol
