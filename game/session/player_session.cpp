// The session's player: the rig at the level's player start, then the start position and
// facing the command line or a scene change's destination asks for.
#include "game/session/level_session.hpp"

namespace game_level {

void LevelSession::placePlayer() { player = game_player::placePlayer(archive, *scene, level); }

void LevelSession::applyPlayerOptions() {
    if (!player) return;
    if (options.start) {
        const std::array<float, 3>& at = *options.start;
        player->locomotion.position = {at[0], at[2]};
        player->vertical.y = at[1];
        // The scripted report measures the run from here, not from the level's own start.
        player->start = {at[0], at[2]};
        player->pose(*scene);
    }
    if (options.facing) {
        const std::uint16_t heading = game_player::headingFromDegrees(*options.facing);
        player->locomotion.heading = heading;
        player->locomotion.targetHeading = static_cast<std::int16_t>(heading);
        player->pose(*scene);
    }
}

}  // namespace game_level
