/*
 * Checks the particle system from starting an emitter through its updates to the quads it draws. A
 * start copies the rules of a definition into an emitter with particle slots, updates age it, give
 * birth to particles and report events to callbacks, and buildDraw turns living particles into
 * batches of vertices. Expected values come from an independent random generator, from hand-worked
 * numbers or from the particles' own positions. Small definitions built by helpers keep one rule
 * at a time in view.
 */
#include "runtime/props/particle_system.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace vorel::runtime;
using vorel::assets::ParticleDef;
using vorel::assets::ParticleDefs;
using vorel::assets::ParticleKey;

// A definition of one slot that lives for ever and is drawn whole: the fields the rules read
// under their record offsets (rate 40, duration 56, life 124/128, count 373, atlas 374/376/377,
// size 12/16, alpha keys D).
ParticleDef plainDefinition() {
    ParticleDef d;
    d.rec373 = 1;            // count
    d.rec376 = 1;            // atlas columns
    d.rec377 = 1;            // atlas rows
    d.rec0 = {0, 0, 1};      // direction
    d.rec124 = 1;            // life min
    d.rec128 = 2;            // life max
    d.rec12 = 1;             // width
    d.rec16 = 1;             // height
    d.texture = 0;
    return d;
}

// The system takes its particle limit from here, and tests lower it to reach the slot rules. The
// one texture name matches index 0 in plainDefinition.
ParticleDefs definitionsOf(std::vector<ParticleDef> list, std::uint32_t particleLimit = 100) {
    ParticleDefs defs;
    defs.emitterLimit = 25;
    defs.particleLimit = particleLimit;
    defs.textures = {"particles/spark.btga"};
    defs.definitions = std::move(list);
    return defs;
}

// The emitter generator written independently: 64-bit arithmetic cut to 32 bits.
std::vector<std::uint32_t> lcgDraws(std::uint64_t state, int n) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < n; ++i) {
        // The state stays below 2^32 and the factor below 2^18, so the product fits in 64 bits
        // before it is cut. From state 1 the next state is 2745024, and shifting that right by 15
        // gives 83, the first draw.
        state = (state * 214013 + 2531011) % 4294967296ull;
        out.push_back(static_cast<std::uint32_t>(state >> 15) & 0xFFFF);
    }
    return out;
}

TEST(ParticleSystem, BurstParticleFromTheEmitterGenerator) {
    EXPECT_EQ(lcgDraws(1, 4), (std::vector<std::uint32_t>{83, 36935, 12669, 53000}));

    ParticleDef d = plainDefinition();
    d.seed = 1;
    // Only the first axis has spread, so the other two coordinates must stay exactly 0.
    d.rec84 = {2, 0, 0};  // spread
    GameRandom random(5);
    ParticleSystem system(definitionsOf({d}), random, 25);
    const std::uint32_t id = system.start(0, {});
    ASSERT_EQ(id, 1u);
    const ParticleEmitter* e = system.find(id);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->particles.size(), 1u);
    // Draw 1 places it along the first axis (x), draws 2-3 aim it, draw 4 picks its life.
    EXPECT_FLOAT_EQ(e->particles[0].position[0], -1.9949341f);
    EXPECT_EQ(e->particles[0].position[1], 0);
    EXPECT_EQ(e->particles[0].position[2], 0);
    // Draw 53000 picks 53000 / 65536 = 0.8087158 of the way from the shortest life, 1, to the
    // longest, 2.
    EXPECT_FLOAT_EQ(e->particles[0].life, 1.8087158f);
    EXPECT_EQ(e->particles[0].age, 0);
    // The whole texture: the far edge is stored as 65528, not 65535.
    EXPECT_EQ(e->particles[0].uStart, 0);
    EXPECT_EQ(e->particles[0].uEnd, 65528);
    EXPECT_EQ(e->particles[0].vEnd, 65528);
    // Without alpha keys a particle has alpha 0 and nothing is drawn.
    EXPECT_TRUE(system.buildDraw({}).empty());
}

TEST(ParticleSystem, UvWords) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, std::uint16_t> cases[] = {
        {0, 0}, {0.5f, 32767}, {0.99999f, 65534}, {1, 65528}, {2, 65528}, {-0.1f, 0}, {nan, 0}, {inf, 65528}, {-inf, 0}};
    for (const auto& [coordinate, word] : cases) EXPECT_EQ(particleUvWord(coordinate), word) << coordinate;
}

