// Characters the AI released into a flight come down where ground is found under them.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"

#include <iostream>

namespace game_level {

void LevelSession::landReleasedFlights(float dt) {
    if (!characters || aiCore == nullptr) return;
    vorel::runtime::AiCore& core = aiCore->core();
    for (const auto& [name, object] : characters->characters()) {
        const vorel::runtime::AiCharacter* ai = core.character(name);
        // A flight that has not moved yet stands where it began: no ground to look for.
        if (ai == nullptr || !ai->jump || !ai->jump->released || ai->jump->travelled <= 0 || !ai->position) continue;
        const std::array<float, 3> at = *ai->position;
        vorel::runtime::GroundProbe probe;
        probe.position = at;
        probe.dirX = 0;
        probe.dirZ = 1;
        probe.moveLength = 0;
        probe.dt = dt;
        probe.minDrop = 0;
        probe.fixedDrop = 0.4f;
        probe.useFixedDrop = true;
        const std::optional<float> height = vorel::runtime::groundHeight(collision, probe, vorel::runtime::kPlayerGroundBox);
        if (!height) continue;
        core.land(name, *height);
        if (std::optional<std::array<float, 16>> world = characters->world(name)) {
            (*world)[13] = *height;
            characters->place(name, *world);
        }
        std::cout << "character " << vorel::assets::printableText(name) << ": released flight landed at " << at[0]
                  << ' ' << *height << ' ' << at[2] << " at update " << updates << '\n';
    }
}

}  // namespace game_level
