// Takedowns of level characters after the player's fight moves: the takedown tables, the
// fight-start and script-event hooks, and the takedown states stepped once per update with
// their clips, log lines and events.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "assets/table.hpp"
#include "render/character.hpp"

#include <iostream>

namespace game_level {

namespace {

// Carries level characters through the takedowns that follow the player's fight moves. A fight
// start arrives through fightStartHook, characterTakedownStart turns it into a request on the
// character's entry in takedownEntries, and updateCharacterTakedowns steps that entry, moving the
// figure, starting clips and firing script events. The entry also holds the arrest state, which
// has precedence, and the health comes from hitEntries, so a character missing there is not
// stepped. loadCharacterTakedowns has to run first, since it installs the hooks and reads the
// tables.
const char* takedownStateName(std::uint16_t state) {
    switch (state) {
    case 1: return "IDLE";
    case 227: return "MELEE PUTDOWN";
    case 309: return "PUTDOWN STUN";
    case 311: return "AUTO ARRESTED";
    case 313: return "GENERIC GETUP";
    case 314: return "AVOID ARREST";
    default: return "takedown state";
    }
}

// The level's names are lower-cased here but the argument is not, so a caller has to pass a
// lower-case name: asking for "Guard" gives null even when the level has such an object. Among
// duplicates the first in level order wins.
const vorel::assets::LevelObject* levelObjectNamed(const vorel::assets::Level& level, const std::string& name) {
    for (const vorel::assets::LevelObject& object : level.objects) {
        if (vorel::assets::lowerAscii(object.name) == name) return &object;
    }
    return nullptr;
}

}  // namespace

void LevelSession::loadCharacterTakedowns(vorel::assets::VaskArchive& files) {
    // Entries are keyed by character name, so leftovers would pass their states on to a character
    // of the same name after the next load.
    takedownEntries.clear();
    airStates.clear();
    arrestable = {};
    if (const auto combat = files.parseIfPresent("tables/tablescombat.bxls", vorel::assets::parseTable)) {
        takedownTables = vorel::runtime::takedownTables(*combat);
    }
    fightStartHook = [this](const CharacterFightStart& start) {
        std::cout << "attack: fight move " << start.move << " on character " << vorel::assets::printableText(start.name)
                  << " (state " << start.state << ") at update " << updates << '\n';
        characterTakedownStart(start);
    };
    // A hook that is already set stays in place; the default one logs the event and hands it to
    // the script runner.
    if (!characterEventHook) {
        characterEventHook = [this](const std::string& event, const std::string& name) {
            std::cout << "character " << vorel::assets::printableText(name) << ": event "
                      << vorel::assets::printableText(event) << " at update " << updates << '\n';
            // The runner gets the event lower-cased, so "CharacterArrestable" arrives as
            // "characterarrestable".
            runner.fireObjectEvent(vorel::assets::lowerAscii(event), name);
        };
    }
    std::cout << "takedown: " << takedownTables.timingRows.size() << " takedown moves, "
              << takedownTables.timerRows.size() << " timing rows\n";
}

void LevelSession::characterTakedownStart(const CharacterFightStart& start) {
    if (!characters || start.state != vorel::runtime::kStateThrown) {
        std::cout << "character " << vorel::assets::printableText(start.name) << ": state " << start.state
                  << " (this fight state has no takedown)\n";
        return;
    }
    const vorel::assets::LevelObject* object = levelObjectNamed(level, start.name);
    const vorel::assets::Level* classLevel = object ? classLookup(object->className) : nullptr;
    // A character needs both a known class and a place in the world; otherwise no entry is made
    // and the fight move has no takedown.
    if (classLevel == nullptr || !characters->world(start.name)) return;
    // This has to come before the lookup below, because at() throws when the name has no entry.
    addArrestEntries(start.name, *object, *classLevel);
    CharacterTakedownEntry& entry = takedownEntries.at(start.name);
    entry.takedown.startFightMove(start.move);
    // updateCharacterTakedowns compares this stamp with the running update to put off the first
    // step.
    entry.takedownRequestUpdate = updates;
}

void LevelSession::updateCharacterTakedowns(float dt) {
    if (!characters || !player) return;
    // The takedowns draw from the particles' random sequence, so a change in how many numbers are
    // drawn here also shifts what the particles get.
    const std::function<std::uint32_t()> random = [this] { return particles->random.next(); };
    for (auto& [name, entry] : takedownEntries) {
        vorel::runtime::CharacterTakedownStates& takedown = entry.takedown;
        const bool idle = takedown.state == vorel::runtime::kStateIdle;
        const bool arrestIdle = entry.arrest.state == vorel::runtime::kStateIdle;
        // An arrest in progress keeps the takedown from stepping, and so does an idle takedown
        // with no request. The next line gives way to an arrest that is requested but not yet
        // begun.
        if (!arrestIdle || (idle && takedown.requestPending == 0)) continue;
        if (entry.arrest.requestPending != 0) continue;
        // A fight move started in this very update is stepped from the next one.
        if (takedown.requestPending != 0 && takedown.requested == vorel::runtime::kStateThrown &&
            entry.takedownRequestUpdate == updates) {
            continue;
        }
        const auto hit = hitEntries.find(name);
        if (hit == hitEntries.end()) continue;
        vorel::runtime::CharacterHitTarget& target = hit->second.target;
        vorel::runtime::TakedownCharacter& character = entry.character;
        character.putDownHeld = engaged.mark(name) == 2 ? 1 : 0;
        character.removed = target.defeated != 0 || objectState.disabled.count(name) != 0 ? 1 : 0;
        character.noArrest = enabledObjectTrigger("characteravoidarrest", name) ? 1 : 0;

        // The move uses the state left by the previous update, since takedown.update has not run
        // yet. A character without a clip answer counts as finished.
        moveTakedownCharacter(name, takedown.state, characters->clipFinished(name).value_or(true), dt);
        // State and arrest health are copied before the step because takedown.update changes them
        // in place, and the comparisons below need the old values.
        const std::uint16_t before = takedown.state;
        const std::uint8_t arrestHealthBefore = target.arrestHealth;
        const bool finished = characters->clipFinished(name).value_or(true);
        const vorel::runtime::TakedownStep step =
            takedown.update(character, target, takedownTables, arrestable, name, finished, dt, random);
        // The hold is set on each step, so it is released in the same update in which the takedown
        // returns to idle.
        characters->holdIdle(name, takedown.state != vorel::runtime::kStateIdle);
        if (step.leftArrestableList != 0) {
            std::cout << "character " << vorel::assets::printableText(name) << ": not arrestable any more at update "
                      << updates << '\n';
        }
        if (step.knockedOutEnded != 0 && characterEventHook) characterEventHook("CharacterAvoidArrest", name);
        if (takedown.state != before) {
            enterTakedownAir(name, takedown.state);
            std::cout << "character " << vorel::assets::printableText(name) << ": state " << takedown.state << ' '
                      << takedownStateName(takedown.state);
            if (takedown.state == vorel::runtime::kStatePutDownHeld) std::cout << " (no way out of it is carried out)";
            std::cout << " at update " << updates << '\n';
        }
        if (step.clipValid != 0 && player->carryAnimations) {
            characters->startStateClip(name, player->carryAnimations->name(step.clip));
        }
        if (target.arrestHealth != arrestHealthBefore) {
            std::cout << "character " << vorel::assets::printableText(name) << ": arrest health "
                      << static_cast<int>(arrestHealthBefore) << " -> "
                      << static_cast<int>(target.arrestHealth) << ", timer " << character.timer << '\n';
        }
        if (step.becameArrestable != 0) {
            std::cout << "character " << vorel::assets::printableText(name) << ": arrestable (" << arrestable.size()
                      << " listed"
                      << (step.arrestableListFull != 0 ? ", list full" : "") << ") at update " << updates << '\n';
            // The event fires even when the arrestable list was full; that shows up only in the
            // log.
            if (characterEventHook) characterEventHook("CharacterArrestable", name);
        }
    }
}

std::optional<std::uint8_t> LevelSession::characterTakedownTargetMode(const std::string& name) const {
    const auto found = takedownEntries.find(name);
    if (found == takedownEntries.end() || found->second.takedown.state == vorel::runtime::kStateIdle) {
        return std::nullopt;
    }
    // Just the low three bits of the mode are handed out, so a mode of 13 gives 5. An idle or
    // unknown character gives no value instead of 0.
    return static_cast<std::uint8_t>(found->second.character.mode & 7u);
}

// Both arguments must already be lower-case, as only the level's side is converted.
bool LevelSession::enabledObjectTrigger(const std::string& event, const std::string& object) const {
    // Triggers and their states are matched by index, so the shorter list bounds the loop.
    const std::size_t count = std::min(level.triggers.size(), runner.triggerStates.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (runner.triggerStates[i].enabled == 0) continue;
        const vorel::assets::LevelTrigger& trigger = level.triggers[i];
        if (vorel::assets::lowerAscii(trigger.event) == event && vorel::assets::lowerAscii(trigger.objectName) == object) {
            return true;
        }
    }
    return false;
}

}  // namespace game_level
