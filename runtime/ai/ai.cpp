/*
 * Carries out script natives and movement for named characters. run turns a native into a state
 * change on a character's record and, for moves, into an order or a jump; update then advances the
 * records that have a position, picking the stepping method from the state and from what the order
 * holds. Finished moves, moved names, unplaced names and refused routes collect in lists for the
 * caller. Patrol walks differ: startPatrolWalk sets up the order, but followPatrolWalk has to be
 * called to step it, because update passes over externally driven orders.
 */
#include "runtime/ai/ai.hpp"

#include "runtime/ai/ai_face_target.hpp"
#include "runtime/ai/ai_go_to_target.hpp"
#include "runtime/ai/ai_heading.hpp"
#include "runtime/ai/nav_follow.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

// This name is treated apart in two places: AiFaceTarget turns it at once when it isn't enabled,
// and a super jump ends outright for it instead of turning into a released fall.
const std::string kPlayer = "player1";

void appendOnce(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

float speedOf(const AiMoveOrder& order) { return order.run ? kAiRunSpeed : kAiWalkSpeed; }

// Moves x and z toward the point by at most `budget`; y is left alone.
void stepHorizontally(std::array<float, 3>& position, const std::array<float, 3>& point, float budget) {
    const float distance = horizontalDistance(position, point);
    if (!(distance > 0)) return;
    const float length = std::min(budget, distance);
    position[0] += (point[0] - position[0]) / distance * length;
    position[2] += (point[2] - position[2]) / distance * length;
}

}  // namespace

bool aiNativeIsSimplified(AiNativeKind) { return true; }

// Parabola through the start height at fraction 0 and the target height at fraction 1, with its
// top plan.apex above the start. Fractions above 1 stay on the same curve, which is what lets
// advanceReleasedFlight carry a jump on past its target's height.
float superJumpHeight(const AiSuperJump& jump, float fraction) {
    const float a = jump.plan.apex;
    const float b = jump.from[1];
    const float c = jump.target[1] - jump.from[1];
    // With no apex, or one lower than the target, the formula below could divide by zero or take
    // the root of a negative number, so the height runs in a straight line instead.
    if (!(a > 0) || a < c) return c * fraction + b;
    // d is the fraction at which the top is reached. With a = 4, b = 0 and c = 3, s is 0.5 and d
    // is 2/3: the height is 4 there and 4 - 9 * (1/3)^2 = 3 at the end.
    const float s = std::sqrt((a - c) / a);
    const float d = 1.0f / (1.0f + s);
    return b + a - (a / (d * d)) * (fraction - d) * (fraction - d);
}

const AiCharacter* AiCore::character(const std::string& name) const {
    const auto found = characters.find(name);
    return found == characters.end() ? nullptr : &found->second;
}

AiCharacter& AiCore::at(const std::string& name) { return characters[name]; }

bool AiCore::moving(const std::string& name) const {
    const AiCharacter* record = character(name);
    return record && record->order && !record->order->externallyDriven &&
           (record->state == kAiMove || record->state == kAiDirectMove);
}

bool AiCore::movedLastUpdate(const std::string& name) const {
    return std::find(moved.begin(), moved.end(), name) != moved.end();
}

// The core's own position wins over locateHook. out is written only on success, and a failed name
// is noted once in unlocated.
bool AiCore::locate(const std::string& name, std::array<float, 3>& out) {
    if (const AiCharacter* record = character(name); record && record->position) {
        out = *record->position;
        return true;
    }
    std::array<float, 3> place{};
    if (locateHook && locateHook(name, place.data())) {
        out = place;
        return true;
    }
    appendOnce(unlocated, name);
    return false;
}

void AiCore::setPosition(const std::string& name, const float* xyz) { at(name).position = {xyz[0], xyz[1], xyz[2]}; }

// Ends a released fall by dropping the jump and fixing the height; a jump still on its way to the
// target isn't cut short by this.
void AiCore::land(const std::string& name, float height) {
    AiCharacter& record = at(name);
    if (!record.jump || !record.jump->released || !record.position) return;
    record.jump.reset();
    (*record.position)[1] = height;
}

void AiCore::face(const std::string& name, const std::array<float, 3>& position, std::uint16_t heading) {
    AiCharacter& record = at(name);
    if (record.heading && *record.heading == heading) return;
    if (!record.position) record.position = position;
    record.heading = heading;
    appendOnce(moved, name);
}

