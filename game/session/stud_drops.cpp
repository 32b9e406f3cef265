// Dropped studs and debris pickups: the studs objects scatter, run to the player and bank into
// the level's stud total, and the debris and super-debris pieces the player collects.
#include "game/session/stud_drops.hpp"

#include "game/session/level_session.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace game_stud_drops {

// Starts from an empty field, so studs left from an earlier load are gone. The generator and the
// ring are borrowed by pointer and must outlive their use here. Until this has run, the other
// methods do nothing.
void LevelStudDrops::load(vorel::runtime::GameRandom& random, vorel::runtime::DebrisPlaneRing& ring) {
    drops = vorel::runtime::StudDropField{};
    drops.random = &random;
    drops.ring = &ring;
    loaded = true;
}

std::optional<std::uint8_t> LevelStudDrops::drop(const std::optional<vorel::runtime::StudDropRequest>& request,
                                                  const vorel::runtime::DebrisLineQuery& ground,
                                                  const vorel::runtime::DebrisLineQuery& wall) {
    if (!request || !loaded) return std::nullopt;
    // The queries are passed on wall first, the reverse of this method's own parameter order. Both
    // have the same type, so the compiler would not notice a swap.
    return drops.drop(*request, wall, ground);
}

std::vector<vorel::runtime::SoundCall> LevelStudDrops::update(float dt, const std::array<float, 3>& point,
                                                              const std::optional<std::array<float, 3>>& target,
                                                              vorel::runtime::StudField& studs) {
    std::vector<vorel::runtime::SoundCall> calls;
    if (!loaded) return calls;
    // The range expression is evaluated once, so the field advances a single step however many
    // sounds come out. The sounds are only converted here; playing them is left to the caller.
    for (const vorel::runtime::StudDropSound& sound : drops.update(dt, point, target, studs).sounds) {
        vorel::runtime::SoundCall call;
        call.sound = static_cast<std::uint16_t>(sound.sound);
        call.position = sound.position;
        calls.push_back(call);
    }
    return calls;
}

void LevelStudDrops::appendSprites(std::vector<vorel::render::StudSprite>& sprites) const {
    if (!loaded) return;
    for (std::size_t i = 0; i < drops.studs.size(); ++i) {
        // The kind is checked before it indexes the tint table below. The drawn test takes the
        // stud's index, so the loop counts instead of walking the studs directly.
        const vorel::runtime::DroppedStud& stud = drops.studs[i];
        // Kind 4 is the special item, which is not a stud sprite.
        if (stud.kind >= vorel::runtime::kStudTint.size() || !drops.drawn(i)) continue;
        sprites.push_back({stud.position[0], stud.position[1], stud.position[2], vorel::runtime::kStudTint[stud.kind]});
    }
}

}  // namespace game_stud_drops

