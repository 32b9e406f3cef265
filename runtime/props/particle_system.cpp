/*
 * Simulates particle emitters and turns them into textured quads. start copies a definition into a
 * new emitter and gives birth to its first particles; update then runs each emitter through
 * runEmitter, which ages it, ends it or passes it to updateActive for births and steps. stop only
 * sets the age or fade that a later update acts on. Particles live in a fixed set of slots whose
 * age doubles as a state: above -1 is alive, -1 is free for a birth and -2 is spent. buildDraw
 * reads this state without changing it, and particle positions stay relative to their emitter
 * until then.
 */
#include "runtime/props/particle_system.hpp"

#include "assets/level.hpp"
#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

namespace vorel::runtime {

namespace {

using assets::ParticleDef;
using assets::ParticleKey;

// The definition record keeps its fields under their record offsets; these give them the
// names the particle rules use.
std::uint8_t& count(ParticleDef& d) { return d.rec373; }
// Chosen for const definitions; start holds a non-const one and so gets the writable overload
// above.
std::uint8_t count(const ParticleDef& d) { return d.rec373; }
std::uint8_t atlasColumns(const ParticleDef& d) { return d.rec376; }
std::uint8_t atlasRows(const ParticleDef& d) { return d.rec377; }
std::uint8_t atlasMode(const ParticleDef& d) { return d.rec374; }
std::uint8_t atlasCycles(const ParticleDef& d) { return d.rec379; }
// Two modes in one byte: the low four bits flip u and the high four flip v. A value of 0x21 flips
// u at random and v in odd slots.
std::uint8_t flipModes(const ParticleDef& d) { return d.rec378; }
float rate(const ParticleDef& d) { return d.rec40; }
float duration(const ParticleDef& d) { return d.rec56; }
float lifeMin(const ParticleDef& d) { return d.rec124; }
float lifeMax(const ParticleDef& d) { return d.rec128; }
float bounce(const ParticleDef& d) { return d.rec116; }
float cone(const ParticleDef& d) { return d.rec24; }
float azimuthStep(const ParticleDef& d) { return d.rec72; }
float pivotX(const ParticleDef& d) { return d.rec76; }
float pivotY(const ParticleDef& d) { return d.rec80; }
const ParticleVector& spread(const ParticleDef& d) { return d.rec84; }
float widthRandom(const ParticleDef& d) { return d.rec100; }
float heightRandom(const ParticleDef& d) { return d.rec104; }
float wobble(const ParticleDef& d) { return d.rec108; }
float wobbleSpeed(const ParticleDef& d) { return d.rec112; }
std::uint8_t startLevel(const ParticleDef& d) { return d.rec140; }
std::uint8_t speedVariation(const ParticleDef& d) { return d.rec367; }
std::uint8_t rotationMode(const ParticleDef& d) { return d.rec372; }
std::uint8_t blend(const ParticleDef& d) { return d.rec375; }
const std::vector<ParticleKey>& levelKeys(const ParticleDef& d) { return d.keysA; }
const std::vector<ParticleKey>& sizeKeys(const ParticleDef& d) { return d.keysB; }
const std::vector<ParticleKey>& colourKeys(const ParticleDef& d) { return d.keysC; }
const std::vector<ParticleKey>& alphaKeys(const ParticleDef& d) { return d.keysD; }

constexpr std::uint32_t kAlphaTest = 0x1;
constexpr std::uint32_t kSquaredLevel = 0x2;
constexpr std::uint32_t kColourAtBirth = 0x4;
// Mirrors the start position in z, removes z velocity at birth and keeps the emitter out of
// buildDraw.
constexpr std::uint32_t kFlatZ = 0x8;
constexpr std::uint32_t kFlatXZ = 0x10;
constexpr std::uint32_t kInward = 0x20;
constexpr std::uint32_t kSequenceTurn = 0x40;
// A dead particle's age becomes -2 instead of -1, so updateActive does not find its slot free
// again.
constexpr std::uint32_t kSingleUse = 0x100;
constexpr std::uint32_t kNoNegativeSize = 0x200;
constexpr std::uint32_t kNeverDrawn = 0x800;
constexpr std::uint32_t kEmitterPlane = 0x1000;
constexpr std::uint32_t kDepthSorted = 0x2000;
constexpr std::uint32_t kScaleThenRotate = 0x4000;
constexpr std::uint32_t kDragSlowsSpin = 0x8000;
constexpr std::uint32_t kNoNearFade = 0x10000;

constexpr float kTiny = 1.1920929e-7f;  // 2^-23
// A particle's state word holds three things: these two flip bits at the top and the wobble phase
// in the low 30 bits. Writing one must preserve the others.
constexpr std::uint32_t kFlipU = 1u << 30;
constexpr std::uint32_t kFlipV = 1u << 31;
constexpr std::uint32_t kPhaseMask = 0x3FFFFFFF;
constexpr std::int64_t kPhaseTurn = 512000;  // 8000 units with 6 fraction bits

// Exactly the continuous duration counts as continuous, and stop and runEmitter must agree on this
// or a stopped emitter would not end.
bool continuous(const ParticleDef& d) { return duration(d) >= kContinuousDuration; }

// With 8000 units to a turn, 2000 units give a quarter turn, about 1.571.
float radians(float units) { return units / kParticleUnitsPerTurn * 6.2831855f; }

// The whole part of a value from the data; NaN gives 0 and the range limits hold.
std::int32_t whole(float value) { return saturatedInt32(value); }

ParticleVector cross(const ParticleVector& a, const ParticleVector& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dot(const ParticleVector& a, const ParticleVector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The negated test also catches a NaN length, so a vector that has no direction becomes the z axis
// instead of being divided by zero.
ParticleVector unitOrZ(const ParticleVector& v) {
    const float length = std::sqrt(dot(v, v));
    if (!(length > kTiny)) return {0, 0, 1};
    return {v[0] / length, v[1] / length, v[2] / length};
}

// Takes x, y and z measured along the three axes to one vector in level directions.
ParticleVector along(const std::array<ParticleVector, 3>& axes, float x, float y, float z) {
    ParticleVector out{};
    for (int c = 0; c < 3; ++c) out[c] = x * axes[0][c] + y * axes[1][c] + z * axes[2][c];
    return out;
}

// The emitter's own generator: a linear congruential step, 16 bits of it as a unit draw.
float draw(ParticleEmitter& emitter) {
    // Unsigned overflow wraps and is part of the generator. The draw is at most 65535/65536, so it
    // never reaches 1, which the atlas cell choice in initParticle relies on.
    emitter.seed = emitter.seed * 214013u + 2531011u;
    return static_cast<float>((emitter.seed >> 15) & 0xFFFF) * (1.0f / 65536.0f);
}

// A velocity-aligned angle in turn units from its projections on two axes.
float alignedAngle(float h, float v, float length) {
    // The constants add three quarters of a turn and convert radians to turns. Motion along the
    // first axis gives 0.75 turn or 6000 units; motion along the second gives a full turn, which
    // wraps to about 0.
    float angle = (std::atan2(v / length, h / length) + 4.712389f) * 0.159155f * kParticleUnitsPerTurn;
    if (angle >= kParticleUnitsPerTurn) angle -= kParticleUnitsPerTurn;
    if (angle < 0) angle += kParticleUnitsPerTurn;
    return angle;
}

std::uint16_t wholeUnits(float angle) {
    if (angle >= 0 && angle < 65536) return static_cast<std::uint16_t>(angle);  // the usual case, the same result
    return static_cast<std::uint16_t>(assets::truncatedLowBits(angle, 16));
}

// The segment of a key list that holds a time: its first key and the fraction into it.
struct KeySegment {
    // Points into the key list itself, so that value can read the next key as key[1]. It must not
    // outlive the list.
    const ParticleKey* key = nullptr;
    float fraction = 0;

    explicit operator bool() const { return key != nullptr; }
    float value(int channel) const {
        const float a = key[0].values[channel];
        const float b = key[1].values[channel];
        return a + (b - a) * fraction;
    }
};

// Segments include their first time but not their last, so a time at or past the last key finds
// nothing, and neither does a list with fewer than two keys. Keys that share a time cannot match,
// which avoids a division by zero. With values 100 and 200 at times 0 and 0.5, time 0.25 has
// fraction 0.5 and gives 150.
KeySegment keySegment(const std::vector<ParticleKey>& keys, float time) {
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (keys[i].time <= time && time < keys[i + 1].time) {
            return {&keys[i], (time - keys[i].time) / (keys[i + 1].time - keys[i].time)};
        }
    }
    return {};
}

// Drops the fraction and clamps: 254.9 gives 254, -3 gives 0 and 300 gives 255. Callers that want
// rounding add 0.5 first.
std::uint8_t byteOf(float value) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(whole(value), 0, 255));
}

// Swaps the current ends, so it must run once after each setCell; a second run would undo the
// flip.
void flipUv(Particle& p) {
    if (p.state & kFlipU) std::swap(p.uStart, p.uEnd);
    if (p.state & kFlipV) std::swap(p.vStart, p.vEnd);
}

void setCell(Particle& p, float column, float row, float cellWidth, float cellHeight) {
    const float u = column * cellWidth;
    const float v = row * cellHeight;
    p.uStart = particleUvWord(u);
    p.uEnd = particleUvWord(u + cellWidth);
    p.vStart = particleUvWord(v);
    p.vEnd = particleUvWord(v + cellHeight);
}

struct StepContext {
    float level = 1;  // the emitter level a, 0..1
    std::int64_t frames = 0;  // atlas frames for the animated atlas mode
};

// Advances one live particle by t seconds. lifeTime is taken before the age moves on, so the size,
// colour and alpha keys are read at the start of the step.
void stepParticle(ParticleEmitter& e, Particle& p, float t, const StepContext& context) {
    const ParticleDef& d = e.definition;
    const std::uint32_t flags = d.flags;
    const float lifeTime = p.age / p.life;

    for (int c = 0; c < 3; ++c) p.position[c] += p.velocity[c] * t;
    // The ground height is absolute while the particle is relative to the emitter, hence the added
    // position. Requiring downward motion keeps a rebounding particle from being turned back
    // again. A bounce of 0.5 turns -10 into 5.
    if (bounce(d) > 0 && e.groundHeight >= e.position[1] + p.position[1] && p.velocity[1] < 0) {
        p.velocity[1] = -bounce(d) * p.velocity[1];
        p.position[1] = e.groundHeight - e.position[1];
    }
    if (std::fabs(e.drag) > kTiny) {
        const float k = e.drag * t;
        // A drag of 2 over 0.1 seconds leaves 0.8 of the velocity. Once k reaches 1 the factor is
        // 0, since a negative one would reverse the motion.
        const float factor = k < 1 ? 1 - k : 0;
        for (float& v : p.velocity) v *= factor;
        if (flags & kDragSlowsSpin) p.spin *= factor;
    }
    if (e.spinRange > 0) {
        // Spin is added once per step and is not multiplied by t; the wobble phase below works the
        // same way.
        p.angle += p.spin;
        if (p.angle < 0) {
            p.angle += kParticleUnitsPerTurn;
        } else if (p.angle > kParticleUnitsPerTurn) {
            p.angle -= kParticleUnitsPerTurn;
        }
        p.angleWhole = wholeUnits(p.angle);
    }
    if (wobble(d) > 0) {
        // The phase has 6 fraction bits, so a speed of 1 adds 100 units and a turn takes 80 steps.
        // Past the end it restarts at 0, and the flip bits are kept.
        std::int64_t phase = std::int64_t{p.state & kPhaseMask} + whole(6400 * wobbleSpeed(d));
        if (phase >= kPhaseTurn || phase < 0) phase = 0;
        p.state = (p.state & ~kPhaseMask) | static_cast<std::uint32_t>(phase);
    }
    if (const KeySegment size = keySegment(sizeKeys(d), lifeTime)) {
        // A key value of 128 means no change: 192 grows at half the emitter's growth rate and 64
        // shrinks at half of it.
        const float g = (size.value(0) - 128) / 128 * t;
        p.width += e.widthGrowth * g;
        p.height += e.heightGrowth * g;
        if (flags & kNoNegativeSize) {
            p.width = std::max(p.width, 0.0f);
            p.height = std::max(p.height, 0.0f);
        }
    }
    // Gravity changes the velocity after the position has moved, so it first shows in the next
    // step.
    p.velocity[1] += e.gravity * t;
    if (atlasMode(d) == 2) {
        const float x = atlasCycles(d) * p.age / p.life;
        const float cells = static_cast<float>(context.frames);
        // Only the fraction of x counts, so the cells repeat for each cycle. In a 4 by 2 atlas
        // with 2 cycles at 0.3 of the life, x is 0.6, 0.6 * 8 gives frame 4, and that is column 0
        // of row 1. A non-finite x, as from a life of 0, shows frame 0.
        const std::int32_t frame = std::isfinite(x) ? whole((x - std::floor(x)) * cells) : 0;
        const std::int32_t columns = atlasColumns(d);
        setCell(p, static_cast<float>(frame % columns), static_cast<float>(frame / columns), 1.0f / columns,
                1.0f / static_cast<float>(atlasRows(d)));
        // setCell has just written unflipped ends, so the flips chosen at birth must be applied
        // again.
        flipUv(p);
    }
    p.age += t;
    // Death is recorded in the age alone; the slot keeps its other values until the next birth.
    if (p.age >= p.life) p.age = (flags & kSingleUse) ? -2.0f : -1.0f;
    if (!(flags & kColourAtBirth)) {
        if (const KeySegment colour = keySegment(colourKeys(d), lifeTime)) {
            p.red = byteOf(colour.value(0));
            p.green = byteOf(colour.value(1));
            p.blue = byteOf(colour.value(2));
        }
    }
    // The emitter level scales alpha here at each step, but scales the colour only when that is
    // chosen at birth.
    if (const KeySegment alpha = keySegment(alphaKeys(d), lifeTime)) p.alpha = byteOf(alpha.value(0) * context.level);
}

bool alive(const Particle& p) { return p.age > -1; }

}  // namespace

