/*
 * Decides which candidate an attack goes for and which fight move is played. markAttackNearList
 * sets the near flag that findAttackTarget insists on, so it has to run over the candidate list
 * before a search. The search drops candidates by box, near flag and filter, then keeps the one
 * with the lowest attackScore. attackLineClear is a separate test that the search does not call;
 * fightTargetPasses takes a line result as an argument instead. Ability sets are eight bytes of
 * bits, matched between the table's moves and the characters.
 */
#include "runtime/player/attack_targets.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/player/camera_sweep.hpp"
#include "runtime/props/wobbly_props.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

using Vec3 = std::array<float, 3>;

// Column order: m[12] to m[14] are the translation. The bottom row is ignored, so the matrix must
// be affine.
Vec3 transformPoint(const std::array<float, 16>& m, const Vec3& p) {
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

// A world point in the box frame of a rigid matrix.
Vec3 framePoint(const std::array<float, 16>& m, const Vec3& p) {
    // A rotation's inverse is its transpose, so removing the translation and projecting on the
    // three axis columns undoes transformPoint. With a scaled matrix the result would be off by
    // the square of the scale.
    const Vec3 r{p[0] - m[12], p[1] - m[13], p[2] - m[14]};
    return {r[0] * m[0] + r[1] * m[1] + r[2] * m[2], r[0] * m[4] + r[1] * m[5] + r[2] * m[6],
            r[0] * m[8] + r[1] * m[9] + r[2] * m[10]};
}

float length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Attackable for the near list and the line test: the box flag set, the two exclusion bits clear.
bool nearAttackable(const AttackCandidate& candidate) {
    // Stricter than attackCandidatePasses, which masks with 0x201: flags of 0x202 pass there but
    // fail here, so such a candidate is never marked near.
    return candidate.hasBox != 0 && (candidate.entity.attackFlags & 0x203) == 0x200;
}

}  // namespace

AttackBody attackBody(const std::array<float, 16>& matrix, const std::array<float, 3>& centre,
                      const std::array<float, 3>& halfExtents) {
    AttackBody body;
    body.matrix = matrix;
    body.centre = centre;
    body.halfExtents = halfExtents;
    // The distance from the box centre to a corner, for example 5 for half extents 3, 4, 0. It is
    // computed once, so changing halfExtents later leaves it stale.
    body.radius = length(halfExtents);
    return body;
}

std::array<float, 3> attackBodyCentre(const AttackBody& body) { return transformPoint(body.matrix, body.centre); }

// The flags stay 0, so the player is on the side without kHostileFlag. Being a companion lets it
// pass target mode 3 and the side test of kFilterCompanion.
AttackEntity playerAttackEntity() {
    AttackEntity entity;
    entity.kind = 27;
    entity.attackFlags = 0x200;
    entity.companion = 1;
    entity.state = 1;
    entity.grounded = 1;
    return entity;
}

bool hasAbility(const std::array<std::uint8_t, 8>& bits, unsigned n) {
    // Keeps n / 8 within the eight bytes. Ability 43, for instance, is bit 3 of byte 5.
    if (n > 63) return false;
    return (bits[n / 8] >> (n % 8) & 1u) != 0;
}

bool hasAnyAbility(const std::array<std::uint8_t, 8>& a, const std::array<std::uint8_t, 8>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] & b[i]) != 0) return true;
    }
    return false;
}

// Decides whether attackCandidatePasses applies the character rules or the prop rules, and whether
// a box can block attackLineClear.
bool isAttackCharacter(const AttackEntity& entity) {
    return entity.kind == 27 || entity.kind == 149 || entity.isCharacter != 0 ||
           (entity.flags & kCharacterLikeFlag) != 0;
}

bool targetModeAllows(const AttackEntity& target, const AttackEntity& attacker) {
    switch (target.targetMode) {
    case 0: return true;
    case 2: return target.targetSwitch != 0;
    case 3: return attacker.companion != 0;
    default: return false;
    }
}