void AiCore::startCombat(const std::string& name, const std::string& target) {
    AiCharacter& record = at(name);
    record.state = kAiCombat;
    record.combatTarget = target;
    record.order.reset();
}

void AiCore::requestIdle(AiCharacter& record) {
    record.state = kAiIdle;
    record.order.reset();
    record.combatTarget.clear();
}

void AiCore::requestMillAbout(AiCharacter& record) {
    if (record.millAbout.value_or(false)) record.state = kAiMillAbout;
}

// Sets the given state and decides what becomes of the order: state 14 keeps it, states 4 and 5
// keep it only when externally driven, and other states drop it.
void AiCore::startConductState(const std::string& name, AiState state) {
    AiCharacter& record = at(name);
    record.state = state;
    if (state == 14) return;
    const bool keepDriven = state == 4 || state == 5;
    if (keepDriven && record.order && record.order->externallyDriven) return;
    record.order.reset();
}

void AiCore::settle(AiCharacter& record) {
    if (record.millAbout.value_or(false)) {
        record.state = kAiMillAbout;
        return;
    }
    requestIdle(record);
}

// names[0] is the character acted on and names[1] the other party, where there is one. The
// subject's record is created even if the native then gives up.
void AiCore::run(AiNativeKind kind, const std::vector<std::string>& names, const std::vector<float>& values) {
    if (names.empty()) return;
    const std::string& name = names[0];
    AiCharacter& record = at(name);
    const float a = values.empty() ? 0.0f : values[0];
    if (aiNativeObjects(kind) >= 2 && names.size() < 2) return;
    std::array<float, 3> place{};
    std::array<float, 3> target{};
    switch (kind) {
    case AiNativeKind::AiEnable:
        // Enabling and disabling both end in kAiNoState with no order through the fallthrough; the
        // flag and the anchor are what this case adds.
        record.enabled = a != 0;
        if (locate(name, place)) record.anchor = place;
        [[fallthrough]];
    case AiNativeKind::AiNoState:
        record.state = kAiNoState;
        record.order.reset();
        return;
    case AiNativeKind::AiActive: settle(record); return;
    case AiNativeKind::AiMillAbout:
        record.millAbout = a > 0;
        settle(record);
        return;
    case AiNativeKind::AiResetState:
        requestIdle(record);
        ++record.resetCount;
        return;
    case AiNativeKind::AiIgnorePlayer: record.ignorePlayer = a != 0; return;
    case AiNativeKind::CharacterInvulnerable: {
        // Truncated toward zero through a wide integer, so NaN or huge arguments stay defined.
        const double whole = std::isnan(a) ? 0.0 : std::trunc(std::clamp(double{a}, -1e18, 1e18));
        // The lowest bit decides: 1.9 truncates to 1 and sets the flag, while 2 clears it.
        record.invulnerable = (static_cast<long long>(whole) & 1) != 0;
        return;
    }
    case AiNativeKind::AiCantAttack: record.canAttack = a == 0; return;
    case AiNativeKind::AiRunAway:
        record.runAway = true;
        record.state = kAiRunAway;
        record.order.reset();
        return;
    case AiNativeKind::AiStalkPlayer:
        record.stalkDistance = a;
        record.state = kAiStalkPlayer;
        record.order.reset();
        return;
    case AiNativeKind::AiPursuit:
        record.pursuit = std::make_pair(names[1], a != 0);
        record.state = a != 0 ? kAiPursuitOn : kAiPursuitOff;
        return;
    case AiNativeKind::AiMove:
    case AiNativeKind::AiMoveNoAvoid:
        if (!locate(names[1], target)) return;
        startMove(name, {target}, a != 0, kind == AiNativeKind::AiMoveNoAvoid, false);
        return;
    case AiNativeKind::AiFaceTarget:
        if (!locate(names[1], target)) return;
        if (!record.enabled.value_or(false) && name == kPlayer) {
            if (locate(kPlayer, place)) record.heading = aiHeading(place, target);
            return;
        }
        record.state = kAiFaceTarget;
        record.faceTarget = names[1];
        if (locate(name, place)) {
            record.anchor = place;
            // update skips records without a position, so facing wouldn't run for a character
            // known through locateHook alone.
            if (!record.position) record.position = place;
        }
        return;
    case AiNativeKind::AiSuperJump: {
        if (!locate(names[1], target)) return;
        if (!record.position) {
            if (!locate(name, place)) return;
            record.position = place;
        }
        const std::array<float, 3> start = *record.position;
        AiSuperJump jump;
        jump.target = target;
        jump.height = a;
        jump.plan = planSuperJump(start, target, kAiSuperJumpFrames, a);
        jump.from = start;
        jump.distance = horizontalDistance(start, target);
        record.heading = jump.plan.heading;
        record.order.reset();
        record.jump = jump;
        record.state = kAiSuperJump;
        return;
    }
    case AiNativeKind::AiFollowSimplePath: {
        if (!simplePathHook) return;
        SimplePathFollow follow;
        if (!simplePathHook(names[1], follow) || follow.points.empty()) return;
        const double count = static_cast<double>(follow.points.size());
        double index = 0;
        if (!values.empty() && !std::isnan(values[0])) {
            // The argument is cut to a whole number, and negative ones get the last index added.
            // With 5 points, 2.7 gives 2, -1 gives 3 and 99 is clamped to 4; a missing or NaN
            // argument leaves 0.
            index = std::trunc(double{values[0]});
            if (values[0] < 0) index += count - 1;
        }
        follow.index = static_cast<std::uint16_t>(std::clamp(index, 0.0, std::min(count - 1, 65535.0)));
        follow.reverse = values.size() > 1 && values[1] != 0;
        const bool runs = values.size() > 2 && values[2] != 0;
        startSimplePath(name, std::move(follow), runs);
        return;
    }
    }
}

