// What a destroyed prop leaves behind: its sound, its explosion particle, its brick burst and
// the super bricks in it. Wobbly props, vehicles and script messages all end here.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "game/session/debris_super.hpp"
#include "runtime/props/prop_destroy_effects.hpp"

#include <iostream>
#include <mutex>

namespace game_level {

// Turns a destroyed prop into particles, bricks and super bricks, and plays prop sounds.
// propDestroyedEffects starts the particle at the prop's transformed centre, then makes the brick
// burst with the block from destroyedSuperBlock, and prints one line on the result.
// contactSuperBlock fills a block for a boarding vehicle from a bare value. Both kinds of block
// pass through prepareSuperBlock and exist only while the effects are loaded.
void LevelSession::playPropSound(std::uint16_t sound, const std::array<float, 3>& position) {
    if (sound == 0) return;
    // Logged ahead of the device check, so a run without audio still records the sound and its
    // update.
    soundLog.emplace_back(updates, sound);
    if (!audio || audio->device == 0 || !audio->sounds) return;
    const std::lock_guard<std::mutex> lock(audio->mutex);
    const vorel::audio::Vec3 at = position;
    audio->sounds->play(sound, &at, 0);
}

std::optional<vorel::runtime::DebrisSuperBlock> LevelSession::destroyedSuperBlock(
    const std::optional<vorel::runtime::DebrisSuperBlock>& block, const std::array<float, 16>& matrix) {
    if (!effects.loaded) return std::nullopt;
    // "enablesuperbricks" off holds back the super bricks of props; never set leaves them on.
    const bool enabled = !runner.progress.superBricksEnabledSet || runner.progress.superBricksEnabled;
    return game_debris_super::prepareSuperBlock(effects.debris, block, matrix, enabled);
}

// Gives no block when the row lies past the boarding vehicles.
std::optional<vorel::runtime::DebrisSuperBlock> LevelSession::contactSuperBlock(std::size_t row, int value) {
    if (!effects.loaded || row >= boardingVehicles.size()) return std::nullopt;
    vorel::runtime::DebrisSuperBlock block;
    block.kind = vorel::runtime::kSuperDebrisKind;
    // The count is one byte, so the value must stay within 0 to 255; 300 would become 44.
    block.count = static_cast<std::uint8_t>(value);
    block.pieces = 6;
    block.spread = 1.0f;
    block.local = 0;
    block.direction = 999;
    // The fixed true means the script's super brick switch, which destroyedSuperBlock obeys, has
    // no say here.
    return game_debris_super::prepareSuperBlock(effects.debris, block, boardingVehicles[row].matrix, true);
}

void LevelSession::propDestroyedEffects(const vorel::runtime::SmashedProp& prop) {
    const vorel::runtime::SmashBox& bounds = prop.prop.bounds;
    const std::array<float, 16>& matrix = prop.prop.matrix;
    const vorel::runtime::PropDestroyEffects& effectsOf = prop.destroyEffects;
    const vorel::runtime::DebrisVector centre = vorel::runtime::propEffectCentre(bounds.centre, matrix);
    const std::int32_t particle = effectsOf.explosionParticle;
    // Testing for a positive number before the cast keeps a negative one from turning into a huge
    // index. Number 0 starts nothing, and one past the definitions is skipped.
    if (particles && particle > 0 && static_cast<std::size_t>(particle) < particles->system->definitions.size()) {
        vorel::runtime::ParticleStart start;
        start.position = centre;
        particles->system->start(static_cast<std::uint32_t>(particle), start);
    }
    std::int32_t bricks = 0;
    std::optional<std::pair<int, std::uint8_t>> superPieces;  // pieces that took a super object, value
    if (effectsOf.spawnDebris && effects.loaded) {
        const std::optional<vorel::runtime::DebrisSuperBlock> block = destroyedSuperBlock(effectsOf.super, matrix);
        const vorel::runtime::DebrisVector position =
            vorel::runtime::propDebrisPosition(bounds.centre, bounds.halfExtents, matrix);
        const vorel::runtime::DebrisBurst burst = vorel::runtime::propDebrisBurst(effectsOf, position, block);
        const vorel::runtime::DebrisLineQuery line = debrisLineStandIn();
        const int taken = effects.debris.burst(burst, line, line);
        // This is the amount the burst asked for, while taken counts the pieces that took a super
        // object. Bricks stays 0 when no burst is made.
        bricks = burst.amount;
        if (block) superPieces.emplace(taken, block->count);
    }
    std::cout << "prop " << vorel::assets::printableText(prop.name) << ": explosion particle " << particle << ", "
              << bricks << " bricks";
    if (superPieces) {
        // Without the cast the one-byte value would print as a character, 65 as "A".
        std::cout << ", " << superPieces->first << " super bricks of value " << static_cast<int>(superPieces->second);
    }
    std::cout << " (no screen shake, flash light, sound or respawn made)\n";
}

}  // namespace game_level
