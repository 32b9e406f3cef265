#include "game/movie_source.hpp"

#include "assets/printable_text.hpp"

#include <exception>
#include <iostream>
#include <utility>

namespace game_movie {

MovieSource::MovieSource(std::string folder) : host_(std::move(folder)) {}

bool MovieSource::open(const std::string& name, const std::string& suffix) {
    name_ = name;
    open_ = false;
    try {
        open_ = host_.open(name, suffix);
    } catch (const std::exception& error) {
        // An empty, cut-short or foreign file must not end the whole front end: the screen
        // goes on as without the movie.
        std::cout << "movie " << vorel::assets::printableText(name) << " rejected by the decoder: " << error.what()
                  << '\n';
    }
    return open_;
}

bool MovieSource::advance(double seconds) {
    if (!open_) return false;
    try {
        if (host_.advance(seconds)) return true;
    } catch (const std::exception& error) {
        std::cout << "movie " << vorel::assets::printableText(name_) << " rejected by the decoder: " << error.what()
                  << '\n';
    }
    open_ = false;
    return false;
}

}  // namespace game_movie
