// The level session's side of the objective markers: where an objective's target stands, and
// where an objective that is a usable object shows its marker.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"

#include <algorithm>

namespace game_level {

// The first that knows the name answers: the player, a boardable vehicle, a placed AI
// character, a carriable object (wherever it has been carried), then where the level placed
// the object.
bool LevelSession::objectiveTargetPosition(const std::string& name, float* out) const {
    if (player && name == "player1") {
        const std::array<float, 3> p = player->position();
        std::copy(p.begin(), p.end(), out);
        return true;
    }
    if (boardingVehiclePosition(name, out)) return true;
    if (aiCore != nullptr) {
        const vorel::runtime::AiCharacter* character = aiCore->core().character(name);
        if (character != nullptr && character->position) {
            std::copy(character->position->begin(), character->position->end(), out);
            return true;
        }
    }
    // The carry set keeps its names lower-cased.
    if (carry.position(vorel::assets::lowerAscii(name), out)) return true;
    if (const std::optional<vorel::assets::Placement> start = vorel::assets::objectStart(level, name)) {
        std::copy(start->position.begin(), start->position.end(), out);
        return true;
    }
    return false;
}

bool LevelSession::objectiveUseMarker(const std::string& name, float* out, float& alpha) const {
    if (!useMarkers.slotted(name)) return false;
    const auto spot = std::find_if(useSpots.spots.begin(), useSpots.spots.end(),
                                   [&](const vorel::runtime::UseSpot& s) { return s.name == name; });
    if (spot == useSpots.spots.end()) return false;
    // The use point is the zone's centre in the spot's own frame, taken through its matrix.
    const std::array<float, 16>& m = spot->matrix;
    const std::array<float, 3>& p = spot->zoneCentre;
    for (int k = 0; k < 3; ++k) out[k] = m[k] * p[0] + m[4 + k] * p[1] + m[8 + k] * p[2] + m[12 + k];
    alpha = useMarkers.alpha(name);
    return true;
}

}  // namespace game_level
