/*
 * Turns script commands for particles and debris into requests queued on the script runner, and
 * forwards attach commands to the platform code. The natives read and lower-case their arguments,
 * look up the named object's position through the runner's objectPosition callback, and let the
 * free functions above them do the arithmetic. A call with too few arguments, or for an object
 * without a known position, queues nothing. Queued requests stay on the runner until a take call
 * empties the queue.
 */
#include "runtime/script/particle_debris_natives.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/script/script_runner.hpp"

#include <utility>

namespace vorel::runtime {

using assets::lowerAscii;

ScriptParticleRequest playParticlesGoRequest(float definition, const std::string& object, float dx, float dy, float dz,
                                             float flag) {
    ScriptParticleRequest request;
    request.definition = saturatedInt32(definition);
    request.object = object;
    request.offset = {dx, dy, dz};
    request.flag = flag > 0;
    return request;
}

std::array<float, 3> scriptParticlePosition(const ScriptParticleRequest& request,
                                            const std::array<float, 3>& objectPosition) {
    return {objectPosition[0] + request.offset[0], objectPosition[1] + request.offset[1],
            objectPosition[2] + request.offset[2]};
}

std::uint32_t scriptDebrisByte(float value) { return saturatedLowBits(value, 32); }

// A channel wraps rather than clamps: 256 has a low byte of 0. For (255, 128, 0) the result is
// 0xFF0080FF.
std::uint32_t scriptDebrisColour(float r, float g, float b) {
    return saturatedLowBits(r, 8) | (saturatedLowBits(g, 8) << 8) | (saturatedLowBits(b, 8) << 16) | 0xFF000000u;
}

// Starts from the burst that the prop's own parameters give, then fills in only the colours those
// parameters left open. Without a second script colour the fallback is 0xFFFF00FF, opaque magenta
// in this byte order.
DebrisBurst scriptDebrisBurst(const PropDestroyEffects& effects, const DebrisVector& position, std::uint32_t colour,
                              std::optional<std::uint32_t> colour2) {
    DebrisBurst burst = propDebrisBurst(effects, position, std::nullopt);
    if (!effects.hasColour) burst.colour = colour;
    if (!effects.hasColour2) burst.colour2 = colour2.value_or(0xFFFF00FFu);
    return burst;
}

HudStudCounter hudStudCounterAtLoad(std::uint32_t studType, std::uint64_t studs) {
    // A count of zero also drops the stud type, so an empty counter looks the same whatever type
    // was passed.
    return {studs == 0 ? 0u : studType, 0, studs};
}

// ---- The runner's entries.

void ScriptRunner::platformAttachment(AnimationNativeKind kind, const std::vector<std::string>& arguments) {
    // Relies on the order of the enum: kinds declared before AttachObject are not attachments. The
    // count check protects the indexing below.
    if (kind < AnimationNativeKind::AttachObject || arguments.size() < animationNativeArguments(kind)) return;
    switch (kind) {
    case AnimationNativeKind::AttachToWorldRoot:
    case AnimationNativeKind::AttachToRoom: platforms_->setCarryParent(lowerAscii(arguments[0]), ""); break;
    case AnimationNativeKind::AttachObject:
        platforms_->attachObject(lowerAscii(arguments[0]), lowerAscii(arguments[1]));
        break;
    case AnimationNativeKind::AttachToBone:
    case AnimationNativeKind::AttachToBoneRot:
        // The bone forms name the carried object second, so the arguments are passed in reverse
        // order.
        platforms_->setCarryParent(lowerAscii(arguments[1]), lowerAscii(arguments[0]));
        break;
    default: break;
    }
}

void ScriptRunner::playParticlesGoNative(const assets::ScriptCall& call) {
    const std::vector<std::string>& a = call.args;
    if (a.size() < 6) return;
    ScriptParticleRequest request =
        playParticlesGoRequest(read(a[0]), lowerAscii(a[1]), read(a[2]), read(a[3]), read(a[4]), read(a[5]));
    std::array<float, 3> at{};
    if (!objectPosition || !objectPosition(request.object, at.data())) return;
    // The position is fixed here, so later movement of the object does not shift the queued
    // effect.
    request.position = scriptParticlePosition(request, at);
    particleRequests.push_back(std::move(request));
}

void ScriptRunner::spawnDebris2ColourNative(const assets::ScriptCall& call) {
    const std::vector<std::string>& a = call.args;
    if (a.size() < 7) return;
    const std::string object = lowerAscii(a[0]);
    std::array<float, 3> at{};
    if (!objectPosition || !objectPosition(object, at.data())) return;
    PropDestroyEffects destroyEffects;
    // Without a class lookup, a matching object or its class, the effects keep their defaults and
    // the burst is still queued.
    if (classLookup) {
        for (const assets::LevelObject& levelObject : level.objects) {
            if (lowerAscii(levelObject.name) != object) continue;
            if (const assets::Level* classLevel = classLookup(levelObject.className)) {
                destroyEffects = propDestroyEffects(levelObject, *classLevel, DestroyEffectSet::Set1);
            }
            // Only the first object with this name counts, even if its class was not found.
            break;
        }
    }
    const std::uint32_t colour = scriptDebrisColour(read(a[1]), read(a[2]), read(a[3]));
    const std::uint32_t colour2 = scriptDebrisColour(read(a[4]), read(a[5]), read(a[6]));
    debrisRequests.push_back({object, scriptDebrisBurst(destroyEffects, at, colour, colour2)});
}

std::vector<ScriptParticleRequest> ScriptRunner::takeParticleRequests() { return std::exchange(particleRequests, {}); }
std::vector<ScriptDebrisRequest> ScriptRunner::takeDebrisRequests() { return std::exchange(debrisRequests, {}); }

}  // namespace vorel::runtime