float particleDuration(const assets::ParticleDef& definition) { return duration(definition); }
float particleLifeMax(const assets::ParticleDef& definition) { return lifeMax(definition); }

// Packs a coordinate into 16 bits, which buildDraw divides by 65535 again. 0.5 becomes 32767,
// negative values become 0, and 1 or more becomes 65528, just short of the far edge.
std::uint16_t particleUvWord(float coordinate) {
    if (std::isnan(coordinate)) return 0;
    if (coordinate >= 1) return 65528;
    return static_cast<std::uint16_t>(std::max<std::int64_t>(0, whole(coordinate * 65535)));
}

// Builds two axes at right angles to a direction, which is expected to have unit length and is
// kept as given in axes[2]. The helper vector changes when the direction is steep, because a cross
// product with a nearly parallel vector is too short to normalise. For (0, 0, 1) the axes are x, y
// and z.
std::array<ParticleVector, 3> particleBasis(const ParticleVector& d) {
    std::array<ParticleVector, 3> axes{};
    axes[2] = d;
    if (std::fabs(d[1]) <= 0.707f) {
        axes[0] = unitOrZ(cross({0, 1, 0}, d));
        axes[1] = unitOrZ(cross(d, axes[0]));
    } else {
        axes[1] = unitOrZ(cross(d, {1, 0, 0}));
        axes[0] = unitOrZ(cross(axes[1], d));
    }
    return axes;
}

