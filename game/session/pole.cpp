// Poles: the player mounts a pole by A or by walking into it, climbs, jumps or falls off and
// dismounts at the end. Link 6 of the player move chain, after the ladders.
#include "game/session/level_session.hpp"
#include "game/session/traversal.hpp"

#include "assets/printable_text.hpp"

#include <iostream>

namespace game_level {

// Gives the pole first claim on the player's step and passes the step to movePlayerWithVault when
// no pole takes it. One PoleInput is filled from the stick, the rig and its clips, then the cases
// are tried in order: a climb already running, a mount by the use press, and, after the rest of
// the move chain has run, a walk-in mount. Each pole result goes through apply, which writes it to
// the rig and makes the returned pair.
std::pair<int, float> LevelSession::movePlayerWithPole(const vorel::runtime::StickIntent& intent, bool jump, float dt) {
    game_player::PlayerRig& rig = *player;
    // Without all four clips the rig passes poles by, as it does while the zipline has the player.
    if (poles.empty() || !rigHasClips(rig, {219, 220, 221, 222}) ||
        ziplineRider.state != vorel::runtime::ZiplineRider::kIdle) {
        return movePlayerWithVault(intent, jump, dt);
    }
    vorel::runtime::PoleInput input;
    input.dt = dt;
    input.stickActive = intent.active != 0;
    input.stickHeading = static_cast<short>(intent.heading);
    input.cameraYaw = traversalCameraYaw;
    input.usePressed = usePressed;
    input.jumpPressed = jump;
    // Each poleMotions slot caches one clip, 0 for 220, 1 for 221 and 2 for 222, so slot and clip
    // must change together.
    input.climbUpMotion = cachedRootMotion(poleMotions[0], rig, 220);
    input.climbDownMotion = cachedRootMotion(poleMotions[1], rig, 221);
    input.dismountMotion = cachedRootMotion(poleMotions[2], rig, 222);
    input.climbUpRate = clipRate(rig, 220);
    input.climbDownRate = clipRate(rig, 221);
    input.dismountRate = clipRate(rig, 222);
    input.climbUpFrames = clipFrames(rig, 220);
    input.climbDownFrames = clipFrames(rig, 221);
    input.dismountFrames = clipFrames(rig, 222);
    input.groundHeight = traversalGroundHeight(collision, rig);
    input.groundContact = traversalGroundContact(collision, rig);
    input.position = rig.position();
    input.heading = static_cast<short>(rig.locomotion.heading);
    const auto blocked = [this](const vorel::runtime::PoleObject& p) { return objectState.isDisabled(p.name); };
    const auto apply = [&](const vorel::runtime::PoleStep& step) {
        setRigPosition(rig, step.position);
        setRigHeading(rig, step.heading);
        // Fall speed and distance are wiped on each pole step, so nothing from an earlier fall
        // carries over.
        rig.vertical.fallSpeed = 0;
        rig.vertical.fallDistance = 0;
        if (step.leave == 0 || step.leave == 1 || step.leave == 3) rig.vertical.jump = nullptr;
        return climbOutcome(rig, step.leave, step.clip, "pole: ", "dismounted", updates);
    };
    // Returning here keeps the later links from moving a climbing player.
    if (poleClimber.state != 0) return apply(vorel::runtime::poleUpdate(poleClimber, poles, input));
    if (rig.vertical.mode == vorel::runtime::kGroundMode && usePressed) {
        const int i = vorel::runtime::poleUseTest(poles, input.position.data(), input.heading, blocked);
        if (i >= 0) {
            std::cout << "pole: use " << vorel::assets::printableText(poles[static_cast<std::size_t>(i)].name)
                      << " at update " << updates << '\n';
            return apply(vorel::runtime::poleMount(poleClimber, poles, i, input, true));
        }
    }
    const std::pair<int, float> moved = movePlayerWithVault(intent, jump, dt);
    // The chain may have started a jump, a fall or a zipline ride; a walk-in mount would cut it
    // short.
    if (rig.vertical.mode != vorel::runtime::kGroundMode || ziplineRider.state != vorel::runtime::ZiplineRider::kIdle) {
        return moved;
    }
    // The walk-in test needs the position and heading the chain has just produced.
    input.position = rig.position();
    input.heading = static_cast<short>(rig.locomotion.heading);
    const int i = vorel::runtime::poleWalkInTest(poles, input.position.data(), input.heading, input.stickActive,
                                                 input.stickHeading, blocked);
    if (i < 0) return moved;
    std::cout << "pole: walk-in " << vorel::assets::printableText(poles[static_cast<std::size_t>(i)].name)
              << " at update " << updates << '\n';
    return apply(vorel::runtime::poleMount(poleClimber, poles, i, input, false));
}

}  // namespace game_level