bool attackCandidatePasses(const AttackEntity& target, const AttackEntity& attacker, std::uint32_t filter) {
    // This and the shield test come before the split into props and characters, so they bind both.
    if ((target.attackFlags & 0x201) != 0x200) return false;
    if ((filter & kFilterShielded) != 0 && target.shielded != 0) return false;
    if (!isAttackCharacter(target)) {
        // For props the kind alone decides: sides and target modes are characters' business.
        const std::uint8_t kind = target.kind;
        if (kind == 155 || kind == 214) return true;
        // Of this whole range only 85, 100 and 119 may be attacked; the others are refused here
        // without reaching the later tests.
        if (kind >= 85 && kind <= 119) return kind == 85 || kind == 100 || kind == 119;
        if (kind == 19) return target.kindSwitch != 0;
        return false;
    }
    // These states refuse under every filter, while state 19 below refuses only when the filter
    // asks for it.
    if (target.state == 11 || target.state == 82 || target.state == 323 || target.state == 324) return false;
    if (target.state == 19 && (filter & kFilterKnockedDown) != 0) return false;
    // The exclusive or leaves the bit clear when both or neither carry kHostileFlag.
    const bool sameSide = ((target.flags ^ attacker.flags) & kHostileFlag) == 0;
    if ((filter & kFilterCompanion) != 0) {
        if (attacker.companion == 0 && sameSide) return false;
    } else {
        // Filter 9 is 1 + 8 and refuses the attacker's own side. Filter 11 adds 2 and so refuses
        // both sides, which leaves only props, since they returned earlier.
        if (sameSide && (filter & kFilterOwnSide) != 0) return false;
        if (!sameSide && (filter & kFilterOtherSide) != 0) return false;
    }
    return targetModeAllows(target, attacker);
}

// The first matching test wins, so a shielded companion weighs 1, not 0.25. The weight multiplies
// the score: at the same angle a target of weight 0.25 at distance 4 ties with one of weight 1 at
// distance 1.
float attackWeight(const AttackEntity& entity) {
    if (entity.shielded != 0) return 1.0f;
    if ((entity.flags & kCharacterLikeFlag) != 0) return 0.3f;
    if (entity.companion != 0) return 0.25f;
    if (entity.kind == 100) return 0.4f;
    const bool character = entity.kind == 27 || entity.kind == 149 || entity.isCharacter != 0;
    const bool hostile = (entity.flags & kHostileFlag) != 0 && (entity.flags & kMarkFlag) == 0;
    // A hostile character in state 19 falls through to 1, so at distance 2 it scores the same as
    // an upright one at distance 5.
    if (character && hostile && entity.state != 19) return 0.4f;
    return 1.0f;
}

float attackSearchAngle(const AttackEntity& entity, float angle, bool allRound) {
    // Widens only the accepted cone. The angle still counts in attackScore, so a hostile in front
    // is preferred to one equally far behind.
    return (entity.flags & kHostileFlag) != 0 && allRound ? 180.0f : angle;
}

bool grabStateAllows(std::uint32_t state) {
    // Both ranges are inclusive and leave gaps: 304 to 307 and 310 to 312 can still be grabbed.
    if (state >= 290 && state <= 303) return false;
    return !(state == 308 || state == 309 || (state >= 313 && state <= 318) || state == 323 || state == 324);
}

bool fightRefused(const AttackCharacter& character) {
    // State 219 refuses only together with ability 43, the same pair that fightTargetPasses checks
    // on a target.
    return character.refuses != 0 || (character.state == 219 && hasAbility(character.abilities, 43));
}

std::vector<FightMove> fightMoves(const assets::Table& table) {
    std::vector<FightMove> moves;
    if (table.sheets.size() < 2) return moves;
    const assets::TableSheet& sheet = table.sheets[0];
    // A negative row count gives no moves. The cap of 8 matches the limit in chooseFightMove.
    const std::int32_t rows = std::clamp<std::int32_t>(sheet.rows, 0, 8);
    for (std::int32_t row = 0; row < rows; ++row) {
        const auto r = static_cast<std::uint64_t>(row);
        FightMove move;
        move.column1Value = assets::tableValue(sheet, r, 1).asFloat();
        move.column2Value = assets::tableValue(sheet, r, 2).asFloat();
        move.clip = static_cast<std::int32_t>(assets::tableValue(sheet, r, 3).raw);
        // Narrowed to a byte. A value from 64 to 255 is kept, but hasAbility is false for it, so
        // that move is never chosen.
        move.ability = static_cast<std::uint8_t>(assets::tableValue(sheet, r, 6).raw);
        moves.push_back(move);
    }
    return moves;
}

std::array<std::uint8_t, 8> fightMoveAbilities(const std::vector<FightMove>& moves) {
    std::array<std::uint8_t, 8> bits{};
    for (const FightMove& move : moves) {
        // The bound check keeps the index inside the eight bytes; a move with a larger ability
        // adds no bit.
        if (move.ability <= 63) bits[move.ability / 8] |= static_cast<std::uint8_t>(1u << (move.ability % 8));
    }
    return bits;
}

