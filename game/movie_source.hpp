#pragma once
// The movies of the front end and of a level's cutscenes: the movie picture host over the
// movie folder, where a file the decoder rejects is no movie to show. Opening it answers false,
// as for a missing movie, and a movie whose decoder gives up part-way ends there; each time
// with one line on standard output that names the movie and the decoder's fault (which names
// the file).
#include "frontend/movie_host.hpp"

#include <string>
#include <vector>

namespace game_movie {

class MovieSource : public vorel::frontend::PictureHost {
public:
    explicit MovieSource(std::string folder);

    bool open(const std::string& name, const std::string& suffix) override;
    bool advance(double seconds) override;
    double frameSeconds() const override { return host_.frameSeconds(); }
    const vorel::assets::Image& frame() const override { return host_.frame(); }
    std::vector<std::uint8_t> takeAudio() override { return host_.takeAudio(); }

private:
    vorel::frontend::MoviePictureHost host_;
    std::string name_;  // the open movie, for the line about it
    bool open_ = false;
};

}  // namespace game_movie
