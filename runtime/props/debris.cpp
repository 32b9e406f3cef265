/*
 * Throws out, moves, fades and collects small pieces of debris. Records hold the motion, state and
 * timers, while a separate pool of objects holds what is drawn; a record reaches its object
 * through a slot number, which the taken table can redirect to a super object. burst fills records
 * and claims slots, update moves and expires them, and animateSuper makes resting super pieces
 * collectable, which updateDebrisPickup then carries to the player and the bank. loadSuperObjects
 * empties the free lists, so listFreeSuperObjects has to follow it before a burst can hand out
 * super pieces. The random source must be set before burst.
 */
#include "runtime/props/debris.hpp"

#include "assets/level.hpp"
#include "runtime/props/studs.hpp"
#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vorel::runtime {

namespace {

constexpr float kTiny = 1.1920929e-7f;  // 2^-23
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// These three are bits of a record's flags byte. The two after them belong to its motion byte, so
// the equal values do not clash.
constexpr std::uint8_t kVariantFlag = 0x1;
constexpr std::uint8_t kSuperFlag = 0x2;
constexpr std::uint8_t kCollectableFlag = 0x4;
constexpr std::uint8_t kSlowFall = 0x2;
constexpr std::uint8_t kCollectAnywhere = 0x4;

float dot(const DebrisVector& a, const DebrisVector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float distance(const DebrisVector& a, const DebrisVector& b) {
    const DebrisVector d{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(dot(d, d));
}

std::uint32_t withAlpha(std::uint32_t colour, std::uint8_t alpha) {
    return (colour & 0x00FFFFFFu) | std::uint32_t{alpha} << 24;
}

std::uint8_t alphaOf(std::uint32_t colour) { return static_cast<std::uint8_t>(colour >> 24); }

// A byte of a float product, held to 0..255 (NaN gives 0).
std::uint8_t heldByte(float value) {
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(saturatedInt32(value), 0, 255));
}

// Stored by columns: an angle a carries +Z to (sin a, 0, cos a), the same convention that
// spawnDirection uses for its headings.
DebrisMatrix rotationY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

// Stops before element 12, so a piece can be turned without losing its position.
void setRotation(DebrisMatrix& m, const DebrisMatrix& rotation) {
    for (int i = 0; i < 12; ++i) m[i] = rotation[i];
}

void setPosition(DebrisMatrix& m, const DebrisVector& position) {
    m[12] = position[0];
    m[13] = position[1];
    m[14] = position[2];
    m[15] = 1;
}

}  // namespace

// The first channel goes into the lowest byte and alpha 255 into the highest. The channels are not
// scaled here, so a 0..1 colour has to be multiplied by the caller.
std::uint32_t debrisColourOf(const std::array<float, 3>& rgb) {
    return assets::truncatedLowBits(rgb[0], 8) | assets::truncatedLowBits(rgb[1], 8) << 8 |
           assets::truncatedLowBits(rgb[2], 8) << 16 | 0xFF000000u;
}

DebrisMatrix debrisRotation(float x, float y, float z) {
    const float cx = std::cos(x), sx = std::sin(x);
    const float cy = std::cos(y), sy = std::sin(y);
    const float cz = std::cos(z), sz = std::sin(z);
    // Rows of Rx · Ry · Rz, stored by columns.
    const float r[3][3] = {{cy * cz, -cy * sz, sy},
                           {sx * sy * cz + cx * sz, -sx * sy * sz + cx * cz, -sx * cy},
                           {-cx * sy * cz + sx * sz, cx * sy * sz + sx * cz, cx * cy}};
    DebrisMatrix m{};
    // The element in row 0, column 2 lands in m[8], which matches the layout of rotationY.
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) m[col * 4 + row] = r[row][col];
    }
    m[15] = 1;
    return m;
}

