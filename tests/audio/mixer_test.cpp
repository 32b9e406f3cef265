/*
 * Plays generated sounds through a Mixer and compares its interleaved left and right floats with
 * values worked out separately. The builders noise, soundOf and constantSound make the sources,
 * mixBuffers runs one mix per buffer and joins the output, and expectMatches adds up one Reference
 * per voice for each frame. A voice keeps its position and fade from one mix to the next, which is
 * why many tests split a run into several buffers. The id returned by play selects the voice for
 * later calls.
 */
#include "audio/mixer.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vorel::audio {
namespace {

using assets::Sound;
using testsupport::errorText;

// Output rate of most mixers here. A sound of the same rate moves one source frame per output
// frame, and one of 24000 Hz moves half a frame.
constexpr int kRate = 48000;

// The same seed gives the same samples on each run. The distribution may differ between standard
// libraries, so tests should compare with the sound itself and not with fixed numbers.
std::vector<std::int16_t> noise(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<std::int16_t> samples(count);
    for (std::int16_t& s : samples) s = static_cast<std::int16_t>(value(random));
    // Make sure both extremes occur.
    if (count >= 2) {
        // The extremes sit on the first and last frame, where playing starts and where a sound
        // ends or wraps.
        samples[0] = -32768;
        samples[count - 1] = 32767;
    }
    return samples;
}

// Checks nothing, so that tests can also build sounds that play has to refuse, such as one with
// rate 0 or without channels.
std::shared_ptr<const Sound> soundOf(std::vector<std::vector<std::int16_t>> channels, std::uint32_t rate,
                                     bool loops = false, std::uint32_t loopStart = 0) {
    auto sound = std::make_shared<Sound>();
    sound->sampleRate = rate;
    sound->loops = loops;
    sound->loopStart = loopStart;
    // Has to come before the move below, after which the parameter can no longer be relied on to
    // hold the samples. Just the first channel sets the count.
    sound->frames = channels.empty() ? 0 : static_cast<std::uint32_t>(channels[0].size());
    sound->channels = std::move(channels);
    return sound;
}

std::shared_ptr<const Sound> constantSound(std::int16_t value, std::uint32_t frames, bool loops = false) {
    return soundOf({std::vector<std::int16_t>(frames, value)}, kRate, loops);
}

// An independent model of one voice: the position of output frame k is worked out in closed
// form (k times the step, folded into the loop by a remainder) rather than stepped frame by
// frame, and the sample between two source frames is found by linear interpolation.
struct Reference {
    // A reference, so the sound must outlive the model. The tests keep its shared_ptr in a local
    // variable or in their case table.
    const Sound& sound;
    // Source frames per output frame: sound rate times pitch, divided by the mixer rate. At 48000,
    // a 24000 Hz sound with pitch 2 gives 1.
    double step;
    float gainLeft;
    float gainRight;

