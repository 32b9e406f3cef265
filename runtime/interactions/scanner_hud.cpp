/*
 * Turns the scanner's state into what the screens show: the reticle, the object markers with their
 * pulse rings, the information panel, the bottom panel and the render overrides. Each class keeps
 * its own display state and builds its pose from plain inputs, so none of them changes the
 * scanner. The timed parts add dt on each call and so need one call per game update. A tap marks
 * the exit button as just toggled and the next follow clears that mark, so touch belongs before
 * follow in an update.
 */
#include "runtime/interactions/scanner_hud.hpp"

#include "runtime/interactions/touch_map_buttons.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

constexpr float kCentreX = 200;
constexpr float kCentreY = 120;
constexpr float kPulseCycle = 0.459f;
constexpr float kRingEnd = 1.1f;
constexpr float kRingRest = 0.3f;
constexpr float kInfoOnLength = 0.7f;
constexpr float kInfoOffLength = 0.2f;
constexpr float kPanelAwayLength = 0.533f;

}  // namespace

// ---- Reticle

void ScannerReticle::reset() {
    current = {kCentreX, kCentreY};
    anchor = {kCentreX, kCentreY};
}

ScannerReticlePose ScannerReticle::update(const ScannerReticleInput& in) {
    ScannerReticlePose pose;
    // Runs opposite to Scanner::zoomFraction: 0 at fovMax and 1 at fovMin, which must differ.
    pose.zoom = 1 - (in.fov - in.fovMin) / (in.fovMax - in.fovMin);
    switch (in.lockState) {
    case 1:
        if (!in.hasBest) break;
        if (in.lockProgress < 1) {
            // The anchor stays put while the lock builds, so the reticle glides from there to the
            // target even if the target moves: from 200 to 260 at progress 0.5 it stands at 230.
            // On arrival the anchor moves too, and the next lock starts from there.
            for (int k = 0; k < 2; ++k) current[k] = anchor[k] + (in.best[k] - anchor[k]) * in.lockProgress;
        } else {
            current = anchor = in.best;
        }
        break;
    case 2:
        if (in.hasBest) current = anchor = in.best;
        break;
    case 5:
    case 6:
    case 7:
    case 8:
        current = anchor = in.hasScan ? in.scan : std::array<float, 2>{kCentreX, kCentreY};
        break;
    default: break;
    }
    pose.position = current;
    switch (in.lockState) {
    case 5:
    case 7:
        pose.lockAnimation = "Ret_LockingOn";
        pose.lockTime = in.scanProgress;
        pose.scanMeter = in.scanProgress;
        pose.scanning = true;
        break;
    case 6:
        pose.lockAnimation = "Ret_LockingOn";
        pose.lockTime = 1;
        pose.scanMeter = 1;
        pose.scanning = true;
        break;
    case 8:
        pose.focusAnimation = "Ret_Focus";
        pose.focusTime = in.scanProgress;
        break;
    default:
        pose.lockAnimation = "Ret_LockingOn";
        pose.focusAnimation = "Ret_Focus";
        pose.focusTime = in.lockProgress;
        break;
    }
    return pose;
}

// ---- Markers

void ScannerMarkers::reset() {
    markers = {};
    slots = {};
    poses.clear();
}

void ScannerMarkers::startPulses(PulseSlot& slot) const {
    slot.rings = {0, 0, 0};
    slot.delays = {0, 0.1f, 0.2f};
}