TEST(ParticleSystem, StartRefusalsAndSlotCounts) {
    ParticleDef noAtlas = plainDefinition();
    noAtlas.rec376 = 0;
    ParticleDef rated = plainDefinition();
    rated.rec373 = 20;
    rated.rec40 = 10;     // rate
    rated.rec124 = 0.35f; // ceil(3.5) = 4 particles live at once
    ParticleDef many = plainDefinition();
    many.rec373 = 200;
    GameRandom random(1);
    ParticleSystem system(definitionsOf({plainDefinition(), noAtlas, rated, many}, 100), random, 25);

    // A start returns 0 when it is refused: definition 1 has no atlas columns, and index 9 is
    // beyond the four definitions.
    EXPECT_EQ(system.start(1, {}), 0u);
    EXPECT_EQ(system.start(9, {}), 0u);
    const std::uint32_t ratedId = system.start(2, {});
    // One slot is added to the 4 particles that can live at once, giving 5 instead of the 20 the
    // definition asks for.
    EXPECT_EQ(system.find(ratedId)->particles.size(), 5u);
    EXPECT_EQ(system.definitions[2].rec373, 5);  // the system's copy is lowered
    // 200 slots are cut to one less than the particle limit of 100.
    EXPECT_EQ(system.find(system.start(3, {}))->particles.size(), 99u);

    // A limit of 0 leaves an emitter without slots rather than with 255 of them.
    GameRandom other(1);
    ParticleSystem none(definitionsOf({plainDefinition()}, 0), other, 25);
    // The start itself succeeds, so find returns an emitter here, only one with an empty particle
    // list.
    EXPECT_EQ(none.find(none.start(0, {}))->particles.size(), 0u);

    // Capacity: the 26th emitter waits until one ends; ids are never reused.
    GameRandom third(1);
    ParticleDef shortLived = plainDefinition();
    shortLived.rec56 = 0.05f;  // duration
    ParticleSystem full(definitionsOf({shortLived}), third, 25);
    for (std::uint32_t i = 1; i <= 25; ++i) EXPECT_EQ(full.start(0, {}), i);
    EXPECT_EQ(full.start(0, {}), 0u);
    // One step of 0.1 s passes the duration of 0.05 s, so the 25 emitters end together and make
    // room.
    full.update(0.1f, 2);
    EXPECT_TRUE(full.emitters.empty());
    // The refused start used up no id, so the next emitter gets 26.
    EXPECT_EQ(full.start(0, {}), 26u);
}

TEST(ParticleSystem, StopsAndEndEvents) {
    struct Case {
        const char* what;
        float duration;
        float fade;
        int updatesToEnd;
    };
    // A fade of 0.1 s takes three updates of 1/30 s, and the timed emitter needs one more. A
    // duration of exactly 98 behaves as continuous here, unlike in the particle objects, which
    // treat it as timed.
    const Case cases[] = {
        {"continuous, no fade", 100, 0, 1},
        {"exactly 98, no fade", 98, 0, 1},
        {"exactly 98, fade 0.1", 98, 0.1f, 3},
        {"continuous, fade 0.1", 100, 0.1f, 3},
        {"timed, fade 0.1", 5, 0.1f, 4},
    };
    for (const Case& c : cases) {
        ParticleDef d = plainDefinition();
        d.rec56 = c.duration;
        GameRandom random(1);
        ParticleSystem system(definitionsOf({d}), random, 25);
        const std::uint32_t id = system.start(0, {});
        int ends = 0;
        system.setCallback(id, [&](std::uint32_t who, int event) {
            EXPECT_EQ(who, id);
            if (event == kParticleEventEnd) ++ends;
        });
        // One update runs before the stop, so the emitter is already under way and its updates are
        // counted from the stop onward.
        system.update(1.0f / 30, 2);
        system.stop(id, c.fade);
        int updates = 0;
        // The bound of 100 makes an emitter that never ends fail the count below instead of
        // hanging the test.
        while (system.find(id) && updates < 100) {
            system.update(1.0f / 30, 2);
            ++updates;
        }
        EXPECT_EQ(updates, c.updatesToEnd) << c.what;
        EXPECT_EQ(ends, 1) << c.what;
        // Another update after the end makes sure the event is not sent a second time.
        system.update(1.0f / 30, 2);
        EXPECT_EQ(ends, 1) << c.what;
    }
}

