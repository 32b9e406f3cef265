#include "movie/movie_player.hpp"

#include <utility>

namespace vorel::movie {

SteppedPlayer::SteppedPlayer(const std::string& path)
    : decoder_(std::make_unique<Decoder>(path, PixelFormat::Rgba)) {}

SteppedPlayer::~SteppedPlayer() = default;

int SteppedPlayer::width() const { return decoder_->width(); }
int SteppedPlayer::height() const { return decoder_->height(); }
bool SteppedPlayer::hasAudio() const { return decoder_->hasAudio(); }

bool SteppedPlayer::advance(double seconds) {
    clock_ += seconds;
    for (;;) {
        while (queue_.empty()) {
            if (decoder_->finished()) break;
            if (!decoder_->readMore(queue_, audio_) && queue_.empty()) break;
        }
        if (queue_.empty()) break;

        VideoFrame& next = queue_.front();
        if (hasFrame_ && next.seconds > clock_) return true;

        const double previous = current_.seconds;
        current_ = std::move(next);
        queue_.pop_front();
        if (hasFrame_ && current_.seconds > previous) frameStep_ = current_.seconds - previous;
        hasFrame_ = true;
    }
    // Input exhausted and every frame taken. A movie without a single decodable picture has
    // nothing left to wait for, so it ends instead of playing on forever.
    if (!hasFrame_) return false;
    return clock_ < current_.seconds + frameStep_;
}

std::vector<std::uint8_t> SteppedPlayer::takeAudio() {
    std::vector<std::uint8_t> taken = std::move(audio_);
    audio_.clear();
    return taken;
}

}  // namespace vorel::movie
