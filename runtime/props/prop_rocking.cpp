/*
 * Turns level parameters into rocking records and computes a record's tilted pose for a tick.
 * Loading keeps objects of a single kind that set at least one of several parameters, and copies
 * their wave periods and start pose into a record. The flag can then be switched by name. The pose
 * functions work from the record and the tick alone and do not look at the flag.
 */
#include "runtime/props/prop_rocking.hpp"

#include "assets/anim.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/props/debris.hpp"
#include "runtime/props/prop_params.hpp"

#include <bit>
#include <cmath>
#include <optional>
#include <utility>

namespace vorel::runtime {

namespace {

constexpr std::uint8_t kRockingKind = 67;

// Missing: the default; a float truncated toward zero; any other type's raw value.
std::uint32_t integerParam(const assets::LevelParam* p, std::uint32_t fallback) {
    if (!p) return fallback;
    if (p->type == assets::kParamFloat) return assets::truncatedLowBits(std::bit_cast<float>(p->value), 32);
    return p->value;
}

// Missing: 0; a float as it is; any other type's value as a signed integer.
float floatParam(const assets::LevelParam* p) {
    if (!p) return 0;
    if (p->type == assets::kParamFloat) return std::bit_cast<float>(p->value);
    return static_cast<float>(static_cast<std::int32_t>(p->value));
}

std::array<float, 9> triples(const std::array<float, 16>& m) {
    return {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
}

// Maps a tick to an angle from 0 up to a full turn. The remainder is taken on integers, so
// precision does not fall as ticks grow: with period 60, tick 75 gives 15 / 60 of a turn, about
// 1.571. A zero period gives 0 instead of a division by zero.
float phaseOf(std::uint32_t t, std::uint32_t period) {
    if (period == 0) return 0;
    return static_cast<float>(t % period) / static_cast<float>(period) * 6.2831855f;
}

}  // namespace

bool kindPropHasRecord(const assets::LevelObject& object, const assets::Level& classLevel) {
    if ((assets::objectKind(object, classLevel) & 0xFF) != kRockingKind) return false;
    const auto param = [&](const char* name) { return propParam(object, classLevel, name); };
    const auto reference = [&](const char* name) {
        const assets::LevelParam* p = param(name);
        return p && assets::objectReferenceHash(*p) != 0;
    };
    // NaN floats count as set: only an exact 0 does not.
    const auto floatSet = [&](const char* name) { return !(floatParam(param(name)) == 0); };
    // Navnode counts by its mere presence, even with a value of 0; the others need a value that is
    // not zero.
    return integerParam(param("Destructable"), 0) != 0 || reference("ControlObject") || reference("TriggerObject") ||
           param("Navnode") != nullptr || integerParam(param("ATTR_SFX"), 0) != 0 ||
           integerParam(param("ATTR_SFX_DESTROYED"), 0) != 0 || floatSet("Rotating") || floatSet("Rocking") ||
           floatSet("FaceTargetSpeed");
}

// Leaves `out` untouched when it returns false. The matrix and angles are not written here; load
// fills them in.
bool propRockingOf(const assets::LevelObject& object, const assets::Level& classLevel, PropRocking& out) {
    if (!kindPropHasRecord(object, classLevel)) return false;
    const auto param = [&](const char* name) { return propParam(object, classLevel, name); };
    out.name = assets::lowerAscii(object.name);
    // Tests the low bit of the truncated value: 3 is on and 2 is off. A float 0.5 earns the object
    // a record but truncates to 0, so it starts off.
    out.rocking = (integerParam(param("Rocking"), 0) & 1) != 0;
    // Truncation comes before the multiplication, so a float 2.7 gives 60 ticks, not 81.
    out.period1 = integerParam(param("WaveBob1"), 2) * 30;
    out.period2 = integerParam(param("WaveBob2"), 3) * 30;
    out.offset = integerParam(param("WaveBobOffset"), 0);
    return true;
}

void PropRockingSet::load(const assets::Level& level, const assets::ClassLookup& classLookup) {
    std::vector<PropRocking> fresh;  // built aside: a failing lookup changes nothing
    for (const assets::LevelObject& object : level.objects) {
        const assets::Level* classLevel = classLookup(object.className);
        if (!classLevel) continue;
        PropRocking record;
        if (!propRockingOf(object, *classLevel, record)) continue;
        if (const std::optional<assets::Placement> start = assets::objectStart(level, object.name)) {
            record.matrix = assets::placementMatrix(*start);
            record.angles = assets::matrixEulerAngles(record.matrix);
        }
        fresh.push_back(std::move(record));
    }
    records = std::move(fresh);
}

bool PropRockingSet::setRocking(const std::string& name, float value) {
    // The comparison is exact against lower-cased names, so the caller must pass lower case. With
    // duplicate names the first record is the one changed, and find returns that same one.
    for (PropRocking& r : records) {
        if (r.name != name) continue;
        // Truncates to 1 (NaN does not).
        r.rocking = value >= 1 && value < 2;
        return true;
    }
    return false;
}

const PropRocking* PropRockingSet::find(const std::string& name) const {
    for (const PropRocking& r : records) {
        if (r.name == name) return &r;
    }
    return nullptr;
}

std::array<float, 9> rockingRotation(const PropRocking& r, std::uint32_t tick) {
    const std::uint32_t t = tick + r.offset;
    const float p1 = phaseOf(t, r.period1);
    const float p2 = phaseOf(t, r.period2);
    // The tilts peak at about 0.0436 and 0.0349 radians, or 2.5 and 2 degrees. One uses cosine and
    // the other sine, so at t = 0 the x tilt is at its peak while the z tilt is zero.
    const std::array<float, 9> a = triples(debrisRotation(gameCos(p2) * 0.043633234f, 0, gameSin(p1) * 0.03490659f));
    const std::array<float, 9> b = triples(debrisRotation(r.angles[0], r.angles[1], r.angles[2]));
    std::array<float, 9> out{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = 0;
            // The triples are columns, so in column-vector terms this sum is b × a: the tilt acts
            // first and the start pose second. Swapping the operands would tilt about the axes
            // outside the prop.
            for (int k = 0; k < 3; ++k) sum += a[3 * i + k] * b[3 * k + j];
            out[3 * i + j] = sum;
        }
    }
    return out;
}

std::array<float, 16> rockingMatrix(const PropRocking& r, std::uint32_t tick) {
    std::array<float, 16> m = r.matrix;
    const std::array<float, 9> turn = rockingRotation(r, tick);
    for (int c = 0; c < 3; ++c) {
        // Overwrites the rotation part instead of multiplying into it, because the start angles
        // are already in `turn`. The translation in 12..14 stays that of the start placement.
        for (int k = 0; k < 3; ++k) m[4 * c + k] = turn[3 * c + k];
    }
    return m;
}

}  // namespace vorel::runtime
