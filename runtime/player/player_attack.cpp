/*
 * Runs the player's attack as a small state machine, one 30-per-second frame per update. update()
 * decides whether to start, chain or end; enter() picks a target and commits a clip; advance()
 * plays one frame of it. PlayerAttack carries the state between updates, with animSlot 0 as idle.
 * Moves, hits and fights are only reported in the AttackStep, while the headings in
 * LocomotionState are changed directly. The stored target is an index, so it means the same
 * candidate only while the caller's list keeps its order between updates.
 */
#include "runtime/player/player_attack.hpp"

#include "assets/sound_tables.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/player/vertical_motion.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

using Vec3 = std::array<float, 3>;

constexpr float kPushReach = 2.2f;

// Key times are fractions of the clip, scaled here to animation frames: with 31 frames, a key at
// 0.5 gives frame 15. Keys valued 0.5 or less are skipped, and only the first track with the id is
// read.
std::vector<float> keyFrames(const assets::Animation& animation, std::uint32_t track) {
    std::vector<float> frames;
    for (const assets::AnimTrack& t : animation.tracks) {
        if (t.id != track) continue;
        for (const assets::CurveKey& key : t.keys) {
            if (key.value > 0.5f) frames.push_back((static_cast<float>(animation.frames) - 1.0f) * key.time);
        }
        break;
    }
    return frames;
}

Vec3 candidatePoint(const AttackCandidate& candidate) {
    if (candidate.hasBox != 0) return attackBodyCentre(candidate.body);
    return {candidate.body.matrix[12], candidate.body.matrix[13], candidate.body.matrix[14]};
}

float distance(const Vec3& a, const Vec3& b) {
    const float dx = b[0] - a[0];
    const float dy = b[1] - a[1];
    const float dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

const std::vector<AttackCandidate>& candidatesOf(const AttackInput& input) {
    // Static, so that the returned reference outlives the call; a null list behaves as an empty
    // one.
    static const std::vector<AttackCandidate> none;
    return input.candidates != nullptr ? *input.candidates : none;
}

const PlayerAttackTables& tablesOf(const AttackInput& input) {
    static const PlayerAttackTables defaults;
    return input.tables != nullptr ? *input.tables : defaults;
}

void headingDirection(std::uint16_t heading, float dir[3]) {
    const float radians = headingRadians(static_cast<std::int16_t>(heading));
    dir[0] = gameSin(radians);
    dir[1] = 0;
    dir[2] = gameCos(radians);
}

}  // namespace

// Neighbouring steps share a bound that only the earlier one includes, so a key is reported by one
// step and not by two. At rate 0.5, n = 3 covers (1.0, 1.5] and n = 4 covers (1.5, 2.0]. n = 0 is
// refused first because n - 1 would wrap around.
bool AttackClip::passes(const std::vector<float>& frames, std::uint32_t n) const {
    if (n == 0) return false;
    const float low = static_cast<float>(n - 1) * rate;
    const float high = static_cast<float>(n) * rate;
    return std::any_of(frames.begin(), frames.end(), [&](float f) { return low < f && f <= high; });
}

const AttackClip* AttackClips::find(std::int32_t id) const {
    for (const AttackClip& clip : clips) {
        if (clip.id == id) return &clip;
    }
    return nullptr;
}

