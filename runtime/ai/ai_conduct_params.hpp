#pragma once

// The conduct parameters of an enemy or AI-driven friend (sight and fire distances, side,
// patrol path, sleep clips, delays, combat behaviour), read from its level object over its
// class defaults, and the four combat facts of its character kind taken from the characters
// and weapons tables.

#include "assets/level.hpp"
#include "assets/table.hpp"

#include <cstdint>
#include <string>

namespace vorel::runtime {

struct AiIdleReturnParams {
    std::string sleepClip;
    std::string wakeClip;
    std::int32_t waitTime = 15;  // updates to wait at a patrol node
};

struct AiConductParams {
    std::int16_t viewDistance = 18;
    float meleeFireDistance = 2.2f;
    float fireDistance = 15.0f;
    std::string rangeBound;
    std::uint8_t dontTarget = 0;  // who may target this character (0-7)
    std::uint8_t ignorePlayer = 0;
    std::uint8_t seesInvisible = 0;
    std::uint8_t friendly = 0;
    std::uint8_t ranged = 0;  // combat fact
    float runSpeed = 0.23f;
    std::uint8_t returnToSpawnPoint = 1;
    std::uint8_t millAbout = 0;
    std::uint8_t hasPatrolPath = 0;
    std::uint32_t patrolPath = 0;  // name hash of the first patrol node
    std::uint8_t dontRun = 0;
    std::uint8_t patrolAlertOnLOS = 0;
    AiIdleReturnParams idleReturn;
    std::uint8_t badGuy = 0;  // the side: 0 good, 1 bad
    std::uint8_t boss = 0;
    std::uint8_t characterEnum = 192;
    std::uint8_t combatBehaviour = 3;
    std::uint8_t melee = 0;      // combat fact
    std::uint8_t windUp = 0;     // combat fact
    std::uint8_t extraFact = 0;  // combat fact, not read by the conduct rules
    std::uint8_t dontVorel = 0;  // does not pursue
    std::uint8_t lineOfSight = 0;
    std::uint8_t dontFaceTarget = 0;
    std::uint8_t meleeFireDelayBase = 60;
    std::uint8_t meleeFireDelaySpread = 30;
    std::uint8_t rangedFireDelayBase = 60;
    std::uint8_t rangedFireDelaySpread = 30;
    std::uint8_t targetDelay = 10;  // updates before a pursuer re-decides
};

struct AiCombatFacts {
    std::uint8_t melee = 0;
    std::uint8_t ranged = 0;
    std::uint8_t windUp = 0;
    std::uint8_t extraFact = 0;
};

AiConductParams aiConductParamsOf(const assets::LevelObject& object, const assets::Level& classLevel);
// The conduct state a character starts in: 14 patrol, 9 mill about, else 0 idle.
std::uint8_t aiStartRequest(const AiConductParams& params);
AiCombatFacts aiCombatFacts(const assets::Table& characters, const assets::Table& weapons, std::uint32_t characterEnum);
// Stores the facts and answers the resolved combat behaviour.
std::uint8_t applyAiCombatFacts(AiConductParams& params, const AiCombatFacts& facts);
std::uint8_t aiCombatBehaviour(std::uint8_t behaviour, bool melee, bool ranged);

}  // namespace vorel::runtime
