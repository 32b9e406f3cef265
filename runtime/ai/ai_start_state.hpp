#pragma once

// What a character released by an AI spawner does first: stand idle, run or super-jump to a
// named object, mill about, drop its AI state, or one of the start states this system does
// not carry out. Read once from the spawner's object, turned into an order per released entry.

#include "assets/level.hpp"
#include "runtime/ai/ai.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vorel::runtime {

using AiStartStateRow = std::array<std::uint32_t, 4>;  // word 1: the target kind

// 0 none, 1 objects to go to ("Runto" parameters), 2 path names ("FollowPath" parameters).
std::optional<AiStartStateRow> aiStartStateEntry(std::uint16_t index);
std::uint8_t aiStartTargetKind(std::uint16_t index);

struct AiStartState {
    std::uint16_t index = 0;
    std::array<std::string, 10> targets;  // per spawner entry
    std::uint8_t forceMove = 0;
    float superJumpHeight = 3.0f;
};

using AiStartAction = std::uint8_t;

inline constexpr AiStartAction kAiStartNone = 0;
inline constexpr AiStartAction kAiStartIdle = 1;
inline constexpr AiStartAction kAiStartMove = 2;
inline constexpr AiStartAction kAiStartMillAbout = 6;
inline constexpr AiStartAction kAiStartSuperJump = 9;
inline constexpr AiStartAction kAiStartNoState = 10;

const char* aiStartActionName(AiStartAction action);

struct AiStartOrder {
    AiStartAction action = kAiStartNone;
    std::string target;
    std::uint8_t forceMove = 0;
    float jumpHeight = 0;
    std::int32_t jumpFrames = 0;
};

// `names` maps a name hash to the lower-cased object name.
AiStartState aiStartStateOf(std::uint16_t index, const assets::LevelObject& object, const assets::Level& classLevel,
                            const std::map<std::uint32_t, std::string>& names);
AiStartOrder aiStartOrder(const AiStartState& state, std::uint64_t entryIndex);
// 0 applied, 1 the action is not carried out by this system, 2 this call could not locate
// the target.
std::uint8_t applyAiStartOrder(const AiStartOrder& order, const std::string& name, const std::array<float, 3>& position,
                               AiCore& core);

}  // namespace vorel::runtime
