/*
 * Turns a level's light and fog objects into values ready for a shader. levelLights filters the
 * objects by room and sums or collects them, then fragmentLighting multiplies that set by one
 * material's colours under a configuration mask. The table builders pack a value and the step to
 * the next entry into each word, with fog using its own layout. Nothing is kept between calls, and
 * computed floats are clamped before they are converted to integers.
 */
#include "runtime/world/lighting.hpp"

#include "assets/placements.hpp"
#include "runtime/world/room_number.hpp"

#include <cmath>
#include <cstddef>
#include <string>

namespace vorel::runtime {

namespace {

// An object whose room name is not a room number lies in every room.
bool inRoom(const std::string& roomName, int room) {
    const int number = roomNumber(roomName);
    return number == -1 || number == room;
}

// x kept in [lo, hi]; NaN counts as lo so that nothing undefined reaches an integer conversion.
double keep(double x, double lo, double hi) {
    // The test is negated because a comparison with NaN is false: with x <= lo instead, NaN would
    // fall through and come out as hi.
    if (!(x > lo)) {
        return lo;
    }
    return x < hi ? x : hi;
}

// Rounds a colour product to a byte: +0.5, truncated, kept in 0 to 255.
std::uint8_t colourByte(float x) {
    // A product of 127.5 gives 128, 300 gives 255 and a negative one gives 0.
    return static_cast<std::uint8_t>(keep(std::trunc(static_cast<double>(x) + 0.5), 0.0, 255.0));
}

// One lighting-table word from a value and the next entry's value.
std::uint32_t lightingWord(double value, double next) {
    // Both parts are clamped to their fields so that neither spills into the other. A value of 0.5
    // followed by 0.75 gives v = 2048 and d = 512, so the word is 512 * 4096 + 2048; a value of
    // 1.0 saturates at 4095.
    const auto v = static_cast<std::uint32_t>(keep(std::floor(value * 4096.0), 0.0, 4095.0));
    const auto d = static_cast<std::uint32_t>(keep(std::floor((next - value) * 2048.0), 0.0, 2047.0));
    return d * 4096u + v;
}

}  // namespace

Light lightFromObject(const assets::LightObject& object) {
    constexpr float byteUnit = 0.003921569f;
    Light light;
    light.type = object.lightType;
    for (std::size_t i = 0; i < 3; ++i) {
        light.colour[i] = object.colour[i] * byteUnit;
        light.specular[i] = object.specularColour[i] * byteUnit;
    }
    light.intensity = object.intensity;
    light.range = object.maxRange;
    const std::array<float, 16> m = assets::placementMatrix(object.placement);
    // A directional light takes elements 8 to 10 of the matrix, negated to point back towards the
    // light; other types take the translation in elements 12 to 14.
    if (object.lightType == 1) {
        light.vector = {-m[8], -m[9], -m[10]};
    } else {
        light.vector = {m[12], m[13], m[14]};
    }
    return light;
}

LightSet levelLights(const std::vector<assets::LightObject>& objects, int room) {
    LightSet set;
    for (const assets::LightObject& object : objects) {
        if (!inRoom(object.roomName, room)) {
            continue;
        }
        const Light light = lightFromObject(object);
        if (light.type == 0) {
            // The sum has no limit here; colourByte clamps the product later. Ambient objects do
            // not count against the eight, so one that follows the eighth light still adds.
            for (std::size_t i = 0; i < 3; ++i) {
                set.ambient[i] += light.colour[i] * light.intensity;
            }
        } else if ((light.type == 1 || light.type == 2) && set.lights.size() < 8) {
            set.lights.push_back(light);
        }
    }
    return set;
}

std::uint8_t lightMask(std::uint32_t configuration) {
    // As fragmentLighting tests them, bit 0 admits the ambient colour, bit 1 directional lights
    // and bit 2 point lights, so 4 means point lights alone and 15 all three.
    static constexpr std::array<std::uint8_t, 16> masks{0, 4, 15, 0, 4, 15, 15, 15, 0, 15, 0, 0, 0, 0, 0, 0};
    return configuration < masks.size() ? masks[configuration] : 0;
}

FragmentLighting fragmentLighting(const LightSet& set, std::uint32_t configuration,
                                  const std::array<std::uint8_t, 3>& colour,
                                  const std::array<std::uint8_t, 3>& specular, bool halve) {
    FragmentLighting result;
    const std::uint8_t mask = lightMask(configuration);
    // A zero mask leaves `on` false, whereas a nonzero mask with no matching light gives `on` with
    // an empty term list.
    if (mask == 0) {
        return result;
    }
    result.on = true;
    if (mask & 1u) {
        for (std::size_t i = 0; i < 3; ++i) {
            result.ambient[i] = colourByte(static_cast<float>(colour[i]) * set.ambient[i]);
        }
    }
    for (const Light& light : set.lights) {
        // The type is range-checked before the shift, since shifting by a negative or too large
        // count is undefined.
        if (light.type < 1 || light.type > 2 || !(mask & (1u << light.type))) {
            continue;
        }
        std::array<std::uint8_t, 3> d{};
        std::array<std::uint8_t, 3> p{};
        for (std::size_t i = 0; i < 3; ++i) {
            d[i] = colourByte(static_cast<float>(colour[i]) * light.colour[i] * light.intensity);
            p[i] = colourByte(static_cast<float>(specular[i]) * light.specular[i] * light.intensity);
        }
        LightTerm term;
        term.specular = p;
        term.vector = light.vector;
        if (light.type == 2) {
            // Halving works on the rounded bytes, so 255 becomes 127; directional lights are left
            // as they are.
            if (halve) {
                for (std::size_t i = 0; i < 3; ++i) {
                    d[i] = static_cast<std::uint8_t>(d[i] >> 1);
                    term.specular[i] = static_cast<std::uint8_t>(p[i] >> 1);
                }
            }
            // A point light's colour goes into the term's ambient and its diffuse stays zero; a
            // directional light does the opposite.
            term.ambient = d;
            term.twoSided = 1;
            term.spot = 1;
            // Without a positive range the attenuation flag stays 0 and no division by zero can
            // happen. A range of 50 gives a scale of 0.02.
            if (light.range > 0.0f) {
                term.distanceAttenuation = 1;
                term.distanceScale = 1.0f / light.range;
            }
        } else {
            term.diffuse = d;
            term.directional = 1;
        }
        result.terms.push_back(term);
    }
    return result;
}

FragmentLighting fragmentLighting(const LightSet& set, std::uint32_t configuration,
                                  const std::array<std::uint8_t, 4>& colour,
                                  const std::array<std::uint8_t, 4>& specular, bool halve) {
    return fragmentLighting(set, configuration, std::array<std::uint8_t, 3>{colour[0], colour[1], colour[2]},
                            std::array<std::uint8_t, 3>{specular[0], specular[1], specular[2]}, halve);
}

LightingTable distributionLut() {
    LightingTable table{};
    // x(256) lies slightly above 1, so the last entry still gets a step: about 0.0814 * 2048,
    // stored as 166 beside the saturated value 4095.
    const auto x = [](int i) { return std::pow(i / 255.0, 20.0); };
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] = lightingWord(x(i), x(i + 1));
    }
    return table;
}

