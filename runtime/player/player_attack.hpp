#pragma once
// The player's attack: a tap starts a clip chosen from what stands in front of the player (a
// punch of the four-step combo, a running lunge, a fight move or a grab); while the clip plays
// the player is turned and moved by its root motion, its hit frames look for a target and a tap
// after its combo frame chains the next attack.
#include "assets/anim.hpp"
#include "assets/table.hpp"
#include "runtime/player/attack_targets.hpp"
#include "runtime/player/locomotion.hpp"
#include "runtime/player/stick_intent.hpp"
#include "runtime/script/sound_call.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorel::runtime {

// The name hashes of the animation tracks that mark hit frames and combo frames.
inline constexpr std::uint32_t kHitTrack = 0xb684fd50;
inline constexpr std::uint32_t kComboTrack = 0xc99766ba;

// Clip ids shared with the level session.
inline constexpr std::int32_t kFirstComboClip = 122;
inline constexpr std::int32_t kLastComboClip = 125;
inline constexpr std::int32_t kLungeClip = 126;
inline constexpr std::uint32_t kAttackSlotA = 163;
inline constexpr std::uint32_t kAttackSlotB = 164;
inline constexpr std::uint32_t kPushCode = 62;

struct AttackClip {
    std::int32_t id = 0;
    std::uint32_t length = 0;  // in 30-per-second frames
    float rate = 0;            // animation frames per 30-per-second frame
    std::vector<float> hitFrames;
    std::vector<float> comboFrames;
    std::vector<float> rootForward;  // root Z at each 30-per-second frame 0..length

    // Whether 30-per-second frame n covers a listed frame: some f in ((n-1) rate, n rate].
    bool passes(const std::vector<float>& frames, std::uint32_t n) const;
};

struct AttackClips {
    std::vector<AttackClip> clips;
    const AttackClip* find(std::int32_t id) const;
};

// A clip rate field that reads no frame rate counts as 15 frames per second, as the motion
// clips do, so that no length is divided by zero.
AttackClip makeAttackClip(int id, const assets::Animation& animation);

// A press shorter than 10 updates is a tap.
struct AttackTap {
    std::uint8_t heldFrames = 0;
    // True on the release of a press held 1 to 9 updates.
    bool update(bool held);
};

struct PlayerAttackTables {
    std::uint8_t playerClass = 13;  // 16 lets combo punches hit characters
    std::array<std::uint8_t, 8> abilities{};
    std::vector<FightMove> fightMoves;
    std::function<bool(const AttackBody&, const std::vector<AttackCandidate>&, std::uint64_t)> lineClear;
    // Kept for the session's own use; these rules never call it.
    std::function<bool(std::uint64_t)> characterHook;
};

struct AttackInput {
    std::uint8_t tapped = 0;
    std::uint8_t mayStart = 0;
    std::uint8_t runningStart = 0;
    StickIntent intent;
    std::array<float, 3> position{};  // the player's feet
    const std::vector<AttackCandidate>* candidates = nullptr;
    AttackEntity self = playerAttackEntity();
    std::array<std::uint8_t, 8> abilities{};
    const PlayerAttackTables* tables = nullptr;
    GameRandom* random = nullptr;
};

struct AttackHit {
    std::uint64_t candidate = 0;
    std::uint32_t code = 0;   // kPushCode for the push an attack gives when it starts next to its target
    std::uint32_t struck = 0;  // 1 for a key-frame hit
    std::uint32_t light = 0;   // 1 for a combo punch or the lunge
};

struct AttackStep {
    std::uint8_t stepping = 0;
    std::uint8_t started = 0;
    std::uint8_t ended = 0;
    std::uint8_t runOut = 0;  // clip 125 or 126 ended with the stick active: back to running
    std::uint32_t animSlot = 0;
    std::uint32_t clipId = 0;
    float moveX = 0;
    float moveZ = 0;
    std::vector<AttackHit> hits;
    std::uint64_t fightTarget = 0;
    std::uint32_t fightKind = 0;  // 1 fight move, 2 grab
    std::int32_t fightMove = 0;   // index into the fight moves, -1 for a grab
    std::uint8_t hasFight = 0;
};

// Attack kinds of PlayerAttack::kind.
inline constexpr std::uint32_t kAttackPunch = 0;
inline constexpr std::uint32_t kAttackLunge = 3;
inline constexpr std::uint32_t kAttackFightMove = 4;

struct PlayerAttack {
    std::uint32_t animSlot = 0;  // 0 idle; while attacking kAttackSlotA or B, alternating per clip
    std::uint32_t kind = 0;
    std::uint32_t combo = 0;     // next combo step 0..3
    std::uint32_t frame = 0;     // 30-per-second frames since the clip began
    std::uint8_t comboOpen = 0;
    std::uint8_t lastTap = 0;
    AttackClip clip;
    std::uint64_t target = 0;
    std::uint8_t hasTarget = 0;
    std::uint32_t lastFightMove = 0;

    AttackStep update(const AttackInput& input, LocomotionState& locomotion, const AttackClips& clips);
    // Starts an attack; false when nothing started.
    bool enter(const AttackInput& input, LocomotionState& locomotion, const AttackClips& clips, bool runningStart,
               AttackStep& step);
    // One 30-per-second frame of the playing clip.
    void advance(const AttackInput& input, LocomotionState& locomotion, AttackStep& step);
};

// What a tap starts: kind 0 punch, 1 fight move, 2 grab.
struct PlayerAttackChoice {
    std::uint32_t kind = 0;
    std::optional<std::size_t> target;
    bool lunge = false;
};

AttackBody playerAttackBody(float x, float y, float z, std::int16_t heading);
// Nothing at all when a character that could be fought or grabbed is in a state that forbids it.
std::optional<PlayerAttackChoice> choosePlayerAttack(const AttackBody& body, const AttackEntity& self,
                                                     const float dir[3], bool running,
                                                     const std::vector<AttackCandidate>& candidates,
                                                     const PlayerAttackTables& tables);
bool attackHitTest(float range, float maxAngle, float minAngle, const AttackBody& attacker, const AttackBody& target);
// The heading from the attacker's feet to the candidate's box centre (its position without a
// box), when that lies farther than the attacker's X half extent.
std::optional<std::int16_t> attackTargetHeading(const AttackBody& body, const AttackCandidate& candidate);

struct AttackSounds {
    std::uint16_t hitSound = 0;
    std::uint16_t swingSound = 0;
    // The swing when the step started an attack, a hit sound for every hit of code 0.
    std::vector<SoundCall> calls(const AttackStep& step, const std::array<float, 3>& position) const;
};

// The sounds of the character's melee weapon (columns 5 and 6 of the weapon table).
AttackSounds attackSoundsOf(const assets::Table& characters, const assets::Table& weapons, std::uint64_t row);

}  // namespace vorel::runtime
