/*
 * Checks how a character takes hits: its starting health from level data, the outcome of each
 * blow, and the states that play as a reaction. characterHitTargetOf builds a target, receiveHit
 * changes it in place and reports an outcome, and hitReactionState picks the reaction state.
 * Because the target carries its stun and pending reaction from one hit to the next, tests that
 * strike it repeatedly must clear them as the game session would. CharacterHitStates then runs a
 * requested state through its clips until the character is idle again.
 */
#include "runtime/player/character_hits.hpp"

#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// Sets damage and hit kind and leaves sender, strength, grab and player fields at their defaults,
// so a test adds just the facts it is about. Negative damage is a heal.
CharacterHitMessage blow(int damage, std::uint8_t kind) {
    CharacterHitMessage message;
    message.damage = damage;
    message.hitKind = kind;
    return message;
}

// ArrestHealth is 0 here, yet a target built from this class has an arrest health of 1, because
// the stored value is one above the parameter.
vorel::assets::Level characterClass() {
    vorel::assets::Level level;
    level.params = {ts::levelIntParam("Health", 4), ts::levelIntParam("ArrestHealth", 0),
                    ts::levelIntParam("Boss_IsBoss", 0)};
    return level;
}

vorel::assets::LevelObject characterWith(std::vector<vorel::assets::LevelParam> params) {
    vorel::assets::LevelObject object;
    object.name = "thug";
    object.params = std::move(params);
    return object;
}

TEST(CharacterHits, TargetFromParameters) {
    struct Case {
        const char* what;
        std::vector<vorel::assets::LevelParam> params;
        std::uint16_t health;
        std::uint8_t arrestHealth;
        std::uint8_t boss;
    };
    // Arrest health is the parameter plus one, held within 0 to 255: 2 gives 3, 254 gives 255, and
    // -5 gives -4, which becomes 0. Reals are truncated first, so -0.9 becomes 0 and then 1. A
    // real too large for an integer, or NaN, counts as 0, which is why 1e30 ends at 1 and not at
    // 255. A parameter of the wrong type is passed over, and the class default of 4 stands.
    const std::vector<Case> cases = {
        {"class defaults", {}, 4, 1, 0},
        {"integers", {ts::levelIntParam("Health", 300), ts::levelIntParam("ArrestHealth", 2), ts::levelIntParam("Boss_IsBoss", 1)}, 300, 3, 1},
        {"reals truncate", {ts::levelFloatParam("Health", 6.9f), ts::levelFloatParam("ArrestHealth", -0.9f)}, 6, 1, 0},
        {"arrest health clamps high", {ts::levelIntParam("ArrestHealth", 254)}, 4, 255, 0},
        {"arrest health at the top of the range", {ts::levelIntParam("ArrestHealth", 2147483647)}, 4, 255, 0},
        {"arrest health negative", {ts::levelIntParam("ArrestHealth", -5)}, 4, 0, 0},
        {"huge real", {ts::levelFloatParam("ArrestHealth", 1e30f)}, 4, 1, 0},
        {"NaN real", {ts::levelFloatParam("Health", std::numeric_limits<float>::quiet_NaN())}, 0, 1, 0},
        {"other type", {ts::levelVec3Param("Health", {1, 2, 3})}, 4, 1, 0},
    };
    const vorel::assets::Level level = characterClass();
    for (const Case& c : cases) {
        const CharacterHitTarget target = characterHitTargetOf(characterWith(c.params), level);
        EXPECT_EQ(target.health, c.health) << c.what;
        // The starting health is also stored as the maximum, which later limits heals.
        EXPECT_EQ(target.maxHealth, c.health) << c.what;
        EXPECT_EQ(target.arrestHealth, c.arrestHealth) << c.what;
        EXPECT_EQ(target.boss, c.boss) << c.what;
    }
    // Adding one to the largest 32-bit integer would overflow, so the range has to be handled
    // without doing that sum in 32 bits.
    EXPECT_EQ(arrestHealthOf(std::numeric_limits<std::int32_t>::max()), 255);
    EXPECT_EQ(arrestHealthOf(std::numeric_limits<std::int32_t>::min()), 0);
    EXPECT_EQ(arrestHealthOf(-1), 0);
    EXPECT_EQ(arrestHealthOf(0), 1);
}

