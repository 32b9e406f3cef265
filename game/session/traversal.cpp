// The traversal fixtures of the level: zipline anchors, then the climbing fixtures.
#include "game/session/level_session.hpp"

#include <iostream>

namespace game_level {

void LevelSession::loadZiplines() {
    ziplineAnchors = vorel::runtime::loadZiplineAnchors(level, classLookup);
    std::cout << "zipline anchors: " << ziplineAnchors.size() << "\n";
    // The ropes and poles between anchors are placed with the session's presentation steps.
}

}  // namespace game_level
