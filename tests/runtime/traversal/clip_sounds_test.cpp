// Clip sounds: rises and falls of a clip's sound channels turned into sound calls and stops,
// with the shared generator drawn exactly where the rules draw it.
#include "runtime/traversal/clip_sounds.hpp"

#include "tests/support/anim_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// Plays small built clips through ClipSounds and checks the sound calls, the stops and the state
// of the random generator afterwards. The payload builders feed the channel builders, whose
// channels are put together into a clip; play then restarts the sounds at one time, updates them
// at the later ones and gathers the requests. A restart samples the channels without requesting
// sounds, so a rise or fall is a difference between two sampled times. Where chance matters, a
// second generator with the same start is advanced by the expected number of draws and compared.
ts::Bytes pulsePayload(std::uint32_t sound, float chance, std::size_t size = 17) {
    ts::Bytes b;
    ts::putU32(b, sound);
    ts::putU32(b, 0xAAAA);
    ts::putU32(b, 0xBBBB);
    ts::putF32(b, chance);
    ts::putU8(b, 9);
    // The fields take 4 + 4 + 4 + 4 + 1 = 17 bytes, so a size of 16 cuts off the flag byte and
    // makes the record too short; a larger size would pad with zeros.
    b.resize(size, 0);
    return b;
}

// The slot word is at byte 0, the chance at 4, another word at 8 and a byte at 12, 13 bytes in
// total. The chance has another offset than in the pulse payload, so the two builders can't be
// swapped.
ts::Bytes characterPayload(std::uint32_t slotWord, float chance, std::size_t size = 13) {
    ts::Bytes b;
    ts::putU32(b, slotWord);
    ts::putF32(b, chance);
    ts::putU32(b, 0xCCCC);
    ts::putU8(b, 1);
    b.resize(size, 0);
    return b;
}

// Puts an unrelated track holding 5 from time 0 ahead of the value track. Code that took the first
// track instead of matching kPulseValueTrack would see the channel high from the start and miss
// the rise.
ts::SubAnimationSpec pulse(std::uint32_t sound, float chance, std::vector<std::pair<float, float>> keys,
                           std::size_t size = 17) {
    return {kPulseChannel, {ts::stepTrack(0x1111, {{0, 5}}), ts::stepTrack(kPulseValueTrack, std::move(keys))},
            pulsePayload(sound, chance, size), {}};
}

// The payload names a slot, not a sound. The id is looked up in the character's table at update
// time, so slot 5 sounds as 505 with table().
ts::SubAnimationSpec character(std::uint32_t slotWord, float chance, std::vector<std::pair<float, float>> keys,
                               std::size_t size = 13) {
    return {kCharacterChannel, {ts::stepTrack(kCharacterValueTrack, std::move(keys))},
            characterPayload(slotWord, chance, size), {}};
}

// Gives slot i the id 500 + i, which tells a real lookup apart from a slot number passed straight
// through. Slot 6 gets 0, a slot that must stay silent.
CharacterSounds table() {
    CharacterSounds s;
    for (std::size_t i = 0; i < s.ids.size(); ++i) s.ids[i] = static_cast<std::uint16_t>(500 + i);
    s.ids[6] = 0;
    return s;
}

// Requests of a whole run in the order the updates made them; update appends to both vectors and
// must not clear them.
struct Requests {
    std::vector<SoundCall> calls;
    std::vector<SoundStop> stops;
};

// Restarts at the first time and updates at each later one.
Requests play(ClipSounds& sounds, const vorel::assets::Animation& clip, const std::vector<float>& times,
         GameRandom& random) {
    Requests run;
    sounds.restart(clip, times.front());
    for (std::size_t i = 1; i < times.size(); ++i)
        sounds.update(clip, times[i], {1, 2, 3}, table(), random, run.calls, run.stops);
    return run;
}

TEST(ClipSounds, PayloadRecords) {
    const SoundPulseRecord p = soundPulseRecord(pulsePayload(40, 0.25f));
    EXPECT_TRUE(p.valid);
    EXPECT_EQ(p.sound, 40u);
    EXPECT_EQ(p.second, 0xAAAAu);
    EXPECT_EQ(p.third, 0xBBBBu);
    EXPECT_EQ(p.chance, 0.25f);
    EXPECT_EQ(p.flag, 9);
    // One byte short makes the whole record invalid, and the sound reads as 0 although its bytes
    // are present.
    EXPECT_FALSE(soundPulseRecord(pulsePayload(40, 1, 16)).valid);
    EXPECT_EQ(soundPulseRecord(pulsePayload(40, 1, 16)).sound, 0u);
    const CharacterSoundRecord c = characterSoundRecord(characterPayload(0x1205, 0.5f));
    EXPECT_TRUE(c.valid);
    EXPECT_EQ(c.slotWord, 0x1205u);
    EXPECT_EQ(c.chance, 0.5f);
    EXPECT_FALSE(characterSoundRecord(characterPayload(5, 1, 12)).valid);
}