TEST(ParticleSystem, CallbacksMayChangeTheSystemWhileItRuns) {
    ParticleDef d = plainDefinition();
    d.rec56 = 100;  // continuous
    d.rec40 = 30;   // one particle per update
    d.rec373 = 10;
    d.rec124 = 1;
    ParticleDef timed = plainDefinition();
    // Shorter than one update of 1/30 s, so emitter b ends in the first update, while emitter a is
    // emitting.
    timed.rec56 = 0.02f;
    GameRandom random(1);
    ParticleSystem system(definitionsOf({d, timed}), random, 25);
    const std::uint32_t a = system.start(0, {});
    const std::uint32_t b = system.start(1, {});

    std::vector<std::pair<std::uint32_t, int>> events;
    // The emitting callback replaces itself, starts another emitter and stops itself; the
    // ending one starts two more. Nothing may refer to a destroyed callback or emitter.
    system.setCallback(a, [&](std::uint32_t id, int event) {
        events.emplace_back(id, event);
        // This replaces the callback that is still running, so the system has to keep the running
        // one alive until it returns. The added 10 marks events that reached the replacement.
        system.setCallback(id, [&](std::uint32_t id2, int event2) { events.emplace_back(id2, event2 + 10); });
        // Starting an emitter can grow the emitter list in the middle of an update, so a reference
        // into that list held across the callback could dangle.
        system.start(1, {});
        system.stop(id, 0);
    });
    system.setCallback(b, [&](std::uint32_t id, int event) {
        events.emplace_back(id, event);
        system.start(1, {});
        system.start(1, {});
    });
    for (int i = 0; i < 5; ++i) system.update(1.0f / 30, 2);
    // At least three events are due: the first emission of a, the end of b, and the end of a as
    // seen by the replacement.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], std::make_pair(a, kParticleEventEmit));
    // The replacement callback saw the end of emitter a.
    EXPECT_NE(std::find(events.begin(), events.end(), std::make_pair(a, kParticleEventEnd + 10)), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), std::make_pair(b, kParticleEventEnd)), events.end());
    EXPECT_EQ(system.find(a), nullptr);
}

TEST(ParticleSystem, RemovalMovesTheLastEmitterIntoPlaceAndUpdatesIt) {
    ParticleDef timed = plainDefinition();
    timed.rec56 = 0.01f;
    ParticleDef lasting = plainDefinition();
    lasting.rec56 = 50;
    GameRandom random(1);
    ParticleSystem system(definitionsOf({timed, lasting}), random, 25);
    system.start(0, {});
    const std::uint32_t kept = system.start(1, {});
    system.update(0.1f, 2);
    ASSERT_EQ(system.emitters.size(), 1u);
    // The ended emitter sat at the front and the last one takes its place. The loop has to visit
    // that index again, or this age would still be 0; an age of 0.1 also shows it was not updated
    // twice.
    EXPECT_FLOAT_EQ(system.find(kept)->age, 0.1f);
}

TEST(ParticleSystem, KeyLookup) {
    const std::vector<ParticleKey> keys{{0.0f, {0, 10, 0, 0}}, {0.5f, {100, 20, 0, 0}}, {1.0f, {200, 30, 0, 0}}};
    struct Case {
        float time;
        int channel;
        float expected;
        bool found;
    };
    // Values run linearly between neighbouring keys: at 0.25, halfway from 0 to 100, the result is
    // 50. A time before the first key, or at or after the last one, finds nothing and returns the
    // fallback of -1.
    const Case cases[] = {
        {0, 0, 0, true}, {0.25f, 0, 50, true}, {0.75f, 1, 25, true},
        {-0.1f, 0, -1, false}, {1.0f, 0, -1, false}, {1.5f, 0, -1, false},
    };
    for (const Case& c : cases) {
        bool found = false;
        EXPECT_FLOAT_EQ(particleKeyValue(keys, c.time, c.channel, -1, &found), c.expected) << c.time;
        EXPECT_EQ(found, c.found) << c.time;
    }
    // A single key spans no interval, so even its own time returns the fallback.
    EXPECT_EQ(particleKeyValue({keys[0]}, 0, 0, 7), 7);
}

