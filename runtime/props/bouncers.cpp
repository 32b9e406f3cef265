/*
 * Reads bouncer props out of a level and turns a landing on one into an upward launch. load fills
 * the set and find looks a prop up by name. bounceLaunch works out the take-off speed from the
 * fall and the remembered bounce, and startBounceFlight writes it into the player's vertical state
 * as a fall with negative speed.
 */
#include "runtime/props/bouncers.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/props/prop_params.hpp"

#include <bit>
#include <cmath>

namespace vorel::runtime {

namespace {

const char kBouncerClass[] = "koprops/koprop_bouncer";

}  // namespace

BouncerParams bouncerParams(const assets::LevelObject& object, const assets::Level& classLevel) {
    const auto param = [&](const char* name) { return propParam(object, classLevel, name); };
    const auto number = [&](const char* name, float fallback) { return propNumber(param(name)).value_or(fallback); };
    const auto flag = [&](const char* name) {
        const assets::LevelParam* p = param(name);
        if (!p) return false;
        // The value field holds a float's raw bits here, so it is turned back into a float before
        // the test.
        if (p->type == assets::kParamFloat) return assets::truncatedLowBits(std::bit_cast<float>(p->value), 32) != 0;
        return p->value != 0;
    };
    const auto id = [&](const char* name) {
        const assets::LevelParam* p = param(name);
        return static_cast<std::uint16_t>(p ? p->value : 0);
    };
    BouncerParams b;
    // find compares exactly, so it has to be given the name in lower case.
    b.name = assets::lowerAscii(object.name);
    b.highestTakeOffSpeed = std::fabs(number("HighestTakeOffSpeed", 1.0f));
    b.lowestTakeOffSpeed = std::fabs(number("LowestTakeOffSpeed", 0.3f));
    b.jumpSpeedChange = number("JumpSpeedChange", 0.1f);
    b.fallSpeedLoss = number("FallSpeedLoss", 1.0f);
    b.autoBounce = flag("AutoBounce");
    b.trickBounce = flag("TrickBounce");
    b.sfx = id("ATTR_SFX");
    b.sfxHit = id("ATTR_SFXHit");
    b.particleNum = id("ATTR_ParticleNum");
    return b;
}

void BouncerSet::load(const assets::Level& level, const assets::ClassLookup& classes) {
    bouncers.clear();
    for (const assets::LevelObject& object : level.objects) {
        if (object.className != kBouncerClass) continue;
        const assets::Level* classLevel = classes(object.className);
        if (!classLevel) continue;
        bouncers.push_back(bouncerParams(object, *classLevel));
    }
}

// The pointer leads into the vector and goes stale at the next load. Of two equal names the first
// wins.
const BouncerParams* BouncerSet::find(const std::string& name) const {
    for (const BouncerParams& b : bouncers) {
        if (b.name == name) return &b;
    }
    return nullptr;
}

BounceLaunch bounceLaunch(const BouncerParams& p, BounceMemory& memory, float fallSpeed, bool jumpHeld) {
    const float high = p.highestTakeOffSpeed, low = p.lowestTakeOffSpeed;
    const float change = p.jumpSpeedChange, loss = p.fallSpeedLoss;
    const auto clamp = [&](float s) { return s >= high ? high : std::max(s, low); };
    float s = memory.speed;
    // A remembered speed below the minimum starts a new chain from the fall speed. With the
    // default parameters and an empty memory, a fall at 0.8 gives 0.8 x 0 = 0, held to 0.3; with
    // jump held this becomes 0.4 and the vertical speed 0.05 - 0.4 = -0.35.
    if (low > s) {
        s = clamp(fallSpeed * (1 - loss));
        memory.speed = s;
    }
    if (loss < 1) {
        memory.chained = 1.0f;
        s = s + change;
    } else if (jumpHeld || memory.chained == 1.0f) {
        s = s + change;
    } else {
        s = s - 2 * change;
    }
    memory.chained = 0;
    s = clamp(s);
    memory.speed = s;
    return {s, 0.05f - std::fabs(s), s};
}

bool startBounceFlight(VerticalState& state, const BounceLaunch& launch) {
    state.mode = kFallMode;
    state.y += launch.rise;
    state.fallSpeed = launch.verticalSpeed;
    // The distance restarts here so that the drop before the bounce does not count toward a hard
    // landing.
    state.fallDistance = 0;
    state.jump = nullptr;
    state.forceFall = 1;
    state.skipFallStep = 0;
    state.slidOff = 0;
    state.hardLanded = 0;
    return true;
}

}  // namespace vorel::runtime
