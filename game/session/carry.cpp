// Carrying: the carry phases' timings, turning towards the carry target, the held object in
// the player's hand, and the carry reports and arrows of each carry update.
#include "game/session/carry.hpp"

#include "assets/model.hpp"
#include "assets/printable_text.hpp"
#include "game/session/level_session.hpp"
#include "render/character.hpp"
#include "runtime/interactions/carry_arrows.hpp"
#include "runtime/player/angles.hpp"

#include <cmath>
#include <iostream>

namespace game_carry {

// Ties carrying to the player's rig and logs what it does. The rig's clips give the phase timings,
// its position gives the heading to a target, and its hand joint gives the place of a held object.
// The LevelSession methods at the end wrap these helpers with the session's own player, archive
// and carry set, and the wrappers that need a player yield nothing without one. updateCarryArrows
// logs the actions first, then refreshes the arrows and logs the difference.
void applyClipTimings(vorel::runtime::CarrySet& set, const game_player::PlayerRig& rig) {
    const auto timing = [&rig](int pickup, int putdown) -> std::optional<vorel::runtime::CarryTiming> {
        const auto a = rig.clips.find(pickup);
        const auto b = rig.clips.find(putdown);
        if (a == rig.clips.end() || b == rig.clips.end()) return std::nullopt;
        return vorel::runtime::carryTiming(a->second, b->second);
    };
    // One missing clip of a pair is enough to leave its timing alone, and the two pairs are judged
    // separately.
    if (const auto first = timing(556, 558)) set.timings[0] = *first;
    if (const auto second = timing(155, 157)) set.timings[1] = *second;
}

std::uint16_t headingTowards(const game_player::PlayerRig& rig, const float* point) {
    const std::array<float, 3> at = rig.position();
    const double angle = std::atan2(point[0] - at[0], point[2] - at[2]);
    // The factor is 65536 / (2 * pi), so a full turn is 65536 units and heading 0 points along +z.
    // A point straight along +x gives pi / 2, which comes to just under 16384; rounding yields
    // 16384 where a plain cast would give 16383. A point along -x gives -16384, which wraps to
    // 49152.
    return vorel::runtime::wrapHeading(static_cast<int>(std::lround(angle * 10430.378)));
}

std::optional<std::array<float, 16>> HeldObjects::world(vorel::assets::VaskArchive& archive,
                                                        const vorel::assets::Placement& placement, bool left,
                                                        const game_player::PlayerRig& rig) {
    const std::optional<std::array<float, 16>> joint =
        vorel::render::jointWorld(rig.rig, left ? "weaponleft" : "weaponright", rig.joints, rig.matrix());
    // Leaving before the offset lookup means that a rig without the joint never causes a model to
    // be parsed.
    if (!joint) return std::nullopt;
    const std::string path = vorel::assets::meshModelPath(placement.meshName);
    auto offset = offsets_.find(path);
    // The model is parsed once per mesh path, and objects that share a mesh share the entry. The
    // identity used for a mesh absent from the archive is stored too, so the archive is not
    // searched again for it.
    if (offset == offsets_.end()) {
        std::array<float, 16> hand{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (const vorel::assets::VaskEntry* entry = archive.find(path)) {
            hand = vorel::runtime::carryHandOffset(archive.parse(*entry, vorel::assets::parseModel));
        }
        offset = offsets_.emplace(path, hand).first;
    }
    // The offset is taken in the joint's frame: it applies first.
    return vorel::assets::multiply(offset->second, *joint);
}

}  // namespace game_carry

namespace game_key_pickup {

void report(const vorel::runtime::CarrySet& set, const std::vector<vorel::runtime::CarryAction>& actions,
            unsigned update) {
    for (const vorel::runtime::CarryAction& action : actions) {
        // Drops an action whose object index lies outside the set before that index is used below.
        if (action.kind < 0 || action.kind > 2 || action.object >= set.objects.size()) continue;
        std::cout << "carry " << vorel::assets::printableText(set.objects[action.object].name) << ": ";
        if (action.kind == 0) {
            std::cout << "picked up";
        } else if (action.kind == 1) {
            // A target index outside the list still gives a line, with an empty name.
            const std::string target = action.target < set.targets.size() ? set.targets[action.target].name : "";
            std::cout << "placed into " << vorel::assets::printableText(target);
        } else {
            std::cout << "dropped";
        }
        std::cout << " at update " << update << '\n';
    }
}

// Arrows are matched by object name alone, so a change in anything else about an arrow logs
// nothing. With A and B before and B and C after, C is logged as added and then A as removed.
void reportArrows(const std::vector<vorel::runtime::ObjectiveArrow>& before,
                  const std::vector<vorel::runtime::ObjectiveArrow>& after, unsigned update) {
    const auto in = [](const std::vector<vorel::runtime::ObjectiveArrow>& arrows, const std::string& name) {
        for (const vorel::runtime::ObjectiveArrow& arrow : arrows) {
            if (arrow.object == name) return true;
        }
        return false;
    };
    for (const vorel::runtime::ObjectiveArrow& arrow : after) {
        if (!in(before, arrow.object)) {
            std::cout << "carry arrow over " << vorel::assets::printableText(arrow.object) << " added at update "
                      << update << '\n';
        }
    }
    for (const vorel::runtime::ObjectiveArrow& arrow : before) {
        if (!in(after, arrow.object)) {
            std::cout << "carry arrow over " << vorel::assets::printableText(arrow.object) << " removed at update "
                      << update << '\n';
        }
    }
}

}  // namespace game_key_pickup

namespace game_level {

namespace {

constexpr std::size_t kCarryArrowSlot = 2;

}  // namespace

std::optional<std::array<float, 16>> LevelSession::heldObjectWorld(const vorel::assets::Placement& placement,
                                                                   bool small) const {
    if (!player) return std::nullopt;
    // Small objects go to the left hand joint, all others to the right one.
    return heldObjects.world(archive, placement, small, *player);
}

void LevelSession::updateCarryArrows(const std::vector<vorel::runtime::CarryAction>& actions, bool show,
                                     const float* position) {
    game_key_pickup::report(carry, actions, updates);
    // This has to be a copy: applyCarryArrows works on the runner that owns the list, and a
    // reference would compare the new list with itself.
    const std::vector<vorel::runtime::ObjectiveArrow> before = runner.objectives.arrows[kCarryArrowSlot];
    // Arrows are asked for only in carry phase 0, whatever the caller passes as show.
    vorel::runtime::applyCarryArrows(vorel::runtime::carryArrows(carry, objectState, position, show && carry.phase == 0),
                                     runner);
    game_key_pickup::reportArrows(before, runner.objectives.arrows[kCarryArrowSlot], updates);
}

std::optional<std::uint16_t> LevelSession::headingTowards(const float* point) const {
    if (!player) return std::nullopt;
    return game_carry::headingTowards(*player, point);
}

void LevelSession::applyCarryClipTimings() {
    // The timings are stored as values, so clips that join the rig later take effect only after
    // another call.
    if (player) game_carry::applyClipTimings(carry, *player);
}

}  // namespace game_level