TEST(ParticleSystem, BasisIsOrthogonalToTheDirection) {
    const auto basis = particleBasis({0, 0, 1});
    EXPECT_EQ(basis[0], (ParticleVector{1, 0, 0}));
    EXPECT_EQ(basis[1], (ParticleVector{0, 1, 0}));
    const auto up = particleBasis({0, 1, 0});
    EXPECT_EQ(up[0], (ParticleVector{1, 0, 0}));
    // In both of these cases the second axis is the direction crossed with the first, here y × x =
    // -z.
    EXPECT_EQ(up[1], (ParticleVector{0, 0, -1}));
    // A zero direction has no perpendicular to choose, and the first axis is then a fixed (0, 0,
    // 1).
    EXPECT_EQ(particleBasis({0, 0, 0})[0], (ParticleVector{0, 0, 1}));

    std::mt19937 gen(3);
    std::uniform_real_distribution<float> value(-2, 2);
    const auto dot = [](const ParticleVector& a, const ParticleVector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    for (int i = 0; i < 100; ++i) {
        const ParticleVector d{value(gen), value(gen), value(gen)};
        const auto axes = particleBasis(d);
        // The direction comes back unchanged and is not scaled to length 1; of the other two axes,
        // only the first is checked for unit length.
        EXPECT_EQ(axes[2], d);
        EXPECT_NEAR(dot(axes[0], d), 0, 1e-5);
        EXPECT_NEAR(dot(axes[1], d), 0, 1e-5);
        EXPECT_NEAR(dot(axes[0], axes[1]), 0, 1e-5);
        EXPECT_NEAR(dot(axes[0], axes[0]), 1, 1e-5);
    }
}

ParticleDef drawnDefinition(std::uint32_t flags) {
    ParticleDef d = plainDefinition();
    d.rec373 = 3;
    d.flags = flags | 0x10000;  // no near fade
    d.keysD = {{0.0f, {255, 0, 0, 0}}, {1.0f, {255, 0, 0, 0}}};
    d.keysC = {{0.0f, {10, 20, 30, 255}}};
    d.rec84 = {0, 0, 4};  // spread along the axis, so the slots lie at different depths
    d.seed = 9;
    d.rec140 = 255;  // start level: full alpha at birth
    return d;
}

TEST(ParticleSystem, DrawOrderAndQuads) {
    ParticleCamera camera;  // looks along +z from the origin
    for (const bool sorted : {false, true}) {
        GameRandom random(1);
        ParticleSystem system(definitionsOf({drawnDefinition(sorted ? 0x2000 : 0)}), random, 25);
        const std::uint32_t id = system.start(0, {{0, 0, 10}});
        const ParticleEmitter& e = *system.find(id);
        const std::vector<ParticleBatch> batches = system.buildDraw(camera);
        ASSERT_EQ(batches.size(), 1u);
        // Three living particles, four corners each.
        ASSERT_EQ(batches[0].vertices.size(), 12u);
        std::vector<float> drawnDepths;
        for (std::size_t q = 0; q < 3; ++q) {
            const ParticleVertex& first = batches[0].vertices[4 * q];
            // The camera looks along z, so a quad facing it has the same z at its four corners,
            // and the first corner gives the particle's depth.
            drawnDepths.push_back(first.position[2]);
        }
        std::vector<float> expected;
        if (sorted) {
            for (const Particle& p : e.particles) expected.push_back(10 + p.position[2]);
            // With flag 0x2000 the farthest particle is drawn first, so that nearer ones blend
            // over it.
            std::sort(expected.begin(), expected.end(), std::greater<float>());
        } else {
            // Without the flag the slots are drawn from last to first, whatever their depth.
            for (std::size_t i = 3; i-- > 0;) expected.push_back(10 + e.particles[i].position[2]);
        }
        for (std::size_t q = 0; q < 3; ++q) EXPECT_FLOAT_EQ(drawnDepths[q], expected[q]) << sorted;
        const ParticleVertex& v = batches[0].vertices[0];
        EXPECT_EQ(v.colour, (std::array<std::uint8_t, 4>{10, 20, 30, 255}));
        EXPECT_EQ(v.uv, (std::array<float, 2>{0, 65528 / 65535.0f}));
    }
}

TEST(ParticleSystem, RatedEmitterBirthsAndCarry) {
    ParticleDef d = plainDefinition();
    d.rec56 = 100;
    d.rec40 = 45;  // one and a half particles per update at 1/30 s
    d.rec373 = 20;
    // Lives of 10 s outlast the few updates here, so the alive count only grows and equals the
    // number of births.
    d.rec124 = 10;
    d.rec128 = 10;
    for (const int subSteps : {1, 2}) {
        GameRandom random(1);
        ParticleSystem system(definitionsOf({d}), random, 25);
        const std::uint32_t id = system.start(0, {});
        const auto aliveCount = [&] {
            int n = 0;
            // An unused slot has an age of -1, while a newborn particle has 0.
            for (const Particle& p : system.find(id)->particles) n += p.age > -1;
            return n;
        };
        EXPECT_EQ(aliveCount(), 1);  // floor(45 / 30) at start
        std::vector<int> counts;
        for (int i = 0; i < 4; ++i) {
            system.update(1.0f / 30, subSteps);
            counts.push_back(aliveCount());
        }
        // Each update adds 1.5 births and carries the fraction: 1, then 0.5 + 1.5 = 2, then 1,
        // then 2. The half left over at the start is not carried, or the first count would be 3.
        // The number of sub-steps does not change the births.
        EXPECT_EQ(counts, (std::vector<int>{2, 4, 5, 7})) << subSteps;
    }
}

TEST(ParticleSystem, GroundUnderABouncingEmitter) {
    ParticleDef d = plainDefinition();
    // The bounce is what makes the start look for the ground.
    d.rec116 = 0.5f;  // bounce
    GameRandom random(1);
    ParticleSystem system(definitionsOf({d}), random, 25);
    int asked = 0;
    system.groundQuery = [&](const ParticleVector& from, const ParticleVector& to, ParticleVector& hit) {
        ++asked;
        EXPECT_EQ(from, (ParticleVector{1, 5, 2}));
        // The floor is at 0.5 and answers only when the line reaches it. After the first hit, the
        // second query ends above that height and finds nothing.
        if (to[1] <= 0.5f) {
            hit = {from[0], 0.5f, from[2]};
            return true;
        }
        return false;
    };
    const std::uint32_t id = system.start(0, {{1, 5, 2}});
    EXPECT_EQ(system.find(id)->groundHeight, 0.5f);
    EXPECT_EQ(asked, 2);  // the hit, then nothing nearer
    GameRandom other(1);
    ParticleSystem open(definitionsOf({d}), other, 25);
    // With no query set, the ground height falls back to -995, which is 1000 below the emitter.
    EXPECT_EQ(open.find(open.start(0, {{1, 5, 2}}))->groundHeight, -995);
}

}  // namespace

