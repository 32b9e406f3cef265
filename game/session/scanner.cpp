// Scan mode: the scanner's input from the player and the pad, its triggers, sounds and the
// player's pose put back, the phase log, the bottom-screen panel, the scanner's camera and
// its overlay on the top screen in place of the HUD.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "frontend/scanner_overlay.hpp"
#include "runtime/player/follow_camera.hpp"

#include <iostream>

namespace game_level {
namespace {

// The scanner always advances by one fixed step, whatever the update's step.
constexpr float kScannerStep = 1.0f / 30.0f;
constexpr float kScannerEyeHeightScale = 0.85f;
constexpr std::uint32_t kScannerTakeOutFrames = 49;
// Logical pad slots the scanner reads besides A: B again, Y, the d-pad, L and R.
constexpr std::size_t kScannerBack = 7;
constexpr std::size_t kDpadUp = 0, kDpadDown = 1, kDpadLeft = 2, kDpadRight = 3;

bool pressed(const vorel::runtime::PadDevice& pad, std::size_t slot) { return pad.slot(slot).pressEdge > 0; }

// The record at a signed index, none when the index is out of range.
const vorel::runtime::ScannerRecord* recordAt(const vorel::runtime::Scanner& scanner, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= scanner.records.size()) return nullptr;
    return &scanner.records[static_cast<std::size_t>(index)];
}

std::optional<vorel::runtime::ScannerInfoTarget> infoTarget(const vorel::runtime::Scanner& scanner,
                                                            std::int32_t index) {
    const vorel::runtime::ScannerRecord* record = recordAt(scanner, index);
    if (record == nullptr) return std::nullopt;
    const std::uint32_t icon = record->target < scanner.targets.size() ? scanner.targets[record->target].infoIcon : 0;
    return vorel::runtime::ScannerInfoTarget{record->screenX, record->screenY, record->centreDistanceSq, icon};
}

}  // namespace

bool LevelSession::worldObjectUseOpen() const {
    return !runnerHoldsPlayer() && !runner.director.active && !runner.cutscenes.movie.has_value();
}

void LevelSession::updateScanner(const vorel::runtime::PadState& input) {
    // A script's "enablescanner" reaches the scanner once per call.
    const std::uint32_t enableCalls =
        runner.objectives.calls[static_cast<std::size_t>(vorel::runtime::ObjectiveNativeKind::EnableScanner)];
    if (enableCalls != scannerEnableCount) {
        scannerEnableCount = enableCalls;
        scanner.scriptRequest = runner.objectives.scannerEnabled ? 1 : 0;
    }

    vorel::runtime::ScannerInput in;
    in.dt = kScannerStep;
    in.playerPosition = player->position();
    in.playerHeading = static_cast<std::int16_t>(player->locomotion.heading);
    in.heightScale = kScannerEyeHeightScale;
    in.takeOutFrames = kScannerTakeOutFrames;
    in.canStart = worldObjectUseOpen() && carry.phase == 0 && carry.carryingMode() == 0 &&
                  player->vertical.mode == vorel::runtime::kGroundMode;
    in.scanPressed = pressed(pad, vorel::runtime::kPadA);
    in.scanHeld = pad.slot(vorel::runtime::kPadAHeld).value;
    // The zone flags are those of the zone in use, of the first zone while none is: they gate
    // the scanner as a whole, so a disabled first zone keeps it in the hand in every zone.
    if (!scanner.zones.empty()) {
        const std::size_t current =
            scanner.zoneIndex >= 0 && static_cast<std::size_t>(scanner.zoneIndex) < scanner.zones.size()
                ? static_cast<std::size_t>(scanner.zoneIndex)
                : 0;
        const std::string& name = scanner.zones[current].name;
        in.zoneEnabled = !objectState.isDisabled(name);
        const vorel::runtime::ObjectNativeFlags* set = runner.objectNatives.flags(name);
        in.zoneUsable = set == nullptr || !set->usableSet || set->usable;
    }
    in.exitPressed = pressed(pad, kScannerBack);
    in.cancelPressed = pressed(pad, vorel::runtime::kPadY);
    in.lookX = pad.slots[vorel::runtime::kSlotStickX].value;
    in.lookY = pad.slots[vorel::runtime::kSlotStickY].value;
    in.lookUp = pad.slot(kDpadUp).value != 0;
    in.lookDown = pad.slot(kDpadDown).value != 0;
    in.lookLeft = pad.slot(kDpadLeft).value != 0;
    in.lookRight = pad.slot(kDpadRight).value != 0;
    in.zoomOut = pad.slot(vorel::runtime::kPadL).value;
    in.zoomIn = pad.slot(vorel::runtime::kPadR).value;
    in.targetFilter = [this](const std::string& name) { return !objectState.isDisabled(name); };
    // Only an open output can answer what plays. Without one the scanner keeps its own record
    // of what it started, so its hum and zoom sounds are asked for once, not every update.
    const bool audible = audio && audio->device != 0 && audio->sounds;
    if (audible) {
        // The test takes the audio lock itself, call by call, so the scanner's update runs
        // unlocked.
        in.soundPlaying = [this](std::uint32_t id) {
            const std::lock_guard<std::mutex> lock(audio->mutex);
            return audio->sounds->effectVoices.find(id, vorel::runtime::Scanner::kSoundHandle) >= 0;
        };
    }

    vorel::runtime::ScannerBottomTouch touch;
    touch.down = input.touching != 0;
    touch.x = static_cast<float>(input.touchX);
    touch.y = static_cast<float>(input.touchY);
    touch.scannerOut = scanner.scannerOut;
    touch.ready = scanner.ready;
    if (scannerBottom.touch(touch)) {
        std::cout << "scanner: back button touched at update " << updates << '\n';
        in.exitPressed = true;
    }

    const vorel::runtime::ScannerPhase before = scanner.phase;
    for (const vorel::runtime::ScannerEvent& event : scanner.update(in)) {
        switch (event.kind) {
        case vorel::runtime::ScannerEvent::Trigger:
            std::cout << "scanner fired " << vorel::assets::printableText(event.name) << " at update " << updates
                      << '\n';
            runner.triggerObjectEnabling(event.name);
            break;
        case vorel::runtime::ScannerEvent::Sound: {
            if (!audible) break;
            const vorel::runtime::SoundRequest& sound = event.sound;
            const std::optional<std::uint16_t> tag = sound.voiceHandle();
            if (!tag) break;  // only a play may carry a tag beyond 16 bits
            const auto id = static_cast<unsigned>(sound.sound);
            const std::lock_guard<std::mutex> lock(audio->mutex);
            using Kind = vorel::runtime::SoundRequest::Kind;
            if (sound.kind == Kind::Play) {
                const vorel::audio::Vec3 position = sound.position;
                audio->sounds->play(id, sound.hasPosition ? &position : nullptr, *tag);
            } else if (sound.kind == Kind::Stop) {
                audio->sounds->stop(id, *tag, sound.value);
            } else if (sound.kind == Kind::SetVolume) {
                audio->sounds->setVolume(id, *tag, sound.value);
            } else if (sound.kind == Kind::ScaleFrequency) {
                audio->sounds->scaleFrequency(id, *tag, sound.value);
            }
            break;
        }
        case vorel::runtime::ScannerEvent::PlayerPose:
            player->vertical.y = scanner.playerPosition[1];
            player->locomotion.position = {scanner.playerPosition[0], scanner.playerPosition[2]};
            player->locomotion.heading = static_cast<std::uint16_t>(scanner.playerHeading);
            player->locomotion.targetHeading = scanner.playerHeading;
            break;
        default: break;  // the clip is the player step's to choose
        }
    }
    if (scanner.phase != before) {
        std::cout << "scanner " << vorel::runtime::scannerPhaseWord(scanner.phase) << " at update " << updates << '\n';
    }

    scannerBottom.follow(before, scanner.phase, kScannerStep);
    for (const std::int32_t id : scannerBottom.takeSounds()) {
        soundLog.emplace_back(updates, static_cast<std::uint16_t>(id));
        if (!audible) continue;
        const std::lock_guard<std::mutex> lock(audio->mutex);
        audio->sounds->play(static_cast<unsigned>(id), nullptr, 0);
    }
}

