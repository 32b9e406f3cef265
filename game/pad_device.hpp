#pragma once

#include <SDL.h>

#include <cstdint>

// The game controller the program reads buttons from: the first attached joystick that SDL
// knows as a game controller. Not the handheld's pad (vorel::runtime::PadDevice), which the
// rules poll; this one only feeds controller buttons to the input state.
struct PadDevice {
    SDL_GameController* controller = nullptr;  // null when none is open
    std::int32_t instanceId = -1;               // the open controller's joystick instance id

    // Opens the first joystick that is a game controller and records its instance id. When
    // none opens, the controller stays null and the id is left as it was. Never closes one:
    // call it only while no controller is open.
    void openFirst();
    // Closes the open controller while SDL's game-controller subsystem is up (after SDL_Quit
    // SDL has closed it already), then forgets it: null and -1.
    void close();
};
