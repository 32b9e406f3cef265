// The chain of level sessions: what happens between one session's last frame and the next
// session's construction.
#include "game/session/level_session.hpp"

namespace game_level {

bool followSceneChange(LevelSession& session, game_options::Options& options, std::uint32_t& updateCount,
                       bool& afterSceneChange) {
    if (!session.pendingSceneSwitch()) return false;
    session.handOverProgress();
    advanceToDestination(session.archive, options, *session.pendingSceneSwitch(), session.updateCount(), updateCount,
                         afterSceneChange);
    return true;
}

}  // namespace game_level