TEST(CharacterHits, FourBlowsDefeatAndThePunchIsIgnoredWhileStunned) {
    CharacterHitTarget target;
    std::vector<int> outcomes;
    std::vector<int> healths;
    for (int i = 0; i < 4; ++i) {
        // Every damaging blow leaves a stun behind. Clearing it lets each blow be judged as if it
        // landed on a recovered target.
        target.stunTimer = 0;
        const HitOutcome outcome = receiveHit(target, blow(1, 2));
        outcomes.push_back(outcome.outcome);
        healths.push_back(target.health);
        if (outcome.outcome == kHitDamaged) {
            EXPECT_EQ(outcome.stun, 10);
            EXPECT_TRUE(outcome.reactionValid);
            EXPECT_EQ(outcome.reactionState, kStateKnockBack);
            // While a reaction is pending no new one is chosen, so leaving this set would make the
            // next blow's reactionValid false.
            target.reactionPending = 0;  // the session plays it
        } else {
            // The defeating blow reports its damage but neither stun nor reaction, so a caller
            // must handle defeat by the outcome and not wait for a reaction.
            EXPECT_FALSE(outcome.reactionValid);
            EXPECT_EQ(outcome.stun, 0);
            EXPECT_EQ(outcome.damage, 1u);
        }
    }
    // Outcomes are compared as raw numbers, so renumbering the constants breaks this line. A
    // default target starts with 4 health, and four blows of 1 leave 3, 2, 1 and 0.
    EXPECT_EQ(outcomes, (std::vector<int>{3, 3, 3, 4}));
    EXPECT_EQ(healths, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_TRUE(target.defeated);

    CharacterHitTarget stunned;
    stunned.stunTimer = 5;
    EXPECT_EQ(receiveHit(stunned, characterHitFromPlayer(1, 1)).outcome, kHitNothing);
    // The ignored punch must cost no health, and the big hit that follows relies on this same
    // target still being stunned.
    EXPECT_EQ(stunned.health, 4);
    // A big hit passes the stun.
    EXPECT_EQ(receiveHit(stunned, blow(100, 2)).outcome, kHitDefeated);
}

TEST(CharacterHits, HealsStopAtTheStartHealth) {
    // 300 does not fit in a byte, so the second round fails if health or its maximum is ever
    // narrowed to 8 bits.
    for (const std::int32_t start : {4, 300}) {
        vorel::assets::Level level = characterClass();
        CharacterHitTarget target = characterHitTargetOf(characterWith({ts::levelIntParam("Health", start)}), level);
        // Two below the start leaves room for one heal of 1. The following heal of 5 would
        // overshoot by 4 and must stop at the start health.
        target.health = static_cast<std::uint16_t>(start - 2);
        EXPECT_EQ(receiveHit(target, blow(-1, 2)).outcome, kHitHealed) << start;
        EXPECT_EQ(target.health, start - 1) << start;
        receiveHit(target, blow(-5, 2));
        EXPECT_EQ(target.health, start) << start;
        // The smallest 32-bit integer has no positive counterpart in 32 bits, so simply negating
        // the damage to get the heal would overflow.
        receiveHit(target, blow(std::numeric_limits<std::int32_t>::min(), 2));
        EXPECT_EQ(target.health, start) << start;
    }
}

TEST(CharacterHits, WhoDealsDamage) {
    struct Case {
        const char* what;
        // Both arguments are references, so a row may adjust a field or replace the whole message,
        // as the player punch rows do.
        std::function<void(CharacterHitTarget&, CharacterHitMessage&)> setup;
        std::uint8_t outcome;
        std::uint16_t health;
    };
    // Each row changes a default target with 4 health and a blow of 2, so health ends at 4, 2 or,
    // when defeated, 0. kHitNothing and kHitReaction both leave the health alone, and the outcome
    // tells them apart. Neighbouring rows show the exceptions: ignoresHits protects a standing
    // target but not a downed one, kind 159 is hurt by hit kind 4 but not by 2, and a player punch
    // damages a target only when it is down.
    const std::vector<Case> cases = {
        {"plain blow", [](auto&, auto&) {}, kHitDamaged, 2},
        {"immune", [](auto& t, auto&) { t.immune = 1; }, kHitNothing, 4},
        {"kind 7", [](auto&, auto& m) { m.hitKind = 7; }, kHitNothing, 4},
        {"down in 343", [](auto& t, auto&) { t.down = 1; t.state = 343; }, kHitNothing, 4},
        {"standing and ignoring", [](auto& t, auto&) { t.ignoresHits = 1; }, kHitNothing, 4},
        {"down ignores nothing", [](auto& t, auto&) { t.ignoresHits = 1; t.down = 1; }, kHitDamaged, 2},
        {"gate closed", [](auto& t, auto&) { t.hitGate = 135; }, kHitNothing, 4},
        {"guarded state", [](auto& t, auto&) { t.state = 225; }, kHitNothing, 4},
        {"kind 159", [](auto& t, auto&) { t.kind = 159; }, kHitReaction, 4},
        {"kind 159 strong hit", [](auto& t, auto& m) { t.kind = 159; m.hitKind = 4; }, kHitDamaged, 2},
        {"boss", [](auto& t, auto&) { t.boss = 1; }, kHitReaction, 4},
        {"friendly sender", [](auto&, auto& m) { m.senderKnown = 1; m.senderKind = 12; }, kHitReaction, 4},
        {"other sender", [](auto&, auto& m) { m.senderKnown = 1; m.senderKind = 8; }, kHitDamaged, 2},
        {"held in a takedown", [](auto& t, auto&) { t.state = 309; }, kHitReaction, 4},
        {"never-damaging kind", [](auto&, auto& m) { m.hitKind = 15; }, kHitReaction, 4},
        {"fragile", [](auto& t, auto&) { t.fragile = 1; }, kHitDefeated, 0},
        {"shrugs off", [](auto& t, auto&) { t.shrugsOff = 1; }, kHitReaction, 4},
        {"grab on the wrong side", [](auto& t, auto& m) { t.grabSide = 1; m.fromPlayer = m.grab = m.playerBlow = 1; }, kHitNothing, 4},
        {"grab on side 3", [](auto& t, auto& m) { t.grabSide = 3; m.fromPlayer = m.grab = m.playerBlow = 1; }, kHitDamaged, 2},
        {"player punch on a standing target", [](auto&, auto& m) { m = characterHitFromPlayer(2, 1); }, kHitReaction, 4},
        {"player punch on a downed target", [](auto& t, auto& m) { t.down = 1; m = characterHitFromPlayer(2, 1); }, kHitDamaged, 2},
    };
    for (const Case& c : cases) {
        // A fresh target and message for every row keep stun, health or a pending reaction from
        // leaking into the next one.
        CharacterHitTarget target;
        CharacterHitMessage message = blow(2, 2);
        c.setup(target, message);
        const HitOutcome outcome = receiveHit(target, message);
        EXPECT_EQ(outcome.outcome, c.outcome) << c.what;
        EXPECT_EQ(target.health, c.health) << c.what;
    }
    // A down target takes the long stun.
    CharacterHitTarget down;
    down.down = 1;
    // The same blow stuns a standing target for 10.
    EXPECT_EQ(receiveHit(down, blow(1, 2)).stun, 20);
    CharacterHitTarget punched;
    punched.down = 1;
    // Being down outweighs the hit kind: kind 1 stuns for 20 here, as kind 2 did, although on a
    // standing target it gives 5.
    EXPECT_EQ(receiveHit(punched, blow(1, 1)).stun, 20);
    CharacterHitTarget standing;
    EXPECT_EQ(receiveHit(standing, blow(1, 1)).stun, 5);
    // With no health left only the stun is recorded.
    CharacterHitTarget empty;
    // Zero health is not treated as a fresh defeat: the outcome is a mere reaction, and the stun
    // is written to the target.
    empty.health = 0;
    const HitOutcome stunOnly = receiveHit(empty, blow(1, 2));
    EXPECT_EQ(stunOnly.stun, 10);
    EXPECT_EQ(empty.stunTimer, 10);
    EXPECT_EQ(stunOnly.outcome, kHitReaction);
}

TEST(CharacterHits, ReactionStates) {
    struct Case {
        const char* what;
        std::uint16_t state;
        std::uint8_t kind;
        std::uint8_t strength;
        bool fromPlayer;
        bool heavy;
        // Empty means that no reaction is played and the character stays in its current state.
        std::optional<std::uint16_t> reaction;
    };
    // A state does not restart itself: a target already in the state that the hit would choose
    // gets nothing. Punches are the exception by alternation, going from kStatePunched to
    // kStatePunchedRepeat and back. Strength matters for hit kinds 4 and 6; kind 6 with strength 3
    // falls through to the plain knock-back. A punch counts as one only when it comes from the
    // player.
    const std::vector<Case> cases = {
        {"plain heavy", 1, 2, 0, false, true, kStateKnockBack},
        {"plain light", 1, 2, 0, false, false, kStateFall},
        {"already knocked back", kStateKnockBack, 2, 0, false, true, std::nullopt},
        {"light while knocked back", kStateKnockBack, 2, 0, false, false, std::nullopt},
        {"player punch", 1, 1, 0, true, true, kStatePunched},
        {"repeated punch", kStatePunched, 1, 0, true, true, kStatePunchedRepeat},
        {"punch after repeat", kStatePunchedRepeat, 1, 0, true, true, kStatePunched},
        {"punch not from the player", 1, 1, 0, false, true, kStateKnockBack},
        {"strong 6", 1, 6, 6, false, true, kStateStrongKnock},
        {"strong 4", 1, 6, 4, false, true, kStateKnockBackCont},
        {"strong 6 again", kStateStrongKnock, 6, 6, false, true, std::nullopt},
        {"kind 6 other strength", 1, 6, 3, false, true, kStateKnockBack},
        {"kind 4 strength 2", 1, 4, 2, false, true, kStateKnockBackCont},
        {"kind 4 strength 2 again", kStateKnockBackCont, 4, 2, false, true, std::nullopt},
        {"kind 4 strength 2 again in 305", 305, 4, 2, false, true, kStateKnockBackCont},
        {"held takedown", 309, 2, 0, false, true, std::nullopt},
        {"state 241", 241, 2, 0, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        CharacterHitTarget target;
        target.state = c.state;
        target.heavyReaction = c.heavy ? 1 : 0;
        // Zero damage is enough, since the reaction is asked for directly and does not go through
        // receiveHit.
        CharacterHitMessage message = blow(0, c.kind);
        message.strength = c.strength;
        message.fromPlayer = c.fromPlayer ? 1 : 0;
        EXPECT_EQ(hitReactionState(target, message), c.reaction) << c.what;
    }
    // The lighter takedown states react again to plain hits of other kinds.
    CharacterHitTarget lying;
    lying.state = kStateKnockBack;
    EXPECT_FALSE(hitReactionState(lying, blow(0, 2)));
    CharacterHitTarget attacking;
    // A plain hit of kind 2 would otherwise knock the target back; state 163 together with the
    // flag suppresses that.
    attacking.state = 163;
    attacking.noReactionWhileAttacking = 1;
    EXPECT_FALSE(hitReactionState(attacking, blow(0, 2)));
    CharacterHitTarget pending;
    pending.reactionPending = 1;
    EXPECT_FALSE(hitReactionState(pending, blow(0, 2)));
    // A reaction becomes pending; a damage above 15999 plays none.
    CharacterHitTarget target;
    // With 30000 health a blow of 16000 cannot defeat, so the missing reaction must come from the
    // size of the damage.
    target.health = 30000;
    target.maxHealth = 30000;
    EXPECT_FALSE(receiveHit(target, blow(16000, 2)).reactionValid);
    EXPECT_FALSE(target.reactionPending);
    receiveHit(target, blow(200, 2));
    EXPECT_TRUE(target.reactionPending);
    EXPECT_EQ(target.pendingReaction, kStateKnockBack);
}

TEST(CharacterHits, ArrestHealthChanges) {
    CharacterHitTarget target;
    target.arrestHealth = 2;
    EXPECT_FALSE(changeArrestHealth(target, -1));
    EXPECT_EQ(target.arrestHealth, 1);
    // The result is true when the value reaches 0: 1 - 3 would be -2 and stops there. The rise by
    // 300 from 0 stops at 255 and returns false.
    EXPECT_TRUE(changeArrestHealth(target, -3));
    EXPECT_EQ(target.arrestHealth, 0);
    EXPECT_FALSE(changeArrestHealth(target, 300));
    EXPECT_EQ(target.arrestHealth, 255);
}

TEST(CharacterHitStates, KnockDownLiesThenGetsUp) {
    for (const bool quick : {false, true}) {
        CharacterHitStates states;
        states.request(kStateKnockedDown);
        // The first update enters the requested state and starts its clip; the lying time is
        // counted from the updates after it.
        HitStateStep step = states.update(false, quick);
        EXPECT_EQ(step.clip, 177u);
        EXPECT_TRUE(step.playClip);
        EXPECT_TRUE(states.active());
        // Number of updates with a finished clip before the character gets up. In the slow case
        // the loop supplies 59 of the 60, and the update after the uncounted one is the last.
        const int lie = quick ? 2 : 60;
        for (int i = 1; i < lie; ++i) {
            step = states.update(true, quick);
            EXPECT_FALSE(step.stateChanged) << i;
        }
        EXPECT_FALSE(states.update(false, quick).stateChanged);  // only finished-clip updates count
        step = states.update(true, quick);
        EXPECT_TRUE(step.stateChanged);
        EXPECT_EQ(step.newState, kStateGetUp);
        // A change is reported by one update and entered by the next, without a further request.
        // That is why current is checked after this call.
        step = states.update(false, quick);
        EXPECT_EQ(states.current, kStateGetUp);
        EXPECT_EQ(step.clip, 178u);
        step = states.update(true, quick);
        EXPECT_EQ(step.newState, kStateIdle);
        // Idle also needs this extra update before active turns false.
        states.update(false, quick);
        EXPECT_EQ(states.current, kStateIdle);
        EXPECT_FALSE(states.active());
    }
    CharacterHitStates punched;
    punched.request(kStatePunched);
    // The finished flag passed here belongs to whatever played before the punch, so it must not
    // end the state that has just been entered. The second update with it set does.
    const HitStateStep step = punched.update(true, false);
    EXPECT_EQ(step.clip, 180u);
    EXPECT_TRUE(step.restartClip);
    EXPECT_FALSE(step.stateChanged);  // the clip just started
    EXPECT_EQ(punched.update(true, false).newState, kStateIdle);
}

}  // namespace
