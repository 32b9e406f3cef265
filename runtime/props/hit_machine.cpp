/*
 * Reads a prop's hit rule from its level parameters and applies it to one hit at a time, lowering
 * the prop's health in place and answering with a result code. A hit passes first through the
 * projectile filter, then, if direct, through the player, ability and attacker tests, and what is
 * left goes to the rule number's own case. The order matters because an earlier test can end the
 * decision.
 */
#include "runtime/props/hit_machine.hpp"

#include "runtime/props/prop_params.hpp"

#include <bit>

namespace vorel::runtime {

namespace {

// A float truncated toward zero, any other type as its raw 32 bits.
std::uint32_t rawInteger(const assets::LevelObject& object, const assets::Level& classLevel, const char* name,
                         std::uint32_t fallback) {
    const assets::LevelParam* p = propParam(object, classLevel, name);
    if (!p) return fallback;
    if (p->type == assets::kParamFloat) return assets::truncatedLowBits(std::bit_cast<float>(p->value), 32);
    return p->value;
}

std::int32_t takeDamage(HitMachineProp& prop, const HitMessage& m) {
    // Works in 8 bits and reads the result as signed: health 10 less damage 20 gives 246, which is
    // -10, so the prop is spent. Only the low byte of the damage counts.
    const auto left = static_cast<std::int8_t>(static_cast<std::uint8_t>(prop.health) - static_cast<std::uint8_t>(m.damage));
    if (left > 0) {
        prop.health = left;
        return kHitMachineDamaged;
    }
    prop.health = 0;
    return kHitSpent;
}

std::int32_t projectileRule(HitMachineProp& prop, const HitMessage& m) {
    if (prop.projectileType == 255 || prop.projectileType == m.projectile) return takeDamage(prop, m);
    return kHitMachineNothing;
}

}  // namespace

HitMachineProp hitMachineProp(const assets::LevelObject& object, const assets::Level& classLevel) {
    HitMachineProp prop;
    prop.destructable = static_cast<std::uint8_t>(rawInteger(object, classLevel, "Destructable", 0));
    switch (prop.destructable) {
    // Other rules keep health 0, so when rule 50 or 52 reaches takeDamage, a hit of 100 leaves
    // -100 and spends the prop at once.
    case 1: case 3: case 4: case 7: case 11:
        prop.health = static_cast<std::int8_t>(static_cast<std::uint8_t>(rawInteger(object, classLevel, "Health", 1)));
        break;
    default:
        prop.health = 0;
    }
    // The missing-parameter value narrows to 255, which projectileRule accepts as a match for
    // every projectile.
    prop.projectileType = static_cast<std::uint8_t>(rawInteger(object, classLevel, "ProjectileType", 0xFFFFFFFFu));
    prop.ignorePlayerDamage = rawInteger(object, classLevel, "IgnorePlayerDamage", 0) != 0;
    prop.abilityDestructable = static_cast<std::int32_t>(rawInteger(object, classLevel, "AbilityDestructable", 0));
    return prop;
}

std::int32_t hitMachineMessage0(HitMachineProp& prop, const HitMessage& m) {
    if (m.projectile >= 1 && m.projectile <= 6) return kHitMachineNothing;
    if (m.direct != 0) {
        if (prop.ignorePlayerDamage && m.playerDamage != 0) return kHitMachineNothing;
        // An ability prop settles every direct hit here, so its rule number matters only for
        // indirect hits.
        if (prop.abilityDestructable != 0) return m.ability != 0 ? kHitTriggered : kHitMachineNothing;
        if (m.attackerType == 27 && prop.destructable == 50) return takeDamage(prop, m);
        if (m.attackerType != 27 && m.hitKind == 2 && prop.destructable == 52) return takeDamage(prop, m);
    }
    switch (prop.destructable) {
    case 1:
    case 4:
        return projectileRule(prop, m);
    case 3:
        // Triggers without touching health, even though health is loaded for this rule.
        return kHitTriggered;
    case 5:
        if (m.direct != 0 && m.attackerType == 67) {
            prop.health = 0;
            return kHitSpent;
        }
        return kHitMachineNothing;
    case 7:
        return m.sourceWord != 0 ? kHitMachineNothing : projectileRule(prop, m);
    case 11:
        return m.target == 255 || m.damage > 0 ? kHitTriggered : kHitMachineNothing;
    default:
        return kHitMachineNothing;
    }
}

// Projectile, ability and playerDamage stay 0, so the hit passes the projectile filter and
// ignorePlayerDamage, but an ability prop answers nothing. Under rule 1 with any projectile
// accepted, health 100 is spent and health 120 drops to 20.
HitMessage vehicleSmashMessage() {
    HitMessage m;
    m.damage = 100;
    m.hitKind = 11;
    m.direct = 1;
    m.attackerType = 183;
    return m;
}

}  // namespace vorel::runtime
