// Characters that fall into a "FallArrest" bound are arrested where they land: the engaged
// table is kept up with who moves and who is gone, then asked who fell in.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"

#include <algorithm>
#include <iostream>

namespace game_level {

// The table is brought up to date before it is queried, so a character disabled since the last
// update is released ahead of this update's test.
void LevelSession::updateFallArrest() {
    if (!characters) return;
    for (const AttackCharacter& record : attackCharacters) {
        if (objectState.isDisabled(record.name)) {
            // Being disabled is checked first, so a disabled character is released even if it also
            // moved in the last update. Without an AI core nobody is newly engaged here, but
            // releases still happen.
            engaged.release(record.name, record.badGuy, record.boss, false);
        } else if (aiCore != nullptr && aiCore->core().movedLastUpdate(record.name)) {
            engaged.engage(record.name, record.badGuy);
        }
    }
    // Answers the table's questions about a character by name. One without a world matrix yields
    // no facts; for the rest, ground contact and mark are fixed values and the position is the
    // matrix's translation, elements 12 to 14.
    const auto facts = [this](const std::string& name) -> std::optional<vorel::runtime::FallArrestCharacter> {
        const std::optional<std::array<float, 16>> world = characters->world(name);
        if (!world) return std::nullopt;
        vorel::runtime::FallArrestCharacter character;
        character.eligible = objectState.isDisabled(name) ? 0 : 1;
        character.onGround = 1;
        character.mark = 0;
        character.position = {(*world)[12], (*world)[13], (*world)[14]};
        return character;
    };
    const std::vector<vorel::runtime::FallArrestHit> hits =
        engaged.fallArrestUpdate(level, fallArrestBounds, runner.boundSwitches, facts);
    for (const vorel::runtime::FallArrestHit& hit : hits) {
        // The index is checked so that an unknown bound is logged with an empty name instead of
        // reading outside the list.
        const std::string bound = hit.bound < level.bounds.size() ? level.bounds[hit.bound].name : std::string();
        std::cout << "character " << vorel::assets::printableText(hit.name) << ": falls into fall arrest bound "
                  << vorel::assets::printableText(bound) << ", auto arrested at update " << updates << '\n';
        const auto record = std::find_if(attackCharacters.begin(), attackCharacters.end(),
                                         [&](const AttackCharacter& c) { return c.name == hit.name; });
        const std::optional<std::array<float, 16>> world = characters->world(hit.name);
        // The arrest has been logged by this point; a missing record, a missing matrix or sound 0
        // just leaves it silent.
        if (record == attackCharacters.end() || !world || record->fallArrestSound == 0) continue;
        vorel::runtime::SoundCall call;
        call.sound = record->fallArrestSound;
        call.position = {(*world)[12], (*world)[13], (*world)[14]};
        playSoundCall(call);
    }
}

}  // namespace game_level
