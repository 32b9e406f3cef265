/*
 * Decides how a hit changes the target's aggression, returning at the first check that settles the
 * matter, so the order of the checks is part of the rule.
 */
#include "runtime/player/aggro_on_hit.hpp"

namespace vorel::runtime {

AggroChange aggroOnHit(const AggroTarget& target, const AggroSender& sender) {
    AggroChange change;
    if (target.id == sender.id) return change;
    if (target.engaged == 0) {
        change.aggressive = target.state != 82 ? 1 : 0;
        return change;
    }
    if (target.fighting != 0) return change;
    if (target.hasLastAttacker != 0 && target.lastAttacker == sender.name) {
        if (sender.isPlayer != 0) {
            change.code = 90;
            change.react = 1;
        }
        return change;
    }
    if (target.ignoresAggro != 0) return change;
    float distance = target.distance;
    // An unknown distance becomes the largest float, so it is beyond any smaller aggroRange. A
    // known one counts as 0 for a sender that is not the player when othersAtZero is set.
    if (target.hasDistance == 0) {
        distance = 3.4028235e38f;
    } else if (target.othersAtZero != 0 && sender.isPlayer == 0) {
        distance = 0;
    }
    if (distance > target.aggroRange) {
        change.outOfRange = 1;
        change.code = 90;
        change.react = 1;
    }
    return change;
}

}  // namespace vorel::runtime
