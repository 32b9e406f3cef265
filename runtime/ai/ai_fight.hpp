#pragma once

// The decisions of the conduct machine's fight states: pursue, attack, move, pursuit run and
// strike wind-up. They face the target, choose and press weapons, close in or keep their
// distance, hand turns between attackers of one target, and fall back to pursuit or idle.

#include "runtime/ai/ai_conduct.hpp"

#include <array>
#include <cstdint>

namespace vorel::runtime {

using AiFightDecision = void (*)(AiConduct&, AiConductEntity&, const AiRangeTest&);
using AiFightEnter = void (*)(AiConduct&, AiConductEntity&);

struct AiFightStateRow {
    std::uint8_t state = 0;
    AiFightDecision decision = nullptr;
    AiFightEnter enter = nullptr;
    const char* name = "";
};

// Press bits: the first three are also reported as press events.
inline constexpr std::uint16_t kAiPressMelee = 0x20;
inline constexpr std::uint16_t kAiPressRanged = 0x40;
inline constexpr std::uint16_t kAiPressSpecial = 0x80;
inline constexpr std::uint16_t kAiDrawMelee = 0x200;
inline constexpr std::uint16_t kAiDrawRanged = 0x400;
inline constexpr std::uint16_t kAiDrawSpecial = 0x800;

const AiFightStateRow* aiFightState(std::uint8_t state);
const char* aiFightStateName(std::uint8_t state);
// 3, 5, 28 and 31 to 34.
bool aiAttackingState(std::uint8_t state);

void requestState(AiConduct& conduct, AiConductEntity& e, std::uint8_t state);
void aiAttackTarget(AiConduct& conduct, AiConductEntity& e, const AiConductEntity& target);
bool aiAttackTicket(const AiConduct& conduct, const AiConductEntity& e);
// 1 ranged shot, 2 melee strike, 3 no attack, 4 special attack.
std::uint8_t aiWeaponMode(std::uint8_t behaviour, bool melee, bool ranged, float meleeFireDistance, float fireDistance,
                          float distance);
bool aiMoveTo(AiConduct& conduct, AiConductEntity& e, const std::array<float, 3>& point, bool forced, bool walk,
              const AiRangeTest& rangeTest);
bool aiVorelTarget(AiConduct& conduct, AiConductEntity& e, const AiConductEntity& target, float range, bool walk,
                   const AiRangeTest& rangeTest);
std::array<float, 3> aiPointNear(const std::array<float, 3>& from, const std::array<float, 3>& toward, float distance);
void aiKeepInBound(AiConduct& conduct, AiConductEntity& e, const AiRangeTest& rangeTest);
void aiSideCooldownStep(std::array<std::uint16_t, 2>& cooldowns);

}  // namespace vorel::runtime