void AiCore::update(float dt) {
    moved.clear();
    clock += dt;
    if (navWorlds) {
        for (NavWorld& world : *navWorlds) world.clock = clock;
    }
    for (auto& [name, record] : characters) {
        if (!record.position) continue;
        if (updateFilter && !updateFilter(name)) continue;
        if (record.state != kAiSuperJump) {
            // A jump that outlives its state, after arrival above the target or because another
            // state was set in mid-air, goes on along its arc here. The record can still face or
            // move in the same update, so its name may be listed twice in moved.
            if (record.jump && advanceReleasedFlight(record, dt)) moved.push_back(name);
            if (record.state == kAiFaceTarget) {
                advanceFaceTarget(name, record);
                continue;
            }
        } else if (record.jump) {
            moved.push_back(name);
            advanceSuperJump(name, record, dt);
            continue;
        }
        if (record.order && !record.order->externallyDriven &&
            (record.state == kAiMove || record.state == kAiDirectMove)) {
            moved.push_back(name);
            if (record.order->simplePath) {
                advanceSimplePath(name, record, dt);
            } else if (record.order->navPath) {
                advanceNavMove(name, record, dt);
            } else {
                advanceStraightMove(name, record, dt);
            }
        }
    }
}

std::vector<AiMoveEnd> AiCore::takeMovesEnded() {
    std::vector<AiMoveEnd> ended;
    ended.swap(movesEnded);
    return ended;
}

// Resetting the order destroys it, so callers holding a reference to it, or to its points or
// simple path, must not use it after this call.
void AiCore::endMove(const std::string& name, AiCharacter& record) {
    record.order.reset();
    record.state = kAiIdle;
    movesEnded.push_back({name});
}

void AiCore::markMoved(const std::string& name) { moved.push_back(name); }

// Replaces the current order. A plain order with a single point is routed when nav worlds exist;
// direct orders and those with several points go in straight lines.
void AiCore::startMove(const std::string& name, std::vector<std::array<float, 3>> points, bool run, bool noAvoid,
                       bool direct) {
    AiCharacter& record = at(name);
    std::array<float, 3> place{};
    if (!record.position && locate(name, place)) record.position = place;
    AiMoveOrder order;
    order.points = std::move(points);
    order.run = run;
    order.noAvoid = noAvoid;
    order.direct = direct;
    record.order = std::move(order);
    if (direct) {
        record.state = kAiDirectMove;
        return;
    }
    record.state = kAiMove;
    if (navWorlds && record.position && record.order->points.size() == 1) {
        const std::array<float, 3> to = record.order->points.front();
        // A refused route cancels the order. This isn't reported in movesEnded; the name appears
        // in denied.
        if (!startNavMove(name, record, *record.position, to, noAvoid)) {
            record.order.reset();
            record.state = kAiIdle;
        }
    }
}

void AiCore::startSimplePath(const std::string& name, SimplePathFollow follow, bool run) {
    AiCharacter& record = at(name);
    std::array<float, 3> place{};
    if (!record.position && locate(name, place)) record.position = place;
    AiMoveOrder order;
    order.run = run;
    order.direct = true;
    order.simplePath = std::move(follow);
    record.order = std::move(order);
    record.state = kAiDirectMove;
}

