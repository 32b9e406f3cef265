/*
 * Connects the sound and music players to one SDL output device. The constructor builds the
 * mixer's users in dependency order and then opens the device, whose callback pulls mixed frames
 * on SDL's audio thread. The destructor closes the device before it takes the players down. Level
 * music goes through the music block, which works the music player through the stream device.
 */
#include "game/game_audio.hpp"

#include "assets/sound_tables.hpp"
#include "assets/table.hpp"
#include "save/slot_progress.hpp"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

bool MusicStreamDevice::open(unsigned track, bool /*flag*/) { return player->start(track, 0.0f); }

void MusicStreamDevice::close() { player->stop(); }

void MusicStreamDevice::setVolume(float volume) { player->setVolume(volume); }

// A negative voice means no track is loaded. Otherwise the track has ended once the mixer no
// longer plays its voice.
bool MusicStreamDevice::finished() {
    if (player->voice() < 0) return false;
    return !mixer->playing(player->voice());
}

// Works on the descriptor itself, so it affects the whole process while the call runs. If a
// descriptor cannot be made, the call still runs with standard error as it was.
void withSoundLibrariesQuiet(const std::function<void()>& open) {
    std::fflush(stderr);
    std::cerr.flush();
    const int saved = ::dup(STDERR_FILENO);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool redirected = saved >= 0 && quiet >= 0 && ::dup2(quiet, STDERR_FILENO) >= 0;
    // The duplicate on standard error keeps the null device open, so this descriptor can go at
    // once.
    if (quiet >= 0) ::close(quiet);
    const auto restore = [&] {
        // Flushed before the switch back, so text buffered during the call still goes to the null
        // device.
        std::fflush(stderr);
        if (redirected) ::dup2(saved, STDERR_FILENO);
        if (saved >= 0) ::close(saved);
    };
    // Standard error has to come back even when the call throws.
    try {
        open();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

GameAudio::GameAudio(vorel::assets::VaskArchive& archive, unsigned char soundVolume, unsigned char musicVolume) {
    // Each later member refers to earlier ones: the music player takes its names from the sound
    // tables, and the stream device points at the music player and the mixer.
    sounds.emplace(archive, mixer);
    music.emplace(archive, mixer, sounds->tables.musicNames);
    musicDevice.emplace(*music, mixer);
    musicBlock.emplace(*musicDevice);
    // Before the device runs, so no lock yet.
    sounds->setMasterVolume(static_cast<float>(soundVolume) / 10.0f);
    // A step of 8 becomes a volume of 0.8.
    music->setMasterVolume(static_cast<float>(musicVolume) / 10.0f);

    int started = 0;
    withSoundLibrariesQuiet([&] { started = SDL_InitSubSystem(SDL_INIT_AUDIO); });
    if (started != 0) {
        std::cout << "audio: unavailable (" << SDL_GetError() << ")\n";
        return;
    }
    SDL_AudioSpec desired{};
    desired.freq = 48000;
    desired.format = AUDIO_F32LSB;
    desired.channels = 2;
    desired.samples = 1024;
    desired.callback = &GameAudio::callback;
    desired.userdata = this;
    SDL_AudioSpec obtained{};
    SDL_AudioDeviceID id = 0;
    // The last argument allows no changes to the format, so SDL converts if needed and the
    // callback can rely on 48000 Hz stereo floats.
    withSoundLibrariesQuiet([&] { id = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, 0); });
    if (id == 0) {
        std::cout << "audio: unavailable (" << SDL_GetError() << ")\n";
        return;
    }
    device = id;
    // SDL opens devices paused, so the callback starts here, after the members are complete.
    SDL_PauseAudioDevice(device, 0);
}

GameAudio::~GameAudio() {
    // Closing waits for a running callback, so none runs once the members start to go.
    if (device != 0) SDL_CloseAudioDevice(device);
    device = 0;
    // Reverse order of construction, since the later members point at the earlier ones.
    musicBlock.reset();
    musicDevice.reset();
    music.reset();
    sounds.reset();
}

// A request of 8192 bytes makes 1024 frames; a length of zero or less mixes none.
void GameAudio::callback(void* userdata, unsigned char* stream, int length) {
    GameAudio& audio = *static_cast<GameAudio*>(userdata);
    const std::lock_guard<std::mutex> lock(audio.mutex);
    // Interleaved stereo floats: 8 bytes a frame.
    audio.mixer.mix(reinterpret_cast<float*>(stream), length > 0 ? static_cast<std::size_t>(length) / 8 : 0);
}

void GameAudio::startLevelMusic(vorel::assets::VaskArchive& archive, const std::string& scene) {
    if (device == 0) return;
    const vorel::assets::VaskEntry* entry = archive.find("tables/tableslevels.bxls");
    if (entry == nullptr) return;
    const vorel::assets::Table table = archive.parse(*entry, vorel::assets::parseTable);
    const std::optional<std::uint32_t> level = vorel::save::levelIdForScene(table, scene);
    if (!level) return;
    // Taken after the table is parsed, so the audio thread does not wait for that work. The set
    // and its route change under one lock, so no mix falls between them.
    const std::lock_guard<std::mutex> lock(mutex);
    const std::uint32_t set = vorel::assets::levelMusicSet(table, *level);
    musicBlock->levelSet = vorel::runtime::musicSetOfLevel(sounds->tables, static_cast<std::uint8_t>(set));
    musicBlock->moodRoute(0, true, true, 1.0f);
}