// found is set to true on a hit but not cleared on a miss, so the caller must start it as false.
float particleKeyValue(const std::vector<ParticleKey>& keys, float time, int channel, float fallback, bool* found) {
    const KeySegment segment = keySegment(keys, time);
    if (!segment) return fallback;
    if (found) *found = true;
    return segment.value(channel);
}

ParticleSystem::ParticleSystem(const assets::ParticleDefs& defs, GameRandom& generator, std::uint32_t emitterCapacity)
    : emitterLimit(defs.emitterLimit),
      particleLimit(defs.particleLimit),
      textures(defs.textures),
      definitions(defs.definitions),
      random(generator),
      capacity(emitterCapacity) {
    std::uint32_t word = defs.headerWord4;
    static_assert(sizeof(word) == sizeof(fadeStart));
    // Copies the bits rather than converting the number: 0x3F800000 becomes 1.0, not 1065353216.
    std::memcpy(&fadeStart, &word, sizeof(word));
    fadeScale = defs.headerFloat;
}

// Returns the new emitter's id, or 0 for an unknown index, a full system or an atlas without
// columns. The emitter joins the list only once its first particles are ready.
std::uint32_t ParticleSystem::start(std::uint32_t index, const ParticleStart& s) {
    if (index >= definitions.size() || emitters.size() >= capacity) return 0;
    // A reference into the shared list: the count lowered below stays lowered for later starts,
    // while the emitter works on its own copy.
    ParticleDef& d = definitions[index];
    if (atlasColumns(d) == 0) return 0;

    if (rate(d) != 0) {
        // Keeps no more slots than the rate can fill within the shortest life: a rate of 10 and a
        // life of 1.5 need 15, so a count of 40 drops to 16.
        const float needed = std::ceil(rate(d) * lifeMin(d));
        if (needed < count(d)) count(d) = byteOf(needed + 1);
    }
    // A limit of 0 leaves no slots rather than wrapping to the largest count.
    if (count(d) >= particleLimit) count(d) = particleLimit == 0 ? 0 : static_cast<std::uint8_t>(particleLimit - 1);

    // Each emitter is allocated separately, so references to it survive when a callback starts
    // others and the list grows.
    auto owned = std::make_unique<ParticleEmitter>();
    ParticleEmitter& e = *owned;
    e.id = nextId++;
    e.definition = d;
    e.particles.assign(count(d), Particle{});
    // A seed in the definition makes every start draw the same sequence; 0 takes one from the
    // game's generator instead.
    e.seed = d.seed != 0 ? d.seed : random.next();
    e.axes = particleBasis(s.useDirection ? s.direction : d.rec0);
    e.position = s.position;
    if (d.flags & kFlatZ) e.position[2] = -e.position[2];
    e.warmUp = s.warmUp;

    std::int64_t fill = count(d);
    // Without a rate all slots are filled at once. With one, only a single step's births are made,
    // but at least one: a rate of 10 and a step of 0.25 give 2.
    if (rate(d) != 0) fill = std::min<std::int64_t>(count(d), std::max<std::int64_t>(1, whole(std::floor(rate(d) * step))));

    // A definition scale of 0 counts as not set and leaves the system's scale alone.
    const float k = d.rec96 != 0 ? scale * d.rec96 : scale;
    e.scale = k;
    e.speedStart = d.rec20;
    e.speedEnd = d.rec120;
    e.widthBase = d.rec12;
    e.heightBase = d.rec16;
    if (k != 1) {
        e.speedStart *= k;
        e.speedEnd *= k;
        e.widthBase *= k;
        e.heightBase *= k;
    }
    e.widthGrowth = d.rec28 * k;
    e.heightGrowth = d.rec32 * k;
    e.gravity = d.rec60 * k;
    e.drag = d.rec36;
    // A range of 0 or less turns spinning off altogether, both at birth and in stepParticle.
    e.spinRange = d.rec68 - d.rec64;

    if (bounce(d) > 0) {
        e.groundHeight = e.position[1] - 1000;
        if (groundQuery) {
            ParticleVector end{e.position[0], e.position[1] - 1000, e.position[2]};
            ParticleVector hit{};
            // Each further query ends at the last hit, looking for ground nearer below the
            // emitter, up to three times. Without a hit the ground stays 1000 below.
            for (int tries = 0; tries < 3 && groundQuery(e.position, end, hit); ++tries) {
                e.groundHeight = hit[1];
                end = {hit[0], hit[1] + kTiny, hit[2]};
            }
        }
    }

    const float level = startLevel(d) / 255.0f;
    for (std::int64_t i = 0; i < fill; ++i) initParticle(e, e.particles[i], static_cast<std::size_t>(i), level);
    emitters.push_back(std::move(owned));
    return e.id;
}