// Tries the nav worlds in order and lets the first one that holds the start or the goal decide.
// false means that world refused the route; true without a navPath means the straight walk
// remains, as when no world knows either end.
bool AiCore::startNavMove(const std::string& name, AiCharacter& record, const std::array<float, 3>& from,
                          const std::array<float, 3>& to, bool noAvoid) {
    if (!navWorlds) return true;
    for (std::size_t i = 0; i < navWorlds->size(); ++i) {
        auto path = std::make_shared<NavPathRecord>();
        path->passageAbilities = 1;
        path->routeAbilities = 1;
        path->noAvoid = noAvoid;
        path->dropTolerance = 0.85f;
        const int result = navFindPath((*navWorlds)[i], *path, from.data(), to.data());
        if (path->startGrid == kNavNone && path->goalGrid == kNavNone) continue;
        if (result == 1) {
            appendOnce(denied, name);
            return false;
        }
        if ((result == 0 || result == 3) && record.order) {
            record.order->navPath = std::move(path);
            record.order->navWorld = i;
        }
        return true;
    }
    return true;
}

// Unlike startMove, a refused route keeps the order and marks it navDenied, so followPatrolWalk
// answers 1 until a new order replaces it.
bool AiCore::startPatrolWalk(const std::string& name, const std::array<float, 3>& from,
                             const std::array<float, 3>& to, bool walk, AiState state) {
    AiCharacter& record = at(name);
    record.position = from;
    AiMoveOrder order;
    order.points = {to};
    order.run = !walk;
    order.externallyDriven = true;
    record.order = std::move(order);
    record.state = state;
    if (!navWorlds) return true;
    const bool started = startNavMove(name, record, from, to, false);
    if (!started) record.order->navDenied = true;
    return started;
}

// Steps one patrol walk and returns a status code: 0 on arrival, 4 while walking to a bare point,
// 1 when there is no usable order, position or world; with a route it is navFollow's own code.
// walk may change between calls, since the speed is set anew here.
int AiCore::followPatrolWalk(const std::string& name, bool walk, float dt) {
    AiCharacter& record = at(name);
    if (!record.order || !record.position || record.order->navDenied) return 1;
    AiMoveOrder& order = *record.order;
    order.run = !walk;
    if (order.navPath) {
        if (!navWorlds || order.navWorld >= navWorlds->size()) return 1;
        const NavFollowStep step =
            navFollow((*navWorlds)[order.navWorld], *order.navPath, record.position->data(), false);
        if (step.status == 4 || step.status == 5) {
            markMoved(name);
            stepTowards(record, order, step.target, dt);
        }
        return step.status;
    }
    // A walk without points (a simple path order) has nowhere to go: as without an order.
    if (order.points.empty()) return 1;
    if (horizontalDistance(*record.position, order.points.front()) == 0) return 0;
    markMoved(name);
    stepTowards(record, order, order.points.front(), dt);
    return 4;
}

void AiCore::stepTowards(AiCharacter& record, AiMoveOrder& order, const std::array<float, 3>& target, float dt) {
    std::array<float, 3>& position = *record.position;
    record.heading = aiHeading(position, target);
    if (order.navPath) {
        // The first step on a route fixes how far the character stands above the target's height,
        // and that gap is kept: at height 1.0 with a target at 0.2 it is 0.8, so a later target at
        // 0.5 puts it at 1.3.
        if (!order.heightOffset) order.heightOffset = position[1] - target[1];
        position[1] = target[1] + *order.heightOffset;
    }
    stepHorizontally(position, target, speedOf(order) * dt);
}

// Spends one update's travel over as many points as it reaches. Walking with dt = 1 gives 3.3:
// points 2 and 4 ahead on a line use up 2, and the remaining 1.3 carry the character towards the
// second.
void AiCore::advanceStraightMove(const std::string& name, AiCharacter& record, float dt) {
    AiMoveOrder& order = *record.order;
    std::array<float, 3>& position = *record.position;
    float budget = speedOf(order) * dt;
    while (budget > 0 && !order.points.empty()) {
        const std::array<float, 3> point = order.points.front();
        record.heading = aiHeading(position, point);
        const float distance = horizontalDistance(position, point);
        if (budget >= distance) {
            position = point;
            order.points.erase(order.points.begin());
            budget -= distance;
        } else {
            stepHorizontally(position, point, budget);
            return;
        }
    }
    if (order.points.empty()) endMove(name, record);
}

