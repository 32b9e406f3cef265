// Characters in a takedown moved through the air: thrown flights, falls off ledges, and the
// landings that end in a fall arrest.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"

#include <cmath>
#include <iostream>

namespace game_level {

// Moves characters through the air while their takedown state has a nonzero mover. airStates keeps
// the ground and throw state of each character between updates; enterTakedownAir prepares such a
// record when one exists and the state's mover is 2. moveTakedownCharacter reads the world matrix,
// runs either the thrown flight or the ordinary move against the collision, and writes the new
// position back. It returns false when it left the character where it was.
void LevelSession::enterTakedownAir(const std::string& name, std::uint16_t state) {
    const auto air = airStates.find(name);
    if (vorel::runtime::takedownMover(state) == 2 && air != airStates.end()) {
        vorel::runtime::takedownEnterAir(air->second, false);
    }
}

bool LevelSession::moveTakedownCharacter(const std::string& name, std::uint16_t state, bool clipFinished, float dt) {
    const int mover = vorel::runtime::takedownMover(state);
    if (mover == 0 || !characters) return false;
    const std::optional<std::array<float, 16>> world = characters->world(name);
    if (!world) return false;
    vorel::runtime::CharacterAir& air = airStates.try_emplace(name).first->second;
    std::array<float, 3> position{(*world)[12], (*world)[13], (*world)[14]};
    float dirX = (*world)[8];
    float dirZ = (*world)[10];
    const float length = std::sqrt(dirX * dirX + dirZ * dirZ);
    // The forward axis is flattened to the ground and scaled to length 1: (3, 4) becomes (0.6,
    // 0.8). A vertical axis has no ground direction, so +z stands in and the division by zero is
    // avoided.
    if (length == 0) {
        dirX = 0;
        dirZ = 1;
    } else {
        dirX /= length;
        dirZ /= length;
    }
    if (const auto clip = characters->currentClip(name); clip && clip->first != nullptr) {
        const float frames = static_cast<float>(clip->first->frames);
        if (frames > 0) vorel::runtime::sampleFallAllowed(air, *clip->first, clip->second / frames);
    }
    // Read before the move, which can change onGround; the fall message below needs the old value.
    const bool wasOnGround = air.onGround != 0;
    vorel::runtime::CharacterMoveFlags flags;
    if (air.thrown != 0) {
        flags = vorel::runtime::thrownFlight(air, position, dirX, dirZ, collision, dt);
        if (air.thrown == 0) {
            characters->pauseClip(name, false);
            std::cout << "character " << vorel::assets::printableText(name) << ": thrown fall ended at update "
                      << updates << '\n';
        }
    } else {
        // A finished clip ends the movement except with mover 2, which goes on falling under
        // gravity. A throw in progress does not reach this test.
        if (clipFinished && mover != 2) return false;
        vorel::runtime::CharacterMove move;
        move.gravity = mover == 2 ? 1 : 0;
        flags = vorel::runtime::moveCharacter(air, position, dirX, dirZ, move, collision, dt);
    }
    // Tested with the height after the move. The clip paused here resumes above, once the flight
    // clears thrown.
    if (vorel::runtime::startThrownFall(air, position[1])) {
        characters->pauseClip(name, true);
        std::cout << "character " << vorel::assets::printableText(name) << ": thrown fall started at update " << updates
                  << '\n';
    }
    if (flags.falling != 0 && wasOnGround) {
        std::cout << "character " << vorel::assets::printableText(name)
                  << ": fall state 5 asked by the fall event is not carried out at update " << updates << '\n';
    }
    if (flags.landed != 0 && vorel::runtime::fallArrestHitOnLanding(engaged.mark(name) == 2, state)) {
        CharacterTakedownEntry& entry = takedownEntries[name];
        entry.takedown.requested = 310;
        entry.takedown.requestPending = 1;
        std::cout << "character " << vorel::assets::printableText(name)
                  << ": lands auto arrested, state 310 requested at update " << updates << '\n';
    }
    engaged.setOnGround(name, air.onGround != 0);
    // Only the translation changes; the rotation stays as it was.
    std::array<float, 16> moved = *world;
    moved[12] = position[0];
    moved[13] = position[1];
    moved[14] = position[2];
    characters->place(name, moved);
    return true;
}

}  // namespace game_level
