#pragma once
// The records the level session keeps for the super build-its and the fast-travel pads: the
// scene models a super build-it reveals, and the skinned helicopter of each pad.
#include "runtime/interactions/fast_travel.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace game_super_buildit {

// One part of a super build-it's parent added to the scene: shown while neither it nor its
// parent object is disabled.
struct Model {
    std::string name;    // the parent name, "." and the part's lower-cased placement name
    std::string parent;  // the parent object's lower-cased name
    std::uint64_t instance = 0;
};

}  // namespace game_super_buildit

namespace game_fast_travel {

// The helicopter of one pad: its own copy of the model in the scene, so that skinning it
// poses no other instance.
struct Helicopter {
    std::uint64_t pad = 0;
    std::string sceneKey;  // the model path, "@" and the helicopter's name
    std::uint64_t instance = 0;
    std::optional<vorel::runtime::FastTravelHelicopterModel> model;
};

}  // namespace game_fast_travel
