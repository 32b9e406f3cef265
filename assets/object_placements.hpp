#pragma once

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/placements.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::assets {

// A fog settings object. The world uses it only when 0 <= fogStart < fogEnd.
struct FogObject {
    std::string name;
    std::string roomName;
    float fogStart = 0.0f;  // level units from the camera where the fog begins
    float fogEnd = 0.0f;    // where it is full
    std::array<std::uint8_t, 3> colour{};
};

struct LightObject {
    std::string name;
    std::string roomName;
    std::int32_t lightType = 0;  // 0 ambient, 1 directional, 2 point; 1, 4 and 5 may cast shadows
    std::array<float, 3> colour{};          // components 0 to 255
    std::array<float, 3> specularColour{};  // the colour when the object gives none
    float intensity = 1.0f;
    float maxRange = 10.0f;                 // reach in level units
    Placement placement;                    // names and class, position and rotation only
    bool castShadows = false;
    std::optional<float> shadowOpacity;
    std::optional<float> shadowRadius;
    std::optional<std::array<float, 3>> shadowColour;
};

// These three see the class defaults: every parameter is read with effectiveParam against the
// object's class level. Objects whose class the lookup does not find are skipped; the lookup
// is called once per object, and whatever it throws passes through.

// One placement per object whose effective "meshname" is a non-empty text, in object order,
// with its class name and object index.
std::vector<Placement> objectPlacements(const Level& level, const ClassLookup& lookup);
// The objects with an effective three-float "FogColour".
std::vector<FogObject> fogObjects(const Level& level, const ClassLookup& lookup);
// The objects with an effective float "LightType".
std::vector<LightObject> lightObjects(const Level& level, const ClassLookup& lookup);

}  // namespace vorel::assets
