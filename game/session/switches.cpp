// Switches and levers: the level's switch set loaded with the props that have a "use" clip,
// the player's pull on a lever, script messages to switches and the per-update step that
// plays, stops and drops what the switches ask for and reports their state changes.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "render/render_math.hpp"
#include "runtime/props/prop_animations.hpp"

#include <iostream>
#include <map>

namespace game_level {

namespace {

// The character whose abilities a lever asks about.
constexpr std::uint32_t kSwitchCharacter = 9;

}  // namespace

std::map<std::string, std::string> LevelSession::placedMeshNames() const {
    std::map<std::string, std::string> meshes;
    // If several placements share a name, the mesh of the last one is kept.
    for (const vorel::assets::Placement& placement : placedProps) meshes[placement.name] = placement.meshName;
    return meshes;
}

// The build-its must be loaded before this, because link() works on their references.
// loadSwitchUse() in turn goes through switches.objects, so it has to follow load().
void LevelSession::loadSwitches(vorel::assets::VaskArchive& files) {
    const std::map<std::string, std::string> meshes = placedMeshNames();
    // An object passes only if it has a placement with a mesh name and the archive holds a "use"
    // animation for that mesh.
    const auto hasUseClip = [&](const vorel::assets::LevelObject& object, const vorel::assets::Level&) {
        const auto found = meshes.find(object.name);
        if (found == meshes.end() || found->second.empty()) return false;
        return files.find(vorel::runtime::PropAnimations::animationPath(found->second, "use")) != nullptr;
    };
    switches.load(level, classLookup, hasUseClip);
    // Events raised while linking are not handled here but wait for the first updateSwitches().
    pendingSwitchEvents = switches.link(buildits.references);
    loadSwitchUse(files);
    std::cout << "switches: " << switches.objects.size() << '\n';
}

// Reads the player without a check, so it may be called only while there is one.
void LevelSession::useSwitches(bool useAllowed) {
    vorel::runtime::SwitchUseInput input;
    input.position = player->position();
    input.heading = static_cast<std::int16_t>(player->locomotion.heading);
    const vorel::runtime::PadSlot& a = pad.slot(vorel::runtime::kPadA);
    input.pressed = a.pressEdge > 0;
    input.held = a.value > 0;
    input.allowed = useAllowed && worldObjectUseOpen() && player->vertical.mode == vorel::runtime::kGroundMode &&
                    detective.playerState == vorel::runtime::DetectivePlayerState::Idle;
    input.hasAbility = [this](int ability) { return abilities.characterHas(kSwitchCharacter, ability); };
    const std::optional<vorel::runtime::SwitchUse> use = switches.useLever(objectState, input, buildits.references);
    // No lever answered, or the index lies outside the set; both end the call without a log line.
    if (!use || use->index >= switches.objects.size()) return;
    std::cout << "switch " << vorel::assets::printableText(switches.objects[use->index].name)
              << (use->code == 1 ? ": used" : ": refused for the abilities") << " at update " << updates << '\n';
    // Starting from phase 0 logs the change and poses the player at once. The next
    // updateSwitches() reads the phase only after this change, so it would not report the start of
    // the pull.
    if (use->code == 1) stepSwitchUse(0);
}

// Events the message causes are added to pendingSwitchEvents, so their sounds and stud drops come
// with the next updateSwitches().
bool LevelSession::deliverSwitchMessage(const vorel::runtime::ScriptObjectMessage& message) {
    return switches.message(message.object, message.message, buildits.references, runner, pendingSwitchEvents, false,
                            1.0f);
}

void LevelSession::updateSwitches(float dt, const std::function<void(const vorel::runtime::SoundCall&)>& play) {
    std::vector<vorel::runtime::SwitchState> before;
    before.reserve(switches.objects.size());
    // Compared by index after the step, so the set must not gain, lose or reorder objects during
    // it.
    for (const vorel::runtime::SwitchObject& object : switches.objects) before.push_back(object.record.state);
    std::vector<vorel::runtime::SwitchEvent> events;
    // The swap leaves the pending list empty, so an event raised during this step waits for the
    // next one instead of being lost or handled twice. Older events stay ahead of those the update
    // adds below.
    events.swap(pendingSwitchEvents);
    // Comes before the update, so a lever that a script has just made usable or unusable is
    // treated that way in this step.
    syncSwitchZones();
    // Read before the update, so stepSwitchUse() can tell whether the step changed the phase.
    const std::int32_t playerState = switches.use.phase;
    for (const vorel::runtime::SwitchEvent& event : switches.update(objectState, dt, buildits.references, runner)) {
        events.push_back(event);
    }
    stepSwitchUse(playerState);
    for (std::size_t i = 0; i < switches.objects.size(); ++i) {
        const vorel::runtime::SwitchObject& object = switches.objects[i];
        if (object.record.state == before[i]) continue;
        std::cout << "switch " << vorel::assets::printableText(object.name) << ": state " << object.record.state
                  << " at update " << updates << '\n';
    }
    for (const vorel::runtime::SwitchEvent& event : events) {
        if (event.index >= switches.objects.size()) continue;
        const vorel::runtime::SwitchObject& object = switches.objects[event.index];
        const auto sound = static_cast<std::uint16_t>(event.effect.sound);
        switch (event.effect.kind) {
        case 0: {
            if (!audio || audio->device == 0 || !audio->sounds) break;
            const std::uint16_t owner = runner.sound.ownerOf(object.name);
            const std::lock_guard<std::mutex> lock(audio->mutex);
            // Names the switch as owner, the same value the play case puts in its call, so the
            // stop is matched to this switch's sound. The owner is looked up before the lock is
            // taken, which keeps the locked part short.
            audio->sounds->stop(sound, owner, -1.0f);
            break;
        }
        case 5:
        case 8:
        case 9:
            // All three kinds play the sound at the switch's position through the caller's
            // function, not through the audio object directly.
            play({sound, object.position, static_cast<std::int16_t>(runner.sound.ownerOf(object.name)), false});
            break;
        case 10:
            // Without a mode from dropStuds() nothing is logged.
            if (const auto mode = dropStuds(vorel::runtime::genericStateStudRequest(object.studSource, object.placement,
                                                                                     object.studValue))) {
                std::cout << "switch " << vorel::assets::printableText(object.name) << ": stud drop mode "
                          << static_cast<unsigned>(*mode) << '\n';
            }
            break;
        default:
            break;
        }
    }
}

}  // namespace game_level
