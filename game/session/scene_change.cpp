// Scene changes between levels: rewriting the run for the destination the leaving session
// released.
#include "game/session/level_session.hpp"

namespace game_level {

void advanceToDestination(vorel::assets::VaskArchive& /*archive*/, game_options::Options& options,
                          const vorel::runtime::SceneChangeDestination& destination, unsigned updates,
                          unsigned& updateCount, bool& afterSceneChange) {
    // Not built yet: reading the destination level for its entry point, the report line and
    // the start, facing, start room and arrival pad of the options come with the scene-change
    // flow. Until then only what the chain of sessions needs is done: the count, the flag and
    // the level to build next, which starts at that level's own start.
    updateCount += updates;
    afterSceneChange = true;
    options.levelPath = destination.levelFile;
}

}  // namespace game_level
