// Climb bars and ledges: the player grabs a bar out of a jump or a fall, hangs and shimmies
// along it, drops or jumps off. Link 3 of the player move chain; an engaged acrobat swing or
// fence vault takes the update before anything else.
#include "game/session/level_session.hpp"
#include "game/session/traversal.hpp"

#include "assets/printable_text.hpp"
#include "runtime/traversal/climb_bar_movement.hpp"

#include <iostream>

namespace game_level {

namespace {

// Logical pad ids of A and B as the bars read them (the same buttons as ids 4 and 5).
constexpr std::size_t kBarA = 6;
constexpr std::size_t kBarB = 7;

}  // namespace

// Answers with the clip to play and its rate. A hanging player is handled entirely by the bar;
// otherwise the rest of the chain moves first and the grab is tested on the result, so a grab
// overrides the move just made.
std::pair<int, float> LevelSession::climbBarMovePlayer(const vorel::runtime::StickIntent& intent, bool jump,
                                                       bool action, float dt) {
    if (acrobatRider.state != 0 || acrobatRider.next != 0) return acrobatPoleMovePlayer(intent, dt);
    if (fenceVaulter.state != 0 || fenceVaulter.pending != 0) return fenceVaultMovePlayer(dt);
    game_player::PlayerRig& rig = *player;
    // Without bars or the three clips, or on a zip line, the bar link steps aside and the next
    // link moves the player.
    if (climbBars.bars.empty() || !rigHasClips(rig, {39, 40, 41}) ||
        ziplineRider.state != vorel::runtime::ZiplineRider::kIdle) {
        return moveClimbingPlayer(intent, jump, action, dt);
    }
    vorel::runtime::ClimbBarInput input;
    input.dt = dt;
    input.stickActive = intent.active != 0;
    input.stickHeading = static_cast<short>(intent.heading);
    // The jump input is true for as long as the button is down, while the drop needs a fresh
    // press.
    input.jumpPressed = pad.slot(kBarB).value > 0;
    input.dropPressed = pad.slot(kBarA).pressEdge > 0;
    input.shimmyMotionPlus = cachedRootMotion(climbBarMotion40, rig, 40);
    input.shimmyMotionMinus = cachedRootMotion(climbBarMotion41, rig, 41);
    input.shimmyRate = clipRate(rig, 40);
    input.usable = [this](const vorel::runtime::ClimbBar& b) { return !objectState.isDisabled(b.name); };
    // Position and heading are copies, so they have to be read again whenever the rig has moved
    // since the last reading.
    const auto refill = [&] {
        input.position = rig.position();
        input.heading = static_cast<short>(rig.locomotion.heading);
    };
    refill();

    const auto hang = [&](const vorel::runtime::ClimbBarStep& step) -> std::pair<int, float> {
        setRigPosition(rig, step.position);
        setRigHeading(rig, step.heading);
        // Hanging counts as ground mode with fall and jump cleared, so a fall that led to the grab
        // does not run on underneath the hang.
        rig.vertical.mode = vorel::runtime::kGroundMode;
        rig.vertical.fallSpeed = 0;
        rig.vertical.fallDistance = 0;
        rig.vertical.groundTriangle = nullptr;
        rig.vertical.jump = nullptr;
        for (const vorel::runtime::ClimbBarSound& sound : step.sounds) queueStepSound(rig, sound.sound);
        return {step.clip, 1.0f};
    };
    const auto leave = [&](const vorel::runtime::ClimbBarStep& step) -> std::pair<int, float> {
        setRigPosition(rig, step.position);
        if (step.leave == 1) {
            std::cout << "climb bar: drop at update " << updates << '\n';
            rig.vertical.mode = vorel::runtime::kFallMode;
            rig.vertical.fallSpeed = 0;
            rig.vertical.fallDistance = 0;
            rig.vertical.jump = nullptr;
            return {6, 1.0f};
        }
        std::cout << "climb bar: jump off at update " << updates << '\n';
        // updatePlayer is called with its jump argument true, and the mode is set to ground first
        // so that the jump begins as it would from a floor.
        rig.vertical.mode = vorel::runtime::kGroundMode;
        climbBarRider.jumpTicks = 0;
        return game_player::updatePlayer(rig, collision, intent, true, dt);
    };
    const auto hanging = [&]() -> std::pair<int, float> {
        const vorel::runtime::ClimbBarStep step = vorel::runtime::climbBarUpdate(climbBarRider, climbBars, input);
        const std::pair<int, float> answer = step.active ? hang(step) : leave(step);
        // Runs after the step whether the player still hangs or has just left the bar.
        acrobatPoleHandOver();
        return answer;
    };
    if (climbBarRider.state != 0) return hanging();

    // Mode and bounce flags are read before the move, which may change them; the tests below
    // compare before with after.
    const std::int32_t before = rig.vertical.mode;
    const bool bouncing = rig.vertical.forceFall != 0 || rig.vertical.skipFallStep != 0;
    const std::pair<int, float> moved = moveClimbingPlayer(intent, jump, action, dt);
    if (ziplineRider.state != vorel::runtime::ZiplineRider::kIdle || brickClimber.state != 0) return moved;
    // Going from ground to jump mode makes started true with the last argument false; in the next
    // update of that jump it is the reverse.
    const bool started = before != vorel::runtime::kJumpMode && rig.vertical.mode == vorel::runtime::kJumpMode;
    const bool ticked = vorel::runtime::climbBarJumpTick(climbBarRider, started, before == vorel::runtime::kJumpMode);
    // Both ends of the update must be in fall mode, so the update in which a fall begins does not
    // test for a grab, nor does a bounce.
    const bool falling =
        before == vorel::runtime::kFallMode && rig.vertical.mode == vorel::runtime::kFallMode && !bouncing;
    if (!ticked && !falling) return moved;
    refill();
    const int i = vorel::runtime::climbBarGrabTest(climbBars, climbBarRider, input.position.data(), input.heading,
                                                   input.usable);
    if (i < 0) return moved;
    std::cout << "climb bar: grab " << vorel::assets::printableText(climbBars.bars[static_cast<std::size_t>(i)].name)
              << (ticked ? "" : " from the fall") << " at update " << updates << '\n';
    const std::pair<int, float> grabbed = hang(vorel::runtime::climbBarGrab(climbBarRider, climbBars, i, input));
    if (ticked) return grabbed;
    // A grab from the fall goes on to its first hanging step in the same update. The button's
    // state is stored first, so a button already down at the grab is on record as held.
    climbBarRider.jumpHeld = input.jumpPressed;
    refill();
    return hanging();
}

}  // namespace game_level