const std::vector<ScannerMarkerPose>& ScannerMarkers::update(float dt, const std::vector<ScannerMarkerInput>& inputs) {
    const std::size_t n = std::min(inputs.size(), kMarkers);
    poses.assign(n, ScannerMarkerPose{});
    std::size_t slotsUsed = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Fade state belongs to the position in the list, so an object has to keep its index
        // between calls.
        const ScannerMarkerInput& in = inputs[i];
        MarkerState& state = markers[i];
        if (!in.visible) {
            state = MarkerState{};
            continue;
        }
        if (!state.active) {
            state.active = true;
            state.fadingIn = true;
            state.alpha = 0;
            state.pulseClock = 0;
        } else if (state.fadingIn) {
            state.alpha += 2 * dt;
            if (state.alpha >= 1) {
                state.alpha = 1;
                state.fadingIn = false;
            }
        }
        ScannerMarkerPose& pose = poses[i];
        pose.visible = true;
        pose.x = in.x;
        pose.y = in.y;
        const float d = std::hypot(in.x - kCentreX, in.y - kCentreY);
        // Full strength within 20 pixels of the centre, then a linear fall to nothing at 200: at
        // 110 pixels the factor is 0.5.
        const float edge = d <= 20 ? 1.0f : 1 - std::min((d - 20) / 180, 1.0f);
        pose.alpha = state.alpha * edge;
        pose.pulse = state.pulseClock < kPulseCycle ? state.pulseClock : 0.0f;
        // Capped at the cycle length, the clock fails the test above on the next update and the
        // pulse restarts at 0.
        state.pulseClock = std::min(pose.pulse + dt, kPulseCycle);

        // Ring slots go to the visible markers in list order and are not tied to a marker, so when
        // an earlier one hides, the next takes over its slot with the rings as they stand.
        if (slotsUsed >= kPulseSlots) continue;
        pose.hasRings = true;
        PulseSlot& slot = slots[slotsUsed++];
        if (!slot.started) {
            startPulses(slot);
            slot.started = true;
        } else if (std::all_of(slot.rings.begin(), slot.rings.end(), [](float r) { return r >= kRingEnd; })) {
            if (slot.rest == 0) {
                slot.rest = kRingRest;
            } else {
                slot.rest -= dt;
                if (slot.rest <= 0) {
                    slot.rest = 0;
                    startPulses(slot);
                }
            }
        }
        for (std::size_t k = 0; k < 3; ++k) {
            pose.rings[k] = slot.rings[k];
            pose.ringShown[k] = slot.delays[k] <= 0;
            if (slot.delays[k] > 0) {
                slot.delays[k] -= dt;
            } else {
                // Ring speeds are 1, 1.2 and 1.4, so the third, though 0.2 late, reaches 1.1 after
                // about 0.99 seconds, before the first at 1.1. The pose is filled in before the
                // step, so a new ring shows at 0.
                slot.rings[k] = std::min(slot.rings[k] + (1 + 0.2f * static_cast<float>(k)) * dt, kRingEnd);
            }
        }
    }
    return poses;
}

// ---- Information panel

std::int32_t scannerInfoIcon(std::int32_t icon, bool keep) { return icon == 5 && !keep ? 0 : icon; }

void ScannerInfo::reset() { *this = ScannerInfo{}; }

std::int32_t ScannerInfo::select(float y, std::int32_t lockState) {
    const float t = lockState == 6 ? 20.0f : 1000.0f;
    // A band around 105 stops the panel from flickering between sides: in lock state 6, side 1
    // holds until y falls to 85 and side 2 until y passes 125. In other states the band of 1000
    // keeps the side for on-screen positions, and an unset side becomes 2.
    side = (side == 1 ? y > 105 - t : y > 105 + t) ? 1 : 2;
    shownSide = side;
    return side;
}

ScannerInfoPose ScannerInfo::update(const ScannerInfoInput& in) {
    const float length = closing ? kInfoOffLength : kInfoOnLength;
    bool done = false;
    if (animating) {
        timer += in.dt;
        done = timer >= length;
    }
    const bool complete = in.lockState == 6;
    if (complete) {
        hasInfo = in.scanTarget.has_value();
        if (hasInfo) info = *in.scanTarget;
    }
    if (hasInfo) {
        // Full within 25 pixels of the centre (a squared distance of 625) and gone at 60 (625 +
        // 2975 = 3600).
        fade = info.centreDistanceSq < 625 ? 1.0f : std::max(0.0f, 1 - (info.centreDistanceSq - 625) / 2975);
    }
    switch (state) {
    case 0:
        // Only the change into lock state 6 opens the panel, so one finished scan does not reopen
        // it while that state lasts.
        if (complete && lastLock != 6) state = 1;
        break;
    case 1:
        if (in.bestTarget) {
            info = *in.bestTarget;
            hasInfo = true;
        }
        select(in.reticleY, in.lockState);
        animating = true;
        closing = false;
        timer = 0;
        state = 2;
        shownIcon = scannerInfoIcon(static_cast<std::int32_t>(info.icon), false);
        break;
    case 2:
        // A lock lost during opening is acted on only in state 3, so the opening plays out first.
        if (done) state = 3;
        break;
    case 3:
        select(in.reticleY, in.lockState);
        if (!complete) state = 4;
        break;
    case 4:
        animating = true;
        closing = true;
        timer = 0;
        state = 5;
        break;
    case 5:
        if (done) {
            hasInfo = false;
            animating = false;
            closing = false;
            side = 0;
            shownSide = 0;
            state = 0;
            ScannerInfoPose pose;
            pose.time = kInfoOnLength;
            pose.fade = fade;
            pose.icon = shownIcon;
            // Leaves before lastLock is updated, so a scan that first completes in this very
            // update still counts as new on the next one.
            return pose;
        }
        break;
    default: break;
    }
    lastLock = in.lockState;
    ScannerInfoPose pose;
    pose.side = shownSide;
    pose.closing = closing;
    // A storyboard started in this update shows its first frame.
    pose.time = animating ? std::min(length, timer) : length;
    pose.fade = fade;
    pose.icon = shownIcon;
    if (hasInfo) {
        pose.offsetX = info.x - kCentreX;
        pose.offsetY = info.y - kCentreY;
    }
    return pose;
}

