// Build-its, carrying, use spots and the scanner: the level's sets, loaded with the world objects.
#include "game/session/level_session.hpp"

#include <iostream>

namespace game_level {

void LevelSession::loadBuildits() {
    buildits.load(archive, level, classLookup);
    std::cout << "build-its: " << buildits.objects.size() << "\n";
}

void LevelSession::loadCarry() {
    carry.load(archive, level, classLookup);
    // The carry phases keep their default timings until the player rig hands over its pick-up
    // and put-down clips.
    std::cout << "carry objects: " << carry.objects.size() << ", carry targets: " << carry.targets.size() << "\n";
}

void LevelSession::loadInteractionSets() {
    loadDetective(archive);
    loadHandItems(archive);
    useSpots.load(level, classLookup);
    loadUseMarkers(archive);
    loadSwitches(archive);
    scanner.load(archive, level, classLookup);
    std::cout << "scanner zones: " << scanner.zones.size() << ", scannable objects: " << scanner.targets.size()
              << "\n";
}

}  // namespace game_level
