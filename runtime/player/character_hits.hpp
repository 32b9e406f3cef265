#pragma once
// How a level character takes a hit: its health, arrest health and the flags that decide how
// a blow lands, the hit itself (healed, a reaction only, damaged or defeated, with the stun and
// the reaction state to play) and the small clock that plays the reaction states.
#include "assets/level.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace vorel::runtime {

// Hit states shared with the takedown and arrest machines.
inline constexpr std::uint16_t kStateIdle = 1;
inline constexpr std::uint16_t kStateFall = 5;
inline constexpr std::uint16_t kStateGetUp = 18;
inline constexpr std::uint16_t kStateKnockedDown = 19;
inline constexpr std::uint16_t kStateKnockBack = 188;
inline constexpr std::uint16_t kStateKnockBackCont = 189;
inline constexpr std::uint16_t kStatePunched = 190;
inline constexpr std::uint16_t kStatePunchedRepeat = 191;
inline constexpr std::uint16_t kStateStrongKnock = 224;

struct CharacterHitTarget {
    std::uint8_t down = 0;
    std::uint8_t ignoresHits = 0;  // while standing
    std::uint8_t immune = 0;
    std::uint8_t defeated = 0;
    std::uint8_t kind = 27;        // 159 takes no damage from small hits
    std::uint8_t boss = 0;
    std::uint16_t state = kStateIdle;
    std::uint16_t pendingReaction = 0;
    std::uint8_t reactionPending = 0;
    std::uint16_t health = 4;
    // As wide as `health`: a byte would cut a start health above 255 and make a heal drop
    // health to the cut value.
    std::uint16_t maxHealth = 4;
    std::uint8_t hitGate = 255;    // small hits need at least 136
    std::uint8_t stunTimer = 0;    // last stun given; small hits are ignored while it is set
    std::uint8_t heavyReaction = 1;
    std::uint8_t shrugsOff = 0;
    std::uint8_t noReactionWhileAttacking = 0;
    std::uint8_t fragile = 0;
    std::uint8_t grabSide = 0;     // grabs from the player reach it only when 0 or 3
    std::uint8_t arrestHealth = 1;
};

struct CharacterHitMessage {
    std::uint8_t senderKind = 0;
    std::uint8_t senderKnown = 0;
    std::uint8_t fromPlayer = 0;
    std::uint8_t grab = 0;
    std::uint8_t playerBlow = 0;
    std::int32_t damage = 0;  // negative heals; 100 or more is a big hit; above 15999 no reaction
    std::uint8_t hitKind = 0;  // 1 punch, 4 and 6 strong, 7 ignored, 13-16 and 18 never damage
    std::uint8_t strength = 0;
};

// The four sender bytes that open a hit or push message, in the message's order
// (senderKind, senderKnown, fromPlayer, grab).
struct CharacterHitSender {
    std::array<std::uint8_t, 4> bytes{};
};

// A message opened by the sender's four bytes.
inline CharacterHitMessage characterHitFrom(const CharacterHitSender& sender, std::int32_t damage,
                                            std::uint8_t hitKind, std::uint8_t strength) {
    CharacterHitMessage message;
    message.senderKind = sender.bytes[0];
    message.senderKnown = sender.bytes[1];
    message.fromPlayer = sender.bytes[2];
    message.grab = sender.bytes[3];
    message.damage = damage;
    message.hitKind = hitKind;
    message.strength = strength;
    return message;
}

// Outcomes of receiveHit.
inline constexpr std::uint8_t kHitNothing = 0;
inline constexpr std::uint8_t kHitHealed = 1;
inline constexpr std::uint8_t kHitReaction = 2;
inline constexpr std::uint8_t kHitDamaged = 3;
inline constexpr std::uint8_t kHitDefeated = 4;

struct HitOutcome {
    std::uint8_t outcome = kHitNothing;
    std::uint32_t damage = 0;
    std::uint8_t stun = 0;
    std::uint16_t reactionState = 0;
    std::uint8_t reactionValid = 0;
    std::uint8_t playerBlowLanded = 0;
};

// States in which small hits are ignored.
inline constexpr std::array<std::uint16_t, 8> kGuardedStates{14, 15, 16, 17, 225, 322, 323, 324};

struct HitStateStep {
    std::uint32_t clip = 0;
    std::uint8_t playClip = 0;
    std::uint16_t newState = 0;
    std::uint8_t stateChanged = 0;
    std::uint8_t restartClip = 0;
};

struct CharacterHitStates {
    std::uint16_t current = kStateIdle;
    std::uint16_t requested = 0;
    std::uint8_t requestPending = 0;
    std::uint16_t downTimer = 0;

    void request(std::uint16_t state);
    bool active() const;
    HitStateStep update(bool clipDone, bool quickGetUp);
};

// "Health" (default 4), "ArrestHealth" (default 0) and "Boss_IsBoss" (default 0).
CharacterHitTarget characterHitTargetOf(const assets::LevelObject& object, const assets::Level& classLevel);
// A message of a blow by the player.
CharacterHitMessage characterHitFromPlayer(int damage, std::uint8_t hitKind);
// value + 1 clamped to 0..255.
std::uint8_t arrestHealthOf(std::int32_t value);
// True when the new arrest health (before it is kept to 0..255) is below 1.
bool changeArrestHealth(CharacterHitTarget& target, int delta);
// The takedown and arrest states in which a character is held and takes no plain hits.
bool heldHitState(std::uint16_t state);
std::optional<std::uint16_t> hitReactionState(const CharacterHitTarget& target, const CharacterHitMessage& message);
HitOutcome receiveHit(CharacterHitTarget& target, const CharacterHitMessage& message);

}  // namespace vorel::runtime
