// The level session's side of the objective markers: where an objective that is a usable
// object shows its marker.
#include "game/session/level_session.hpp"

#include <algorithm>

namespace game_level {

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