LightingTable distanceLut() {
    LightingTable table{};
    table[0] = 4095;
    const double step = 1.0 / 255.0;
    for (int i = 1; i < 256; ++i) {
        // The values fall in a line from 4095 at index 0 to 0 at index 255; entry 1 is 254/255,
        // stored as 4079.
        table[static_cast<std::size_t>(i)] = lightingWord(1.0 - i * step, 1.0 - (i + 1) * step);
    }
    return table;
}

LightingTable spotLut() {
    LightingTable table{};
    constexpr double step = 0.007874016;  // 1/127 as the table has always been built
    const auto f = [](double x) { return (x + 1.0) / 2.0; };
    // The index reads as a signed byte: 0 to 127 cover x from 0 to 1, and 128 to 255 cover x from
    // -1 to 0. f maps both halves onto 0 to 1.
    for (int i = 1; i < 128; ++i) {
        const double high = i * step;
        const double low = i * step - 1.0;
        table[static_cast<std::size_t>(i)] = lightingWord(f(high), f(high + step));
        table[static_cast<std::size_t>(128 + i)] = lightingWord(f(low), f(low + step));
    }
    // Index 0 stands for x = 0, with difference 8 and value 2048 (0.5); index 128 stands for x =
    // -1, with difference 8 and value 0.
    table[0] = 0x8800;
    table[128] = 0x8000;
    return table;
}