// Snaps the horizontal heading to steps of pi / 64, about 2.8 degrees, and gives it the length
// speed; the Y component is ignored. For (0, 0, 1) the angle is 0, k is 64 and the result points
// along +Z again. A direction without a horizontal part has no heading and returns nothing.
std::optional<DebrisVector> studDropDirection(const DebrisVector& direction, float speed) {
    if (direction[0] == 0 && direction[2] == 0) return std::nullopt;
    const float a = std::atan2(direction[0], direction[2]);
    const auto k = static_cast<std::uint16_t>(saturatedInt32((a + kPi) * 64 / kPi));
    const float quantised = static_cast<float>(k) * kPi / 64 - kPi;
    return DebrisVector{std::sin(quantised) * speed, 0, std::cos(quantised) * speed};
}

// Sorts indexes and leaves the keys in place, so the result can be used directly on the records.
// The sort is stable: records with equal keys keep their index order.
std::vector<std::size_t> choosePickupRecords(const std::vector<PickupSortKey>& keys, std::size_t count) {
    count = std::min(count, keys.size());
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    // By state, then kind, then time left; a NaN timer sorts last so the order stays total.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const PickupSortKey& x = keys[a];
        const PickupSortKey& y = keys[b];
        if (x.state != y.state) return x.state < y.state;
        if (x.kind != y.kind) return x.kind < y.kind;
        const bool xNan = std::isnan(x.timer), yNan = std::isnan(y.timer);
        if (xNan || yNan) return !xNan && yNan;
        return x.timer < y.timer;
    });
    if (order.size() > 10) order.resize(10);
    return order;
}

// The count is a total value that takeSuper pays out piece by piece, not a number of pieces. A
// given value keeps its low 8 bits, so 262 becomes 6 and 256 becomes 0, which pays nothing. Value
// 0 pays 6 for the four listed object kinds and gives no block for others.
std::optional<DebrisSuperBlock> superDebrisBlock(std::uint32_t value, std::int32_t objectKind) {
    DebrisSuperBlock block;
    if (value == 0) {
        if (objectKind != 85 && objectKind != 119 && objectKind != 138 && objectKind != 214) return std::nullopt;
        block.count = 6;
    } else {
        block.count = static_cast<std::uint8_t>(value);
    }
    return block;
}

// Finds what a burst needs to know about its surroundings: a wall to bounce off and a ground
// height. The wall comes first because a hit moves the start of the ground query.
DebrisBurstRays debrisBurstRays(const DebrisVector& start, const DebrisVector& direction, bool lower, float scale,
                                const DebrisLineQuery& wall, const DebrisLineQuery& ground, DebrisPlaneRing& ring) {
    DebrisBurstRays rays;
    for (int c = 0; c < 3; ++c) rays.probe[c] = start[c] + 2.5f * direction[c];
    rays.below = {rays.probe[0], rays.probe[1] - 10, rays.probe[2]};
    if (wall) {
        if (const std::optional<DebrisLineHit> hit = wall(start, rays.probe)) {
            const std::uint32_t index = ring.next % 4;
            // The fourth number is chosen so that dot(p, normal) + plane[3] is 0 on the wall and
            // negative behind it, which debrisReflectAtPlane tests. The ring holds four planes, so
            // the fifth hit overwrites the first.
            ring.planes[index] = {hit->normal[0], hit->normal[1], hit->normal[2], -dot(hit->point, hit->normal)};
            ring.next = (index + 1) % 4;
            rays.plane = static_cast<std::uint8_t>(index);
            for (int c : {0, 2}) {
                // Pulls the probe back to just before the wall by 1% of the overshoot: with the
                // hit at 10 and the probe at 12 it ends at 9.98. Otherwise the ground query would
                // run down behind the wall.
                const float moved = hit->point[c] - (rays.probe[c] - hit->point[c]) * 0.01f;
                rays.probe[c] = moved;
                rays.below[c] = moved;
            }
        }
    }
    std::optional<DebrisLineHit> floor;
    if (ground) floor = ground(rays.probe, rays.below);
    if (floor) {
        rays.ground = floor->point[1] + 0.56f * scale;
    } else {
        // Without a hit the ground is assumed far below: for a probe at height 5, lower set and
        // scale 1 this is 5 - 10 - 20 + 0.56 = -24.44.
        rays.ground = (lower ? rays.probe[1] - 10 : rays.probe[1]) - 20 + 0.56f * scale;
    }
    return rays;
}

