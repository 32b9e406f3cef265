// Ladders: the player mounts a ladder by A or by walking into it, climbs, jumps or falls off
// and clambers off the top. Link 5 of the player move chain, after the grab bricks.
#include "game/session/level_session.hpp"
#include "game/session/traversal.hpp"

#include "assets/printable_text.hpp"

#include <iostream>

namespace game_level {

namespace {

// Compared with the climber's state only to log the update in which the clamber begins; the state
// itself is changed inside ladderUpdate.
constexpr int kClamberOff = 6;

}  // namespace

// A climb in progress takes the whole update. Otherwise an A press on the ground is tried before
// any movement, and failing that the pole link moves the player and the spot reached is tested for
// walking in. The result comes from either the ladder or the rest of the chain, not a mix of both.
std::pair<int, float> LevelSession::movePlayerWithLadder(const vorel::runtime::StickIntent& intent, bool jump,
                                                         float dt) {
    game_player::PlayerRig& rig = *player;
    // Clips 10 to 13 must all be present, since the clamber reads clip 13 below. A zipline ride or
    // pole climb in progress belongs to a later link, so it goes straight down the chain.
    if (ladders.empty() || !rigHasClips(rig, {10, 11, 12, 13}) ||
        ziplineRider.state != vorel::runtime::ZiplineRider::kIdle || poleClimber.state != 0) {
        return movePlayerWithPole(intent, jump, dt);
    }
    vorel::runtime::LadderInput input;
    input.dt = dt;
    input.stickActive = intent.active != 0;
    input.stickHeading = static_cast<short>(intent.heading);
    input.cameraYaw = traversalCameraYaw;
    input.usePressed = usePressed;
    input.jumpPressed = jump;
    input.clamberMotion = cachedRootMotion(ladderMotion, rig, 13);
    // The height gained by the clamber is the Y of its last root motion offset; with no motion or
    // no offsets it counts as 0.
    input.clamberRise =
        input.clamberMotion && !input.clamberMotion->offsets.empty() ? input.clamberMotion->offsets.back()[1] : 0.0f;
    input.clamberRate = clipRate(rig, 13);
    input.clamberFrames = clipFrames(rig, 13);
    input.groundHeight = traversalGroundHeight(collision, rig);
    input.groundContact = traversalGroundContact(collision, rig);
    input.position = rig.position();
    input.heading = static_cast<short>(rig.locomotion.heading);
    const auto blocked = [this](const vorel::runtime::LadderObject& l) { return objectState.isDisabled(l.name); };
    // Writes a ladder step back to the rig. Fall speed, fall distance and the jump are cleared
    // each time, so that none of them carries over into the climb or the moment of leaving it.
    const auto apply = [&](const vorel::runtime::LadderStep& step) {
        setRigPosition(rig, step.position);
        rig.locomotion.heading = static_cast<std::uint16_t>(step.heading);
        rig.locomotion.targetHeading = step.targetHeading;
        rig.vertical.fallSpeed = 0;
        rig.vertical.fallDistance = 0;
        rig.vertical.jump = nullptr;
        return climbOutcome(rig, step.leave, step.clip, "ladder: ", "clambered off", updates);
    };
    if (ladderClimber.state != 0) {
        const int before = ladderClimber.state;
        const vorel::runtime::LadderStep step = vorel::runtime::ladderUpdate(ladderClimber, ladders, input);
        if (before != kClamberOff && ladderClimber.state == kClamberOff) {
            std::cout << "ladder: clamber at update " << updates << '\n';
        }
        return apply(step);
    }
    if (rig.vertical.mode == vorel::runtime::kGroundMode && usePressed) {
        // A negative index means no ladder was found, so it must be ruled out before ladders is
        // indexed.
        const int i = vorel::runtime::ladderUseTest(ladders, input.position.data(), input.heading, input.clamberRise,
                                                    blocked);
        if (i >= 0) {
            std::cout << "ladder: use " << vorel::assets::printableText(ladders[static_cast<std::size_t>(i)].name)
                      << " at update " << updates << '\n';
            return apply(vorel::runtime::ladderMount(ladderClimber, ladders, i, input, true));
        }
    }
    const std::pair<int, float> moved = movePlayerWithPole(intent, jump, dt);
    // The move just made may have taken the player off the ground or onto a zipline or pole, so
    // these are asked again. Carrying rules out walking in, though not the A press above.
    if (rig.vertical.mode != vorel::runtime::kGroundMode || ziplineRider.state != vorel::runtime::ZiplineRider::kIdle ||
        poleClimber.state != 0 || carry.carryingMode() != 0) {
        return moved;
    }
    // The walk-in test needs the place and heading after the move; the values read at the top are
    // from before it.
    input.position = rig.position();
    input.heading = static_cast<short>(rig.locomotion.heading);
    const int i =
        vorel::runtime::ladderWalkInTest(ladders, input.position.data(), input.heading, input.clamberRise, blocked);
    if (i < 0) return moved;
    std::cout << "ladder: walk-in " << vorel::assets::printableText(ladders[static_cast<std::size_t>(i)].name)
              << " at update " << updates << '\n';
    return apply(vorel::runtime::ladderMount(ladderClimber, ladders, i, input, false));
}

}  // namespace game_level
