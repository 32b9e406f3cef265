#pragma once
// Which level characters' scene instances are shown each frame: those the placed-object state
// draws or a running cutscene holds, less those sitting inside a vehicle. Only characters this
// rule hid are shown again, so a figure another rule hid stays as that rule left it.
#include "assets/drawables.hpp"
#include "assets/object_collision.hpp"
#include "render/character.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::render {
class Scene;
}

namespace game_object_visibility {

class CharacterVisibility {
public:
    // `instances` is parallel to `characters`; `held(objectIndex)` tells whether a cutscene
    // holds the character, `inVehicle(lower-cased name)` whether it rides inside a vehicle.
    void apply(vorel::render::Scene& scene, const std::vector<vorel::assets::CharacterObject>& characters,
               const std::vector<std::optional<vorel::render::CharacterInstance>>& instances,
               const vorel::assets::PlacedObjectState& state, const std::function<bool(std::uint64_t)>& held,
               const std::function<bool(const std::string&)>& inVehicle);

    std::vector<bool> hidden;  // one bit per character: set while this rule hides it
};

}  // namespace game_object_visibility
