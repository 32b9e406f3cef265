#pragma once

#include "assets/texture.hpp"
#include "movie/movie_player.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorel::frontend {

// What the front-end flow needs of a movie source: open a movie by name, advance it, know
// the time of the picture on show.
class MovieHost {
public:
    virtual ~MovieHost() = default;
    // Closes any open movie first; false when no file of that name exists.
    virtual bool open(const std::string& name, const std::string& suffix) = 0;
    // True while the movie plays; false when none is open or it has ended.
    virtual bool advance(double seconds) = 0;
    virtual double frameSeconds() const = 0;
};

// What the front-end screens add to show and hear the movie.
class PictureHost : public MovieHost {
public:
    virtual const assets::Image& frame() const = 0;
    // Interleaved stereo signed 16-bit sound at 22050 Hz decoded since the last call.
    virtual std::vector<std::uint8_t> takeAudio() = 0;
};

// Plays the ".moflex" movies of one folder through the stepped movie player. The front end,
// the level's cutscene movies and the screenshot tools each hold one.
class MoviePictureHost : public PictureHost {
public:
    explicit MoviePictureHost(std::string folder);

    // Tries folder/name_suffix.moflex, then folder/name.moflex (the suffix is used even when
    // empty). A file that exists but cannot be decoded throws the decoder's error.
    bool open(const std::string& name, const std::string& suffix) override;
    bool advance(double seconds) override;
    double frameSeconds() const override { return pictureSeconds_; }
    const assets::Image& frame() const override { return picture_; }
    std::vector<std::uint8_t> takeAudio() override;

private:
    std::string folder_;
    std::unique_ptr<movie::SteppedPlayer> player_;
    assets::Image picture_;
    double pictureSeconds_ = 0;
};

}  // namespace vorel::frontend
