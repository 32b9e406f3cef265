#pragma once
// The level's one shadow light: the rules that choose it and place its camera (plain values,
// no GL), and the GL pass that renders the casters' depth map and darkens the receivers.
#include "assets/level.hpp"
#include "assets/object_placements.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vorel::runtime {

struct ShadowLightChoice {
    std::uint64_t index = 0;            // position of the light in the list
    float opacity = 0.5f;               // 0 to 1
    std::array<float, 3> colour{};      // 0-255 scale
    float radius = 15.0f;               // level units
};

struct ShadowFlags {
    bool caster = false;
    bool receiver = false;
};

struct ShadowCamera {
    std::array<float, 16> world{};  // column-major: the light's axes, then the eye with w = 1
    float halfSize = 0.0f;          // half the width and height of the shadow box
    float near = 1.0f;
    float far = 76.0f;
};

// "Shadow_Caster" and "Shadow_Receiver": true when the effective parameter is of type 5 with
// a non-zero value.
ShadowFlags shadowFlags(const assets::LevelObject& object, const assets::Level& classLevel);

// The first light that casts shadows, with its opacity, colour and radius; nothing without one.
std::optional<ShadowLightChoice> shadowLight(const std::vector<assets::LightObject>& lights,
                                             const std::optional<float>& levelRadius);

// Per channel, how much a fully shadowed pixel is darkened, in 255ths:
// truncate((255 - colour) * strength + 0.5), its low 8 bits.
std::array<std::uint8_t, 3> shadowConstant(const std::array<float, 3>& colour, float strength);

// The factor the shadow program scales a pixel of light visibility `lit` (0 shadowed, 1 lit)
// by: clamp(k * lit + 1 - k, 0, 1) with k = constant / 255; NaN becomes 0.
std::array<float, 3> shadowFactor(const std::array<std::uint8_t, 3>& constant, float lit);

// Where the view along upWeight * axis 1 - forwardWeight * axis 2 of the camera meets the
// plane y = referenceHeight, pushed 80 % of the radius further along the view's horizontal
// direction; nothing when the camera is not within the radius of that plane or does not look
// down.
std::optional<std::array<float, 3>> shadowFocus(const std::array<float, 16>& cameraWorld, float upWeight,
                                                float forwardWeight, float referenceHeight, float radius);

// The light's camera looking along its +z axis at the focus from 51 units away, the focus
// first kept at least 80 % of the radius from the player's camera.
ShadowCamera shadowCamera(const std::array<float, 16>& lightWorld, const std::array<float, 3>& focus,
                          const std::array<float, 16>& cameraWorld, float radius);

// Orthographic projection of the camera's box composed with the inverse of its rigid world.
std::array<float, 16> shadowViewProjection(const ShadowCamera& camera);

}  // namespace vorel::runtime

namespace vorel::render {

class Scene;
struct ShadowPassImpl;

// Makes its GL objects on the first render; the GL context must be current for render, apply
// and destruction after that.
class ShadowPass {
public:
    ShadowPass();
    ~ShadowPass();
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;

    // Renders the scene's casters into the 512x512 depth map as the matrix sees them and keeps
    // the matrix; restores the framebuffer, viewport, switches and program it changes.
    void render(const Scene& scene, const std::array<float, 16>& shadowViewProjection);

    // Multiplies the colour of the current framebuffer by the shadow factor over the scene's
    // receivers, touching only the pixels the scene pass left on top. Nothing happens before
    // the first render; afterwards the latest map is used, so a frame that skips render must
    // skip apply too.
    void apply(const Scene& scene, const std::array<float, 16>& viewProjection,
               const std::array<std::uint8_t, 3>& constant);

private:
    std::unique_ptr<ShadowPassImpl> impl_;
};

}  // namespace vorel::render
