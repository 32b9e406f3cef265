#pragma once
// What a level character's death looks like and what follows it: falling apart or bursting
// into coloured bricks, a stud drop, and coming back (with a flashing colour) or staying gone.
#include "assets/level.hpp"
#include "runtime/props/debris.hpp"
#include "runtime/props/stud_drops.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace vorel::runtime {

struct CharacterDeathInput {
    std::uint8_t fallApartSetting = 0;  // "DisableFallapart" & 3
    std::uint8_t breaksApart = 0;
    std::uint32_t smashColour = 0;
    std::uint32_t smashColour2 = 0;
    std::uint8_t hasSmashColour = 0;
    std::uint8_t gone = 0;
    std::uint8_t keepA = 0;
    std::uint8_t keepB = 0;
    std::uint8_t friendly = 0;           // "AIFriendly" & 1
    std::uint8_t respawnIfFriendly = 1;  // "AIRespawnIfFriendly"
    std::uint8_t millAbout = 0;          // "AIMillAbout"
};

struct DeathSteps {
    std::uint8_t burst = 0;
    std::uint8_t colourBurst = 0;
    std::uint8_t effect = 0;
    std::uint8_t pieces = 0;
    std::uint8_t comesBack = 0;
    std::uint8_t studDrop = 0;  // a CharacterStudDrop
    std::uint8_t disappear = 0;
    std::uint8_t followUp = 0;
};

enum class CharacterStudDrop : std::uint8_t { none = 0, death = 1, hurt = 2 };

struct CharacterAfterDeathInput {
    std::uint8_t followUpA = 0;
    std::uint8_t mode = 0;
    std::uint8_t followUpB = 0;
};

struct CharacterComeBack {
    std::uint8_t step = 0;
    std::uint8_t finishRequested = 0;
};

struct ComeBackStep {
    std::uint8_t finished = 0;
    std::uint8_t finishFlag = 0;
    std::uint8_t flashing = 0;
    std::uint32_t colour = 0;
    std::uint8_t hasColour = 0;
};

CharacterDeathInput characterDeathInput(std::uint8_t kind, const assets::LevelObject& object,
                                        const assets::Level& classLevel);
DeathSteps characterDeathSteps(const CharacterDeathInput& input);
std::optional<StudDropRequest> characterStudDropRequest(CharacterStudDrop kind, const std::array<float, 3>& position);
DebrisBurst characterSmashBurst(std::pair<std::uint32_t, std::uint32_t> defaultColours, const assets::LevelObject& object,
                                const assets::Level& classLevel, const std::array<float, 3>& position);
// 0 when no follow-up is asked for, else mode + 1.
int characterAfterDeath(const CharacterAfterDeathInput& input);
std::uint32_t characterComeBackColour(std::uint8_t step);
ComeBackStep characterComeBackStep(CharacterComeBack& back, bool finishFlag, std::uint8_t kind);

}  // namespace vorel::runtime
