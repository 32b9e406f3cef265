// Detective mode's say in the player's clip.
#include "game/session/level_session.hpp"

namespace game_level {

// The detective set's own player clip first; otherwise, in detective mode, the role clip of
// the chosen one. A clip the rig has not loaded never replaces the chosen one.
int LevelSession::detectiveClip(int clip) const {
    if (!player) return clip;
    const int own = detective.playerClip();
    if (own != 0 && player->clips.count(own) != 0) return own;
    if (detective.inDetectiveMode && detectiveRoles) {
        const int role = detectiveRoles->clip(clip);
        return player->clips.count(role) != 0 ? role : clip;
    }
    return clip;
}

}  // namespace game_level
