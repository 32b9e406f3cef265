/*
 * Follows lighting from level objects to the numbers used for drawing. levelLights and levelFog
 * pick the objects that belong to a room, and fragmentLighting combines the chosen lights with a
 * material and a configuration number into 8-bit terms. The table builders pack a value and the
 * step to the next entry into one word, so many checks here guard against a field overflowing into
 * its neighbour. Sky placement is covered at the end. Expected values are mostly worked out by a
 * different route than plain copying, so a shared mistake is less likely to pass.
 */
#include "runtime/world/lighting.hpp"
#include "tests/support/matrix_oracle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;
using vorel::assets::FogObject;
using vorel::assets::LightObject;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Uses one grey value on the 0-255 scale for both the diffuse and the specular colour. In the room
// tests below, a light with an empty room name is taken into the room that is asked for.
LightObject light(std::int32_t type, float colour, float intensity, const std::string& room = "") {
    LightObject object;
    object.lightType = type;
    object.roomName = room;
    object.colour = {colour, colour, colour};
    object.specularColour = {colour, colour, colour};
    object.intensity = intensity;
    return object;
}

FogObject fog(float start, float end, std::uint8_t red, const std::string& room = "") {
    FogObject object;
    object.roomName = room;
    object.fogStart = start;
    object.fogEnd = end;
    // Green and blue are fixed and differ from the default white, so a test can tell an object's
    // colour from the fallback, while red identifies which object was used.
    object.colour = {red, 20, 30};
    return object;
}

// The value and difference fields of a lighting-table word.
unsigned lightingValue(std::uint32_t word) { return word & 0xFFFu; }
unsigned lightingDifference(std::uint32_t word) { return (word >> 12) & 0xFFFu; }
// The fog-table fields: an 11-bit value and a signed 13-bit difference.
unsigned fogValue(std::uint32_t word) { return (word >> 13) & 0x7FFu; }
int fogDifference(std::uint32_t word) {
    const int raw = static_cast<int>(word & 0x1FFFu);
    // Extends the sign of the 13-bit field by hand: 0x1800 is 6144, and 6144 - 8192 = -2048.
    return raw >= 4096 ? raw - 8192 : raw;
}

TEST(LevelLights, AmbientSumsAndLightLimit) {
    {
        // Ambient lights add up, each scaled by its intensity: 51/255 · 1 + 102/255 · 0.5 = 0.2 +
        // 0.2. They do not appear in the light list.
        const LightSet set = levelLights({light(0, 51, 1.0f), light(0, 102, 0.5f)}, 1);
        for (float channel : set.ambient) EXPECT_NEAR(channel, 0.4f, 1e-6f);
        EXPECT_TRUE(set.lights.empty());
    }
    {
        std::vector<LightObject> nine;
        for (int i = 0; i < 9; ++i) {
            nine.push_back(light(2, 255, 1.0f));
            // The x position serves as a serial number, which shows below that the first eight
            // lights are kept in their order and the ninth is dropped.
            nine.back().placement.position = {static_cast<float>(i), 0, 0};
        }
        const LightSet set = levelLights(nine, 1);
        ASSERT_EQ(set.lights.size(), 8u);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(set.lights[static_cast<std::size_t>(i)].vector[0], i);
    }
    {
        // Unknown types take no slot and add no ambient.
        const LightSet set = levelLights({light(3, 255, 1.0f), light(-1, 255, 1.0f), light(1, 255, 1.0f)}, 1);
        ASSERT_EQ(set.lights.size(), 1u);
        EXPECT_EQ(set.lights[0].type, 1);
        for (float channel : set.ambient) EXPECT_EQ(channel, 0.0f);
    }
}

TEST(LevelLights, RoomMembership) {
    struct Case {
        std::string roomName;
        int room;
        bool inSet;
    };
    // Only a name made of "room" in any letter case and a usable number limits an object to one
    // room. Leading zeros do not matter, so "Room03" is room 3. Names without a clean number, such
    // as "room7a", or with one too large to hold, count as belonging everywhere.
    const Case cases[] = {
        {"room3", 3, true},   {"Room03", 3, true},  {"ROOM3", 3, true},   {"room4", 3, false},
        {"room3", -1, false}, {"", 3, true},        {"room", 3, true},    {"room7a", 3, true},
        {"hall", 3, true},    {"room0", 0, true},   {"rooms3", 3, true},  {"room99999999999", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roomName + " in " + std::to_string(c.room));
        // One directional and one ambient light share the name, because they end up in different
        // parts of the set and both have to follow the same rule as fog.
        const LightSet lights = levelLights({light(1, 255, 1.0f, c.roomName), light(0, 255, 1.0f, c.roomName)}, c.room);
        EXPECT_EQ(lights.lights.size(), c.inSet ? 1u : 0u);
        EXPECT_EQ(lights.ambient[0] > 0.0f, c.inSet);
        const FogSettings fogged = levelFog({fog(1, 2, 9, c.roomName)}, c.room);
        EXPECT_EQ(fogged.enabled, c.inSet);
    }
}