// Repeats the ground query 2 units further along the piece's horizontal heading, so that a piece
// thrown over a ledge or step gets the height there. Without a hit the caller's fallback stands.
float debrisAheadGround(const DebrisBurstRays& rays, const DebrisVector& velocity, float scale,
                        const DebrisLineQuery& ground, float fallback) {
    float dx = velocity[0], dz = velocity[2];
    const float length = std::sqrt(dx * dx + dz * dz);
    // Too little horizontal speed gives no usable heading, so +Z is taken; the negated test also
    // catches NaN.
    if (!(length > kTiny)) {
        dx = 0;
        dz = 1;
    } else {
        dx /= length;
        dz /= length;
    }
    const DebrisVector from{rays.probe[0] + 2 * dx, rays.probe[1], rays.probe[2] + 2 * dz};
    const DebrisVector to{rays.below[0] + 2 * dx, rays.below[1], rays.below[2] + 2 * dz};
    if (ground) {
        if (const std::optional<DebrisLineHit> hit = ground(from, to)) return hit->point[1] + 0.56f * scale;
    }
    return fallback;
}

// Changes the velocity only when the next step would end behind the plane; the position stays as
// it is. The normal must have length 1 for the speed to be kept: a velocity of (0.3, 0, 0) against
// the normal (-1, 0, 0) has along = -1 and turns into (-0.3, 0, 0).
void debrisReflectAtPlane(const DebrisVector& position, DebrisVector& velocity, const std::array<float, 4>& plane) {
    const DebrisVector normal{plane[0], plane[1], plane[2]};
    const DebrisVector next{position[0] + velocity[0], position[1] + velocity[1], position[2] + velocity[2]};
    if (dot(next, normal) + plane[3] >= 0) return;
    const float length = std::sqrt(dot(velocity, velocity));
    DebrisVector unit = length > kTiny ? DebrisVector{velocity[0] / length, velocity[1] / length, velocity[2] / length}
                                       : DebrisVector{0, 0, 1};
    const float along = dot(unit, normal);
    for (int c = 0; c < 3; ++c) velocity[c] = (unit[c] - 2 * along * normal[c]) * length;
}

// 0 degrees is +Z and 90 is +X. With local set, the heading is turned by the matrix, then
// flattened and brought back to length 1, since a tilted matrix shortens its horizontal part. A
// heading turned straight up or down becomes +Z.
DebrisVector spawnDirection(std::int32_t degrees, std::int32_t local, const DebrisMatrix& m) {
    const float a = static_cast<float>(degrees) * kPi / 180;
    const DebrisVector spawn{std::sin(a), 0, std::cos(a)};
    if (local == 0) return spawn;
    const DebrisVector turned{m[0] * spawn[0] + m[4] * spawn[1] + m[8] * spawn[2],
                              m[1] * spawn[0] + m[5] * spawn[1] + m[9] * spawn[2],
                              m[2] * spawn[0] + m[6] * spawn[1] + m[10] * spawn[2]};
    const float length = std::sqrt(turned[0] * turned[0] + turned[2] * turned[2]);
    return length > kTiny ? DebrisVector{turned[0] / length, 0, turned[2] / length} : DebrisVector{0, 0, 1};
}

