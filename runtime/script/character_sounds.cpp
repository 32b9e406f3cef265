/*
 * Turns landings, collected studs and footstep keys into sounds. The landing and stud rules build
 * SoundCall records through callAt, while footstepTrackValue samples a clip and FootstepDetector
 * compares a new sample with the last one it stored.
 */
#include "runtime/script/character_sounds.hpp"

namespace vorel::runtime {

namespace {

SoundCall callAt(std::uint16_t sound, const std::array<float, 3>& position) {
    SoundCall call;
    call.sound = sound;
    call.position = position;
    return call;
}

}  // namespace

std::vector<SoundCall> CharacterSounds::landing(float fallSpeed, bool first, bool second,
                                                const std::array<float, 3>& position) const {
    std::vector<SoundCall> calls;
    // A fall speed of exactly 1 adds nothing here.
    if (fallSpeed > 1) calls.push_back(callAt(ids[7], position));
    calls.push_back(callAt(ids[first ? 9 : (second ? 13 : 5)], position));
    return calls;
}

SoundCall studCollectCall(const StudCollected& collected, const std::array<float, 3>& position) {
    return callAt(static_cast<std::uint16_t>(collected.sound), position);
}

float footstepTrackValue(const assets::Animation& animation, float time) {
    for (const assets::AnimTrack& track : animation.tracks) {
        if (track.id != kFootstepTrack) continue;
        float value = 0;
        for (const assets::CurveKey& key : track.keys) {
            if (key.time <= time) value = key.value;
        }
        return value;
    }
    return 0;
}

bool FootstepDetector::update(float newValue, float newWeight) {
    // Read before restart overwrites the stored sample. Value 1 going from weight 0.25 to 1 rises
    // by 0.75 and reports a step; a rise of exactly 0.5 does not.
    const float previous = value * weight;
    restart(newValue, newWeight);
    return newValue * newWeight - previous > 0.5f;
}

void FootstepDetector::restart(float newValue, float newWeight) {
    value = newValue;
    weight = newWeight;
}

}  // namespace vorel::runtime
