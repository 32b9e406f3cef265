// Scene changes between levels: rewriting the run for the destination the leaving session
// released.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"

#include <iostream>
#include <stdexcept>

namespace game_level {

void advanceToDestination(vorel::assets::VaskArchive& archive, game_options::Options& options,
                          const vorel::runtime::SceneChangeDestination& destination, unsigned updates,
                          unsigned& updateCount, bool& afterSceneChange) {
    const vorel::assets::Level level = archive.parseRequired(destination.levelFile, vorel::assets::parseLevel);
    const std::optional<vorel::assets::Placement> point = vorel::runtime::destinationPoint(level, destination);
    if (!point) throw std::runtime_error("scene change destination point missing in " +
                                         vorel::assets::printableText(destination.worldLevel));
    std::cout << "scene change to " << vorel::assets::printableText(destination.worldLevel) << " after " << updates
              << " updates\n";
    updateCount += updates;
    afterSceneChange = true;
    // The next session starts at the entry point, facing its way, in its room.
    options.levelPath = destination.levelFile;
    options.start = point->position;
    options.facing = point->rotation[1];
    options.startRoom = point->roomName;
    options.arrivalPad = destination.fastTravelHash;
}

}  // namespace game_level