// A plane index of 4 or more means no wall. The reflection has to come before the step, or the
// piece would pass through first.
void debrisMove(DebrisVector& position, DebrisVector& velocity, std::uint8_t plane, const DebrisPlaneRing& ring) {
    if (plane < 4) debrisReflectAtPlane(position, velocity, ring.planes[plane]);
    for (int c = 0; c < 3; ++c) position[c] += velocity[c];
}

bool debrisFall(DebrisVector& position, DebrisVector& velocity, float ground, bool slowFall, std::uint8_t& state,
                float& timer) {
    // Gravity is taken off once per call, whatever the frame time. The negated test treats a NaN
    // height as airborne.
    if (!(ground > position[1])) {
        velocity[1] -= slowFall ? 0.0025f : 0.05f;
        return false;
    }
    position[1] = ground;
    if (velocity[0] != 0 || velocity[2] != 0) {
        // Each bounce keeps 30% of the vertical speed. A landing at -0.5 leaves at 0.15 and flies
        // on; one at -0.15 would leave at 0.045, which is within 0.05, so the piece comes to rest.
        velocity[1] = -0.3f * velocity[1];
        if (velocity[1] <= 0.05f) state = kDebrisResting;
    } else {
        state = kDebrisResting;
        timer = velocity[1] == 0.5f ? 1.0f : 8.5f;
    }
    return true;
}

// Slot 0 is a valid index, so an empty entry has to be marked with kNoSlot and not left at zero.
DebrisField::DebrisField() { taken.fill(kNoSlot); }

// Uses the low 16 bits, so the result runs from 0 to 65535 / 65536 and never reaches 1.
float DebrisField::unit() { return static_cast<float>(random->next() & 0xFFFF) / 65536.0f; }

bool DebrisField::slotFree(std::uint8_t slot) const {
    return slot < kDebrisObjects && !objects[slot].inUse && taken[slot] == kNoSlot;
}

// The redirection is looked up first because a slot given to a super piece leaves its plain object
// unused. The result is null when neither kind of object is held.
DebrisObject* DebrisField::objectOf(const DebrisRecord& record) {
    if (record.slot >= kDebrisObjects) return nullptr;
    if (taken[record.slot] != kNoSlot) return &superObjects[taken[record.slot]];
    if (objects[record.slot].inUse) return &objects[record.slot];
    return nullptr;
}

// The record keeps its slot number and the super entry does not go back to a free list. A slot out
// of range, as for a piece without an object, is ignored.
void DebrisField::release(DebrisRecord& record) {
    if (record.slot >= kDebrisObjects) return;
    if (taken[record.slot] != kNoSlot) {
        superObjects[taken[record.slot]].inUse = 0;
        taken[record.slot] = kNoSlot;
    }
    objects[record.slot].inUse = 0;
}

// Meant for a live record: a free one can still carry an old slot number that another piece holds
// by now, and that piece would lose its object.
void DebrisField::freeRecord(std::size_t index) {
    DebrisRecord& record = records.at(index);
    if (record.kind == kBurstDebrisKind) release(record);
    record.state = kDebrisFree;
}

void DebrisField::setRecord(std::size_t index, const DebrisRecord& record) {
    DebrisRecord& target = records.at(index);
    // Both at calls come before the copy, so a bad index or slot throws and leaves the record as
    // it was. A slot held by the old record is not released.
    objects.at(record.slot).inUse = 1;
    target = record;
}

void DebrisField::loadSuperObjects(const std::array<std::optional<std::uint16_t>, kDebrisObjects>& values) {
    superValues = values;
    freeA = {};
    freeB = {};
    kindACount = 0;
    kindBCount = 0;
    for (DebrisObject& object : superObjects) {
        object.colour = 0xFFFFFFFF;
        object.alpha = 255;
    }
    for (std::size_t i = 0; i < kDebrisObjects; ++i) {
        if (!values[i]) continue;
        if (*values[i] == kindA) {
            kindASlots[kindACount++] = static_cast<std::uint8_t>(i);
        } else {
            // An unset kindB takes the low byte of the first value that differs from kindA.
            // Further values go into the same list and are paid out as kindB too. kindB is not
            // reset by a new load.
            if (kindB == 0) kindB = static_cast<std::uint8_t>(*values[i]);
            kindBSlots[kindBCount++] = static_cast<std::uint8_t>(i);
        }
    }
}