TEST(ClipSounds, StepTrackValue) {
    // Two tracks share id 7 and the first one wins: at 0.1 it has no key yet and gives 0, not the
    // 9 of the second track.
    const std::vector<vorel::assets::AnimTrack> tracks{ts::stepTrack(7, {{0.2f, 1}, {0.5f, 3}}),
                                                       ts::stepTrack(7, {{0.0f, 9}}), ts::stepTrack(8, {})};
    EXPECT_EQ(stepTrackValue(tracks, 7, 0.1f), 0);  // before the first key
    // A key counts from its own time on, and the last key holds: 0.2 already gives 1, and 0.9
    // still gives 3.
    EXPECT_EQ(stepTrackValue(tracks, 7, 0.2f), 1);
    EXPECT_EQ(stepTrackValue(tracks, 7, 0.9f), 3);
    EXPECT_EQ(stepTrackValue(tracks, 8, 0.9f), 0);  // no keys
    EXPECT_EQ(stepTrackValue(tracks, 9, 0.9f), 0);  // no track
}

TEST(ClipSounds, RisesPlayAndTrackedFallsStop) {
    // The third channel's id is neither the pulse nor the character channel, so it must add no
    // call although its keys and payload are well formed.
    const auto clip = ts::clipWithSubAnimations(
        31, 1, {pulse(40, 1.0f, {{0.2f, 1}, {0.6f, 0}}), character(5, 1.0f, {{0.3f, 1}, {0.7f, 0}}),
                {0x12345678, {ts::stepTrack(kPulseValueTrack, {{0.2f, 1}})}, pulsePayload(41, 1), {}}});
    struct Case {
        const char* what;
        std::vector<bool> tracked;
        std::size_t stops;
    };
    // The flags are indexed by sound id, and an empty list tracks nothing. 600 flags reach far
    // enough to cover both 40 and 505.
    const Case cases[] = {{"nothing tracked", {}, 0}, {"both tracked", std::vector<bool>(600, true), 2}};
    for (const Case& c : cases) {
        ClipSounds sounds;
        sounds.tracked = c.tracked;
        GameRandom random(7);
        GameRandom oracle = random;
        // Each later time crosses one key: 0.25 the pulse's rise, 0.35 the character's rise, 0.65
        // the pulse's fall and 0.75 the character's fall. That fixes the order of the calls and
        // stops checked below.
        const Requests run = play(sounds, clip, {0.0f, 0.25f, 0.35f, 0.65f, 0.75f}, random);
        ASSERT_EQ(run.calls.size(), 2u) << c.what;
        EXPECT_EQ(run.calls[0].sound, 40) << c.what;
        EXPECT_EQ(run.calls[0].handle, 0x7000);
        // A pulse call sets skipIfPlaying when its sound is tracked; the character call leaves it
        // false in both cases.
        EXPECT_EQ(run.calls[0].skipIfPlaying, !c.tracked.empty());
        EXPECT_EQ(run.calls[0].position, (std::array<float, 3>{1, 2, 3}));
        EXPECT_EQ(run.calls[1].sound, 505) << c.what;  // slot 5 of the character's table
        EXPECT_EQ(run.calls[1].handle, 0);
        EXPECT_FALSE(run.calls[1].skipIfPlaying);
        ASSERT_EQ(run.stops.size(), c.stops) << c.what;
        if (c.stops == 2) {
            EXPECT_EQ(run.stops[0].sound, 40);
            EXPECT_EQ(run.stops[0].handle, 0x7000);
            EXPECT_EQ(run.stops[1].sound, 505);
            EXPECT_EQ(run.stops[1].handle, 0);
        }
        // A pulse of chance 1 draws nothing; the rising character channel draws once.
        oracle.next();
        // Comparing the generator's state, not just the sounds, catches a surplus or missing draw,
        // which would shift the numbers for other users of the shared generator.
        EXPECT_EQ(random.words, oracle.words) << c.what;
        EXPECT_EQ(random.slot, oracle.slot) << c.what;
    }
}

TEST(ClipSounds, RiseAndFallInsideOneUpdateIsSilent) {
    const auto clip = ts::clipWithSubAnimations(31, 1, {pulse(40, 1.0f, {{0.2f, 1}, {0.3f, 0}})});
    ClipSounds sounds;
    sounds.tracked.assign(100, true);
    GameRandom random(3);
    // Both 0.1 and 0.5 sample 0, as the keys at 0.2 and 0.3 lie between them. Keys passed over
    // between two updates are not replayed.
    const Requests run = play(sounds, clip, {0.1f, 0.5f}, random);
    EXPECT_TRUE(run.calls.empty());
    EXPECT_TRUE(run.stops.empty());
}

