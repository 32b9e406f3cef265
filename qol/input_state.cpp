/*
 * Turns presses and releases into the set of active actions. event records each input in both
 * binding lists, and active, horizontal and vertical work their answers out from those flags on
 * every call. One input may drive several bindings and one action may have several inputs; an
 * action is on while at least one of its bindings is.
 */
#include "qol/input_state.hpp"

#include <utility>

namespace vorel {

namespace {

void press(std::vector<Binding>& list, Source source, int code, bool down) {
    for (Binding& b : list) {
        if (b.source != source || b.code != code) continue;
        // A toggle flips on the press edge only: a second press without a release between
        // leaves it alone.
        if (down && b.mode == kToggle && !b.held) b.toggled = !b.toggled;
        b.held = down;
    }
}

bool anyOn(const std::vector<Binding>& list, Action action) {
    for (const Binding& b : list) {
        if (b.action != action) continue;
        // A toggle ignores held here: it stays on after the release until the next press.
        if (b.mode == kToggle ? b.toggled : b.held) return true;
    }
    return false;
}

}  // namespace

InputState::InputState(std::vector<Binding> bindings) : file_(std::move(bindings)) {}

void InputState::fix(Action action, Source source, int code) {
    fixed_.push_back(Binding{action, source, code, kHold, false, false});
}

void InputState::event(Source source, int code, bool down, bool repeat) {
    if (repeat) return;
    press(file_, source, code, down);
    press(fixed_, source, code, down);
}

void InputState::reset() {
    for (std::vector<Binding>* list : {&file_, &fixed_}) {
        for (Binding& b : *list) {
            b.held = false;
            b.toggled = false;
        }
    }
}

void InputState::rebind(std::vector<Binding> bindings) { file_ = std::move(bindings); }

void InputState::rebindKeepingHeld(std::vector<Binding> bindings) {
    for (Binding& n : bindings) {
        for (const Binding& o : file_) {
            if (o.source != n.source || o.code != n.code) continue;
            // Carrying held over keeps a hold action going through the change, and stops another
            // down event of a held toggle key from flipping it.
            n.held = n.held || o.held;
            if (n.mode == kToggle && o.mode == kToggle && n.action == o.action) n.toggled = n.toggled || o.toggled;
        }
    }
    file_ = std::move(bindings);
}

void InputState::retargetFixed(Source source, int code, Action action) {
    for (Binding& b : fixed_) {
        // A held binding keeps its action until release, so a press ends on the action it began.
        if (b.source == source && b.code == code && !b.held) b.action = action;
    }
}

bool InputState::active(Action action) const { return anyOn(file_, action) || anyOn(fixed_, action); }

// Opposite directions held together cancel to 0.
int InputState::horizontal() const { return (active(Action::Right) ? 1 : 0) - (active(Action::Left) ? 1 : 0); }

int InputState::vertical() const { return (active(Action::Down) ? 1 : 0) - (active(Action::Up) ? 1 : 0); }

}  // namespace vorel
