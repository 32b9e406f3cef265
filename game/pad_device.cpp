#include "game/pad_device.hpp"

#include <SDL.h>

void PadDevice::openFirst() {
    // The count is read again each time round: a controller may come or go during the scan.
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (!SDL_IsGameController(index)) continue;
        controller = SDL_GameControllerOpen(index);
        if (controller != nullptr) {
            instanceId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            return;
        }
    }
}

void PadDevice::close() {
    if (controller != nullptr && SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) SDL_GameControllerClose(controller);
    controller = nullptr;
    instanceId = -1;
}