AttackClip makeAttackClip(int id, const assets::Animation& animation) {
    AttackClip clip;
    clip.id = id;
    const float fps = clipFramesPerSecond(animation);
    const float n = static_cast<float>(assets::animationLength(animation));
    // 20 animation frames at 15 per second become 40 steps with a rate of 0.5. The 0.001 keeps a
    // rounding error such as 40.0001 from adding a step, and the max keeps a negative value out of
    // the unsigned cast.
    clip.length = static_cast<std::uint32_t>(std::max(0.0f, std::ceil(n * 30.0f / fps - 0.001f)));
    clip.rate = fps / 30.0f;
    clip.hitFrames = keyFrames(animation, kHitTrack);
    clip.comboFrames = keyFrames(animation, kComboTrack);
    // One entry more than length, so the end of the last step can be indexed too. Without usable
    // root motion the zeros stay and the attack plays on the spot.
    clip.rootForward.assign(std::size_t{clip.length} + 1, 0.0f);
    const assets::RootMotion motion = assets::rootMotion(animation);
    if (motion.valid && !motion.offsets.empty()) {
        const std::size_t last = motion.offsets.size() - 1;
        for (std::size_t f = 0; f < clip.rootForward.size(); ++f) {
            const float at = static_cast<float>(f) * clip.rate;
            const auto below = static_cast<std::size_t>(at);
            // Holds the final offset from here on, which also keeps below + 1 inside the array for
            // the interpolation. Before that, step 3 at rate 0.5 reads 1.5, halfway between
            // offsets 1 and 2.
            if (below >= last) {
                clip.rootForward[f] = motion.offsets[last][2];
                continue;
            }
            const float t = at - static_cast<float>(below);
            clip.rootForward[f] = motion.offsets[below][2] + (motion.offsets[below + 1][2] - motion.offsets[below][2]) * t;
        }
    }
    return clip;
}

bool AttackTap::update(bool held) {
    if (held) {
        // Stops at 255 instead of wrapping to 0, or a very long press could be released as a tap.
        if (heldFrames < 255) ++heldFrames;
        return false;
    }
    const bool tap = heldFrames >= 1 && heldFrames <= 9;
    heldFrames = 0;
    return tap;
}

AttackBody playerAttackBody(float x, float y, float z, std::int16_t heading) {
    const float radians = headingRadians(heading);
    const float s = gameSin(radians);
    const float c = gameCos(radians);
    // Rotation about Y: the forward (Z) axis points along the heading.
    const std::array<float, 16> matrix{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, x, y, z, 1};
    AttackBody body = attackBody(matrix, {0.0f, 1.15f, 0.08f}, {0.6f, 0.85f, 0.52f});
    // Replaces the radius with the length of the half extents: sqrt(0.6² + 0.85² + 0.52²) is about
    // 1.1631.
    body.radius = 1.1631423f;
    return body;
}

// Tries a fight move or grab on a character close ahead first, then falls back to a punch. The
// punch is returned even without a target, so a tap can swing at nothing; only a forbidding state
// gives no choice.
std::optional<PlayerAttackChoice> choosePlayerAttack(const AttackBody& body, const AttackEntity& self,
                                                     const float dir[3], bool running,
                                                     const std::vector<AttackCandidate>& candidates,
                                                     const PlayerAttackTables& tables) {
    PlayerAttackChoice choice;
    AttackSearch first;
    first.range = 3.0f;
    first.halfAngle = 45.0f;
    first.filter = kFilterEnemies;
    first.allRound = 1;
    const std::optional<std::size_t> found = findAttackTarget(first, self, body, dir, candidates);
    if (found && isAttackCharacter(candidates[*found].entity)) {
        const AttackCandidate& candidate = candidates[*found];
        const bool lineClear = tables.lineClear ? tables.lineClear(body, candidates, *found) : true;
        const bool characterLike = (candidate.entity.flags & kCharacterLikeFlag) != 0;
        if (fightTargetPasses(candidate.entity, self, tables.abilities, lineClear) || characterLike) {
            // Ends the whole choice, not just this branch, so the tap does not turn into a punch
            // against that character.
            if (!grabStateAllows(candidate.entity.state)) return std::nullopt;
            const bool grab = hasAbility(candidate.entity.abilities, 50) || hasAbility(candidate.entity.abilities, 53) ||
                              characterLike;
            choice.kind = grab ? 2 : 1;
            choice.target = found;
            return choice;
        }
    }
    AttackSearch second;
    second.range = running ? 3.3f : 2.2f;
    second.halfAngle = 90.0f;
    second.filter = kFilterEnemies;
    second.allRound = 1;
    const std::optional<std::size_t> punch = findAttackTarget(second, self, body, dir, candidates);
    // A character found here is dropped as a target unless playerClass is 16, but the punch itself
    // still happens.
    if (punch && (!isAttackCharacter(candidates[*punch].entity) || tables.playerClass == 16)) choice.target = punch;
    choice.kind = 0;
    choice.lunge = running;
    // A running start close to its target becomes an ordinary combo punch: at 1.8 it punches, at
    // 2.9 it lunges.
    if (choice.target &&
        distance(attackBodyCentre(body), candidatePoint(candidates[*choice.target])) < kPushReach) {
        choice.lunge = false;
    }
    return choice;
}