// Rewinds both lists to their first entry. takeSuper only moves forward through them, so an
// exhausted list stays exhausted until this runs again.
void DebrisField::listFreeSuperObjects() {
    freeA = {kindASlots, kindACount, 0};
    freeB = {kindBSlots, kindBCount, 0};
}

// Pays the larger kind first for as long as the count allows. With kindA 1 and kindB 4, a count of
// 6 gives 4, 1 and 1, and the next call returns false.
bool DebrisField::takeSuper(DebrisSuperBlock& block, DebrisRecord& record) {
    DebrisFreeList* list;
    std::uint8_t value;
    if (block.count >= kindB) {
        list = &freeB;
        value = kindB;
    } else if (block.count == 0) {
        return false;
    } else {
        list = &freeA;
        value = kindA;
    }
    // The value is taken off before the list is checked, so a call that finds the list empty uses
    // it up as well.
    block.count = static_cast<std::uint8_t>(block.count - value);
    if (list->next >= list->count) return false;

    record.entry = list->entries[list->next++];
    record.spinPhase = 0;
    // A new super piece cannot be collected yet; animateSuper sets that bit once the piece rests.
    record.flags = static_cast<std::uint8_t>((record.flags | kSuperFlag) & ~kCollectableFlag);
    record.value = value;
    record.superKind = kSuperDebrisKind;
    // A blink rate below one would divide by zero: such pieces keep the longest timer.
    const std::int32_t rate = saturatedInt32(blinkRate);
    // The division is between integers: a rate of 60 gives 4 seconds, not 4.25.
    record.timer = rate > 0 ? static_cast<float>(255 / rate) : 255.0f;

    // Direction 999 leaves the velocity that burst has already set.
    if (block.direction != 999) {
        const DebrisVector spawn = spawnDirection(block.direction, block.local, block.matrix);
        const std::optional<DebrisVector> quantised = studDropDirection(spawn, scale);
        const float dx = quantised ? (*quantised)[0] : 0.0f;
        const float dz = quantised ? (*quantised)[2] : scale;
        const float rx = unit();
        const float rz = unit();
        record.velocity = {((rx - 0.5f) * block.spread + dx) * 0.1f, 0.5f, ((rz - 0.5f) * block.spread + dz) * 0.1f};
    }
    return true;
}

