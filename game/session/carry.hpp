#pragma once
// What the session's carry update needs of the player's rig: the carry phases' timings from
// the rig's pick-up and put-down clips, the heading towards a turn target, and where a held
// object sits in the player's hand; and the log lines of carry actions and carry arrows.
#include "assets/archive.hpp"
#include "assets/placements.hpp"
#include "game/session/player.hpp"
#include "runtime/interactions/carriables.hpp"
#include "runtime/script/objective_natives.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace game_carry {

// The first timing from clips 556 and 558, the second from 155 and 157; a timing whose clips
// the rig lacks stays as loaded.
void applyClipTimings(vorel::runtime::CarrySet& set, const game_player::PlayerRig& rig);

// The 16-bit heading from the rig's position towards the point.
std::uint16_t headingTowards(const game_player::PlayerRig& rig, const float* point);

// The hand offsets of carried models by mesh path, read on first need.
class HeldObjects {
public:
    // The world matrix of the placed object held in the left ("weaponleft") or right
    // ("weaponright") hand: the joint's world matrix times the model's hand offset (the
    // identity for a model the archive lacks); nothing when the rig has no such joint.
    std::optional<std::array<float, 16>> world(vorel::assets::VaskArchive& archive,
                                               const vorel::assets::Placement& placement, bool left,
                                               const game_player::PlayerRig& rig);

private:
    std::map<std::string, std::array<float, 16>> offsets_;
};

}  // namespace game_carry

namespace game_key_pickup {

// "carry NAME: picked up|placed into TARGET|dropped at update N" for each action of kind 0 to 2.
void report(const vorel::runtime::CarrySet& set, const std::vector<vorel::runtime::CarryAction>& actions,
            unsigned update);
// "carry arrow over NAME added|removed at update N": the arrows new in `after`, then those gone.
void reportArrows(const std::vector<vorel::runtime::ObjectiveArrow>& before,
                  const std::vector<vorel::runtime::ObjectiveArrow>& after, unsigned update);

}  // namespace game_key_pickup
