#pragma once

#include "game/key_resolver.hpp"
#include "game/touch_tracker.hpp"
#include "qol/bindings.hpp"
#include "qol/input_state.hpp"
#include "runtime/player/pad.hpp"

#include <array>
#include <cstdint>
#include <string>

// An action and the handheld button bit it holds.
struct PadBit {
    vorel::Action action;
    std::uint32_t bit;
};

// The actions that are handheld buttons. The four directions make the stick instead; Walk,
// DebugOverlay and Fullscreen give nothing to the pad.
inline constexpr std::array<PadBit, 8> kPadBits = {{
    {vorel::Action::A, vorel::runtime::kButtonA},
    {vorel::Action::B, vorel::runtime::kButtonB},
    {vorel::Action::X, vorel::runtime::kButtonX},
    {vorel::Action::Y, vorel::runtime::kButtonY},
    {vorel::Action::L, vorel::runtime::kButtonL},
    {vorel::Action::R, vorel::runtime::kButtonR},
    {vorel::Action::Start, vorel::runtime::kButtonStart},
    {vorel::Action::Select, vorel::runtime::kButtonSelect},
}};

// One frame's handheld pad: the buttons of the active actions, the direction actions as a
// stick of length 145 (90 while walking) with up positive, and the mouse's touch.
vorel::runtime::PadState buildPadState(const vorel::InputState& input, const game_touch::Tracker& touch);
