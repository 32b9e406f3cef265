/*
 * Checks how held actions and a touch tracker become one PadState, and how key names become SDL
 * key codes. The helpers bind each action to a key of its own, press the keys of the wanted
 * actions and build the pad, so a table row needs only the held actions and the expected values.
 * Each call starts from a fresh InputState, so nothing stays held between rows.
 */
#include "game/pad_input.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>

namespace {

using vorel::Action;

// One key per action, its code the action's number plus 100.
vorel::InputState everyActionOnAKey() {
    std::vector<vorel::Binding> bindings;
    for (int a = 0; a < vorel::kActionCount; ++a) {
        vorel::Binding binding;
        binding.action = static_cast<Action>(a);
        binding.source = vorel::Source::Key;
        // padWith presses keys by the same sum, so the two must change together: action 3 listens
        // to code 103.
        binding.code = 100 + a;
        bindings.push_back(binding);
    }
    return vorel::InputState(bindings);
}

vorel::runtime::PadState padWith(std::initializer_list<Action> held, const game_touch::Tracker& touch = {}) {
    vorel::InputState input = everyActionOnAKey();
    // Nothing is released before the pad is built, so opposite directions in one list are down
    // together.
    for (Action action : held) input.event(vorel::Source::Key, 100 + static_cast<int>(action), true, false);
    return buildPadState(input, touch);
}

TEST(PadInput, ButtonsAreTheBitsOfTheActiveActions) {
    struct Case {
        std::initializer_list<Action> held;
        std::uint32_t buttons;
    } cases[] = {
        {{}, 0},
        {{Action::A, Action::X, Action::Select}, 0x405},
        {{Action::B}, 0x2},
        {{Action::Y}, 0x800},
        {{Action::L, Action::R}, 0x300},
        {{Action::Start}, 0x8},
        // Directions make the stick, the rest make nothing.
        {{Action::Up, Action::Down, Action::Left, Action::Right, Action::Walk, Action::DebugOverlay,
          Action::Fullscreen},
         0},
    };
    for (const Case& c : cases) EXPECT_EQ(padWith(c.held).buttons, c.buttons);
}

// The stick's length is 145, or 90 with Walk. A diagonal splits it over both axes, so 90 / sqrt(2)
// = 63.6 gives 64. Up is positive y. Opposite directions cancel before the length is applied: Up,
// Down and Right together give the full 145, 0.
TEST(PadInput, DirectionsMakeAStickOfFixedLength) {
    struct Case {
        std::initializer_list<Action> held;
        int x, y;
    } cases[] = {
        {{Action::Right, Action::Up}, 103, 103},
        {{Action::Right, Action::Up, Action::Walk}, 64, 64},
        {{Action::Up}, 0, 145},
        {{Action::Down}, 0, -145},
        {{Action::Left, Action::Down}, -103, -103},
        {{Action::Left, Action::Walk}, -90, 0},
        {{Action::Left, Action::Right}, 0, 0},
        {{Action::Up, Action::Down, Action::Right}, 145, 0},
        {{Action::Walk}, 0, 0},
    };
    for (const Case& c : cases) {
        const vorel::runtime::PadState pad = padWith(c.held);
        EXPECT_EQ(pad.stickX, c.x);
        EXPECT_EQ(pad.stickY, c.y);
    }
    // A diagonal keeps the full length: 145 / sqrt(2) to the nearest whole number.
    EXPECT_EQ(std::lround(std::sqrt(145.0 * 145.0 / 2)), 103);
}

TEST(PadInput, TheTouchComesFromTheTracker) {
    const vorel::runtime::PadState touching = padWith({}, game_touch::Tracker{true, 319, 17});
    EXPECT_EQ(touching.touching, 1);
    EXPECT_EQ(touching.touchX, 319);
    EXPECT_EQ(touching.touchY, 17);
    // Without a touch only the flag is checked; the coordinates are left open.
    EXPECT_EQ(padWith({}, game_touch::Tracker{false, 3, 4}).touching, 0);
}

TEST(PadInput, KeyNamesWriteBlanksAsUnderscores) {
    EXPECT_EQ(resolveKey("Left_Ctrl"), SDLK_LCTRL);
    EXPECT_EQ(resolveKey("Left Ctrl"), SDLK_LCTRL);
    EXPECT_EQ(resolveKey("Keypad_Enter"), SDLK_KP_ENTER);
    EXPECT_EQ(resolveKey("Space"), SDLK_SPACE);
    // SDL's letter key codes are the lower-case characters, so a capital W still gives SDLK_w.
    EXPECT_EQ(resolveKey("W"), SDLK_w);
    EXPECT_EQ(resolveKey("_"), SDLK_SPACE);  // SDL takes a one-character name as that character
    // A name SDL does not know and an empty one both give 0, which is SDLK_UNKNOWN.
    EXPECT_EQ(resolveKey("No_Such_Key"), 0);
    EXPECT_EQ(resolveKey(""), 0);
}

}  // namespace
