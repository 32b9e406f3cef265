/*
 * Builds requests to drop studs and simulates the dropped items in a fixed pool. Object parameters
 * become a spawn source, which the object builders combine with a matrix and a value in
 * studSpawnRequest; the player builders fill a request directly. StudDropField::drop splits a
 * request's value into flying items, and update then moves, collects or expires them. A collected
 * item reaches the stud field's bank only after its flight to the counter. The field's random
 * generator must be set before drop is called.
 */
#include "runtime/props/stud_drops.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/props/prop_params.hpp"
#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace vorel::runtime {

namespace {

constexpr std::uint8_t kDropFree = 0;
constexpr std::uint8_t kDropResting = 1;
constexpr std::uint8_t kDropFlying = 2;
constexpr std::uint8_t kDropToCounter = 4;
constexpr std::uint8_t kDropSlowFall = 0x2;
constexpr std::uint8_t kDropAnywhere = 0x4;

float distance(const DebrisVector& a, const DebrisVector& b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A spawn point replaces the object's whole matrix, so it decides the axes used for the direction
// as well as the position.
const DebrisMatrix& dropMatrix(const StudSpawnSource& source, const DebrisMatrix& object) {
    return source.hasSpawnPoint ? source.spawnMatrix : object;
}

StudSpawnParameters parametersOf(const StudSpawnSource& source, const DebrisMatrix& matrix, std::uint32_t value,
                                 bool useObjectAxis, bool noSpecial) {
    StudSpawnParameters p;
    p.value = value;
    p.useObjectAxis = useObjectAxis;
    p.noSpecial = noSpecial;
    p.spread = source.spread;
    p.direction = source.direction;
    p.local = source.local;
    p.matrix = matrix;
    return p;
}

// Keeps a negative value from wrapping: -1 would become 4294967295 units, while 0 makes
// studSpawnRequest return nothing.
std::uint32_t atLeastZero(std::int64_t value) { return static_cast<std::uint32_t>(std::max<std::int64_t>(value, 0)); }

}  // namespace

std::optional<StudDropRequest> studSpawnRequest(const StudSpawnParameters& p) {
    if (p.value == 0) return std::nullopt;
    DebrisVector direction{};
    // With no direction set, the items follow the matrix's third column if the caller asks for it;
    // otherwise the direction stays zero.
    if (p.direction == 999) {
        if (p.useObjectAxis) direction = {p.matrix[8], p.matrix[9], p.matrix[10]};
    } else {
        direction = spawnDirection(p.direction, p.local, p.matrix);
    }
    StudDropRequest request;
    request.mode = p.noSpecial ? 0 : 1;
    request.value = p.value;
    request.position = {p.matrix[12], p.matrix[13], p.matrix[14]};
    request.direction = direction;
    request.spread = p.spread;
    request.slowFall = p.slowFall != 0;
    return request;
}

StudSpawnSource studSpawnSource(const assets::Level& level, const assets::LevelObject& object,
                                const assets::Level& classLevel) {
    StudSpawnSource source;
    if (const assets::LevelParam* cone = propParam(object, classLevel, "SpawnCone")) {
        source.spread = cone->type == assets::kParamFloat ? std::bit_cast<float>(cone->value)
                                                          : static_cast<float>(static_cast<std::int32_t>(cone->value));
    }
    source.direction = propInteger(propParam(object, classLevel, "SpawnDir")).value_or(source.direction);
    source.local = propInteger(propParam(object, classLevel, "SpawnLocal")).value_or(source.local);
    if (const assets::LevelParam* loc = propParam(object, classLevel, "SpawnLoc")) {
        const std::uint32_t hash = assets::objectReferenceHash(*loc);
        for (const assets::LevelObject& other : level.objects) {
            // A zero hash matches no object. The search ends at the first name that matches, even
            // if that object has no start placement, and the source then keeps hasSpawnPoint
            // false.
            if (hash == 0 || assets::nameHash(other.name) != hash) continue;
            if (const std::optional<assets::Placement> start = assets::objectStart(level, other.name)) {
                source.hasSpawnPoint = true;
                source.spawnMatrix = assets::placementMatrix(*start);
            }
            break;
        }
    }
    return source;
}

std::int32_t studValueParameter(const assets::LevelObject& object, const assets::Level& classLevel,
                                std::int32_t fallback) {
    const assets::LevelParam* p = propParam(object, classLevel, "StudValue");
    if (!p) return fallback;
    if (p->type == 5 || p->type == assets::kParamInteger) return static_cast<std::int32_t>(p->value);
    if (p->type == assets::kParamFloat) return saturatedInt32(std::bit_cast<float>(p->value));
    return fallback;
}

std::optional<StudDropRequest> wobbleHitStudRequest(const StudSpawnSource& source, const DebrisMatrix& matrix,
                                                    std::uint32_t value) {
    return studSpawnRequest(parametersOf(source, dropMatrix(source, matrix), value, true, true));
}

std::optional<StudDropRequest> builditStudRequest(const StudSpawnSource& source, const DebrisMatrix& matrix, float value) {
    // Uses the given matrix even when the source has a spawn point, unlike the other object
    // builders.
    return studSpawnRequest(parametersOf(source, matrix, atLeastZero(saturatedInt32(value)), true, false));
}

std::optional<StudDropRequest> genericStateStudRequest(const StudSpawnSource& source, const DebrisMatrix& matrix,
                                                       std::int32_t value) {
    return studSpawnRequest(parametersOf(source, dropMatrix(source, matrix), atLeastZero(value), true, false));
}

std::optional<StudDropRequest> studRewardRequest(const StudSpawnSource& source, const DebrisMatrix& matrix,
                                                 const StudRewardSite& site, std::int32_t value) {
    return studSpawnRequest(parametersOf(source, dropMatrix(source, matrix), atLeastZero(value), site.useObjectAxis, false));
}

std::optional<StudDropRequest> hitSequenceStudRequest(const StudSpawnSource& source, const DebrisMatrix& matrix,
                                                      const HitSequenceStudInput& in) {
    if (!in.enabled) return std::nullopt;
    // The last of stages 1..3 that has what is asked for (stage 0 otherwise), held to the
    // object's stage count and to the four stages there are.
    const auto lastStage = [&](auto has) {
        std::size_t stage = 0;
        for (std::size_t i = 1; i < 4; ++i) {
            if (has(in.stages[i])) stage = i;
        }
        // Capping can land on a stage that lacks what was asked for, which is why the callers
        // check again for 255 and 0. With thresholds 255, 3, 255, 5 the search finds stage 3, but
        // a stage count of 2 caps it to stage 2, whose 255 means no drop.
        return std::min<std::size_t>({stage, in.stageCount, 3});
    };
    const std::uint8_t threshold =
        in.stages[lastStage([](const HitSequenceStage& s) { return s.threshold != 255; })].threshold;
    // The hit count must lie in a window one wide: threshold 3 accepts 3.0 up to but not including
    // 4.0. The negated test also turns away NaN.
    if (threshold == 255 || !(threshold <= in.hits && in.hits < threshold + 1.0f) || in.state == 1) return std::nullopt;
    // Searched separately from the threshold, so the value may come from a different stage.
    const std::uint8_t value = in.stages[lastStage([](const HitSequenceStage& s) { return s.value != 0; })].value;
    if (value == 0) return std::nullopt;
    return studSpawnRequest(parametersOf(source, dropMatrix(source, matrix), value, in.a > 2 * in.b, true));
}

StudDropRequest playerHurtStudRequest(const DebrisVector& position) {
    StudDropRequest request;
    request.mode = 0;
    // Drop splits this into three items of 10 units.
    request.value = 30;
    request.position = position;
    return request;
}

// Takes at most 1100 from the total, in a form that drop can hand out in full within its ten
// items. A total of 990 starts at 99 units, digit sum 18, and steps down to 91, which makes nine
// tens and a one; 80 remain.
StudLoss playerDeathStudLoss(std::uint64_t total, const DebrisVector& position) {
    std::uint64_t units;
    if (total >= 1100) {
        units = 110;
    } else {
        // The most that can be dropped as at most ten items: digit sum at most 10.
        units = total / 10;
        const auto digitSum = [](std::uint64_t n) {
            std::uint64_t sum = 0;
            for (; n != 0; n /= 10) sum += n % 10;
            return sum;
        };
        while (digitSum(units) > 10) units -= units % 10 != 0 ? 1 : 10;
    }
    StudLoss loss;
    loss.units = static_cast<std::uint32_t>(units);
    // Cannot underflow, as units never exceeds total / 10. The part below 10 is kept: 57 loses 5
    // units and leaves 7.
    loss.remaining = total - 10 * units;
    if (units > 0) {
        StudDropRequest request;
        request.mode = 0;
        request.value = loss.units;
        request.position = position;
        loss.request = request;
    }
    return loss;
}

bool runsGenericStudStateMachine(std::int32_t objectKind) {
    return std::find(kGenericStudStateKinds.begin(), kGenericStudStateKinds.end(), objectKind) !=
           kGenericStudStateKinds.end();
}

bool genericStateChangeDropsStuds(std::uint16_t state) { return state == 2 || state == 3; }

std::optional<StudRewardSite> studRewardSite(std::int32_t objectKind) {
    for (const StudRewardSite& site : kStudRewardSites) {
        if (site.kind == objectKind) return site;
    }
    return std::nullopt;
}

// Uses 16 random bits, so the result runs from 0 up to but not including 1.
float StudDropField::unit() { return static_cast<float>(random->next() & 0xFFFF) / 65536.0f; }

std::uint8_t StudDropField::drop(const StudDropRequest& request, const DebrisLineQuery& wall, const DebrisLineQuery& ground) {
    std::uint8_t result = request.mode;
    // One draw in three makes the first item the special one.
    if (request.mode == 1) result = random->next() % 3 == 0 ? 2 : 0;

    std::vector<PickupSortKey> keys;
    keys.reserve(kDroppedStuds);
    for (const DroppedStud& s : studs) keys.push_back({s.state, s.kind, s.timer});
    // The order is settled before any slot is written. Each slot used below has all its fields
    // overwritten, so nothing of its former item survives.
    const std::vector<std::size_t> order = choosePickupRecords(keys, kDroppedStuds);
    const DebrisVector start{request.position[0], request.position[1] + 0.5f, request.position[2]};
    // The result is not used, but the draw advances the generator; removing it would shift the
    // random values that follow.
    random->next();
    const DebrisVector d = studDropDirection(request.direction, scale).value_or(DebrisVector{});
    DebrisPlaneRing& planes = ring ? *ring : ownRing_;
    const DebrisBurstRays rays = debrisBurstRays(start, d, false, scale, wall, ground, planes);
    // Comes after the draws and rays, so an empty request still advances the generator.
    if (request.value == 0) return result;

    std::uint32_t value = request.value;
    bool special = result == 2;
    // The special item takes one of the ten places but none of the value. Pieces go largest first:
    // 125 gives one item of 100, two of 10 and five of 1. Whatever is left after ten items is not
    // dropped: 99 gives nine tens and a one, and 8 units are lost.
    for (std::size_t i = 0; i < order.size() && i < 10 && (special || value > 0); ++i) {
        DroppedStud& s = studs[order[i]];
        s.state = kDropFlying;
        s.timer = 8.5f;
        s.flags = static_cast<std::uint8_t>((request.slowFall ? kDropSlowFall : 0) | (request.collectAnywhere ? kDropAnywhere : 0));
        s.countdown = static_cast<std::int16_t>(request.countdown);
        s.position = start;
        s.plane = rays.plane;
        if (request.useVelocity) {
            s.velocity = request.direction;
        } else {
            const float rx = unit();
            const float rz = unit();
            // The spread is centred on the direction: with spread 1 and no direction, each
            // horizontal part lies within 0.05 of zero before scaling. The direction's y is
            // ignored in favour of a fixed upward 0.5.
            s.velocity = {((rx - 0.5f) * request.spread + d[0]) * 0.1f, 0.5f, ((rz - 0.5f) * request.spread + d[2]) * 0.1f};
        }
        for (float& v : s.velocity) v *= scale;
        s.ground = debrisAheadGround(rays, s.velocity, scale, ground, rays.ground - 0.05f);
        if (special) {
            s.kind = kSpecialItem;
            special = false;
        } else if (value >= 100) {
            s.kind = 2;
            value -= 100;
        } else if (value < 10) {
            s.kind = 0;
            value -= 1;
        } else {
            s.kind = 1;
            value -= 10;
        }
        // Slowed only after the ground lookup above, which therefore uses the full velocity.
        if (request.slowFall) {
            s.velocity[0] *= 0.6f;
            s.velocity[1] *= 0.1f;
            s.velocity[2] *= 0.6f;
        }
    }
    return result;
}

StudDropStep StudDropField::update(float dt, const DebrisVector& point, const std::optional<DebrisVector>& target,
                                   StudField& field) {
    StudDropStep step;
    if (landingCooldown > 0) --landingCooldown;
    const DebrisPlaneRing& planes = ring ? *ring : ownRing_;
    for (DroppedStud& s : studs) {
        if (s.state == kDropToCounter) {
            s.timer -= dt;
            // Banking waits until the flight ends, so step.collected runs ahead of the bank by the
            // length of the flight.
            if (!(s.timer > 0)) {
                s.state = kDropFree;
                field.bank(s.kind);
            } else if (target) {
                // Dividing by the steps left at 30 updates a second gives an even approach: with
                // 0.5 left the item covers 1/15 of the remaining way, and with 1/30 left it covers
                // all of it.
                const float share = 1 / (s.timer * 30);
                for (int c = 0; c < 3; ++c) s.position[c] += ((*target)[c] - s.position[c]) * share;
            }
            continue;
        }
        if (s.state != kDropResting && s.state != kDropFlying) continue;
        // The special item skips the pickup test; here it only moves, lands and expires.
        if (s.kind < kSpecialItem) {
            const std::int16_t before = s.countdown;
            s.countdown = static_cast<std::int16_t>(before - 1);
            // Distance is measured only when the countdown runs out, so an item dropped with 30 is
            // first tested on its 30th update. A miss sets a new wait based on the distance.
            if (before <= 1) {
                const float d = distance(s.position, point);
                if (d < kPickupReach || (s.flags & kDropAnywhere)) {
                    s.state = kDropToCounter;
                    s.timer = 1;
                    step.sounds.push_back({kStudCollectSounds[s.kind], s.position, 1.0f, 0.7f});
                    ++step.collected;
                    continue;
                }
                s.countdown = static_cast<std::int16_t>(pickupWait(d));
            }
        }
        if (s.state == kDropFlying) {
            debrisMove(s.position, s.velocity, s.plane, planes);
            const bool landed = debrisFall(s.position, s.velocity, s.ground, (s.flags & kDropSlowFall) != 0, s.state, s.timer);
            // The cooldown is shared by the whole field, so a burst landing together plays one
            // sound, not one per item.
            if (landed && s.kind < kSpecialItem && landingCooldown == 0) {
                landingCooldown = 60;
                step.sounds.push_back({kStudLandingSound, s.position, 0.95f + 0.1f * unit(), 1.0f});
            }
        }
        s.timer -= dt;
        // An item that times out here frees its slot without being banked.
        if (!(s.timer > 0)) s.state = kDropFree;
    }
    return step;
}

bool StudDropField::drawn(std::size_t index) const {
    const DroppedStud& s = studs.at(index);
    if (s.state == kDropFlying || s.state == kDropToCounter) return true;
    if (s.state != kDropResting) return false;
    // A resting item blinks near its end, switching every four thirtieths of the timer's unit: 1.0
    // gives 30, which has bit 4 set and is drawn, while 0.9 gives about 27, which does not. Just
    // under 2.125 gives 63, still drawn, so the blinking starts without a jump.
    return s.timer >= 2.125f || (saturatedInt32(s.timer * 30) & 4) != 0;
}

}  // namespace vorel::runtime
