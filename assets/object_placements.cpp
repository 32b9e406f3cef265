/*
 * Picks mesh placements, fog settings and lights out of a level's objects. The three functions
 * share one pattern: look up the object's class, skip the object if there is none, test one
 * deciding parameter, then fill a record with defaults for whatever else is missing. Parameter
 * hashes come from one shared table, and the small readers differ in whether a wrongly typed value
 * counts as absent or as zero.
 */
#include "assets/object_placements.hpp"

#include "assets/archive.hpp"
#include "assets/path_name_hash.hpp"

#include <bit>
#include <cmath>
#include <limits>

namespace vorel::assets {

namespace {


struct Names {
    std::uint32_t meshname = nameHash("meshname");
    std::uint32_t initialposition = nameHash("initialposition");
    std::uint32_t initialorientation = nameHash("initialorientation");
    std::uint32_t fogColour = nameHash("FogColour");
    std::uint32_t fogStart = nameHash("FogStart");
    std::uint32_t fogEnd = nameHash("FogEnd");
    std::uint32_t lightType = nameHash("LightType");
    std::uint32_t intensity = nameHash("Intensity");
    std::uint32_t maxRange = nameHash("MaxRange");
    std::uint32_t colour = nameHash("Colour");
    std::uint32_t specularColour = nameHash("SpecularColour");
    std::uint32_t castShadows = nameHash("CastShadows");
    std::uint32_t shadowOpacity = nameHash("ShadowOpacity");
    std::uint32_t shadowRadius = nameHash("ShadowRadius");
    std::uint32_t shadowColour = nameHash("ShadowColour");
};

// Built on the first call and only read afterwards; C++ makes the initialisation of a local static
// thread-safe.
const Names& names() {
    static const Names n;
    return n;
}

// Reinterprets the stored bits without converting: 0x3F800000 reads as 1.0. Callers check for the
// float type first, since an integer 1 would come out as a tiny fraction.
float floatOf(const LevelParam& p) { return std::bit_cast<float>(p.value); }

// A three-float parameter counts only as type 2 with at least 12 bytes in its first block.
std::optional<std::array<float, 3>> effectiveVec3(const LevelObject& object, const Level& classLevel,
                                                  std::uint32_t hash) {
    return vectorValue(effectiveParam(object, classLevel, hash));
}

std::optional<float> effectiveFloat(const LevelObject& object, const Level& classLevel, std::uint32_t hash) {
    const LevelParam* p = effectiveParam(object, classLevel, hash);
    // A wrong type counts as absent, so the caller's default applies, unlike in declaredFloat.
    if (p == nullptr || p->type != kParamFloat) return std::nullopt;
    return floatOf(*p);
}

// Present with another type reads as 0.0; absent gives nothing.
std::optional<float> declaredFloat(const LevelObject& object, const Level& classLevel, std::uint32_t hash) {
    const LevelParam* p = effectiveParam(object, classLevel, hash);
    if (p == nullptr) return std::nullopt;
    // An Intensity of a non-float type therefore gives 0.0, and the caller's default of 1.0 is
    // used only when the parameter is absent.
    return p->type == kParamFloat ? floatOf(*p) : 0.0f;
}

// Truncation toward zero; NaN gives 0 and values beyond the 32-bit range stop at its ends.
std::int32_t truncatedInt(float value) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    // The limit is 2 to the power 31 because a float cannot hold 2147483647 exactly. Anything
    // below it fits the cast, so -2.7 becomes -2.
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::vector<Placement> objectPlacements(const Level& level, const ClassLookup& lookup) {
    const Names& n = names();
    std::vector<Placement> out;
    for (std::size_t i = 0; i < level.objects.size(); ++i) {
        const LevelObject& object = level.objects[i];
        const Level* classLevel = lookup(object.className);
        if (classLevel == nullptr) continue;
        std::string mesh = effectiveString(object, *classLevel, "meshname");
        if (mesh.empty()) continue;
        Placement p;
        p.name = object.name;
        p.roomName = object.roomName;
        p.className = object.className;
        // Indexes level.objects, not the returned list: if object 0 has no mesh, the first
        // placement carries index 1.
        p.objectIndex = i;
        p.meshName = std::move(mesh);
        // A missing or malformed vector reads as zeros, so the object is placed at the origin and
        // not dropped.
        p.position = effectiveVec3(object, *classLevel, n.initialposition).value_or(std::array<float, 3>{});
        p.rotation = effectiveVec3(object, *classLevel, n.initialorientation).value_or(std::array<float, 3>{});
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<FogObject> fogObjects(const Level& level, const ClassLookup& lookup) {
    const Names& n = names();
    std::vector<FogObject> out;
    for (const LevelObject& object : level.objects) {
        const Level* classLevel = lookup(object.className);
        if (classLevel == nullptr) continue;
        const std::optional<std::array<float, 3>> colour = effectiveVec3(object, *classLevel, n.fogColour);
        // The colour alone decides whether this is a fog object; the distances may be missing.
        if (!colour) continue;
        FogObject fog;
        fog.name = object.name;
        fog.roomName = object.roomName;
        // An object without either distance gets 0 and 0, which fails the fogStart < fogEnd
        // condition for using it.
        fog.fogStart = effectiveFloat(object, *classLevel, n.fogStart).value_or(0.0f);
        fog.fogEnd = effectiveFloat(object, *classLevel, n.fogEnd).value_or(0.0f);
        for (std::size_t c = 0; c < 3; ++c) {
            // Keeps the low 8 bits of the truncated component, so 300 wraps to 44 and does not
            // stop at 255.
            fog.colour[c] = static_cast<std::uint8_t>(truncatedLowBits((*colour)[c], 8));
        }
        out.push_back(std::move(fog));
    }
    return out;
}

std::vector<LightObject> lightObjects(const Level& level, const ClassLookup& lookup) {
    const Names& n = names();
    std::vector<LightObject> out;
    for (const LevelObject& object : level.objects) {
        const Level* classLevel = lookup(object.className);
        if (classLevel == nullptr) continue;
        // A LightType stored as anything but a float means the object is not treated as a light.
        const std::optional<float> type = effectiveFloat(object, *classLevel, n.lightType);
        if (!type) continue;

        LightObject light;
        light.name = object.name;
        light.roomName = object.roomName;
        // Fractions are dropped, so 2.9 is type 2.
        light.lightType = truncatedInt(*type);
        light.intensity = declaredFloat(object, *classLevel, n.intensity).value_or(1.0f);
        light.maxRange = declaredFloat(object, *classLevel, n.maxRange).value_or(10.0f);
        light.colour = effectiveVec3(object, *classLevel, n.colour).value_or(std::array<float, 3>{});
        // Has to follow the line above, because light.colour is the fallback.
        light.specularColour = effectiveVec3(object, *classLevel, n.specularColour).value_or(light.colour);

        light.placement.name = object.name;
        light.placement.roomName = object.roomName;
        light.placement.className = object.className;
        light.placement.position =
            effectiveVec3(object, *classLevel, n.initialposition).value_or(std::array<float, 3>{});
        light.placement.rotation =
            effectiveVec3(object, *classLevel, n.initialorientation).value_or(std::array<float, 3>{});

        // Type 5 casts shadows whatever the object says, types 1 and 4 follow CastShadows, and
        // other types keep the default of false. The raw value is tested, so a float 1.0 counts as
        // on.
        if (light.lightType == 5) {
            light.castShadows = true;
        } else if (light.lightType == 1 || light.lightType == 4) {
            const LevelParam* cast = effectiveParam(object, *classLevel, n.castShadows);
            light.castShadows = cast != nullptr && cast->value != 0;
        }
        // The shadow values stay optional so that absent differs from zero. A wrongly typed
        // opacity or radius is present as 0.0, while a wrongly typed shadow colour is absent.
        light.shadowOpacity = declaredFloat(object, *classLevel, n.shadowOpacity);
        light.shadowRadius = declaredFloat(object, *classLevel, n.shadowRadius);
        light.shadowColour = effectiveVec3(object, *classLevel, n.shadowColour);
        out.push_back(std::move(light));
    }
    return out;
}

}  // namespace vorel::assets
