#pragma once
// The player's character in a running level: the locomotion and vertical state the player
// control rules step, the render rig and scene instances that show it, its clips by id with
// the clip being played, its footstep and clip sounds and the sound requests of one update.
// The level session builds one with placePlayer and every feature that moves, places,
// animates or attaches things to the player reads or writes that one rig.
#include "assets/anim.hpp"
#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/placements.hpp"
#include "render/character.hpp"
#include "render/scene.hpp"
#include "runtime/ai/ai.hpp"
#include "runtime/interactions/carry_animations.hpp"
#include "runtime/player/locomotion.hpp"
#include "runtime/player/player_attack.hpp"
#include "runtime/player/stick_intent.hpp"
#include "runtime/player/vertical_motion.hpp"
#include "runtime/script/character_sounds.hpp"
#include "runtime/script/sound_call.hpp"
#include "runtime/traversal/clip_sounds.hpp"
#include "runtime/world/collision_world.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace game_player {

// Where the player's clips and the two character levels live.
inline constexpr const char* kPoliceClipFolder = "models/char_pelmin/class_police/";
inline constexpr const char* kGenericClipFolder = "models/char_pelmin/class_generic/";
inline constexpr const char* kPoliceCharacterLevel = "levels/chars/char_police.blvl";

struct PlayerRig {
    vorel::runtime::LocomotionState locomotion;
    vorel::runtime::VerticalState vertical;
    vorel::runtime::JumpProfile jump;     // from the "jump" clip
    vorel::runtime::JumpProfile runJump;  // from the "jump_run" clip
    bool runJumpUsed = false;             // the last jump used the running profile: clip 4, not 3
    vorel::render::CharacterRig rig;
    vorel::render::CharacterInstance instance;
    std::map<int, vorel::assets::Animation> clips;
    std::optional<vorel::runtime::CarryAnimations> carryAnimations;
    mutable std::vector<std::array<float, 16>> joints;  // of the last pose
    std::int32_t clip = 0;
    double clipTime = 0;  // in frames
    std::array<float, 2> start{};  // X and Z where the level placed the player
    vorel::runtime::FootstepDetector footsteps{0, 1};
    vorel::runtime::ClipSounds clipSounds;
    vorel::runtime::GameRandom random{1u};
    vorel::runtime::CharacterSounds characterSounds;
    vorel::runtime::AttackSounds attackSounds;
    std::vector<vorel::runtime::SoundCall> soundCalls;
    std::vector<vorel::runtime::SoundStop> soundStops;

    PlayerRig() = default;
    PlayerRig(PlayerRig&&) = default;
    PlayerRig& operator=(PlayerRig&&) = default;
    PlayerRig(const PlayerRig&) = delete;
    PlayerRig& operator=(const PlayerRig&) = delete;

    // (locomotion X, vertical Y, locomotion Z).
    std::array<float, 3> position() const;
    // Turn by the heading about Y, then the move to the position; column order.
    std::array<float, 16> matrix() const;

    // Plays `clip` at `speed` for dt seconds, poses and queues the update's sounds; a clip
    // not in `clips` throws std::out_of_range.
    void animate(vorel::render::Scene& scene, float dt, int clip, float speed);
    void pose(vorel::render::Scene& scene) const;
    void poseClip(vorel::render::Scene& scene, const vorel::assets::Animation& animation, double frame) const;
    std::array<float, 16> jointWorld(const std::string& joint) const;
    int carriedRole(int base, int carryMode, int override) const;
    void setVisible(vorel::render::Scene& scene, bool visible) const;
};

// Builds the player at the level's "Player1Start", adds it to the scene and poses it; empty,
// loading nothing, when the level has no start.
std::optional<PlayerRig> placePlayer(vorel::assets::VaskArchive& archive, vorel::render::Scene& scene,
                                     const vorel::assets::Level& level);
vorel::assets::CharacterAppearance playerAppearance(vorel::assets::VaskArchive& archive);

// One motion step under stick control: the clip id to show and its rate.
std::pair<int, float> updatePlayer(PlayerRig& rig, const vorel::runtime::CollisionWorld& world,
                                   const vorel::runtime::StickIntent& intent, bool jump, float dt);

std::uint16_t headingFromDegrees(float degrees);
void applyAiPosition(PlayerRig& rig, const vorel::runtime::AiCharacter& character);
std::pair<int, float> aiMoveAnimation(const vorel::runtime::AiCharacter& character);

}  // namespace game_player