// Fills a slot for a new particle, whether unused or left by a dead one. Nearly every random
// choice advances the emitter's seed, so adding, removing or reordering draws changes how a
// definition with a fixed seed looks.
void ParticleSystem::initParticle(ParticleEmitter& e, Particle& p, std::size_t slot, float level) {
    const ParticleDef& d = e.definition;
    const std::uint32_t flags = d.flags;

    ParticleVector offset{};
    for (int c = 0; c < 3; ++c) {
        // Spreads evenly to both sides: a draw of 0.75 with a spread of 10 gives 5. An axis
        // without spread uses up no draw.
        if (spread(d)[c] != 0) offset[c] = (draw(e) - 0.5f) * 2 * spread(d)[c];
    }
    p.position = along(e.axes, offset[0], offset[1], offset[2]);

    std::uint32_t phase = 0;
    // Multiplying by 64 shifts the whole turn units above the 6 fraction bits of the phase.
    if (wobble(d) > 0) phase = static_cast<std::uint32_t>(std::floor(draw(e) * kParticleUnitsPerTurn)) * 64;
    p.state = (p.state & (kFlipU | kFlipV)) | phase;

    if (rotationMode(d) != 0) {
        p.angle = draw(e) * kParticleUnitsPerTurn;
        p.angleWhole = wholeUnits(p.angle);
    } else {
        p.angle = 0;
        p.angleWhole = 0;
    }
    if (e.spinRange > 0) {
        p.angle = std::trunc(p.angle);
        float sign = 1;
        if (rotationMode(d) == 3) {
            if (draw(e) < 0.5f) sign = -1;
        } else if (rotationMode(d) == 2) {
            sign = -1;
        }
        // Mode 3 picks the direction at random, mode 2 reverses it and other modes keep it. With a
        // base of 1, a range of 2 and a draw of 0.5, the spin is 200 units a step, a fortieth of a
        // turn.
        p.spin = sign * (d.rec64 + draw(e) * e.spinRange) * 100;
    }

    if (widthRandom(d) > 0 || heightRandom(d) > 0) {
        // One draw serves both sizes, so a particle that is wider than usual is also taller.
        const float r = draw(e);
        p.width = e.widthBase + r * widthRandom(d) * e.scale;
        p.height = e.heightBase + r * heightRandom(d) * e.scale;
    } else {
        p.width = e.widthBase;
        p.height = e.heightBase;
    }

    const auto& colours = colourKeys(d);
    if (flags & kColourAtBirth) {
        // Picks a random point on the colour keys for the whole life. If no segment holds it, the
        // slot keeps the colour it had before.
        if (const KeySegment colour = keySegment(colours, draw(e))) {
            p.red = byteOf(colour.value(0) * level);
            p.green = byteOf(colour.value(1) * level);
            p.blue = byteOf(colour.value(2) * level);
        }
    } else if (!colours.empty()) {
        p.red = colours[0].values[0];
        p.green = colours[0].values[1];
        p.blue = colours[0].values[2];
        p.alpha = colours[0].values[3];
    }
    // Without alpha keys the particle gets alpha 0, which buildDraw leaves out.
    p.alpha = alphaKeys(d).empty() ? 0 : byteOf(level * alphaKeys(d)[0].values[0]);

    float azimuth, coneAngle;
    if (azimuthStep(d) != 0) {
        // With a step, births go round the cone in order and sit on its edge. Otherwise the
        // azimuth and the angle within the cone are both drawn.
        e.azimuth += azimuthStep(d) * kParticleUnitsPerDegree;
        if (e.azimuth > kParticleUnitsPerTurn) {
            e.azimuth -= kParticleUnitsPerTurn;
        } else if (e.azimuth < 0) {
            e.azimuth += kParticleUnitsPerTurn;
        }
        azimuth = e.azimuth;
        coneAngle = cone(d) * kParticleUnitsPerDegree;
    } else {
        azimuth = draw(e) * kParticleUnitsPerTurn;
        coneAngle = draw(e) * cone(d) * kParticleUnitsPerDegree;
    }
    const float c = radians(std::trunc(coneAngle));
    const float o = radians(std::trunc(azimuth));
    // Polar angles around the emitter's direction: a cone angle of 0 points straight along
    // axes[2], and at 90 degrees the azimuth sweeps the plane of the other two axes.
    const ParticleVector direction = along(e.axes, std::sin(c) * std::sin(o), std::sin(c) * std::cos(o), std::cos(c));

    p.life = lifeMin(d) + (lifeMax(d) - lifeMin(d)) * draw(e);

    float speed = e.speedStart;
    if (e.speedEnd > 0) {
        // Later births move from the start speed to the end speed: from 10 to 4, a particle born
        // halfway through the duration gets 7.
        speed = e.speedEnd + std::max(0.0f, (duration(d) - e.age) / duration(d)) * (e.speedStart - e.speedEnd);
    }
    if (speedVariation(d) != 0) {
        // This draw comes from the game's shared generator, so births here also advance that
        // sequence. A variation of 20 with q at 0.75 adds 10 percent.
        const float q = static_cast<float>(random.next() & 0xFFFF) / 65536.0f;
        speed += (2 * q - 1) * speed * speedVariation(d) / 100;
    }
    for (int k = 0; k < 3; ++k) p.velocity[k] = direction[k] * speed;
    if (flags & kFlatZ) p.velocity[2] = 0;

    if (flags & kSequenceTurn) {
        // Adds 250 to 749 steps, where 1000 is half a turn, so successive quads differ clearly in
        // their turn. 900 plus 300 wraps to 200, and one subtraction is enough as the old value is
        // below 1000.
        std::uint32_t next = e.sequence + static_cast<std::uint32_t>(draw(e) * 500 + 250);
        if (next >= 1000) next -= 1000;
        e.sequence = static_cast<std::uint16_t>(next);
        p.sequence = e.sequence;
    }
    if (flags & kInward) {
        for (int k = 0; k < 3; ++k) {
            // Replaces the spread position with the point the particle would reach in its life,
            // then sends it back. Without drag, gravity or a bounce it arrives at the emitter as
            // it dies.
            p.position[k] = p.velocity[k] * p.life;
            p.velocity[k] = -p.velocity[k];
        }
    }
    // Mode 5 aligns the quad with its velocity once, at birth, in the plane it will be drawn in.
    // Mode 4 does so on every draw.
    if (rotationMode(d) == 5) {
        float h, v;
        if (flags & kFlatXZ) {
            h = p.velocity[0];
            v = p.velocity[2];
        } else if (flags & kEmitterPlane) {
            h = dot(p.velocity, e.axes[0]);
            v = dot(p.velocity, e.axes[1]);
        } else {
            h = dot(p.velocity, camera.right);
            v = dot(p.velocity, camera.up);
        }
        const float length = std::sqrt(h * h + v * v);
        if (!(length > kTiny)) {
            p.angle = 0.0029296875f;
            p.angleWhole = 0;
        } else {
            p.angle = alignedAngle(h, v, length);
            p.angleWhole = wholeUnits(p.angle);
        }
    }

    const std::int64_t columns = atlasColumns(d);
    const std::int64_t rows = atlasRows(d);
    const float cellWidth = 1.0f / static_cast<float>(columns);
    const float cellHeight = 1.0f / static_cast<float>(rows);
    switch (atlasMode(d)) {
    case 1: {
        const std::int64_t column = whole(draw(e) * static_cast<float>(columns));
        const std::int64_t row = whole(draw(e) * static_cast<float>(rows));
        setCell(p, static_cast<float>(column), static_cast<float>(row), cellWidth, cellHeight);
        break;
    }
    case 2:
        setCell(p, 0, 0, cellWidth, cellHeight);
        break;
    case 3: {
        // Hands out cells in order, row by row, through a counter shared by the emitter's births.
        // In a 4 by 2 atlas, frame 5 is column 1 of row 1, and after frame 7 comes 0.
        const std::int64_t frame = e.atlasFrame;
        setCell(p, static_cast<float>(frame % columns), static_cast<float>(frame / columns), cellWidth, cellHeight);
        e.atlasFrame = static_cast<std::uint8_t>(e.atlasFrame + 1);
        if (e.atlasFrame == columns * rows) e.atlasFrame = 0;
        break;
    }
    default:
        p.uStart = particleUvWord(0);
        p.uEnd = particleUvWord(1);
        p.vStart = particleUvWord(0);
        p.vEnd = particleUvWord(1);
        break;
    }

    // The flip bits say how this birth was flipped; the animated atlas re-applies them.
    p.state &= ~(kFlipU | kFlipV);
    // Mode 1 is a coin toss, mode 2 follows odd slots and mode 3 is constant. Only mode 1 uses a
    // draw.
    const auto flips = [&](int mode) {
        switch (mode) {
        case 1: return draw(e) < 0.5f;
        case 2: return (slot & 1) != 0;
        case 3: return true;
        default: return false;
        }
    };
    if (flips(flipModes(d) & 0xF)) p.state |= kFlipU;
    if (flips(flipModes(d) >> 4)) p.state |= kFlipV;
    flipUv(p);
    // From here the slot counts as alive.
    p.age = 0;
}

