/*
 * Decides at each update what the conducted entities do: idle or sleep, return, patrol, mill about
 * or fight. reset must come first, since it binds the engagement table; update then refreshes
 * flags, runs entry actions for changed states, and lets the entities think in list order. Results
 * leave as state changes on the entities and as events that takeEvents hands over. Fight states
 * are delegated to the rows from aiFightState, while the free functions at the end hold the plain
 * rules for sleep, return and patrol.
 */
#include "runtime/ai/ai_conduct.hpp"

#include "runtime/ai/ai_fight.hpp"
#include "runtime/ai/ai_heading.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vorel::runtime {

namespace {

// The slot index of a name among its side's six slots (bad side first), 6 when absent.
std::uint64_t slotOf(const EngagedTable& table, const AiConductEntity& e) {
    const auto& slots = e.params.badGuy ? table.primary : table.secondary;
    return static_cast<std::uint64_t>(std::find(slots.begin(), slots.end(), e.name) - slots.begin());
}

}  // namespace

float aiDistance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The table is the caller's and is kept by pointer, so it must outlive its use here. 255 as the
// last state makes the first update run entry actions for entities in other states.
void AiConduct::reset(EngagedTable& table, std::vector<AiConductEntity> newEntities) {
    engaged = &table;
    table = EngagedTable{};
    entities = std::move(newEntities);
    lastStates.assign(entities.size(), 255);
    events.clear();
    indexNames();
}

void AiConduct::indexNames() {
    slotStorage_ = nullptr;
    nameIndex_.clear();
    playerIndex_ = entities.size();
    for (std::size_t i = 0; i < entities.size(); ++i) {
        // emplace keeps the first of two equal names, the same one the scan in find would return.
        nameIndex_.emplace(entities[i].name, i);
        if (entities[i].isPlayer && playerIndex_ == entities.size()) playerIndex_ = i;
    }
}

AiConductEntity* AiConduct::firstPlayer() {
    // Rebuilt at every update; the scan covers a caller that changed the flags since.
    if (playerIndex_ < entities.size() && entities[playerIndex_].isPlayer) return &entities[playerIndex_];
    for (AiConductEntity& e : entities) {
        if (e.isPlayer) return &e;
    }
    return nullptr;
}

std::vector<AiConductEvent> AiConduct::takeEvents() {
    std::vector<AiConductEvent> out;
    out.swap(events);
    return out;
}

