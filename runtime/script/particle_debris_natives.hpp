#pragma once

// Script-started particle effects and script-spawned debris bursts, queued for the level
// session, and the HUD stud counter the save glue builds at load. The attachment step of the
// animation natives and the natives themselves are runner members (particle_debris_natives.cpp).

#include "runtime/props/debris.hpp"
#include "runtime/props/prop_destroy_effects.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vorel::runtime {

// One "playparticlesgo".
struct ScriptParticleRequest {
    std::int32_t definition = 0;
    std::string object;  // lower-cased
    std::array<float, 3> offset{};
    bool flag = false;   // kept with the request; the session does not use it
    std::array<float, 3> position{};  // the object's position plus the offset, when queued
};

// One "spawndebris2colour".
struct ScriptDebrisRequest {
    std::string object;  // lower-cased
    DebrisBurst burst;
};

struct HudStudCounter {
    std::uint32_t studType = 0;
    std::uint32_t reserved = 0;
    std::uint64_t studs = 0;
};

ScriptParticleRequest playParticlesGoRequest(float definition, const std::string& object, float dx, float dy, float dz,
                                             float flag);
std::array<float, 3> scriptParticlePosition(const ScriptParticleRequest& request,
                                            const std::array<float, 3>& objectPosition);
// A script value as an unsigned 32-bit number: NaN and values at or below -2^31 give 0,
// values at or above 2^31 all ones, anything else its integer part.
std::uint32_t scriptDebrisByte(float value);
// Red in the low byte, alpha 255 in the high one; each channel the low byte of its
// saturated integer part.
std::uint32_t scriptDebrisColour(float r, float g, float b);
// The prop's burst with the script's colours where no parameter fixed them.
DebrisBurst scriptDebrisBurst(const PropDestroyEffects& effects, const DebrisVector& position, std::uint32_t colour,
                              std::optional<std::uint32_t> colour2);
HudStudCounter hudStudCounterAtLoad(std::uint32_t studType, std::uint64_t studs);

}  // namespace vorel::runtime
