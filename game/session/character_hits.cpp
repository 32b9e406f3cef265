// Hits on level characters: one record per character hit or engaged, the hit delivered to a
// named character, and the reaction states stepped once per update with their clips.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "assets/printable_text.hpp"

#include <cmath>
#include <iostream>

namespace game_level {

namespace {

// Delivers hits to characters and plays their reactions. characterHit finds or creates the record
// in hitEntries, refreshes the facts in its target and lets receiveHit judge the blow. A reaction
// is only requested there; updateCharacterHits later turns the request into a state, a clip and,
// where asked for, a turn towards the player. A defeat destroys the entity and drops the record.
const char* hitStateName(std::uint16_t state) {
    switch (state) {
    case 1: return "IDLE";
    case 5: return "FALL";
    case 18: return "GET UP";
    case 19: return "KNOCKED DOWN";
    case 188: return "KNOCK BACK";
    case 189: return "KNOCK BACK CONT";
    case 190: return "PUNCHED";
    case 191: return "PUNCHED REPEAT";
    default: return "(state not carried out)";
    }
}

// Narrower than the name table above: 5, 188 and 189 have names for the log but are never
// requested as reactions. Such a hit still costs health.
bool playedReaction(std::uint16_t state) { return state == 18 || state == 19 || state == 190 || state == 191; }

}  // namespace

void LevelSession::updateCharacterHits() {
    if (!characters || !player) return;
    const std::array<float, 3> at = player->position();
    for (auto& [name, entry] : hitEntries) {
        // A record at rest with nothing requested is passed over, so its idle hold is left alone.
        if (!entry.states.active() && entry.states.requestPending == 0) continue;
        const bool finished = characters->clipFinished(name).value_or(true);
        // The step reports what it asks for; a state counts as entered when it is current.
        const std::uint16_t before = entry.states.current;
        const vorel::runtime::HitStateStep step = entry.states.update(finished, entry.target.boss != 0);
        // Follows the states in both directions: the hold is released in the update in which the
        // reaction ends.
        characters->holdIdle(name, entry.states.active());
        if (entry.states.current != before) {
            std::cout << "character " << vorel::assets::printableText(name) << ": state " << entry.states.current << ' '
                      << hitStateName(entry.states.current) << " at update " << updates << '\n';
        }
        if (player->carryAnimations && step.playClip != 0) {
            characters->startStateClip(name, player->carryAnimations->name(static_cast<int>(step.clip)));
        }
        if (step.restartClip != 0) {
            if (const std::optional<std::array<float, 16>> world = characters->world(name)) {
                // The yaw in degrees that faces the player: a player straight along +x from the
                // character gives 90. The matrix is rebuilt from position and yaw, so any earlier
                // tilt is lost.
                const float yaw = std::atan2(at[0] - (*world)[12], at[2] - (*world)[14]) * 180.0f / 3.1415927f;
                vorel::assets::Placement placement;
                placement.position = {(*world)[12], (*world)[13], (*world)[14]};
                placement.rotation = {0, yaw, 0};
                characters->place(name, vorel::assets::placementMatrix(placement));
            }
        }
    }
}

void LevelSession::characterHit(const std::string& name, const vorel::runtime::CharacterHitMessage& message) {
    if (!characters) return;
    auto found = hitEntries.find(name);
    if (found == hitEntries.end()) {
        const vorel::assets::LevelObject* object = nullptr;
        for (const vorel::assets::LevelObject& candidate : level.objects) {
            if (vorel::assets::lowerAscii(candidate.name) == name) {
                object = &candidate;
                break;
            }
        }
        const vorel::assets::Level* classLevel = object ? classLookup(object->className) : nullptr;
        // Without a class or a world matrix no record is made, and the hit is dropped without a
        // log line.
        if (classLevel == nullptr || !characters->world(name)) return;
        // Made on the first hit only. Later hits reuse the record, so lost health adds up from one
        // hit to the next.
        found = hitEntries.emplace(name, CharacterHitEntry{vorel::runtime::characterHitTargetOf(*object, *classLevel),
                                                           {}})
                    .first;
    }
    CharacterHitEntry& entry = found->second;
    vorel::runtime::CharacterHitTarget& target = entry.target;
    // The fields from here to the AI check are refreshed for each hit, because they can change
    // between hits.
    target.ignoresHits = objectState.isDisabled(name) ? 1 : 0;
    // A running takedown or arrest keeps its own state in the target: the hit rules must see
    // the character held, not the idle of its hit reactions.
    const auto takedown = takedownEntries.find(name);
    const bool held = takedown != takedownEntries.end() &&
                      (takedown->second.takedown.state != vorel::runtime::kStateIdle ||
                       takedown->second.arrest.state != vorel::runtime::kStateIdle);
    if (!held) target.state = entry.states.current;
    target.pendingReaction = entry.states.requested;
    target.reactionPending = entry.states.requestPending;
    // Reset first, so that immunity from an earlier hit does not linger when the AI gives no
    // value.
    target.immune = 0;
    if (aiCore != nullptr) {
        if (const vorel::runtime::AiCharacter* ai = aiCore->core().character(name); ai && ai->invulnerable) {
            target.immune = *ai->invulnerable ? 1 : 0;
        }
    }

    const vorel::runtime::HitOutcome result = vorel::runtime::receiveHit(target, message);
    // Placed before the return for ignored hits, so only playerBlowLanded decides whether the AI
    // hears of the blow.
    if (result.playerBlowLanded != 0) {
        vorel::runtime::CharacterHitSender sender;
        sender.bytes = {message.senderKind, message.senderKnown, message.fromPlayer, message.grab};
        aiAggro(name, sender);
    }
    std::cout << "character " << vorel::assets::printableText(name) << ": hit (kind "
              << static_cast<int>(message.hitKind) << ", damage " << message.damage << ") at update " << updates;
    if (result.outcome == vorel::runtime::kHitNothing) {
        std::cout << ", ignored\n";
        return;
    }
    std::cout << ", health " << target.health;
    if (result.reactionValid != 0) {
        std::cout << ", reaction " << result.reactionState << ' ' << hitStateName(result.reactionState);
        if (!playedReaction(result.reactionState)) std::cout << " (reaction not carried out)";
    }
    std::cout << '\n';
    if (result.reactionValid != 0 && playedReaction(result.reactionState)) entry.states.request(result.reactionState);
    // Reached by each hit that was not ignored, with or without a reaction.
    target.stunTimer = 0;
    if (result.outcome == vorel::runtime::kHitDefeated) {
        runner.destroyEntity(name);
        characters->holdIdle(name, false);
        // entry and target refer into this record, so the erase has to come last. A further hit on
        // the same name would start again from the class's values.
        hitEntries.erase(found);
    }
}

}  // namespace game_level
