/*
 * Throws four bodies per slot into the air, bounces them off whatever a line query hits, blinks
 * them and frees the slot. A slot taken by start moves for 32 updates in phase 1, then blinks in
 * place in phase 2 until a second count of 32 runs out and update releases it. Random values come
 * from the generator `random` points to, which must be set before start or update runs; the order
 * of the draws decides the result.
 */
#include "runtime/props/fall_apart.hpp"

#include "runtime/props/prop_nodes.hpp"

#include <cmath>

namespace vorel::runtime {

namespace {

constexpr float kTiny = 1.1920929e-7f;  // 2^-23

// Uses the low 16 bits, so the result runs from 0 to 65535/65536 and never reaches 1.
float unit(GameRandom& random) { return static_cast<float>(random.next() & 0xFFFF) / 65536.0f; }

float length(const DebrisVector& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A vector too short to divide by gives (0, 0, 1), so a motionless body still has a direction to
// probe along.
DebrisVector directionOf(const DebrisVector& v) {
    const float s = length(v);
    return s > kTiny ? DebrisVector{v[0] / s, v[1] / s, v[2] / s} : DebrisVector{0, 0, 1};
}

DebrisMatrix translation(const DebrisVector& t) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t[0], t[1], t[2], 1}; }

// The used bodies of a slot: 0, 1, 2 and the variant.
template <typename F>
void forUsedBodies(FallApartSlot& slot, F f) {
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{slot.variant == 4 ? 4u : 3u}}) {
        f(i, slot.bodies[i]);
    }
}

}  // namespace

std::optional<std::size_t> FallApartPool::start(const std::string& name, const DebrisMatrix& matrix,
                                                const std::optional<FallApartBounds>& bodyBounds) {
    // The first free slot is taken. With none free, nothing is drawn from the generator and the
    // result is empty.
    for (std::size_t s = 0; s < slots.size(); ++s) {
        FallApartSlot& slot = slots[s];
        if (slot.inUse) continue;
        slot.variant = static_cast<std::uint8_t>(3 + (random->next() & 1));
        slot.bounds = bodyBounds.value_or(bounds[0]);
        slot.inUse = true;
        slot.name = name;
        for (FallApartBody& body : slot.bodies) body.visible = false;
        forUsedBodies(slot, [&](std::size_t i, FallApartBody& body) {
            body.matrix = matrix;
            // Element 13 is the height: with the matrix at y = 2, body 0 starts at 1.4 and the
            // others at 2.8.
            body.matrix[13] += i == 0 ? -0.6f : 0.8f;
        });
        slot.timer = 32;
        slot.phase = 1;
        forUsedBodies(slot, [&](std::size_t, FallApartBody& body) {
            body.visible = true;
            const float r1 = unit(*random), r2 = unit(*random), r3 = unit(*random), r4 = unit(*random),
                        r5 = unit(*random);
            // Sideways speed stays within 0.1 either way per axis, while the upward 0.2 is fixed.
            body.velocity = {0.2f * (r1 - 0.5f), 0.2f, 0.2f * (r2 - 0.5f)};
            body.spin = {0.25f * (r5 - 0.5f), 0.25f * (r4 - 0.5f), 0.25f * (r3 - 0.5f)};
        });
        return s;
    }
    return std::nullopt;
}

void FallApartPool::update(const DebrisLineQuery& ground, std::uint32_t counter) {
    for (std::size_t s = 0; s < slots.size(); ++s) {
        FallApartSlot& slot = slots[s];
        if (!slot.inUse) continue;
        if (slot.phase == 1) {
            forUsedBodies(slot, [&](std::size_t i, FallApartBody& body) {
                fallApartStep(body, i == 0 ? slot.bounds : bounds[i], 0.5f, 0.075f, ground, *random);
            });
            if (slot.timer > 0 && --slot.timer == 0) {
                slot.timer = 32;
                slot.phase = 2;
            }
        } else {
            if (slot.timer > 0 && --slot.timer == 0) {
                release(s);
            } else if (counter % 2 == 0) {
                // Flipping only on even counters holds each blink state for two updates when the
                // counter rises by one.
                forUsedBodies(slot, [](std::size_t, FallApartBody& body) { body.visible = !body.visible; });
            }
        }
    }
}

