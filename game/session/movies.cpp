// Cutscene movies, and the session's movie hold and presentation log: a movie a script asks
// for is opened and played while it holds the whole level update, and every change of what
// the scripts present (a movie, an in-engine cutscene, nothing) is logged once.
#include "game/session/movies.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "frontend/flow.hpp"
#include "frontend/pages.hpp"
#include "game/session/level_session.hpp"

#include <algorithm>
#include <iostream>

namespace game_cutscene {

Movies::Movies(vorel::frontend::Resources& resources_, const std::string& folder, int language)
    : resources(resources_), host(folder), languageSuffix(vorel::frontend::localisationSuffix(language)) {}

bool Movies::open(const std::string& name) {
    const std::string lower = vorel::assets::lowerAscii(name);
    // A file the decoder rejects is no movie to show (the source says so in a line): the
    // caller goes on as without one.
    if (!host.open(lower, languageSuffix)) return false;
    if (!audioDevice) audioDevice = std::make_unique<game_movie::MovieSound>();
    cues.clear();
    for (const std::string& path : {"cutscenes/" + lower + "_" + languageSuffix + ".srt",
                                    "cutscenes/" + lower + "_" + languageSuffix + "_" + languageSuffix + ".srt"}) {
        if (!resources.has(path)) continue;
        try {
            cues = vorel::assets::parseSubtitles(resources.bytes(path), resources.extendedCharacters());
        } catch (const std::exception& error) {
            // Subtitles that cannot be read leave the movie itself to play.
            std::cout << "movie " << vorel::assets::printableText(lower) << ": subtitles "
                      << vorel::assets::printableText(path) << " not read: " << error.what() << '\n';
            cues.clear();
        }
        break;
    }
    playing = true;
    return true;
}

bool Movies::advance(float dt) {
    if (!playing) return false;
    // A movie whose decoder gives up part-way ends there.
    if (!host.advance(static_cast<double>(dt))) {
        playing = false;
        return false;
    }
    const std::vector<std::uint8_t> sound = host.takeAudio();
    if (audioDevice && audioDevice->device != 0 && !sound.empty()) {
        SDL_QueueAudio(audioDevice->device, sound.data(), static_cast<std::uint32_t>(sound.size()));
    }
    return true;
}

void Movies::draw(vorel::frontend::Canvas& top, vorel::frontend::Canvas& bottom) {
    top.clear(0, 0, 0);
    bottom.clear(0, 0, 0);
    const vorel::assets::Image& picture = host.frame();
    const auto pixels = static_cast<std::size_t>(picture.width) * picture.height * 4;
    if (picture.width > 0 && picture.rgba.size() >= pixels) {
        top.draw(picture,
                 {0, 0, std::min<int>(static_cast<int>(picture.width), top.width),
                  std::min<int>(static_cast<int>(picture.height), top.height)},
                 0, 0, {1, 1, 1, 1});
    }
    vorel::frontend::drawSubtitleBubble(bottom, resources, subtitleLines());
}

std::vector<std::string> Movies::subtitleLines() const {
    if (!playing) return {};
    return vorel::assets::subtitleLinesAt(cues, host.frameSeconds());
}

}  // namespace game_cutscene

namespace game_level {

void LevelSession::loadMovies() {
    movies.emplace(resources, game_options::movieFolder(options), options.language);
    skipIntroMovie = options.newGame;
}

bool LevelSession::holdForMovie(float dt) {
    vorel::runtime::CutsceneNativeState& state = runner.cutscenes;
    if (!state.movie) return false;
    if (!movieShowing) {
        movieShowing = true;
        const std::string name = vorel::assets::lowerAscii(state.movie->name);
        // A new game has just shown its intro in the front end.
        if (name == "01_gameintro" && skipIntroMovie) {
            skipIntroMovie = false;
            state.finishMovie();
            movieShowing = false;
            return false;
        }
        if (!movies->open(name)) {
            state.finishMovie();
            movieShowing = false;
            return false;
        }
    }
    const bool held = movies->advance(dt);
    if (!held) {
        state.finishMovie();
        movieShowing = false;
    }
    return held;
}

void LevelSession::logCutsceneChange() {
    const vorel::runtime::CutsceneNativeState& state = runner.cutscenes;
    std::string current;
    if (state.movie) {
        current = "movie " + state.movie->name;
    } else if (state.playing) {
        current = "cutscene " + state.playing->name;
    }
    if (current == loggedPresentation) return;
    if (!loggedPresentation.empty()) std::cout << vorel::assets::printableText(loggedPresentation)
                                               << " ended at update " << updates << '\n';
    if (!current.empty()) std::cout << vorel::assets::printableText(current) << " started at update " << updates
                                    << '\n';
    loggedPresentation = current;
}

bool LevelSession::moviePlaying() const { return movies && movies->playing; }

void LevelSession::drawMovies() {
    if (moviePlaying()) movies->draw(topCanvas, bottomCanvas);
}

std::vector<std::string> LevelSession::movieSubtitleLines() const {
    return movies ? movies->subtitleLines() : std::vector<std::string>{};
}

}  // namespace game_level
