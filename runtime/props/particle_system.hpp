#pragma once

// Every particle effect of a level: emitters started from the level's particle definitions,
// the particles each emitter owns, and the textured quads the renderer draws. Plain state;
// each emitter draws from its own small generator, the level's generator only seeds emitters
// and varies speeds.

#include "assets/particles.hpp"
#include "runtime/props/particle_batch.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorel::runtime {

using ParticleVector = std::array<float, 3>;

// Turn units: 8000 to a full turn.
inline constexpr float kParticleUnitsPerTurn = 8000.0f;
inline constexpr float kParticleUnitsPerDegree = 22.222223f;
// An emitter whose duration reaches this many seconds runs until it is stopped.
inline constexpr float kContinuousDuration = 98.0f;

struct ParticleCamera {
    ParticleVector position{0, 0, 0};
    ParticleVector right{1, 0, 0};
    ParticleVector up{0, 1, 0};
    ParticleVector forward{0, 0, 1};
};

struct ParticleStart {
    ParticleVector position{};
    ParticleVector direction{};
    bool useDirection = false;  // false: the definition's direction is the emission axis
    float warmUp = 0;           // seconds to pre-run at the first update
};

struct Particle {
    ParticleVector velocity{};  // units per second
    ParticleVector position{};  // relative to the emitter
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    float width = 0, height = 0;  // quad half-extents before rotation
    std::uint16_t uStart = 0, uEnd = 0, vStart = 0, vEnd = 0;  // atlas rectangle, 0..65535
    float angle = 0;  // turn units
    float spin = 0;   // units added per step
    float life = 0;
    float age = -1;   // -1 free, -2 spent, above -1 alive
    // Bit 30 flips u, bit 31 flips v; bits 0..29 the wobble phase with 6 fraction bits.
    std::uint32_t state = 0;
    std::uint16_t angleWhole = 0;
    std::uint16_t sequence = 0;
};

// Callback events of an emitter.
inline constexpr int kParticleEventEmit = 1;  // about to emit at least one particle this update
inline constexpr int kParticleEventEnd = 2;   // about to be removed

using ParticleCallback = std::function<void(std::uint32_t id, int event)>;

struct ParticleEmitter {
    std::uint32_t id = 0;
    assets::ParticleDef definition;  // the system's copy
    std::array<ParticleVector, 3> axes{};  // the third is the emission axis
    ParticleVector position{};
    float age = 0;
    float carry = 0;
    float widthGrowth = 0, heightGrowth = 0, gravity = 0;
    float drag = 0;
    float speedStart = 0, speedEnd = 0, widthBase = 0, heightBase = 0;
    float scale = 1;
    float spinRange = 0;
    float azimuth = 0;
    float groundHeight = 0;
    float fadeLeft = 0;
    float warmUp = 0, warmed = 0;
    std::uint32_t seed = 0;
    std::uint8_t atlasFrame = 0;
    std::uint8_t alpha = 255;
    std::uint8_t level = 128;
    std::uint16_t sequence = 0;
    ParticleCallback callback;
    std::vector<Particle> particles;

    // Counts replacements of `callback`, so a callback that replaces itself while it runs is
    // not put back afterwards.
    std::uint32_t callbackVersion = 0;
};

class ParticleSystem {
public:
    using GroundQuery = std::function<bool(const ParticleVector& from, const ParticleVector& to, ParticleVector& hit)>;

    ParticleSystem(const assets::ParticleDefs& defs, GameRandom& random, std::uint32_t capacity);

    // The new emitter's id, or 0 when refused (unknown definition, no room, no atlas column).
    std::uint32_t start(std::uint32_t definition, const ParticleStart& start);
    void stop(std::uint32_t id, float fade);
    void update(float dt, int subSteps);
    void updateEmitter(std::uint32_t id, float dt, int subSteps);
    ParticleEmitter* find(std::uint32_t id);
    const ParticleEmitter* find(std::uint32_t id) const;
    void setCallback(std::uint32_t id, ParticleCallback callback);
    void setAlpha(std::uint32_t id, std::uint8_t alpha);
    void setScale(std::uint32_t id, float scale);
    void setPosition(std::uint32_t id, const ParticleVector& position);
    std::vector<ParticleBatch> buildDraw(const ParticleCamera& view) const;

    float step = 0.033333335f;
    float scale = 1.0f;
    GroundQuery groundQuery;  // may stay empty: the ground then lies 1000 below an emitter
    ParticleCamera camera;    // written by the owner before every update
    std::uint32_t emitterLimit = 0;
    std::uint32_t particleLimit = 0;
    float fadeStart = 0;
    float fadeScale = 1;
    std::vector<std::string> textures;
    std::vector<assets::ParticleDef> definitions;
    GameRandom& random;
    std::uint32_t capacity = 0;
    std::vector<std::unique_ptr<ParticleEmitter>> emitters;
    std::uint32_t nextId = 1;

private:
    // One pass of an emitter's run; false when it ended (and was removed) at index i.
    bool runEmitter(std::size_t index, float dt, int subSteps, bool mayEnd);
    void updateActive(ParticleEmitter& emitter, float dt, int subSteps);
    void initParticle(ParticleEmitter& emitter, Particle& particle, std::size_t slot, float level);
    void notify(ParticleEmitter& emitter, int event);
};

// A definition's emitter duration (98 or more runs until stopped) and its longest particle
// life, in seconds: what the particle-emitting objects time their effects by.
float particleDuration(const assets::ParticleDef& definition);
float particleLifeMax(const assets::ParticleDef& definition);

// The emission axes of a direction: the third is the direction itself.
std::array<ParticleVector, 3> particleBasis(const ParticleVector& direction);

// The channel byte of a key list interpolated at a time, or `fallback` when no segment holds
// the time; `found` (when given) is set when a segment was found.
float particleKeyValue(const std::vector<assets::ParticleKey>& keys, float time, int channel, float fallback,
                       bool* found = nullptr);

// A texture coordinate 0..1 as the 16-bit value the renderer reads back as value / 65535.
std::uint16_t particleUvWord(float coordinate);

}  // namespace vorel::runtime
