// Acrobat poles: a bar marked as an acrobat pole hands the hanging player over to the swing,
// which then runs (swings, flips, jumps to linked poles) until the player falls off.
#include "game/session/level_session.hpp"
#include "game/session/traversal.hpp"

#include "runtime/player/camera_pose.hpp"

#include <iostream>

namespace game_level {

// Starts the swing for a player hanging on an acrobat pole and returns true only if it did. Each
// check comes before the first change, so a false result leaves both riders as they were.
bool LevelSession::acrobatPoleHandOver() {
    if (climbBarRider.state != 2 || !climbBarRider.arrived) return false;
    // A negative bar would turn into a huge index here and fail the size check below.
    const auto bar = static_cast<std::size_t>(climbBarRider.bar);
    if (bar >= climbBars.bars.size() || !climbBars.bars[bar].acrobatPole) return false;
    if (!player || !rigHasClips(*player, {44, 45, 46})) return false;
    // Built once and then kept for later swings. The rigHasClips check above makes the at() calls
    // find their clips.
    if (!acrobatClips) {
        acrobatClips = vorel::runtime::acrobatPoleClips(player->clips.at(44), player->clips.at(45), player->clips.at(46));
    }
    vorel::runtime::acrobatPoleStart(acrobatRider, climbBarRider.bar);
    // Resetting the bar rider makes the first check of this method fail on the next call, so the
    // swing is not started over.
    climbBarRider.arrived = false;
    climbBarRider.state = 0;
    return true;
}

// Runs one update of the swing, applies its position and heading to the rig and returns the clip
// number with 1.0. The player must exist, since it is dereferenced unchecked.
std::pair<int, float> LevelSession::acrobatPoleMovePlayer(const vorel::runtime::StickIntent& intent, float dt) {
    game_player::PlayerRig& rig = *player;
    if (!acrobatClips) {
        acrobatClips = vorel::runtime::acrobatPoleClips(rig.clips.at(44), rig.clips.at(45), rig.clips.at(46));
    }
    vorel::runtime::AcrobatPoleInput input;
    input.dt = dt;
    input.position = rig.position();
    input.heading = static_cast<short>(rig.locomotion.heading);
    input.jumpPressed = pad.slot(7).value > 0;
    input.stickActive = intent.active != 0;
    input.stickHeading = static_cast<short>(intent.heading);
    input.cameraYaw = cameraRig ? vorel::runtime::poseYaw(cameraRig->pose) : 0.0f;
    input.linkUsable = [this](const vorel::runtime::ClimbBarLink& link) { return !objectState.isDisabled(link.name); };
    input.groundHeight = traversalGroundHeight(collision, rig);
    // Kept from before the update so that a line is printed only when the state changes.
    const int before = acrobatRider.state;
    const vorel::runtime::AcrobatPoleStep step =
        vorel::runtime::acrobatPoleUpdate(acrobatRider, climbBars, *acrobatClips, input);
    for (const vorel::runtime::ClimbBarSound& sound : step.sounds) queueStepSound(rig, sound.sound);
    setRigPosition(rig, step.position);
    setRigHeading(rig, step.heading);
    // The swing sets the position itself, so fall values are cleared on each update and a drop
    // from the pole begins with no speed left over.
    rig.vertical.fallSpeed = 0;
    rig.vertical.fallDistance = 0;
    rig.vertical.jump = nullptr;
    if (step.active) {
        if (step.state != before) std::cout << "acrobat pole: state " << step.state << " at update " << updates << '\n';
        rig.vertical.mode = vorel::runtime::kGroundMode;
        rig.vertical.groundTriangle = nullptr;
        return {step.clip, 1.0f};
    }
    std::cout << "acrobat pole: fall at update " << updates << '\n';
    rig.vertical.mode = vorel::runtime::kFallMode;
    climbBarRider.lastBar = acrobatRider.target;
    return {6, 1.0f};
}

}  // namespace game_level
