#pragma once
// The level's real-time shadows from its one shadow light: which instances cast and receive
// them, the shadow map rendered around the player each frame and its darkening of the scene.
#include "assets/drawables.hpp"
#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/object_placements.hpp"
#include "assets/placements.hpp"
#include "render/character.hpp"
#include "render/scene.hpp"
#include "render/shadow.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game_shadows {

class LevelShadows {
public:
    // Chooses the first shadow-casting light; without one the level has no shadows.
    void load(const std::vector<vorel::assets::LightObject>& lights, const std::optional<float>& levelRadius);
    // Every instance below `instanceCount` receives and does not cast; then the placed props,
    // the level's characters and the player take their objects' "Shadow_Caster" and
    // "Shadow_Receiver".
    void markLevel(vorel::render::Scene& scene, std::uint64_t instanceCount, const vorel::assets::Level& level,
                   const vorel::assets::ClassLookup& classLookup, const std::vector<std::uint64_t>& placementInstances,
                   const std::vector<vorel::assets::Placement>& placements,
                   const std::vector<vorel::assets::CharacterObject>& characters,
                   const std::vector<std::optional<vorel::render::CharacterInstance>>& characterInstances,
                   const vorel::render::CharacterInstance* player, const std::string& playerClass) const;
    void markCharacter(vorel::render::Scene& scene, const vorel::render::CharacterInstance& character,
                       const vorel::assets::LevelObject& object, const vorel::assets::Level& classLevel) const;
    void markObject(vorel::render::Scene& scene, std::uint64_t instance, const vorel::assets::LevelObject& object,
                    const vorel::assets::Level& classLevel) const;
    // The shadow map of this frame; `camera` is the camera's world matrix. Nothing is rendered
    // without a light, while disabled, or before the player's height gave a first focus.
    void render(vorel::render::Scene& scene, const std::array<float, 16>& camera, std::optional<float> playerHeight,
                bool enabled);
    // Darkens the drawn scene by this frame's shadow map, when one was rendered.
    void apply(const vorel::render::Scene& scene, const std::array<float, 16>& viewProjection);

    std::optional<vorel::runtime::ShadowLightChoice> light;
    std::array<float, 16> lightMatrix{};
    std::array<float, 3> focus{};
    bool focused = false;
    float radius = 0;
    bool rendered = false;
    std::optional<vorel::render::ShadowPass> pass;
};

// The camera world matrix with its first and third axes flipped, as the shadow focus and the
// shadow camera read it.
std::array<float, 16> shadowView(const std::array<float, 16>& camera);

}  // namespace game_shadows
