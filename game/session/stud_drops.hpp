#pragma once
// Studs scattered by build-its, switches and props: up to 20 dropped studs that run to the
// player, bank into the level's stud field and show as stud sprites while they wait.
#include "render/studs.hpp"
#include "runtime/props/stud_drops.hpp"
#include "runtime/props/studs.hpp"
#include "runtime/script/sound_call.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace game_stud_drops {

class LevelStudDrops {
public:
    // The drops draw from `random` and share the debris field's plane ring.
    void load(vorel::runtime::GameRandom& random, vorel::runtime::DebrisPlaneRing& ring);
    // The drop mode, or nothing without a request or before loading.
    std::optional<std::uint8_t> drop(const std::optional<vorel::runtime::StudDropRequest>& request,
                                     const vorel::runtime::DebrisLineQuery& ground,
                                     const vorel::runtime::DebrisLineQuery& wall);
    // Moves the drops towards the collect point, banks the collected ones into `studs` and
    // answers their landing sounds.
    std::vector<vorel::runtime::SoundCall> update(float dt, const std::array<float, 3>& point,
                                                  const std::optional<std::array<float, 3>>& target,
                                                  vorel::runtime::StudField& studs);
    // A sprite for every drop of a stud kind that is drawn this frame.
    void appendSprites(std::vector<vorel::render::StudSprite>& sprites) const;

    vorel::runtime::StudDropField drops;
    bool loaded = false;
};

}  // namespace game_stud_drops
