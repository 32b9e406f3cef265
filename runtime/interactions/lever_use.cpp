/*
 * Works out the timing and use spot of a lever pull and runs the pull as a small state machine.
 * PlayerLeverUse::start copies the setup and takes the first walking step; each update then walks,
 * pulls or finishes. A phase change is first queued in pending and entered at the next update,
 * which reports it through phaseChanged. The caller has to apply position and heading and carry
 * out the clip commands and switch requests, since nothing here touches the player or the lever.
 */
#include "runtime/interactions/lever_use.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/interactions/turn_towards.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/player/vertical_motion.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vorel::runtime {

namespace {

constexpr std::uint32_t kActionTrack = 0x98D31B7Eu;

}  // namespace

int leverSwitchClip(int leverType, int characterSwitchClip) {
    switch (leverType) {
    case 6: return 185;
    case 7: return 191;
    case 0: return characterSwitchClip;
    default: return 0;
    }
}

LeverClipTiming leverClipTiming(const assets::Animation& animation) {
    LeverClipTiming timing;
    const float fps = clipFramesPerSecond(animation);
    timing.length = static_cast<float>(assets::animationLength(animation)) / fps;
    // Key times are fractions of the span from first to last frame: 31 frames at 30 per second
    // span 1 second, so a key at 0.4 acts at 0.4 seconds. A single frame spans 0.
    const float duration = animation.frames > 1 ? static_cast<float>(animation.frames - 1) / fps : 0.0f;
    for (const auto& tracks : animation.subTracks) {
        for (const assets::AnimTrack& track : tracks) {
            if (track.id != kActionTrack) continue;
            float previous = 0;
            for (const assets::CurveKey& key : track.keys) {
                // Measured against the key before, starting from 0: a first key of 1 counts, a
                // ramp of 0, 0.4, 0.8 does not.
                if (key.value - previous > 0.5f) {
                    timing.actionTime = duration * key.time;
                    return timing;
                }
                previous = key.value;
            }
        }
    }
    return timing;
}

std::optional<UseLerpTarget> leverUseTarget(const assets::Model& model, const std::array<float, 16>& placement) {
    const std::size_t count = std::min(model.nodeNames.size(), model.nodeMatrices.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (assets::lowerAscii(model.nodeNames[i]) != "char_pelmin_use") continue;
        const std::array<float, 16> world = assets::multiply(model.nodeMatrices[i], placement);
        UseLerpTarget target;
        target.position = {world[12], world[13], world[14]};
        // Elements 8 to 10 are the node's z axis in the world; its x and z parts give the facing.
        target.heading = static_cast<std::int16_t>(radiansHeading(std::atan2(world[8], world[10])));
        return target;
    }
    return std::nullopt;
}

void PlayerLeverUse::start(std::uint64_t leverIndex, const float* playerPosition, short playerHeading,
                           const LeverUseSetup& setup, float dt) {
    target = setup.target;
    hasTarget = setup.hasTarget;
    timing = setup.timing;
    clip = setup.clip;
    turns = setup.turns;
    hold = setup.hold;
    index = leverIndex;
    lerp = 0;
    clipTime = 0;
    actionDone = false;
    phase = kWalking;
    pending = 0;
    startPosition = {playerPosition[0], playerPosition[1], playerPosition[2]};
    position = startPosition;
    heading = playerHeading;
    // Without a use spot the player's own pose becomes the target, so the walking phase still runs
    // its time on the spot.
    if (!hasTarget) {
        target.position = startPosition;
        target.heading = playerHeading;
        hasTarget = true;
    }
    stepLerp(dt);
}

void PlayerLeverUse::stepLerp(float dt) {
    if (heading != target.heading) heading = turnTowards(heading, target.heading, kWalkTurn);
    // Tested before lerp advances, so the pull is queued one call after arrival. At dt 0.1, start
    // reaches 0.5, the first update 1, the second queues kPulling and the third enters it.
    if (lerp == 1.0f) {
        heading = target.heading;
        pending = kPulling;
        return;
    }
    lerp = std::min(lerp + dt / kWalkSeconds, 1.0f);
    for (int k = 0; k < 3; ++k) position[k] = startPosition[k] + (target.position[k] - startPosition[k]) * lerp;
}

bool PlayerLeverUse::actionDue() const { return timing.actionTime >= 0 && clipTime >= timing.actionTime; }

LeverUseResult PlayerLeverUse::update(float dt, bool held, bool turningOn) {
    LeverUseResult result;
    result.phase = static_cast<std::uint32_t>(phase);
    bool atEndStep = false;  // step 3 (false) or straight to step 4 (true)
    if (pending != 0) {
        phase = pending;
        pending = 0;
        result.phase = static_cast<std::uint32_t>(phase);
        result.phaseChanged = true;
        // Either finishing phase lasts a single update: the result reports 1 or 77 while phase is
        // already back at idle.
        if (phase != kPulling) {
            phase = kIdle;
            result.finished = true;
            return result;
        }
        actionDone = false;
        // Three turns leave 2 here and play the clip three times if the player keeps holding; 0
        // and 1 both play it once.
        turnsLeft = turns - 1;
        clipTime = dt;
        if (turnsLeft > 0) {
            result.clipCommand = 1;
            if (actionDue()) actionDone = true;
            atEndStep = true;
        } else if (actionDue()) {
            actionDone = true;
            if (!turningOn) result.requestSwitch = true;
        }
    } else {
        if (phase == kWalking) {
            stepLerp(dt);
            return result;
        }
        if (phase != kPulling) return result;
        clipTime += dt;
        if (!actionDone && actionDue()) {
            actionDone = true;
            if (turnsLeft > 0) {
                atEndStep = true;
            } else if (!turningOn) {
                result.requestSwitch = true;
            }
        }
    }
    bool end = false;
    if (!atEndStep && turnsLeft < 0) {
        if (clipTime < timing.length) return result;
        end = true;
    }
    if (!end) {
        if (clipTime < timing.length) return result;
        turnsLeft -= 1;
        if (turnsLeft >= 0) {
            if (held) {
                actionDone = false;
                result.clipCommand = 1;  // pull again
                clipTime = 0;
            } else {
                result.clipCommand = 2;  // let go before the last turn: no switch
                pending = kFinished;
            }
            return result;
        }
    }
    if (hold) {
        pending = kFinishedHolding;
    } else {
        pending = kFinished;
        // With several turns the switch is requested when the last clip ends, whatever turningOn
        // says; a holding pull skips this request.
        if (turns > 1) result.requestSwitch = true;
    }
    return result;
}

}  // namespace vorel::runtime
