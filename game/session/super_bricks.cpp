// Super bricks: loaded with the level's placements, collected near the player, flown to the
// counter under the top screen's centre, banked with their sound, the HUD and a save request,
// and drawn spinning in the tint cycle.
#include "game/session/super_bricks.hpp"

#include "game/session/level_session.hpp"
#include "runtime/props/studs.hpp"

#include <iostream>
#include <sstream>

namespace game_super_bricks {

// Entry i of placementIndices and idleMatrices belongs to brick i of the field, and apply() relies
// on that, so the three lists must grow together. Each call appends to the two lists and clears
// neither.
void LevelSuperBricks::load(const std::vector<vorel::assets::SuperBrickObject>& bricks,
                            const std::vector<vorel::assets::Placement>& placements) {
    for (const vorel::assets::SuperBrickObject& brick : bricks) {
        field.add(brick.name, brick.position, brick.value);
        std::int64_t found = -1;
        for (std::size_t i = 0; i < placements.size(); ++i) {
            // The search runs on after a match: with the same name at placements 3 and 7, found
            // ends as 7. Without a match it stays -1, which apply() skips.
            if (placements[i].name == brick.name) found = static_cast<std::int64_t>(i);
        }
        placementIndices.push_back(found);
        // A matrix at tick 0 gives the flying case of apply() something to read even if the brick
        // was never drawn waiting.
        idleMatrices.push_back(vorel::runtime::superBrickMatrix(brick.position, 0));
    }
}

SuperBrickUpdate LevelSuperBricks::update(float dt, const std::array<float, 3>& player, const IsDisabled& isDisabled,
                                          const std::optional<std::array<float, 3>>& target) {
    tint.update(dt);
    vorel::runtime::SuperBrickStep step;
    for (std::size_t i = 0; i < field.bricks.size(); ++i) {
        // A disabled brick gets no step at all, so it can't be collected, and one disabled in
        // mid-flight makes no progress until it is enabled again.
        if (isDisabled(field.bricks[i].name)) continue;
        field.updateOne(i, dt, player, false, target, step);
    }
    // One step gathers the events of all bricks. Pick-ups are only counted, while each banked
    // brick adds one entry to both totals and sounds, so those two lists run in parallel and
    // result.banked equals their length.
    SuperBrickUpdate result;
    result.collected = static_cast<std::int32_t>(step.collected.size());
    for (const vorel::runtime::SuperBrickBanked& banked : step.banked) {
        result.totals.push_back(banked.total);
        result.sounds.push_back(banked.counterKind);
        ++result.banked;
    }
    return result;
}

void LevelSuperBricks::apply(vorel::render::Scene& scene, const std::vector<std::uint64_t>& placementInstances,
                             const IsDisabled& isDisabled, unsigned ticks) {
    for (std::size_t i = 0; i < field.bricks.size() && i < placementIndices.size(); ++i) {
        const std::int64_t index = placementIndices[i];
        // Skips bricks without a placement, and placements past the end of the instance list.
        if (index < 0 || static_cast<std::size_t>(index) >= placementInstances.size()) continue;
        const std::uint64_t id = placementInstances[static_cast<std::size_t>(index)];
        const vorel::runtime::SuperBrick& brick = field.bricks[i];
        switch (brick.state) {
        case vorel::runtime::SuperBrickState::waiting:
            // This leaves the switch, not the loop: the disabled brick's instance keeps its last
            // transform and tint.
            if (isDisabled(brick.name)) break;
            idleMatrices[i] = vorel::runtime::superBrickMatrix(brick.position, ticks);
            scene.setTransform(id, idleMatrices[i]);
            // The tint is shared, so all waiting bricks show the same colour at once. Its channels
            // are scaled by 255 for the scene, so 51 becomes 0.2.
            scene.setInstanceTint(id, {static_cast<float>(tint.red) / 255.0f, static_cast<float>(tint.green) / 255.0f,
                                       static_cast<float>(tint.blue) / 255.0f});
            break;
        case vorel::runtime::SuperBrickState::flying: {
            std::array<float, 16> matrix = idleMatrices[i];
            // Only the translation, elements 12 to 14, follows the flight. The rotation comes from
            // the last waiting frame, and the stored idle matrix stays unchanged because this is a
            // copy.
            matrix[12] = brick.position[0];
            matrix[13] = brick.position[1];
            matrix[14] = brick.position[2];
            scene.setTransform(id, matrix);
            scene.setInstanceFade(id, vorel::runtime::superBrickAlpha(brick.timer));
            break;
        }
        default:
            scene.setInstanceFade(id, 0.0f);
            break;
        }
    }
}

std::string LevelSuperBricks::report() const {
    std::ostringstream line;
    line << "super bricks: total " << field.total << ", " << field.count(vorel::runtime::SuperBrickState::flying)
         << " collecting, " << field.count(vorel::runtime::SuperBrickState::banked) << " collected, "
         << field.count(vorel::runtime::SuperBrickState::waiting) << " left";
    return line.str();
}

}  // namespace game_super_bricks

