/*
 * Shows and hides the items a character holds, driven by the animation clip that is playing.
 * Loading fills a table from item key to mesh name; each update feeds the clip and its progress to
 * a track, and an event from the track changes the item states and, for a shown item, creates its
 * scene instance on first use. Drawing then reads those states and places the instances at their
 * bones. Update therefore has to run before draw for an item to appear, and the session functions
 * at the end do nothing without a player.
 */
#include "game/session/hand_items.hpp"

#include "assets/level.hpp"
#include "assets/placements.hpp"
#include "assets/printable_text.hpp"
#include "game/session/level_session.hpp"
#include "render/character.hpp"
#include "runtime/props/node_attachments.hpp"

#include <iostream>

namespace game_hand_items {

namespace {

constexpr const char* kPlayersLevel = "levels/players.blvl";
const std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

// Without the players level the table stays empty, and items can still change state but get no
// instance. When two placements share a key, the first one keeps it, since emplace does not
// overwrite.
void HandItems::load(vorel::assets::VaskArchive& archive) {
    const vorel::assets::VaskEntry* entry = archive.find(kPlayersLevel);
    if (entry == nullptr) return;
    const vorel::assets::Level level = archive.parse(*entry, vorel::assets::parseLevel);
    for (const vorel::assets::Placement& placement : vorel::assets::placements(level)) {
        models.emplace(vorel::runtime::handItemKey(placement.name), placement.meshName);
    }
}

// Returns the event it applied so the caller can log it, or nothing if the track reported none.
std::optional<vorel::runtime::HandItemEvent> HandItems::update(vorel::render::Scene& scene,
                                                               const game_player::PlayerRig& rig) {
    const vorel::assets::Animation& clip = rig.clips.at(rig.clip);
    // Compared before lastClip is overwritten; the other way round a clip change would go
    // unnoticed by the track.
    const bool changed = rig.clip != lastClip;
    lastClip = rig.clip;
    const float frames = static_cast<float>(clip.frames);
    // Progress is a fraction of the clip: time 15 in a 30-frame clip gives 0.5. A clip without
    // frames gives 0 and avoids the division.
    const float time = frames > 0 ? static_cast<float>(rig.clipTime) / frames : 0.0f;
    std::optional<vorel::runtime::HandItemEvent> event = track.update(clip, time, changed);
    if (!event) return std::nullopt;
    items.apply(*event);
    if (event->shown) ensureInstance(scene, event->model);
    return event;
}

void HandItems::draw(vorel::render::Scene& scene, const game_player::PlayerRig& rig) const {
    for (const vorel::runtime::HandItemState& item : items.items) {
        const auto instance = instances.find(item.key);
        if (instance == instances.end()) continue;
        const std::optional<std::array<float, 16>> world =
            item.bone.empty() ? std::nullopt : boneWorld(rig, item.bone);
        // An item is drawn if its state says shown, its bone was found and the player's body is
        // visible, so hiding the player hides what is held too. Otherwise the instance is switched
        // off and its transform left alone.
        const bool show = item.shown && world && scene.instanceVisible(rig.instance.body);
        scene.setInstanceVisible(instance->second, show);
        if (show) scene.setTransform(instance->second, *world);
    }
}

bool HandItems::shown(const std::string& name) const {
    const vorel::runtime::HandItemState* item = items.find(name);
    return item != nullptr && item->shown;
}

// Does nothing if the instance exists or the key has no model. A failed addModel stores nothing,
// so the next shown event tries again.
void HandItems::ensureInstance(vorel::render::Scene& scene, const std::string& name) {
    const std::string key = vorel::runtime::handItemKey(name);
    if (instances.count(key) != 0) return;
    const auto model = models.find(key);
    if (model == models.end()) return;
    // Taken before the model is added, because the count at this point is the index the new
    // instance gets.
    const std::uint64_t id = scene.instances();
    if (!scene.addModel(vorel::assets::meshModelPath(model->second), kIdentity, {}, {}, -1)) return;
    scene.setInstanceVisible(id, false);
    instances.emplace(key, id);
}

std::optional<std::array<float, 16>> HandItems::boneWorld(const game_player::PlayerRig& rig, const std::string& bone) {
    const std::optional<std::uint64_t> index = vorel::render::jointIndex(rig.rig.skeleton, bone);
    // The joint index comes from the skeleton but is also used on the current pose, which may hold
    // fewer joints, so it is checked against that.
    if (!index || *index >= rig.joints.size()) return std::nullopt;
    const auto i = static_cast<std::size_t>(*index);
    // The joint's whole bind frame, its turn included: an item held by a turned bone turns
    // with it (the bind position alone would leave it upright in the hand).
    return vorel::runtime::boneAttachedWorld(rig.rig.skeleton.joints[i].bindModel, rig.joints[i], rig.matrix());
}

}  // namespace game_hand_items

namespace game_level {

void LevelSession::loadHandItems(vorel::assets::VaskArchive& from) { handItems.load(from); }

void LevelSession::updateHandItems() {
    if (!player) return;
    const std::optional<vorel::runtime::HandItemEvent> event = handItems.update(*scene, *player);
    if (!event) return;
    std::cout << "hand item " << vorel::assets::printableText(vorel::runtime::handItemKey(event->model))
              << (event->shown ? " shown" : " hidden") << " at update " << updates << '\n';
}

void LevelSession::drawHandItems() {
    if (player) handItems.draw(*scene, *player);
}

}  // namespace game_level