void ParticleSystem::notify(ParticleEmitter& e, int event) {
    if (!e.callback) return;
    // Run a moved-out copy: the callback may replace itself or start and stop emitters.
    ParticleCallback callback = std::move(e.callback);
    e.callback = nullptr;
    // setCallback raises the version, so an unchanged version means that the callback did not
    // replace itself and can be put back. After the end event it is dropped, as the emitter is
    // about to go.
    const std::uint32_t version = e.callbackVersion;
    callback(e.id, event);
    if (event != kParticleEventEnd && e.callbackVersion == version) e.callback = std::move(callback);
}

// Runs births and steps for one pass. The level keys are read at the share of the duration already
// used, and without a matching segment the level is 1.
void ParticleSystem::updateActive(ParticleEmitter& e, float dt, int subSteps) {
    const ParticleDef& d = e.definition;
    const float remaining = std::max(0.0f, (duration(d) - e.age) / duration(d));
    const KeySegment levelKey = keySegment(levelKeys(d), 1 - remaining);
    float a = levelKey ? levelKey.value(0) / 255 : 1.0f;
    if (d.flags & kSquaredLevel) a *= a;
    // A full level gives 128 and a half level 64; buildDraw passes this on as the alpha reference.
    e.level = byteOf(128 * a + 0.5f);

    StepContext context;
    context.level = a;
    context.frames = atlasMode(d) == 2 ? std::int64_t{atlasColumns(d)} * atlasRows(d) : 0;

    // Fractions of a birth are carried over: a rate of 10 over 0.25 seconds owes 2.5, so two are
    // born and 0.5 waits for the next pass.
    float owed = rate(d) * dt + e.carry;
    std::int64_t emit = 0;
    // A timed emitter gives no births in a pass that would reach its end.
    if (continuous(d) || duration(d) > e.age + dt) emit = whole(std::floor(owed));
    if (emit >= 1) notify(e, kParticleEventEmit);

    std::vector<Particle>& slots = e.particles;
    if (emit >= 1 && subSteps >= 2) {
        // Older particles take the full step first, so slots freed by deaths in this pass can be
        // reused. noted is the first free slot, or the slot count if there is none.
        std::size_t noted = slots.size();
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (alive(slots[i])) stepParticle(e, slots[i], dt, context);
            if (noted == slots.size() && slots[i].age == -1) noted = i;
        }
        // Restarts from the carry because the births are now counted out per sub-step.
        owed = e.carry;
        std::size_t scan = noted;
        for (int j = 1; j <= subSteps; ++j) {
            owed += rate(d) * dt / static_cast<float>(subSteps);
            const std::int64_t k = whole(std::floor(owed));
            const float elapsed = static_cast<float>(j) * dt / static_cast<float>(subSteps);
            if (k >= 1 && noted < slots.size()) {
                std::int64_t born = 0;
                // scan does not go back between sub-steps, so each slot is considered once per
                // pass.
                for (; scan < slots.size() && born < k; ++scan) {
                    if (slots[scan].age != -1) continue;
                    initParticle(e, slots[scan], scan, a);
                    ++born;
                    // A newborn moves only for the time left after its sub-step, which spaces
                    // births along their path. With 0.1 seconds in two sub-steps, the first group
                    // moves for 0.05 and the second for 0.
                    if (alive(slots[scan])) stepParticle(e, slots[scan], dt - elapsed, context);
                }
            }
            // Births that found no free slot are subtracted too, so they are lost and do not pile
            // up.
            owed -= static_cast<float>(k);
        }
        e.carry = owed;
        return;
    }

    e.carry = owed - static_cast<float>(emit);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].age == -1 && emit > 0) {
            initParticle(e, slots[i], i, a);
            --emit;
        }
        if (alive(slots[i])) stepParticle(e, slots[i], dt, context);
    }
}

