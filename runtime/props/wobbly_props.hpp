#pragma once

// Wobbly destructible props: they wobble when hit, lose health and break when it runs out.
// Each delivered hit returns what the level session presents: debris and studs for a wobble,
// the sound and where it plays, the object to trigger on destruction and the prop's record.

#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "runtime/props/prop_destroy_effects.hpp"
#include "runtime/props/stud_drops.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

struct WobblyProp {
    std::string name;  // lower-cased
    std::int16_t health = 0;
    bool destroyed = false;
    PropDestroyEffects effects;
    std::string triggerObject;  // lower-cased; empty when none
    DebrisMatrix matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    DebrisVector boundsCentre{};
    DebrisVector boundsHalf{};
    std::uint32_t debrisAmount = 2;
    std::uint32_t debrisColour = 0xFFFFFFFF;
    std::uint32_t debrisColour2 = 0xFFFF00FF;
    float debrisRatio = 0;
    std::int32_t studValue = 2;
    StudSpawnSource studSource;
    std::uint16_t hitSound = 0;
    std::uint16_t destroyedSound = 0;
};

struct WobbleHitMessage {
    std::uint8_t kind = 0;
    std::uint8_t sender = 0;
    std::uint8_t attack = 0;
    std::int32_t damage = 0;
};

struct WobbleHit {
    bool ignored = false;
    bool hit = false;
    bool wobble = false;
    bool destroy = false;
    std::int16_t health = 0;
};

struct WobbleOutcome {
    std::string name;
    WobbleHit hit;
    std::optional<DebrisBurst> debris;
    std::int32_t studValue = 0;
    std::optional<StudDropRequest> studs;
    std::uint16_t sound = 0;
    DebrisVector soundPosition{};
    std::string trigger;
    WobblyProp prop;
};

inline constexpr char kWobblyPropClass[] = "koprops/koprop_wobblydestructible";

struct WobblyProps {
    std::vector<WobblyProp> props;

    void load(assets::VaskArchive& archive, const assets::Level& level, const assets::ClassLookup& classes);
    // Nothing for an unknown or destroyed prop.
    std::optional<WobbleOutcome> deliver(const std::string& name, const WobbleHitMessage& message);
    const WobblyProp* find(const std::string& name) const;
};

WobbleHit wobblyHit(std::int16_t health, const WobbleHitMessage& message, bool senderOnly);

}  // namespace vorel::runtime
