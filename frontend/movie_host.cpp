/*
 * Finds a movie file in the host's folder, steps its player through time and keeps a copy of the
 * latest picture for the screens to draw. Until an open succeeds, advance returns false and
 * takeAudio returns nothing.
 */
#include "frontend/movie_host.hpp"

#include <fstream>
#include <utility>

namespace vorel::frontend {

MoviePictureHost::MoviePictureHost(std::string folder) : folder_(std::move(folder)) {}

bool MoviePictureHost::open(const std::string& name, const std::string& suffix) {
    player_.reset();
    for (const std::string& candidate : {name + "_" + suffix, name}) {
        const std::string path = folder_ + "/" + candidate + ".moflex";
        if (!std::ifstream(path, std::ios::binary)) continue;
        player_ = std::make_unique<movie::SteppedPlayer>(path);
        picture_ = assets::Image{};
        picture_.width = player_->width();
        picture_.height = player_->height();
        picture_.format = 0;
        picture_.faces = 1;
        picture_.mips = 0;
        pictureSeconds_ = 0;
        return true;
    }
    return false;
}

bool MoviePictureHost::advance(double seconds) {
    if (!player_) return false;
    if (!player_->advance(seconds)) return false;
    const movie::VideoFrame& current = player_->current();
    // Copied only after a step that succeeds, so the last picture and its time stay on show once
    // the movie has ended.
    picture_.rgba = current.pixels;
    pictureSeconds_ = current.seconds;
    return true;
}

std::vector<std::uint8_t> MoviePictureHost::takeAudio() {
    if (!player_) return {};
    return player_->takeAudio();
}

}  // namespace vorel::frontend