// Returns false when the emitter was removed. The last emitter then sits at the same index, so
// update must visit that index again.
bool ParticleSystem::runEmitter(std::size_t index, float dt, int subSteps, bool mayEnd) {
    for (;;) {
        ParticleEmitter& e = *emitters[index];
        bool finished = false;
        if (continuous(e.definition)) {
            // A continuous emitter does not age, so it ends by this countdown or by the age that
            // stop sets.
            if (e.fadeLeft != 0) {
                e.fadeLeft -= dt;
                finished = e.fadeLeft <= 0;
            }
        } else {
            e.age += dt;
        }
        if (mayEnd && (finished || duration(e.definition) < e.age)) {
            notify(e, kParticleEventEnd);
            // The callback may have started emitters; the emitter still sits at `index`.
            emitters[index] = std::move(emitters.back());
            // Moving the last emitter into the gap is quick but changes their order, and with it
            // the order of the batches.
            emitters.pop_back();
            return false;
        }
        updateActive(e, dt, subSteps);
        // A pre-run as long as the warm-up, in frame-sized passes; a step too small to move
        // the count any further ends it rather than looping for ever.
        if (e.warmed < e.warmUp && dt > 0 && e.warmed + dt != e.warmed) {
            e.warmed += dt;
            continue;
        }
        return true;
    }
}

