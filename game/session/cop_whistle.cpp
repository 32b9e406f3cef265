// The player's police whistle, which stops the traffic: its clip loaded into the player rig
// with the session, and once per update the whistle's run with the clip it gives the player.
#include "game/session/level_session.hpp"

#include "runtime/player/player_attack.hpp"

#include <iostream>

namespace game_level {
namespace {

constexpr int kWhistleClip = 709;
constexpr int kIdleClip = 0;
constexpr std::uint16_t kWhistleState = 434;
// The logical pad slot of d-pad down, which blows the whistle.
constexpr std::size_t kWhistlePadSlot = 1;

}  // namespace

void LevelSession::loadCopWhistle(vorel::assets::VaskArchive& source) {
    if (!player || !player->carryAnimations) return;
    const std::string path =
        std::string(game_player::kPoliceClipFolder) + player->carryAnimations->name(kWhistleClip) + "_pelmin.bfnanm";
    if (source.find(path) == nullptr) return;
    if (player->clips.count(kWhistleClip) == 0) {
        player->clips[kWhistleClip] = source.parseRequired(path, vorel::assets::parseAnimation);
    }
    copWhistle.duration = vorel::runtime::makeAttackClip(kWhistleClip, player->clips.at(kWhistleClip)).length;
    whistleLoaded = true;
    std::cout << "cop whistle: clip " << kWhistleClip << ", " << copWhistle.duration << " updates\n";
}

// The word the whistle's ability bit is read from: the low 32 bits of the ability bits of the
// player's character row (the table use markers and switches read); none without the table.
// A word left at nothing would never let the whistle start.
std::uint32_t LevelSession::playerAbilityWord() const {
    return kPlayerAbilityRow < abilities.characters.size()
               ? static_cast<std::uint32_t>(abilities.characters[kPlayerAbilityRow] & 0xFFFFFFFFu)
               : 0u;
}

std::optional<std::pair<int, float>> LevelSession::updateCopWhistle(bool allowed) {
    if (!player || !whistleLoaded) return std::nullopt;
    vorel::runtime::PlayerCopWhistleInput input;
    input.buttons = playerAbilityWord();
    input.playerState = allowed && !playerSeated()
                            ? static_cast<std::uint16_t>(vorel::runtime::playerControllerState(player->vertical, player->clip))
                            : 0;
    input.triggerHeld = pad.slot(kWhistlePadSlot).pressEdge > 0 ? 1 : 0;
    input.carrying = carry.carryingMode() != 0 ? 1 : 0;
    input.clock = updates;
    const vorel::runtime::CopWhistleStep step =
        copWhistle.update(input, traffic.system.drivers.whistle, traffic.random);
    if (step.started) std::cout << "cop whistle: player state " << kWhistleState << " at update " << updates << '\n';
    if (step.ended) {
        std::cout << "cop whistle: player state 1 IDLE at update " << updates << '\n';
        return std::pair<int, float>{kIdleClip, 1.0f};
    }
    if (copWhistle.active) return std::pair<int, float>{kWhistleClip, 1.0f};
    return std::nullopt;
}

}  // namespace game_level
