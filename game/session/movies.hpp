#pragma once
// Cutscene movies of a level session: ".moflex" files of the movie folder on disk, played one
// at a time with their ".srt" subtitles from the archive in the player's language. The picture
// goes to the top screen cut to its size, the subtitles to the bottom screen, and the sound to
// a device of the movie's own.
#include "frontend/canvas.hpp"
#include "frontend/resources.hpp"
#include "game/movie_sound.hpp"
#include "game/movie_source.hpp"
#include "assets/subtitles.hpp"

#include <memory>
#include <string>
#include <vector>

namespace game_cutscene {

class Movies {
public:
    Movies(vorel::frontend::Resources& resources, const std::string& folder, int language);

    // Opens a movie by its (lower-cased) name, the one with the language suffix first; false,
    // with what plays left as it was, when there is no such movie or its decoder rejects it.
    bool open(const std::string& name);
    // Advances the playing movie by dt seconds and queues its sound; false when nothing plays
    // or it has just ended (or its decoder gave up).
    bool advance(float dt);
    // Both screens black, the picture's top-left corner on the top one (cut, never scaled),
    // the subtitle bubble on the bottom one.
    void draw(vorel::frontend::Canvas& top, vorel::frontend::Canvas& bottom);
    // The subtitle lines showing now; empty when nothing plays.
    std::vector<std::string> subtitleLines() const;

    vorel::frontend::Resources& resources;
    game_movie::MovieSource host;
    // Made at the first movie opened and kept: opening the device is tried once.
    std::unique_ptr<game_movie::MovieSound> audioDevice;
    std::string languageSuffix;
    std::vector<vorel::assets::SubtitleCue> cues;
    bool playing = false;
};

}  // namespace game_cutscene
