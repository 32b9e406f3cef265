/*
 * Exercises a music player that keeps one track at a time on a mixer shared with other sounds.
 * Every fixture test builds its own archive, mixer and player, starts tracks by their index in the
 * player's name list, then mixes frames with listen and compares the level heard with sample x
 * track volume x master volume. A start gives up the old voice even when the new track is missing
 * or damaged, so a failed start leaves silence and voice() at -1.
 */
#include "audio/music_player.hpp"

#include "tests/audio/audio_fixture.hpp"
#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vorel::audio {
namespace {

using testsupport::ArchiveWriter;
using testsupport::constantBwav;
using testsupport::errorText;
using testsupport::listen;
using testsupport::OpenArchive;

// Half of 16-bit full scale (16384 / 32768), so a track at volume 1 and master 1 is heard as 0.5.
constexpr std::int16_t kHalf = 16384;

// Tracks: 0 "Theme" (looping, stored as music/theme.bwav), 1 "" (no name), 2 "short" (0.01 s,
// not looping), 3 "absent" (not in the archive), 4 "broken", 5 "badloop", 6 "empty".
ArchiveWriter musicArchive() {
    ArchiveWriter writer;
    writer.add("music/theme.bwav", constantBwav(kHalf, 1000, 48000, true, 100));
    writer.add("music/short.bwav", constantBwav(kHalf, 480, 48000));
    writer.add("music/broken.bwav", testsupport::Bytes{0, 1, 2, 3, 4});
    // Ten frames with a loop start of 11, past the end, so the start has to refuse it.
    writer.add("music/badloop.bwav", constantBwav(kHalf, 10, 48000, true, 11));
    writer.add("music/empty.bwav", constantBwav(kHalf, 0, 48000));
    return writer;
}

class Music : public ::testing::Test {
protected:
    // The order of these members matters: the player is built from the archive and the mixer, so
    // both must be declared before it and are destroyed after it.
    OpenArchive files{musicArchive()};
    Mixer mixer{48000};
    MusicPlayer music{*files.archive, mixer, {"Theme", "", "short", "absent", "broken", "badloop", "empty"}};
};

TEST(MusicPath, PutsTheNameUnchangedIntoTheMusicFolder) {
    // An empty name gives an empty path, not "music/.bwav", and so marks a track without a file.
    EXPECT_EQ(musicPath(""), "");
    EXPECT_EQ(musicPath("Theme"), "music/Theme.bwav");
    EXPECT_EQ(musicPath("a b/c"), "music/a b/c.bwav");
}

TEST_F(Music, StartsAtTrackVolumeTimesMaster) {
    EXPECT_EQ(music.voice(), -1);
    EXPECT_FLOAT_EQ(music.volume(), 1.0f);
    EXPECT_FLOAT_EQ(music.masterVolume(), 1.0f);

    // Silent start, then a fade-in step: 0.5 x 0.8 = 0.4 on both sides.
    ASSERT_TRUE(music.start(0, 0.0f));
    EXPECT_GT(music.voice(), 0);
    // At volume 0 the voice exists but no frame counts as heard.
    EXPECT_EQ(listen(mixer, 100).frames, 0u);
    music.setMasterVolume(0.8f);
    music.setVolume(0.5f);
    const auto heard = listen(mixer, 1);
    // The 0.5 sample times the gain 0.4 gives 0.2.
    EXPECT_NEAR(heard.left, 0.5f * 0.4f, 1e-6f);
    EXPECT_NEAR(heard.right, 0.5f * 0.4f, 1e-6f);
    EXPECT_TRUE(mixer.playing(music.voice()));  // loops

    // A start at a volume takes the master in force.
    ASSERT_TRUE(music.start(2, 1.0f));
    // The looping theme would never end by itself, so a count of one shows that the start replaced
    // it.
    EXPECT_EQ(mixer.activeVoices(), 1u);
    EXPECT_NEAR(listen(mixer, 1).left, 0.5f * 0.8f, 1e-6f);
}

TEST_F(Music, MasterVolumeIsClamped) {
    // Infinity clamps to the upper bound, while NaN, which no comparison can order, has to be
    // stored as 0 so that it cannot spread into the gains.
    const struct {
        float given, stored;
    } cases[] = {
        {1.7f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {1.0f, 1.0f}, {0.0f, 0.0f},
        {std::numeric_limits<float>::infinity(), 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const auto& c : cases) {
        music.setMasterVolume(c.given);
        EXPECT_EQ(music.masterVolume(), c.stored) << c.given;
    }
}

TEST_F(Music, TrackThatEndsKeepsItsVoiceUntilTheNextStartOrStop) {
    ASSERT_TRUE(music.start(2, 1.0f));
    const int voice = music.voice();
    // The track has 480 frames; the other 520 mixed here are silent.
    EXPECT_EQ(listen(mixer, 1000).frames, 480u);
    EXPECT_EQ(music.voice(), voice);
    EXPECT_FALSE(mixer.playing(voice));  // how the owner learns the end
    music.setVolume(0.5f);               // nothing to apply it to
    music.stop();
    EXPECT_EQ(music.voice(), -1);
    music.stop();
    EXPECT_EQ(music.voice(), -1);
}

TEST_F(Music, TracksThatCannotBeFoundStopTheOldOne) {
    // Track 1 has an empty name, 3 is absent from the archive, and 7 is the first index past the
    // seven names.
    for (const unsigned track : {1u, 3u, 7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(track);
        ASSERT_TRUE(music.start(0, 1.0f));
        const int old = music.voice();
        EXPECT_FALSE(music.start(track, 0.3f));
        EXPECT_EQ(music.voice(), -1);
        EXPECT_FALSE(mixer.playing(old));
        EXPECT_EQ(mixer.activeVoices(), 0u);
        EXPECT_FLOAT_EQ(music.volume(), 1.0f);  // the refused start stored no volume
    }
}

TEST_F(Music, DamagedTracksThrowWithNothingPlaying) {
    // A null error accepts whatever text the decoder gives, as long as something is thrown.
    const struct {
        unsigned track;
        const char* error;
    } cases[] = {{4, nullptr}, {5, "loop start beyond sound end"}, {6, "cannot play an empty sound"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        // Restarting the theme each time means the -1 below can only come from the failed start.
        ASSERT_TRUE(music.start(0, 1.0f));
        const std::string error = errorText([&] { music.start(c.track, 1.0f); });
        if (c.error) EXPECT_EQ(error, c.error);
        else EXPECT_NE(error, "");
        EXPECT_EQ(music.voice(), -1);
        EXPECT_EQ(mixer.activeVoices(), 0u);
    }
    // The theme has already played above, yet it fails once the archive is cut, so a start reads
    // the track again instead of using a kept copy.
    files.truncate();
    EXPECT_EQ(errorText([&] { music.start(0, 1.0f); }), files.cutShort("music/theme.bwav"));
    EXPECT_EQ(music.voice(), -1);
}

TEST_F(Music, VolumeWithoutATrackIsOnlyStored) {
    music.setVolume(0.25f);
    EXPECT_FLOAT_EQ(music.volume(), 0.25f);
    EXPECT_EQ(mixer.activeVoices(), 0u);
    ASSERT_TRUE(music.start(0, 0.75f));
    EXPECT_FLOAT_EQ(music.volume(), 0.75f);
    EXPECT_NEAR(listen(mixer, 1).left, 0.5f * 0.75f, 1e-6f);
    music.setVolume(3.0f);  // not clamped
    EXPECT_NEAR(listen(mixer, 1).left, 0.5f * 3.0f, 1e-6f);
}

TEST_F(Music, StopsOnlyItsOwnVoice) {
    // A voice of someone else that came after a track ended is never touched by a stop.
    ASSERT_TRUE(music.start(2, 1.0f));
    // Mixing 1000 frames runs past the 480 of the track, so the player is left holding the number
    // of an ended voice.
    listen(mixer, 1000);
    // An amplitude of 1 is the quietest non-zero sample, yet listen still counts it as heard
    // below.
    const int other = mixer.play(std::make_shared<assets::Sound>(assets::decodeSound(constantBwav(1, 100, 48000, true))), 1.0f);
    music.stop();
    music.setVolume(0.0f);
    EXPECT_TRUE(mixer.playing(other));
    EXPECT_EQ(listen(mixer, 1).frames, 1u);
}

}  // namespace
}  // namespace vorel::audio