std::optional<std::size_t> chooseFightMove(int last, const std::array<std::uint8_t, 8>& abilities,
                                           const std::vector<FightMove>& moves, GameRandom& random) {
    std::vector<std::size_t> choices;
    const std::size_t limit = std::min<std::size_t>(moves.size(), 8);
    for (std::size_t i = 0; i < limit; ++i) {
        // A negative `last` equals no index, so it excludes nothing.
        if (static_cast<int>(i) != last && hasAbility(abilities, moves[i].ability)) choices.push_back(i);
    }
    // The generator is advanced only when there is a choice to make. The empty check also keeps
    // the modulus from being zero.
    if (!choices.empty()) return choices[random.next() % choices.size()];
    if (last >= 0 && static_cast<std::size_t>(last) < limit &&
        hasAbility(abilities, moves[static_cast<std::size_t>(last)].ability)) {
        return static_cast<std::size_t>(last);
    }
    return std::nullopt;
}

bool fightTargetPasses(const AttackEntity& target, const AttackEntity& attacker,
                       const std::array<std::uint8_t, 8>& abilities, bool lineClear) {
    if (!isAttackCharacter(target) || !targetModeAllows(target, attacker)) return false;
    if (target.noFight != 0) return false;
    if (target.state == 219 && hasAbility(target.abilities, 43)) return false;
    // Both must be on the ground, and a height difference of exactly 0.5 still passes.
    if (target.grounded == 0 || attacker.grounded == 0 || std::fabs(target.y - attacker.y) > 0.5f) return false;
    // isAttackCharacter accepts entities with kCharacterLikeFlag, so they have to be turned away
    // here.
    if ((target.flags & kCharacterLikeFlag) != 0 || target.busy != 0) return false;
    return hasAnyAbility(target.abilities, abilities) && lineClear;
}