// Passes when the boxes overlap in height, the target is near enough and it lies within the angle
// range of the attacker's forward axis. The angle ignores height and does not tell left from
// right.
bool attackHitTest(float range, float maxAngle, float minAngle, const AttackBody& attacker, const AttackBody& target) {
    const Vec3 a = attackBodyCentre(attacker);
    const Vec3 b = attackBodyCentre(target);
    const float aBottom = a[1] - attacker.halfExtents[1];
    const float aTop = a[1] + attacker.halfExtents[1];
    const float bBottom = b[1] - target.halfExtents[1];
    const float bTop = b[1] + target.halfExtents[1];
    // The boxes must overlap by more than 0.2: an attacker spanning 0 to 2 misses a target that
    // starts at 1.9, since 1.9 is not below 1.8.
    if (!(aBottom < bTop - 0.2f && bBottom < aTop - 0.2f)) return false;
    // The target's radius is taken off the centre distance, so 3.0 with a radius of 1.0 counts as
    // 2.0 and is within 2.2.
    if (!(distance(a, b) - target.radius < range)) return false;
    float toTarget[3] = {target.matrix[12] - attacker.matrix[12], 0.0f, target.matrix[14] - attacker.matrix[14]};
    normaliseVector(toTarget);
    float forward[3] = {attacker.matrix[8], 0.0f, attacker.matrix[10]};
    normaliseVector(forward);
    // Rounding can push the dot product just past 1, where acos would give NaN and both angle
    // comparisons would fail.
    const float c = std::clamp(toTarget[0] * forward[0] + toTarget[2] * forward[2], -1.0f, 1.0f);
    const float degrees = std::acos(c) * 180.0f / 3.14159265f;
    return degrees >= minAngle && degrees <= maxAngle;
}

std::optional<std::int16_t> attackTargetHeading(const AttackBody& body, const AttackCandidate& candidate) {
    const Vec3 to = candidatePoint(candidate);
    const float dx = to[0] - body.matrix[12];
    const float dz = to[2] - body.matrix[14];
    if (!(std::sqrt(dx * dx + dz * dz) > body.halfExtents[0])) return std::nullopt;
    return static_cast<std::int16_t>(radiansHeading(gameAtan2(dx, dz)));
}

// An idle attack that starts also plays its first frame in the same call. A refused start leaves
// the attack idle, though the step may still carry a grab.
AttackStep PlayerAttack::update(const AttackInput& input, LocomotionState& locomotion, const AttackClips& clips) {
    AttackStep step;
    if (animSlot == 0) {
        if (input.tapped == 0 || input.mayStart == 0) return step;
        const bool started = enter(input, locomotion, clips, input.runningStart != 0, step);
        lastTap = input.tapped;
        if (!started) return step;
    } else {
        // Tests the tap stored by the previous update. A tap in the update that opens the combo
        // chains in the next one, while a tap one update earlier has been overwritten by then.
        // Chaining is tried before the end of the clip, and if enter() refuses, the old clip goes
        // on playing.
        if (lastTap != 0 && comboOpen != 0) {
            enter(input, locomotion, clips, false, step);
        } else if (frame >= clip.length) {
            step.ended = 1;
            step.runOut = (clip.id == kLastComboClip || clip.id == kLungeClip) && input.intent.active != 0;
            animSlot = 0;
            combo = 0;
            hasTarget = 0;
            clip = AttackClip{};
        }
        lastTap = input.tapped;
        if (animSlot == 0) return step;
    }
    advance(input, locomotion, step);
    return step;
}

