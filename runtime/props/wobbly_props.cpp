/*
 * Builds the wobbly props from a level's objects and answers the hits delivered to them. load()
 * resolves every parameter up front, so deliver() needs only the stored record: it finds the prop
 * by name, lets wobblyHit() work out the new health, then fills an outcome for either a wobble or
 * a destruction. A hit changes nothing in the prop but its health and destroyed flag. Destroyed
 * props stay in the list, where find() still returns them, until the next load().
 */
#include "runtime/props/wobbly_props.hpp"

#include "assets/object_collision.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/props/prop_params.hpp"

#include <bit>
#include <map>

namespace vorel::runtime {

namespace {

// A float as it is, a signed integer converted; nothing for other types.
std::optional<float> numeric(const assets::LevelParam* p) { return propNumber(p); }

}  // namespace

WobbleHit wobblyHit(std::int16_t health, const WobbleHitMessage& m, bool senderOnly) {
    WobbleHit out;
    out.health = health;
    // With senderOnly set, only sender 1 counts; zero damage is ignored from anyone. The health is
    // returned unchanged.
    if ((senderOnly && m.sender != 1) || m.damage == 0) {
        out.ignored = true;
        return out;
    }
    out.hit = true;
    // Unsigned subtraction keeps any overflow defined, and the cast keeps the low 16 bits.
    // Negative damage adds health.
    out.health = static_cast<std::int16_t>(static_cast<std::uint32_t>(health) - static_cast<std::uint32_t>(m.damage));
    // This combination destroys the prop whatever health is left, overriding the subtraction
    // above.
    if (m.kind == 1 && m.sender == 0 && m.attack == 27) {
        out.health = 0;
        out.destroy = true;
    } else if (out.health > 0) {
        // Health must stay above zero: 3 minus 2 wobbles, 3 minus 3 destroys.
        out.wobble = true;
    } else {
        out.destroy = true;
    }
    return out;
}

void WobblyProps::load(assets::VaskArchive& archive, const assets::Level& level, const assets::ClassLookup& classes) {
    props.clear();
    std::map<std::uint32_t, std::string> names;
    // Filled before any prop is built, because a TriggerObject may refer to an object later in the
    // level. If two names share a hash, the first is kept.
    for (const assets::LevelObject& object : level.objects) names.emplace(assets::nameHash(object.name), assets::lowerAscii(object.name));

    for (const assets::LevelObject& object : level.objects) {
        if (object.className != kWobblyPropClass) continue;
        const assets::Level* classLevel = classes(object.className);
        const std::optional<assets::Placement> start = assets::objectStart(level, object.name);
        // Without its class's defaults or a start placement the object can't be set up, so it
        // yields no prop.
        if (!classLevel || !start) continue;
        const auto param = [&](const char* name) { return propParam(object, *classLevel, name); };
        const auto integer = [&](const char* name) -> std::optional<std::int32_t> {
            const std::optional<float> v = numeric(param(name));
            if (!v) return std::nullopt;
            return static_cast<std::int32_t>(assets::truncatedLowBits(*v, 32));
        };

        WobblyProp prop;
        prop.name = assets::lowerAscii(object.name);
        // A missing WobbleHealth gives 0, so a hit for 1 already breaks the prop.
        prop.health = static_cast<std::int16_t>(integer("WobbleHealth").value_or(0));
        prop.effects = propDestroyEffects(object, *classLevel, DestroyEffectSet::Set1);
        if (const assets::LevelParam* trigger = param("TriggerObject")) {
            const auto found = names.find(assets::objectReferenceHash(*trigger));
            // A reference that matches no object leaves the trigger empty, which means none.
            if (found != names.end()) prop.triggerObject = found->second;
        }
        prop.matrix = assets::placementMatrix(*start);
        if (!start->meshName.empty()) {
            DebrisVector centre{}, half{};
            // The bounds are stored only when they could be read; otherwise centre and half size
            // stay zero.
            if (assets::modelBounds(archive, assets::meshModelPath(start->meshName), centre.data(), half.data())) {
                prop.boundsCentre = centre;
                prop.boundsHalf = half;
            }
        }
        // A missing, zero or negative amount keeps the default of 2.
        if (const std::optional<float> amount = numeric(param("WobbleDebrisAmount")); amount && *amount > 0) {
            prop.debrisAmount = assets::truncatedLowBits(*amount, 8);
        }
        if (const auto colour = assets::vectorValue(param("DebrisColour"))) prop.debrisColour = debrisColourOf(*colour);
        if (const auto colour = assets::vectorValue(param("DebrisColour2"))) prop.debrisColour2 = debrisColourOf(*colour);
        prop.debrisRatio = numeric(param("DebrisRatio")).value_or(0);
        prop.studValue = integer("WobbleStudValue").value_or(2);
        prop.studSource = studSpawnSource(level, object, *classLevel);
        // Sounds are taken from the parameter's raw word, cut to 16 bits, with no number
        // conversion.
        if (const assets::LevelParam* p = param("ATTR_SFX_HIT")) prop.hitSound = static_cast<std::uint16_t>(p->value);
        if (const assets::LevelParam* p = param("ATTR_SFX_DESTROYED")) prop.destroyedSound = static_cast<std::uint16_t>(p->value);
        props.push_back(std::move(prop));
    }
}

std::optional<WobbleOutcome> WobblyProps::deliver(const std::string& name, const WobbleHitMessage& message) {
    WobblyProp* prop = nullptr;
    for (WobblyProp& p : props) {
        // An exact match against the lower-cased name, so callers must pass lower case. With
        // duplicates only the first prop takes hits.
        if (p.name == name) {
            prop = &p;
            break;
        }
    }
    if (!prop || prop->destroyed) return std::nullopt;

    WobbleOutcome outcome;
    outcome.name = prop->name;
    outcome.hit = wobblyHit(prop->health, message, false);
    // An ignored hit returns just the name and the result; sound, position and prop record keep
    // their defaults.
    if (outcome.hit.ignored) return outcome;

    prop->health = outcome.hit.health;
    outcome.soundPosition = {prop->matrix[12], prop->matrix[13], prop->matrix[14]};
    // From here a hit sets exactly one of wobble and destroy, so the other branch is the
    // destruction.
    if (outcome.hit.wobble) {
        DebrisBurst burst;
        burst.position = propEffectCentre(prop->boundsCentre, prop->matrix);
        burst.amount = static_cast<std::int32_t>(prop->debrisAmount);
        burst.colour = prop->debrisColour;
        burst.colour2 = prop->debrisColour2;
        burst.ratio = prop->debrisRatio;
        burst.spread = 1.0f;
        outcome.debris = burst;
        outcome.studValue = prop->studValue;
        outcome.studs = wobbleHitStudRequest(prop->studSource, prop->matrix, static_cast<std::uint32_t>(prop->studValue));
        outcome.sound = prop->hitSound;
    } else {
        // Debris and studs stay empty on destruction; the destroy effects travel in the prop
        // record. The flag makes later deliveries return nothing.
        prop->destroyed = true;
        outcome.trigger = prop->triggerObject;
        outcome.sound = prop->destroyedSound;
    }
    // Copied last so that the record carries the new health and destroyed flag.
    outcome.prop = *prop;
    return outcome;
}

const WobblyProp* WobblyProps::find(const std::string& name) const {
    for (const WobblyProp& p : props) {
        if (p.name == name) return &p;
    }
    // A pointer returned above points into props, so it doesn't survive the next load().
    return nullptr;
}

}  // namespace vorel::runtime
