/*
 * Runs scan mode as a phase machine that each call of update moves on by one step. A scan press
 * inside a qualifying zone starts TakingOut, frame counts then lead through Entering to Active,
 * and an exit press or a script request of 0 leads through Exiting back to Idle. The helpers
 * append triggers, sounds, clips and pose changes in order to the list that update returns; a pose
 * event carries no numbers, so the new pose is read from the scanner's own fields.
 */
#include "runtime/interactions/scanner.hpp"

#include "runtime/player/angles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorel::runtime {

namespace {

constexpr std::uint32_t kClipScannerOut = 520;
constexpr std::uint32_t kClipScannerAway = 519;
constexpr std::uint32_t kSoundTakenOut = 25;
constexpr std::uint32_t kSoundPutAway = 26;
constexpr std::uint32_t kSoundHum = 39;
constexpr std::uint32_t kSoundScanLoop = 238;
constexpr std::uint32_t kEnteringFrames = 20;
// Counted from the start of Entering, because the step into Active does not reset frame: Active
// begins at 20 and becomes ready 36 updates later.
constexpr std::uint32_t kReadyFrame = 56;
constexpr std::uint32_t kExitTurnFrame = 20;
constexpr std::uint32_t kExitFrames = 57;
constexpr float kEyeHeight = 1.7f;
constexpr float kRadiansPerDegree = 0.017453294f;

// Heading units rounded to the nearest whole unit and kept to 16 bits; NaN and infinities
// give 0, so no conversion ever leaves the integer range.
std::int16_t roundedHeading(float units) {
    if (!std::isfinite(units)) return 0;
    const long whole = std::lround(std::fmod(units, 65536.0f));
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned long>(whole) & 0xFFFFu));
}

}  // namespace

const char* scannerPhaseWord(ScannerPhase phase) {
    switch (phase) {
    case ScannerPhase::Idle: return "idle";
    case ScannerPhase::TakingOut: return "taking-out";
    case ScannerPhase::Entering: return "entering";
    case ScannerPhase::Active: return "active";
    case ScannerPhase::Exiting: return "exiting";
    }
    return "?";
}

const ScannerZone* Scanner::zone() const {
    if (zoneIndex < 0 || static_cast<std::size_t>(zoneIndex) >= zones.size()) return nullptr;
    return &zones[static_cast<std::size_t>(zoneIndex)];
}

bool Scanner::zoneQualifies(const ScannerInput& input, const ScannerZone& z) const {
    if (!input.zoneUsable || !z.hasBound || z.scannerMode > 1) return false;
    for (int k = 0; k < 3; ++k) {
        const float away = std::fabs(playerPosition[k] - z.position[k] - z.boundOffset[k]);
        // The box is axis-aligned and its faces lie outside it: with a half size of 1, a distance
        // of exactly 1 fails. Writing the test as a negated less-than also rejects NaN.
        if (!(away < z.boundHalfSize[k])) return false;
    }
    return true;
}

std::vector<ScannerEvent> Scanner::update(const ScannerInput& input) {
    std::vector<ScannerEvent> events;
    // Taken before the field is cleared below, so a script request lasts for one update whether or
    // not the phase can use it.
    const std::int32_t request = scriptRequest;
    if (phase == ScannerPhase::Idle) {
        playerPosition = input.playerPosition;
        playerHeading = input.playerHeading;
        scriptRequest = -1;
        if (request == 1) return events;
        if (input.scanPressed && input.canStart && ready && !zones.empty() && input.zoneEnabled) {
            for (std::size_t i = 0; i < zones.size(); ++i) {
                if (!zoneQualifies(input, zones[i])) continue;
                startEnter(i, events);
                break;
            }
        }
        align(input, events);
        return events;
    }

    // Copying the input during alignment would discard the turn and shift that align has built up
    // over earlier updates.
    if (!aligning) {
        playerPosition = input.playerPosition;
        playerHeading = input.playerHeading;
    }
    ++frame;
    scriptRequest = -1;
    align(input, events);
    switch (phase) {
    case ScannerPhase::TakingOut:
        // The match is exact and frame is already 1 on the first update after the press, so
        // takeOutFrames must be at least 1 and must not drop below frame midway.
        if (frame == input.takeOutFrames) {
            scannerOut = true;
            cameraReady = false;
            phase = ScannerPhase::Entering;
            frame = 0;
            sound(SoundRequest::Kind::Play, kSoundTakenOut, events);
        }
        break;
    case ScannerPhase::Entering:
        if (frame == kEnteringFrames) {
            phase = ScannerPhase::Active;
            baseYaw = static_cast<float>(playerHeading) / kHeadingsPerRadian;
            const ScannerZone* z = zone();
            cameraPosition = {playerPosition[0],
                              playerPosition[1] + kEyeHeight * input.heightScale + (z ? z->cameraYOffset : 0.0f),
                              playerPosition[2]};
            if (z) fire(z->enterTrigger, events);
        }
        break;
    case ScannerPhase::Active:
        // Exit waits for ready, so a press or request before frame 56 is dropped, not remembered.
        if (ready && (input.exitPressed || request == 0)) {
            sound(SoundRequest::Kind::Stop, kSoundScanLoop, events);
            startExit(events);
            break;
        }
        if (frame == kReadyFrame) ready = true;
        align(input, events);
        if (frame >= kReadyFrame) updateCamera(input, events);
        if (!playing(input, kSoundPutAway) && !playing(input, kSoundHum)) sound(SoundRequest::Kind::Play, kSoundHum, events);
        if (frame < kReadyFrame) break;
        if (lockState == 5 && !playing(input, kSoundScanLoop)) sound(SoundRequest::Kind::Play, kSoundScanLoop, events);
        updateRecords();
        updateTarget(input, events);
        break;
    case ScannerPhase::Exiting:
        if (frame == kExitTurnFrame) {
            if (const ScannerZone* z = zone()) fire(z->exitTrigger, events);
            ScannerEvent clip;
            clip.kind = ScannerEvent::PlayerClip;
            clip.clip = kClipScannerAway;
            events.push_back(clip);
            // The camera's yaw becomes the heading, so the player ends up facing where the scanner
            // looked. The pose event has to be applied from this update, since the next one copies
            // the heading from the input again.
            playerHeading = roundedHeading(kHeadingsPerRadian * yaw);
            ScannerEvent pose;
            pose.kind = ScannerEvent::PlayerPose;
            events.push_back(pose);
        }
        if (frame == kExitFrames) {
            phase = ScannerPhase::Idle;
            scannerOut = false;
            ready = true;
            // The zone index is kept until now because the exit trigger at frame 20 still needs
            // it. Setting ready just above is what lets the next scan press start.
            zoneIndex = -1;
            lockState = 0;
            lockProgress = 0;
            lockCandidate = -1;
            scanProgress = 0;
            bestRecord = -1;
            scanRecord = -1;
            scanCandidate = -1;
            elevationOffset = 0;
            yawOffset = 0;
        }
        break;
    case ScannerPhase::Idle: break;
    }
    return events;
}

