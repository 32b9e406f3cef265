/*
 * Decides what a blow does to a level character and steps the states that play the result.
 * characterHitTargetOf builds the target from level parameters, and receiveHit runs a message
 * through a chain of gates, then through the health change, then through hitReactionState. The
 * chosen reaction is left on the target as pendingReaction and is also returned in the outcome.
 * While reactionPending stays set, further hits can still cost health but choose no new reaction.
 * CharacterHitStates is a separate clock: request stores a state, and the next update enters it
 * and names its clip.
 */
#include "runtime/player/character_hits.hpp"

#include "runtime/props/prop_params.hpp"

#include <algorithm>

namespace vorel::runtime {

namespace {

std::int32_t integerParam(const assets::LevelObject& object, const assets::Level& classLevel, const char* name,
                          std::int32_t fallback) {
    return propInteger(propParam(object, classLevel, name)).value_or(fallback);
}

// The takedown states besides the held ones, in which repeated hits may react again.
bool otherTakedownState(std::uint16_t state) {
    // These ranges fill exactly the gaps that heldHitState leaves between 304 and 322, so a state
    // is never in both sets. Keep the two functions in step when changing either.
    return (state >= 304 && state <= 307) || (state >= 310 && state <= 312) || (state >= 319 && state <= 322);
}

std::optional<std::uint16_t> unlessAlreadyIn(const CharacterHitTarget& target, std::uint16_t reaction, bool repeatable) {
    if (target.state == reaction && !repeatable) return std::nullopt;
    return reaction;
}

}  // namespace

// There is one request slot, so a second request before the next update replaces the first.
void CharacterHitStates::request(std::uint16_t state) {
    requested = state;
    requestPending = 1;
}

// Tests only the entered state; a state that is requested but not yet taken up by update does not
// count.
bool CharacterHitStates::active() const {
    return current == kStateGetUp || current == kStateKnockedDown || current == kStatePunched ||
           current == kStatePunchedRepeat;
}

HitStateStep CharacterHitStates::update(bool clipDone, bool quickGetUp) {
    HitStateStep step;
    // A pending request is handled alone and returns early, so a clipDone that still belongs to
    // the previous clip cannot end the new state at once.
    if (requestPending != 0) {
        requestPending = 0;
        current = requested;
        if (current == kStateGetUp) {
            step.clip = 178;
            step.playClip = 1;
        } else if (current == kStateKnockedDown) {
            step.clip = 177;
            step.playClip = 1;
            // The timer counts updates, not seconds, and runs only once the knock-down clip is
            // done. With 60, the sixtieth such update asks for the get-up state; with 2, the
            // second does.
            downTimer = quickGetUp ? 2 : 60;
        } else if (current == kStatePunched || current == kStatePunchedRepeat) {
            step.clip = 180;
            step.playClip = 1;
            // Both punched states share clip 180, so a punch that follows a punch must restart the
            // clip to be seen.
            step.restartClip = 1;
        }
        return step;
    }
    // Only files a request: newState is reported now, but current changes and the next clip starts
    // on the following update.
    const auto moveTo = [&](std::uint16_t state) {
        request(state);
        step.newState = state;
        step.stateChanged = 1;
    };
    if (current == kStateGetUp || current == kStatePunched || current == kStatePunchedRepeat) {
        if (clipDone) moveTo(kStateIdle);
    } else if (current == kStateKnockedDown && clipDone) {
        // The test before the decrement keeps the unsigned timer from wrapping from 0 to 65535.
        if (downTimer > 0) --downTimer;
        if (downTimer == 0) moveTo(kStateGetUp);
    }
    return step;
}

CharacterHitTarget characterHitTargetOf(const assets::LevelObject& object, const assets::Level& classLevel) {
    CharacterHitTarget target;
    const std::int32_t health = integerParam(object, classLevel, "Health", 4);
    // Clamped before narrowing, so a parameter of -5 gives 0 and 70000 gives 65535 instead of a
    // wrapped value.
    target.health = static_cast<std::uint16_t>(std::clamp<std::int32_t>(health, 0, 65535));
    target.maxHealth = target.health;
    target.arrestHealth = arrestHealthOf(integerParam(object, classLevel, "ArrestHealth", 0));
    target.boss = integerParam(object, classLevel, "Boss_IsBoss", 0) != 0 ? 1 : 0;
    return target;
}

// senderKnown stays 0, so receiveHit judges this blow by the target's held state and the hit kind
// rather than by senderKind. Setting grab makes the target's grabSide count.
CharacterHitMessage characterHitFromPlayer(int damage, std::uint8_t hitKind) {
    CharacterHitMessage message;
    message.fromPlayer = 1;
    message.grab = 1;
    message.playerBlow = 1;
    message.damage = damage;
    message.hitKind = hitKind;
    return message;
}

std::uint8_t arrestHealthOf(std::int32_t value) {
    // Worked in 64 bits: the largest parameter value plus one must not overflow.
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(std::int64_t{value} + 1, 0, 255));
}

