#pragma once

// Bouncer props throw the player back into the air on landing; consecutive bounces grow or
// shrink through a memory the caller keeps.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "runtime/player/vertical_motion.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vorel::runtime {

struct BouncerParams {
    std::string name;  // lower-cased
    float highestTakeOffSpeed = 1.0f;  // absolute values; level units per update
    float lowestTakeOffSpeed = 0.3f;
    float jumpSpeedChange = 0.1f;
    float fallSpeedLoss = 1.0f;
    bool autoBounce = false;
    bool trickBounce = false;
    std::uint16_t sfx = 0;
    std::uint16_t sfxHit = 0;
    std::uint16_t particleNum = 0;
};

// The previous bounce of the current chain; zeros when the player lands elsewhere.
struct BounceMemory {
    float speed = 0;
    float chained = 0;
};

struct BounceLaunch {
    float speed = 0;
    float verticalSpeed = 0;  // 0.05 − |speed|: negative is rising
    float rise = 0;
};

struct BouncerSet {
    std::vector<BouncerParams> bouncers;

    void load(const assets::Level& level, const assets::ClassLookup& classes);
    const BouncerParams* find(const std::string& name) const;
};

BouncerParams bouncerParams(const assets::LevelObject& object, const assets::Level& classLevel);
BounceLaunch bounceLaunch(const BouncerParams& params, BounceMemory& memory, float fallSpeed, bool jumpHeld);
// Puts the player into flight at the launch's speed, raised by its rise at once.
bool startBounceFlight(VerticalState& state, const BounceLaunch& launch);

}  // namespace vorel::runtime
