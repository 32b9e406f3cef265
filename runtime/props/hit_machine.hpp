#pragma once

// The small rule that decides how a prop answers a hit: whether it counts, whether it takes
// health, and whether the prop breaks or is triggered.

#include "assets/level.hpp"

#include <cstdint>

namespace vorel::runtime {

struct HitMachineProp {
    std::uint8_t destructable = 0;   // the rule number, "Destructable"
    std::int8_t health = 0;          // "Health" for rules 1, 3, 4, 7 and 11
    std::uint8_t projectileType = 255;  // 255: any
    bool ignorePlayerDamage = false;
    std::int32_t abilityDestructable = 0;
};

struct HitMessage {
    std::int32_t sourceWord = 0;
    std::int32_t damage = 0;
    std::uint8_t hitKind = 0;
    std::uint8_t projectile = 0;
    std::uint8_t target = 0;
    std::uint8_t direct = 0;
    std::uint8_t attackerType = 0;
    std::uint8_t ability = 0;
    std::uint8_t playerDamage = 0;
};

// Answers: 0 nothing, 1 damaged with health left, 2 health ran out, 3 triggered or broken.
inline constexpr std::int32_t kHitMachineNothing = 0;
inline constexpr std::int32_t kHitMachineDamaged = 1;
inline constexpr std::int32_t kHitSpent = 2;
inline constexpr std::int32_t kHitTriggered = 3;

HitMachineProp hitMachineProp(const assets::LevelObject& object, const assets::Level& classLevel);
std::int32_t hitMachineMessage0(HitMachineProp& prop, const HitMessage& message);
HitMessage vehicleSmashMessage();

}  // namespace vorel::runtime
