// A level character who gets out of a vehicle (after a crash, for a script, or for a scripted
// run's "left-vehicle" step) becomes a target the player may arrest: it gets the hit and
// takedown entries an arrest needs and is registered with the crash-arrest targets.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"

#include <iostream>
#include <stdexcept>

namespace game_level {

bool LevelSession::characterLeftVehicle(const vorel::runtime::CharacterLeftVehicle& left) {
    const std::string name = vorel::assets::lowerAscii(left.character);
    const vorel::assets::LevelObject* object = nullptr;
    for (const vorel::assets::LevelObject& candidate : level.objects) {
        if (vorel::assets::lowerAscii(candidate.name) == name) {
            object = &candidate;
            break;
        }
    }
    const vorel::assets::Level* classLevel = object != nullptr ? classLookup(object->className) : nullptr;
    if (classLevel == nullptr || !characters || !characters->world(name)) return false;
    addArrestEntries(name, *object, *classLevel);
    const std::string vehicle = vorel::assets::lowerAscii(left.vehicle);
    crashArrestTargets.characterLeft({name, vehicle, left.position});
    std::cout << "arrest: character " << vorel::assets::printableText(name) << " left vehicle "
              << vorel::assets::printableText(vehicle) << ", arrestable at update " << updates << '\n';
    return true;
}

void LevelSession::addArrestEntries(const std::string& name, const vorel::assets::LevelObject& object,
                                    const vorel::assets::Level& classLevel) {
    if (hitEntries.count(name) == 0) {
        hitEntries.emplace(name, CharacterHitEntry{vorel::runtime::characterHitTargetOf(object, classLevel), {}});
    }
    if (takedownEntries.count(name) == 0) {
        CharacterTakedownEntry entry;
        const auto [stun, arrestableRow] = vorel::runtime::takedownTimingOf(object, classLevel);
        entry.character.stunRow = stun;
        entry.character.arrestableRow = arrestableRow;
        takedownEntries.emplace(name, entry);
    }
}

// A scripted step naming no level character is a bad step, which ends the run; an exit in play
// by such a character only registers nothing.
void LevelSession::applyScriptVehicleExits(std::uint32_t n) {
    std::uint64_t start = 0;
    for (const game_options::ScriptStep& step : scriptSteps) {
        const bool exit = !step.character.empty() && start == n;
        if (exit) {
            const std::string name = vorel::assets::lowerAscii(step.character);
            objectState.disabled.erase(name);
            objectState.hidden.erase(name);
            vorel::runtime::CharacterLeftVehicle left{step.character, step.vehicle, {}};
            if (characters) {
                if (const std::optional<std::array<float, 16>> world = characters->world(name)) {
                    left.position = {(*world)[12], (*world)[13], (*world)[14]};
                }
            }
            if (!characterLeftVehicle(left)) {
                throw std::runtime_error("left-vehicle: no level character named " + step.character);
            }
        }
        start += step.count;
        if (start > n) break;
    }
}

}  // namespace game_level