TEST(LevelLights, LightFromObject) {
    LightObject directional = light(1, 255, 2.5f);
    directional.colour = {255, 51, 0};
    directional.specularColour = {102, 0, 255};
    directional.maxRange = 7.0f;
    directional.placement.rotation = {30, 45, 60};
    directional.placement.position = {1, 2, 3};
    // Colours are divided by 255, so 51 becomes 0.2 and 102 becomes 0.4. Intensity is carried
    // along separately and not multiplied in yet, which is why the red channel stays 1.0 at
    // intensity 2.5.
    const Light l = lightFromObject(directional);
    EXPECT_EQ(l.type, 1);
    EXPECT_NEAR(l.colour[0], 1.0f, 1e-6f);
    EXPECT_NEAR(l.colour[1], 0.2f, 1e-6f);
    EXPECT_EQ(l.colour[2], 0.0f);
    EXPECT_NEAR(l.specular[0], 0.4f, 1e-6f);
    EXPECT_NEAR(l.specular[2], 1.0f, 1e-6f);
    EXPECT_EQ(l.intensity, 2.5f);
    EXPECT_EQ(l.range, 7.0f);
    // Towards the light: minus the placement's turned z axis, Rx·Ry·Rz·(0, 0, 1).
    const double degree = std::acos(-1.0) / 180.0;
    // The placement gives its angles in degrees and the oracle takes radians.
    const auto turn = vorel::testsupport::eulerRotation(30 * degree, 45 * degree, 60 * degree);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(l.vector[static_cast<std::size_t>(r)], -turn[r][2], 1e-5);

    // Same placement but a different type: a point light uses the position as its vector and
    // ignores the rotation.
    LightObject point = directional;
    point.lightType = 2;
    EXPECT_EQ(lightFromObject(point).vector, (std::array<float, 3>{1, 2, 3}));
}

TEST(FragmentLightingTerms, MaskTable) {
    // Mask 0 means no lighting at all, 4 lets point lights through without ambient, and 15 gives
    // ambient and both kinds of light, as the tests below show. Numbers past the table must give 0
    // and not read beyond its end.
    const std::uint8_t masks[16] = {0, 4, 15, 0, 4, 15, 15, 15, 0, 15, 0, 0, 0, 0, 0, 0};
    for (std::uint32_t c = 0; c < 16; ++c) EXPECT_EQ(lightMask(c), masks[c]) << c;
    EXPECT_EQ(lightMask(16), 0);
    EXPECT_EQ(lightMask(0xFFFFFFFFu), 0);
}

TEST(FragmentLightingTerms, ConfigurationsChooseLights) {
    LightSet set;
    set.ambient = {0.4f, 0.4f, 0.4f};
    set.lights.push_back(lightFromObject(light(1, 255, 1.0f)));
    set.lights.push_back(lightFromObject(light(2, 255, 1.0f)));
    const std::array<std::uint8_t, 3> colour{100, 100, 100};

    // Configuration 1 has mask 4, so the ambient of 0.4 and the directional light are both left
    // out, although the set holds them.
    const FragmentLighting pointOnly = fragmentLighting(set, 1, colour, colour, false);
    EXPECT_TRUE(pointOnly.on);
    EXPECT_EQ(pointOnly.ambient, (std::array<std::uint8_t, 3>{0, 0, 0}));
    ASSERT_EQ(pointOnly.terms.size(), 1u);
    EXPECT_EQ(pointOnly.terms[0].twoSided, 1);

    // 0, 3 and 8 are table entries with mask 0, while 16 and 1000 lie outside the table. The
    // result must be the same empty one for each.
    for (std::uint32_t off : {0u, 3u, 8u, 16u, 1000u}) {
        const FragmentLighting none = fragmentLighting(set, off, colour, colour, false);
        EXPECT_FALSE(none.on) << off;
        EXPECT_EQ(none.ambient, (std::array<std::uint8_t, 3>{0, 0, 0}));
        EXPECT_TRUE(none.terms.empty());
    }

    // Configuration 2 has mask 15. The terms keep the order of the lights in the set.
    const FragmentLighting all = fragmentLighting(set, 2, colour, colour, false);
    EXPECT_TRUE(all.on);
    EXPECT_EQ(all.ambient, (std::array<std::uint8_t, 3>{40, 40, 40}));  // 100 · 0.4
    ASSERT_EQ(all.terms.size(), 2u);
    EXPECT_EQ(all.terms[0].directional, 1);
    EXPECT_EQ(all.terms[1].directional, 0);
}