// Chooses first and commits last: each refusal returns before clip, frame, animSlot or combo
// change, so a failed chain does not disturb the playing clip. The target is the exception, as it
// is replaced or cleared at once.
bool PlayerAttack::enter(const AttackInput& input, LocomotionState& locomotion, const AttackClips& clips,
                         bool runningStart, AttackStep& step) {
    const std::vector<AttackCandidate>& candidates = candidatesOf(input);
    const PlayerAttackTables& tables = tablesOf(input);
    const AttackBody body = playerAttackBody(input.position[0], input.position[1], input.position[2],
                                             static_cast<std::int16_t>(locomotion.heading));
    float dir[3];
    // The search looks where the stick points, or along the current facing when the stick is idle.
    headingDirection(input.intent.active != 0 ? input.intent.heading : locomotion.heading, dir);

    const std::optional<PlayerAttackChoice> choice =
        choosePlayerAttack(body, input.self, dir, runningStart, candidates, tables);
    hasTarget = choice && choice->target ? 1 : 0;
    target = hasTarget != 0 ? *choice->target : 0;
    if (!choice) return false;

    // A grab is only reported; no clip starts here, so the result is false although hasFight is
    // set.
    if (choice->kind == 2) {
        step.fightTarget = target;
        step.fightKind = 2;
        step.fightMove = -1;
        step.hasFight = 1;
        hasTarget = 0;
        return false;
    }
    std::int32_t clipId = 0;
    std::optional<std::size_t> move;
    if (choice->kind == 1) {
        if (input.random != nullptr) {
            move = chooseFightMove(static_cast<int>(lastFightMove), input.abilities, tables.fightMoves, *input.random);
        }
        if (!move) {
            hasTarget = 0;
            return false;
        }
        clipId = tables.fightMoves[*move].clip;
    } else {
        // combo 0 to 3 selects clips 122 to 125.
        clipId = choice->lunge ? kLungeClip : kFirstComboClip + static_cast<std::int32_t>(combo);
    }
    const AttackClip* found = clips.find(clipId);
    if (found == nullptr || found->length == 0) {
        hasTarget = 0;
        return false;
    }
    if (move) {
        lastFightMove = static_cast<std::uint32_t>(*move);
        step.fightTarget = target;
        step.fightKind = 1;
        step.fightMove = static_cast<std::int32_t>(*move);
        step.hasFight = 1;
        kind = kAttackFightMove;
    } else if (choice->lunge) {
        kind = kAttackLunge;
    } else {
        kind = kAttackPunch;
        // Advanced only once the clip is known to exist. After step 3 it wraps to 0, so a chain
        // from clip 125 goes back to 122.
        combo = (combo + 1) % 4;
    }
    clip = *found;
    frame = 0;
    // The slot differs from the previous one at each start: 0 goes to A, A to B and B to A.
    animSlot = animSlot == kAttackSlotA ? kAttackSlotB : kAttackSlotA;
    comboOpen = 0;
    step.started = 1;

    if (hasTarget != 0) {
        const AttackCandidate& candidate = candidates[target];
        if (const auto heading = attackTargetHeading(body, candidate)) locomotion.targetHeading = *heading;
        // Only a combo punch gets this far, since choosePlayerAttack() has already turned a lunge
        // within the same distance into a punch.
        if (kind != kAttackFightMove && distance(attackBodyCentre(body), candidatePoint(candidate)) < kPushReach) {
            step.hits.push_back({target, kPushCode, 0, 1});
        }
    }
    return true;
}

