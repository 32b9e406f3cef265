/*
 * Holds a queue-fed SDL playback device for the life of one object and releases only what was
 * actually opened.
 */
#include "game/movie_sound.hpp"

#include "game/game_audio.hpp"

namespace game_movie {

MovieSound::MovieSound() {
    int started = 0;
    withSoundLibrariesQuiet([&] { started = SDL_InitSubSystem(SDL_INIT_AUDIO); });
    if (started != 0) return;
    audioUp = true;
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;
    SDL_AudioSpec have{};
    // With no changes allowed, SDL converts for the hardware itself, so queued data keeps the
    // wanted format.
    withSoundLibrariesQuiet([&] { device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0); });
    if (device != 0) SDL_PauseAudioDevice(device, 0);
}

MovieSound::~MovieSound() {
    if (device != 0) SDL_CloseAudioDevice(device);
    if (audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace game_movie
