// The gameplay camera of a level with a player: the camera rig built at load from the level's
// camera records and camera file, its follow step each update, and the camera a frame is drawn
// through (the placeholder camera's when the level has no gameplay camera).
#include "game/session/level_session.hpp"

#include "audio/positional.hpp"
#include "frontend/options_page.hpp"
#include "qol/settings.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/player/camera_pose.hpp"
#include "runtime/player/follow_camera.hpp"

#include <mutex>
#include <stdexcept>

namespace game_level {
namespace {

// The camera file sits beside the level file: the level path less its ".blvl", then ".cam".
std::string cameraFilePath(const std::string& levelPath) {
    return levelPath.substr(0, levelPath.size() < 5 ? 0 : levelPath.size() - 5) + ".cam";
}

// The options block's camera inversion switch; an options block too short to hold it is off.
bool cameraInverted(const std::vector<std::uint8_t>& options) {
    return options.size() > vorel::runtime::kOptionBits && vorel::runtime::cameraInverted(options.data());
}

}  // namespace

void LevelSession::loadCamera() {
    if (!player) return;
    const std::string path = cameraFilePath(options.levelPath);
    std::string text;
    if (const std::optional<std::vector<std::uint8_t>> bytes = archive.readIfPresent(path)) {
        text.assign(bytes->begin(), bytes->end());
    }
    try {
        cameraRig.emplace(level, text);
    } catch (const std::exception& error) {
        throw std::runtime_error(path + ": " + error.what());
    }
    if (options.cameraCollision) cameraRig->follow.world = &collision;
    const float heading = vorel::runtime::headingRadians(static_cast<std::int16_t>(player->locomotion.heading));
    cameraRig->reset(player->position(), heading, heading);
}

float LevelSession::cameraPoseYaw() const {
    return cameraRig ? vorel::runtime::poseYaw(cameraRig->pose) : placeholderCamera.yaw;
}

const std::array<float, 3>& LevelSession::refreshDrawnEye() {
    if (!cameraRig) {
        drawnEye = placeholderCamera.position;
        return drawnEye;
    }
    for (std::size_t a = 0; a < 3; ++a) drawnEye[a] = cameraRig->pose.eye[a] + screenShakeOffset[a];
    return drawnEye;
}

void LevelSession::updateFollowCamera(float dt) {
    vorel::runtime::CameraRig& rig = *cameraRig;
    const std::array<float, 3> subject = player->position();
    const float heading = vorel::runtime::headingRadians(static_cast<std::int16_t>(player->locomotion.heading));
    const float left = pad.slot(vorel::runtime::kPadL).value;
    const float right = pad.slot(vorel::runtime::kPadR).value;
    const float mouse = qol::enabled(qol::Feature::PcControls) ? mouseCamera.camera().take(dt) : 0.0f;

    vorel::runtime::FollowCameraInput input;
    input.dt = dt;
    input.position = subject;
    input.heading = heading;
    input.stickTurn = vorel::runtime::stickTurnInput(pad.slot(vorel::runtime::kPadStickX).value, 3, 0);
    input.shoulderTurn = vorel::runtime::shoulderTurnInput(left, right + mouse, cameraInverted(progress.options));
    selectCameraSubject(input);

    vorel::runtime::DirectorCamera& director = runner.director;
    director.update(dt, [this, &subject](const std::string& name, float* out) {
        if (name == "player1") {
            for (std::size_t a = 0; a < 3; ++a) out[a] = subject[a];
            return true;
        }
        return objectNodePosition(name, out);
    });
    rig.records.setBoundsEnabled(runner.boundSwitches);
    rig.setDirector(director.pose, director.takeRequests());
    // Both are taken every update, so neither request outlives it.
    const bool directorSnap = director.takeSnapRequest();
    const bool vehicleSnap = cameraSnap;
    cameraSnap = false;
    if (directorSnap || vehicleSnap) rig.snapFollow(subject, heading);

    rig.update(input);
    applyScreenShake(dt);

    // The records hold the camera still, so turning it shows the locked icon instead.
    const bool locked = !rig.entries.empty() && rig.entries.front().kind == vorel::runtime::CameraRig::kRecordsEntry;
    if (locked && (left != 0 || right != 0)) cameraLockIcon.trigger();
    cameraLockIcon.update(dt);
    setHudCameraLockAlpha(cameraLockIcon.alpha());

    if (!audio) return;
    const std::array<float, 3>& eye = refreshDrawnEye();
    const std::array<float, 3> forward{rig.pose.target[0] - eye[0], rig.pose.target[1] - eye[1],
                                       rig.pose.target[2] - eye[2]};
    const std::lock_guard<std::mutex> lock(audio->mutex);
    if (audio->sounds) {
        audio->sounds->listener = vorel::audio::listenerFromForward(eye, forward);
        audio->sounds->update();
    }
    if (audio->device != 0 && audio->musicBlock) audio->musicBlock->update(dt, 30.0f);
}

LevelSession::FrameCamera LevelSession::frameCamera() {
    FrameCamera camera;
    if (cameraRig) {
        camera.eye = refreshDrawnEye();
        camera.yaw = vorel::runtime::poseYaw(cameraRig->pose);
        camera.pitch = vorel::runtime::posePitch(cameraRig->pose);
        camera.fov = cameraRig->verticalFieldOfView();
        camera.nearDistance = cameraRig->follow.nearDepth;
        camera.farDistance = 260.0f;
        return camera;
    }
    camera.eye = placeholderCamera.position;
    camera.yaw = placeholderCamera.yaw;
    camera.pitch = placeholderCamera.pitch;
    camera.fov = 1.0f;
    camera.nearDistance = 0.002f * sceneRadius;
    camera.farDistance = 20.0f * sceneRadius;
    return camera;
}

}  // namespace game_level