// Works in a fixed order: turn, root move, hit test at the moved position, then the combo window.
// Frame n tests the keys of step n + 1, so the first frame already covers the keys just after 0.
void PlayerAttack::advance(const AttackInput& input, LocomotionState& locomotion, AttackStep& step) {
    const std::vector<AttackCandidate>& candidates = candidatesOf(input);
    const PlayerAttackTables& tables = tablesOf(input);
    const std::uint32_t n = frame;
    ++frame;

    // The stick overrides the heading that enter() aimed at the target, but only for combo
    // punches; lunges and fight moves keep their aim.
    if (kind == kAttackPunch && input.intent.active != 0) {
        locomotion.targetHeading = static_cast<std::int16_t>(input.intent.heading);
    }
    locomotion.heading = static_cast<std::uint16_t>(
        turnFacing(static_cast<std::int16_t>(locomotion.heading), locomotion.targetHeading));

    step.stepping = 1;
    step.animSlot = animSlot;
    step.clipId = static_cast<std::uint32_t>(clip.id);
    if (n >= 1 && !clip.rootForward.empty()) {
        const std::size_t last = clip.rootForward.size() - 1;
        // The offsets count from the start of the clip, so the difference of two neighbours is
        // this frame's share. The min holds the last offset if frame runs past the end, as it can
        // when a late chain is refused.
        const float d = clip.rootForward[std::min<std::size_t>(n, last)] - clip.rootForward[std::min<std::size_t>(n - 1, last)];
        // Moves along the target heading even while the facing is still turning towards it.
        const float radians = headingRadians(locomotion.targetHeading);
        step.moveX = d * gameSin(radians);
        step.moveZ = d * gameCos(radians);
    }

    if (clip.passes(clip.hitFrames, n + 1)) {
        const AttackBody body = playerAttackBody(input.position[0] + step.moveX, input.position[1],
                                                 input.position[2] + step.moveZ,
                                                 static_cast<std::int16_t>(locomotion.heading));
        // The target was picked when the clip began; by now the list may be shorter or the entity
        // may no longer qualify, so it is checked before being indexed.
        if (hasTarget != 0 &&
            (target >= candidates.size() || !attackCandidatePasses(candidates[target].entity, input.self, kFilterAnything))) {
            hasTarget = 0;
        }
        if (hasTarget == 0) {
            AttackSearch search;
            search.range = 2.2f;
            search.halfAngle = 90.0f;
            search.allRound = 1;
            // Without a target, a punch or lunge looks only for props unless playerClass is 16; a
            // fight move accepts anything.
            search.filter = kind == kAttackFightMove || tables.playerClass == 16 ? kFilterAnything : kFilterProps;
            float dir[3];
            headingDirection(locomotion.heading, dir);
            if (const auto found = findAttackTarget(search, input.self, body, dir, candidates)) {
                target = *found;
                hasTarget = 1;
            }
        }
        // A remembered target must still be in reach now, so one that moved away is missed.
        if (hasTarget != 0 && attackHitTest(2.2f, 90.0f, 0.0f, body, candidates[target].body)) {
            step.hits.push_back({target, 0, 1, kind == kAttackPunch || kind == kAttackLunge ? 1u : 0u});
        }
    }
    // Stays open until the next enter(), so a later tap in the same clip can still chain.
    if (clip.passes(clip.comboFrames, n + 1)) comboOpen = 1;
}

// Sound 0 means none and adds no call. Hits with kPushCode make no sound, as only code 0 does.
std::vector<SoundCall> AttackSounds::calls(const AttackStep& step, const std::array<float, 3>& position) const {
    std::vector<SoundCall> calls;
    const auto add = [&](std::uint16_t sound) {
        if (sound == 0) return;
        SoundCall call;
        call.sound = sound;
        call.position = position;
        calls.push_back(call);
    };
    if (step.started != 0) add(swingSound);
    for (const AttackHit& hit : step.hits) {
        if (hit.code == 0) add(hitSound);
    }
    return calls;
}

AttackSounds attackSoundsOf(const assets::Table& characters, const assets::Table& weapons, std::uint64_t row) {
    const std::array<std::uint16_t, 2> sounds =
        assets::weaponSounds(weapons, assets::characterMeleeWeapon(characters, row));
    // Filled in field order, hitSound then swingSound; swapping the fields in the struct would
    // swap the sounds.
    return {sounds[0], sounds[1]};
}

}  // namespace vorel::runtime
