// Near-camera fades: the scene instances of the models the level script lists fade out while
// they stand between the follow camera and the player.
#include "game/session/near_camera_fades.hpp"

#include "assets/object_collision.hpp"
#include "assets/path_name_hash.hpp"
#include "game/session/level_session.hpp"
#include "render/render_math.hpp"
#include "render/scene.hpp"
#include "runtime/player/camera_pose.hpp"

#include <algorithm>

namespace game_semi_trans {

// Fades chosen scene instances according to where they lie relative to the camera's eye and the
// player. An update builds a view from the eye, the camera angles and the player's position, ties
// newly listed models to scene instances, and steps an alpha kept for each tracked instance. The
// apply pass then turns that alpha into a fade and writes it to the scene. The tracked list is all
// the two passes share, so the alpha holds its value through frames drawn without an update.
vorel::runtime::NearCameraView followView(const float* eye, float yaw, float pitch, const float* focus) {
    vorel::runtime::NearCameraView view;
    std::copy(eye, eye + 3, view.eye.begin());
    float right[3];
    vorel::render::cameraAxes(yaw, pitch, view.fallbackDirection.data(), right);
    std::copy(focus, focus + 3, view.focus.begin());
    view.radius = kNearCameraRange;
    return view;
}

// The folder part goes first, so a dot in a folder name cannot cut the result short:
// "Props.v2/Wall.lod1.bin" gives "wall". A path without a slash is taken whole.
std::string modelStem(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = vorel::assets::lowerAscii(slash == std::string::npos ? path : path.substr(slash + 1));
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

void NearCameraFades::update(vorel::assets::VaskArchive& archive, const vorel::render::Scene& scene,
                             const std::string& sceneName,
                             const std::vector<vorel::runtime::SemiTransNearCameraEntry>& entries,
                             const vorel::runtime::NearCameraView& view) {
    // Only entries the script added since the last update; the list never shrinks.
    for (; matched < entries.size(); ++matched) {
        const std::string stem = modelStem(entries[matched].second);
        // Instance stems come out of modelStem lower-cased, so the scene name must be lower-cased
        // too: stem "crate" in scene "Yard" looks for "crate_atlas_yard".
        const std::string atlas = stem + "_atlas_" + vorel::assets::lowerAscii(sceneName);
        for (std::uint64_t id = 0; id < scene.instances(); ++id) {
            const std::string instanceStem = modelStem(scene.instanceModel(id));
            if (instanceStem != stem && instanceStem != atlas) continue;
            // Two entries can lead to the same instance. A second record would step separately and
            // take the fade written by the first for one set by somebody else.
            if (std::any_of(tracked.begin(), tracked.end(), [id](const Tracked& t) { return t.instance == id; })) {
                continue;
            }
            Tracked t;
            t.instance = id;
            // The entry still counts as matched, so an instance without bounds is not tried again
            // for it.
            if (!vorel::assets::modelBounds(archive, scene.instanceModel(id), t.boundsMin.data(), t.boundsMax.data())) {
                continue;  // nothing to measure it by: it is not faded
            }
            tracked.push_back(t);
        }
    }
    const std::array<float, 3> direction = vorel::runtime::nearCameraDirection(view);
    for (Tracked& t : tracked) {
        const std::array<float, 16>& m = scene.instanceTransform(t.instance);
        // Only the translation of the instance matrix is used, so rotation and scale do not move
        // the point: a bounds centre of (1, 2, 0) under a translation of (10, 0, 5) gives (11, 2,
        // 5).
        const std::array<float, 3> point{t.boundsMin[0] + m[12], t.boundsMin[1] + m[13], t.boundsMin[2] + m[14]};
        const vorel::runtime::NearCameraTarget target =
            vorel::runtime::nearCameraTarget(view, direction, point, t.boundsMax);
        t.alphaStep = vorel::runtime::semiTransStep(t.alphaStep, target);
    }
}

void NearCameraFades::apply(vorel::render::Scene& scene) {
    for (Tracked& t : tracked) {
        // A fade still as this rule left it means nobody else set one this frame: the fade
        // they asked for earlier stands.
        const float current = scene.instanceFade(t.instance);
        // With a base of 1 and a node alpha of 51, 0.2 is written; reading 0.2 back next frame
        // leaves the base at 1, so the instance can fade in again. A different value, such as 0.5,
        // becomes the new base. The starting lastFade of -1 makes the first pass take the scene's
        // own fade.
        t.baseFade = current == t.lastFade ? t.baseFade : current;
        const float fade =
            std::min(static_cast<float>(vorel::runtime::semiTransNodeAlpha(t.alphaStep)) / 255.0f, t.baseFade);
        scene.setInstanceFade(t.instance, fade);
        t.lastFade = fade;
    }
}

}  // namespace game_semi_trans

namespace game_level {

void LevelSession::updateNearCameraFades() {
    // Without a camera or a player the stored alphas stay as they are, and apply goes on using
    // them.
    if (!cameraRig || !player) return;
    const std::array<float, 3>& eye = refreshDrawnEye();
    const std::array<float, 3> focus = player->position();
    nearCameraFades.update(archive, *scene, levelKey, runner.effects.semiTransNearCamera(),
                           game_semi_trans::followView(eye.data(), vorel::runtime::poseYaw(cameraRig->pose),
                                                       vorel::runtime::posePitch(cameraRig->pose), focus.data()));
}

void LevelSession::applyNearCameraFades() { nearCameraFades.apply(*scene); }

}  // namespace game_level