// ---- Bottom panel

bool scannerBackTapped(bool down, bool wasHeld, float x, float y) {
    const float dx = x - 32, dy = y - 208;
    return down && !wasHeld && dx * dx + dy * dy <= 32.0f * 32.0f;
}

bool ScannerBottom::touch(const ScannerBottomTouch& t) {
    if (!t.down || touchHeld) {
        touchHeld = t.down;
        return false;
    }
    // Set before the checks, so a press that misses or comes too early is used up, and sliding
    // onto the button does nothing until the finger lifts.
    touchHeld = true;
    if (!scannerBackTapped(t.down, false, t.x, t.y) || !t.scannerOut || !t.ready) return false;
    exitButtonTime = 0;
    exitButtonAnimation = "toggleOn";
    exitOn = true;
    exitJustToggled = true;
    sounds.push_back(kMapButtonSoundToggleOn);
    return true;
}

void ScannerBottom::follow(ScannerPhase before, ScannerPhase now, float dt) {
    if (now == ScannerPhase::Entering && before != ScannerPhase::Entering) {
        mode = 1;
        time = 0;
        if (!scanOn) {
            scanOn = true;
            sounds.push_back(kMapButtonSoundToggleOn);
        }
        exitButtonTime = 0;
        exitOn = false;
        sounds.push_back(kMapButtonSoundToggleOff);
        exitButtonAnimation = "default";
    } else if (now == ScannerPhase::Exiting && before != ScannerPhase::Exiting) {
        mode = 2;
        time = 0;
        scanOn = false;
        sounds.push_back(kMapButtonSoundToggleOff);
        // After a tap the button is already on; this covers exits begun in another way and avoids
        // a second sound.
        if (!exitOn) {
            exitButtonTime = 0;
            exitButtonAnimation = "toggleOn";
            exitOn = true;
            sounds.push_back(kMapButtonSoundToggleOn);
        }
    } else {
        time += dt;
        // The mark left by touch or toggleExit holds the button's clock for this call, so the new
        // animation shows its first frame.
        if (!exitJustToggled) exitButtonTime += dt;
        if (mode == 2 && time >= kPanelAwayLength) mode = 0;
    }
    exitJustToggled = false;
}

std::vector<std::int32_t> ScannerBottom::takeSounds() {
    std::vector<std::int32_t> out;
    // Swapping empties the queue, so each sound is handed out once.
    out.swap(sounds);
    return out;
}

void ScannerBottom::toggleScan(bool on) {
    scanOn = on;
    sounds.push_back(on ? kMapButtonSoundToggleOn : kMapButtonSoundToggleOff);
}

void ScannerBottom::toggleExit(bool on) {
    exitOn = on;
    exitButtonAnimation = on ? "toggleOn" : "toggleOff";
    exitButtonTime = 0;
    exitJustToggled = true;
    sounds.push_back(on ? kMapButtonSoundToggleOn : kMapButtonSoundToggleOff);
}

ScannerBottomPose ScannerBottom::pose() const {
    ScannerBottomPose pose;
    pose.mode = mode;
    if (mode == 0) return pose;
    const bool out = mode == 1;
    pose.charsAnimation = out ? "CharsOff" : "CharsOnDelay";
    pose.charsTime = time;
    pose.charsState = out ? "disabled" : "default";
    pose.exitAnimation = out ? "ExitOnDelay" : "ExitOff";
    pose.exitTime = time;
    pose.exitButtonAnimation = exitButtonAnimation;
    pose.exitButtonTime = exitButtonTime;
    pose.audioAnimation = out ? "AudioOnDelay" : "AudioOff";
    pose.audioTime = time;
    pose.audioState = "disabled";
    return pose;
}

// ---- Render settings

ScannerRenderSettings scannerRender(bool active) {
    ScannerRenderSettings settings;
    // The defaults stand outside scan mode; the tint and glow below apply only while it is active.
    if (!active) return settings;
    constexpr std::uint32_t kTint = 0xffab8126u;  // bytes 26 81 AB FF in memory
    settings.active = true;
    settings.skyOverride.flags = 0x95;
    settings.skyOverride.mode = 3;
    settings.skyOverride.colour = kTint;
    settings.worldOverride.flags = 0xD5;
    settings.worldOverride.mode = 3;
    settings.worldOverride.colour = kTint;
    settings.overrideSky = true;
    settings.noFog = true;
    settings.glowStrength = 0.6f;
    settings.glowSpread = 1.4f;
    return settings;
}

}  // namespace vorel::runtime