void ParticleSystem::update(float dt, int subSteps) {
    for (std::size_t i = 0; i < emitters.size();) {
        if (runEmitter(i, dt, subSteps, true)) ++i;
    }
}

void ParticleSystem::updateEmitter(std::uint32_t id, float dt, int subSteps) {
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        if (emitters[i]->id == id) {
            // Ending is not allowed here, so an emitter past its duration stays until the next
            // update.
            runEmitter(i, dt, subSteps, false);
            return;
        }
    }
}

// The pointer is good until an update removes the emitter; null means that the id is unknown or
// has ended.
ParticleEmitter* ParticleSystem::find(std::uint32_t id) {
    for (auto& e : emitters) {
        if (e->id == id) return e.get();
    }
    return nullptr;
}

const ParticleEmitter* ParticleSystem::find(std::uint32_t id) const {
    // Casting const away is sound because the other overload changes nothing.
    return const_cast<ParticleSystem*>(this)->find(id);
}

void ParticleSystem::stop(std::uint32_t id, float fade) {
    ParticleEmitter* e = find(id);
    if (!e) return;
    const float length = duration(e->definition);
    // An emitter of exactly the continuous duration never ages, so it stops as a continuous
    // one; otherwise a stop would set an age it never passes and the emitter would run on.
    if (!continuous(e->definition)) {
        // Leaves the fade as the remaining time: with a duration of 5 and a fade of 2, the age
        // becomes 3.
        e->age = length - fade;
    } else if (fade == 0 || std::isnan(fade)) {
        // An age past the duration makes the next update end the emitter. NaN goes this way too,
        // as a NaN countdown would never reach 0.
        e->age = length + 1;
    } else {
        e->fadeLeft = fade;
    }
}

void ParticleSystem::setCallback(std::uint32_t id, ParticleCallback callback) {
    if (ParticleEmitter* e = find(id)) {
        e->callback = std::move(callback);
        // Tells a notify that is still running to keep this callback rather than restore the old
        // one.
        ++e->callbackVersion;
    }
}

void ParticleSystem::setAlpha(std::uint32_t id, std::uint8_t alpha) {
    if (ParticleEmitter* e = find(id)) e->alpha = alpha;
}

void ParticleSystem::setScale(std::uint32_t id, float value) {
    if (ParticleEmitter* e = find(id)) e->scale = value;
}

void ParticleSystem::setPosition(std::uint32_t id, const ParticleVector& position) {
    // Live particles are stored relative to the emitter, so they move with it at once.
    if (ParticleEmitter* e = find(id)) e->position = position;
}

