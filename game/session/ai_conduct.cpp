// The enemy conduct of the level's characters: one conduct entity per character with a class
// level plus the player, fed each update from the scene, the hit and takedown records and the
// AI core, and the conduct's events carried out on the AI core and the script runner.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "assets/table.hpp"
#include "runtime/ai/ai_fight.hpp"
#include "runtime/player/aggro_on_hit.hpp"
#include "runtime/player/player_motion.hpp"
#include "runtime/world/room_number.hpp"

#include <iostream>
#include <sstream>

namespace game_level {

namespace {

// Names the player's entity when the list is built and finds it again in aiAggro, so both must use
// this constant.
constexpr const char* kPlayerEntity = "player1";

// A table absent from the archive becomes an empty one, so loading goes on without its facts.
vorel::assets::Table tableOrEmpty(vorel::assets::VaskArchive& archive, const char* path) {
    return archive.parseIfPresent(path, vorel::assets::parseTable).value_or(vorel::assets::Table{});
}

// Side 1 with slot 2 gives " (bad slot 2)"; side 0 reads "good".
std::string slotText(const vorel::runtime::AiConductEvent& event) {
    return std::string(" (") + (event.side != 0 ? "bad" : "good") + " slot " + std::to_string(event.slot) + ")";
}

}  // namespace

// Rebuilds the conduct entities from the level's characters, adds the player, and installs the
// patrol node lookup. Characters whose object index is out of range or whose class has no level
// are left out, and later updates and hits find no entity for them.
void LevelSession::loadAiConduct() {
    const vorel::assets::Table characterTable = tableOrEmpty(archive, "tables/tablescharacters.bxls");
    const vorel::assets::Table weaponTable = tableOrEmpty(archive, "tables/tablesweapons.bxls");
    std::vector<vorel::runtime::AiConductEntity> entities;
    std::size_t bounded = 0;
    if (characters) {
        for (const auto& [name, character] : characters->characters()) {
            if (character->placement.objectIndex >= level.objects.size()) continue;
            const vorel::assets::LevelObject& object = level.objects[character->placement.objectIndex];
            const vorel::assets::Level* classLevel = classLookup(object.className);
            if (classLevel == nullptr) continue;
            vorel::runtime::AiConductEntity entity;
            entity.name = name;
            entity.params = vorel::runtime::aiConductParamsOf(object, *classLevel);
            // The combat facts are looked up by the characterEnum that aiConductParamsOf has just
            // filled in, so this must follow it.
            vorel::runtime::applyAiCombatFacts(
                entity.params, vorel::runtime::aiCombatFacts(characterTable, weaponTable, entity.params.characterEnum));
            // The bound's name is matched without regard to ASCII case and the first match wins.
            // With no match hasRangeBound is not set, so rangeBoundIndex means something only when
            // that flag is 1.
            if (!entity.params.rangeBound.empty()) {
                const std::string bound = vorel::assets::lowerAscii(entity.params.rangeBound);
                for (std::size_t i = 0; i < level.bounds.size(); ++i) {
                    if (vorel::assets::lowerAscii(level.bounds[i].name) != bound) continue;
                    entity.rangeBoundIndex = i;
                    entity.hasRangeBound = 1;
                    break;
                }
            }
            // The start state is derived from the parameters, so it is taken once they are
            // complete.
            entity.state = vorel::runtime::aiStartRequest(entity.params);
            bounded += entity.hasRangeBound != 0 ? 1 : 0;
            entities.push_back(std::move(entity));
        }
    }
    // The player goes in last, even when there are no characters, which is why the reported count
    // is the list size less one: 12 characters make 13 entities and the line says 12.
    vorel::runtime::AiConductEntity playerEntityOfConduct;
    playerEntityOfConduct.name = kPlayerEntity;
    playerEntityOfConduct.isPlayer = 1;
    playerEntityOfConduct.state = 0;
    entities.push_back(std::move(playerEntityOfConduct));
    const std::size_t characterCount = entities.size() - 1;
    aiConduct.reset(engaged, std::move(entities));
    // Resolves a patrol node from its name hash. The first object with that hash decides the
    // result: if it has no position the lookup gives none, without trying later objects.
    aiConduct.patrolNode = [this](unsigned hash) -> std::optional<vorel::runtime::AiPatrolNode> {
        for (const vorel::assets::LevelObject& object : level.objects) {
            if (vorel::assets::nameHash(object.name) != hash) continue;
            float at[3] = {};
            if (!objectNodePosition(vorel::assets::lowerAscii(object.name), at)) return std::nullopt;
            vorel::runtime::AiPatrolNode node;
            node.position = {at[0], at[1], at[2]};
            if (const vorel::assets::Level* classLevel = classLookup(object.className)) {
                // The link to the following node comes from the object's own or its class's
                // next_Node parameter. When neither has one, next keeps its default.
                const vorel::assets::LevelParam* next =
                    vorel::assets::effectiveParam(object, *classLevel, vorel::assets::nameHash("next_Node"));
                if (next != nullptr) node.next = vorel::assets::objectReferenceHash(*next);
            }
            return node;
        }
        return std::nullopt;
    };
    // These two sets only hold back repeated log lines, so a fresh load must forget them for its
    // characters to be reported again.
    aiSlotWaiting.clear();
    aiLoggedStates.clear();
    std::cout << "ai conduct: " << characterCount << " characters, " << bounded << " with AIRangeBound\n";
}

// One conduct update: copies the scene and the AI core's state into the entities, lets the conduct
// decide, then carries out its events. The order matters, since the conduct works from the entity
// fields filled in here.
void LevelSession::updateAiConduct(float dt) {
    if (!characters || !player || aiCore == nullptr) return;
    vorel::runtime::AiCore& core = aiCore->core();
    // The walk callbacks are set again on each update because they refer to the current core, and
    // followWalk holds this update's dt by value.
    aiConduct.startWalk = [&core](const vorel::runtime::AiConductEntity& entity, const std::array<float, 3>& point) {
        return core.startPatrolWalk(entity.name, entity.position, point, entity.walk != 0, entity.state);
    };
    aiConduct.followWalk = [&core, dt](const vorel::runtime::AiConductEntity& entity) {
        return core.followPatrolWalk(entity.name, entity.walk != 0, dt);
    };
    std::map<std::string, const vorel::assets::CharacterObject*> objects;
    for (const auto& [name, character] : characters->characters()) objects.emplace(name, character);

    for (vorel::runtime::AiConductEntity& entity : aiConduct.entities) {
        if (entity.isPlayer != 0) {
            entity.position = player->position();
            continue;
        }
        // Elements 12 to 14 of the matrix are the position and 8 to 10 its third axis, used as the
        // facing. A character with no matrix keeps its previous values.
        const std::optional<std::array<float, 16>> world = characters->world(entity.name);
        if (world) {
            entity.position = {(*world)[12], (*world)[13], (*world)[14]};
            entity.facing = {(*world)[8], (*world)[9], (*world)[10]};
        }
        // A disabled object is neither present nor conducted, whatever its room or the director
        // says.
        if (objectState.isDisabled(entity.name)) {
            entity.present = 0;
            entity.dormant = 1;
            entity.conducted = 0;
        } else {
            if (!world) {
                entity.present = 0;
                entity.dormant = 1;
            } else if (const auto found = objects.find(entity.name); found != objects.end()) {
                // A character in a room that is not shown stays in the list but is dormant and not
                // present.
                const bool shown = roomShown(vorel::runtime::roomNumber(found->second->placement.roomName));
                entity.present = shown ? 1 : 0;
                entity.dormant = shown ? 0 : 1;
            } else {
                entity.present = 1;
                entity.dormant = 0;
            }
            // Only a control result of 2 leaves the character to the conduct. The result depends
            // on whether the director is active and whether it keeps this object active meanwhile.
            entity.conducted = vorel::runtime::characterControl(runner.director.active, false, true,
                                                                runner.director.objectActiveDuringDirector(entity.name)) == 2
                                   ? 1
                                   : 0;
        }
        // A character reeling from a hit or held in a takedown or arrest does not act.
        if (const auto hit = hitEntries.find(entity.name); hit != hitEntries.end() && hit->second.states.active()) {
            entity.conducted = 0;
        }
        // A pending request counts as much as a running takedown or arrest, so the character
        // already stops in the gap before the state changes. Like the hit check above, this can
        // only take conduct away, so both must follow the assignment of conducted.
        if (const auto held = takedownEntries.find(entity.name); held != takedownEntries.end()) {
            const CharacterTakedownEntry& entry = held->second;
            if (entry.takedown.state != vorel::runtime::kStateIdle || entry.takedown.requestPending != 0 ||
                entry.arrest.state != vorel::runtime::kStateIdle || entry.arrest.requestPending != 0) {
                entity.conducted = 0;
            }
        }
        entity.arrestable = arrestable.contains(entity.name) ? 1 : 0;
        // Walking is the default on each update; only a core order marked as a run clears it, so
        // an ended run order needs no reset.
        entity.walk = 1;
        // The core's state and combat target replace the entity's. The two optional switches
        // replace the loaded parameters only when set, and a replaced value stays after that. A
        // character unknown to the core keeps its earlier values.
        if (const vorel::runtime::AiCharacter* ai = core.character(entity.name)) {
            entity.state = ai->state;
            entity.targetName = ai->combatTarget;
            if (ai->order && ai->order->run) entity.walk = 0;
            if (ai->millAbout) entity.params.millAbout = *ai->millAbout ? 1 : 0;
            if (ai->ignorePlayer) entity.params.ignorePlayer = *ai->ignorePlayer ? 1 : 0;
        }
    }
    // The gate is twice the update counter, so update 30 gives 60.
    aiConduct.idleGate = updates * 2;
    // Tells the conduct whether a point lies in a level bound. An index past the level's bounds is
    // outside, and a bound with no switch entry is passed on as not enabled.
    aiConduct.update([this](std::uint64_t index, const std::array<float, 3>& point) {
        if (index >= level.bounds.size()) return false;
        const bool enabled = index < runner.boundSwitches.size() && runner.boundSwitches[index] != 0;
        return vorel::runtime::pointInFallArrestBound(level.bounds[index], enabled, point);
    });
    applyAiConductEvents();
}

// Drains the conduct's events, applies each to the AI core or script runner and prints a line for
// it, then brings the core's targets and facings in line with the entities. It runs after each
// conduct update and again after a hit, so the effects of a hit do not wait for the next update.
void LevelSession::applyAiConductEvents() {
    if (aiCore == nullptr) return;
    vorel::runtime::AiCore& core = aiCore->core();
    for (const vorel::runtime::AiConductEvent& event : aiConduct.takeEvents()) {
        const std::string& name = event.name;
        // Seeing a target with no free slot is reported once and then skipped. Another kind of
        // event for the same character, or a sighting that does get a target, clears the mark, so
        // the next wait is reported again.
        if (event.kind == 2 && event.targetSet == 0) {
            if (!aiSlotWaiting.insert(name).second) continue;
        } else {
            aiSlotWaiting.erase(name);
        }
        // A state already reported for the character is carried out again without a line.
        std::optional<int> key;
        // A sighting with a target shares key 2 with fight state 2, so whichever comes first
        // silences the other's line.
        if (event.kind == 2 && event.targetSet != 0) key = 2;
        if (event.kind == 12 && (event.fightState == 2 || event.fightState == 3)) key = event.fightState;
        // Going idle or entering a fight state other than 2 or 3 clears the record. Two sightings
        // in a row print once; with an idle event between them, both print.
        if (event.kind == 10 || (event.kind == 12 && !key)) aiLoggedStates.erase(name);
        // Only the line is dropped for a repeat. The core calls here match those of kinds 2 and 12
        // in the switch below, so a change to one belongs in the other.
        if (key && !aiLoggedStates[name].insert(*key).second) {
            if (event.kind == 2) {
                core.startCombat(name, event.other);
            } else {
                core.startConductState(name, event.fightState);
                core.at(name).combatTarget = event.other;
            }
            continue;
        }
        std::ostringstream text;
        switch (event.kind) {
        case 0: text << "engaged" << slotText(event); break;
        case 1: text << "released" << slotText(event); break;
        case 2:
            // Combat starts only when the sighting was given a target; otherwise the event just
            // produces its line.
            if (event.targetSet != 0) core.startCombat(name, event.other);
            text << "sees " << event.other << " at " << event.distance
                 << (event.targetSet != 0 ? ", AI state 2" : ", no free slot");
            break;
        case 3:
            core.run(vorel::runtime::AiNativeKind::AiMillAbout, {name}, {1.0f});
            text << "mill about";
            break;
        case 4:
            text << (event.sleepClip != 0 ? "sleep" : "wake") << " clip " << event.clip << " (the clip is not played)";
            break;
        case 5:
            core.startConductState(name, 15);
            text << "AI state 15 (return to spawn point)";
            break;
        case 6:
            // Writes the state number alone, whereas kind 5 goes through startConductState.
            core.at(name).state = 14;
            text << "AI state 14 (walk back)";
            break;
        case 7: text << "walks to " << (event.walkKind == 1 ? "its patrol node" : "its spawn point"); break;
        case 8: text << "can't get there"; break;
        case 9: text << "walk ended, " << (event.wait != 0 ? "AI state 15 (wait)" : "idle"); break;
        case 10:
            core.requestIdle(core.at(name));
            text << "AI state 0";
            break;
        case 11:
            runner.fireObjectEvent("playercaught", name);
            text << "PlayerCaught";
            break;
        case 12:
            core.startConductState(name, event.fightState);
            core.at(name).combatTarget = event.other;
            text << "AI state " << static_cast<int>(event.fightState) << " ("
                 << vorel::runtime::aiFightStateName(event.fightState) << ")";
            if (!event.other.empty()) text << " on " << event.other;
            break;
        case 13: text << "runs to " << event.point[0] << ' ' << event.point[1] << ' ' << event.point[2]; break;
        case 14: text << "attack press " << event.press << " on " << event.other << " (the press is not carried out)"; break;
        case 15: text << "lost " << event.other << " (the lost-target reaction is not carried out)"; break;
        case 16: text << "taunts " << event.other << " (the taunt is not carried out)"; break;
        case 17: text << "outside its AIRangeBound (the walk back is not carried out)"; break;
        case 18:
            // The ended move is queued on the core under the character's name, beside the line
            // reported here.
            core.movesEnded.push_back({name});
            text << "move ended, event AIMove";
            break;
        // An unknown kind skips the print below, so it leaves no line.
        default: continue;
        }
        std::cout << "ai conduct " << vorel::assets::printableText(name) << ": "
                  << vorel::assets::printableText(text.str()) << " at update " << updates << '\n';
    }
    // The entities have the last word on targets, even over those set by the events above. The
    // next update copies the core's target back into the entity, so a target changed by the
    // conduct would be lost without this step.
    for (vorel::runtime::AiConductEntity& entity : aiConduct.entities) {
        if (entity.isPlayer != 0) continue;
        const vorel::runtime::AiCharacter* ai = core.character(entity.name);
        if (ai == nullptr) continue;
        if (ai->combatTarget != entity.targetName) core.at(entity.name).combatTarget = entity.targetName;
        // Turning needs a request, a present character and a state that aiFightState knows, so a
        // character outside a fight is not turned.
        if (entity.faceRequested != 0 && entity.present != 0 && vorel::runtime::aiFightState(entity.state) != nullptr) {
            core.face(entity.name, entity.position, static_cast<std::uint16_t>(entity.faceAngle));
        }
    }
}

// Decides how a character with a conduct entity reacts to being hit: gathers its fight situation,
// asks aggroOnHit, and applies the answer as a sighting, a target switch or a counter. A character
// without an entity is ignored.
void LevelSession::aiAggro(const std::string& name, const vorel::runtime::CharacterHitSender& sender) {
    vorel::runtime::AiConductEntity* victim = aiConduct.find(name);
    if (victim == nullptr) return;
    const bool fromPlayer = sender.bytes[2] != 0;
    // Only the player is resolved to an entity. For a hit from anyone else this stays null, so the
    // victim can be reported and get a countdown but does not take a new target.
    vorel::runtime::AiConductEntity* aggressor = fromPlayer ? aiConduct.find(kPlayerEntity) : nullptr;
    vorel::runtime::AggroTarget target;
    target.id = victim->params.characterEnum;
    // Refreshed from the engagement records, since the entity's own flag may date from an earlier
    // update.
    victim->engagedNow = engaged.engaged.count(name) != 0 ? 1 : 0;
    target.engaged = victim->engagedNow;
    target.ignoresAggro = victim->params.ignorePlayer;
    if (const auto hit = hitEntries.find(name); hit != hitEntries.end()) target.state = hit->second.states.current;
    // The current target stands in for the last attacker; without one the flag is not set.
    if (!victim->targetName.empty()) {
        target.lastAttacker = victim->targetName;
        target.hasLastAttacker = 1;
    }
    // The distance is measured to the current target, not to whoever struck, and hasDistance tells
    // aggroOnHit whether there is one.
    if (const vorel::runtime::AiConductEntity* current = aiConduct.targetOf(*victim)) {
        target.othersAtZero = current->isPlayer;
        target.hasDistance = 1;
        target.distance = vorel::runtime::aiDistance(victim->position, current->position);
    }
    target.aggroRange = static_cast<float>(victim->params.viewDistance);
    // A countdown still running counts as fighting, so the value stored below affects how later
    // hits are judged.
    target.fighting = victim->countdown != 0 ? 1 : 0;
    vorel::runtime::AggroSender from;
    from.name = aggressor != nullptr ? aggressor->name : std::string("character");
    from.id = 0;
    from.isPlayer = fromPlayer ? 1 : 0;
    const vorel::runtime::AggroChange change = vorel::runtime::aggroOnHit(target, from);
    // No reaction at all means no line, no countdown and no events.
    if (change.aggressive == 0 && change.outOfRange == 0 && change.react == 0) return;
    std::cout << "character " << vorel::assets::printableText(name) << ": aggro on "
              << vorel::assets::printableText(from.name)
              << (change.aggressive != 0 ? " (sighting" : change.outOfRange != 0 ? " (target switch" : " (counter")
              << ") at update " << updates << '\n';
    // Set before the sighting or switch below, and also when there is no aggressor entity.
    if (change.react != 0) victim->countdown = change.code;
    if (aggressor != nullptr) {
        // A sighting takes precedence when both flags are set, in the same order as the printed
        // reason.
        if (change.aggressive != 0) {
            aiConduct.sighted(*victim, *aggressor, vorel::runtime::aiDistance(victim->position, aggressor->position),
                              false);
        } else if (change.outOfRange != 0) {
            vorel::runtime::aiAttackTarget(aiConduct, *victim, *aggressor);
        }
        applyAiConductEvents();
    }
}

// The hit reaction worked out from the attack records alone, with no conduct entity, distance or
// earlier target. A character missing from those records counts as not being a bad guy.
void LevelSession::characterAggro(const std::string& name, const vorel::runtime::CharacterHitSender& sender) {
    const auto record = std::find_if(attackCharacters.begin(), attackCharacters.end(),
                                     [&](const AttackCharacter& c) { return c.name == name; });
    vorel::runtime::AggroTarget target;
    target.othersAtZero = record != attackCharacters.end() && record->badGuy ? 1 : 0;
    vorel::runtime::AggroSender from;
    from.isPlayer = sender.bytes[2];
    from.name = from.isPlayer != 0 ? "player" : "character";
    const vorel::runtime::AggroChange change = vorel::runtime::aggroOnHit(target, from);
    // An aggressive answer engages the character on the side given by its bad-guy flag. This comes
    // before the early return, which only decides whether a line is printed.
    if (change.aggressive != 0) engaged.engage(name, target.othersAtZero != 0);
    if (change.aggressive == 0 && change.outOfRange == 0 && change.react == 0) return;
    std::cout << "character " << vorel::assets::printableText(name) << ": aggro on "
              << vorel::assets::printableText(from.name)
              << (change.aggressive != 0 ? " (pursuit call" : " (target switch")
              << ", the call is not carried out) at update " << updates << '\n';
}

}  // namespace game_level
