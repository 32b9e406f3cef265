// The lever side of the switches: each switch's "use" prop clip and each lever's character
// clip timing and use spot at load, script changes of a lever's usability carried into the
// switch set, and the player posed on the lever while walking onto it and pulling it.
#include "game/session/level_session.hpp"

#include "assets/model.hpp"
#include "assets/printable_text.hpp"
#include "render/character.hpp"
#include "runtime/props/prop_animations.hpp"
#include "runtime/script/animation_clip_info.hpp"

#include <iostream>

namespace game_level {

void LevelSession::loadSwitchUse(vorel::assets::VaskArchive& files) {
    const std::map<std::string, std::string> meshes = placedMeshNames();
    for (std::size_t i = 0; i < switches.objects.size(); ++i) {
        const vorel::runtime::SwitchObject& object = switches.objects[i];
        std::string mesh;
        if (object.levelIndex < level.objects.size()) {
            const auto found = meshes.find(level.objects[object.levelIndex].name);
            if (found != meshes.end()) mesh = found->second;
        }
        if (object.params.animated && !mesh.empty()) {
            if (const auto clip = files.parseIfPresent(vorel::runtime::PropAnimations::animationPath(mesh, "use"),
                                                       vorel::assets::parseAnimation)) {
                switches.setUseAnimation(i, vorel::runtime::animationClipInfo(*clip, 0));
            }
        }
        if (!object.isLever || !player || !player->carryAnimations) continue;
        const std::int32_t clip = object.useSetup.clip;
        const std::string path = std::string(game_player::kGenericClipFolder) + player->carryAnimations->name(clip) +
                                 "_pelmin.bfnanm";
        if (clip > 0 && player->clips.count(clip) == 0 && files.find(path) != nullptr) {
            player->clips[clip] = vorel::render::loadAnimation(files, path);
        }
        std::optional<vorel::runtime::UseLerpTarget> target;
        if (!mesh.empty()) {
            if (const auto model = files.parseIfPresent(vorel::assets::meshModelPath(mesh), vorel::assets::parseModel)) {
                target = vorel::runtime::leverUseTarget(*model, object.placement);
            }
        }
        const auto loaded = player->clips.find(clip);
        const vorel::runtime::LeverClipTiming timing = loaded != player->clips.end()
                                                           ? vorel::runtime::leverClipTiming(loaded->second)
                                                           : vorel::runtime::LeverClipTiming{0.0f, -1.0f};
        switches.setLeverUse(i, timing, target);
    }
}

// A lever is touched only once a script has set its usability, and again only when that
// setting changes.
void LevelSession::syncSwitchZones() {
    for (std::size_t i = 0; i < switches.objects.size(); ++i) {
        const vorel::runtime::SwitchObject& object = switches.objects[i];
        if (!object.isLever) continue;
        const vorel::runtime::ObjectNativeFlags* flags = runner.objectNatives.flags(object.name);
        if (flags == nullptr || !flags->usableSet) continue;
        const auto applied = switchUsableApplied.find(object.name);
        if (applied != switchUsableApplied.end() && applied->second == flags->usable) continue;
        switchUsableApplied[object.name] = flags->usable;
        switches.setZoneUsable(i, flags->usable);
    }
}

void LevelSession::stepSwitchUse(std::int32_t previousState) {
    const std::int32_t state = switches.use.phase;
    if (state != previousState) {
        const std::string name =
            switches.use.index < switches.objects.size() ? switches.objects[switches.use.index].name : std::string();
        // The player's ordinary state is 1, which is what no lever use leaves it in.
        std::cout << "switch " << vorel::assets::printableText(name) << ": player state " << (state == 0 ? 1 : state)
                  << " at update " << updates << '\n';
    }
    if (!player) return;
    if (state != vorel::runtime::PlayerLeverUse::kPulling && state != vorel::runtime::PlayerLeverUse::kWalking) return;
    player->locomotion.position = {switches.use.position[0], switches.use.position[2]};
    player->locomotion.heading = static_cast<std::uint16_t>(switches.use.heading);
    player->locomotion.targetHeading = switches.use.heading;
}

std::int32_t LevelSession::switchUseState() const { return switches.use.phase; }
std::int32_t LevelSession::switchUseStep() const { return switches.use.pending; }
std::int32_t LevelSession::switchUseClip() const { return switches.use.clip; }

}  // namespace game_level