    // Left and right of output frame k; nothing once a sound that does not loop has ended.
    bool at(std::uint64_t k, double& left, double& right) const {
        const double n = sound.frames;
        const double loopStart = sound.loopStart;
        double p = static_cast<double>(k) * step;
        // The last source frame counts until p reaches n: 33 frames at step 0.5 last 66 output
        // frames, the final one at position 32.5.
        if (p >= n) {
            if (!sound.loops) return false;
            // For 50 frames with loop start 10 and step 1, output frame 55 lands on 10 + (55 - 10)
            // mod 40 = 15. The remainder also covers steps longer than the loop.
            p = loopStart + std::fmod(p - loopStart, n - loopStart);
        }
        const std::uint32_t i0 = static_cast<std::uint32_t>(std::floor(p));
        // The frame to blend towards. After the last one, a loop blends into its loop start, while
        // a sound that plays once repeats its last frame and so holds that level.
        const std::uint32_t i1 = i0 + 1 < sound.frames ? i0 + 1 : (sound.loops ? sound.loopStart : i0);
        const double t = p - i0;
        // The difference is taken as int, so going from -32768 to 32767 gives 65535 without
        // overflow. Dividing by 32768 turns 16384 into 0.5.
        const auto lerp = [&](const std::vector<std::int16_t>& c) { return (c[i0] + (c[i1] - c[i0]) * t) / 32768.0; };
        const std::vector<std::int16_t>& l = sound.channels[0];
        // A mono sound feeds both sides, each still with its own gain.
        const std::vector<std::int16_t>& r = sound.channels.size() > 1 ? sound.channels[1] : l;
        left = lerp(l) * gainLeft;
        right = lerp(r) * gainRight;
        return true;
    }
};

// Mixes `buffers` (frame counts) one after the other and returns all output, checking
// that no buffer writes past its end.
std::vector<float> mixBuffers(Mixer& mixer, const std::vector<std::size_t>& buffers) {
    std::vector<float> all;
    for (const std::size_t frames : buffers) {
        // The two floats after the last frame are the guard checked below. The rest starts with
        // the same marker, so a frame that the mixer failed to write would stand out in the
        // comparison.
        std::vector<float> out(2 * frames + 2, 12345.0f);
        mixer.mix(out.data(), frames);
        EXPECT_EQ(out[2 * frames], 12345.0f);
        EXPECT_EQ(out[2 * frames + 1], 12345.0f);
        all.insert(all.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(2 * frames));
    }
    return all;
}

// A voice that has ended adds nothing, so the same list of models serves for the whole output even
// when voices stop at different times.
void expectMatches(const std::vector<float>& out, const std::vector<Reference>& voices) {
    for (std::size_t k = 0; k < out.size() / 2; ++k) {
        double left = 0;
        double right = 0;
        for (const Reference& voice : voices) {
            double l = 0;
            double r = 0;
            if (voice.at(k, l, r)) {
                left += l;
                right += r;
            }
        }
        // The mixer writes floats and the model uses doubles, hence the small tolerance. ASSERT
        // stops at the first frame that is off, which avoids a report for each frame after it.
        ASSERT_NEAR(out[2 * k], left, 2e-6) << "left of frame " << k;
        ASSERT_NEAR(out[2 * k + 1], right, 2e-6) << "right of frame " << k;
    }
}

// ---------------------------------------------------------------------------------------
// Starting voices.

TEST(Mixer, RateMustBePositive) {
    EXPECT_EQ(errorText([] { Mixer mixer(0); }), "invalid mixer rate");
    EXPECT_EQ(errorText([] { Mixer mixer(-48000); }), "invalid mixer rate");
    // The smallest rate allowed. Empty text means that nothing was thrown.
    EXPECT_EQ(errorText([] { Mixer mixer(1); }), "");
}

TEST(Mixer, RefusedSoundsUseNoId) {
    const auto stereo = [](std::uint32_t frames) {
        return std::vector<std::vector<std::int16_t>>{std::vector<std::int16_t>(frames, 1),
                                                      std::vector<std::int16_t>(frames, 2)};
    };
    // Copied because soundOf returns a pointer to const. The copy still claims 10 frames while its
    // right channel then has 9.
    auto shortRight = std::make_shared<Sound>(*soundOf(stereo(10), kRate));
    shortRight->channels[1].resize(9);
    auto shortExtra = std::make_shared<Sound>(*soundOf(stereo(10), kRate));
    shortExtra->channels.push_back({});  // a third channel is never read

    // A loop start of 10 in 10 frames would leave the loop without a frame, whereas 9 leaves one
    // frame and is accepted. For a sound that does not loop, the loop start is not checked.
    const struct {
        const char* name;
        std::shared_ptr<const Sound> sound;
        const char* error;
    } cases[] = {
        {"no sound", nullptr, "cannot play an empty sound"},
        {"no channels", soundOf({}, kRate), "cannot play an empty sound"},
        {"rate 0", soundOf(stereo(10), 0), "cannot play an empty sound"},
        {"rate negative as a signed value", soundOf(stereo(10), 0x80000000u), "cannot play an empty sound"},
        {"no frames", soundOf(stereo(0), kRate), "cannot play an empty sound"},
        {"loop start at the end", soundOf(stereo(10), kRate, true, 10), "loop start beyond sound end"},
        {"loop start past the end", soundOf(stereo(10), kRate, true, 0xFFFFFFFFu), "loop start beyond sound end"},
        {"right channel short", shortRight, "sound channel shorter than its frames"},
        {"unread third channel short", shortExtra, ""},
        {"loop start on the last frame", soundOf(stereo(10), kRate, true, 9), ""},
        {"loop start past the end, not looping", soundOf(stereo(10), kRate, false, 10), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer mixer(kRate);
        int id = 0;
        EXPECT_EQ(errorText([&] { id = mixer.play(c.sound, 1.0f); }), c.error);
        // An empty error marks a sound that must play, and a new mixer gives its first voice the
        // id 1.
        if (std::string(c.error).empty()) {
            EXPECT_EQ(id, 1);
            EXPECT_EQ(mixer.activeVoices(), 1u);
        } else {
            EXPECT_EQ(mixer.activeVoices(), 0u);
            // The refusal used up no id.
            EXPECT_EQ(mixer.play(constantSound(1, 4), 1.0f), 1);
        }
    }
}

TEST(Mixer, IdsCountUpAndOperationsOnUnknownIdsDoNothing) {
    Mixer mixer(kRate);
    const auto sound = constantSound(100, 1000, true);
    EXPECT_EQ(mixer.play(sound, 1.0f), 1);
    // The third argument is the right gain; without it, the one gain applies to both sides.
    EXPECT_EQ(mixer.play(sound, 0.5f, 0.25f), 2);
    EXPECT_EQ(mixer.play(sound, 1.0f), 3);
    mixer.stop(2);
    EXPECT_EQ(mixer.play(sound, 1.0f), 4);  // never reused
    EXPECT_TRUE(mixer.playing(1));
    EXPECT_FALSE(mixer.playing(2));
    EXPECT_TRUE(mixer.playing(3));
    EXPECT_EQ(mixer.activeVoices(), 3u);

    // 0 and -1 are not ids that play gave out, 2 was stopped above and 5 would be the next one.
    for (const int unknown : {0, 2, 5, -1}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(mixer.setGains(unknown, 1.0f, 1.0f));
        EXPECT_FALSE(mixer.setPitch(unknown, 2.0f));
        EXPECT_FALSE(mixer.playing(unknown));
        EXPECT_FALSE(mixer.paused(unknown));
        // Both forms are tried because a time of 0 stops a voice at once and does not start a
        // fade.
        mixer.fadeOut(unknown, 1.0f);
        mixer.fadeOut(unknown, 0.0f);
        mixer.stop(unknown);
        EXPECT_EQ(mixer.activeVoices(), 3u);
    }
    EXPECT_TRUE(mixer.setGains(3, 0.5f, 0.5f));
    EXPECT_TRUE(mixer.setPitch(3, 0.5f));
}

// ---------------------------------------------------------------------------------------
// Mixing, checked sample by sample against the reference model.

TEST(Mixer, OutputMatchesTheReferenceModel) {
    const auto monoNoise = [](std::uint32_t frames, unsigned seed) { return std::vector<std::vector<std::int16_t>>{noise(frames, seed)}; };
    const auto stereoNoise = [](std::uint32_t frames, unsigned seed) {
        return std::vector<std::vector<std::int16_t>>{noise(frames, seed), noise(frames, seed + 1)};
    };
    const struct {
        const char* name;
        std::shared_ptr<const Sound> sound;
        float pitch;  // 1: not set
        float gainLeft;
        float gainRight;
        // Written out by hand, so the model does not share the mixer's own calculation: 72000 Hz
        // at 48000 gives 1.5.
        double step;  // what the reference uses
        // Frame counts of successive mixes. A 40-frame loop against buffers of 37 wraps at a
        // different place in each buffer, while 64 against 64 wraps exactly on the boundary.
        std::vector<std::size_t> buffers;
    } cases[] = {
        {"once at step 1 ends mid-buffer", soundOf(stereoNoise(100, 1), kRate), 1, 1, 1, 1.0, {256}},
        {"once at step 1 across buffers", soundOf(stereoNoise(100, 2), kRate), 1, 0.5f, 0.75f, 1.0, {33, 33, 33, 33}},
        {"loop passes its end inside a buffer", soundOf(stereoNoise(50, 3), kRate, true, 10), 1, 1, 1, 1.0, {37, 37, 37, 37, 37}},
        {"loop end on a buffer end", soundOf(stereoNoise(64, 4), kRate, true, 0), 1, 1, 1, 1.0, {64, 64, 64}},
        {"half step interpolates, holds the last frame", soundOf(stereoNoise(33, 5), 24000), 1, 1, 1, 0.5, {40, 40}},
        {"half step loop interpolates into the loop start", soundOf(stereoNoise(33, 6), 24000, true, 5), 1, 1, 1, 0.5, {50, 50, 50}},
        {"quarter step loop", soundOf(stereoNoise(17, 7), 12000, true, 16), 1, 0.3f, 0.6f, 0.25, {100, 100}},
        {"step 1.5", soundOf(stereoNoise(41, 8), 72000, true, 7), 1, 1, 1, 1.5, {29, 71, 100}},
        {"pitch 2 on a 24000 Hz sound gives step 1", soundOf(stereoNoise(30, 9), 24000, true, 3), 2, 1, 1, 1.0, {45, 45}},
        {"pitch 0.5 on a 48000 Hz sound", soundOf(stereoNoise(30, 10), kRate), 0.5f, 1, 1, 0.5, {70}},
        {"step larger than the loop folds into it", soundOf(stereoNoise(10, 11), 5 * kRate, true, 8), 1, 1, 1, 5.0, {13, 13}},
        {"mono on both sides with its own gains", soundOf(monoNoise(60, 12), kRate, true, 20), 1, 0.25f, -0.5f, 1.0, {90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer mixer(kRate);
        const int id = mixer.play(c.sound, c.gainLeft, c.gainRight);
        // Leaving the pitch untouched in the other cases also covers a voice on which setPitch was
        // never called.
        if (c.pitch != 1) {
            ASSERT_TRUE(mixer.setPitch(id, c.pitch));
        }
        const std::vector<float> out = mixBuffers(mixer, c.buffers);
        expectMatches(out, {{*c.sound, c.step, c.gainLeft, c.gainRight}});
        // The buffers of each sound without a loop add up to more than its length, such as 80
        // frames for one lasting 66, so it must be gone by now.
        if (!c.sound->loops) EXPECT_FALSE(mixer.playing(id));
        else EXPECT_TRUE(mixer.playing(id));
    }
}

TEST(Mixer, VoicesAddUp) {
    const auto a = soundOf({noise(70, 21), noise(70, 22)}, kRate, true, 30);
    const auto b = soundOf({noise(45, 23)}, 24000);
    const auto c = soundOf({noise(20, 24), noise(20, 25)}, 96000, true, 0);
    Mixer mixer(kRate);
    mixer.play(a, 0.5f, 0.25f);
    mixer.play(b, 0.75f);
    mixer.play(c, 0.125f, 1.0f);
    const std::vector<float> out = mixBuffers(mixer, {64, 64, 64});
    // The right gains add up to 2 and the model does not limit the sum, so totals beyond 1 must
    // come out unclipped.
    expectMatches(out, {{*a, 1.0, 0.5f, 0.25f}, {*b, 0.5, 0.75f, 0.75f}, {*c, 2.0, 0.125f, 1.0f}});
    EXPECT_EQ(mixer.activeVoices(), 2u);  // b ended after 90 frames
}

TEST(Mixer, SoundWithoutLoopContributesExactlyItsFrames) {
    // A 100-frame sound at step 1 fills exactly 100 output frames and is gone when that mix
    // returns.
    std::vector<std::int16_t> samples(100);
    // No sample is 0, so a dropped frame cannot be mistaken for the silence after the end.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(100 + i);
    Mixer mixer(kRate);
    const int id = mixer.play(soundOf({samples}, kRate), 1.0f);
    // Filled with -1 to show that mix writes zeros after the sound has ended and does not leave
    // the buffer as it was.
    std::vector<float> out(2 * 128, -1.0f);
    mixer.mix(out.data(), 128);
    for (std::size_t k = 0; k < 128; ++k) {
        const float expected = k < 100 ? static_cast<float>(100 + k) / 32768.0f : 0.0f;
        // Exact equality works because small integers divided by 32768 have an exact float form.
        ASSERT_EQ(out[2 * k], expected) << k;
        ASSERT_EQ(out[2 * k + 1], expected) << k;
    }
    EXPECT_FALSE(mixer.playing(id));
    EXPECT_EQ(mixer.activeVoices(), 0u);

    // Ending exactly on the buffer end removes it in that same mix.
    const int again = mixer.play(soundOf({samples}, kRate), 1.0f);
    mixer.mix(out.data(), 100);
    EXPECT_FALSE(mixer.playing(again));
}

TEST(Mixer, GainsChangeBetweenBuffers) {
    const auto sound = soundOf({noise(80, 31), noise(80, 32)}, kRate, true, 0);
    Mixer mixer(kRate);
    const int id = mixer.play(sound, 1.0f);
    std::vector<float> first = mixBuffers(mixer, {40});
    // A gain may be negative or above 1, and it applies from the next mix on.
    ASSERT_TRUE(mixer.setGains(id, 0.5f, -2.0f));
    std::vector<float> second = mixBuffers(mixer, {40});
    for (std::size_t k = 0; k < 40; ++k) {
        double l = 0, r = 0;
        // The second buffer continues at frame 40. Were the position reset by the new gains, the
        // samples would be those of frames 0 to 39.
        Reference{*sound, 1.0, 0.5f, -2.0f}.at(40 + k, l, r);
        ASSERT_NEAR(second[2 * k], l, 2e-6);
        ASSERT_NEAR(second[2 * k + 1], r, 2e-6);
    }
    expectMatches(first, {{*sound, 1.0, 1.0f, 1.0f}});
}

// ---------------------------------------------------------------------------------------
// Fades.

TEST(Mixer, FadeOutOverHalfASecondEndsAt24000Frames) {
    const auto sound = constantSound(16384, 1000, true);  // 0.5 on every frame
    Mixer mixer(kRate);
    const int id = mixer.play(sound, 1.0f, 0.5f);
    // Half a second is 24000 frames at this rate, so each frame lowers the fade by 1 / 24000.
    mixer.fadeOut(id, 0.5f);
    std::vector<float> out(2 * 23999);
    mixer.mix(out.data(), 23999);
    // Frame k still used the fade before its own step: 1 - k / 24000.
    for (std::size_t k = 0; k < 23999; k += 997) {
        const double fade = 1.0 - static_cast<double>(k) / 24000.0;
        ASSERT_NEAR(out[2 * k], 0.5 * fade, 1e-6) << k;
        ASSERT_NEAR(out[2 * k + 1], 0.25 * fade, 1e-6) << k;
    }
    // After 23999 steps the fade is still 1 / 24000 and not 0, so the voice must be alive.
    EXPECT_TRUE(mixer.playing(id));
    std::vector<float> tail(2 * 10, -1.0f);
    mixer.mix(tail.data(), 10);
    EXPECT_NEAR(tail[0], 0.5 / 24000.0, 1e-7);  // frame 23999, the last one heard
    for (std::size_t k = 1; k < 10; ++k) EXPECT_EQ(tail[2 * k], 0.0f) << k;
    EXPECT_FALSE(mixer.playing(id));
}

TEST(Mixer, SecondFadeOutOnlyChangesTheSpeed) {
    Mixer mixer(kRate);
    const int id = mixer.play(constantSound(16384, 500, true), 1.0f);
    mixer.fadeOut(id, 1.0f);
    std::vector<float> out(2 * 24000);
    mixer.mix(out.data(), 24000);  // fade now 0.5
    mixer.fadeOut(id, 0.5f);       // 1/24000 per frame: 12000 frames more
    // Leaves 10 of the 12000 frames, and the 20 frames below go past the end. Had the second call
    // restarted the fade from 1, it would need 24000 frames and the voice would still be playing.
    mixer.mix(out.data(), 11990);
    EXPECT_NEAR(out[0], 0.5 * 0.5, 1e-6);
    EXPECT_TRUE(mixer.playing(id));
    mixer.mix(out.data(), 20);
    EXPECT_FALSE(mixer.playing(id));
}

TEST(Mixer, FadeOutWithoutTimeStopsAtOnce) {
    // NaN compares false with everything, so it belongs with the times that are not above 0.
    const float times[] = {0.0f, -0.0f, -1.0f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (const float seconds : times) {
        SCOPED_TRACE(seconds);
        Mixer mixer(kRate);
        const int a = mixer.play(constantSound(1, 100, true), 1.0f);
        // A second voice shows that stopping at once ends just the voice with the given id.
        const int b = mixer.play(constantSound(1, 100, true), 1.0f);
        mixer.fadeOut(a, seconds);
        EXPECT_FALSE(mixer.playing(a));
        EXPECT_TRUE(mixer.playing(b));
    }
    // An endless fade time means no fade at all.
    Mixer mixer(kRate);
    const int id = mixer.play(constantSound(16384, 100, true), 1.0f);
    mixer.fadeOut(id, std::numeric_limits<float>::infinity());
    std::vector<float> out(2 * 1000);
    mixer.mix(out.data(), 1000);
    EXPECT_EQ(out[2 * 999], 0.5f);
}

// ---------------------------------------------------------------------------------------
// Pausing, pitch limits, empty mixes.

TEST(Mixer, PausedVoiceKeepsItsPlaceAndFade) {
    // At 24000 Hz the position moves by half frames, so the fraction has to survive the pause too.
    const auto sound = soundOf({noise(90, 41), noise(90, 42)}, 24000, true, 11);
    Mixer paused(kRate);
    Mixer straight(kRate);
    const int id = paused.play(sound, 0.75f);
    straight.play(sound, 0.75f);
    paused.fadeOut(id, 0.01f);
    // The first voice of its own mixer, so its id is 1.
    straight.fadeOut(1, 0.01f);

    std::vector<float> a = mixBuffers(paused, {50});
    paused.pauseAll();
    EXPECT_TRUE(paused.paused(id));
    EXPECT_TRUE(paused.playing(id));
    // 192 silent frames. If position or fade moved during them, the output after resuming would no
    // longer match the mixer that was not paused.
    for (int i = 0; i < 3; ++i) {
        const std::vector<float> silent = mixBuffers(paused, {64});
        for (const float v : silent) ASSERT_EQ(v, 0.0f);
    }
    paused.resumeAll();
    EXPECT_FALSE(paused.paused(id));
    const std::vector<float> b = mixBuffers(paused, {100, 100, 300});
    a.insert(a.end(), b.begin(), b.end());
    const std::vector<float> expected = mixBuffers(straight, {550});
    ASSERT_EQ(a.size(), expected.size());
    // Compared without tolerance: both mixers do the same steps, so different buffer sizes must
    // not change a single value.
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], expected[i]) << i;
    EXPECT_FALSE(paused.playing(id));  // 480 frames of fade
}

TEST(Mixer, MixOfNoFramesWritesNothing) {
    Mixer mixer(kRate);
    const auto sound = soundOf({noise(10, 51)}, kRate);
    const int id = mixer.play(sound, 1.0f);
    float sentinel[2] = {7.0f, 7.0f};
    mixer.mix(sentinel, 0);
    EXPECT_EQ(sentinel[0], 7.0f);
    EXPECT_EQ(sentinel[1], 7.0f);
    // A null buffer is accepted when there are no frames to write.
    mixer.mix(nullptr, 0);
    EXPECT_TRUE(mixer.playing(id));
    // The voice is still at its start.
    expectMatches(mixBuffers(mixer, {20}), {{*sound, 1.0, 1.0f, 1.0f}});
    EXPECT_FALSE(mixer.playing(id));
}

TEST(Mixer, PitchThatIsNoSpeedHoldsTheVoice) {
    const float pitches[] = {-1.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::infinity(), 0.0f};
    for (const float pitch : pitches) {
        SCOPED_TRACE(pitch);
        Mixer mixer(kRate);
        std::vector<std::int16_t> samples(16);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(1000 * (i + 1));
        const int id = mixer.play(soundOf({samples}, kRate, true, 4), 1.0f);
        // Moves the voice to source frame 3, whose sample is 1000 * 4. Each of the eight frames
        // below must repeat it, so none of these pitches may move the voice or silence it.
        mixBuffers(mixer, {3});
        ASSERT_TRUE(mixer.setPitch(id, pitch));
        const std::vector<float> out = mixBuffers(mixer, {8});
        for (std::size_t k = 0; k < 8; ++k) ASSERT_EQ(out[2 * k], 4000.0f / 32768.0f) << k;
        EXPECT_TRUE(mixer.playing(id));
    }
    // A huge but finite pitch jumps a sound that does not loop to its end at once.
    Mixer mixer(kRate);
    const int id = mixer.play(constantSound(5, 1000), 1.0f);
    // Just below the largest float, so it is finite and counts as a speed, unlike the infinity
    // above. The first step already leads past the 1000 frames.
    mixer.setPitch(id, 3.0e38f);
    mixBuffers(mixer, {4});
    EXPECT_FALSE(mixer.playing(id));
    // ... and keeps a looping one inside its loop.
    const auto looping = soundOf({noise(10, 61)}, kRate, true, 3);
    const int loop = mixer.play(looping, 1.0f);
    mixer.setPitch(loop, 3.0e38f);
    const std::vector<float> out = mixBuffers(mixer, {16});
    // Which source frame is heard depends on rounding at this size, so the test asks only for
    // finite output and a voice that is still playing.
    for (const float v : out) ASSERT_TRUE(std::isfinite(v));
    EXPECT_TRUE(mixer.playing(loop));
}

}  // namespace
}  // namespace vorel::audio
