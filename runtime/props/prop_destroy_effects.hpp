#pragma once

// What destroying a prop plays: an explosion particle, a sound, a burst of brick debris and,
// for a prop with a super-build value, super debris. Read once at load.

#include "assets/level.hpp"
#include "runtime/props/debris.hpp"
#include "runtime/props/destroy_reaction.hpp"

#include <cstdint>
#include <optional>

namespace vorel::runtime {

struct PropDestroyEffects {
    std::int32_t explosionParticle = -1;  // particle definition, -1 none
    bool spawnDebris = false;
    std::int32_t debrisAmount = 6;
    std::uint32_t colour = 0xFFFFFFFF;
    std::uint32_t colour2 = 0xFFFF00FF;  // no second colour
    bool hasColour = false;
    bool hasColour2 = false;
    float ratio = 0;
    bool respawn = false;
    std::int16_t sound = 0;
    std::optional<DebrisSuperBlock> super;
};

PropDestroyEffects propDestroyEffects(const assets::LevelObject& object, const assets::Level& classLevel,
                                      DestroyEffectSet set);
// The local offset taken through the prop's matrix as a point.
DebrisVector propEffectCentre(const DebrisVector& offset, const DebrisMatrix& matrix);
// propEffectCentre of the offset, lowered by the second vector's y.
DebrisVector propDebrisPosition(const DebrisVector& offset, const DebrisVector& lower, const DebrisMatrix& matrix);
DebrisBurst propDebrisBurst(const PropDestroyEffects& effects, const DebrisVector& position,
                            const std::optional<DebrisSuperBlock>& super);

}  // namespace vorel::runtime
