/*
 * Reads a prop's destruction settings into one struct at load and later turns them into world
 * positions and a debris burst. The burst is built whether or not the settings ask for debris, so
 * the caller must check that flag itself.
 */
#include "runtime/props/prop_destroy_effects.hpp"

#include "runtime/props/prop_params.hpp"

namespace vorel::runtime {

PropDestroyEffects propDestroyEffects(const assets::LevelObject& object, const assets::Level& classLevel,
                                      DestroyEffectSet set) {
    const auto param = [&](const char* name) { return propParam(object, classLevel, name); };
    const auto integer = [&](const char* name, std::int32_t fallback) { return propInteger(param(name)).value_or(fallback); };
    const auto number = [&](const char* name, float fallback) { return propNumber(param(name)).value_or(fallback); };

    PropDestroyEffects effects;
    // This set has its own defaults: without "ExplosionParticleDef" it plays particle 1 where the
    // others play none, and its sound is fixed, so "ATTR_SFX_DESTROYED" is not read.
    if (set == DestroyEffectSet::Set4) {
        effects.explosionParticle = integer("ExplosionParticleDef", 1);
        effects.sound = 29;
    } else {
        effects.explosionParticle = integer("ExplosionParticleDef", -1);
        effects.sound = static_cast<std::int16_t>(integer("ATTR_SFX_DESTROYED", 0));
    }
    effects.spawnDebris = integer("SpawnDebris", 0) != 0;
    // A missing, zero, negative or NaN amount keeps the struct's default of 6.
    if (const std::optional<float> amount = propNumber(param("DebrisAmount")); amount && *amount > 0) {
        effects.debrisAmount = static_cast<std::int32_t>(assets::truncatedLowBits(*amount, 8));
    }
    if (const auto colour = assets::vectorValue(param("DebrisColour"))) {
        effects.colour = debrisColourOf(*colour);
        effects.hasColour = true;
    }
    if (const auto colour = assets::vectorValue(param("DebrisColour2"))) {
        effects.colour2 = debrisColourOf(*colour);
        effects.hasColour2 = true;
    }
    effects.ratio = number("DebrisRatio", 0);
    effects.respawn = integer("Respawn", 0) != 0;
    effects.super = superDebrisBlock(static_cast<std::uint32_t>(integer("SuperBuildValue", 0)),
                                     assets::objectKind(object, classLevel));
    // The spawn settings live inside the super block, so they are read just when there is one.
    if (effects.super) {
        effects.super->spread = number("SpawnCone", 1);
        effects.super->local = integer("SpawnLocal", 0);
        effects.super->direction = integer("SpawnDir", 999);
    }
    return effects;
}

DebrisVector propEffectCentre(const DebrisVector& o, const DebrisMatrix& m) {
    // Elements 12 to 14 hold the translation: with no rotation and a translation of (10, 5, 0),
    // the offset (1, 0, 0) gives (11, 5, 0).
    return {m[0] * o[0] + m[4] * o[1] + m[8] * o[2] + m[12], m[1] * o[0] + m[5] * o[1] + m[9] * o[2] + m[13],
            m[2] * o[0] + m[6] * o[1] + m[10] * o[2] + m[14]};
}

DebrisVector propDebrisPosition(const DebrisVector& offset, const DebrisVector& lower, const DebrisMatrix& matrix) {
    DebrisVector at = propEffectCentre(offset, matrix);
    // Subtracted after the transform, so the drop is along the level's y axis however the prop is
    // turned.
    at[1] -= lower[1];
    return at;
}

DebrisBurst propDebrisBurst(const PropDestroyEffects& effects, const DebrisVector& position,
                            const std::optional<DebrisSuperBlock>& super) {
    DebrisBurst burst;
    burst.position = position;
    burst.amount = effects.debrisAmount;
    // A super block with pieces replaces the normal amount: 20 pieces override 6, while 0 pieces
    // leave the 6.
    if (super && super->pieces != 0) burst.amount = super->pieces;
    burst.colour = effects.colour;
    burst.colour2 = effects.colour2;
    burst.ratio = effects.ratio;
    burst.spread = 1.0f;
    burst.slowFall = false;
    burst.super = super;
    return burst;
}

}  // namespace vorel::runtime
