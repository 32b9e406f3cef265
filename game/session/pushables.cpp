// Pushables: the player grips a pushable by one of its handles and pushes or pulls it; the
// pushables move under their own rule with their sounds, reach their destinations, trigger
// their scripts and are posed in the scene. The grip is link 8 of the player move chain.
#include "game/session/level_session.hpp"
#include "game/session/traversal.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"

#include <iostream>
#include <mutex>

namespace game_level {

// Lets the player take hold of pushables and keeps their sounds, triggers and drawn models in step
// with them. Loading builds a list of scene instances parallel to the objects, so one index serves
// the grip, the events and the scene; the placed props and their instances must be there first, or
// no pushable finds its model. The player's move either drives an active grip or moves normally
// and then tests for a new grab. The update advances the objects, acts on the events they report
// and copies their matrices to the scene.
void LevelSession::loadPushables() {
    pushables.load(archive, level, classLookup);
    pushGrip = vorel::runtime::PushGrip{};
    pushGrip.playerState = 84;
    pushableInstances.clear();
    for (const vorel::runtime::PushableObject& pushable : pushables.objects) {
        // The flag, not the id, tells whether an instance was found, since the id is 0 in the
        // empty case too.
        std::pair<std::uint64_t, bool> found{0, false};
        for (std::size_t i = 0; i < placedProps.size() && i < propInstances.size(); ++i) {
            // Only the placement's name is lowered, so the match relies on pushable names being
            // lower case already. With duplicate names the first placement wins.
            if (vorel::assets::lowerAscii(placedProps[i].name) == pushable.name) {
                found = {propInstances[i], true};
                break;
            }
        }
        // Added even when nothing was found, so that entry i stays the instance of pushable i.
        pushableInstances.push_back(found);
    }
    std::cout << "pushables: " << pushables.objects.size() << '\n';
}

// The grip's clips are 8 (holding), 9 (pushing) and 7 (pulling): a rig without all three
// cannot show a grip, so it never grips.
std::pair<int, float> LevelSession::movePlayerWithPush(const vorel::runtime::StickIntent& intent, bool jump, float dt) {
    game_player::PlayerRig& rig = *player;
    if (pushables.objects.empty() || !rigHasClips(rig, {7, 8, 9})) return movePlayer(intent, jump, dt);
    if (pushGrip.active) {
        // Copied before pushGripUpdate runs on the grip, so the log lines name the pushable that
        // was held going in.
        const std::size_t i = pushGrip.pushable;
        vorel::runtime::PushGripInput input;
        input.position = rig.position();
        input.heading = static_cast<std::int16_t>(rig.locomotion.heading);
        input.stickActive = intent.active != 0;
        input.stickHeading = intent.heading;
        input.useHeld = pushHeld;
        input.dt = dt;
        input.turnRate = 30;
        const vorel::runtime::PushGripStep step = vorel::runtime::pushGripUpdate(pushGrip, pushables, input);
        const std::string name = i < pushables.objects.size() ? pushables.objects[i].name : std::string();
        // On release the step's position and heading are not applied. Returning here also keeps
        // the grab test below from taking hold again in the same call.
        if (step.released) {
            std::cout << "pushable " << vorel::assets::printableText(name) << ": player state 1 at update " << updates
                      << '\n';
            return {0, 1.0f};
        }
        if (step.stateChanged) {
            std::cout << "pushable " << vorel::assets::printableText(name) << ": player state " << step.playerState
                      << " at update " << updates << '\n';
        }
        // The locomotion position holds only x and z, so components 0 and 2 of the step go in and
        // the height is left alone.
        rig.locomotion.position = {step.position[0], step.position[2]};
        setRigHeading(rig, step.heading);
        return {step.clip, 1.0f};
    }
    // The normal move runs first, so a grab is tested from the position and heading it leaves, and
    // only when the player is on the ground afterwards.
    const std::pair<int, float> moved = movePlayer(intent, jump, dt);
    if (rig.vertical.mode != vorel::runtime::kGroundMode) return moved;
    const std::array<float, 3> at = rig.position();
    const auto heading = static_cast<short>(rig.locomotion.heading);
    // The first enabled pushable that passes the test takes the grip, so list order decides when
    // two are within reach.
    for (std::size_t i = 0; i < pushables.objects.size(); ++i) {
        const vorel::runtime::PushableObject& pushable = pushables.objects[i];
        if (objectState.isDisabled(pushable.name)) continue;
        const std::optional<std::size_t> side = vorel::runtime::pushGrabTest(pushable, at.data(), heading);
        if (!side) continue;
        vorel::runtime::pushGripStart(pushGrip, i, *side, at.data());
        std::cout << "pushable " << vorel::assets::printableText(pushable.name) << ": grabbed at "
                  << vorel::assets::printableText(pushable.handles.at(*side).name)
                  << ", player state 84 at update " << updates << '\n';
        return {8, 1.0f};
    }
    return moved;
}

void LevelSession::updatePushables(const std::function<void(const vorel::runtime::SoundCall&)>& play) {
    const std::vector<vorel::runtime::PushableEvent> events = pushables.update(
        [this](const std::string& name) { return objectState.isDisabled(name); },
        [this](const std::string& name, float* out) {
            // When the level has no start for the name, this answers false and leaves out
            // unwritten.
            const std::optional<vorel::assets::Placement> start = vorel::assets::objectStart(level, name);
            if (!start) return false;
            for (std::size_t a = 0; a < 3; ++a) out[a] = start->position[a];
            return true;
        });
    for (const vorel::runtime::PushableEvent& event : events) {
        if (event.index >= pushables.objects.size()) continue;
        const vorel::runtime::PushableObject& p = pushables.objects[event.index];
        switch (event.kind) {
        case 1:
            if (p.pushSound != 0) {
                vorel::runtime::SoundCall call;
                call.sound = p.pushSound;
                call.position = {p.matrix[12], p.matrix[13], p.matrix[14]};
                // The owner is looked up from the pushable's name here and again in the stop
                // below, so the stop addresses this pushable's sound and not the same sound under
                // another owner.
                call.handle = static_cast<std::int16_t>(runner.sound.ownerOf(p.name));
                call.skipIfPlaying = true;
                play(call);
            }
            break;
        case 2:
            if (p.pushSound != 0 && audio && audio->device != 0 && audio->sounds) {
                const std::uint16_t owner = runner.sound.ownerOf(p.name);
                // The lock covers only the stop call; without an open output the case does
                // nothing.
                const std::lock_guard<std::mutex> lock(audio->mutex);
                audio->sounds->stop(p.pushSound, owner, -1.0f);
            }
            break;
        case 3:
            std::cout << "pushable " << vorel::assets::printableText(p.name) << ": state 1 at update " << updates
                      << '\n';
            movedPushables.insert(event.index);
            break;
        case 4:
            std::cout << "pushable " << vorel::assets::printableText(p.name) << ": state 2 at update " << updates
                      << '\n';
            if (!p.triggerObject.empty()) runner.triggerObjectEnabling(p.triggerObject);
            break;
        default:
            break;
        }
    }
    // Runs for every pushable that has an instance, whether or not it reported an event, and after
    // the events, so they are handled before the scene shows the new matrices.
    for (std::size_t i = 0; i < pushables.objects.size() && i < pushableInstances.size(); ++i) {
        if (pushableInstances[i].second) scene->setTransform(pushableInstances[i].first, pushables.objects[i].matrix);
    }
}

}  // namespace game_level