// `dir` must have unit length, because its product with the unit vector to the target is used as a
// cosine.
float attackScore(float range, float halfAngle, float weight, const std::array<float, 3>& from, const float dir[3],
                  const std::array<float, 3>& to) {
    Vec3 v{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float d = length(v);
    // Coinciding points have no direction; dividing by a near-zero length is avoided by taking +z.
    if (d > 1.1920929e-7f) {
        v = {v[0] / d, v[1] / d, v[2] / d};
    } else {
        v = {0, 0, 1};
    }
    if (range < d) return kNoScore;
    // Height counts for three quarters, so aiming straight up at a target overhead gives 0.75,
    // about 41 degrees off. The clamp keeps rounding from pushing acos out of its domain.
    const float c = std::clamp(v[0] * dir[0] + 0.75f * v[1] * dir[1] + v[2] * dir[2], -1.0f, 1.0f);
    // At distance 4 and weight 1, a target straight ahead scores 0.25 * 4 * 2 = 2 and one at a
    // right angle 1.25 * 4 * 2 = 10.
    if (std::acos(c) <= halfAngle * 3.14159265f / 180.0f) return (1.25f - c) * d * 2.0f * weight;
    return kNoScore;
}

std::optional<std::size_t> findAttackTarget(const AttackSearch& search, const AttackEntity& attacker,
                                            const AttackBody& body, const float dir[3],
                                            const std::vector<AttackCandidate>& candidates) {
    const Vec3 p = attackBodyCentre(body);
    std::optional<std::size_t> best;
    // With the strict comparison below, a candidate scored kNoScore is never picked and a tie
    // keeps the earlier one.
    float bestScore = kNoScore;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const AttackCandidate& candidate = candidates[i];
        if (candidate.hasBox == 0 || candidate.near == 0) continue;
        if (search.charactersOnly != 0 && !isAttackCharacter(candidate.entity)) continue;
        if (!attackCandidatePasses(candidate.entity, attacker, search.filter)) continue;
        Vec3 q = attackBodyCentre(candidate.body);
        const AttackBody& other = candidate.body;
        // A target standing about level with the attacker is aimed at the attacker's own height.
        const float d = body.matrix[13] - other.matrix[13];
        // d compares feet, not centres. With half heights of 1 for the target and 0.6 for the
        // attacker, d between -1 and 0.4 counts as level, and the vertical part of the score
        // vanishes.
        if (-other.halfExtents[1] < d && d < other.halfExtents[1] - body.halfExtents[1]) q[1] = p[1];
        // A target wider than the attacker can be reached from further off: range 2 with half
        // widths 1.5 and 1 against 0.5 and 0.5 gives 2 + 1 + 0.5 = 3.5. A narrower one never
        // shortens the reach.
        const float reach = search.range + std::max(0.0f, other.halfExtents[0] - body.halfExtents[0]) +
                            std::max(0.0f, other.halfExtents[2] - body.halfExtents[2]);
        const float score = attackScore(reach, attackSearchAngle(candidate.entity, search.halfAngle, search.allRound != 0),
                                        attackWeight(candidate.entity), p, dir, q);
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

std::optional<std::size_t> findAttackTarget(float range, float halfAngle, const AttackBody& body, const float dir[3],
                                            const std::vector<AttackCandidate>& candidates) {
    AttackSearch search;
    search.range = range;
    search.halfAngle = halfAngle;
    search.filter = kFilterEnemies;
    search.allRound = 1;
    return findAttackTarget(search, playerAttackEntity(), body, dir, candidates);
}

bool attackLineClear(const CollisionWorld& world, const AttackBody& body,
                     const std::vector<AttackCandidate>& candidates, std::uint64_t index) {
    // An index outside the list names no target and counts as clear.
    if (index >= candidates.size()) return true;
    const Vec3 p = attackBodyCentre(body);
    const Vec3 q = attackBodyCentre(candidates[index].body);
    CameraResetProbe probe;
    probe.world = &world;
    probe.includeMask = 5;
    probe.excludeMask = 0x10;
    probe.valid = true;
    float blocking = kNoScore;
    const CameraProbeResult hit = probe.nearestHit(p, q);
    if (hit.hit) blocking = length({hit.point[0] - p[0], hit.point[1] - p[1], hit.point[2] - p[2]});
    const float span = length({q[0] - p[0], q[1] - p[1], q[2] - p[2]});
    float target = kNoScore;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const AttackCandidate& candidate = candidates[i];
        // Props neither block the line nor count as the target here; only attackable characters
        // with a box do.
        if (!isAttackCharacter(candidate.entity) || !nearAttackable(candidate)) continue;
        float t = 0;
        const auto& m = candidate.body.matrix;
        if (!segmentMeetsBox(framePoint(m, p), framePoint(m, q), candidate.body.centre, candidate.body.halfExtents, t)) {
            continue;
        }
        // t is a share of the segment, so this is the distance from p, comparable with that of the
        // collision hit.
        const float distance = t * span;
        if (i == index) {
            target = distance;
        } else {
            blocking = std::min(blocking, distance);
        }
    }
    // A tie counts as clear. If the segment misses the target's own box, or the target was skipped
    // above, `target` stays at kNoScore and anything found on the line blocks it.
    return blocking == kNoScore || !(blocking < target);
}

void markAttackNearList(std::vector<AttackCandidate>& candidates, const std::array<float, 3>& point) {
    // Cleared in a pass of its own, because the loop below can stop at 100 and would leave old
    // marks on the rest.
    for (AttackCandidate& candidate : candidates) candidate.near = 0;
    std::size_t marked = 0;
    for (AttackCandidate& candidate : candidates) {
        if (marked == 100) break;
        if (!nearAttackable(candidate)) continue;
        Vec3 low{kNoScore, kNoScore, kNoScore};
        Vec3 high{-kNoScore, -kNoScore, -kNoScore};
        for (int corner = 0; corner < 8; ++corner) {
            Vec3 local = candidate.body.centre;
            for (int axis = 0; axis < 3; ++axis) {
                // Each bit of `corner` picks the sign on one axis: corner 5, binary 101, is +x,
                // -y, +z.
                local[axis] += (corner >> axis & 1) != 0 ? candidate.body.halfExtents[axis] : -candidate.body.halfExtents[axis];
            }
            const Vec3 world = transformPoint(candidate.body.matrix, local);
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], world[axis]);
                high[axis] = std::max(high[axis], world[axis]);
            }
        }
        bool inside = true;
        for (int axis = 0; axis < 3; ++axis) {
            // The test uses the world-aligned bounds of the turned box, edges included: a span of
            // 10 to 12 accepts 5 to 17.
            if (point[axis] < low[axis] - 5 || point[axis] > high[axis] + 5) inside = false;
        }
        if (inside) {
            candidate.near = 1;
            ++marked;
        }
    }
}

CharacterBox characterEntityBox(const assets::Level& level, bool flag) {
    for (const assets::LevelBound& bound : level.bounds) {
        if (assets::lowerAscii(bound.name) != "collisionbound") continue;
        CharacterBox box;
        box.centre = bound.centre;
        box.halfExtents = bound.extent;
        box.flag = flag;
        return box;
    }
    // Without such a bound the flag is false too, whatever the caller passed.
    return {};
}

std::vector<AttackTargetObject> attackTargetObjects(const std::vector<assets::ObjectCollision>& collisions) {
    std::vector<AttackTargetObject> targets;
    for (const assets::ObjectCollision& collision : collisions) {
        // Skipping other classes means positions in the result do not match those in `collisions`;
        // the name is what ties them together.
        if (collision.className != kWobblyPropClass) continue;
        AttackTargetObject target;
        target.name = collision.name;
        target.collisionEnabled = collision.enabledByDefault;
        target.matrix = collision.matrix;
        target.centre = collision.centre;
        target.halfExtents = collision.halfExtent;
        target.radius = length(collision.halfExtent);
        targets.push_back(std::move(target));
    }
    return targets;
}

}  // namespace vorel::runtime
