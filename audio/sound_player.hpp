#pragma once

#include "assets/archive.hpp"
#include "assets/audio.hpp"
#include "assets/sound_tables.hpp"
#include "audio/mixer.hpp"
#include "audio/positional.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vorel::audio {

// The voices started per sound-effect id and caller handle, in start order. Every operation
// first forgets the voices the mixer no longer has.
class EffectVoices {
public:
    struct Entry {
        int voice = 0;
        unsigned effect = 0;
        unsigned short handle = 0;
        // Being faded out by a stop: no longer the voice that stands for its effect and
        // handle while a newer one of them sounds.
        bool fading = false;
    };

    explicit EffectVoices(Mixer& mixer) : mixer_(mixer) {}

    void add(int voice, unsigned effect, unsigned short handle);
    // The voice of the oldest entry with this effect and handle, or -1. An entry being faded
    // out counts only when no other entry of the pair is left.
    int find(unsigned effect, unsigned short handle);
    // Fades out (or, for a time of 0 or less, stops at once) the voice `find` names; false
    // when there is none. A fading entry stays until its voice has gone.
    bool stop(unsigned effect, unsigned short handle, float fadeSeconds);
    void prune();

    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry>::iterator pick(unsigned effect, unsigned short handle);

    Mixer& mixer_;
    std::vector<Entry> entries_;
};

// Plays the game's sound effects by effect id, flat or at a world position, caching each
// effect's decoded sound on first use. Called only under the mutex that guards the mixer.
class SoundPlayer {
public:
    struct Live {
        int voice = 0;
        EmitterShape shape;
        bool positional = false;
        Vec3 position{};  // zero for a flat voice; fixed at the start
        std::uint32_t baseRate = 0;
        std::int32_t rate = 0;  // the rate to play at before doppler
        bool boosted = false;
    };

    SoundPlayer(assets::VaskArchive& archive, Mixer& mixer);

    // The mixer voice, or -1 when the effect does not exist, has no sound or would not be
    // heard at that position.
    int play(unsigned effect, const Vec3* position, unsigned short handle);
    // A negative fade time takes the effect's own stop fade time.
    bool stop(unsigned effect, unsigned short handle, float fadeSeconds);
    bool setVolume(unsigned effect, unsigned short handle, float volume);
    // Plays the voice at `scale` times its sound's rate; the scale is absolute.
    bool scaleFrequency(unsigned effect, unsigned short handle, float scale);
    void update();
    void setMasterVolume(float volume);

    std::shared_ptr<const assets::Sound> sound(const assets::SoundEffect& effect);
    void prune();
    Live* live(int voice);
    Gains gainsOf(const Live& live) const;
    float dopplerOf(const Live& live) const;
    bool applyGains(const Live& live);
    bool applyPitch(const Live& live, float factor);

    const std::vector<assets::SoundEffect>& effects() const { return effects_; }
    float masterVolume() const { return masterVolume_; }

private:
    assets::VaskArchive& archive_;
    Mixer& mixer_;

public:
    EffectVoices effectVoices;
    assets::SoundTables tables;  // the owner hands their music track names to the music player
    Listener listener;           // written whole by the level session each update
    bool boost = false;          // while true, effects flagged for it start at 1.5 times their rate

private:
    std::vector<assets::SoundEffect> effects_;
    std::map<std::uint32_t, std::shared_ptr<const assets::Sound>> cache_;  // never evicted
    std::vector<Live> liveVoices_;
    float masterVolume_ = 1.0f;
};

// The fields of a sound-effect record, by their place among its eight raw values.
std::uint32_t effectFlags(const assets::SoundEffect& effect);
std::uint32_t effectVolumePercent(const assets::SoundEffect& effect);
std::uint32_t effectInner(const assets::SoundEffect& effect);
std::uint32_t effectOuter(const assets::SoundEffect& effect);
float effectStopFade(const assets::SoundEffect& effect);

inline constexpr std::uint32_t kEffectMayBoost = 1u << 3;

}  // namespace vorel::audio