TEST(ClipSounds, RestartWhileHighThenFallStops) {
    const auto clip = ts::clipWithSubAnimations(31, 1, {pulse(40, 1.0f, {{0.2f, 1}, {0.6f, 0}})});
    ClipSounds sounds;
    sounds.tracked.assign(100, true);
    GameRandom random(3);
    // The restart at 0.4 stores a value of 1, so 0.5 shows no rise. The fall at 0.7 still requests
    // a stop, which therefore depends on the tracked flag and not on an earlier call in this run.
    const Requests run = play(sounds, clip, {0.4f, 0.5f, 0.7f}, random);
    EXPECT_TRUE(run.calls.empty());
    ASSERT_EQ(run.stops.size(), 1u);
    EXPECT_EQ(run.stops[0].sound, 40);
}

TEST(ClipSounds, ChancesDrawFromTheSharedGenerator) {
    // A pulse of chance 0.5 and a character sound of chance 0.5: each rise draws one number
    // and sounds when it is below the chance; the oracle draws the same numbers.
    const auto clip = ts::clipWithSubAnimations(
        31, 1, {pulse(40, 0.5f, {{0.2f, 1}}), character(5, 0.5f, {{0.2f, 1}})});
    for (std::uint32_t seed = 1; seed < 40; ++seed) {
        ClipSounds sounds;
        GameRandom random(seed);
        GameRandom oracle(seed);
        const Requests run = play(sounds, clip, {0.0f, 0.5f}, random);
        std::vector<std::uint16_t> expected;
        // Chance 0.5 in 16 bits is 0.5 * 65536 = 32768, compared with the low 16 bits of the draw.
        // The pulse draws first, and the character's draw follows whether or not the pulse
        // sounded.
        if ((oracle.next() & 0xFFFF) < 32768) expected.push_back(40);
        if ((oracle.next() & 0xFFFF) < 32768) expected.push_back(505);
        std::vector<std::uint16_t> got;
        for (const SoundCall& c : run.calls) got.push_back(c.sound);
        EXPECT_EQ(got, expected) << seed;
        EXPECT_EQ(random.words, oracle.words) << seed;
    }
}

// Pairs silent rises with the draws they still cost. A refused pulse, a short payload and a rise
// to 0.5 cost nothing, but a full character rise draws one number even when its slot yields no
// sound.
TEST(ClipSounds, WhatMakesNoRequest) {
    struct Case {
        const char* what;
        ts::SubAnimationSpec sub;
        int draws;
    };
    const Case cases[] = {
        {"pulse payload of 16 bytes", pulse(40, 1.0f, {{0.2f, 1}}, 16), 0},
        {"pulse id 0", pulse(0, 1.0f, {{0.2f, 1}}), 0},
        {"pulse id past 65535", pulse(70000, 1.0f, {{0.2f, 1}}), 0},
        {"character payload of 12 bytes", character(5, 1.0f, {{0.2f, 1}}, 12), 0},
        {"slot 34 draws and stays silent", character(34, 1.0f, {{0.2f, 1}}), 1},
        {"slot of sound 0", character(6, 1.0f, {{0.2f, 1}}), 1},
        {"character rise of only 0.5", character(5, 1.0f, {{0.2f, 0.5f}}), 0},
    };
    for (const Case& c : cases) {
        const auto clip = ts::clipWithSubAnimations(31, 1, {c.sub});
        ClipSounds sounds;
        sounds.tracked.assign(100, true);
        GameRandom random(11);
        GameRandom oracle(11);
        const Requests run = play(sounds, clip, {0.0f, 0.5f}, random);
        EXPECT_TRUE(run.calls.empty()) << c.what;
        for (int i = 0; i < c.draws; ++i) oracle.next();
        EXPECT_EQ(random.words, oracle.words) << c.what;
    }
}

TEST(ClipSounds, ChannelsWithoutNameOrPayloadAndAChangedClip) {
    auto clip = ts::clipWithSubAnimations(
        31, 1, {pulse(40, 1.0f, {{0.2f, 1}}), pulse(41, 1.0f, {{0.2f, 1}}), pulse(42, 1.0f, {{0.2f, 1}})});
    clip.subBlocks.resize(2);  // the third channel is followed but names no sound
    clip.subAspects.resize(2);  // ... and without a name it is ignored
    clip.subBlocks[1].clear();  // an empty payload is too short
    ClipSounds sounds;
    GameRandom random(1);
    Requests run = play(sounds, clip, {0.0f, 0.5f}, random);
    ASSERT_EQ(run.calls.size(), 1u);
    EXPECT_EQ(run.calls[0].sound, 40);
    // The second channel's value is stored as 1 even without a usable payload, while the nameless
    // third one keeps 0.
    EXPECT_EQ(sounds.lastValues, (std::vector<float>{1, 1, 0}));

    // A clip with another channel count is sampled, not compared: nothing sounds.
    const auto other = ts::clipWithSubAnimations(31, 1, {pulse(40, 1.0f, {{0.2f, 1}})});
    std::vector<SoundCall> calls;
    std::vector<SoundStop> stops;
    // No restart comes first. Three stored values can't be matched to one channel, so they are
    // replaced by the new clip's sample, and the channel that is already at 1 makes no call.
    sounds.update(other, 0.5f, {}, table(), random, calls, stops);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(sounds.lastValues, (std::vector<float>{1}));
}

}  // namespace