void Scanner::startEnter(std::uint64_t index, std::vector<ScannerEvent>& events) {
    phase = ScannerPhase::TakingOut;
    frame = 0;
    alignProgress = 0;
    zoneIndex = static_cast<std::int32_t>(index);
    ready = false;
    aligning = true;
    const ScannerZone* z = zone();
    alignHeading = roundedHeading(z ? z->rotation * kRadiansPerDegree * kHeadingsPerRadian : 0.0f);
    ScannerEvent clip;
    clip.kind = ScannerEvent::PlayerClip;
    clip.clip = kClipScannerOut;
    events.push_back(clip);
    if (z) fire(z->preEnterTrigger, events);
}

void Scanner::startExit(std::vector<ScannerEvent>& events) {
    ready = false;
    phase = ScannerPhase::Exiting;
    frame = 0;
    sound(SoundRequest::Kind::Stop, kSoundHum, events);
    sound(SoundRequest::Kind::Play, kSoundPutAway, events);
    // Left in playingSounds, this id would block the hum in the next session when there is no
    // soundPlaying callback, because the set does not notice a sound ending by itself.
    playingSounds.erase(kSoundPutAway);
}

void Scanner::align(const ScannerInput& input, std::vector<ScannerEvent>& events) {
    if (!aligning) return;
    const ScannerZone* z = zone();
    if (!z || alignProgress >= 1.0f) {
        aligning = false;
        return;
    }
    // Wrapping the difference to 16 bits picks the shorter way round: from 32000 to -32000 it is
    // 1536, not -64000. The clamp allows 2048 units an update, so a half turn of 32768 takes 16
    // updates whatever dt is.
    const int difference = static_cast<std::int16_t>(static_cast<std::uint16_t>(alignHeading - playerHeading));
    const int turn = std::clamp(difference, -2048, 2048);
    playerHeading = static_cast<std::int16_t>(static_cast<std::uint16_t>(playerHeading + turn));
    // Each step covers a growing share of the distance left: at 1/30 s the shares are 0, 0.05,
    // 0.10 and so on, so the first call only turns the player.
    for (int k = 0; k < 3; ++k) playerPosition[k] += (z->position[k] - playerPosition[k]) * alignProgress;
    alignProgress += 1.5f * input.dt;
    ScannerEvent pose;
    pose.kind = ScannerEvent::PlayerPose;
    events.push_back(pose);
}

ScannerView Scanner::view() const { return {cameraPosition, yaw, pitch, fov}; }

float Scanner::zoomFraction() const { return (fov - fovMin) / (fovMax - fovMin); }

std::uint32_t Scanner::playerClip() const {
    switch (phase) {
    case ScannerPhase::Idle: return 0;
    case ScannerPhase::Exiting: return frame < kExitTurnFrame ? kClipScannerOut : kClipScannerAway;
    default: return kClipScannerOut;
    }
}

bool Scanner::playing(const ScannerInput& input, std::uint32_t id) const {
    // The callback takes precedence; the fallback set only knows what was asked for, so there a
    // sound counts as playing until it is stopped or erased.
    if (input.soundPlaying) return input.soundPlaying(id);
    return playingSounds.count(id) != 0;
}

void Scanner::sound(SoundRequest::Kind kind, std::uint32_t id, std::vector<ScannerEvent>& events) {
    ScannerEvent event;
    event.kind = ScannerEvent::Sound;
    event.sound.kind = kind;
    event.sound.sound = static_cast<std::int32_t>(id);
    event.sound.handle = kSoundHandle;
    event.sound.value = -1.0f;
    events.push_back(event);
    if (kind == SoundRequest::Kind::Play) {
        playingSounds.insert(id);
    } else {
        playingSounds.erase(id);
    }
}

void Scanner::fire(const std::string& name, std::vector<ScannerEvent>& events) const {
    if (name.empty()) return;
    ScannerEvent event;
    event.kind = ScannerEvent::Trigger;
    event.name = name;
    events.push_back(event);
}

}  // namespace vorel::runtime