// The return value uses the sum before clamping, yet it agrees with the stored one: 1 with a delta
// of -3 stores 0 and returns true.
bool changeArrestHealth(CharacterHitTarget& target, int delta) {
    const std::int64_t result = std::int64_t{target.arrestHealth} + delta;
    target.arrestHealth = static_cast<std::uint8_t>(std::clamp<std::int64_t>(result, 0, 255));
    return result < 1;
}

bool heldHitState(std::uint16_t state) {
    return (state >= 290 && state <= 303) || state == 308 || state == 309 || (state >= 313 && state <= 318) ||
           state == 323 || state == 324;
}

// The first matching rule wins, so the order matters: blocked targets first, then the special
// kinds, then the plain reaction. An empty result means the current state goes on.
std::optional<std::uint16_t> hitReactionState(const CharacterHitTarget& target, const CharacterHitMessage& message) {
    if (target.reactionPending != 0 || target.shrugsOff != 0) return std::nullopt;
    if ((target.state == 163 || target.state == 164) && target.noReactionWhileAttacking != 0) return std::nullopt;
    if (target.state == 241 || target.state == 242 || heldHitState(target.state)) return std::nullopt;
    const bool other = otherTakedownState(target.state);
    const std::uint8_t kind = message.hitKind;
    // Strength 4 leads to state 189 and strength 6 to 224; other strengths of kind 6 fall through
    // to the plain reaction.
    if (kind == 6 && (message.strength == 4 || message.strength == 6)) {
        const bool strong = message.strength >= 6 && message.strength <= 11;
        return unlessAlreadyIn(target, strong ? kStateStrongKnock : kStateKnockBackCont, false);
    }
    if (kind == 1 && message.fromPlayer != 0) {
        // Successive punches alternate between 190 and 191, so each one is a state change.
        return target.state == kStatePunched ? kStatePunchedRepeat : kStatePunched;
    }
    if (kind == 4 && message.strength == 2) return unlessAlreadyIn(target, kStateKnockBackCont, other);
    // The plain reaction. In the lighter takedown states strong hits and hits of the other
    // kinds react again even when the character already plays the reaction.
    const bool repeatable = other && kind != 1 && kind != 6;
    if (target.heavyReaction != 0) return unlessAlreadyIn(target, kStateKnockBack, repeatable);
    if (target.state == kStateKnockBack && !repeatable) return std::nullopt;
    // A target without heavyReaction may fall again while already in the fall state.
    return unlessAlreadyIn(target, kStateFall, true);
}

