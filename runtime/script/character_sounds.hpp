#pragma once

// Sounds the rules of characters and pickups produce as SoundCall records: a character's
// landing, a collected stud, and footsteps found in an animation's footstep track.

#include "assets/anim.hpp"
#include "runtime/props/stud_collected.hpp"
#include "runtime/script/sound_call.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::runtime {

// The name hash of the animation track that marks footsteps.
inline constexpr std::uint32_t kFootstepTrack = 0x68CC6917;

// A character's sound-effect ids, by sound kind.
struct CharacterSounds {
    std::array<std::uint16_t, 34> ids{};

    // The landing sounds at a position: a fall faster than 1 adds entry 7 first; then entry 9
    // with the first flag, else 13 with the second, else 5.
    std::vector<SoundCall> landing(float fallSpeed, bool first, bool second, const std::array<float, 3>& position) const;
};

// The collect sound of a stud at a position.
SoundCall studCollectCall(const StudCollected& collected, const std::array<float, 3>& position);

// The value of the last key (in track order) of the animation's first footstep track whose
// time is at or before `time`; 0 without such a track, key or due key.
float footstepTrackValue(const assets::Animation& animation, float time);

// Turns the sampled footstep value of a playing clip into step events.
struct FootstepDetector {
    float value = 0;
    float weight = 0;

    // Stores the sample; true when value x weight rose by more than 0.5 since the last one.
    bool update(float newValue, float newWeight);
    // Stores the sample without reporting (a new clip starts).
    void restart(float newValue, float newWeight);
};

}  // namespace vorel::runtime
