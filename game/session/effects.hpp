#pragma once
// Flying brick debris and object smoke of a level: the debris field with one hidden model per
// debris piece kind, shown where its piece flies, and one smoke emitter per smoking object on
// the level particle system.
#include "assets/archive.hpp"
#include "assets/object_classes.hpp"
#include "game/session/debris_super.hpp"
#include "render/scene.hpp"
#include "runtime/props/debris.hpp"
#include "runtime/props/particle_system.hpp"
#include "runtime/props/super_bricks.hpp"
#include "runtime/world/collision_world.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace game_effects {

inline constexpr const char* kCharBitsLevel = "levels/charbits.blvl";
inline constexpr float kSmokeRestartFade = 0.1f;

class LevelEffects {
public:
    // The debris field over the generator and the shared plane ring, and the debris and
    // super-debris models of the character-bits level added hidden; without that level debris
    // flies unseen.
    void load(vorel::render::Scene& scene, vorel::assets::VaskArchive& archive,
              const vorel::assets::ClassLookup& classLookup, vorel::runtime::GameRandom& random,
              vorel::runtime::DebrisPlaneRing& ring);
    // How many piece kinds have a model.
    std::uint64_t debrisInstances() const;
    void update(float dt, const std::array<float, 3>& player, const vorel::runtime::SuperBrickTint& tint);
    // Shows each piece kind's model where its piece is active and drawn.
    void apply(vorel::render::Scene& scene) const;

    // One smoke per key: a new smoke ends the key's earlier one over 0.1 s.
    void startSmoke(std::uint64_t key, vorel::runtime::ParticleSystem& system, unsigned definition,
                    const std::array<float, 3>& position);
    void stopSmoke(std::uint64_t key, vorel::runtime::ParticleSystem& system, float fade);
    std::optional<unsigned> smoke(std::uint64_t key) const;

    vorel::runtime::DebrisField debris;
    bool loaded = false;
    std::vector<std::int64_t> debrisSlots;  // Debris01..Debris20; -1 without a model
    game_debris_super::SuperDebrisObjects superDebris;
    std::map<std::uint64_t, unsigned> smokes;
};

// The line test of debris bursts and stud drops: the nearest front face the segment crosses
// in the collision world, skipping the entries of the named (boardable) vehicles, which
// move and must not catch what falls on them.
vorel::runtime::DebrisLineQuery debrisLineQuery(const vorel::runtime::CollisionWorld& world,
                                                std::vector<std::string> boardable);

}  // namespace game_effects