HitOutcome receiveHit(CharacterHitTarget& target, const CharacterHitMessage& message) {
    HitOutcome outcome;
    if (target.immune != 0 || message.hitKind == 7) return outcome;
    if (target.down != 0 && target.state >= 342 && target.state <= 344) return outcome;
    const bool playerBlow = message.fromPlayer != 0 && message.playerBlow != 0;
    if (playerBlow) {
        if (message.grab != 0 && target.grabSide != 0 && target.grabSide != 3) return outcome;
        // Set before the later gates, so a blow can be reported as landed although the outcome
        // stays kHitNothing.
        if (target.down == 0) outcome.playerBlowLanded = 1;
    }
    if (target.down == 0 && target.ignoresHits != 0) return outcome;

    const std::uint8_t stun = target.down != 0 ? 20 : (message.hitKind == 1 ? 5 : 10);
    // Heals have negative damage and so pass through these gates too; a hit of 100 or more skips
    // them.
    if (message.damage <= 99) {
        const bool guarded =
            std::find(kGuardedStates.begin(), kGuardedStates.end(), target.state) != kGuardedStates.end();
        if (target.hitGate < 136 || target.stunTimer != 0 || guarded) return outcome;
    }

    const std::uint8_t kind = message.hitKind;
    // Later tests can only turn deals off. A hit that deals nothing still goes on to the reaction,
    // so a boss can react without losing health.
    bool deals = (target.kind != 159 || kind == 4) && target.boss == 0;
    if (message.senderKnown != 0) {
        const std::uint8_t sender = message.senderKind;
        if ((sender >= 1 && sender <= 7) || (sender >= 11 && sender <= 13)) deals = false;
    } else if (heldHitState(target.state) || (kind >= 13 && kind <= 16) || kind == 18) {
        deals = false;
    }
    // A player's punch on a standing character only makes it react; on a downed one it can cost
    // health.
    if (kind == 1 && playerBlow && target.down == 0) deals = false;

    if (deals) {
        if (message.damage < 0) {
            // Worked in 64 bits: negating the most negative damage must not overflow.
            const std::int64_t healed = std::int64_t{target.health} - message.damage;
            // Health 3 of 4 healed by 5 gives 8, kept to 4. The return that follows means a heal
            // brings no stun and no reaction.
            target.health = static_cast<std::uint16_t>(std::min<std::int64_t>(healed, target.maxHealth));
            outcome.outcome = kHitHealed;
            return outcome;
        }
        if (message.damage > 0) {
            // A fragile target takes exactly 100, whatever positive damage the message carries.
            const std::uint32_t blow = target.fragile != 0 ? 100u : static_cast<std::uint32_t>(message.damage);
            if (target.defeated == 0 && target.shrugsOff == 0) {
                // A target at 0 health that is not marked defeated is only stunned, and the
                // outcome ends as kHitReaction.
                if (target.health == 0) {
                    outcome.stun = stun;
                    target.stunTimer = stun;
                } else if (blow >= target.health) {
                    // A blow equal to the health defeats, which also keeps the subtraction below
                    // from going under 0. The reported damage is the whole blow, not the health
                    // that was left.
                    target.defeated = 1;
                    target.health = 0;
                    outcome.outcome = kHitDefeated;
                    outcome.damage = blow;
                } else {
                    target.health = static_cast<std::uint16_t>(target.health - blow);
                    outcome.outcome = kHitDamaged;
                    outcome.damage = blow;
                    outcome.stun = stun;
                    target.stunTimer = stun;
                }
            }
        }
    }

    if (message.damage <= 15999) {
        // The defeated flag is tested after the damage, so the defeating blow itself queues no
        // reaction.
        if (const auto reaction = hitReactionState(target, message); reaction && target.defeated == 0) {
            target.pendingReaction = *reaction;
            target.reactionPending = 1;
            outcome.reactionState = *reaction;
            outcome.reactionValid = 1;
        }
    }
    // kHitReaction covers hits that changed no health even when no reaction was chosen;
    // reactionValid tells the two apart.
    if (outcome.outcome == kHitNothing) outcome.outcome = kHitReaction;
    return outcome;
}

}  // namespace vorel::runtime
