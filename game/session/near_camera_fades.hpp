#pragma once
// Scenery the level script names as semi-transparent near the camera: each scene instance of
// such a model fades out while it stands between the follow camera and the player, and back in
// once it is clear. The fade it writes never rises above the fade the rest of the session gave
// the instance in the same frame.
#include "assets/archive.hpp"
#include "runtime/script/effect_natives.hpp"
#include "runtime/world/visibility.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::render {
class Scene;
}

namespace game_semi_trans {

// How far ahead of the camera scenery starts to fade.
inline constexpr float kNearCameraRange = 8.0f;

// The view the near-camera rule looks along: the eye, the camera's forward axis from yaw and
// pitch, the player's position as the focus and the range above.
vorel::runtime::NearCameraView followView(const float* eye, float yaw, float pitch, const float* focus);

// The bare lower-cased file name of a model path: what follows the last '/' or '\', cut
// before its first '.'.
std::string modelStem(const std::string& path);

class NearCameraFades {
public:
    struct Tracked {
        std::uint64_t instance = 0;
        std::array<float, 3> boundsMin{};  // the model's bounds centre
        std::array<float, 3> boundsMax{};  // and half extents, as modelBounds gives them
        std::int16_t alphaStep = 255;
        float baseFade = 1;   // the fade the rest of the session wants
        float lastFade = -1;  // the fade this rule wrote last
    };

    // Once per update: matches the script's new entries to scene instances of their model (or
    // of its atlas for this scene), then steps every tracked instance towards the alpha its
    // place in the view asks for.
    void update(vorel::assets::VaskArchive& archive, const vorel::render::Scene& scene, const std::string& sceneName,
                const std::vector<vorel::runtime::SemiTransNearCameraEntry>& entries,
                const vorel::runtime::NearCameraView& view);
    // Once per drawn frame, after every other rule that fades instances.
    void apply(vorel::render::Scene& scene);

    std::uint64_t matched = 0;  // entries already matched
    std::vector<Tracked> tracked;
};

}  // namespace game_semi_trans