namespace game_level {
namespace {

// The super-brick counter's place on the top screen, and how far in front of the camera the
// super bricks fly to it.
constexpr float kSuperBrickCounterX = 186.0f;
constexpr float kSuperBrickCounterY = 21.0f;
constexpr float kSuperBrickCounterDepth = 5.5f;

// Scales a column of the matrix to `length`; a zero-length column stays zero.
void scaleAxis(std::array<float, 16>& matrix, int column, float length) {
    // Each column takes four floats, so column 2 starts at element 8. Only its first three are
    // scaled.
    float* axis = &matrix[static_cast<std::size_t>(column) * 4];
    const float now = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (now == 0) return;
    // Dividing by the present length makes the result absolute, so repeated calls do not compound.
    // A column (0, 3, 4) has length 5; scaled to 2 it is multiplied by 0.4 and becomes (0, 1.2,
    // 1.6).
    for (int k = 0; k < 3; ++k) axis[k] *= length / now;
}

}  // namespace

// The particles' generator drives the fall-apart pieces and the dropped studs.
void LevelSession::loadEffects() {
    loadFallApart();
    // The particles must already exist here, and the stud field keeps a pointer to their
    // generator.
    studDrops.load(particles->random, debrisPlanes);
    loadSuperBricks();
    loadStudPasses();
}

std::optional<std::uint8_t> LevelSession::dropStuds(const std::optional<vorel::runtime::StudDropRequest>& request) {
    const vorel::runtime::DebrisLineQuery line = debrisLineStandIn();
    // One line query serves as both ground and wall.
    return studDrops.drop(request, line, line);
}

std::vector<vorel::runtime::SoundCall> LevelSession::updateStudDrops(float dt, const std::array<float, 3>& point) {
    // The stud field supplies the target and is also passed whole, so the update can change it.
    return studDrops.update(dt, point, studs.target, studs);
}

std::vector<vorel::runtime::SoundCall> LevelSession::updateDebrisPickup(float dt, const std::array<float, 3>& point) {
    std::vector<vorel::runtime::SoundCall> calls;
    // The player gives the target and the camera rig the view used below; without either, or
    // before the effects are loaded, no piece moves this update.
    if (!effects.loaded || !player || !cameraRig) return calls;
    vorel::runtime::DebrisPickupInput input;
    input.dt = dt;
    input.player = point;
    input.busy = playerSeated();
    // jointWorld answers the rig's own matrix when it has no chest joint: the player's position.
    const std::array<float, 16> chest = player->jointWorld("chest");
    input.target = {chest[12], chest[13], chest[14]};
    input.hasTarget = true;
    const FrameCamera camera = frameCamera();  // stores the drawn eye
    // Unprojected again each update, so the flight's end point follows the camera as it moves and
    // turns.
    input.bank = vorel::runtime::unprojectTopScreen(kSuperBrickCounterX, kSuperBrickCounterY, kSuperBrickCounterDepth,
                                                   camera.eye, camera.yaw, camera.pitch, camera.fov);
    input.hasBank = true;
    input.superColour = game_debris_super::packedTint(superBricks.tint);
    // The step works on the records and reports the rest as lists, which are carried out below:
    // placements, freed records, sounds, points and banked bricks.
    const vorel::runtime::DebrisPickupStep step = vorel::runtime::updateDebrisPickup(
        effects.debris.records, effects.debris.records.size(), input, superBrickCount);
    for (const vorel::runtime::DebrisPlaced& placed : step.placed) {
        if (placed.record >= effects.debris.records.size()) continue;
        vorel::runtime::DebrisObject* object = effects.debris.objectOf(effects.debris.records[placed.record]);
        if (object == nullptr) continue;
        // Sets the length of the three axes while keeping their directions, so a piece retains its
        // rotation.
        for (int column = 0; column < 3; ++column) scaleAxis(object->matrix, column, placed.scale);
        object->matrix[12] = placed.position[0];
        object->matrix[13] = placed.position[1];
        object->matrix[14] = placed.position[2];
        object->colour = placed.colour;
        object->alpha = placed.alpha;
    }
    // Freed only after the placements, which still look up their objects through these records.
    for (const std::uint32_t record : step.freed) effects.debris.freeRecord(record);
    for (const vorel::runtime::DebrisPickupSound& sound : step.sounds) {
        vorel::runtime::SoundCall call;
        call.sound = sound.sound;
        call.position = sound.position;
        calls.push_back(call);
    }
    // The sum is capped at the limit, so points beyond it are lost.
    if (step.points != 0) studs.total = std::min(studs.total + step.points, vorel::runtime::kStudTotalLimit);
    if (hud) {
        // Called once for each super piece collected in this step.
        for (std::uint32_t i = 0; i < step.collectedSuper; ++i) hud->superBricks.show();
    }
    for (const vorel::runtime::DebrisBanked& banked : step.banked) {
        if (hud) hud->superBricks.banked(banked.total);
        const auto sound = static_cast<std::uint16_t>(banked.counterKind);
        // Logged even when no device is open, so the log does not depend on audio output.
        soundLog.emplace_back(updates, sound);
        if (audio && audio->device != 0 && audio->sounds) {
            const std::lock_guard<std::mutex> lock(audio->mutex);
            // Played directly, without a position and with owner 0, and not added to the returned
            // calls.
            audio->sounds->play(sound, nullptr, 0);
        }
        // The value is read as a signed byte, so 0xFF prints as -1. The outer cast to int makes
        // the stream print a number instead of a character.
        std::cout << "super debris brick banked: value " << static_cast<int>(static_cast<std::int8_t>(banked.value))
                  << ", count " << banked.total << " at update " << updates << '\n';
    }
    return calls;
}

}  // namespace game_level
