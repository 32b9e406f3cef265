// Ziplines: the player rides the rope from an anchor (A on the ground) or catches it out of a
// jump, slides to the far end and drops off; the ropes are drawn between their anchors and
// the anchor poles turned along their lines. The zipline is the last traversal link of the
// player move chain before plain motion.
#include "game/session/level_session.hpp"
#include "game/session/traversal.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "runtime/player/angles.hpp"

#include <cmath>
#include <iostream>
#include <mutex>

namespace game_level {

// The checks run in a fixed order: a ride under way takes the whole update, then a use press on
// the ground may start one, and otherwise plain motion runs and its jump may end in a grab.
// Without anchors, or when the rig lacks one of clips 22, 21 and 23, plain motion alone decides.
// The returned pair starts with the clip to show.
std::pair<int, float> LevelSession::movePlayer(const vorel::runtime::StickIntent& intent, bool jump, float dt) {
    game_player::PlayerRig& rig = *player;
    if (ziplineAnchors.empty() || !rigHasClips(rig, {22, 21, 23})) {
        return game_player::updatePlayer(rig, collision, intent, jump, dt);
    }
    const vorel::assets::RootMotion* ride = cachedRootMotion(ziplineRideMotion, rig, 23);
    // Reads the rig as it stands at the moment of the call, so it must be called again once the
    // rig has moved. The jump press is left out; the riding branch adds it.
    const auto fill = [&] {
        vorel::runtime::ZiplineInput input;
        input.dt = dt;
        input.startUpdates = static_cast<std::uint32_t>(clipUpdates(rig, 22));
        input.dropUpdates = static_cast<std::uint32_t>(clipUpdates(rig, 23));
        input.dropMotion = ride;
        input.dropFps = clipRate(rig, 23);
        input.filter = [this](const vorel::runtime::ZiplineAnchor& a) { return !objectState.isDisabled(a.name); };
        input.position = rig.position();
        input.heading = static_cast<std::int16_t>(rig.locomotion.heading);
        return input;
    };
    // Writes a step back to the rig. The mode is set to fall while riding too, so once the rider
    // has left, plain motion picks up a fall at the speeds the step handed over.
    const auto apply = [&](const vorel::runtime::ZiplineStep& step) -> std::pair<int, float> {
        setRigPosition(rig, step.position);
        setRigHeading(rig, step.heading);
        rig.vertical.mode = vorel::runtime::kFallMode;
        rig.vertical.fallSpeed = step.lastDrop;
        rig.vertical.fallDistance = step.dropRate;
        rig.vertical.jump = nullptr;
        for (const vorel::runtime::ZiplineSound& sound : step.sounds) {
            if (!sound.stop) {
                queueStepSound(rig, sound.sound);
            } else if (audio && audio->device != 0 && audio->sounds) {
                // Stopping goes directly to the mixer's sounds, hence the lock; starting is queued
                // instead.
                const std::lock_guard<std::mutex> lock(audio->mutex);
                audio->sounds->stop(sound.sound, 0, -1.0f);
            }
        }
        if (!step.left) return {step.clip, 1.0f};
        std::cout << "zipline: fall at update " << updates << '\n';
        return {6, 1.0f};
    };
    vorel::runtime::ZiplineInput input = fill();
    // While riding, updatePlayer is not called, so stick and collision have no part in the
    // movement.
    if (ziplineRider.state != vorel::runtime::ZiplineRider::kIdle) {
        input.jump = jump;
        return apply(vorel::runtime::ziplineUpdate(ziplineRider, ziplineAnchors, input));
    }
    if (rig.vertical.mode == vorel::runtime::kGroundMode && usePressed) {
        const int i = vorel::runtime::ziplineUseTest(ziplineAnchors, input.position.data(), input.heading, input.filter);
        if (i >= 0) {
            std::cout << "zipline: use "
                      << vorel::assets::printableText(ziplineAnchors[static_cast<std::size_t>(i)].name) << " at update "
                      << updates << '\n';
            return apply(vorel::runtime::ziplineEnter(ziplineRider, ziplineAnchors, i, input));
        }
    }
    // The mode has to be saved before the move, since a jump start shows only as a change. From
    // ground to jump gives started true; on the next update, still jumping, started is false and
    // the third argument true.
    const std::int32_t before = rig.vertical.mode;
    const std::pair<int, float> moved = game_player::updatePlayer(rig, collision, intent, jump, dt);
    const bool started = before != vorel::runtime::kJumpMode && rig.vertical.mode == vorel::runtime::kJumpMode;
    if (!vorel::runtime::ziplineJumpTick(ziplineRider, started, before == vorel::runtime::kJumpMode)) return moved;
    const float h = vorel::runtime::headingRadians(static_cast<std::int16_t>(rig.locomotion.heading));
    std::array<float, 3> probe = rig.position();
    // The hands are tested 0.08 ahead of the rig along its heading: at 0 radians x stays and z
    // grows by 0.08. Height is unchanged.
    probe[0] += 0.08f * std::sin(h);
    probe[2] += 0.08f * std::cos(h);
    const int i = vorel::runtime::ziplineGrabTest(ziplineAnchors, probe.data(), input.filter);
    if (i < 0) return moved;
    std::cout << "zipline: grab " << vorel::assets::printableText(ziplineAnchors[static_cast<std::size_t>(i)].name)
              << " at update " << updates << '\n';
    // Plain motion has already moved the rig this update, so the ride starts from a fresh input,
    // and the clip that motion chose is dropped.
    return apply(vorel::runtime::ziplineEnter(ziplineRider, ziplineAnchors, i, fill()));
}

// The ropes are built from ziplineAnchors, so the anchors must be in place first. Should building
// the renderer throw, none is left and drawZiplineRopes draws nothing.
void LevelSession::loadZiplineRopes(vorel::assets::VaskArchive& from) {
    ziplineRopes = vorel::runtime::loadZiplineRopes(level, classLookup, ziplineAnchors);
    ropeRenderer.reset();
    ropeRenderer.emplace(from);
}

// Props and scene instances are paired by index, so both lists must keep the same order. The prop
// name is lower-cased but the anchor name is compared as it is, so it must already be lower case.
// The matrix starts from the stored placement, not the current transform, so repeated calls add up
// no turns.
void LevelSession::placeZiplinePoles() {
    for (const vorel::runtime::ZiplineAnchor& anchor : ziplineAnchors) {
        for (std::size_t i = 0; i < placedProps.size() && i < propInstances.size(); ++i) {
            if (vorel::assets::lowerAscii(placedProps[i].name) != anchor.name) continue;
            scene->setTransform(propInstances[i], vorel::runtime::ziplineAnchorNode(
                                                      anchor, vorel::assets::placementMatrix(placedProps[i])));
        }
    }
}

void LevelSession::drawZiplineRopes(const std::array<float, 16>& view, const std::array<float, 16>& viewProjection) {
    if (!ropeRenderer || ziplineAnchors.empty()) return;
    const vorel::runtime::ParticleCamera camera = game_particles::cameraOf(view);
    const auto usable = [this](const vorel::runtime::ZiplineAnchor& a) { return !objectState.isDisabled(a.name); };
    ropeRenderer->draw(viewProjection, vorel::runtime::ziplineRopeDraws(ziplineAnchors, ziplineRopes,
                                                                        camera.position.data(), camera.forward.data(),
                                                                        usable));
}

}  // namespace game_level