TEST(FragmentLightingTerms, ColourRounding) {
    struct Case {
        std::uint8_t material;
        float lightColour;  // 0-255 as the object gives it
        float intensity;
        std::uint8_t expected;
    };
    // The product of material, light and intensity is rounded to the nearest whole number and held
    // to 0-255. 255 · 2 would be 510 and wrap to 254 in 8 bits, a negative intensity would also
    // wrap, and infinity and NaN have no defined conversion, so each needs a fixed result.
    const Case cases[] = {
        {255, 255, 1.0f, 255},  {255, 255, 2.0f, 255},  {100, 255, 0.5f, 50},   {3, 255, 0.5f, 2},  // 1.5 rounds up
        {255, 0, 1.0f, 0},      {200, 255, -1.0f, 0},   {200, 255, inf, 255},   {200, 255, nan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.material) + " x " + std::to_string(c.intensity));
        LightSet set;
        set.lights.push_back(lightFromObject(light(1, c.lightColour, c.intensity)));
        const std::array<std::uint8_t, 3> m{c.material, c.material, c.material};
        const FragmentLighting result = fragmentLighting(set, 2, m, m, false);
        ASSERT_EQ(result.terms.size(), 1u);
        EXPECT_EQ(result.terms[0].diffuse[0], c.expected);
        EXPECT_EQ(result.terms[0].specular[2], c.expected);
    }
}