void AiCore::advanceSimplePath(const std::string& name, AiCharacter& record, float dt) {
    AiMoveOrder& order = *record.order;
    SimplePathFollow& follow = *order.simplePath;
    const std::uint16_t before = follow.index;
    std::uint16_t heading = 0;
    const int result = stepSimplePath(follow, *record.position, heading);
    if (before < follow.points.size()) record.heading = heading;
    if (result == 2) {
        endMove(name, record);
    } else if (result == 0) {
        stepHorizontally(*record.position, follow.points[follow.index], speedOf(order) * dt);
    }
}

// Follows the route for one update. Dropping navPath doesn't end the move: the goal is still in
// points, so the next update walks straight there. Status 3 keeps the route but makes no step.
void AiCore::advanceNavMove(const std::string& name, AiCharacter& record, float dt) {
    AiMoveOrder& order = *record.order;
    if (!navWorlds || order.navWorld >= navWorlds->size()) {
        order.navPath.reset();
        return;
    }
    const NavFollowStep step = navFollow((*navWorlds)[order.navWorld], *order.navPath, record.position->data(), false);
    if (step.status == 0) {
        endMove(name, record);
    } else if (step.status == 4 || step.status == 5) {
        stepTowards(record, order, step.target, dt);
    } else if (step.status != 3) {
        order.navPath.reset();
    }
}

// The target is located anew at each call, so one that moves is followed. Without a found target
// stepFaceTarget gets null; a missing anchor falls back to the current position and a missing
// heading to 0.
void AiCore::advanceFaceTarget(const std::string&, AiCharacter& record) {
    std::array<float, 3> target{};
    const bool found = !record.faceTarget.empty() && locate(record.faceTarget, target);
    const std::array<float, 3> anchor = record.anchor.value_or(*record.position);
    const FaceTargetStep step = stepFaceTarget(*record.position, anchor, found ? &target : nullptr,
                                               record.heading.value_or(0));
    record.position = step.position;
    if (step.headingSet) record.heading = step.heading;
}

// Adds up the ground covered and takes its share of the full distance as the fraction that gives
// the height.
void AiCore::advanceSuperJump(const std::string& name, AiCharacter& record, float dt) {
    AiSuperJump& jump = *record.jump;
    std::array<float, 3>& position = *record.position;
    GoToTarget goal;
    goal.target = jump.target;
    goal.radius = kAiJumpArrival;
    std::uint16_t heading = 0;
    if (stepGoToTarget(goal, position, heading) == 0) {
        record.heading = heading;
        auto [dx, dz] = stepSuperJumpHorizontal(jump.plan, heading, dt);
        const float length = std::sqrt(dx * dx + dz * dz);
        const float left = horizontalDistance(position, jump.target);
        // Overshoot is scaled back: a step of 0.5 with 0.3 left is multiplied by 0.6.
        if (length > left && length != 0) {
            dx *= left / length;
            dz *= left / length;
        }
        position[0] += dx;
        position[2] += dz;
        jump.travelled += std::min(length, left);
        const float fraction = jump.distance > 0 ? std::min(jump.travelled / jump.distance, 1.0f) : 1.0f;
        position[1] = superJumpHeight(jump, fraction);
        return;
    }
    record.state = kAiIdle;
    movesEnded.push_back({name});
    // A character other than player1 that is still above the target keeps its jump and falls on
    // until land is called; the state is idle by then, so update hands it to
    // advanceReleasedFlight.
    if (name != kPlayer && position[1] > jump.target[1]) {
        jump.released = true;
    } else {
        record.jump.reset();
    }
}

// Changes the height only, letting travelled grow past distance so that the fraction passes 1.
// Setting released also covers a jump whose state was replaced in mid-air, which land would
// otherwise ignore.
bool AiCore::advanceReleasedFlight(AiCharacter& record, float dt) {
    AiSuperJump& jump = *record.jump;
    jump.released = true;
    if (!(jump.distance > 0)) return false;
    const auto [dx, dz] = stepSuperJumpHorizontal(jump.plan, jump.plan.heading, dt);
    jump.travelled += std::sqrt(dx * dx + dz * dz);
    (*record.position)[1] = superJumpHeight(jump, jump.travelled / jump.distance);
    return true;
}

}  // namespace vorel::runtime
