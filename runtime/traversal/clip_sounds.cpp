/*
 * Turns a clip's step tracks into sound starts and stops by comparing each sound channel's value
 * at the current time with the value kept from the previous call. The kept values sit in
 * lastValues, indexed like the clip's sub-tracks. A change of clip therefore needs restart first:
 * update samples afresh by itself only when the number of sub-tracks differs, and would otherwise
 * take the gap between two clips for a rise or a fall. Random draws decide whether a rise is
 * heard.
 */
#include "runtime/traversal/clip_sounds.hpp"

#include "assets/archive.hpp"

#include <bit>
#include <cstddef>

namespace vorel::runtime {

namespace {

constexpr float kTiny = 1.1920929e-7f;
constexpr std::uint32_t kPulseHandleBase = 0x7000;

// Keeps the low 16 bits, so the result runs from 0 up to but not including 1: a draw of 0x4000
// gives 0.25.
float randomFraction(GameRandom& random) { return static_cast<float>(random.next() & 0xFFFFu) / 65536.0f; }

// The value track of a sound channel, or 0 for a sub-animation that is no sound channel.
std::uint32_t valueTrackOf(std::uint32_t channel) {
    if (channel == kPulseChannel) return kPulseValueTrack;
    if (channel == kCharacterChannel) return kCharacterValueTrack;
    return 0;
}

}  // namespace

SoundPulseRecord soundPulseRecord(const std::vector<unsigned char>& payload) {
    SoundPulseRecord record;
    if (payload.size() <= 16) return record;
    record.sound = assets::readU32(payload, 0);
    record.second = assets::readU32(payload, 4);
    record.third = assets::readU32(payload, 8);
    record.chance = std::bit_cast<float>(assets::readU32(payload, 12));
    record.flag = payload[16];
    record.valid = true;
    return record;
}

CharacterSoundRecord characterSoundRecord(const std::vector<unsigned char>& payload) {
    CharacterSoundRecord record;
    if (payload.size() <= 12) return record;
    record.slotWord = assets::readU32(payload, 0);
    record.chance = std::bit_cast<float>(assets::readU32(payload, 4));
    record.third = assets::readU32(payload, 8);
    record.flag = payload[12];
    record.valid = true;
    return record;
}

// Relies on keys sorted by time, since the scan keeps the last listed key not past t. Keys of 0 at
// time 0, 1 at 0.5 and 0 at 1 give 1 for t = 0.7.
float stepTrackValue(const std::vector<assets::AnimTrack>& tracks, unsigned hash, float t) {
    for (const assets::AnimTrack& track : tracks) {
        if (track.id != hash) continue;
        float value = 0;
        for (const assets::CurveKey& key : track.keys) {
            if (key.time <= t) value = key.value;
        }
        return value;
    }
    return 0;
}

void ClipSounds::restart(const assets::Animation& clip, float t) { sample(clip, t); }

void ClipSounds::sample(const assets::Animation& clip, float t) {
    // Sub-animations that are no sound channel keep their 0, so an index means the same here as in
    // the clip.
    lastValues.assign(clip.subTracks.size(), 0.0f);
    for (std::size_t i = 0; i < clip.subTracks.size() && i < clip.subAspects.size(); ++i) {
        const std::uint32_t track = valueTrackOf(clip.subAspects[i]);
        if (track != 0) lastValues[i] = stepTrackValue(clip.subTracks[i], track, t);
    }
}

void ClipSounds::update(const assets::Animation& clip, float t, const std::array<float, 3>& position,
                        const CharacterSounds& sounds, GameRandom& random, std::vector<SoundCall>& calls,
                        std::vector<SoundStop>& stops) {
    // A follower that was never sampled has no entries and lands here too; a channel already up at
    // that moment starts nothing.
    if (lastValues.size() != clip.subTracks.size()) {
        sample(clip, t);
        return;
    }
    for (std::size_t i = 0; i < clip.subTracks.size() && i < clip.subAspects.size(); ++i) {
        const std::uint32_t channel = clip.subAspects[i];
        const std::uint32_t track = valueTrackOf(channel);
        if (track == 0) continue;
        const float value = stepTrackValue(clip.subTracks[i], track, t);
        const float delta = value - lastValues[i];
        // Stored ahead of the payload checks and the chance, so a rise that is refused is not
        // tried again on the next update.
        lastValues[i] = value;
        if (i >= clip.subBlocks.size()) continue;
        const std::vector<unsigned char>& payload = clip.subBlocks[i];
        if (channel == kPulseChannel) {
            const SoundPulseRecord record = soundPulseRecord(payload);
            if (!record.valid || record.sound < 1 || record.sound > 65535) continue;
            const auto id = static_cast<std::uint16_t>(record.sound);
            // The handle keeps to 16 bits however many channels the clip has.
            const auto handle = static_cast<std::uint16_t>((kPulseHandleBase + i) & 0xFFFFu);
            if (delta > kTiny) {
                // A chance of 1 or more takes no draw in this branch, while the character branch
                // below draws on each rise.
                if (record.chance < 1.0f && !(randomFraction(random) < record.chance)) continue;
                // The handle carries the channel's index, for example 0x7002 for index 2, so the
                // stop below names the same voice as this call.
                calls.push_back(SoundCall{id, position, static_cast<std::int16_t>(handle), isTracked(id)});
            } else if (delta < -kTiny && isTracked(id)) {
                stops.push_back(SoundStop{id, handle});
            }
        } else {
            const CharacterSoundRecord record = characterSoundRecord(payload);
            if (!record.valid) continue;
            const std::uint32_t slot = record.slotWord & 0xFFu;
            if (slot >= sounds.ids.size()) {
                if (delta > 0.5f) random.next();  // drawn all the same, so every run draws alike
                continue;
            }
            const std::uint16_t sound = sounds.ids[slot];
            if (delta > 0.5f) {
                // Drawn before the chance and the id are looked at, so an empty slot or a certain
                // sound uses up one number as well.
                const float r = randomFraction(random);
                if ((record.chance >= 1.0f || r < record.chance) && sound != 0) {
                    calls.push_back(SoundCall{sound, position, 0, false});
                }
            } else if (delta < -0.5f && sound != 0 && isTracked(sound)) {
                stops.push_back(SoundStop{sound, 0});
            }
        }
    }
}

}  // namespace vorel::runtime