FogSettings levelFog(const std::vector<assets::FogObject>& objects, int room) {
    FogSettings fog;
    for (const assets::FogObject& object : objects) {
        // The negated comparisons also reject an object whose start or end is NaN.
        if (!inRoom(object.roomName, room) || !(object.fogStart >= 0.0f) || !(object.fogEnd > object.fogStart)) {
            continue;
        }
        fog.enabled = true;
        fog.start = object.fogStart;
        fog.end = object.fogEnd;
        fog.colour = object.colour;
    }
    return fog;
}

FogTable buildFogLut(float start, float end, const ClipPlanes& planes) {
    const double nearPlane = planes.near;
    const double farPlane = planes.far;
    const double k = farPlane / (farPlane - nearPlane);
    // One element more than the table, since each entry needs its successor for the difference.
    std::array<double, 129> h{};
    h[0] = 1.0;
    for (int j = 1; j <= 128; ++j) {
        // Inverts the perspective depth mapping, so the steps are even in depth value and not in
        // distance: with near 1 and far 100, j = 64 lies at about 1.98 and j = 128 at 100. The two
        // planes must differ for k to be finite.
        const double depth = nearPlane / (1.0 - (j / 128.0) / k);
        const double share = (depth - static_cast<double>(start)) / (static_cast<double>(end) - start);
        h[static_cast<std::size_t>(j)] = 1.0 - keep(share, 0.0, 1.0);
    }
    FogTable table{};
    for (std::size_t i = 0; i < 128; ++i) {
        // The nearest entry is a full 1.0, one past the 11-bit field: it saturates at 2047.
        const auto value = static_cast<std::uint32_t>(keep(std::floor(h[i] * 2048.0), 0.0, 2047.0));
        // Adding 2.0 keeps a falling step positive through the clamp, and taking 4096 off restores
        // its sign. From 0.75 to 0.5 gives 3584, then -512, stored in 13 bits as 7680.
        const auto biased = static_cast<std::int32_t>(keep(std::floor((h[i + 1] - h[i] + 2.0) * 2048.0), 0.0, 8191.0));
        const auto difference = static_cast<std::uint32_t>(biased - 4096) & 0x1FFFu;
        table[i] = value * 8192u + difference;
    }
    return table;
}

float skyLift(float height, float base) {
    const float rise = height - base;
    // NaN would pass both comparisons below and be returned, so it counts as no rise.
    if (std::isnan(rise)) {
        return 0.0f;
    }
    const float kept = rise < 0.0f ? 0.0f : (rise > 120.0f ? 120.0f : rise);
    // A rise of 60 gives 10, and 120 or more gives 20.
    return kept * 20.0f / 120.0f;
}

std::array<float, 3> skyTranslation(const std::array<float, 3>& position, float drop) {
    return {position[0], position[1] - drop, position[2]};
}

std::array<float, 3> skyTranslation(const float* position, float drop) {
    return {position[0], position[1] - drop, position[2]};
}

}  // namespace vorel::runtime
