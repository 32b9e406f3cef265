#pragma once
// The sound device a movie plays through, apart from the game's mixer: 22050 Hz, signed
// 16-bit stereo, 1024-frame buffers, fed by queueing from the main thread (no callback).
#include <SDL.h>

namespace game_movie {

struct MovieSound {
    // Opens and starts the default playback device; `device` stays 0 when SDL audio or the
    // device cannot be opened, and the movie then plays silently.
    MovieSound();
    ~MovieSound();
    MovieSound(const MovieSound&) = delete;
    MovieSound& operator=(const MovieSound&) = delete;

    SDL_AudioDeviceID device = 0;
    bool audioUp = false;
};

}  // namespace game_movie
