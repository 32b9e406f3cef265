// The traversal fixtures of the level: zipline anchors, then the climbing fixtures.
#include "game/session/level_session.hpp"

#include <iostream>

namespace game_level {

void LevelSession::loadZiplines() {
    ziplineAnchors = vorel::runtime::loadZiplineAnchors(level, classLookup);
    std::cout << "zipline anchors: " << ziplineAnchors.size() << "\n";
    // The ropes and poles between anchors are placed with the session's presentation steps.
}

void LevelSession::loadTraversal() {
    grabBricks = vorel::runtime::loadGrabBricks(level, classLookup);
    std::cout << "climbing bricks: " << grabBricks.size() << "\n";
    climbBars = vorel::runtime::loadClimbBars(level, classLookup);
    std::cout << "climb bars: " << climbBars.bars.size() << ", corner rails: " << climbBars.rails.size() << "\n";
    poles = vorel::runtime::loadPoles(level, classLookup);
    std::cout << "poles: " << poles.size() << "\n";
    ladders = vorel::runtime::loadLadders(level, classLookup);
    std::cout << "ladders: " << ladders.size() << "\n";
    fenceVaults = vorel::runtime::loadFenceVaults(level, classLookup);
    std::cout << "fence vaults: " << fenceVaults.size() << "\n";
}

}  // namespace game_level
