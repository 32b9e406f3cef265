#pragma once

// The level's music controller: opens, closes and fades one music stream through the
// abstract MusicStreams the game program implements, routes the mood tracks of the level's
// music set, and queues a track change behind a fade-out. The level session owns it with its
// audio output and calls it under the output's lock; the free functions pick tracks from the
// sound tables.

#include "assets/sound_tables.hpp"
#include "runtime/script/music_natives.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vorel::runtime {

// The music output the block drives.
class MusicStreams {
public:
    virtual ~MusicStreams() = default;
    // Starts a track; true when it could be started.
    virtual bool open(unsigned track, bool streamFlag) = 0;
    virtual void close() = 0;
    virtual void setVolume(float volume) = 0;  // 0 to 1
    // Whether the open track has ended by itself.
    virtual bool finished() = 0;
};

struct MoodTrackChoice {
    bool stop = false;
    std::uint32_t track = 0;
    bool change = false;
    std::uint32_t slot = 0;  // the mood slot that was used
};

struct LevelStartMusicPlan {
    std::uint8_t level = 0;
    bool stop = false;
    std::uint32_t track = 0;
    bool change = false;
    std::uint32_t slot = 0;
    std::string trackName;
};

class MusicBlock {
public:
    // The streams are not owned and must outlive the block.
    explicit MusicBlock(MusicStreams& output) : streams(&output) {}

    // A script's track: suspends mood routing, then requests it.
    void startTrack(std::uint32_t track, bool streamFlag, bool crossfade, float volume);
    // Plays a track; with crossfade over a current track, the track waits behind a fade-out
    // of the current one. Track 0 is silence.
    void request(std::uint32_t track, bool streamFlag, bool crossfade, float volume);
    void stopNow();
    // Fades the current track out by `rate` of full volume per 1/30-s step (0.02 when the
    // rate is not positive); the stream closes once silent.
    void fadeOut(float rate);
    // Plays the track of a mood of the level's music set, unless a script chose the track or
    // the block has no level set.
    void moodRoute(std::uint32_t mood, bool streamFlag, bool crossfade, float volume);
    // One step: closes a stream that ended, moves the fade and starts a waiting track.
    void update(float dt, float stepsPerSecond);
    // A music native's request, as the level session applies it.
    void apply(const MusicRequest& music);

    MusicStreams* streams;
    std::optional<assets::MusicSet> levelSet;
    bool streamOpen = false;
    bool pendingCrossfade = false;
    bool overridden = false;
    bool fading = false;
    std::uint32_t moodSlot = 0;
    float fadeRate = 0.02f;
    std::uint32_t currentTrack = 0;  // 0 = none
    bool streamFlag = false;
    float targetVolume = 0;
    float volume = 0;
    bool pending = false;
    std::uint32_t pendingTrack = 0;
    bool pendingStreamFlag = false;
    float pendingVolume = 0;

private:
    void closeStream();
    void startPending();
};

// The music set of a level's music-set number, nothing past the list.
std::optional<assets::MusicSet> musicSetOfLevel(const assets::SoundTables& tables, std::uint8_t set);
// The track of a mood: 255 is silence, 0 takes the other mood's track.
MoodTrackChoice chooseMoodTrack(const assets::MusicSet& set, std::uint32_t mood, std::uint32_t currentTrack);
// What mood 0 of a level's music set asks for at level start.
LevelStartMusicPlan levelStartMusic(const assets::SoundTables& tables, std::uint8_t level, std::uint32_t currentTrack);

}  // namespace vorel::runtime
