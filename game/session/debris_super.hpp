#pragma once
// The super-debris models of a level's debris field: one hidden model per super-debris slot
// from the character-bits level ("SBDebris01" to "SBDebris20"), shown where its piece flies,
// tinted in the super bricks' colour cycle.
#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "render/scene.hpp"
#include "runtime/props/debris.hpp"
#include "runtime/props/super_bricks.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace game_debris_super {

class SuperDebrisObjects {
public:
    void load(vorel::render::Scene& scene, vorel::assets::VaskArchive& archive, const vorel::assets::Level& charbits,
              const vorel::assets::ClassLookup& classLookup, vorel::runtime::DebrisField& debris);
    // The clock is the running time since load, not the step.
    void update(float dt, vorel::runtime::DebrisField& debris, const vorel::runtime::SuperBrickTint& tint);
    void apply(vorel::render::Scene& scene, const vorel::runtime::DebrisField& debris) const;
    std::uint64_t instances() const;

    std::array<std::int64_t, vorel::runtime::kDebrisObjects> slotInstances = filledSlots();
    float clock = 0;

private:
    static std::array<std::int64_t, vorel::runtime::kDebrisObjects> filledSlots() {
        std::array<std::int64_t, vorel::runtime::kDebrisObjects> slots{};
        slots.fill(-1);
        return slots;
    }
};

// The tint as the debris field packs colours: 0xFF000000 + blue * 65536 + green * 256 + red.
std::uint32_t packedTint(const vorel::runtime::SuperBrickTint& tint);

// The super block a burst hands out, at `matrix`, once the field's free super objects are
// listed afresh; nothing without a block or when not enabled.
std::optional<vorel::runtime::DebrisSuperBlock> prepareSuperBlock(
    vorel::runtime::DebrisField& debris, const std::optional<vorel::runtime::DebrisSuperBlock>& block,
    const std::array<float, 16>& matrix, bool enabled);

}  // namespace game_debris_super
