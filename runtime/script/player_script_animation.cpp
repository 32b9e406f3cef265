/*
 * Plays clips on the player at a level script's request and turns them into per-update movement. A
 * play finds or loads the clip, fills the slots and leaves a pending request for state 80. The
 * next update enters that state, and later updates watch the slots until they report a stop, then
 * go back to state 1. Timing runs on a tick clock that update moves. Root motion is sampled at the
 * tick from before the step, so update has to run before rootMotion.
 */
#include "runtime/script/player_script_animation.hpp"

#include "assets/level.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/player/player_motion.hpp"
#include "runtime/script/animation_clip_info.hpp"
#include "runtime/script/animation_natives.hpp"

#include <cmath>
#include <exception>
#include <utility>

namespace vorel::runtime {

namespace {

const char kPlayer[] = "player1";

}  // namespace

// The returned function holds the archive by reference, so the archive must outlive it and the
// driver that stores it. Parse exceptions pass through here and through clipOf; play is where they
// are caught.
AnimationLoader archiveAnimationLoader(assets::VaskArchive& archive) {
    return [&archive](const std::string& path) -> std::optional<assets::Animation> {
        const assets::VaskEntry* entry = archive.find(path);
        if (!entry) return std::nullopt;
        return archive.parse(*entry, assets::parseAnimation);
    };
}

PlayerScriptAnimation::PlayerScriptAnimation(AnimationLoader clipLoader) : loader(std::move(clipLoader)) {}

// An empty folder also drops its slash: folder "Idle" and clip "Wave" give
// "models/char_pelmin/idle/wave.bfnanm", while clip "Wave" alone gives
// "models/char_pelmin/wave.bfnanm".
std::string PlayerScriptAnimation::clipPath(const std::string& folder, const std::string& clip) {
    return assets::lowerAscii("models/char_pelmin/" + (folder.empty() ? std::string() : folder + "/") + clip + ".bfnanm");
}

const PlayerScriptAnimation::Clip* PlayerScriptAnimation::clipOf(const std::string& path) {
    if (const auto found = clips.find(path); found != clips.end()) return &found->second;
    if (!loader) return nullptr;
    std::optional<assets::Animation> animation = loader(path);
    // A failed load stores nothing, so the next play of the same path asks the loader again.
    if (!animation) return nullptr;
    // The id is the number of clips already stored (0, 1, 2, ...), which stays unique only as long
    // as nothing is erased from the map.
    const auto id = static_cast<std::uint32_t>(clips.size());
    Clip clip{std::move(*animation), {}};
    clip.info = animationClipInfo(clip.animation, id);
    const Clip* stored = &clips.emplace(path, std::move(clip)).first->second;
    // Map nodes do not move when others are inserted, so this pointer stays valid as more clips
    // load.
    clipsById[id] = stored;
    return stored;
}

void PlayerScriptAnimation::play(const AnimationPlay& request) {
    if (request.object != kPlayer || !request.request.character) return;
    const Clip* clip = nullptr;
    const std::string path = clipPath(request.request.folder, request.request.clip);
    try {
        clip = clipOf(path);
    } catch (const std::exception& e) {
        // A clip that cannot be read must not end the level: the play is ignored, as for a
        // missing clip, and the failure is kept for the level session to report.
        faults_.push_back(path + ": " + e.what());
        return;
    }
    if (!clip) return;
    // Reuse needs all three: a filled slot, slots that belong to a script, and the same clip
    // already in slot 0.
    const bool reuse = slots.count != 0 && scriptOwned && clip->info.id == slots.slots[0].clipId;
    playCharacterAnimation(slots, scriptOwned, clip->info, reuse, request.request.loop, clock);
    requestedState = kPlayerScriptedState;
    pending = true;
    // Without the old sample the next rootMotion only records a starting point, so the player does
    // not jump by the distance between two plays.
    lastSample.reset();
}

void PlayerScriptAnimation::stop(const std::string& name) {
    if (name == kPlayer) slots.stop(clock);
}

std::optional<bool> PlayerScriptAnimation::currentNearEnd(const std::string& name) const {
    if (name != kPlayer || slots.count == 0) return std::nullopt;
    // A play that no update has picked up yet counts too, so a script can ask about its clip right
    // after starting it.
    if (state != kPlayerScriptedState && !(pending && requestedState == kPlayerScriptedState)) return std::nullopt;
    return slots.currentNearEnd(clock);
}

void PlayerScriptAnimation::advance(float dt) {
    // The clock has 3000 ticks to the second: a step of 1/60 s adds 50.
    clock += std::llround(static_cast<double>(dt) * 3000.0);
}

std::uint8_t PlayerScriptAnimation::update(float dt) {
    // A NaN or infinite step moves no clock (llround of it is undefined).
    if (!std::isfinite(dt)) dt = 0;
    previousClock = clock;
    entered = false;
    if (pending) {
        // A real change of state takes the whole update and returns 1; the slots are not looked at
        // until the next one.
        if (requestedState != state) {
            state = enteredState = requestedState;
            entered = true;
            pending = false;
            advance(dt);
            return 1;
        }
        if (requestedState != kPlayerScriptedState) {
            pending = false;
            advance(dt);
            return 0;
        }
    } else if (state != kPlayerScriptedState) {
        advance(dt);
        return 0;
    }
    // Only state 80 gets this far. A stopped clip asks for state 1, which is entered below while
    // the result is still 2, so the caller learns of the return to normal from `entered` and not
    // from the result.
    if (slots.kind(clock) == kModeStopped) {
        requestedState = kPlayerNormalState;
        pending = false;
    } else if (!pending) {
        advance(dt);
        return 2;
    }
    if (requestedState == state) {
        pending = false;
    } else {
        state = enteredState = requestedState;
        entered = true;
        pending = false;
    }
    advance(dt);
    return 2;
}

const assets::Animation* PlayerScriptAnimation::animation() const {
    if (slots.count == 0) return nullptr;
    const auto found = clipsById.find(slots.slots[0].clipId);
    return found == clipsById.end() ? nullptr : &found->second->animation;
}

double PlayerScriptAnimation::frameAt(std::int64_t tick) const {
    const assets::Animation* clip = animation();
    if (!clip) return 0;
    const float frame = slots.position(0, tick, 0).frame;
    // Written as a negated test so that NaN gives 0 as well. The upper limit is the last frame: in
    // a clip of 30 frames, 31.5 becomes 29.
    if (!(frame > 0)) return 0;
    const double last = clip->frames == 0 ? 0.0 : static_cast<double>(clip->frames - 1);
    return std::min(static_cast<double>(frame), last);
}

double PlayerScriptAnimation::frame() const { return frameAt(clock); }

std::optional<ScriptRootStep> PlayerScriptAnimation::rootMotion(std::int16_t heading) {
    const assets::Animation* clip = animation();
    if (!clip) return std::nullopt;
    const std::optional<RootSample> sample = rootSample(*clip, frameAt(previousClock));
    if (!sample) return std::nullopt;
    const std::uint32_t serial = slots.slots[0].serial;
    // Samples are compared only within one slot serial; the first sample of a new one has nothing
    // to be measured from and yields no step.
    if (!lastSample || lastSerial != serial) {
        lastSample = sample;
        lastSerial = serial;
        return std::nullopt;
    }
    const RootSample previous = *lastSample;
    lastSample = sample;

    float yaw;
    if (cacheValid && cachedHeading == heading) {
        yaw = cachedYaw;
    } else {
        // Headings count 65536 to the turn, so 16384 / 10430.378 is about 1.5708 radians, a
        // quarter turn.
        yaw = static_cast<float>(heading) / 10430.378f;
        cachedYaw = yaw;
    }
    assets::Placement placement;
    placement.rotation = {0, yaw * 57.29578f, 0};
    const NodeMatrix turn = assets::placementMatrix(placement);
    const RootSample delta = rootDelta(previous, *sample);
    const NodeMatrix moved = applyRootDelta(turn, delta);
    cachedHeading = heading;
    cacheValid = true;

    ScriptRootStep step;
    if (delta.yaw != 0) {
        const float newYaw = std::atan2(moved[8], moved[10]);
        // The unrounded yaw is kept beside the truncated heading. If the caller passes that
        // heading back, the turn continues from the exact angle and the truncation losses do not
        // add up; any other heading is converted afresh.
        cachedYaw = newYaw;
        // Through the one float-to-integer rule, so a NaN yaw stays defined.
        const auto newHeading = static_cast<std::int16_t>(assets::truncatedLowBits(newYaw * 10430.378f, 16));
        cachedHeading = newHeading;
        step.heading = newHeading;
        step.hasHeading = true;
    }
    step.x = moved[12];
    step.y = moved[13];
    step.z = moved[14];
    return step;
}

std::vector<std::string> PlayerScriptAnimation::takeFaults() { return std::exchange(faults_, {}); }

void applyScriptStateEnter(std::int32_t state, VerticalState& vertical) {
    vertical.fallSpeed = 0;
    if (state == kPlayerNormalState) vertical.fallDistance = 0;
}

void applyScriptRootStep(const ScriptRootStep& step, LocomotionState& locomotion, VerticalState& vertical,
                         const CollisionWorld& collision, float dt) {
    if (step.hasHeading) locomotion.heading = static_cast<std::uint16_t>(step.heading);
    // The target follows the heading even when the step has no turn, so no earlier target is left
    // to steer towards.
    locomotion.targetHeading = static_cast<std::int16_t>(locomotion.heading);
    playerRootStepUpdate(locomotion, vertical, collision, step.x, step.z, dt, step.y);
}

}  // namespace vorel::runtime
