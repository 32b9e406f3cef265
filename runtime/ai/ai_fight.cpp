/*
 * Decides what a fighting character does in each update: pursue, attack, walk to a point or wind
 * up a strike. A table ties each state number to its decision and optional enter step, and
 * requestState is the usual way between states, since it also reports the change. Pursuit hands
 * over to attack, attack closes in through aiVorelTarget when the target is out of reach, and the
 * move decision follows that walk until it can attack again. Characters hold each other back
 * through the engaged table, read by aiAttackTicket, and the side cooldowns. The decisions also
 * draw from one shared random generator, so adding or reordering draws changes later delays.
 */
#include "runtime/ai/ai_fight.hpp"

#include "runtime/ai/ai_heading.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

namespace vorel::runtime {

namespace {

const float kTiny = std::bit_cast<float>(0x34000000u);  // 1.1920929e-7
// Stands for the distance when there is no valid target, so that tests for being beyond a range
// succeed.
constexpr float kFar = std::numeric_limits<float>::max();

void windUpEnter(AiConduct&, AiConductEntity& e) { e.weaponsDrawn |= 2; }
void windUpDecision(AiConduct& c, AiConductEntity& e, const AiRangeTest& rangeTest);
void attackDecision(AiConduct& c, AiConductEntity& e, const AiRangeTest& rangeTest);
void pursueDecision(AiConduct& c, AiConductEntity& e, const AiRangeTest& rangeTest);
void moveDecision(AiConduct& c, AiConductEntity& e, const AiRangeTest& rangeTest);

// States 4 and 5 share moveDecision, which tells them apart by the state it finds on entry.
constexpr std::array<AiFightStateRow, 5> kFightStates{{
    {2, pursueDecision, nullptr, "pursue"},
    {3, attackDecision, nullptr, "attack"},
    {4, moveDecision, nullptr, "move"},
    {5, moveDecision, nullptr, "vorel"},
    {31, windUpDecision, windUpEnter, "strike wind-up"},
}};

// Base 60 and spread 30 give 60 to 89. A spread of 0 counts as 1, which avoids a modulo by zero,
// and one number is drawn even when the result is fixed.
std::int32_t fireDelay(AiConduct& c, std::uint8_t base, std::uint8_t spread) {
    const std::uint32_t r = c.random.next();
    return static_cast<std::int32_t>(r % std::max<std::uint32_t>(spread, 1) + base);
}

std::int32_t redecideDelay(AiConduct& c) { return static_cast<std::int32_t>(10 + c.random.next() % 10); }

// Its fireDistance with the ranged fact and the ranged weapon drawn, else its melee distance.
float strikeDistance(const AiConductEntity& e) {
    return e.params.ranged && (e.weaponsDrawn & 1) ? e.params.fireDistance : e.params.meleeFireDistance;
}

void face(AiConductEntity& e, const AiConductEntity& target) {
    e.faceAngle = static_cast<std::int16_t>(aiHeading(e.position, target.position));
    e.faceRequested = 1;
}

// Bits add to those already pressed in this update, while the event carries only the new ones.
void press(AiConduct& c, AiConductEntity& e, std::uint16_t bits) {
    e.presses |= bits;
    AiConductEvent& ev = c.emit(14, e);
    ev.other = e.targetName;
    ev.press = bits;
}

// Asks for the weapon that suits the current distance, and only while its drawn bit is missing, so
// repeated calls stop pressing once the weapon is out. Unlike press, it queues no event.
void weaponSwitchPress(AiConductEntity& e, const AiConductEntity& target) {
    const AiConductParams& p = e.params;
    const std::uint8_t mode = aiWeaponMode(p.combatBehaviour, p.melee != 0, p.ranged != 0, p.meleeFireDistance,
                                           p.fireDistance, aiDistance(e.position, target.position));
    const bool ranged = e.weaponsDrawn & 1, melee = e.weaponsDrawn & 2, special = e.weaponsDrawn & 4;
    std::uint16_t bits = 0;
    switch (p.combatBehaviour) {
    case 0:
        if (mode == 1 && !ranged) bits = kAiDrawRanged;
        else if (mode == 2 && !melee) bits = kAiDrawMelee;
        else if (mode == 4 && !special) bits = kAiDrawSpecial;
        break;
    case 1:
        if (mode == 1 && !ranged) bits = kAiDrawRanged;
        break;
    case 2:
        if (mode == 2 && !melee) bits = kAiDrawMelee;
        break;
    case 4:
        if (!special) bits = kAiDrawSpecial;
        break;
    case 5:
        if (mode == 2 && !special) bits = kAiDrawMelee;
        break;
    default: break;
    }
    e.presses |= bits;
}

void sightOrIdle(AiConduct& c, AiConductEntity& e, const AiRangeTest& rangeTest) {
    if (AiConductEntity* t = c.findTarget(e, e.params.viewDistance, -1, rangeTest, false)) {
        c.sighted(e, *t, aiDistance(e.position, t->position), false);
    } else {
        c.requestIdle(e);
    }
}

void windUpDecision(AiConduct& c, AiConductEntity& e, const AiRangeTest&) {
    const AiConductEntity* t = c.targetOf(e);
    // attackDecision starts the wind-up within 3.0 but it holds up to 4.5, so a player stepping
    // back a little does not break it off.
    if (t && t->isPlayer && e.windUpReady && t->windUpReady && aiDistance(e.position, t->position) <= 4.5f) {
        face(e, *t);
        return;
    }
    c.requestIdle(e);
    // Set after requestIdle so that this delay stands whatever the idle request leaves in the
    // countdown.
    e.countdown = fireDelay(c, e.params.meleeFireDelayBase, e.params.meleeFireDelaySpread);
}

void attackDecision(AiConduct& c, AiConductEntity& e, const AiRangeTest& rangeTest) {
    const AiConductParams& p = e.params;
    const AiConductEntity* t = c.targetOf(e);
    if (e.countdown == 0 && t && p.windUp && (p.boss || aiAttackTicket(c, e)) && t->isPlayer && e.windUpReady &&
        t->windUpReady && aiDistance(e.position, t->position) <= 3.0f) {
        requestState(c, e, 31);
        return;
    }
    // n is whoever bears the target's name, even if no longer present; t is the target that
    // targetOf accepts. They are tested separately because t may be null while n is not.
    const AiConductEntity* n = c.find(e.targetName);
    if (!n) {
        if (t) weaponSwitchPress(e, *t);
        c.requestIdle(e);
        return;
    }
    if (n->arrestable) {
        c.requestIdle(e);
        return;
    }
    float d = kFar;
    if (t) {
        weaponSwitchPress(e, *t);
        d = aiDistance(e.position, t->position);
    }

    // The blocks below run in the order Engage, CloseIn, Retarget, and each may pass on only to a
    // later one. Moving a block would drop such a hand-over.
    enum class Step { Engage, CloseIn, Retarget, Finish };
    Step step = Step::Finish;
    bool accepted = false;
    const float m = strikeDistance(e);
    // A running countdown skips the checks on the target, so a delay of 60 ticks through 60
    // updates and the 61st may engage.
    if (e.countdown > 0) {
        --e.countdown;
    } else if (!n->present || n->params.badGuy == p.badGuy) {
        step = Step::Retarget;
    } else {
        // Value 0 lets anyone attack, 2 only a character that n itself is targeting, and 3 only a
        // player. Other values send the attacker to look for someone else.
        const std::uint8_t dontTarget = n->params.dontTarget;
        const bool engageable = dontTarget == 0 || (dontTarget == 2 && n->targetName == e.name) ||
                                (dontTarget == 3 && e.isPlayer);
        step = engageable ? Step::Engage : Step::Retarget;
    }

    if (step == Step::Engage) {
        step = Step::Finish;
        if (e.action != 163 && e.action != 164) {
            // Facing is requested before it is known whether an attack follows, so the old request
            // is kept to be put back when the character closes in or finds no fitting weapon.
            const std::int16_t keptAngle = e.faceAngle;
            const std::uint8_t keptRequest = e.faceRequested;
            const auto putBackFacing = [&] {
                e.faceAngle = keptAngle;
                e.faceRequested = keptRequest;
            };
            if (!p.dontFaceTarget) face(e, *n);
            const float toN = aiDistance(e.position, n->position);
            bool cooling = false;
            if (!p.boss) {
                // One cooldown per side spaces out the attacks of its non-boss members. The first
                // to find it at 0 claims it for 10 steps, even if it then has to close in; the
                // others press nothing meanwhile but still take the reach test below. Bosses
                // neither wait nor claim.
                std::uint16_t& cooldown = c.sideCooldowns[p.badGuy ? 1 : 0];
                if (cooldown != 0) cooling = true;
                else cooldown = 10;
            }
            bool toReach = true;
            if (!cooling) {
                switch (aiWeaponMode(p.combatBehaviour, p.melee != 0, p.ranged != 0, p.meleeFireDistance,
                                     p.fireDistance, toN)) {
                case 0:
                case 2:
                    // When the target is too far for the strike, this delay is replaced in the
                    // CloseIn block, but the random draw has still been spent.
                    e.countdown = fireDelay(c, p.meleeFireDelayBase, p.meleeFireDelaySpread);
                    if (toN > p.meleeFireDistance) {
                        putBackFacing();
                        step = Step::CloseIn;
                        toReach = false;
                    } else {
                        press(c, e, kAiPressMelee);
                    }
                    break;
                case 1:
                    e.countdown = fireDelay(c, p.rangedFireDelayBase, p.rangedFireDelaySpread);
                    press(c, e, kAiPressRanged);
                    break;
                case 4:
                    e.countdown = fireDelay(c, p.rangedFireDelayBase, p.rangedFireDelaySpread);
                    press(c, e, kAiPressSpecial);
                    break;
                default:
                    putBackFacing();
                    toReach = false;
                    break;
                }
            }
            if (toReach) {
                // Reach follows the weapon in hand, not the mode just chosen. With the default
                // distances and no ranged weapon drawn yet, a shot chosen at 10 exceeds the melee
                // reach of 2.2, so its press is withdrawn and the character closes in.
                const float reach = (e.weaponsDrawn & 1) ? p.fireDistance : p.meleeFireDistance;
                if (toN > reach) {
                    // The press events already queued stay: only this update's bits are withdrawn.
                    e.presses &= static_cast<std::uint16_t>(~(kAiPressMelee | kAiPressRanged | kAiPressSpecial));
                    putBackFacing();
                    step = Step::CloseIn;
                } else if ((e.presses & (kAiPressMelee | kAiPressRanged | kAiPressSpecial)) && !p.ignorePlayer &&
                           e.aggro == 0 && (d > m || p.boss)) {
                    if (AiConductEntity* t2 = c.findTarget(e, p.viewDistance, -1, rangeTest, false)) {
                        e.targetName = t2->name;
                    } else {
                        c.requestIdle(e);
                    }
                }
            }
        }
    }
    if (step == Step::CloseIn) {
        t = c.targetOf(e);
        // On success aiMoveTo has already entered state 4 with a countdown of 5. Both are replaced
        // here, so the events report state 4 and then 5.
        if (p.dontVorel != 1 && t && aiVorelTarget(c, e, *t, m, p.dontRun != 0, rangeTest)) {
            e.countdown = p.targetDelay;
            requestState(c, e, 5);
            step = Step::Finish;
        } else {
            e.countdown = redecideDelay(c);
            accepted = true;
            step = Step::Retarget;
        }
    }
    if (step == Step::Retarget) {
        AiConductEntity* t2 = c.findTarget(e, p.viewDistance, -1, rangeTest, false);
        // Finding the same target again normally means it cannot be attacked, so the character
        // gives up. After a failed approach the same target is accepted, because only the walk was
        // refused.
        if (!t2 || (t2->name == e.targetName && !accepted)) {
            if (p.millAbout) c.requestMillAbout(e);
            else c.requestIdle(e);
        } else {
            c.sighted(e, *t2, aiDistance(e.position, t2->position), false);
        }
    }
    // Finish.
    const AiConductEntity* n2 = c.find(e.targetName);
    // A boss or ticket holder sights the target again only when it is invisible to it; one without
    // a ticket does so on each pass through here.
    if (p.boss || aiAttackTicket(c, e)) {
        if (n2 && n2->invisible && !p.seesInvisible) c.sighted(e, *n2, aiDistance(e.position, n2->position), false);
    } else if (n2) {
        c.sighted(e, *n2, aiDistance(e.position, n2->position), false);
    } else {
        e.sleepState = 2;
    }
    aiKeepInBound(c, e, rangeTest);
    // The early returns skip this, so aggro runs down only on updates that get this far.
    if (e.aggro != 0) --e.aggro;
}

void pursueDecision(AiConduct& c, AiConductEntity& e, const AiRangeTest& rangeTest) {
    const AiConductParams& p = e.params;
    if (const AiConductEntity* n = c.find(e.targetName); n && n->arrestable) {
        c.requestIdle(e);
        return;
    }
    const AiConductEntity* t = c.targetOf(e);
    if (t) {
        weaponSwitchPress(e, *t);
    } else {
        // The name is overwritten even when the search fails, so a stale target is not left behind
        // by the release.
        t = c.findTarget(e, p.viewDistance, -1, rangeTest, false);
        e.targetName = t ? t->name : std::string();
        if (!t) {
            c.release(e);
            return;
        }
    }
    if (!c.sees(e, *t, -1, -1, rangeTest, nullptr, nullptr)) {
        if (p.millAbout) c.requestMillAbout(e);
        else c.requestIdle(e);
        return;
    }
    face(e, *t);
    if (e.action == 4) {
        // Marking the character as outside already keeps aiKeepInBound from queuing event 17 until
        // a later check finds it inside again.
        e.outsideBound = 1;
        return;
    }
    const float m = strikeDistance(e);
    const float d = aiDistance(e.position, t->position);

    enum class Step { Attack, Countdown, BoundCheck, Hold, End };
    Step step;
    bool outside = false;
    if (p.boss) {
        // Being within strike distance beats both the countdown and the ticket. Farther away the
        // countdown runs out first; then a ticket leads to the bound check, and lacking one means
        // holding back. Attack may thus begin beyond reach, and attackDecision then closes in.
        step = m > d ? Step::Attack : e.countdown != 0 ? Step::Countdown : Step::BoundCheck;
    } else {
        const bool ticket = aiAttackTicket(c, e);
        step = m > d ? Step::Attack : e.countdown != 0 ? Step::Countdown : ticket ? Step::BoundCheck : Step::Hold;
    }
    if (step == Step::BoundCheck) {
        if (!e.hasRangeBound || !rangeTest || rangeTest(e.rangeBoundIndex, t->position)) {
            step = Step::Attack;
        } else if (e.countdown != 0) {
            step = Step::Countdown;
        } else {
            step = Step::Hold;
            outside = true;
        }
    }
    if (step == Step::Hold) {
        c.random.next();  // drawn and not used; it still advances the generator
        if (p.dontVorel || e.countdown != 0) {
            step = Step::Countdown;
        } else {
            const float meleeDistance = p.meleeFireDistance;
            // f is the share of the way from the target back to the character. Without a ticket it
            // stops at three melee distances: with 2.2 and d = 10, f is 0.66 and the point lies
            // 6.6 from the target. If the target is outside the bound, f aims for half the strike
            // distance, here 1.1. A character without a ticket that is already within 6.6 gets no
            // point and stays put.
            std::optional<float> f;
            if (d <= 3 * meleeDistance) {
                if (outside) f = m / (2 * d);
            } else {
                f = outside ? m / (2 * d) : 3 * meleeDistance / d;
            }
            if (f) {
                const std::array<float, 3> point{t->position[0] + (e.position[0] - t->position[0]) * *f,
                                                 t->position[1] + (e.position[1] - t->position[1]) * *f,
                                                 t->position[2] + (e.position[2] - t->position[2]) * *f};
                aiMoveTo(c, e, point, false, p.dontRun != 0, rangeTest);
            }
            // Replaces the countdown that aiMoveTo set, and applies even when the walk was
            // refused, so the next try waits 10 to 19 updates.
            e.countdown = redecideDelay(c);
            step = Step::End;
        }
    }
    if (step == Step::Attack) {
        e.movePoint = e.position;
        e.targetName = t->name;
        requestState(c, e, 3);
    } else if (step == Step::Countdown) {
        // Never below 0: a non-pursuer holding at 0 must still re-target below.
        e.countdown = e.countdown > 0 ? e.countdown - 1 : 0;
    }
    // Only a character still pursuing chooses again, so an attack requested just above is left
    // alone. A countdown going from 1 to 0 in this update counts.
    if (step != Step::End && e.state == 2 && e.countdown == 0) {
        if (e.dormant) {
            c.requestIdle(e);
            e.countdown = redecideDelay(c);
        } else if (e.aggro == 0) {
            e.targetName.clear();
            AiConductEntity* t2 = c.findTarget(e, p.viewDistance, -1, rangeTest, false);
            if (!t2) {
                c.requestIdle(e);
                return;
            }
            e.targetName = t2->name;
        }
    }
    aiKeepInBound(c, e, rangeTest);
    if (e.aggro != 0) --e.aggro;
}

void moveDecision(AiConduct& c, AiConductEntity& e, const AiRangeTest& rangeTest) {
    const AiConductParams& p = e.params;
    // Kept because aiMoveTo writes 4 into e.state, while the rules below depend on the state this
    // update began with.
    const std::uint8_t entry = e.state;
    if (const AiConductEntity* current = c.targetOf(e)) weaponSwitchPress(e, *current);
    if (e.aggro != 0) --e.aggro;

    const AiConductEntity* t = nullptr;
    bool may = true;
    bool follow = false;
    if (entry == 5) {
        t = c.targetOf(e);
    } else {
        may = p.boss || aiAttackTicket(c, e);
        // These characters just walk to their point in state 4, without checking for a target on
        // the way; state 5 does check.
        if (p.ignorePlayer || !p.badGuy || e.forced) follow = true;
        else t = c.targetOf(e);
    }
    if (!follow && !t) {
        t = c.findTarget(e, p.viewDistance, -1, rangeTest, false);
        e.targetName = t ? t->name : std::string();
        if (!t) follow = true;
    }
    if (!follow) {
        if (may && !p.seesInvisible && t->invisible) {
            c.emit(15, e).other = e.targetName;
            return;
        }
        const float d = aiDistance(e.position, t->position);
        if (p.friendly && !e.engagedNow && d > p.viewDistance) {
            if (p.millAbout) c.requestMillAbout(e);
            else c.requestIdle(e);
            return;
        }
        const float m = strikeDistance(e);
        // In reach, a character allowed to attack does so, while one refused a ticket only reports
        // the sighting. State 5 skips the ticket test, as may stays true for it.
        if (d < m) {
            if (may) {
                e.movePoint = e.position;
                e.targetName = t->name;
                requestState(c, e, 3);
            } else {
                c.sighted(e, *t, d, false);
            }
            return;
        }
        // The walk is planned again only once the target is far from the goal. aiVorelTarget aims
        // 0.8 of the range short, so with m = 15 the goal starts 12 from the target and the limit
        // is 15; for short ranges the limit of 5 avoids constant replanning.
        if (aiDistance(t->position, e.movePoint) > std::max(5.0f, m)) {
            if (e.hasRangeBound && rangeTest && !rangeTest(e.rangeBoundIndex, t->position)) {
                c.requestIdle(e);
                return;
            }
            const bool ok = aiVorelTarget(c, e, *t, m, e.walk != 0, rangeTest);
            // A walk that starts leaves the state at 4, so the approach must be put back to 5 or
            // its arrival would not lead to an attack.
            if (entry == 5 && ok) requestState(c, e, 5);
        }
    }
    // Follow the walk.
    if (e.state != entry) return;
    const std::uint8_t outcome = aiFollowOutcome(c.followWalk ? c.followWalk(e) : 1);
    if (outcome == 0) {
        const AiConductEntity* n = c.find(e.targetName);
        if (n && entry == 5) {
            e.movePoint = e.position;
            e.targetName = n->name;
            requestState(c, e, 3);
        } else {
            c.emit(18, e);
            sightOrIdle(c, e, rangeTest);
        }
    } else if (outcome == 1) {
        // aiMoveTo allows 5 such updates before giving up, and attackDecision sets targetDelay
        // instead. A forced walk is then started again towards the same point; if that works the
        // countdown stays 0, so the next such outcome restarts it at once.
        if (e.countdown > 0) {
            --e.countdown;
        } else if (!(e.forced && c.startWalk && c.startWalk(e, e.movePoint))) {
            c.emit(8, e);
            sightOrIdle(c, e, rangeTest);
            e.countdown = redecideDelay(c);
        }
    }
    // A forced walk may lead outside the bound without being reported.
    if (!e.forced) aiKeepInBound(c, e, rangeTest);
}

}  // namespace

// Answers null for a state without a row, such as 16, which has a name but no decision here;
// callers must test for it.
const AiFightStateRow* aiFightState(std::uint8_t state) {
    for (const AiFightStateRow& row : kFightStates) {
        if (row.state == state) return &row;
    }
    return nullptr;
}

const char* aiFightStateName(std::uint8_t state) {
    if (const AiFightStateRow* row = aiFightState(state)) return row->name;
    return state == 16 ? "taunt" : "";
}

// States 2 and 4 do not count, so a character pursuing or walking to a holding point does not deny
// others a ticket.
bool aiAttackingState(std::uint8_t state) {
    return state == 3 || state == 5 || state == 28 || (state >= 31 && state <= 34);
}

// The state is set first, so the event and the enter step both see the new one. The event's fields
// are filled before enter runs, because a further emit could move the vector that ev points into.
void requestState(AiConduct& c, AiConductEntity& e, std::uint8_t state) {
    e.state = state;
    AiConductEvent& ev = c.emit(12, e);
    ev.other = e.targetName;
    ev.fightState = state;
    if (const AiFightStateRow* row = aiFightState(state); row && row->enter) row->enter(c, e);
}

void aiAttackTarget(AiConduct& c, AiConductEntity& e, const AiConductEntity& target) {
    e.movePoint = e.position;
    e.targetName = target.name;
    requestState(c, e, 3);
}

// A character in the slots that is attacking the same target with its melee weapon drawn refuses
// the ticket to others. A character with its ranged weapon drawn is also refused once two others
// are shooting at that target, so one other shooter is still fine. Bosses always pass, and without
// an engaged table there is nobody to refuse.
bool aiAttackTicket(const AiConduct& c, const AiConductEntity& e) {
    if (e.params.boss) return true;
    const AiConductEntity* t = c.targetOf(e);
    // The bad side's slots whatever e's side.
    static const std::array<std::string, 6> kNoSlots{};
    const std::array<std::string, 6>& slots = c.engaged ? c.engaged->primary : kNoSlots;
    for (const std::string& slot : slots) {
        const AiConductEntity* o = c.find(slot);
        if (!o || o == &e) continue;
        if (aiAttackingState(o->state) && t && c.targetOf(*o) == t && (o->weaponsDrawn & 2)) return false;
    }
    if (!(e.weaponsDrawn & 1)) return true;
    int rangedAttackers = 0;
    for (const std::string& slot : slots) {
        const AiConductEntity* o = c.find(slot);
        if (!o || o == &e) continue;
        if (aiAttackingState(o->state) && c.targetOf(*o) == t && (o->weaponsDrawn & 1) && ++rangedAttackers >= 2) {
            return false;
        }
    }
    return true;
}

// Answers 1 for ranged, 2 for melee, 4 for special and 3 for no fitting weapon. With melee 2.2,
// fire distance 15 and both facts, behaviour 0 gives 2 up to 3.3, 1 up to 15 and 3 beyond. Since
// 3.3 exceeds the real melee reach, attackDecision closes in from there.
std::uint8_t aiWeaponMode(std::uint8_t behaviour, bool melee, bool ranged, float meleeFireDistance, float fireDistance,
                          float distance) {
    if (behaviour == 3) return 3;
    const auto shoot = [&] { return distance > fireDistance ? std::uint8_t{3} : std::uint8_t{1}; };
    if (!melee) {
        if (behaviour == 4) return 4;
        if (ranged && (behaviour == 0 || behaviour == 1)) return shoot();
        return 3;
    }
    if (behaviour > 5) return 3;
    const float close = 1.5f * meleeFireDistance;
    if (behaviour == 0 || behaviour == 2 || behaviour == 5) {
        if (distance <= close) return 2;
        if (ranged && behaviour == 0) return shoot();
        return 3;
    }
    if (behaviour == 4) return 4;
    // Behaviour 1.
    if (ranged && distance > close) return shoot();
    return 3;
}

bool aiMoveTo(AiConduct& c, AiConductEntity& e, const std::array<float, 3>& point, bool forced, bool walk,
              const AiRangeTest& rangeTest) {
    // An enemy does not leave its bound; one already outside may move.
    if (e.hasRangeBound && rangeTest && !rangeTest(e.rangeBoundIndex, point) && rangeTest(e.rangeBoundIndex, e.position)) {
        return false;
    }
    // Walking needs a place in the fight: if engage does not grant one, the move is refused before
    // the state or walk flag changes.
    if (!e.engagedNow) {
        c.engage(e);
        if (!e.engagedNow) return false;
    }
    const std::uint8_t previous = e.state;
    // Set directly, without an event, so that startWalk sees the new state and walk flag. If the
    // walk is refused, the flag is restored and the previous state is entered again through
    // requestState, which queues its event and repeats its enter step. With no hook set, the walk
    // counts as started.
    e.state = 4;
    const std::uint8_t oldWalk = e.walk;
    e.walk = walk ? 1 : 0;
    if (c.startWalk && !c.startWalk(e, point)) {
        e.walk = oldWalk;
        c.emit(8, e);
        requestState(c, e, previous);
        return false;
    }
    e.movePoint = point;
    e.forced = forced ? 1 : 0;
    e.countdown = 5;
    c.emit(13, e).point = point;
    requestState(c, e, 4);
    return true;
}

bool aiVorelTarget(AiConduct& c, AiConductEntity& e, const AiConductEntity& target, float range, bool walk,
                   const AiRangeTest& rangeTest) {
    const std::array<float, 3> targetPosition = target.position;
    // False here means that no walk was needed, so callers cannot read it as a blocked path.
    if (aiDistance(e.position, targetPosition) <= 0.8f * range) return false;
    const std::array<float, 3> point = aiPointNear(targetPosition, e.position, 0.8f * range);
    const bool ok = aiMoveTo(c, e, point, false, walk, rangeTest);
    // Long ranges get a second try at the target's own position. With range 15 the first goal is
    // 12 away from it; with 2.2 a refusal is final.
    if (!ok && range > 3.0f) return aiMoveTo(c, e, targetPosition, false, walk, rangeTest);
    return ok;
}

std::array<float, 3> aiPointNear(const std::array<float, 3>& from, const std::array<float, 3>& toward, float distance) {
    const std::array<float, 3> v{toward[0] - from[0], toward[1] - from[1], toward[2] - from[2]};
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Points that coincide give no direction, so the offset goes along z instead of dividing by
    // zero.
    if (length <= kTiny) return {from[0], from[1], from[2] + distance};
    const float s = distance / length;
    return {from[0] + v[0] * s, from[1] + v[1] * s, from[2] + v[2] * s};
}

void aiKeepInBound(AiConduct& c, AiConductEntity& e, const AiRangeTest& rangeTest) {
    if (!e.hasRangeBound || !rangeTest || rangeTest(e.rangeBoundIndex, e.position)) {
        e.outsideBound = 0;
        return;
    }
    // outsideBound works as a latch: event 17 is queued once on leaving and not again until a
    // check finds the character inside.
    if (e.outsideBound) return;
    c.emit(17, e);
    e.outsideBound = 1;
}

void aiSideCooldownStep(std::array<std::uint16_t, 2>& cooldowns) {
    for (std::uint16_t& cooldown : cooldowns) {
        // Stopping at 0 matters because the counters are unsigned: one more step would wrap to
        // 65535 and hold that side back for as many steps.
        if (cooldown != 0) --cooldown;
    }
}

}  // namespace vorel::runtime
