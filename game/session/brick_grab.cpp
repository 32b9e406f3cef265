// Grab bricks: the player catches a climbing brick out of a jump, then climbs, shuffles,
// jumps off or falls off the wall. Link 4 of the player move chain, before the ladders.
#include "game/session/level_session.hpp"
#include "game/session/traversal.hpp"

#include "assets/printable_text.hpp"
#include "runtime/player/camera_pose.hpp"

#include <cmath>
#include <iostream>

namespace game_level {

// Moves the player for one update while bricks can be grabbed. Without bricks, or with one of the
// required clips missing, the whole update goes to movePlayerWithLadder. Otherwise
// brickClimber.state picks the path. When it is nonzero, the climb step places the player, and the
// ladder link runs only for a jump off the wall. When it is zero, the ladder link moves the player
// first, and the position it leaves is then tested against the bricks. The first value returned is
// the clip to play.
std::pair<int, float> LevelSession::moveClimbingPlayer(const vorel::runtime::StickIntent& intent, bool jump,
                                                       bool action, float dt) {
    game_player::PlayerRig& rig = *player;
    bool clipsThere = !rig.clips.empty();
    for (int id : vorel::runtime::kBrickGrabAnimations) clipsThere = clipsThere && rig.clips.count(id) != 0;
    if (grabBricks.empty() || !clipsThere) return movePlayerWithLadder(intent, jump, dt);
    vorel::runtime::updateGrabBricks(grabBricks);

    vorel::runtime::BrickInput input;
    input.dt = dt;
    input.position = rig.position();
    input.heading = static_cast<short>(rig.locomotion.heading);
    input.stickActive = (intent.moveFlags & 1) != 0;
    input.stickHeading = static_cast<short>(intent.heading);
    const float yaw = traversalCameraYaw;
    const float pitch = cameraRig ? vorel::runtime::posePitch(cameraRig->pose) : placeholderCamera.pitch;
    input.cameraYaw = yaw;
    // A unit vector along the view: yaw 0 with pitch 0 gives (0, 0, 1), and a positive pitch tips
    // it downwards.
    input.cameraView = {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    input.jump = jump;
    input.drop = action;
    for (int id : vorel::runtime::kBrickGrabAnimations) {
        vorel::runtime::BrickClip& clip = input.clips[id];
        clip.updates = static_cast<std::uint32_t>(clipUpdates(rig, id));
        clip.motion = cachedRootMotion(brickClipMotion, rig, id);
        clip.fps = clipRate(rig, id);
    }
    input.filter = [this](const vorel::runtime::GrabBrick& b) { return !objectState.isDisabled(b.name); };

    const auto apply = [&](const vorel::runtime::BrickStep& step) -> std::pair<int, float> {
        setRigPosition(rig, step.position);
        setRigHeading(rig, step.heading);
        rig.vertical.jump = nullptr;
        if (step.newState != 0) {
            // A negative index turns into a huge one here, so the bounds check below also covers
            // it and an empty name is printed.
            const auto brick = static_cast<std::size_t>(brickClimber.brick);
            std::cout << "brick grab: state " << step.newState << ' '
                      << vorel::assets::printableText(brick < grabBricks.size() ? grabBricks[brick].name : "")
                      << " at update " << updates << '\n';
        }
        if (step.leave == 2) {
            std::cout << "brick grab: jump at update " << updates << '\n';
            // Ground mode is set first so that the forced jump below starts as one from the
            // ground. The climber is then told of that jump, because this path skips the detection
            // further down.
            rig.vertical.mode = vorel::runtime::kGroundMode;
            const std::pair<int, float> off = movePlayerWithLadder(intent, true, dt);
            vorel::runtime::brickJumpTick(brickClimber, true, false);
            return off;
        }
        rig.vertical.mode = vorel::runtime::kFallMode;
        rig.vertical.fallSpeed = step.drop;
        // Cleared on each update on the wall, so a later fall counts its distance from where the
        // player let go.
        rig.vertical.fallDistance = 0;
        if (step.leave == 1) {
            std::cout << "brick grab: fall at update " << updates << '\n';
            return {6, 1.0f};
        }
        return {step.clip, 1.0f};
    };
    if (brickClimber.state != 0) return apply(vorel::runtime::brickGrabUpdate(brickClimber, grabBricks, input));

    const std::int32_t before = rig.vertical.mode;
    const std::pair<int, float> moved = movePlayerWithLadder(intent, jump, dt);
    // Only the change into jump mode counts as a start: ground before and jump after is a start,
    // jump before and after is not. The old mode must therefore be read before the ladder link
    // runs.
    const bool started = before != vorel::runtime::kJumpMode && rig.vertical.mode == vorel::runtime::kJumpMode;
    if (!vorel::runtime::brickJumpTick(brickClimber, started, before == vorel::runtime::kJumpMode)) return moved;
    // The ladder link may have ended the jump in this same update, so the mode is checked again
    // after the move.
    if (rig.vertical.mode != vorel::runtime::kJumpMode || carry.carryingMode() != 0) return moved;
    const std::array<float, 3> at = rig.position();
    const int i = vorel::runtime::brickGrabTest(grabBricks, at.data(), static_cast<short>(rig.locomotion.heading),
                                                input.filter);
    if (i < 0) return moved;
    return apply(vorel::runtime::brickGrabEnter(brickClimber, grabBricks, i));
}

}  // namespace game_level
