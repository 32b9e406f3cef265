// Whether one conduct entity sees another, which opponent it turns to, and what a sighting
// does. Candidates are never all characters: only the engaged fighters and the player.

#include "runtime/ai/ai_conduct.hpp"
#include "runtime/ai/ai_fight.hpp"

#include <bit>
#include <cmath>
#include <limits>

namespace vorel::runtime {

namespace {

// Distances up to this count as zero, which keeps the divisions below away from a zero length.
const float kTiny = std::bit_cast<float>(0x34000000u);        // 1.1920929e-7
const float kSteepSine = std::bit_cast<float>(0x3F350480u);   // 0.70709991, a little under sin 45 degrees
constexpr float kFar = std::numeric_limits<float>::max();

}  // namespace

// Degrees to radians: 0.0055555557 is 1/180, so 45 gives about 0.785. The result is a half-angle,
// so that cone is 90 degrees wide in all.
float aiWatchAngle(float degrees) { return degrees * 3.1415927f * 0.0055555557f; }

// Compares the dot product of the facing and the direction to the point with the cosine of the
// half-angle; facing must have unit length for that to hold. The test is in three dimensions, so
// height counts too.
bool aiAngleTest(const std::array<float, 3>& from, const std::array<float, 3>& facing, const std::array<float, 3>& to,
                 float angle) {
    std::array<float, 3> d{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Coincident points have no direction, so +z stands in and the answer then depends on the
    // facing alone.
    if (length <= kTiny) d = {0, 0, 1};
    else d = {d[0] / length, d[1] / length, d[2] / length};
    return d[0] * facing[0] + d[1] * facing[1] + d[2] * facing[2] > std::cos(angle);
}

// The tests run from the cone through targeting rules and visibility to distance, and the range
// bound comes last. distanceOut is written only once the tests before the distance have passed, so
// callers must not read it after an early refusal.
bool AiConduct::sees(const AiConductEntity& viewer, const AiConductEntity& target, float range, float nearRange,
                     const AiRangeTest& rangeTest, float* distanceOut, const float* angle) const {
    if (angle) {
        if (!viewer.present || !target.present) return false;
        if (!aiAngleTest(viewer.position, viewer.facing, target.position, *angle)) return false;
    }
    // 0 and 4 allow each viewer, 2 only the entity this target itself targets, 3 only the player;
    // other values hide the target from all.
    switch (target.params.dontTarget) {
    case 0:
    case 4: break;
    case 2:
        if (target.targetName != viewer.name) return false;
        break;
    case 3:
        if (!viewer.isPlayer) return false;
        break;
    default: return false;
    }
    if (target.invisible && !viewer.params.seesInvisible) return false;
    if (!target.present) return false;
    // A negative range or near range falls back to the viewer's own parameters.
    if (range < 0) range = viewer.params.viewDistance;
    if (nearRange < 0) nearRange = viewer.params.meleeFireDistance;
    const float d = aiDistance(viewer.position, target.position);
    if (distanceOut) *distanceOut = d;
    if (d > range) return false;
    if (viewer.params.ranged && d <= nearRange) {
        // Within the near range a ranged viewer skips the range bound unless the target is too
        // steeply above. A target 3 higher at distance 5 gives 0.6 and is seen at once; 4 higher
        // gives 0.8 and must still pass the bound test.
        if (d <= kTiny || (target.position[1] - viewer.position[1]) / d <= kSteepSine) return true;
    }
    if (!viewer.hasRangeBound || !rangeTest) return true;
    return rangeTest(viewer.rangeBoundIndex, target.position);
}

// Caches the entities behind the twelve engaged names, primary slots first. The pointers lead into
// entities, so a moved or resized storage forces a new lookup just as a changed name does.
const std::array<AiConductEntity*, 12>& AiConduct::resolvedSlots() {
    bool same = slotStorage_ == entities.data() && slotCount_ == entities.size();
    for (std::size_t s = 0; s < 6 && same; ++s) {
        same = slotNames_[s] == engaged->primary[s] && slotNames_[6 + s] == engaged->secondary[s];
    }
    if (same) return slotEntities_;
    for (std::size_t s = 0; s < 6; ++s) {
        slotNames_[s] = engaged->primary[s];
        slotNames_[6 + s] = engaged->secondary[s];
    }
    for (std::size_t s = 0; s < 12; ++s) slotEntities_[s] = find(slotNames_[s]);
    slotStorage_ = entities.data();
    slotCount_ = entities.size();
    return slotEntities_;
}

// Picks in order: the named target under aggro, a visible player, the candidate e alone is counted
// on, the first visible one with no count, then the one with the lowest count. Null means nothing
// suitable is in sight.
AiConductEntity* AiConduct::findTarget(const AiConductEntity& e, float range, float nearRange,
                                       const AiRangeTest& rangeTest, bool watchAngle) {
    const float angle = aiWatchAngle(45);
    const float* cone = watchAngle ? &angle : nullptr;
    if (range < 0) range = e.params.viewDistance;
    if (nearRange < 0) nearRange = e.params.meleeFireDistance;
    // Under aggro an existing named target is returned with no sight or range test.
    if (e.aggro != 0) {
        if (AiConductEntity* named = find(e.targetName)) return named;
    }
    AiConductEntity* p = firstPlayer();
    const bool targetable = p && p->present && !e.params.ignorePlayer;
    engaged->playerName = targetable ? p->name : std::string();

    const std::array<AiConductEntity*, 12>& slots = resolvedSlots();
    std::array<AiConductEntity*, 7> good{};
    std::array<AiConductEntity*, 7> bad{};
    for (std::size_t s = 0; s < 6; ++s) {
        bad[s] = slots[s];
        good[s] = slots[6 + s];
    }
    // Only the good list has a seventh place, for the player; hence the 7 and 6 below swap with
    // the side.
    good[6] = targetable ? p : nullptr;
    const bool badSide = e.params.badGuy != 0;
    const std::array<AiConductEntity*, 7>& candidates = badSide ? good : bad;
    const std::array<AiConductEntity*, 7>& allies = badSide ? bad : good;
    const std::size_t candidateCount = badSide ? 7 : 6;
    const std::size_t allyCount = badSide ? 6 : 7;

    // How many allies already attack each attacking candidate's own target: the same target
    // entity, which for lookups by exact name means the same existing name.
    std::array<int, 7> count{};
    int total = 0;
    int mine = -1;
    std::array<std::int8_t, 7> targetExists{};  // 0 not asked, 1 exists, -1 none
    for (std::size_t a = 0; a < allyCount; ++a) {
        const AiConductEntity* ally = allies[a];
        if (!ally || ally == p || ally->targetName.empty()) continue;
        for (std::size_t j = 0; j < candidateCount; ++j) {
            const AiConductEntity* c = candidates[j];
            if (!c || !aiAttackingState(c->state) || c->targetName != ally->targetName) continue;
            if (targetExists[j] == 0) targetExists[j] = find(c->targetName) ? 1 : -1;
            if (targetExists[j] > 0) {
                ++count[j];
                ++total;
                // e is among its own allies when engaged, so this remembers a candidate whose
                // count includes e itself.
                if (ally == &e) mine = static_cast<int>(j);
            }
        }
    }

    // A visible player wins over the counts; an unseen one ends this search and the fighters are
    // tried.
    for (std::size_t j = candidateCount; j-- > 0;) {
        if (candidates[j] != p || !p) continue;
        if (p->present && sees(e, *p, range, nearRange, rangeTest, nullptr, cone)) return p;
        break;
    }
    // A count of 1 is e alone, so e stays with this candidate and gets null, not another one,
    // while it is out of sight.
    if (mine >= 0 && count[mine] <= 1) {
        AiConductEntity* c = candidates[mine];
        return sees(e, *c, range, nearRange, rangeTest, nullptr, cone) ? c : nullptr;
    }
    std::array<float, 7> dist{};
    for (std::size_t j = 0; j < candidateCount; ++j) {
        AiConductEntity* c = candidates[j];
        if (!c || !c->present) continue;
        float d = 0;
        dist[j] = sees(e, *c, range, nearRange, rangeTest, &d, cone) ? d : kFar;
        // Takes the first in slot order, not the nearest.
        if (count[j] == 0 && dist[j] <= range) return c;
    }
    if (total > 0 && candidateCount >= 2) {
        // Lowest counts come first. total drops with each rejected candidate, so the search ends
        // when none with a count is left: counts 1 and 2 give 3, then 2, then 0.
        for (int k = 1; k < static_cast<int>(candidateCount); ++k) {
            for (std::size_t j = 0; j < candidateCount; ++j) {
                if (count[j] != k) continue;
                AiConductEntity* c = candidates[j];
                // c cannot be null here, as only existing candidates were counted. A distance of 0
                // marks one that was skipped as absent.
                if (c->present && dist[j] > 0 && dist[j] <= range) return c;
                total -= count[j];
                if (total <= 0) return nullptr;
            }
        }
    }
    return nullptr;
}

// With spotted set, e takes the target outright; otherwise engage(e) runs first and e takes it
// only if engagedNow is set afterwards. The event goes out in both cases, with targetSet telling
// them apart.
void AiConduct::sighted(AiConductEntity& e, const AiConductEntity& seen, float distance, bool spotted) {
    if (e.action == 82) return;
    // Copied before engage(e) runs, so the later steps no longer depend on seen.
    const std::string seenName = seen.name;
    e.sleepState = 2;
    if (!spotted) engage(e);
    AiConductEvent ev;
    ev.kind = 2;
    ev.name = e.name;
    ev.other = seenName;
    ev.distance = distance;
    if (spotted || e.engagedNow) {
        e.state = 2;
        e.targetName = seenName;
        ev.targetSet = 1;
    }
    events.push_back(std::move(ev));
}

void AiConduct::watch(AiConductEntity& e, const AiRangeTest& rangeTest) {
    // patrolAlertOnLOS narrows the search to the 45-degree cone; without it facing does not
    // matter.
    AiConductEntity* t = findTarget(e, e.params.viewDistance, -1, rangeTest, e.params.patrolAlertOnLOS != 0);
    if (!t) return;
    // Must come before sighted(), which overwrites targetName: the event carries the previous
    // target.
    emit(11, e).other = e.targetName;
    sighted(e, *t, aiDistance(e.position, t->position), true);
}

}  // namespace vorel::runtime
