#pragma once

#include "assets/archive.hpp"
#include "audio/mixer.hpp"
#include "audio/music_player.hpp"
#include "audio/sound_player.hpp"
#include "runtime/script/music_block.hpp"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

// Lets the level scripts' music block drive the music player. Not owned: the player outlives it.
class MusicStreamDevice : public vorel::runtime::MusicStreams {
public:
    explicit MusicStreamDevice(vorel::audio::MusicPlayer& music, vorel::audio::Mixer& mix)
        : player(&music), mixer(&mix) {}
    ~MusicStreamDevice() override = default;

    // Starts the track at volume 0; the block raises it. The stream flag means nothing here.
    bool open(unsigned track, bool flag) override;
    void close() override;
    void setVolume(float volume) override;
    // A track that ran to its end is finished; the state without a track is not.
    bool finished() override;

    vorel::audio::MusicPlayer* player;
    vorel::audio::Mixer* mixer;  // where the player's voice sounds
};

// Calls `open` (SDL's audio start-up or a device open) with the process's standard error
// pointed at the null device. The sound libraries under SDL print lines of their own there when
// a machine has no sound card; what the program says about sound comes from SDL's error text,
// so standard error keeps to the program's own lines. Main thread only.
void withSoundLibrariesQuiet(const std::function<void()>& open);

// The program's one audio output. SDL's audio thread only locks `mutex`, mixes and unlocks;
// every main-thread call that reaches the mixer, the players or the music block holds the same
// mutex. Made in place inside the program's optional and never moved.
class GameAudio {
public:
    // Volumes in steps 0 to 10. Throws when the sound table or the music player cannot be
    // made; when only the SDL device fails it prints "audio: unavailable (...)" and stays silent.
    GameAudio(vorel::assets::VaskArchive& archive, unsigned char soundVolume, unsigned char musicVolume);
    ~GameAudio();
    GameAudio(const GameAudio&) = delete;
    GameAudio& operator=(const GameAudio&) = delete;

    static void callback(void* userdata, unsigned char* stream, int length);

    // Routes mood 0 of the level's music set; nothing without a device, a levels table or a
    // level of that scene.
    void startLevelMusic(vorel::assets::VaskArchive& archive, const std::string& scene);

    vorel::audio::Mixer mixer{48000};
    std::mutex mutex;
    std::optional<vorel::audio::SoundPlayer> sounds;
    std::optional<vorel::audio::MusicPlayer> music;
    std::optional<MusicStreamDevice> musicDevice;
    std::optional<vorel::runtime::MusicBlock> musicBlock;
    std::uint32_t device = 0;  // the open SDL device, 0 when none is open
};