bool LevelSession::scannerView(float* eye, float& yaw, float& pitch, float& fov) {
    if (scanner.phase != vorel::runtime::ScannerPhase::Active) return false;
    const vorel::runtime::ScannerView view = scanner.view();
    eye[0] = view.position[0];
    eye[1] = view.position[1];
    eye[2] = view.position[2];
    yaw = view.yaw;
    pitch = view.pitch;
    fov = vorel::runtime::FollowCamera::verticalFieldOfView(view.fov);
    return true;
}

bool LevelSession::drawScannerOverlay(vorel::frontend::Canvas& top) {
    if (scanner.phase != vorel::runtime::ScannerPhase::Active) {
        // The heads-up models start afresh the next time the scanner is up.
        scannerReticle.reset();
        scannerMarkers.reset();
        scannerInfo.reset();
        return false;
    }
    vorel::runtime::ScannerReticleInput reticleIn;
    reticleIn.fov = scanner.fov;
    reticleIn.fovMin = scanner.fovMin;
    reticleIn.fovMax = scanner.fovMax;
    reticleIn.lockState = scanner.lockState;
    reticleIn.lockProgress = scanner.lockProgress;
    reticleIn.scanProgress = scanner.scanProgress;
    if (const vorel::runtime::ScannerRecord* best = recordAt(scanner, scanner.bestRecord)) {
        reticleIn.hasBest = true;
        reticleIn.best = {best->screenX, best->screenY};
    }
    if (const vorel::runtime::ScannerRecord* scan = recordAt(scanner, scanner.scanRecord)) {
        reticleIn.hasScan = true;
        reticleIn.scan = {scan->screenX, scan->screenY};
    }
    const vorel::runtime::ScannerReticlePose reticle = scannerReticle.update(reticleIn);

    vorel::runtime::ScannerInfoInput infoIn;
    infoIn.lockState = scanner.lockState;
    infoIn.scanTarget = infoTarget(scanner, scanner.scanRecord);
    infoIn.bestTarget = infoTarget(scanner, scanner.bestRecord);
    infoIn.reticleY = reticle.position[1];
    infoIn.dt = kScannerStep;
    const vorel::runtime::ScannerInfoPose info = scannerInfo.update(infoIn);

    std::vector<vorel::runtime::ScannerMarkerInput> markers;
    markers.reserve(scanner.records.size());
    for (const vorel::runtime::ScannerRecord& record : scanner.records) {
        markers.push_back({record.visible, record.screenX, record.screenY});
    }
    const std::vector<vorel::runtime::ScannerMarkerPose>& poses = scannerMarkers.update(kScannerStep, markers);
    vorel::frontend::drawScannerOverlay(top, resources, reticle, static_cast<float>(updates) / 30.0f, poses, info);
    return true;
}

vorel::runtime::ScannerBottomPose LevelSession::scannerPanelPose() const { return scannerBottom.pose(); }

}  // namespace game_level
