#include "audio/sound_player.hpp"

#include "tests/audio/audio_fixture.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/sound_table_writer.hpp"
#include "tests/support/table_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorel::audio {
namespace {

using testsupport::ArchiveWriter;
using testsupport::constantBwav;
using testsupport::errorText;
using testsupport::Heard;
using testsupport::listen;
using testsupport::OpenArchive;
using testsupport::SoundEffectRow;

// Effect ids of the fixture table.
enum Effect : unsigned {
    kBeep = 0,      // flat, volume 50 %, 0.1 s at 48000 Hz, stop fade 0.5 s
    kSilent = 1,    // no sound name
    kSpot = 2,      // volume 100 %, heard up to 100 units, 0.1 s at 48000 Hz
    kBoosted = 3,   // may be boosted; 0.1 s at 32000 Hz
    kMissing = 4,   // sound not in the archive
    kBroken = 5,    // sound that does not decode
    kEmpty = 6,     // sound without frames
    kBadLoop = 7,   // loop start at the end
    kHum = 8,       // looping, stop fade 0.25 s
    kCount = 9,
};

constexpr std::int16_t kHalf = 16384;  // 0.5 of full scale

ArchiveWriter fixtureArchive() {
    std::vector<SoundEffectRow> rows(kCount);
    rows[kBeep] = {"beep", 0, 50, 0, 0, 0.5f};
    rows[kSilent] = {"", 0, 100, 0, 100, 1.0f};
    rows[kSpot] = {"spot", 0, 100, 0, 100, 0.0f};
    rows[kBoosted] = {"boosted", 8, 100, 0, 0, 0.0f};
    rows[kMissing] = {"nothere", 0, 100, 0, 0, 0.0f};
    rows[kBroken] = {"broken", 0, 100, 0, 0, 0.0f};
    rows[kEmpty] = {"empty", 0, 100, 0, 0, 0.0f};
    rows[kBadLoop] = {"badloop", 0, 100, 0, 0, 0.0f};
    rows[kHum] = {"Hum", 0, 100, 0, 0, 0.25f};
    ArchiveWriter writer;
    writer.add("tables/tablessoundfx.bxls", testsupport::soundEffectTable(rows, {"intro", "", "boss"}));
    writer.add("sounds/beep.bwav", constantBwav(kHalf, 4800, 48000));
    writer.add("sounds/spot.bwav", constantBwav(kHalf, 4800, 48000));
    writer.add("sounds/boosted.bwav", constantBwav(kHalf, 3200, 32000));
    writer.add("sounds/broken.bwav", testsupport::Bytes{1, 2, 3});
    writer.add("sounds/empty.bwav", constantBwav(kHalf, 0, 48000));
    writer.add("sounds/badloop.bwav", constantBwav(kHalf, 10, 48000, true, 10));
    writer.add("sounds/hum.bwav", constantBwav(kHalf, 480, 48000, true, 0));  // looked up lower-cased
    return writer;
}

class Player : public ::testing::Test {
protected:
    OpenArchive files{fixtureArchive()};
    Mixer mixer{48000};
    SoundPlayer player{*files.archive, mixer};
};

const Vec3 kAhead10{0, 0, 10};

// ---------------------------------------------------------------------------------------
// The table.

TEST_F(Player, ReadsEffectsAndMusicNames) {
    EXPECT_EQ(player.effects().size(), std::size_t{kCount});
    EXPECT_EQ(player.tables.musicNames, (std::vector<std::string>{"intro", "", "boss"}));
    EXPECT_EQ(effectVolumePercent(player.effects()[kBeep]), 50u);
    EXPECT_EQ(effectOuter(player.effects()[kSpot]), 100u);
    EXPECT_EQ(effectFlags(player.effects()[kBoosted]), 8u);
    EXPECT_FLOAT_EQ(effectStopFade(player.effects()[kHum]), 0.25f);
    EXPECT_FLOAT_EQ(player.masterVolume(), 1.0f);
    EXPECT_FALSE(player.boost);
    EXPECT_EQ(player.listener.forward, (Vec3{0, 0, 1}));
    EXPECT_EQ(player.listener.right, (Vec3{1, 0, 0}));
}

TEST(SoundPlayerTable, FailuresPassThrough) {
    testsupport::TableSheetSpec words;
    words.types.assign(17, 1);
    testsupport::TableSheetSpec narrow;
    narrow.types.assign(16, 1);
    const struct {
        const char* name;
        bool withTable;
        testsupport::Bytes table;
        const char* error;
    } cases[] = {
        {"no table", false, {}, "not in archive: tables/tablessoundfx.bxls"},
        {"three sheets", true, testsupport::writeTable({words, words, words}), "sound effect table has fewer than four sheets"},
        {"sheet 0 too narrow", true, testsupport::writeTable({narrow}), "sound effect sheet has too few columns"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveWriter writer;
        writer.add("sounds/beep.bwav", constantBwav(kHalf, 10, 48000));
        if (c.withTable) writer.add("tables/tablessoundfx.bxls", c.table);
        OpenArchive files(writer);
        Mixer mixer(48000);
        EXPECT_EQ(errorText([&] { SoundPlayer player(*files.archive, mixer); }), c.error);
    }
}

// ---------------------------------------------------------------------------------------
// Starting effects.

TEST_F(Player, GainsOfFlatAndPositionalStarts) {
    const struct {
        const char* name;
        unsigned effect;
        bool positional;
        Vec3 position;
        float left, right;
    } cases[] = {
        {"flat at the table volume", kBeep, false, {}, 0.25f, 0.25f},
        {"flat ignores the distance", kSpot, false, {}, 0.5f, 0.5f},
        {"ahead at a tenth of the range", kSpot, true, kAhead10, 0.45f, 0.45f},
        {"to the right", kSpot, true, {10, 0, 0}, 0.0f, 0.45f},
        {"half left", kSpot, true, {-10, 0, 10}, 0.5f * (1 - 10 * std::sqrt(2.0f) / 100), 0.5f * (1 - 10 * std::sqrt(2.0f) / 100) * (1 - std::sqrt(0.5f))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int voice = player.play(c.effect, c.positional ? &c.position : nullptr, 3);
        ASSERT_GT(voice, 0);
        EXPECT_EQ(player.effectVoices.find(c.effect, 3), voice);
        ASSERT_NE(player.live(voice), nullptr);
        EXPECT_EQ(player.live(voice)->positional, c.positional);
        const Heard heard = listen(mixer, 6000);
        EXPECT_NEAR(heard.left, c.left, 1e-6f);
        EXPECT_NEAR(heard.right, c.right, 1e-6f);
        EXPECT_EQ(heard.frames, 4800u);  // the pitch of a still listener is rate / base rate
        EXPECT_FALSE(mixer.playing(voice));
        EXPECT_EQ(player.live(voice), nullptr);
        EXPECT_EQ(player.effectVoices.find(c.effect, 3), -1);
    }
}

TEST_F(Player, EffectsWithoutSoundDoNothing) {
    const Vec3 here{0, 0, 1};
    for (const unsigned effect : {unsigned{kSilent}, unsigned{kCount}, 0xFFFFFFFFu}) {
        SCOPED_TRACE(effect);
        EXPECT_EQ(player.play(effect, nullptr, 0), -1);
        EXPECT_EQ(player.play(effect, &here, 0), -1);
        EXPECT_FALSE(player.stop(effect, 0, -1.0f));
        EXPECT_FALSE(player.stop(effect, 0, 0.0f));
        EXPECT_FALSE(player.setVolume(effect, 0, 1.0f));
        EXPECT_FALSE(player.scaleFrequency(effect, 0, 1.0f));
    }
    // A real effect with no voice for that handle.
    EXPECT_FALSE(player.stop(kBeep, 0, -1.0f));
    EXPECT_FALSE(player.setVolume(kBeep, 0, 1.0f));
    EXPECT_FALSE(player.scaleFrequency(kBeep, 0, 1.0f));
    EXPECT_EQ(mixer.activeVoices(), 0u);
}

TEST_F(Player, LoadFailuresPassThroughAndLeaveNothing) {
    const struct {
        unsigned effect;
        const char* error;
    } cases[] = {
        {kMissing, "not in archive: sounds/nothere.bwav"},
        {kBroken, nullptr},  // the decoder's own text
        {kEmpty, "cannot play an empty sound"},
        {kBadLoop, "loop start beyond sound end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        const std::string first = errorText([&] { player.play(c.effect, nullptr, 1); });
        if (c.error) EXPECT_EQ(first, c.error);
        else EXPECT_NE(first, "");
        // Nothing was cached in its place: the next try fails the same way.
        EXPECT_EQ(errorText([&] { player.play(c.effect, nullptr, 1); }), first);
        EXPECT_EQ(player.effectVoices.find(c.effect, 1), -1);
        EXPECT_EQ(mixer.activeVoices(), 0u);
    }
    EXPECT_EQ(player.play(kBeep, nullptr, 1), 1);  // no id was used up
}

TEST_F(Player, InaudibleStartLoadsNothing) {
    for (const Vec3& far : {Vec3{0, 0, 100}, Vec3{0, 0, -150}, Vec3{100, 0, 0}}) {
        EXPECT_EQ(player.play(kSpot, &far, 0), -1);
    }
    EXPECT_EQ(mixer.activeVoices(), 0u);
    EXPECT_EQ(player.effectVoices.find(kSpot, 0), -1);
    // The sound was never read: with the archive gone the flat start has to read it and fails.
    files.truncate();
    EXPECT_EQ(errorText([&] { player.play(kSpot, nullptr, 0); }), files.cutShort("sounds/spot.bwav"));
}

TEST_F(Player, InaudibleStartLoadsNothingButAFlatStartPlays) {
    const Vec3 atOuter{0, 100, 0};
    EXPECT_EQ(player.play(kSpot, &atOuter, 0), -1);
    EXPECT_GT(player.play(kSpot, nullptr, 0), 0);
    EXPECT_EQ(mixer.activeVoices(), 1u);
}

TEST_F(Player, EachSoundIsReadOnce) {
    const int first = player.play(kBeep, nullptr, 0);
    const auto cached = player.sound(player.effects()[kBeep]);
    files.truncate();
    const int second = player.play(kBeep, nullptr, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(player.sound(player.effects()[kBeep]), cached);
    EXPECT_EQ(mixer.activeVoices(), 2u);
    // A sound not yet loaded would have to be read.
    EXPECT_EQ(errorText([&] { player.play(kSpot, nullptr, 0); }), files.cutShort("sounds/spot.bwav"));
}

// ---------------------------------------------------------------------------------------
// Voices per effect and handle.

TEST_F(Player, OlderVoiceFirstThenTheNewer) {
    const int older = player.play(kBeep, nullptr, 7);
    listen(mixer, 1000);
    const int newer = player.play(kBeep, nullptr, 7);
    const int other = player.play(kBeep, nullptr, 8);
    EXPECT_EQ(player.effectVoices.find(kBeep, 7), older);
    EXPECT_EQ(player.effectVoices.find(kBeep, 8), other);

    ASSERT_TRUE(player.setVolume(kBeep, 7, 2.0f));
    EXPECT_NEAR(listen(mixer, 1).left, 0.5f * 2.0f + 0.25f + 0.25f, 1e-6f);
    // Twice as fast, the older voice has 3799 source frames left: 1900 output frames.
    ASSERT_TRUE(player.scaleFrequency(kBeep, 7, 2.0f));
    listen(mixer, 1899);
    EXPECT_TRUE(mixer.playing(older));
    listen(mixer, 1);
    EXPECT_FALSE(mixer.playing(older));

    EXPECT_EQ(player.effectVoices.find(kBeep, 7), newer);
    ASSERT_TRUE(player.setVolume(kBeep, 7, 0.0f));
    EXPECT_NEAR(listen(mixer, 1).left, 0.25f, 1e-6f);  // only the other handle's voice
    ASSERT_TRUE(player.stop(kBeep, 7, 0.0f));
    EXPECT_FALSE(mixer.playing(newer));
    EXPECT_EQ(player.effectVoices.find(kBeep, 7), -1);
    EXPECT_TRUE(mixer.playing(other));
}

TEST_F(Player, StopFadesOverTheEffectsTime) {
    const int voice = player.play(kHum, nullptr, 1);
    ASSERT_TRUE(player.stop(kHum, 1, -1.0f));  // 0.25 s: 12000 frames
    listen(mixer, 6000);                       // fade now 0.5
    EXPECT_EQ(player.effectVoices.find(kHum, 1), voice);
    // With only the fading voice left, a second stop changes the speed: 1 s from full, so
    // the remaining half takes 24000 frames.
    ASSERT_TRUE(player.stop(kHum, 1, 1.0f));
    listen(mixer, 23990);
    EXPECT_TRUE(mixer.playing(voice));
    EXPECT_EQ(player.effectVoices.find(kHum, 1), voice);
    listen(mixer, 20);
    EXPECT_FALSE(mixer.playing(voice));
    EXPECT_EQ(player.effectVoices.find(kHum, 1), -1);
    EXPECT_FALSE(player.stop(kHum, 1, -1.0f));

    // Stopping with no time, even a voice that is fading, removes it at once.
    const int again = player.play(kHum, nullptr, 1);
    ASSERT_TRUE(player.stop(kHum, 1, 5.0f));
    ASSERT_TRUE(player.stop(kHum, 1, 0.0f));
    EXPECT_FALSE(mixer.playing(again));
    EXPECT_EQ(player.effectVoices.find(kHum, 1), -1);
}

TEST_F(Player, SecondStopReachesTheVoiceStillSounding) {
    // Two voices of one effect and handle, each stopped with a fade: the second stop must
    // not spend itself on the voice already fading, or the newer one would loop for ever.
    const int a = player.play(kHum, nullptr, 2);
    const int b = player.play(kHum, nullptr, 2);
    ASSERT_TRUE(player.stop(kHum, 2, -1.0f));
    EXPECT_EQ(player.effectVoices.find(kHum, 2), b);
    ASSERT_TRUE(player.stop(kHum, 2, -1.0f));
    listen(mixer, 12010);
    EXPECT_FALSE(mixer.playing(a));
    EXPECT_FALSE(mixer.playing(b));

    // A loop restarted while the old one fades is the one that find, setVolume and stop reach.
    const int old = player.play(kHum, nullptr, 2);
    ASSERT_TRUE(player.stop(kHum, 2, -1.0f));
    listen(mixer, 100);
    const int restarted = player.play(kHum, nullptr, 2);
    EXPECT_EQ(player.effectVoices.find(kHum, 2), restarted);
    ASSERT_TRUE(player.setVolume(kHum, 2, 0.0f));
    const float oldFade = 1.0f - 100.0f / 12000.0f;
    EXPECT_NEAR(listen(mixer, 1).left, 0.5f * oldFade, 1e-5f);
    ASSERT_TRUE(player.stop(kHum, 2, 0.0f));
    EXPECT_FALSE(mixer.playing(restarted));
    EXPECT_TRUE(mixer.playing(old));
    EXPECT_EQ(player.effectVoices.find(kHum, 2), old);
    listen(mixer, 12000);
    EXPECT_FALSE(mixer.playing(old));
    EXPECT_EQ(player.effectVoices.find(kHum, 2), -1);
}

// ---------------------------------------------------------------------------------------
// Volume, rate and the listener.

TEST_F(Player, MasterVolumeSilencesWithoutStopping) {
    const int flat = player.play(kBeep, nullptr, 0);
    const int spot = player.play(kSpot, &kAhead10, 0);
    player.setMasterVolume(0.0f);
    const Heard silent = listen(mixer, 100);
    EXPECT_EQ(silent.frames, 0u);
    EXPECT_TRUE(mixer.playing(flat));
    EXPECT_TRUE(mixer.playing(spot));
    player.setMasterVolume(1.0f);
    EXPECT_NEAR(listen(mixer, 1).left, 0.25f + 0.45f, 1e-6f);
    player.setMasterVolume(2.0f);  // not clamped
    EXPECT_NEAR(listen(mixer, 1).left, 2 * (0.25f + 0.45f), 1e-6f);
    EXPECT_FLOAT_EQ(player.masterVolume(), 2.0f);

    // A start takes the master volume in force.
    player.setMasterVolume(0.5f);
    player.stop(kBeep, 0, 0.0f);
    player.stop(kSpot, 0, 0.0f);
    player.play(kBeep, nullptr, 0);
    EXPECT_NEAR(listen(mixer, 1).left, 0.125f, 1e-6f);
}

TEST_F(Player, FrequencyScaleIsAbsolute) {
    const struct {
        const char* name;
        bool boost;
        unsigned effect;
        std::vector<float> scales;
        std::size_t frames;  // how long the sound is heard
    } cases[] = {
        {"own rate", false, kBeep, {}, 4800},
        {"twice", false, kBeep, {2.0f}, 2400},
        {"twice then once", false, kBeep, {2.0f, 1.0f}, 4800},
        {"half", false, kBeep, {0.5f}, 9600},
        {"zero holds", false, kBeep, {0.0f}, 20000},
        {"32000 Hz without boost", false, kBoosted, {}, 4800},
        {"boosted: 1.5 times", true, kBoosted, {}, 3200},
        {"boosted: scale 1 keeps 1.5", true, kBoosted, {2.0f, 1.0f}, 3200},
        {"boost on, effect not flagged", true, kBeep, {}, 4800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player.boost = c.boost;
        const int voice = player.play(c.effect, nullptr, 4);
        ASSERT_GT(voice, 0);
        for (const float scale : c.scales) ASSERT_TRUE(player.scaleFrequency(c.effect, 4, scale));
        const Heard heard = listen(mixer, 20000);
        EXPECT_NEAR(static_cast<double>(heard.frames), static_cast<double>(c.frames), 1.0);
        player.stop(c.effect, 4, 0.0f);
        EXPECT_EQ(mixer.activeVoices(), 0u);
    }
}

TEST_F(Player, UpdateFollowsTheListener) {
    const int spot = player.play(kSpot, &kAhead10, 5);
    const int flat = player.play(kBeep, nullptr, 5);
    EXPECT_NEAR(listen(mixer, 1).left, 0.45f + 0.25f, 1e-6f);

    // Step back 80 units: 90 away, 0.1 of full volume. Without update nothing changes.
    player.listener = listenerFromForward({0, 0, -80}, {0, 0, 1});
    EXPECT_NEAR(listen(mixer, 1).left, 0.45f + 0.25f, 1e-6f);
    player.update();
    const Heard stepped = listen(mixer, 1);
    EXPECT_NEAR(stepped.left, 0.05f + 0.25f, 1e-6f);
    EXPECT_NEAR(stepped.right, 0.05f + 0.25f, 1e-6f);

    // Out of range: it keeps playing, silent.
    player.listener.position = {0, 0, -200};
    player.update();
    EXPECT_NEAR(listen(mixer, 1).left, 0.25f, 1e-6f);
    EXPECT_TRUE(mixer.playing(spot));
    EXPECT_TRUE(mixer.playing(flat));
}

TEST_F(Player, DopplerFromTheListenersVelocity) {
    // Listener moving away from the source at a tenth of the speed of sound: pitch 0.9.
    player.listener.velocity = {0, 0, -34.35f};
    player.play(kSpot, &kAhead10, 6);
    player.play(kBeep, nullptr, 7);  // flat voices know no doppler
    std::vector<float> out(2 * 8000);
    mixer.mix(out.data(), 8000);
    std::size_t both = 0;
    std::size_t any = 0;
    for (std::size_t k = 0; k < 8000; ++k) {
        if (out[2 * k] > 0.5f) ++both;
        if (out[2 * k] > 0.0f) ++any;
    }
    EXPECT_EQ(both, 4800u);                            // the flat beep at its own rate
    EXPECT_NEAR(static_cast<double>(any), 4800 / 0.9, 1.0);  // the spot, slowed

    // update() recomputes the pitch: standing still again gives the own rate back.
    const int voice = player.play(kSpot, &kAhead10, 6);
    player.listener.velocity = {0, 0, 0};
    player.update();
    EXPECT_EQ(listen(mixer, 8000).frames, 4800u);
    EXPECT_FALSE(mixer.playing(voice));
}

}  // namespace
}  // namespace vorel::audio
