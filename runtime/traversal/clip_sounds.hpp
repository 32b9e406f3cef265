#pragma once

// Sound requests from a character clip's sound channels: step tracks whose value rises when a
// sound should start and falls when it should stop, each sub-animation naming its sound in a
// small payload. The player rig restarts the follower when its clip changes and updates it
// while the clip stays; the level session plays the calls and stops the stops.

#include "assets/anim.hpp"
#include "runtime/script/character_sounds.hpp"
#include "runtime/script/sound_call.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::runtime {

// Stop the voices of an effect that a clip sound started under its source key.
struct SoundStop {
    std::uint16_t sound = 0;
    std::uint16_t handle = 0;
};

inline constexpr std::uint32_t kPulseChannel = 0x6C22818Fu;      // payload names an effect
inline constexpr std::uint32_t kCharacterChannel = 0x3A01A706u;  // payload names a table slot
inline constexpr std::uint32_t kPulseValueTrack = 0x0FFE43CFu;
inline constexpr std::uint32_t kCharacterValueTrack = 0x13E3511Cu;

struct SoundPulseRecord {
    std::uint32_t sound = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    float chance = 0;
    std::uint8_t flag = 0;
    bool valid = false;  // the payload is longer than 16 bytes
};

struct CharacterSoundRecord {
    std::uint32_t slotWord = 0;  // its low byte is the slot
    float chance = 0;
    std::uint32_t third = 0;
    std::uint8_t flag = 0;
    bool valid = false;  // the payload is longer than 12 bytes
};

SoundPulseRecord soundPulseRecord(const std::vector<unsigned char>& payload);
CharacterSoundRecord characterSoundRecord(const std::vector<unsigned char>& payload);

// The value at t of the first track with that hash: its last key at or before t; 0 before the
// first key, without keys or without such a track.
float stepTrackValue(const std::vector<assets::AnimTrack>& tracks, unsigned hash, float t);

struct ClipSounds {
    std::vector<bool> tracked;     // by effect id: stopped on a fall, played once while sounding
    std::vector<float> lastValues;  // one per sub-animation

    // Takes each sound channel's value at t without asking for anything.
    void restart(const assets::Animation& clip, float t);
    void sample(const assets::Animation& clip, float t);
    // Appends the calls and stops of the channels that rose or fell since the last call; a
    // clip whose channel count changed is sampled instead.
    void update(const assets::Animation& clip, float t, const std::array<float, 3>& position,
                const CharacterSounds& sounds, GameRandom& random, std::vector<SoundCall>& calls,
                std::vector<SoundStop>& stops);

private:
    bool isTracked(std::uint32_t id) const { return id < tracked.size() && tracked[id]; }
};

}  // namespace vorel::runtime
