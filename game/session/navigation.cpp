// The level's navigation worlds, handed to the runner's AI core.
#include "game/session/level_session.hpp"

#include "runtime/ai/nav_load.hpp"

#include <memory>
#include <utility>

namespace game_level {

void LevelSession::loadNavigation() {
    std::vector<vorel::runtime::NavWorld> worlds = vorel::runtime::loadNavWorlds(archive, options.levelPath, level);
    if (worlds.empty()) return;
    vorel::runtime::AiCore& core = aiCore->core();
    // The core keeps the worlds' clocks in step from its next update on; until then they start
    // at its present time.
    for (vorel::runtime::NavWorld& world : worlds) world.clock = core.clock;
    core.navWorlds = std::make_shared<std::vector<vorel::runtime::NavWorld>>(std::move(worlds));
}

}  // namespace game_level
