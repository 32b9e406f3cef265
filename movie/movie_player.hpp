#pragma once

#include "movie/decoder.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vorel::movie {

// Plays a movie against a clock its owner advances in steps (the front end's and the level's
// update time) rather than the wall clock. Decoding is pulled lazily: a packet is read only
// while no frame is queued. The decoded sound collects until the owner takes it.
class SteppedPlayer {
public:
    // The decoder's errors pass through.
    explicit SteppedPlayer(const std::string& path);
    ~SteppedPlayer();
    SteppedPlayer(const SteppedPlayer&) = delete;
    SteppedPlayer& operator=(const SteppedPlayer&) = delete;

    int width() const;
    int height() const;
    bool hasAudio() const;

    // Moves the clock on and takes the newest frame that is due; true while the movie plays.
    // The last frame stays for one frame step (the last positive gap between frames, 1/30 s
    // when there was none). A movie that ends without a single picture has ended.
    bool advance(double seconds);
    // The frame taken last: RGBA, width x height x 4 bytes once one has been taken.
    const VideoFrame& current() const { return current_; }
    // The sound decoded so far (stereo signed 16-bit, 22050 Hz); none is left behind.
    std::vector<std::uint8_t> takeAudio();

private:
    std::unique_ptr<Decoder> decoder_;
    std::deque<VideoFrame> queue_;
    std::vector<std::uint8_t> audio_;
    VideoFrame current_;
    double clock_ = 0;
    double frameStep_ = 1.0 / 30.0;
    bool hasFrame_ = false;
};

}  // namespace vorel::movie
