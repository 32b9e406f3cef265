// The game's audio output: its music device as the music block sees it, and how it is built.
#include "game/game_audio.hpp"

#include "tests/audio/audio_fixture.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/sound_table_writer.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using vorel::testsupport::ArchiveWriter;
using vorel::testsupport::constantBwav;
using vorel::testsupport::listen;
using vorel::testsupport::OpenArchive;

// Track 0 "Short" lasts 480 frames; track 1 "Absent" is not in the archive.
ArchiveWriter musicArchive(bool soundTable) {
    ArchiveWriter writer;
    writer.add("music/short.bwav", constantBwav(16384, 480, 48000));
    if (soundTable) writer.add("tables/tablessoundfx.bxls", vorel::testsupport::soundEffectTable({}, {"Short", "Absent"}));
    return writer;
}

TEST(MusicStreamDevice, FinishedOnlyOnceAStartedTrackHasEnded) {
    OpenArchive files{musicArchive(false)};
    vorel::audio::Mixer mixer{48000};
    vorel::audio::MusicPlayer player{*files.archive, mixer, {"Short", "Absent"}};
    MusicStreamDevice device{player, mixer};
    vorel::runtime::MusicStreams& streams = device;
    EXPECT_FALSE(streams.finished());  // nothing started yet
    ASSERT_TRUE(streams.open(0, false));
    EXPECT_FALSE(streams.finished());
    EXPECT_EQ(player.volume(), 0.0f);  // the block raises the volume itself
    streams.setVolume(0.5f);
    EXPECT_EQ(player.volume(), 0.5f);
    EXPECT_EQ(listen(mixer, 1000).frames, 480u);
    EXPECT_TRUE(streams.finished());
    streams.close();
    EXPECT_FALSE(streams.finished());  // closed: no track, not "finished"
    // A track not in the archive does not start and leaves nothing playing.
    ASSERT_TRUE(streams.open(0, true));
    EXPECT_FALSE(streams.open(1, false));
    EXPECT_EQ(player.voice(), -1);
    EXPECT_FALSE(streams.open(7, false));  // past the name list
    EXPECT_FALSE(streams.finished());
}

class GameAudioOutput : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override {
        // Every output made initialised the subsystem once more.
        while (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        unsetenv("SDL_AUDIODRIVER");
    }
};

TEST_F(GameAudioOutput, WithoutASoundTableTheConstructorThrows) {
    OpenArchive files{musicArchive(false)};
    EXPECT_EQ(vorel::testsupport::errorText([&] { GameAudio audio(*files.archive, 10, 8); }),
              "not in archive: tables/tablessoundfx.bxls");
}

TEST_F(GameAudioOutput, VolumesAreTenthsAndTheDeviceRuns) {
    OpenArchive files{musicArchive(true)};
    struct Case {
        unsigned char sound, music;
        float soundMaster, musicMaster;
    } cases[] = {{10, 8, 1.0f, 0.8f}, {0, 5, 0.0f, 0.5f}};
    for (const Case& c : cases) {
        GameAudio audio(*files.archive, c.sound, c.music);
        EXPECT_NE(audio.device, 0u);
        EXPECT_FLOAT_EQ(audio.sounds->masterVolume(), c.soundMaster);
        EXPECT_FLOAT_EQ(audio.music->masterVolume(), c.musicMaster);
        ASSERT_TRUE(audio.musicBlock);
        EXPECT_EQ(audio.musicBlock->streams, &*audio.musicDevice);
        EXPECT_FALSE(audio.musicBlock->levelSet);
        // Main-thread calls hold the lock while the callback may mix.
        const std::lock_guard<std::mutex> lock(audio.mutex);
        EXPECT_TRUE(audio.music->start(0, 1.0f));
    }
}

TEST_F(GameAudioOutput, AnUnknownDriverLeavesASilentUsableOutput) {
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    OpenArchive files{musicArchive(true)};
    testing::internal::CaptureStdout();
    {
        GameAudio audio(*files.archive, 10, 8);
        EXPECT_EQ(audio.device, 0u);
        audio.startLevelMusic(*files.archive, "t");  // no device: nothing routed
        EXPECT_FALSE(audio.musicBlock->levelSet);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("audio: unavailable (", 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(out.find('\n'), out.size() - 1);
}

}  // namespace
