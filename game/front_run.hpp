#pragma once

// The game program's loop while the front end is on screen: a scripted run of a front-end
// script, or the interactive loop until a save slot is chosen or the window is closed.

#include "assets/archive.hpp"
#include "frontend/flow.hpp"
#include "frontend/front_end.hpp"
#include "game/game_audio.hpp"
#include "qol/input_state.hpp"
#include "qol/stores_ports.hpp"
#include "render/debug_overlay.hpp"
#include "runtime/world/debug_metrics.hpp"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace game_front {

struct Options {
    std::string movieFolder;
    int language = 1;
    bool askLanguage = true;
    std::string frontScript;  // empty: interactive
    std::string screenshot;   // written at the end of a scripted run; empty for none
    std::string saveFile;     // whose slots the slot page lists; empty for no rows
    bool debugOverlay = false;
    std::function<void()> framePoll;  // may be empty
    qol::StoresPorts stores;
};

struct Outcome {
    bool quit = false;
    bool scripted = false;
    int slot = 0;
    bool newGame = false;
};

struct FrontDebugOverlay {
    bool startVisible = false;
    vorel::runtime::DebugMetrics metrics;
    std::unique_ptr<vorel::render::DebugOverlay> overlay;

    void draw(const vorel::InputState& input, const vorel::frontend::FrontEnd& front, int width, int height);
};

// The front end's button bits of the input actions, on press edges: a bit is set in the step
// where its action becomes active. `previous` holds each row's state of the last step and is
// rewritten every step. Up with Down held gives neither direction.
inline constexpr std::size_t kFrontPadRows = 7;
std::uint32_t frontStepBits(const vorel::InputState& input, std::array<bool, kFrontPadRows>& previous);

// `clock` gives the program's ticks of 1/3000 s; `audio` may be null.
Outcome run(SDL_Window* window, vorel::InputState& input, vorel::assets::VaskArchive& archive, GameAudio* audio,
            const Options& options, const std::function<unsigned()>& clock);

}  // namespace game_front