namespace {

TEST(ParticleSystem, QuadCornersFollowTheLayout) {
    struct Case {
        const char* what;
        std::uint32_t flags;
        ParticleVector direction;
        ParticleCamera camera;
        // Where a corner offset (x, y) lands relative to the particle.
        ParticleVector xAxis, yAxis;
    };
    // The camera looks along -x, so its right axis is z. World x and z offsets then differ from
    // screen offsets, and the three layouts cannot be mistaken for one another.
    ParticleCamera side;
    side.right = {0, 0, 1};
    side.up = {0, 1, 0};
    side.forward = {-1, 0, 0};
    side.position = {50, 0, 0};
    const Case cases[] = {
        {"camera facing", 0, {0, 0, 1}, side, {0, 0, 1}, {0, 1, 0}},
        {"flat", 0x10, {0, 0, 1}, side, {1, 0, 0}, {0, 0, 1}},
        {"emitter plane", 0x1000, {1, 0, 0}, side, {0, 0, -1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        ParticleDef d = plainDefinition();
        d.flags = c.flags | 0x10000;
        d.rec0 = c.direction;
        d.rec76 = 0.5f;  // pivot in the middle: corners (−1, 1), (1, 1), (1, −1), (−1, −1)
        d.rec80 = 0.5f;
        d.rec12 = 2;     // width
        d.rec16 = 1;     // height
        d.rec140 = 255;
        d.keysD = {{0.0f, {255, 0, 0, 0}}};
        GameRandom random(1);
        ParticleSystem system(definitionsOf({d}), random, 25);
        const std::uint32_t id = system.start(0, {{1, 2, 3}});
        const Particle& p = system.find(id)->particles[0];
        const auto batches = system.buildDraw(c.camera);
        ASSERT_EQ(batches.size(), 1u) << c.what;
        ASSERT_EQ(batches[0].vertices.size(), 4u) << c.what;
        // The unit corners scaled by width 2 and height 1: (-1, 1) becomes (-2, 1). With the pivot
        // in the middle, the quad is therefore 4 wide and 2 high.
        const float corners[4][2] = {{-2, 1}, {2, 1}, {2, -1}, {-2, -1}};
        for (int k = 0; k < 4; ++k) {
            for (int axis = 0; axis < 3; ++axis) {
                // Particle positions are relative to the emitter, so its (1, 2, 3) is added before
                // the corner offset.
                const float expected = std::array<float, 3>{1, 2, 3}[axis] + p.position[axis] +
                                       corners[k][0] * c.xAxis[axis] + corners[k][1] * c.yAxis[axis];
                EXPECT_NEAR(batches[0].vertices[k].position[axis], expected, 1e-5) << c.what << " corner " << k;
            }
        }
        // Texture coordinates rise with the corner's x and y: corner 1 at (2, 1) has the far edge
        // in both, and corner 3 at (-2, -1) has 0 in both.
        EXPECT_EQ(batches[0].vertices[1].uv, (std::array<float, 2>{65528 / 65535.0f, 65528 / 65535.0f})) << c.what;
        EXPECT_EQ(batches[0].vertices[3].uv, (std::array<float, 2>{0, 0})) << c.what;
    }
}

}  // namespace