int DebrisField::burst(const DebrisBurst& request, const DebrisLineQuery& wall, const DebrisLineQuery& ground) {
    const DebrisVector start{request.position[0], request.position[1] + 0.5f, request.position[2]};
    // The number is not used, but the draw advances the generator; without it the later draws
    // would all shift.
    random->next();

    std::vector<PickupSortKey> keys;
    keys.reserve(kDebrisRecords);
    for (const DebrisRecord& r : records) keys.push_back({r.state, r.kind, r.timer});
    const std::vector<std::size_t> order = choosePickupRecords(keys, kDebrisRecords);
    // The direction is zero, so the probe is the start itself and the ground query runs from there
    // 10 units down.
    const DebrisBurstRays rays = debrisBurstRays(start, {0, 0, 0}, true, scale, wall, ground, planes());
    std::optional<DebrisSuperBlock> block = request.super;
    const bool hasSecond = (request.colour2 & 0x00FFFFFFu) != kNoSecondColour;

    int supers = 0;
    // Held in a signed type so that a negative amount ends the loop at once when compared with the
    // index.
    const std::int64_t amount = request.amount;
    for (std::size_t i = 0; static_cast<std::int64_t>(i) < amount && i < 10 && i < order.size(); ++i) {
        DebrisRecord& record = records[order[i]];
        // A free record may still name a slot that now belongs to another piece, so only a live
        // record releases its slot before reuse.
        if (record.state != kDebrisFree) {
            release(record);
            record.state = kDebrisFree;
        }
        record.state = kDebrisFlying;
        record.timer = 8.5f;
        record.motion = static_cast<std::uint8_t>(request.slowFall ? (record.motion | kSlowFall) : (record.motion & ~kSlowFall));
        record.position = start;
        record.plane = rays.plane;
        const float rx = unit();
        const float rz = unit();
        record.velocity = {(rx - 0.5f) * request.spread * 0.1f * scale, 0.5f * scale,
                           (rz - 0.5f) * request.spread * 0.1f * scale};
        record.ground = rays.ground - 0.05f;
        // The doubling of the velocity further down does not change this query, since x and z grow
        // alike and only the heading counts.
        if (ground) record.ground = debrisAheadGround(rays, record.velocity, scale, ground, record.ground);

        record.kind = kBurstDebrisKind;
        // The assignment also clears the super and collectable bits left by the record's previous
        // use.
        record.flags = static_cast<std::uint8_t>(random->next() & 1);
        record.velocity[0] *= 2;
        record.velocity[1] = (0.3f + 0.4f * unit()) * scale;
        record.velocity[2] *= 2;

        record.colour = request.colour;
        if (hasSecond) {
            if (request.ratio == 0) {
                if (random->next() & 1) record.colour = request.colour2;
            } else if (request.ratio > 0 &&
                       request.ratio <= static_cast<float>(i) / static_cast<float>(request.amount)) {
                record.colour = request.colour2;
            }
        }
        // These defaults must be set before the slot search, because takeSuper replaces the phase,
        // entry and timer for a super piece. If no slot is free, the piece moves without an
        // object.
        record.slot = kNoSlot;
        record.spinPhase = 1;
        record.entry = kNoSlot;
        record.countdown = 0;
        record.timer = 2 + unit();

        DebrisObject* object = nullptr;
        for (std::uint8_t j = 0; j < kDebrisObjects; ++j) {
            if (!slotFree(j)) continue;
            record.slot = j;
            if (block && block->kind == kSuperDebrisKind && takeSuper(*block, record)) {
                // Marks the slot as occupied, since the plain object with the same index is not
                // set in use.
                taken[j] = record.entry;
                object = &superObjects[record.entry];
                ++supers;
            } else {
                object = &objects[j];
            }
            break;
        }
        if (object) {
            object->inUse = 1;
            object->alpha = alphaOf(record.colour);
            DebrisMatrix rotation;
            if (record.flags & kSuperFlag) {
                record.spinPhase = static_cast<std::uint8_t>(unit() * 255);
                rotation = rotationY(static_cast<float>(record.spinPhase) / 255 * kTwoPi);
            } else {
                // Separate statements fix the order of the three draws; as function arguments they
                // could be evaluated in any order.
                const float ax = unit() * kTwoPi;
                const float ay = unit() * kTwoPi;
                const float az = unit() * kTwoPi;
                rotation = debrisRotation(ax, ay, az);
            }
            setRotation(object->matrix, rotation);
            setPosition(object->matrix, record.position);
            object->scale = 0.8f + 0.4f * unit();
            object->variant = (record.flags & kVariantFlag) ? 5 : 1;
        }
        // Comes last so that it also slows the velocity that takeSuper may have set.
        if (request.slowFall) {
            record.velocity[0] *= 0.6f;
            record.velocity[1] *= 0.1f;
            record.velocity[2] *= 0.6f;
        }
    }
    return supers;
}

