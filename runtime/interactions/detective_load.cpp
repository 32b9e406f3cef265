// Detective mode's loader: spots with their footprint trails, reveal spots, reveal props, and
// the table of the player's detective clips.
#include "runtime/interactions/carry_animations.hpp"
#include "runtime/interactions/detective.hpp"
#include "runtime/interactions/detective_path.hpp"
#include "runtime/interactions/object_references.hpp"
#include "runtime/interactions/switches.hpp"
#include "runtime/script/director_camera.hpp"
#include "runtime/script/script_arguments.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"

#include <bit>
#include <cmath>
#include <limits>

namespace vorel::runtime {

namespace {

// load builds an entry for an object with one of these three ObjectType values and skips an object
// with a different one.
constexpr std::uint32_t kSpotType = 182;
constexpr std::uint32_t kRevealSpotType = 238;
constexpr std::uint32_t kRevealPropType = 74;
// One print for every 0.6 units of trail: a path 10 units long gives ceil(16.67) = 17 prints.
constexpr float kFootprintsPerUnit = 1.6666666f;
constexpr float kFootprintSide = 0.45f;
// In column 6 of a clip row this value means that the row names no replacement clip.
constexpr std::int32_t kNoRole = 625;

// A float cut toward zero into [low, high]; NaN gives 0. Packed footprints keep their
// extremes instead of wrapping round to the other side.
template <typename T>
T saturatedTruncate(float value) {
    // This test has to come first: std::clamp hands a NaN back unchanged, and converting a NaN to
    // an integer is undefined.
    if (std::isnan(value)) return 0;
    // The limits of the two types used here, std::int16_t and signed char, are exact as floats. A
    // 32-bit T would not do: its maximum rounds up to 2147483648, and the final cast would
    // overflow.
    constexpr float low = static_cast<float>(std::numeric_limits<T>::min());
    constexpr float high = static_cast<float>(std::numeric_limits<T>::max());
    return static_cast<T>(std::trunc(std::clamp(value, low, high)));
}

// Names are compared without regard to case and the first match wins. Without a match the box goes
// back just as DetectiveBox initialises it.
DetectiveBox classBox(const assets::Level& classLevel, const char* name) {
    DetectiveBox box;
    const std::string wanted = assets::lowerAscii(name);
    for (const assets::LevelBound& bound : classLevel.bounds) {
        if (assets::lowerAscii(bound.name) != wanted) continue;
        box.offset = bound.centre;
        box.halfSize = bound.extent;
        box.valid = true;
        break;
    }
    return box;
}

// Updates from a count of seconds, kept inside 32 bits.
std::int32_t updatesOf(std::int32_t seconds) {
    // At 30 updates a second the product leaves 32 bits above 71582788 seconds, so it is formed in
    // 64 bits and clamped before narrowing.
    const std::int64_t updates = static_cast<std::int64_t>(seconds) * 30;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(updates, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// The parameter holds the raw bits of a float, so its type tag is checked before they are
// reinterpreted. A missing or differently typed parameter gives nullopt, which lets each caller
// pick its own default.
std::optional<float> revealTimeParam(const assets::LevelObject& object, const assets::Level& classLevel) {
    const assets::LevelParam* p = assets::effectiveParam(object, classLevel, assets::nameHash("RevealTime"));
    if (!p || p->type != assets::kParamFloat) return std::nullopt;
    return std::bit_cast<float>(p->value);
}

}  // namespace

// Rebuilds the three lists from the level and puts the player's detective state back to idle, so
// nothing from the previous level carries over. An object is skipped when its class cannot be
// looked up, when it has no ObjectType, or when it has no start placement.
void DetectiveSet::load(const assets::Level& level, const assets::ClassLookup& classLookup) {
    spots.clear();
    revealSpots.clear();
    revealProps.clear();
    footprintSlots.assign(kFootprintSlots, false);
    playerState = DetectivePlayerState::Idle;
    stateTimer = 0;
    inDetectiveMode = false;
    skipPlayerUpdate = false;
    revealSpotIndex = -1;

    const LevelObjectNames names = levelObjectNames(level);
    const std::uint32_t objectTypeHash = assets::nameHash("ObjectType");
    for (std::size_t i = 0; i < level.objects.size(); ++i) {
        const assets::LevelObject& object = level.objects[i];
        const assets::Level* classLevel = classLookup(object.className);
        if (!classLevel) continue;
        const assets::LevelParam* type = assets::effectiveParam(object, *classLevel, objectTypeHash);
        if (!type) continue;
        if (type->value != kSpotType && type->value != kRevealSpotType && type->value != kRevealPropType) continue;
        const std::optional<assets::Placement> start = assets::objectStart(level, object.name);
        if (!start) continue;
        const auto reference = [&](const char* name) { return referencedObject(object, *classLevel, name, names); };

        if (type->value == kSpotType) {
            DetectiveSpot spot;
            spot.name = assets::lowerAscii(object.name);
            // The index counts level.objects, not the list being filled; the two differ as soon as
            // one object is skipped.
            spot.objectIndex = i;
            spot.origin = start->position;
            spot.placement = assets::placementMatrix(*start);
            spot.useBound = classBox(*classLevel, "UseBound");
            spot.questionBound = classBox(*classLevel, "QuestionBound");
            spot.revealSwitch = reference("RevealSwitch");
            spot.triggerObject = reference("TriggerObject");
            // A negative type is raised to 0.
            spot.footprintType = std::max(0, switchIntParam(object, *classLevel, "FootprintType", 0));
            const std::string pathName = assets::effectiveString(object, *classLevel, "DetectivePath");
            // A spot whose path is not found is still added, just without footprints.
            if (const assets::LevelPath* path = findLevelPath(level, pathName)) {
                // Offsets are stored relative to the spot's origin, so spot.origin must be set
                // before this call.
                for (const PackedFootprint& packed : detectiveFootprints(*path, spot.origin.data())) {
                    DetectiveFootprint footprint;
                    // Only the packed base part is assigned; whatever DetectiveFootprint adds to
                    // it keeps its initial value.
                    static_cast<PackedFootprint&>(footprint) = packed;
                    spot.footprints.push_back(footprint);
                }
            }
            spots.push_back(std::move(spot));
        } else if (type->value == kRevealSpotType) {
            RevealSpot spot;
            spot.name = assets::lowerAscii(object.name);
            spot.objectIndex = i;
            spot.position = start->position;
            spot.useBound = classBox(*classLevel, "UseBound");
            spot.revealTime = revealTimeParam(object, *classLevel).value_or(1.0f);
            spot.fadeObject = reference("FadeObject");
            spot.revealObject = reference("RevealObject");
            spot.triggerObject = reference("TriggerObject");
            revealSpots.push_back(std::move(spot));
        } else {
            // The filter above leaves only kRevealPropType for this branch.
            RevealProp prop;
            prop.name = assets::lowerAscii(object.name);
            prop.objectIndex = i;
            prop.revealObject = reference("RevealObject");
            prop.triggerObject = reference("TriggerObject");
            // The level gives whole seconds and the prop counts updates: the default of 1 becomes
            // 30.
            prop.revealDelay = updatesOf(switchIntParam(object, *classLevel, "RevealDelay", 1));
            const std::optional<float> time = revealTimeParam(object, *classLevel);
            // Here the seconds may be fractional. The default of 15 updates equals half a second,
            // unlike the full second a reveal spot falls back to.
            prop.revealTime = time ? saturatedInt32(30 * *time) : 15;
            prop.revealType = switchIntParam(object, *classLevel, "RevealType", 0);
            prop.spawnSound = static_cast<std::uint16_t>(switchIntParam(object, *classLevel, "ATTR_SFXObjectSpawn", 0));
            prop.doneSound = static_cast<std::uint16_t>(switchIntParam(object, *classLevel, "ATTR_SFXObjectDone", 0));
            revealProps.push_back(std::move(prop));
        }
    }
}

// Walks the path at equal steps of arc length and packs one print per step. Print i sits at the
// fraction i / count, so with 17 prints the first is at the start and the last at 16/17 of the
// length, never on the end itself.
std::vector<PackedFootprint> detectiveFootprints(const assets::LevelPath& path, const float* origin) {
    std::vector<PackedFootprint> out;
    const std::vector<float> lengths = detectivePathLengths(path, 10);
    if (lengths.empty()) return out;
    const float count = std::ceil(kFootprintsPerUnit * lengths.back());
    // Written as a negation so that a NaN count is refused along with zero, which is what an open
    // path of a single point gives.
    if (!(count > 0)) return out;
    // A length beyond any sensible trail is cut rather than allowed to exhaust memory.
    const std::size_t n = count < 65536.0f ? static_cast<std::size_t>(count) : 65536;
    for (std::size_t i = 0; i < n; ++i) {
        const float t = detectivePathParameter(path, lengths, static_cast<float>(i) / count);
        std::array<float, 3> p{};
        sampleDirectorPath(path, t, p);
        float d[3] = {0, 0, 1};
        detectivePathTangent(path, t, d);
        float q[4] = {0, 0, 0, 1};
        detectivePathOrientation(path, t, q);
        // The side vector swaps the tangent's x and z and keeps its y.
        const float s = i % 2 == 0 ? -kFootprintSide : kFootprintSide;
        const float side[3] = {d[2], d[1], d[0]};
        PackedFootprint footprint;
        for (int k = 0; k < 3; ++k) {
            // Offsets are kept in quarter units: 1.3 units becomes 5.2 and is stored as 5. Sixteen
            // bits then reach about 8191 units from the origin, and anything farther sticks at the
            // limit.
            footprint.offset[k] = saturatedTruncate<std::int16_t>((p[k] + side[k] * s - origin[k]) * 4);
        }
        // Each quaternion component is scaled from -1..1 to -127..127, so 0.7071 is stored as 89.
        for (int k = 0; k < 4; ++k) footprint.orientation[k] = saturatedTruncate<signed char>(q[k] * 127);
        out.push_back(footprint);
    }
    return out;
}

DetectiveRoles::DetectiveRoles(const assets::Table& table) : rows_(characterClipRows(table)) {}

// Column 0 is the clip looked for and column 6 its replacement. The first row with the id decides,
// and an id that has no row comes back unchanged, so callers can pass any clip through.
int DetectiveRoles::clip(int id) const {
    for (const auto& row : rows_) {
        if (row[0] == id) return row[6] == kNoRole ? id : row[6];
    }
    return id;
}

// Lists the replacements in table order; one that several rows share appears several times.
std::vector<int> DetectiveRoles::clips() const {
    std::vector<int> out;
    for (const auto& row : rows_) {
        if (row[6] != kNoRole) out.push_back(row[6]);
    }
    return out;
}

}  // namespace vorel::runtime
