#pragma once

// The music natives: scripts override the level's mood music with a track of their own,
// stop or fade it, and hand it back to the mood tracks. The state only queues requests; the
// level session applies them to its music block (music_block.hpp) once per update.

#include "runtime/script/native_catalogue.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace vorel::runtime {

struct MusicRequest {
    enum class Kind : std::int32_t {
        Start = 0,      // start `track`
        Stop = 1,       // stop at once
        FadeOut = 2,    // fade out at `fadeRate`
        Automatic = 3,  // hand the music back to the mood tracks
    };
    Kind kind = Kind::Start;
    std::uint32_t track = 0;
    bool streamFlag = false;
    bool crossfade = false;
    float volume = 0;
    float fadeRate = 0;  // volume fraction per 1/30-s step
};

struct MusicNativeState {
    bool overridden = false;  // a script chose the track ("overridemusic" until "automaticmusic")
    std::vector<MusicRequest> requests;

    // One music native with its numbers read in argument order; a number left out reads 0.
    void run(MusicNativeKind kind, std::span<const float> numbers);
    std::vector<MusicRequest> takeRequests();
};

}  // namespace vorel::runtime
