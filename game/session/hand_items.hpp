#pragma once
// Items shown in the player's hands while the player's clips ask for them: the models come from
// the placements of "levels/players.blvl", an item's scene instance is added the first time it
// is shown and is then only shown, posed on its bone, or hidden.
#include "assets/archive.hpp"
#include "game/session/player.hpp"
#include "render/scene.hpp"
#include "runtime/interactions/hand_items.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace game_hand_items {

class HandItems {
public:
    vorel::runtime::HandItemTrack track;
    vorel::runtime::HandItemSet items;
    std::map<std::string, std::string> models;       // item key -> model name
    std::map<std::string, std::uint64_t> instances;  // item key -> scene instance
    std::int32_t lastClip = 0;

    // The first placement of each key wins; no "levels/players.blvl" gives no items.
    void load(vorel::assets::VaskArchive& archive);
    // The show or hide event of this update's clip, applied to the items; the rig's clip must
    // be in its clip map.
    std::optional<vorel::runtime::HandItemEvent> update(vorel::render::Scene& scene, const game_player::PlayerRig& rig);
    // Shows each shown item on its bone while the player's body is visible; hides the others.
    void draw(vorel::render::Scene& scene, const game_player::PlayerRig& rig) const;
    bool shown(const std::string& name) const;
    void ensureInstance(vorel::render::Scene& scene, const std::string& name);
    static std::optional<std::array<float, 16>> boneWorld(const game_player::PlayerRig& rig, const std::string& bone);
};

}  // namespace game_hand_items