void FallApartPool::release(std::size_t index) {
    FallApartSlot& slot = slots.at(index);
    slot.inUse = false;
    for (FallApartBody& body : slot.bodies) body.visible = false;
}

bool fallApartStep(FallApartBody& body, const FallApartBounds& bounds, float bounce, float gravity,
                   const DebrisLineQuery& ground, GameRandom& random) {
    DebrisMatrix& m = body.matrix;
    const DebrisVector& o = bounds.centre;
    const DebrisVector c{m[0] * o[0] + m[4] * o[1] + m[8] * o[2] + m[12], m[1] * o[0] + m[5] * o[1] + m[9] * o[2] + m[13],
                         m[2] * o[0] + m[6] * o[1] + m[10] * o[2] + m[14]};
    const float s = length(body.velocity);
    const DebrisVector d = directionOf(body.velocity);
    const float r = bounds.halfSize[0];
    std::optional<DebrisLineHit> hit;
    if (ground) {
        // The query reaches one step plus the radius past the centre, so the body's front meets
        // the surface and not its middle.
        hit = ground(c, {c[0] + body.velocity[0] + r * d[0], c[1] + body.velocity[1] + r * d[1],
                         c[2] + body.velocity[2] + r * d[2]});
    }
    if (hit) {
        // The shift that puts the front point exactly on the hit.
        const DebrisVector e{hit->point[0] - (c[0] + r * d[0]), hit->point[1] - (c[1] + r * d[1]),
                             hit->point[2] - (c[2] + r * d[2])};
        for (int k = 0; k < 3; ++k) m[12 + k] += e[k];
        const DebrisVector& n = hit->normal;
        const float along = body.velocity[0] * n[0] + body.velocity[1] * n[1] + body.velocity[2] * n[2];
        // Mirrors the velocity, which needs a unit normal. Falling at −0.4 onto level ground with
        // bounce 0.5 gives 0.4 · 0.5 = 0.2 upward.
        for (int k = 0; k < 3; ++k) body.velocity[k] = (body.velocity[k] - 2 * along * n[k]) * bounce;
        // Here s is still the speed before the hit. This return skips gravity and the turn for the
        // step.
        if (s < 2 && std::fabs(body.velocity[0]) < 0.125f && std::fabs(body.velocity[2]) < 0.125f) return true;
        const DebrisVector onward = directionOf(body.velocity);
        // The unused part of the step, damped: speed 1 with 0.6 spent on contact leaves 0.4 · 0.5
        // = 0.2 along the new direction.
        const float rest = (s - length(e)) * bounce;
        for (int k = 0; k < 3; ++k) m[12 + k] += rest * onward[k];
        const float r1 = unit(random), r2 = unit(random), r3 = unit(random);
        body.spin = {0.5f * (r3 - 0.5f), 0.5f * (r2 - 0.5f), 0.5f * (r1 - 0.5f)};
    } else {
        for (int k = 0; k < 3; ++k) m[12 + k] += body.velocity[k];
    }
    body.velocity[1] -= gravity;
    // Moving the centre to the origin and back makes the body spin about its bounds' centre, which
    // the turn leaves in place.
    const DebrisMatrix turn = nodeProduct(
        nodeProduct(translation(o), debrisRotation(body.spin[0], body.spin[1], body.spin[2])),
        translation({-o[0], -o[1], -o[2]}));
    m = nodeProduct(m, turn);
    return false;
}

// Takes m relative to `from` and reapplies it under `to`, so the body keeps its place within a
// frame that moved.
DebrisMatrix fallApartCarried(const DebrisMatrix& m, const DebrisMatrix& from, const DebrisMatrix& to) {
    return nodeProduct(to, nodeRelativeTo(m, from));
}

}  // namespace vorel::runtime
