// Where a named object's node stands now: the position the scripts, the director camera and
// the AI patrols ask for. A carried object is where the carry rules hold it; any other placed
// object is at its start, moved by whatever the platforms' node carry has moved it.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"

namespace game_level {

std::optional<std::array<float, 3>> LevelSession::objectNodeTranslation(const std::string& name) const {
    std::array<float, 3> at{};
    if (carry.position(name, at.data())) return at;
    const std::optional<vorel::assets::Placement> start = vorel::assets::objectStart(level, name);
    if (!start) return std::nullopt;
    const std::array<float, 3> offset = nodeCarryOffset(vorel::assets::lowerAscii(name));
    for (std::size_t a = 0; a < 3; ++a) at[a] = start->position[a] + offset[a];
    return at;
}

bool LevelSession::objectNodePosition(const std::string& name, float* out) const {
    const std::optional<std::array<float, 3>> at = objectNodeTranslation(name);
    if (!at) return false;
    for (std::size_t a = 0; a < 3; ++a) out[a] = (*at)[a];
    return true;
}

}  // namespace game_level