// Velocities are applied once per call and dt only runs the timers. Pieces on their way to the
// player or the bank are skipped here, because updateDebrisPickup moves them.
void DebrisField::update(float dt, const DebrisVector& point) {
    reference = point;
    const DebrisPlaneRing& ringNow = planes();
    for (DebrisRecord& record : records) {
        if (record.state != kDebrisResting && record.state != kDebrisFlying) continue;
        if (record.state == kDebrisFlying) debrisMove(record.position, record.velocity, record.plane, ringNow);
        // A piece that has landed also passes through here: it lies exactly at its ground height,
        // so the contact test fails and its timer is not set again.
        debrisFall(record.position, record.velocity, record.ground, (record.motion & kSlowFall) != 0, record.state,
                   record.timer);
        record.timer -= dt;
        if (record.timer <= 0) {
            record.state = kDebrisFree;
            release(record);
        }
        place(record);
    }
}

void DebrisField::place(DebrisRecord& record) {
    if (record.kind != kBurstDebrisKind || record.slot == kNoSlot || record.state == kDebrisFree) return;
    DebrisObject* object = objectOf(record);
    if (!object) {
        // Forgets a slot whose object is gone, so later calls return early.
        record.slot = kNoSlot;
        return;
    }
    if (record.state != kDebrisResting) {
        setPosition(object->matrix, record.position);
        // Fades with nearness to the reference point: invisible up to fadeNear, half visible
        // midway and opaque from fadeFar on. The result replaces the alpha of the record's colour.
        const float a = (distance(record.position, reference) - fadeNear) / (fadeFar - fadeNear);
        const std::uint8_t alpha = a >= 1 ? 255 : heldByte(std::max(a, 0.0f) * 255);
        object->alpha = alpha;
        object->colour = withAlpha(record.colour, alpha);
        return;
    }
    // A resting piece blinks during its last second, changing every 4 counts of timer x blinkRate.
    // At a rate of 60, 0.5 s gives 30, which has bit 4 set and shows the piece; 0.4 s gives 24,
    // which hides it.
    const bool shown = record.timer >= 1 || (saturatedInt32(record.timer * blinkRate) & 4) != 0;
    object->alpha = shown ? alphaOf(record.colour) : 0;
}

void DebrisField::animateSuper(float time, std::uint32_t tint) {
    for (DebrisRecord& record : records) {
        if (record.kind != kBurstDebrisKind || record.slot >= kDebrisObjects || !(record.flags & kSuperFlag) ||
            record.superKind != kSuperDebrisKind) {
            continue;
        }
        DebrisObject* object = objectOf(record);
        if (!object) continue;
        if (record.state == kDebrisBanking) {
            // The record's colour may have changed when the piece was collected, so it is copied
            // over while the object keeps its current alpha.
            object->colour = (record.colour & 0x00FFFFFFu) | (object->colour & 0xFF000000u);
            continue;
        }
        if (record.state != kDebrisResting && record.state != kDebrisToPlayer) continue;
        record.flags |= kCollectableFlag;
        // Turns half a circle per unit of time, with the stored phase as an offset so that pieces
        // do not spin in step.
        setRotation(object->matrix, rotationY(static_cast<float>(record.spinPhase) / 255 * kTwoPi - kPi * time));
        // The blend towards the tint is complete once 70% of 255 / blinkRate is left on the timer.
        // A longer timer makes t negative, and heldByte then holds the channels in range.
        const float t = std::min(1.0f, (1 - blinkRate * record.timer / 255) * 3.3333333f);
        std::uint32_t rgb = 0;
        for (int channel = 0; channel < 3; ++channel) {
            const float from = static_cast<float>((record.colour >> (8 * channel)) & 0xFF) / 255;
            const float to = static_cast<float>((tint >> (8 * channel)) & 0xFF) / 255;
            rgb |= std::uint32_t{heldByte((from + (to - from) * t) * 255)} << (8 * channel);
        }
        object->colour = rgb | (object->colour & 0xFF000000u);
    }
}

