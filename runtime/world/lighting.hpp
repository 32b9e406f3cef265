#pragma once

// What the renderer needs of a level's light and fog objects: the light set of a room, the
// lighting terms of one material, the lighting and fog lookup tables and the sky offsets.
// All of it is pure and never fails.

#include "assets/object_placements.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::runtime {

struct Light {
    std::int32_t type = 0;             // 1 directional, 2 point
    std::array<float, 3> colour{};     // 0 to 1
    std::array<float, 3> specular{};   // 0 to 1
    float intensity = 0.0f;
    float range = 0.0f;                // level units
    std::array<float, 3> vector{};     // directional: towards the light; point: its position
};

// The lights of one room: the summed ambient colour and at most eight lights in level order.
struct LightSet {
    std::array<float, 3> ambient{};
    std::vector<Light> lights;
};

// One light as the shader takes it. The colours are read as byte / 255; the four flag bytes
// become flag bits 0 to 3 in this order.
struct LightTerm {
    std::array<std::uint8_t, 3> diffuse{};
    std::array<std::uint8_t, 3> ambient{};
    std::array<std::uint8_t, 3> specular{};
    std::uint8_t directional = 0;
    std::uint8_t twoSided = 0;
    std::uint8_t spot = 0;
    std::uint8_t distanceAttenuation = 0;
    float distanceScale = 0.0f;
    std::array<float, 3> vector{};
};

struct FragmentLighting {
    bool on = false;
    std::array<std::uint8_t, 3> ambient{};
    std::vector<LightTerm> terms;  // in light-set order
};

struct ClipPlanes {
    float near = 0.0f;
    float far = 0.0f;
};

struct FogSettings {
    bool enabled = false;
    float start = 0.0f;  // view distances
    float end = 0.0f;
    std::array<std::uint8_t, 3> colour{255, 255, 255};
};

// Lighting tables: value in bits 0-11 (4096 = 1.0), difference to the next entry in bits 12-23
// (2048 = 1.0). Fog table: value in bits 13-23 (2048 = 1.0), signed 13-bit difference in bits
// 0-12.
using LightingTable = std::array<std::uint32_t, 256>;
using FogTable = std::array<std::uint32_t, 128>;

Light lightFromObject(const assets::LightObject& object);

// The lights that lie in the room or in no room: types 0 summed into the ambient colour,
// types 1 and 2 kept up to eight, anything else ignored.
LightSet levelLights(const std::vector<assets::LightObject>& objects, int room);

// The 4-bit light mask of a material lighting configuration; 0 above 15.
std::uint8_t lightMask(std::uint32_t configuration);

// The lighting terms of a material colour and specular colour under a configuration; `halve`
// halves the point lights' colours.
FragmentLighting fragmentLighting(const LightSet& set, std::uint32_t configuration,
                                  const std::array<std::uint8_t, 3>& colour,
                                  const std::array<std::uint8_t, 3>& specular, bool halve);
// The same for a part's RGBA material colour and second colour; their alpha bytes take no part.
FragmentLighting fragmentLighting(const LightSet& set, std::uint32_t configuration,
                                  const std::array<std::uint8_t, 4>& colour,
                                  const std::array<std::uint8_t, 4>& specular, bool halve);

LightingTable distributionLut();
LightingTable distanceLut();
LightingTable spotLut();

// The fog of a room: the last of its fog objects with 0 <= start < end, or no fog.
FogSettings levelFog(const std::vector<assets::FogObject>& objects, int room);

// The fog table for a fog range under the camera's clip distances.
FogTable buildFogLut(float start, float end, const ClipPlanes& planes);

// How far the sky sinks as the camera rises above a base height: 0 to 20.
float skyLift(float height, float base);
std::array<float, 3> skyTranslation(const std::array<float, 3>& position, float drop);
// `position` points at three floats.
std::array<float, 3> skyTranslation(const float* position, float drop);

}  // namespace vorel::runtime
