// Shadows: the one shadow light, the casters and receivers of the level, and the shadow map
// rendered around the player before the scene and applied after it.
#include "game/session/shadows.hpp"

#include "game/session/level_session.hpp"

namespace game_shadows {
namespace {

// Both flags go to the scene in one call, so casting and receiving are set together for an
// instance.
void setFlags(vorel::render::Scene& scene, std::uint64_t instance, const vorel::runtime::ShadowFlags& flags) {
    scene.setInstanceShadow(instance, flags.caster, flags.receiver);
}

}  // namespace

// Negating two axes is a half turn about the second one, so the matrix keeps its handedness. A
// third axis of (0, 0, 1) becomes (0, 0, -1), while the second axis and the position in elements
// 12 to 14 stay as they were.
std::array<float, 16> shadowView(const std::array<float, 16>& camera) {
    std::array<float, 16> v = camera;
    for (const std::size_t k : {0u, 1u, 2u, 8u, 9u, 10u}) v[k] = -v[k];
    return v;
}

// Sets the light, its matrix, the radius and the pass together. A held light therefore means the
// pass exists, which render and apply rely on when they dereference it.
void LevelShadows::load(const std::vector<vorel::assets::LightObject>& lights,
                        const std::optional<float>& levelRadius) {
    light = vorel::runtime::shadowLight(lights, levelRadius);
    // The index is used on the light list just below, so a choice outside the list counts as no
    // light. With the light reset, render returns early and apply has nothing to draw.
    if (!light || light->index >= lights.size()) {
        light.reset();
        return;
    }
    // The matrix is computed once here, and every later frame uses this copy; the light list
    // itself is not kept.
    lightMatrix = vorel::assets::placementMatrix(lights[light->index].placement);
    radius = light->radius;
    pass.emplace();
}

void LevelShadows::markLevel(vorel::render::Scene& scene, std::uint64_t instanceCount,
                             const vorel::assets::Level& level, const vorel::assets::ClassLookup& classLookup,
                             const std::vector<std::uint64_t>& placementInstances,
                             const std::vector<vorel::assets::Placement>& placements,
                             const std::vector<vorel::assets::CharacterObject>& characters,
                             const std::vector<std::optional<vorel::render::CharacterInstance>>& characterInstances,
                             const vorel::render::CharacterInstance* player, const std::string& playerClass) const {
    // The broad default comes first so that the more specific marks below can override it. Both
    // limits apply: with a count of 50 and 40 instances in the scene, ids 0 to 39 are marked.
    for (std::uint64_t id = 0; id < instanceCount && id < scene.instances(); ++id) {
        scene.setInstanceShadow(id, false, true);
    }
    // The two lists run in parallel, entry i of one belonging to entry i of the other, and the
    // shorter one ends the loop. A prop whose object index or class cannot be resolved is skipped
    // and keeps the flags it had.
    for (std::size_t i = 0; i < placementInstances.size() && i < placements.size(); ++i) {
        const vorel::assets::Placement& placement = placements[i];
        if (placement.objectIndex >= level.objects.size()) continue;
        const vorel::assets::Level* classLevel = classLookup ? classLookup(placement.className) : nullptr;
        if (classLevel == nullptr) continue;
        markObject(scene, placementInstances[i], level.objects[placement.objectIndex], *classLevel);
    }
    for (std::size_t i = 0; i < characters.size() && i < characterInstances.size(); ++i) {
        // A character without an instance has nothing in the scene to mark.
        if (!characterInstances[i]) continue;
        const vorel::assets::Placement& placement = characters[i].placement;
        if (placement.objectIndex >= level.objects.size()) continue;
        const vorel::assets::Level* classLevel = classLookup ? classLookup(placement.className) : nullptr;
        if (classLevel == nullptr) continue;
        markCharacter(scene, *characterInstances[i], level.objects[placement.objectIndex], *classLevel);
    }
    if (player != nullptr && classLookup) {
        // The player is no placed object: only its class defaults count.
        if (const vorel::assets::Level* classLevel = classLookup(playerClass)) {
            markCharacter(scene, *player, vorel::assets::LevelObject{}, *classLevel);
        }
    }
}

void LevelShadows::markCharacter(vorel::render::Scene& scene, const vorel::render::CharacterInstance& character,
                                 const vorel::assets::LevelObject& object,
                                 const vorel::assets::Level& classLevel) const {
    // The flags are worked out once and shared by body, head and hat, so a figure casts and
    // receives as a whole.
    const vorel::runtime::ShadowFlags flags = vorel::runtime::shadowFlags(object, classLevel);
    setFlags(scene, character.body, flags);
    setFlags(scene, character.head, flags);
    if (character.hat) setFlags(scene, *character.hat, flags);
}

void LevelShadows::markObject(vorel::render::Scene& scene, std::uint64_t instance,
                              const vorel::assets::LevelObject& object, const vorel::assets::Level& classLevel) const {
    setFlags(scene, instance, vorel::runtime::shadowFlags(object, classLevel));
}

void LevelShadows::render(vorel::render::Scene& scene, const std::array<float, 16>& camera,
                          std::optional<float> playerHeight, bool enabled) {
    // Cleared before any early return, so a frame that renders no map leaves apply idle instead of
    // darkening the scene with an older map.
    rendered = false;
    if (!light || !enabled) return;
    const std::array<float, 16> view = shadowView(camera);
    if (playerHeight) {
        // A frame without a focus keeps the last one.
        if (const auto found = vorel::runtime::shadowFocus(view, 0.0f, -1.0f, *playerHeight, radius)) {
            focus = *found;
            // Stays set after the first success. Later frames without a height or a new focus
            // still render, around the stored focus.
            focused = true;
        }
    }
    if (!focused) return;
    // The light's matrix comes from load, but the view is this frame's, so the shadow camera is
    // rebuilt each time.
    const vorel::runtime::ShadowCamera shadowCamera = vorel::runtime::shadowCamera(lightMatrix, focus, view, radius);
    pass->render(scene, vorel::runtime::shadowViewProjection(shadowCamera));
    rendered = true;
}

// Takes the matrix the scene is drawn with, not the light's. The light can be read unchecked
// because rendered becomes true only after render has found one.
void LevelShadows::apply(const vorel::render::Scene& scene, const std::array<float, 16>& viewProjection) {
    if (!rendered) return;
    pass->apply(scene, viewProjection, vorel::runtime::shadowConstant(light->colour, light->opacity));
}

}  // namespace game_shadows

namespace game_level {

// Needs the scene, the props and the characters in place, since marking works on their instances.
// Ids below the first prop instance get the default marking.
void LevelSession::loadShadows(std::uint64_t firstPropInstance) {
    shadows.load(lights, vorel::assets::levelShadowRadius(level));
    shadows.markLevel(*scene, firstPropInstance, level, classLookup, propInstances, placedProps, drawables.characters,
                      placedCharacters, player ? &player->instance : nullptr, "chars/char_police");
}

void LevelSession::renderShadowMap(const std::array<float, 16>& cameraWorld, bool enabled) {
    // Stays empty without a player, which makes render fall back on the focus it already has, if
    // there is one.
    std::optional<float> height;
    if (player) height = player->vertical.y;
    shadows.render(*scene, cameraWorld, height, enabled);
}

// Belongs after renderShadowMap in a frame, as it uses the map and the flag that call leaves
// behind.
void LevelSession::applyShadows(const std::array<float, 16>& viewProjection) { shadows.apply(*scene, viewProjection); }

}  // namespace game_level