// Takes each piece through waiting, flying to the player and banking. The stages are tested one
// after another, so a piece can pass from one to the next within a single call.
DebrisPickupStep updateDebrisPickup(std::array<DebrisRecord, kDebrisRecords>& records, std::size_t count,
                                    const DebrisPickupInput& in, std::uint32_t& total) {
    DebrisPickupStep step;
    count = std::min(count, records.size());
    for (std::size_t i = 0; i < count; ++i) {
        DebrisRecord& r = records[i];
        if (r.kind != kBurstDebrisKind) continue;
        const bool hasSlot = r.slot != kNoSlot;
        const auto placed = [&](float scaleNow) {
            // Pieces without an object are not reported, though they are still collected and
            // counted.
            if (hasSlot) step.placed.push_back({static_cast<std::uint32_t>(i), r.position, scaleNow, withAlpha(r.colour, 255),
                                                alphaOf(r.colour)});
        };
        const auto collect = [&] {
            r.state = kDebrisBanking;
            r.timer = 1;
            step.sounds.push_back({1, r.position, 0.7f});
            if (hasSlot && (r.flags & kSuperFlag) && r.superKind == kSuperDebrisKind) {
                r.colour = in.superColour;
                ++step.collectedSuper;
            }
        };

        if ((r.state == kDebrisResting || r.state == kDebrisFlying) && (r.flags & kCollectableFlag) && !in.busy) {
            const std::int16_t before = r.countdown;
            r.countdown = static_cast<std::int16_t>(r.countdown - 1);
            // The distance is measured only when the countdown runs out: from 3, two calls merely
            // count down and the third goes on. A countdown of 0 goes on at once.
            if (before > 1) continue;
            const float d = distance(r.position, in.player);
            if (in.magnet) {
                r.state = kDebrisToPlayer;
                r.timer = 1;
            } else if (d <= kPickupReach || (r.motion & kCollectAnywhere)) {
                collect();
            } else {
                r.countdown = static_cast<std::int16_t>(pickupWait(d));
                continue;
            }
        }
        if (r.state == kDebrisToPlayer) {
            r.timer -= in.dt;
            if (r.timer > 0 && in.hasTarget) {
                // Covers a tenth of the remaining gap per call, so 2 units become 1.8. Since this
                // never closes the gap fully, a distance of 0.375 counts as arrival, and the timer
                // collects a piece that takes too long.
                for (int c = 0; c < 3; ++c) r.position[c] += (in.target[c] - r.position[c]) * 0.1f;
                placed(1);
                if (distance(r.position, in.target) <= 0.375f) collect();
            } else if (!(r.timer > 0)) {
                collect();
            }
        }
        if (r.state == kDebrisBanking) {
            r.timer -= in.dt;
            if (r.timer > 0) {
                if ((r.flags & kCollectableFlag) && in.hasBank) {
                    // At 30 updates a second the timer is n / 30 and the share 1 / n, so a piece
                    // approaches a still bank in equal steps and arrives with the last one.
                    const float share = 1 / (r.timer * 30);
                    for (int c = 0; c < 3; ++c) r.position[c] += (in.bank[c] - r.position[c]) * share;
                }
                // Shrinks the piece from full size to half as the timer runs from 1 to 0; 0.4
                // gives 0.7.
                if (r.flags & kCollectableFlag) placed(0.5f + 0.5f * r.timer);
            } else {
                r.state = kDebrisFree;
                // The drawing objects cannot be reached from here, so the index is handed back for
                // the caller to release the slot.
                step.freed.push_back(static_cast<std::uint32_t>(i));
                step.points += 10;
                // The total is raised before it is stored, so several pieces banked in one call
                // each carry their own running total. The points are a flat 10 per piece, whatever
                // its value.
                total += r.value;
                step.banked.push_back({static_cast<std::uint32_t>(i), r.value, total, r.value < 10 ? 2u : 14u});
            }
        }
    }
    return step;
}

}  // namespace vorel::runtime