// Makes at most one batch per emitter, with positions in level space. Emitters with no visible
// particle add none.
std::vector<ParticleBatch> ParticleSystem::buildDraw(const ParticleCamera& view) const {
    std::vector<ParticleBatch> batches;
    std::vector<std::size_t> order;
    for (const auto& owned : emitters) {
        const ParticleEmitter& e = *owned;
        const ParticleDef& d = e.definition;
        const std::uint32_t flags = d.flags;
        if (count(d) == 0 || (flags & (kFlatZ | kNeverDrawn)) || e.particles.empty()) continue;
        // Facing quads are spanned by the camera's right and up vectors. Rotation mode 4 forces
        // this even when a plane flag is set.
        const bool facing = rotationMode(d) == 4 || !(flags & (kFlatXZ | kSequenceTurn | kEmitterPlane));

        const auto depthOf = [&](const Particle& p) {
            ParticleVector at{};
            for (int c = 0; c < 3; ++c) at[c] = e.position[c] + p.position[c] - view.position[c];
            return dot(at, view.forward);
        };
        order.resize(e.particles.size());
        if (facing && (flags & kDepthSorted)) {
            std::iota(order.begin(), order.end(), std::size_t{0});
            std::vector<float> depth(e.particles.size());
            for (std::size_t i = 0; i < depth.size(); ++i) depth[i] = depthOf(e.particles[i]);
            // Farthest first, so nearer quads blend over those behind; equal depths keep slot
            // order. Dead slots are sorted as well and skipped later.
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return depth[a] > depth[b]; });
        } else if (facing) {
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
        } else {
            std::iota(order.begin(), order.end(), std::size_t{0});
        }

        ParticleBatch batch;
        // Sized for every slot up front and cut to the used part at the end.
        batch.vertices.resize(4 * e.particles.size());
        std::size_t used = 0;
        batch.texture = d.texture;
        batch.blend = blend(d);
        batch.alphaTest = (flags & kAlphaTest) != 0;
        batch.alphaReference = e.level;
        // A pivot of 0.5 centres the quad with corners at -1 and 1, so width and height are half
        // sizes. A pivotX of 0 puts the corners at 0 and 2.
        const float p0 = 1 - 2 * pivotX(d);
        const float q0 = 2 * pivotY(d) - 1;
        const std::array<std::array<float, 2>, 4> corners{{{p0 - 1, q0 + 1}, {p0 + 1, q0 + 1}, {p0 + 1, q0 - 1}, {p0 - 1, q0 - 1}}};

        // Held in locals so the vertex stores cannot be taken to change them.
        const ParticleVector right = view.right, up = view.up, origin = e.position;
        const std::array<ParticleVector, 3> axes = e.axes;
        for (std::size_t slot : order) {
            const Particle& p = e.particles[slot];
            if (!alive(p)) continue;
            std::uint8_t alpha;
            if (facing) {
                // Fades facing quads close to the camera: with a start of 10 and a scale of 0.5, a
                // depth of 11 gives 0.5 and anything at 10 or nearer vanishes.
                const float fade = (flags & kNoNearFade) ? 1.0f
                                                         : std::clamp((depthOf(p) - fadeStart) * fadeScale, 0.0f, 1.0f);
                alpha = byteOf(p.alpha * fade * e.alpha / 255 + 0.5f);
                if (alpha == 0) continue;
            } else {
                if (p.alpha == 0) continue;
                alpha = static_cast<std::uint8_t>(e.alpha * p.alpha / 255);
            }

            float angle = p.angleWhole;
            if (rotationMode(d) == 4) {
                const float h = dot(p.velocity, view.right);
                const float v = dot(p.velocity, view.up);
                const float length = std::sqrt(h * h + v * v);
                angle = 0;
                if (length > kTiny) {
                    std::int64_t units = whole((std::atan2(v / length, h / length) + 4.712389f) * 0.159155f *
                                               kParticleUnitsPerTurn);
                    // The angle before wrapping is at most a turn and a quarter, so one
                    // subtraction is enough.
                    if (units > 7999) units -= 8000;
                    angle = units > 0 ? static_cast<float>(units) : 0.0f;
                }
            }
            const float turn = radians(angle);
            const float cosA = std::cos(turn), sinA = std::sin(turn);

            ParticleVector base = p.position;
            if (facing && wobble(d) > 0) {
                // The shift drops the 6 fraction bits. The sway follows the camera's right vector
                // in x and z only, leaving the height alone.
                const float s = std::sin(radians(static_cast<float>((p.state & kPhaseMask) >> 6)));
                base[0] += wobble(d) * s * view.right[0];
                base[2] += wobble(d) * s * view.right[2];
            }
            const float uStart = p.uStart / 65535.0f, uEnd = p.uEnd / 65535.0f;
            const float vStart = p.vStart / 65535.0f, vEnd = p.vEnd / 65535.0f;
            const std::array<std::array<float, 2>, 4> uvs{{{uStart, vEnd}, {uEnd, vEnd}, {uEnd, vStart}, {uStart, vStart}}};

            float sequenceSin = 0, sequenceCos = 0;
            if (!facing && (flags & kSequenceTurn)) {
                const float phi = p.sequence * 0.001f * 3.1415927f;
                sequenceSin = std::sin(phi);
                sequenceCos = std::cos(phi);
            }
            for (int corner = 0; corner < 4; ++corner) {
                float x = corners[corner][0], y = corners[corner][1];
                float ox, oy;
                // Scaling first keeps the quad a true rectangle at any angle. For width 2, height
                // 1 and a quarter turn, corner (1, 1) becomes (-1, 2); rotating first gives (-2,
                // 1), so the quad stays wide.
                if (flags & kScaleThenRotate) {
                    x *= p.width;
                    y *= p.height;
                    ox = cosA * x - sinA * y;
                    oy = sinA * x + cosA * y;
                } else {
                    ox = (cosA * x - sinA * y) * p.width;
                    oy = (sinA * x + cosA * y) * p.height;
                }
                // The corner relative to the emitter, then the emitter's position.
                ParticleVector at{};
                if (facing) {
                    for (int c = 0; c < 3; ++c) at[c] = base[c] + ox * right[c] + oy * up[c];
                } else if (flags & kSequenceTurn) {
                    const float sp = sequenceSin, cp = sequenceCos;
                    // Tilts the quad by its sequence: 0 lays it flat in x and z, while 500, a
                    // quarter turn, stands it upright in x and y.
                    const ParticleVector offset{ox * cp + oy * (sp * sp), ox * sp + oy * (-sp * cp), oy * cp};
                    for (int c = 0; c < 3; ++c) at[c] = base[c] + offset[c];
                } else if (flags & kEmitterPlane) {
                    for (int c = 0; c < 3; ++c) at[c] = base[c] + (ox * axes[0][c] + oy * axes[1][c]);
                } else {
                    at = {base[0] + ox, base[1] + 0.0f, base[2] + oy};
                }
                ParticleVertex& vertex = batch.vertices[used++];
                for (int c = 0; c < 3; ++c) vertex.position[c] = at[c] + origin[c];
                vertex.uv = uvs[corner];
                vertex.colour = {p.red, p.green, p.blue, alpha};
            }
        }
        // Dead and invisible particles wrote nothing, so the unused tail is cut off.
        batch.vertices.resize(used);
        if (used != 0) batches.push_back(std::move(batch));
    }
    return batches;
}

}  // namespace vorel::runtime
