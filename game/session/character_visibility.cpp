// Character visibility: the level characters' figures shown and hidden each drawn frame.
#include "game/session/character_visibility.hpp"

#include "assets/path_name_hash.hpp"
#include "game/session/level_session.hpp"
#include "render/scene.hpp"
#include "runtime/script/cutscene_natives.hpp"
#include "runtime/world/visibility.hpp"

#include <algorithm>

namespace game_object_visibility {
namespace {

// Decides per drawn frame which level characters' figures are seen.
// LevelSession::applyCharacterVisibility passes in the session's lists and two questions, whether
// a cutscene holds an object and whether a character is inside a vehicle, and
// CharacterVisibility::apply combines the answers with the placed-object state. The hidden flags
// carry over between frames and tell which figures apply itself has put away.
void showFigure(vorel::render::Scene& scene, const vorel::render::CharacterInstance& figure, bool visible) {
    scene.setInstanceVisible(figure.body, visible);
    scene.setInstanceVisible(figure.head, visible);
    if (figure.hat) scene.setInstanceVisible(*figure.hat, visible);
}

}  // namespace

void CharacterVisibility::apply(vorel::render::Scene& scene,
                                const std::vector<vorel::assets::CharacterObject>& characters,
                                const std::vector<std::optional<vorel::render::CharacterInstance>>& instances,
                                const vorel::assets::PlacedObjectState& state,
                                const std::function<bool(std::uint64_t)>& held,
                                const std::function<bool(const std::string&)>& inVehicle) {
    std::vector<bool> drawn = vorel::runtime::drawnCharacters(characters, state);
    const std::size_t count = std::min(drawn.size(), instances.size());
    for (std::size_t i = 0; i < count; ++i) {
        const vorel::assets::Placement& placement = characters[i].placement;
        const bool shown = vorel::runtime::drawnWhileHeld(drawn[i], held(placement.objectIndex));
        // Riding in a vehicle is tested last and overrides the cutscene hold, so a held character
        // who sits in one is still hidden.
        drawn[i] = shown && !inVehicle(vorel::assets::lowerAscii(placement.name));
    }
    // Flags from earlier frames survive the resize and only new places start as false; clearing
    // them would leave hidden figures with nothing to bring them back.
    hidden.resize(drawn.size(), false);
    for (std::size_t i = 0; i < count; ++i) {
        if (!instances[i]) continue;
        if (!drawn[i]) {
            // Again every frame: a hidden figure stays hidden whatever else showed it.
            showFigure(scene, *instances[i], false);
            hidden[i] = true;
        } else if (hidden[i]) {
            // A figure is shown once, on the change: hidden in frame 7 and drawable in frame 8, it
            // is shown in 8 and left alone in 9.
            showFigure(scene, *instances[i], true);
            hidden[i] = false;
        }
    }
}

}  // namespace game_object_visibility

namespace game_level {

void LevelSession::applyCharacterVisibility() {
    characterVisibility.apply(
        *scene, drawables.characters, placedCharacters, objectState,
        [this](std::uint64_t object) { return cutsceneHolds(object); },
        [this](const std::string& name) { return characterHiddenInVehicle(name); });
}

}  // namespace game_level
