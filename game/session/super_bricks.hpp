#pragma once
// The level's super bricks: collectables that spin in place in a cycling tint, fly to the
// super-brick counter when the player reaches them and bank their value.
#include "assets/drawables.hpp"
#include "assets/placements.hpp"
#include "render/scene.hpp"
#include "runtime/props/super_bricks.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace game_super_bricks {

struct SuperBrickUpdate {
    std::vector<std::uint16_t> sounds;
    std::int32_t banked = 0;
    std::int32_t collected = 0;
    std::vector<std::uint32_t> totals;  // the banked total after each banked brick
};

using IsDisabled = std::function<bool(const std::string&)>;

class LevelSuperBricks {
public:
    // Each brick is drawn by the last placement of its exact name.
    void load(const std::vector<vorel::assets::SuperBrickObject>& bricks,
              const std::vector<vorel::assets::Placement>& placements);
    // Disabled bricks are skipped entirely.
    SuperBrickUpdate update(float dt, const std::array<float, 3>& player, const IsDisabled& isDisabled,
                            const std::optional<std::array<float, 3>>& target);
    void apply(vorel::render::Scene& scene, const std::vector<std::uint64_t>& placementInstances,
               const IsDisabled& isDisabled, unsigned ticks);
    std::string report() const;

    vorel::runtime::SuperBrickField field;
    vorel::runtime::SuperBrickTint tint;
    std::vector<std::int64_t> placementIndices;
    std::vector<std::array<float, 16>> idleMatrices;  // a flying brick keeps its last spin
};

}  // namespace game_super_bricks
