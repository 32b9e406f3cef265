// vorel-game: the game program. It reads its command line and then runs the front end or a
// level run.
#include "game/game_options.hpp"

#include <exception>
#include <iostream>
#include <stdexcept>

namespace {

void runLevels(const game_options::Options& /*options*/) {
    throw std::runtime_error("level runs are not built yet");
}

void runFrontEnd(const game_options::Options& /*options*/) {
    throw std::runtime_error("the front end is not built yet");
}

void run(const game_options::Options& options) {
    if (options.gameplay) {
        runLevels(options);
    } else {
        runFrontEnd(options);
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        run(game_options::parse(argc, argv));
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "vorel-game: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
