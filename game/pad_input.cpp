/*
 * Turns the input state and the mouse touch into one frame's pad.
 */
#include "game/pad_input.hpp"

#include <cmath>

vorel::runtime::PadState buildPadState(const vorel::InputState& input, const game_touch::Tracker& touch) {
    vorel::runtime::PadState pad;
    for (const PadBit& entry : kPadBits) {
        if (input.active(entry.action)) pad.buttons |= entry.bit;
    }
    const double h = input.horizontal();
    const double v = -input.vertical();
    const double length = std::hypot(h, v);
    if (length > 0) {
        // Dividing by the length gives diagonals the same reach: right and up together make 103
        // and 103, or 64 and 64 while walking. Zero length leaves the stick untouched.
        const double scale = input.active(vorel::Action::Walk) ? 90 : 145;
        pad.stickX = static_cast<std::int16_t>(std::lround(h / length * scale));
        pad.stickY = static_cast<std::int16_t>(std::lround(v / length * scale));
    }
    pad.touching = touch.active ? 1 : 0;
    pad.touchX = static_cast<std::int16_t>(touch.x);
    pad.touchY = static_cast<std::int16_t>(touch.y);
    return pad;
}