// An index hit counts only if the entity there still has that name; otherwise the scan finds
// entities renamed or moved since the last indexNames.
AiConductEntity* AiConduct::find(const std::string& name) {
    if (name.empty()) return nullptr;
    if (const auto hit = nameIndex_.find(name); hit != nameIndex_.end()) {
        if (hit->second < entities.size() && entities[hit->second].name == name) return &entities[hit->second];
    }
    for (AiConductEntity& e : entities) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

const AiConductEntity* AiConduct::find(const std::string& name) const {
    return const_cast<AiConduct*>(this)->find(name);
}

const AiConductEntity* AiConduct::player() const {
    for (const AiConductEntity& e : entities) {
        if (e.isPlayer) return &e;
    }
    return nullptr;
}

const AiConductEntity* AiConduct::targetOf(const AiConductEntity& entity) const {
    const AiConductEntity* t = find(entity.targetName);
    return t && t->present ? t : nullptr;
}

// The reference points into events, so fill it in before the next emit, which may move the
// storage.
AiConductEvent& AiConduct::emit(std::uint8_t kind, const AiConductEntity& entity) {
    AiConductEvent& ev = events.emplace_back();
    ev.kind = kind;
    ev.name = entity.name;
    return ev;
}

void AiConduct::update(const AiRangeTest& rangeTest) {
    if (!engaged) throw std::logic_error("ai conduct: update before reset");
    lastStates.resize(entities.size(), 255);
    indexNames();
    // Refresh.
    for (AiConductEntity& e : entities) {
        if (e.isPlayer) {
            e.engagedNow = 0;
            continue;
        }
        e.engagedNow = engaged->engaged.count(e.name) != 0 ? 1 : 0;
        // Home is the position at the first update in which the entity is present, unless it was
        // given beforehand.
        if (e.present && !e.home) e.home = e.position;
    }
    // Entry actions of states changed since the machine last looked.
    for (std::size_t i = 0; i < entities.size(); ++i) {
        AiConductEntity& e = entities[i];
        if (e.isPlayer || e.state == lastStates[i]) continue;
        if (e.state == 0 || e.state == 1) release(e);
        if (e.state == 15) enterReturn(e);
        if (e.state == 14) enterPatrol(e);
        if (const AiFightStateRow* row = aiFightState(e.state); row && row->enter) row->enter(*this, e);
        lastStates[i] = e.state;
    }
    aiSideCooldownStep(sideCooldowns);
    // Thinking.
    for (std::size_t i = 0; i < entities.size(); ++i) {
        AiConductEntity& e = entities[i];
        if (e.isPlayer || !e.present || !e.conducted) continue;
        e.presses = 0;
        if (const AiFightStateRow* row = aiFightState(e.state)) {
            if ((e.state == 4 || e.state == 5) && !e.moveReady) continue;
            // Fighting needs a place in the engagement table: an entity that can't get one goes
            // back to idle.
            if (!e.engagedNow) engage(e);
            if (e.engagedNow) row->decision(*this, e, rangeTest);
            else requestIdle(e);
        } else if (e.state == 0) {
            thinkIdle(e, rangeTest);
        } else if (e.state == 15) {
            thinkReturn(e, rangeTest);
        } else if (e.state == 14) {
            thinkPatrol(e, rangeTest);
        } else {
            continue;
        }
        // Records a state chosen by the entity's own thinking. For return and patrol the request
        // methods have already done the entry work, and without this line the next update would do
        // it again.
        lastStates[i] = e.state;
    }
}

void AiConduct::engage(AiConductEntity& e) {
    const EngageResult r = engaged->engage(e.name, e.params.badGuy != 0);
    if (r.answered) e.aggro = 0;
    e.engagedNow = engaged->engaged.count(e.name) != 0 ? 1 : 0;
    if (r.engaged) {
        AiConductEvent& ev = emit(0, e);
        ev.side = e.params.badGuy;
        ev.slot = slotOf(*engaged, e);
    }
}

void AiConduct::release(AiConductEntity& e) {
    // Read before the release, after which the name may be gone from its slot and the event would
    // carry 6.
    const std::uint64_t slot = slotOf(*engaged, e);
    if (!engaged->release(e.name, e.params.badGuy != 0, e.params.boss != 0, e.state == 1)) return;
    e.engagedNow = 0;
    AiConductEvent& ev = emit(1, e);
    ev.side = e.params.badGuy;
    ev.slot = slot;
}

void AiConduct::requestIdle(AiConductEntity& e) {
    e.targetName.clear();
    e.state = 0;
    release(e);
    emit(10, e);
}

void AiConduct::requestMillAbout(AiConductEntity& e) {
    if (!e.params.millAbout) return;
    engage(e);
    e.state = 9;
    e.countdown = 3;
    emit(3, e);
}

void AiConduct::requestReturn(AiConductEntity& e) {
    e.state = 15;
    emit(5, e);
    enterReturn(e);
}

void AiConduct::enterReturn(AiConductEntity& e) {
    release(e);
    e.countdown = aiReturnCountdown(e.patrolNode != 0, e.params.idleReturn);
}

void AiConduct::requestPatrol(AiConductEntity& e) {
    e.state = 14;
    emit(6, e);
    enterPatrol(e);
}

// Engages, picks the destination and starts the walk. Event 7 goes out once a destination is known
// and event 8 follows if startWalk refuses; with no node, home or hook to supply one, the method
// ends without either.
void AiConduct::enterPatrol(AiConductEntity& e) {
    const AiPatrolEnter in = aiPatrolEnter(
        {e.patrolNode, e.params.patrolPath, e.params.returnToSpawnPoint, e.params.dontRun, e.walk});
    e.patrolNode = in.node;
    e.walk = in.walk;
    if (!e.engagedNow) engage(e);
    std::array<float, 3> destination{};
    if (in.walkKind == 1) {
        if (!patrolNode) return;
        const std::optional<AiPatrolNode> node = patrolNode(e.patrolNode);
        if (!node) return;
        destination = node->position;
    } else if (in.walkKind == 2) {
        if (!e.home) return;
        destination = *e.home;
    } else {
        return;
    }
    AiConductEvent& ev = emit(7, e);
    ev.walkKind = in.walkKind;
    ev.pathStart = in.pathStart;
    if (startWalk && !startWalk(e, destination)) emit(8, e);
}

void AiConduct::thinkIdle(AiConductEntity& e, const AiRangeTest& rangeTest) {
    if (!aiIdleGate(idleGate)) return;
    bool search = true;
    if (!e.params.idleReturn.sleepClip.empty()) {
        const AiSleepInput in{e.sleepState, e.action, e.params.friendly,
                              static_cast<std::uint8_t>(e.params.idleReturn.wakeClip.empty() ? 0 : 1), e.wakeFinished};
        const AiSleepStep step = aiSleepStep(in, [&] {
            const AiConductEntity* p = player();
            return p && sees(e, *p, -1, -1, rangeTest, nullptr, nullptr);
        });
        e.sleepState = step.sleepState;
        if (step.clip != 0) {
            AiConductEvent& ev = emit(4, e);
            ev.clip = aiSleepClipName(step.clip == 1 ? e.params.idleReturn.sleepClip : e.params.idleReturn.wakeClip);
            ev.sleepClip = step.clip == 1 ? 1 : 0;
        }
        search = step.keepThinking;
    }
    if (search) {
        // countdown puts off the search: at 3, three thoughts pass and the fourth looks for a
        // target. A friendly entity that finds one takes no action on it here.
        if (e.countdown > 0) {
            --e.countdown;
        } else if (AiConductEntity* t = findTarget(e, e.params.viewDistance, -1, rangeTest, false)) {
            if (!e.params.friendly) {
                sighted(e, *t, aiDistance(e.position, t->position), false);
                return;
            }
        }
    } else if (e.countdown > 0) {
        --e.countdown;
    }
    if (e.params.millAbout) {
        requestMillAbout(e);
        return;
    }
    if (e.params.friendly && e.home && aiDistance(*e.home, e.position) > 8 * e.params.runSpeed) {
        if (e.params.returnToSpawnPoint) engage(e);
        return;
    }
    if (e.params.boss) return;
    // Engaging and returning take separate thoughts: an entity that is neither engaged nor dormant
    // asks for its place first, and can request the return at a later one.
    if (e.engagedNow) {
        if (e.dormant) release(e);
        else if (aiReturnRequested(e.patrolNode != 0, e.params.returnToSpawnPoint, e.position, e.home)) requestReturn(e);
    } else if (!e.dormant) {
        engage(e);
    }
}

void AiConduct::thinkReturn(AiConductEntity& e, const AiRangeTest& rangeTest) {
    if (aiReturnWaitStep(e.patrolNode != 0, e.params.returnToSpawnPoint, e.countdown)) requestPatrol(e);
    watch(e, rangeTest);
}

void AiConduct::thinkPatrol(AiConductEntity& e, const AiRangeTest& rangeTest) {
    const std::uint8_t outcome = aiFollowOutcome(followWalk ? followWalk(e) : 1);
    if (outcome == 2) {
        watch(e, rangeTest);
    } else if (outcome == 0) {
        std::uint32_t next = 0;
        if (e.patrolNode != 0 && patrolNode) {
            if (const std::optional<AiPatrolNode> node = patrolNode(e.patrolNode)) next = node->next;
        }
        const auto [done, following] = aiPatrolArrival(e.patrolNode, e.params.returnToSpawnPoint != 0, next);
        emit(9, e).wait = done ? 0 : 1;
        if (done) {
            e.state = 0;
            release(e);
            emit(10, e);
        } else {
            // Set before requestReturn, because the wait it starts is the data's waitTime with a
            // node and 15 without.
            e.patrolNode = following;
            requestReturn(e);
        }
    } else if (aiPatrolBlockedStep(e.countdown, random.next())) {
        if (AiConductEntity* t = findTarget(e, e.params.viewDistance, -1, rangeTest, false)) {
            sighted(e, *t, aiDistance(e.position, t->position), false);
        } else {
            e.targetName.clear();
            e.state = 0;
            release(e);
            emit(10, e);
        }
    }
}

bool aiIdleGate(std::uint32_t value) { return value != 0; }

// Keeps what follows the last slash: a/b/nap gives nap, and a name without a slash stays whole.
std::string aiSleepClipName(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// From state 0 a friendly entity, or one that doesn't see the player, gets the sleep clip and
// state 3; one that sees the player goes through the wake clip and state 1 to 2, or straight to 2
// without a clip. States 2 and 3 are final and let the idle search run, so seesPlayer isn't asked
// again.
AiSleepStep aiSleepStep(const AiSleepInput& in, const std::function<bool()>& seesPlayer) {
    if (in.sleepState == 2 || in.sleepState == 3) return {true, in.sleepState, 0};
    if (in.sleepState == 1) return {false, static_cast<std::uint8_t>(in.wakeFinished ? 2 : 1), 0};
    if (in.action > 1) return {true, 2, 0};
    if (in.friendly || !seesPlayer || !seesPlayer()) return {false, 3, 1};
    if (in.hasWakeClip) return {false, 1, 2};
    return {true, 2, 0};
}

bool aiReturnRequested(bool hasNode, bool returnToSpawnPoint, const std::array<float, 3>& position,
                       const std::optional<std::array<float, 3>>& home) {
    if (hasNode) return true;
    if (!returnToSpawnPoint || !home) return false;
    // From home at (0, 0), a position of (1, 1) is 1.41 away and stays, while (1.5, 1.5) is 2.12
    // away and returns.
    return horizontalDistance(*home, position) >= 2.0f;
}

std::int32_t aiReturnCountdown(bool hasNode, const AiIdleReturnParams& params) { return hasNode ? params.waitTime : 15; }

// Without a node or a spawn point to return to, the entity waits on and countdown stays as it is.
// Otherwise a countdown of 15 passes at the 15th call.
bool aiReturnWaitStep(bool hasNode, bool returnToSpawnPoint, std::int32_t& countdown) {
    if (!hasNode && !returnToSpawnPoint) return false;
    // The wait comes from the data ("Wait_Time"): the lowest value stays put rather than wrap.
    if (countdown > std::numeric_limits<std::int32_t>::min()) --countdown;
    return countdown <= 0;
}

// Only the low byte counts: 0 is arrival, 1 and 2 are blocked, and the rest mean still walking, so
// -1 becomes 255 and gives 2.
std::uint8_t aiFollowOutcome(int code) {
    const std::uint8_t low = static_cast<std::uint8_t>(code);
    if (low == 0) return 0;
    if (low <= 2) return 1;
    return 2;
}

AiPatrolEnter aiPatrolEnter(const AiPatrolEnterInput& in) {
    if (in.node != 0) return {in.node, in.walk, 0, 1};
    if (in.path != 0) return {in.path, 1, 1, 1};
    if (in.returnToSpawnPoint) return {0, in.dontRun, 0, 2};
    return {0, in.walk, 0, 0};
}

// Ends the patrol only after a walk home. A next of 0 leaves the entity without a node, so a later
// enterPatrol starts the path over or heads home.
std::pair<bool, std::uint32_t> aiPatrolArrival(std::uint32_t node, bool returnToSpawnPoint, std::uint32_t next) {
    if (node == 0 && returnToSpawnPoint) return {true, 0};
    return {false, node != 0 ? next : 0};
}

// A countdown at or below 0 fires at once and is refilled with 10 to 19; a random of 27 gives 17.
bool aiPatrolBlockedStep(std::int32_t& countdown, std::uint32_t random) {
    if (countdown > 0) {
        --countdown;
        return false;
    }
    countdown = static_cast<std::int32_t>(10 + random % 10);
    return true;
}

}  // namespace vorel::runtime