TEST(FragmentLightingTerms, TermFields) {
    LightObject pointObject = light(2, 255, 1.0f);
    // The diffuse colour has no blue and the specular colour no red, so a mix-up of the two shows
    // in the terms below.
    pointObject.colour = {255, 255, 0};
    pointObject.specularColour = {0, 255, 255};
    pointObject.placement.position = {4, 5, 6};
    LightObject directionalObject = pointObject;
    directionalObject.lightType = 1;

    struct Case {
        float range;
        std::uint8_t attenuation;
        float scale;
    };
    // Distance fading needs a positive range, and its scale is the reciprocal: 1 / 4 = 0.25. A
    // range of 0 would divide by zero and a negative one would flip the sign, so both turn the
    // fading off.
    for (const Case& c : {Case{0.0f, 0, 0.0f}, Case{4.0f, 1, 0.25f}, Case{-2.0f, 0, 0.0f}}) {
        pointObject.maxRange = c.range;
        LightSet set;
        set.lights.push_back(lightFromObject(pointObject));
        const std::array<std::uint8_t, 3> colour{201, 100, 7};
        const std::array<std::uint8_t, 3> specular{8, 201, 9};
        for (bool halve : {false, true}) {
            SCOPED_TRACE("range " + std::to_string(c.range) + (halve ? " halved" : ""));
            const FragmentLighting result = fragmentLighting(set, 4, colour, specular, halve);
            ASSERT_EQ(result.terms.size(), 1u);
            const LightTerm& term = result.terms[0];
            // Halving drops the low bit of the finished 8-bit colour: 201 becomes 100. Halving
            // before the rounding would give 100.5 and so 101.
            const std::uint8_t shift = halve ? 1 : 0;
            // A point light puts its product with the surface colour into the ambient part of the
            // term and leaves diffuse at 0. A directional light does the opposite, as checked
            // further down.
            EXPECT_EQ(term.diffuse, (std::array<std::uint8_t, 3>{0, 0, 0}));
            EXPECT_EQ(term.ambient, (std::array<std::uint8_t, 3>{std::uint8_t(201 >> shift), std::uint8_t(100 >> shift), 0}));
            EXPECT_EQ(term.specular, (std::array<std::uint8_t, 3>{0, std::uint8_t(201 >> shift), std::uint8_t(9 >> shift)}));
            EXPECT_EQ(term.directional, 0);
            EXPECT_EQ(term.twoSided, 1);
            EXPECT_EQ(term.spot, 1);
            EXPECT_EQ(term.distanceAttenuation, c.attenuation);
            EXPECT_EQ(term.distanceScale, c.scale);
            EXPECT_EQ(term.vector, (std::array<float, 3>{4, 5, 6}));
        }
    }

    // Directional lights are never halved and carry no distance terms.
    LightSet set;
    set.lights.push_back(lightFromObject(directionalObject));
    // Configuration 9 has mask 15, so the directional light gets through. Halving is switched on
    // here, yet 201 has to stay 201.
    const FragmentLighting result = fragmentLighting(set, 9, std::array<std::uint8_t, 3>{201, 100, 7},
                                                     std::array<std::uint8_t, 3>{8, 201, 9}, true);
    ASSERT_EQ(result.terms.size(), 1u);
    const LightTerm& term = result.terms[0];
    EXPECT_EQ(term.diffuse, (std::array<std::uint8_t, 3>{201, 100, 0}));
    EXPECT_EQ(term.ambient, (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(term.specular, (std::array<std::uint8_t, 3>{0, 201, 9}));
    EXPECT_EQ(term.directional, 1);
    EXPECT_EQ(term.twoSided + term.spot + term.distanceAttenuation, 0);
    EXPECT_EQ(term.distanceScale, 0.0f);

    // A part's RGBA colours light the same way; alpha takes no part.
    const FragmentLighting rgba = fragmentLighting(set, 9, std::array<std::uint8_t, 4>{201, 100, 7, 0},
                                                   std::array<std::uint8_t, 4>{8, 201, 9, 255}, true);
    ASSERT_EQ(rgba.terms.size(), 1u);
    EXPECT_EQ(rgba.terms[0].diffuse, term.diffuse);
    EXPECT_EQ(rgba.terms[0].specular, term.specular);
}

TEST(LightingTables, EveryWordStaysInItsFields) {
    for (const LightingTable& table : {distributionLut(), distanceLut(), spotLut()}) {
        for (std::uint32_t word : table) {
            // The value takes bits 0 to 11 and the difference starts at bit 12. Its field is 12
            // bits wide, but a limit of 2047 leaves bit 23 clear too.
            EXPECT_EQ(word >> 23, 0u);  // value at most 4095 and difference at most 2047
        }
    }
}

TEST(LightingTables, Distribution) {
    const LightingTable table = distributionLut();
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const long double x = std::pow(static_cast<long double>(i) / 255.0L, 20);
        const long double next = std::pow(static_cast<long double>(i + 1) / 255.0L, 20);
        // Values are stored in 4096ths and differences in 2048ths. For entry 254, (254/255)^20 is
        // about 0.9244, which gives a value of 3786 and a difference of 154. long double keeps
        // rounding noise from moving a result across a whole number before the floor.
        const auto value = std::min<long double>(std::floor(x * 4096.0L), 4095.0L);
        const auto difference = std::min<long double>(std::floor((next - x) * 2048.0L), 2047.0L);
        EXPECT_EQ(lightingValue(table[static_cast<std::size_t>(i)]), static_cast<unsigned>(value));
        EXPECT_EQ(lightingDifference(table[static_cast<std::size_t>(i)]), static_cast<unsigned>(difference));
    }
    // (255/255)^20 is a full 1.0, one past the 12-bit field: it saturates instead of wrapping.
    EXPECT_EQ(lightingValue(table[255]), 4095u);
    EXPECT_EQ(lightingValue(table[0]), 0u);
}

TEST(LightingTables, Distance) {
    const LightingTable table = distanceLut();
    // The curve starts at a full 1.0, or 4096, which is held at 4095 to fit the field. The loop
    // starts at 1 because its formula has no such limit.
    EXPECT_EQ(table[0], 4095u);
    EXPECT_EQ(table[255], 0u);
    for (int i = 1; i < 256; ++i) {
        // floor((1 - i/255) · 4096) in whole numbers.
        EXPECT_EQ(table[static_cast<std::size_t>(i)], static_cast<unsigned>((255 - i) * 4096 / 255)) << i;
    }
}

TEST(LightingTables, Spot) {
    const LightingTable table = spotLut();
    // 0x8800 is a value of 2048, one half, with a difference of 8. Entry 128 starts the negative
    // half at value 0 with the same difference, so the table is not in rising order from end to
    // end.
    EXPECT_EQ(table[0], 0x8800u);
    EXPECT_EQ(table[128], 0x8000u);
    for (int i = 1; i < 128; ++i) {
        SCOPED_TRACE(i);
        // (1 + i/127) / 2 and, for the negative half, (i/127) / 2, in 4096ths.
        const unsigned high = std::min((127u + static_cast<unsigned>(i)) * 2048u / 127u, 4095u);
        const unsigned low = static_cast<unsigned>(i) * 2048u / 127u;
        // Entry 1 is 128 · 2048 / 127 = 2064, and its counterpart at 129 is 16. The last step of
        // the upper half would reach 4096, hence the limit.
        EXPECT_EQ(lightingValue(table[static_cast<std::size_t>(i)]), high);
        EXPECT_EQ(lightingValue(table[static_cast<std::size_t>(128 + i)]), low);
        // One step of 1/254 is 8.06 2048ths.
        EXPECT_EQ(lightingDifference(table[static_cast<std::size_t>(i)]), 8u);
        EXPECT_EQ(lightingDifference(table[static_cast<std::size_t>(128 + i)]), 8u);
    }
    EXPECT_EQ(lightingValue(table[127]), 4095u);  // a full 1.0 saturates
}

TEST(LevelFogSettings, ValidObjectsAndOrder) {
    {
        // Without fog the range is 0 to 0 and the colour white, and the invalid objects below must
        // leave exactly these defaults.
        const FogSettings none = levelFog({}, 1);
        EXPECT_FALSE(none.enabled);
        EXPECT_EQ(none.start, 0.0f);
        EXPECT_EQ(none.end, 0.0f);
        EXPECT_EQ(none.colour, (std::array<std::uint8_t, 3>{255, 255, 255}));
    }
    struct Case {
        const char* what;
        std::vector<FogObject> objects;
        bool enabled;
        float start;
        std::uint8_t red;
    };
    // An object counts when its start is at least 0 and its end lies beyond its start; comparisons
    // with NaN are false, so those objects fail as well. The last valid object for the room wins,
    // and an invalid one later in the list does not switch the fog off again.
    const std::vector<Case> cases = {
        {"equal start and end", {fog(10, 10, 1)}, false, 0, 255},
        {"end before start", {fog(10, 5, 1)}, false, 0, 255},
        {"negative start", {fog(-1, 5, 1)}, false, 0, 255},
        {"start NaN", {fog(nan, 5, 1)}, false, 0, 255},
        {"end NaN", {fog(1, nan, 1)}, false, 0, 255},
        {"start 0", {fog(0, 5, 1)}, true, 0, 1},
        {"later replaces earlier", {fog(1, 5, 1), fog(2, 6, 2)}, true, 2, 2},
        {"later invalid keeps earlier", {fog(1, 5, 1), fog(10, 10, 2)}, true, 1, 1},
        {"other room skipped", {fog(1, 5, 1), fog(2, 6, 2, "room2")}, true, 1, 1},
        {"own room taken", {fog(1, 5, 1), fog(3, 6, 3, "Room1")}, true, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FogSettings settings = levelFog(c.objects, 1);
        EXPECT_EQ(settings.enabled, c.enabled);
        EXPECT_EQ(settings.start, c.start);
        EXPECT_EQ(settings.colour[0], c.red);
        if (c.enabled) {
            EXPECT_EQ(settings.colour[1], 20);
        }
    }
}

// Fog share at window depth z, worked out from the view distance near·far / (far − z·(far − near)).
double fogShare(double z, double start, double end, double nearPlane, double farPlane) {
    // The first table entry is a full 1.0 whatever the range. For the case 0..1 with planes 1 and
    // 10 the formula alone would give 0 here, because the near plane already lies at the end of
    // the fog.
    if (z == 0.0) return 1.0;
    const double distance = nearPlane * farPlane / (farPlane - z * (farPlane - nearPlane));
    // The result is 1 up to the start distance and 0 from the end on. With 10..50 and planes 1 and
    // 100, z = 123/128 lies at a distance of about 20.5, so the share is about 0.736.
    return 1.0 - std::clamp((distance - start) / (end - start), 0.0, 1.0);
}

TEST(FogTable, FollowsTheFogRange) {
    struct Case {
        float start, end, nearPlane, farPlane;
    };
    const Case cases[] = {{10, 50, 1, 100}, {0, 400, 0.5f, 500}, {30, 31, 2, 1000}, {0, 1, 1, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        const FogTable table = buildFogLut(c.start, c.end, ClipPlanes{c.nearPlane, c.farPlane});
        for (int i = 0; i < 128; ++i) {
            // Each entry covers 1/128 of the depth range and also stores the step to the next
            // entry, so the share is worked out at both ends. The last entry uses z = 1, the far
            // plane.
            const double h = fogShare(i / 128.0, c.start, c.end, c.nearPlane, c.farPlane);
            const double next = fogShare((i + 1) / 128.0, c.start, c.end, c.nearPlane, c.farPlane);
            const std::uint32_t word = table[static_cast<std::size_t>(i)];
            // An 11-bit value above a 13-bit difference fills 24 bits, so anything higher has
            // spilled over.
            EXPECT_EQ(word >> 24, 0u) << i;
            // Computed another way the last bit may round differently.
            EXPECT_NEAR(fogValue(word), std::min(std::floor(h * 2048.0), 2047.0), 1.0) << i;
            EXPECT_NEAR(fogDifference(word), std::floor((next - h) * 2048.0), 1.0) << i;
        }
    }
}

TEST(FogTable, SaturatesAtTheNearPlane) {
    // Fog starting beyond the near plane: the first entry is a full 1.0, one past the 11-bit
    // field; it must read 2047, not wrap to 0 or spill into the bits above.
    const FogTable clear = buildFogLut(50, 60, ClipPlanes{1, 100});
    // The difference bits are 0, since the next entry is also still in front of the fog.
    EXPECT_EQ(clear[0], 2047u << 13);
    EXPECT_EQ(fogValue(clear[1]), 2047u);

    // Fog that is full right past the near plane: the largest fall, -2048, fits the 13 bits.
    const FogTable dense = buildFogLut(0, 0.001f, ClipPlanes{1, 100});
    EXPECT_EQ(fogValue(dense[0]), 2047u);
    EXPECT_EQ(fogDifference(dense[0]), -2048);
    // In 13-bit two's complement -2048 is 0x1800. A missing mask would let the sign bits overwrite
    // the value field above it.
    EXPECT_EQ(dense[0], (2047u << 13) | 0x1800u);
    for (std::size_t i = 1; i < 128; ++i) EXPECT_EQ(dense[i], 0u) << i;
}

TEST(FogTable, DegenerateInputsStayInTheFields) {
    struct Case {
        float start, end, nearPlane, farPlane;
    };
    // These inputs lead to divisions by zero, swapped limits, and NaN or infinite results. No
    // particular fog is expected from them, only that the words stay within 24 bits and that the
    // first entry is still full.
    const Case cases[] = {{10, 10, 1, 100}, {10, 50, 5, 5}, {10, 50, 0, 100}, {nan, 50, 1, 100},
                          {10, nan, 1, 100}, {10, 50, nan, nan}, {10, 50, 100, 1}, {inf, inf, 1, inf},
                          {50, 10, 1, 100}, {-inf, inf, -1, 0}};
    for (const Case& c : cases) {
        const FogTable table = buildFogLut(c.start, c.end, ClipPlanes{c.nearPlane, c.farPlane});
        for (std::uint32_t word : table) EXPECT_EQ(word >> 24, 0u);
        EXPECT_EQ(fogValue(table[0]), 2047u);
    }
}

TEST(Sky, LiftAndTranslation) {
    struct Case {
        float height, base, lift;
    };
    // The samples fit one sixth of the height above the base, held between 0 and 20: (110 - 50) /
    // 6 = 10, and 120 / 6 = 20 just reaches the limit. A height below the base gives 0 and so does
    // NaN, while infinity gives the full 20.
    const Case cases[] = {{200, 50, 20}, {40, 50, 0}, {110, 50, 10}, {170, 50, 20}, {nan, 50, 0}, {inf, 0, 20}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(skyLift(c.height, c.base), c.lift) << c.height;

    const std::array<float, 3> eye{1, 2, 3};
    // The sky moves with the eye in x and z, and the lift is taken off y: 2 - 10 = -8.
    EXPECT_EQ(skyTranslation(eye, 10.0f), (std::array<float, 3>{1, -8, 3}));
    // The pointer form must match the array form; it carries no length, so its caller has to
    // supply three floats.
    EXPECT_EQ(skyTranslation(eye.data(), 0.5f), (std::array<float, 3>{1, 1.5f, 3}));
}

}  // namespace