namespace game_level {

namespace {

// The super bricks fly 6 units in front of the camera under the top screen's centre.
constexpr float kCounterX = 200.0f;
constexpr float kCounterY = 120.0f;
constexpr float kCounterDepth = 6.0f;

}  // namespace

void LevelSession::loadSuperBricks() { superBricks.load(drawables.superBricks, placedProps); }

// The field banks onto the session's one super-brick total, which the debris pickup, the
// super build-its and the save share.
void LevelSession::updateSuperBricks(float dt) {
    const FrameCamera camera = frameCamera();
    // Worked out again on each update from the current camera, so bricks in flight keep heading
    // for the counter while the view moves.
    const std::array<float, 3> target =
        vorel::runtime::unprojectTopScreen(kCounterX, kCounterY, kCounterDepth, camera.eye, camera.yaw, camera.pitch,
                                           camera.fov);
    // The total must be copied in before the step and back out after it, as other code changes
    // superBrickCount too. If the field still held 10 while the session had 12, banking a brick
    // worth 1 would give 11 instead of 13.
    superBricks.field.total = superBrickCount;
    const game_super_bricks::SuperBrickUpdate result = superBricks.update(
        dt, player->position(), [this](const std::string& name) { return objectState.isDisabled(name); }, target);
    superBrickCount = superBricks.field.total;
    for (const std::uint16_t sound : result.sounds) {
        // Logged before the audio check, so the log is complete even when no sound device is open.
        soundLog.emplace_back(updates, sound);
        if (!audio || audio->device == 0 || !audio->sounds) continue;
        const std::lock_guard<std::mutex> lock(audio->mutex);
        audio->sounds->play(sound, nullptr, 0);
    }
    if (hud) {
        for (std::int32_t i = 0; i < result.collected; ++i) hud->superBricks.show();
        for (const std::uint32_t total : result.totals) hud->superBricks.banked(total);
    }
    // Each banked brick makes its own request, but all of them carry the final total, unlike the
    // HUD, which is given the running totals one by one.
    for (std::int32_t i = 0; i < result.banked; ++i) runner.progress.requestSave(superBricks.field.total);
}

void LevelSession::applySuperBricks() {
    // The clock in ticks of 1/3000 s, wrapping at 32 bits as the frame counter does; taken
    // through 64 bits, since after 16 days of play it no longer fits 32.
    const auto ticks = static_cast<std::uint32_t>(static_cast<std::uint64_t>(levelTime * 3000.0));
    // The indices were found in placedProps, so propInstances must keep the same order, or the
    // wrong props would spin.
    superBricks.apply(*scene, propInstances, [this](const std::string& name) { return objectState.isDisabled(name); },
                      ticks);
}

}  // namespace game_level
