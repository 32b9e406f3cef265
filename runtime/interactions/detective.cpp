// Detective mode's per-update rules: the player's detective states, scanning a footprint
// trail, solving it at its reveal spot, revealing at reveal spots and the delayed
// appearance of reveal props; and the footprint drawing's ground probe and matrix.
#include "runtime/interactions/detective.hpp"

#include "runtime/player/camera_sweep.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace vorel::runtime {

namespace {

constexpr std::uint16_t kSoundSolved = 750;
// Counted in player updates after the reveal state is entered. It must stay below that state's
// length of 116, or the state would end before the reveal spot is started.
constexpr std::uint32_t kRevealStartUpdate = 43;
// Each footprint type owns a block of slots: type 0 has 0 to 15 and type 1 has 16 to 31, which
// uses up kFootprintSlots.
constexpr std::int32_t kSlotsPerType = 16;
constexpr float kLightReach = 6.25f;  // 2.5 units, squared
constexpr float kKeepReach = 64.0f;   // 8 units, squared
// A footprint at 255 falls to 7 in 31 steps and goes dark on the 32nd.
constexpr std::uint8_t kFadeStep = 8;

// Lengths are in updates, compared with stateTimer. The default serves Revealing; Idle is not
// timed.
std::uint32_t stateLength(DetectivePlayerState state) {
    switch (state) {
    case DetectivePlayerState::Entering: return 37;
    case DetectivePlayerState::Leaving: return 19;
    default: return 116;
    }
}

float dot3(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

bool DetectiveSet::inBox(const DetectiveBox& box, const float* origin, const float* point) {
    if (!box.valid) return false;
    for (int k = 0; k < 3; ++k) {
        // The edges count as inside: origin 10, offset 1 and half size 2 accept 9 to 13. Writing
        // the test as a negated <= makes a NaN coordinate fall outside.
        if (!(std::fabs(point[k] - origin[k] - box.offset[k]) <= box.halfSize[k])) return false;
    }
    return true;
}

int DetectiveSet::playerClip() const {
    const auto state = static_cast<std::int32_t>(playerState);
    // The clip id is built from the enum's number, so renumbering DetectivePlayerState would
    // change the clips.
    return state >= 1 && state <= 3 ? 274 + state : 0;
}

// Revealing leaves inDetectiveMode as it was, so a reveal spot can be used in or out of the mode.
// With skip set, the next updatePlayer call does nothing but clear the flag.
void DetectiveSet::enterPlayerState(DetectivePlayerState state, bool skip) {
    playerState = state;
    stateTimer = 0;
    skipPlayerUpdate = skip;
    if (state == DetectivePlayerState::Entering) inDetectiveMode = true;
    if (state == DetectivePlayerState::Leaving) inDetectiveMode = false;
}

void DetectiveSet::triggerMessage(const std::string& name) {
    for (RevealProp& prop : revealProps) {
        // Only a prop still in state 0 reacts; a message during its delay or after its reveal is
        // ignored, so it cannot restart.
        if (prop.name == name && prop.state == 0) prop.requestedState = 1;
    }
}

// Besides queuing the action for the caller, this wakes reveal props of the same name at once. A
// prop with a lower object index than the one being updated therefore reacts in this same update,
// others in the next.
void DetectiveSet::activate(const std::string& name, std::vector<DetectiveAction>& actions) {
    if (name.empty()) return;
    DetectiveAction action;
    action.kind = DetectiveAction::Activate;
    action.name = name;
    actions.push_back(action);
    triggerMessage(name);
}

std::vector<DetectiveAction> DetectiveSet::update(const assets::PlacedObjectState& objects,
                                                  const DetectiveInput& input) {
    std::vector<DetectiveAction> actions;
    // Records by object index; the index runs downward so that later objects go first.
    struct Records {
        DetectiveSpot* spot = nullptr;
        RevealSpot* revealSpot = nullptr;
        RevealProp* revealProp = nullptr;
    };
    // Holds pointers into the three vectors, so none of them may grow or shrink during the loop
    // below. One index can carry a record of each kind, run in the order spot, reveal spot, prop.
    std::map<std::uint64_t, Records, std::greater<>> byIndex;
    for (DetectiveSpot& s : spots) byIndex[s.objectIndex].spot = &s;
    for (RevealSpot& s : revealSpots) byIndex[s.objectIndex].revealSpot = &s;
    for (RevealProp& p : revealProps) byIndex[p.objectIndex].revealProp = &p;
    for (auto& [index, records] : byIndex) {
        if (records.spot && !objects.isDisabled(records.spot->name)) updateSpot(*records.spot, input, actions);
        if (records.revealSpot && !objects.isDisabled(records.revealSpot->name)) {
            updateRevealSpot(*records.revealSpot, input, actions);
        }
        // Reveal props run even while disabled: they are hidden until they appear.
        if (records.revealProp) updateRevealProp(*records.revealProp, actions);
    }
    // The player goes last, so a state requested from a spot here is first seen by that spot in
    // the next update.
    updatePlayer(objects, input);
    return actions;
}

void DetectiveSet::updatePlayer(const assets::PlacedObjectState& objects, const DetectiveInput& input) {
    // Set when a spot has just sent the player into Leaving during this update; without the skip
    // that state would lose one of its 19 updates.
    if (skipPlayerUpdate) {
        skipPlayerUpdate = false;
        return;
    }
    if (playerState != DetectivePlayerState::Idle) {
        ++stateTimer;
        if (playerState == DetectivePlayerState::Revealing && stateTimer == kRevealStartUpdate) {
            // The index is still -1 if Revealing was entered without choosing a spot, and then
            // nothing is revealed.
            if (revealSpotIndex < 0) return;
            if (static_cast<std::size_t>(revealSpotIndex) < revealSpots.size()) {
                revealSpots[static_cast<std::size_t>(revealSpotIndex)].requestedState = 1;
            }
        }
        // The timer is raised before this test, so Entering ends on the 37th update after the one
        // that started it. Input is not read until the update after that.
        if (stateTimer >= stateLength(playerState)) {
            playerState = DetectivePlayerState::Idle;
            stateTimer = 0;
            revealSpotIndex = -1;
        }
        return;
    }
    if (!input.useHeld || !input.allowed) return;

    // Spots and reveal spots together, smallest object index first.
    std::vector<std::pair<std::uint64_t, std::int64_t>> candidates;  // index, spot (>= 0) or ~reveal spot
    for (std::size_t i = 0; i < spots.size(); ++i) candidates.emplace_back(spots[i].objectIndex, static_cast<std::int64_t>(i));
    for (std::size_t i = 0; i < revealSpots.size(); ++i) {
        // The complement keeps both lists in one signed number: reveal spot 0 is stored as -1 and
        // reveal spot 2 as -3, so neither can be mistaken for a detective spot. Applying ~ again
        // gives the index back.
        candidates.emplace_back(revealSpots[i].objectIndex, ~static_cast<std::int64_t>(i));
    }
    // Being stable, the sort keeps a detective spot ahead of a reveal spot that has the same
    // object index.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [objectIndex, which] : candidates) {
        if (which >= 0) {
            DetectiveSpot& spot = spots[static_cast<std::size_t>(which)];
            if (objects.isDisabled(spot.name) || !spot.available || spot.state != 0) continue;
            if (!inBox(spot.useBound, spot.origin.data(), input.position.data())) continue;
            spot.enteredByPlayer = true;
            spot.requestedState = 1;
            enterPlayerState(DetectivePlayerState::Entering, false);
            return;
        }
        const std::size_t r = static_cast<std::size_t>(~which);
        RevealSpot& spot = revealSpots[r];
        if (objects.isDisabled(spot.name) || spot.state != 0 || spot.requestedState != 0) continue;
        if (!inBox(spot.useBound, spot.position.data(), input.position.data())) continue;
        enterPlayerState(DetectivePlayerState::Revealing, false);
        // Remembered for update 43 of the reveal, when the spot itself is asked to start; until
        // then only the player is busy.
        revealSpotIndex = static_cast<std::int32_t>(r);
        return;
    }
    // Pressing the button away from every usable spot leaves detective mode.
    if (inDetectiveMode) enterPlayerState(DetectivePlayerState::Leaving, false);
}

// Settles a pending state change first, then runs the state, then fades the footprints. A request
// made while the state runs is therefore acted on in the next update.
void DetectiveSet::updateSpot(DetectiveSpot& spot, const DetectiveInput& input, std::vector<DetectiveAction>& actions) {
    if (spot.requestedState != spot.state) {
        if (spot.state == 1) {
            // The player leaves the mode with the trail that brought them in, whether it was lost
            // or solved. If they are already leaving by the button, the check keeps the timer from
            // starting over.
            if (spot.enteredByPlayer && playerState != DetectivePlayerState::Leaving) {
                // The player's own step later in this update is skipped.
                enterPlayerState(DetectivePlayerState::Leaving, true);
            }
            spot.enteredByPlayer = false;
        }
        if (spot.requestedState == 2) {
            DetectiveAction sound;
            sound.kind = DetectiveAction::Sound;
            sound.sound = kSoundSolved;
            sound.position = spot.origin;
            actions.push_back(sound);
        }
        spot.state = spot.requestedState;
    }
    if (spot.state == 1) {
        if (inDetectiveMode) {
            scan(spot, input);
        } else {
            spot.requestedState = 0;
        }
    } else if (spot.state == 2) {
        // Both repeat every update while the spot stays solved.
        if (!spot.revealSwitch.empty()) actions.push_back({DetectiveAction::Show, spot.revealSwitch, 0, {}});
        const bool lit = std::any_of(spot.footprints.begin(), spot.footprints.end(),
                                     [](const DetectiveFootprint& f) { return f.slot >= 0 && f.alpha != 0; });
        // The solved spot waits for its last footprint to fade before it is hidden. A trail with
        // none showing is hidden in its first solved update.
        if (!lit) {
            actions.push_back({DetectiveAction::Hide, spot.name, 0, {}});
            spot.available = false;
        }
    }
    // Runs in every state, so an abandoned trail fades too. A footprint lit by this update's scan
    // already drops from 255 to 247 here.
    fadeFootprints(spot);
}

bool DetectiveSet::scan(DetectiveSpot& spot, const DetectiveInput& input) {
    if (!inDetectiveMode) return false;
    bool near = false;
    for (std::size_t i = 0; i < spot.footprints.size(); ++i) {
        const DetectiveFootprint& f = spot.footprints[i];
        std::array<float, 3> v{};
        for (int k = 0; k < 3; ++k) v[k] = input.position[k] - (static_cast<float>(f.offset[k]) * 0.25f + spot.origin[k]);
        const float flat = v[0] * v[0] + v[2] * v[2];
        // The vector runs from the footprint to the player, so a negative dot product means the
        // player faces it. With the player at 0 facing +z and a footprint at z = 2, the dot is -2
        // and the squared distance 4, under 6.25, so it lights. Height does not count in the
        // distance.
        if (dot3(input.facing, v) < 0 && flat < kLightReach) {
            revealFootprint(spot, i);
            near = true;
        } else {
            // A footprint behind the player or out of light reach still keeps the trail alive
            // while it is within 8 units.
            near = near || flat < kKeepReach;
        }
    }
    if (!spot.revealSwitch.empty()) {
        const RevealSpot* target = nullptr;
        for (const RevealSpot& r : revealSpots) {
            // The search does not stop at a match, so the last reveal spot of that name is used.
            if (r.name == spot.revealSwitch) target = &r;
        }
        if (target) {
            std::array<float, 3> v{};
            for (int k = 0; k < 3; ++k) v[k] = input.position[k] - target->position[k];
            if (dot3(input.facing, v) < 0 && v[0] * v[0] + v[2] * v[2] < kLightReach) {
                // Solving needs only the reveal spot in front and within 2.5 units, however many
                // footprints were lit. Returning here passes over the lost-trail test below.
                spot.requestedState = 2;
                return true;
            }
        }
    }
    if (spot.requestedState != 2 && !near) spot.requestedState = 0;
    return true;
}

void DetectiveSet::revealFootprint(DetectiveSpot& spot, std::size_t index) {
    DetectiveFootprint& f = spot.footprints[index];
    // A footprint that still holds a slot is only brightened again, which keeps it from taking a
    // second one.
    if (f.slot < 0) {
        // Only types 0 and 1 have slots; the base is worked out wide so no type overflows it.
        const std::int64_t base = static_cast<std::int64_t>(spot.footprintType) * kSlotsPerType;
        std::int32_t found = -1;
        for (std::int64_t s = base; s < base + kSlotsPerType && s < static_cast<std::int64_t>(footprintSlots.size()); ++s) {
            if (!footprintSlots[static_cast<std::size_t>(s)]) {
                found = static_cast<std::int32_t>(s);
                break;
            }
        }
        // With its type's block full, the footprint stays dark and tries again on the next scan
        // that reaches it. A type of 2 starts at 32, past the last slot, and finds none.
        if (found < 0) return;
        footprintSlots[static_cast<std::size_t>(found)] = true;
        f.slot = found;
    }
    f.alpha = 255;
}

void DetectiveSet::fadeFootprints(DetectiveSpot& spot) {
    for (DetectiveFootprint& f : spot.footprints) {
        if (f.slot < 0 || f.alpha == 0) continue;
        // Values of 9 or less go straight to 0, so the subtraction cannot wrap around. The slot
        // must be freed in the same step that forgets its number, or it would stay taken.
        if (f.alpha > 9) {
            f.alpha = static_cast<std::uint8_t>(f.alpha - kFadeStep);
        } else {
            f.alpha = 0;
            if (static_cast<std::size_t>(f.slot) < footprintSlots.size()) footprintSlots[static_cast<std::size_t>(f.slot)] = false;
            f.slot = -1;
        }
    }
}

// Goes from idle through a timed reveal to done. With revealTime 0.5 and dt 0.25, the first update
// shows the object, the next two bring the timer to 0, and the fourth finishes.
void DetectiveSet::updateRevealSpot(RevealSpot& spot, const DetectiveInput& input,
                                    std::vector<DetectiveAction>& actions) {
    if (spot.state == spot.requestedState) {
        if (spot.state != 1) return;
        if (spot.timer > 0) {
            spot.timer -= input.dt;
            return;
        }
        // Falls through to the finishing block below, so the end of the wait and its activations
        // share one update.
        spot.requestedState = 2;
    } else if (spot.requestedState == 1) {
        // When both names are the same object, hiding it would only be undone by the show that
        // follows.
        if (!spot.fadeObject.empty() && spot.fadeObject != spot.revealObject) {
            actions.push_back({DetectiveAction::Hide, spot.fadeObject, 0, {}});
        }
        if (!spot.revealObject.empty()) actions.push_back({DetectiveAction::Show, spot.revealObject, 0, {}});
        spot.timer = spot.revealTime;
        spot.state = 1;
        return;
    }
    if (spot.requestedState == 2) {
        actions.push_back({DetectiveAction::Hide, spot.name, 0, {}});
        // Each name leaves the record as it is activated, so each activation happens once.
        activate(std::exchange(spot.revealObject, std::string()), actions);
        activate(std::exchange(spot.triggerObject, std::string()), actions);
    }
    spot.state = spot.requestedState;
}

// Two counters run side by side: state handles the delay before the prop appears, phase what
// follows its appearance. Phases advance only in updates that begin with no state change pending.
void DetectiveSet::updateRevealProp(RevealProp& prop, std::vector<DetectiveAction>& actions) {
    if (prop.state == prop.requestedState) {
        if (prop.state == 1) {
            ++prop.delayCounter;
            // A delay of 30 is met on the 30th update in state 1, and the reveal happens in that
            // same update. Delays of 0 and 1 act alike, as the counter is raised before the test.
            if (prop.delayCounter >= prop.revealDelay) prop.requestedState = 2;
        }
        // A timer of 0, or one that reaches 0 now, ends the phase.
        const auto expired = [&prop] { return prop.phaseTimer == 0 || --prop.phaseTimer == 0; };
        if (prop.phase == 1 || prop.phase == 2) {
            if (expired()) {
                actions.push_back({DetectiveAction::Sound, prop.revealObject, prop.doneSound, {}});
                // Reveal type 1 goes straight to phase 6, the end. Type 0 passes through 3, 4 and
                // 5 first and activates its trigger object again on reaching 6. With a phaseLength
                // of 6 the timer starts at 5, so these three phases take 15 updates.
                prop.phase = prop.phase == 1 ? 6 : 3;
                prop.phaseTimer = prop.phaseLength - 1;
                activate(prop.triggerObject, actions);
            }
        } else if (prop.phase >= 3 && prop.phase <= 5) {
            if (expired()) {
                ++prop.phase;
                prop.phaseTimer = prop.phaseLength - 1;
                if (prop.phase == 6) activate(prop.triggerObject, actions);
            }
        }
        // Only a delay that has just run out goes on to the reveal below.
        if (prop.state == prop.requestedState) return;
    }
    if (prop.requestedState == 1) prop.delayCounter = 0;
    if (prop.requestedState == 2 && !prop.revealObject.empty() && prop.phase == 0) {
        // Any type other than 0 or 1 is shown with its spawn sound but gets no phase, so it has
        // neither a done sound nor an activation of its trigger object.
        prop.phase = prop.revealType == 0 ? 2 : prop.revealType == 1 ? 1 : 0;
        prop.phaseTimer = prop.revealTime;
        actions.push_back({DetectiveAction::Show, prop.revealObject, 0, {}});
        actions.push_back({DetectiveAction::Sound, prop.revealObject, prop.spawnSound, {}});
    }
    prop.state = prop.requestedState;
}

std::optional<float> footprintGroundHeight(const CollisionWorld& world, const float* p) {
    CameraResetProbe probe;
    probe.world = &world;
    probe.includeMask = -1;
    probe.excludeMask = 0x30;
    probe.triangleSkipMask = (1ull << 4) | (1ull << 24);
    probe.valid = true;
    const CameraProbeResult hit = probe.nearestHit({p[0], p[1] + 1, p[2]}, {p[0], p[1] - 1, p[2]});
    // No surface between one unit above and one below the point gives an empty result, which
    // differs from a ground height of 0.
    if (!hit.hit) return std::nullopt;
    return hit.point[1];
}

std::array<float, 16> detectiveFootprintMatrix(const std::array<signed char, 4>& o, const float* p) {
    constexpr float kUnit = 0.00787402f;  // 1/127
    // The packed values 0, 0, 0, 127 give an unrotated matrix. The quaternion is not normalised
    // again, so rounding remains: y and w of 90 give about 1.004 where an exact quarter turn has
    // 1.
    const float x = o[0] * kUnit, y = o[1] * kUnit, z = o[2] * kUnit, w = o[3] * kUnit;
    // The rows of the usual rotation matrix stored as its columns: the footprint models are
    // authored for this transposed turn.
    return {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),     0,
            2 * (x * y + z * w),     1 - 2 * (z * z + x * x), 2 * (y * z - x * w),     0,
            2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y), 0,
            p[0],                    p[1],                    p[2],                    1};
}

}  // namespace vorel::runtime
