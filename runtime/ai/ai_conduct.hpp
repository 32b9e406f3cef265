#pragma once

// The enemy conduct machine: once per level update it decides what each enemy and each
// AI-driven friend does when no script move holds it (sleeping, idling and looking for
// targets, milling about, patrolling node by node, walking home, and the fight states). It
// never moves a character: it reads the inputs the caller writes into its entities, starts
// and follows walks through hooks, and reports every change of intent as an event.
//
// Other callers name some of these fields otherwise: facing = "forward", dormant =
// "hidden", conducted = "canAct", engagedNow = "engaged", state = "aiState", walk = not
// "runOrdered", countdown = the "counter", faceAngle/faceRequested = the "wanted heading"
// and its "turn flag", idleGate = the "tick"; in events other = "target", side = "bad slot",
// targetSet = "slot granted", sleepClip = "sleep", walkKind = "to patrol node", wait = "wait
// at end", point = "destination", press = "press code".

#include "runtime/ai/ai.hpp"
#include "runtime/ai/ai_conduct_params.hpp"
#include "runtime/player/fall_arrest.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorel::runtime {

// Whether a point lies inside the level bound of an index.
using AiRangeTest = std::function<bool(std::uint64_t, const std::array<float, 3>&)>;

inline constexpr std::uint32_t kAiConductSeed = 2757024;

struct AiPatrolNode {
    std::array<float, 3> position{};
    std::uint32_t next = 0;  // name hash of the following node; 0 at the end
};

struct AiConductEntity {
    std::string name;
    std::uint8_t isPlayer = 0;
    AiConductParams params;
    std::uint64_t rangeBoundIndex = 0;
    std::uint8_t hasRangeBound = 0;
    std::array<float, 3> position{};
    std::array<float, 3> facing{0, 0, 1};
    std::optional<std::array<float, 3>> home;
    std::uint8_t present = 1;
    std::uint8_t dormant = 0;
    std::uint8_t conducted = 1;
    AiState state = 0;
    std::uint16_t action = 1;
    std::uint8_t invisible = 0;
    std::uint8_t engagedNow = 0;
    std::string targetName;
    std::uint8_t aggro = 0;
    std::int32_t countdown = 0;
    std::uint8_t sleepState = 0;  // 0 undecided, 1 waking, 2 awake, 3 asleep
    std::uint8_t wakeFinished = 1;
    std::uint32_t patrolNode = 0;
    std::uint8_t walk = 0;
    std::uint8_t forced = 0;
    std::array<float, 3> movePoint{};
    std::int16_t faceAngle = 0;
    std::uint8_t faceRequested = 0;
    std::uint8_t outsideBound = 0;
    std::uint8_t weaponsDrawn = 0;  // 1 ranged, 2 melee, 4 special
    std::uint16_t presses = 0;
    std::uint8_t moveReady = 0;
    std::uint8_t windUpReady = 1;
    std::uint8_t arrestable = 0;
};

struct AiConductEvent {
    std::uint8_t kind = 0;
    std::string name;
    std::string other;
    float distance = 0;
    std::uint8_t side = 0;
    std::uint64_t slot = 0;
    std::uint8_t targetSet = 0;
    std::string clip;
    std::uint8_t sleepClip = 0;
    std::uint8_t walkKind = 0;
    std::uint8_t pathStart = 0;
    std::uint8_t wait = 0;
    std::uint8_t fightState = 0;
    std::array<float, 3> point{};
    std::uint16_t press = 0;
};

struct AiSleepInput {
    std::uint8_t sleepState = 0;
    std::uint16_t action = 0;
    std::uint8_t friendly = 0;
    std::uint8_t hasWakeClip = 0;
    std::uint8_t wakeFinished = 0;
};

struct AiSleepStep {
    bool keepThinking = false;
    std::uint8_t sleepState = 0;
    std::uint8_t clip = 0;  // 0 none, 1 sleep clip, 2 wake clip
};

struct AiPatrolEnterInput {
    std::uint32_t node = 0;
    std::uint32_t path = 0;
    std::uint8_t returnToSpawnPoint = 0;
    std::uint8_t dontRun = 0;
    std::uint8_t walk = 0;
};

struct AiPatrolEnter {
    std::uint32_t node = 0;
    std::uint8_t walk = 0;
    std::uint8_t pathStart = 0;
    std::uint8_t walkKind = 0;  // 1 patrol node, 2 spawn point, 0 nowhere
};

class AiConduct {
public:
    std::vector<AiConductEntity> entities;
    std::vector<std::uint8_t> lastStates;
    EngagedTable* engaged = nullptr;
    std::vector<AiConductEvent> events;
    std::uint32_t idleGate = 0;
    std::function<bool(const AiConductEntity&, const std::array<float, 3>&)> startWalk;
    std::function<int(const AiConductEntity&)> followWalk;
    std::function<std::optional<AiPatrolNode>(unsigned)> patrolNode;
    GameRandom random{kAiConductSeed};
    std::array<std::uint16_t, 2> sideCooldowns{};

    void reset(EngagedTable& table, std::vector<AiConductEntity> newEntities);
    void update(const AiRangeTest& rangeTest);
    std::vector<AiConductEvent> takeEvents();

    AiConductEntity* find(const std::string& name);
    const AiConductEntity* find(const std::string& name) const;
    AiConductEntity* entityNamed(const std::string& name) { return find(name); }
    const AiConductEntity* entityNamed(const std::string& name) const { return find(name); }
    const AiConductEntity* player() const;
    const AiConductEntity* validTarget(const AiConductEntity& entity) const { return find(entity.targetName); }
    const AiConductEntity* targetOf(const AiConductEntity& entity) const;

    // Sight and target search.
    bool sees(const AiConductEntity& viewer, const AiConductEntity& target, float range, float nearRange,
              const AiRangeTest& rangeTest, float* distanceOut, const float* angle) const;
    AiConductEntity* findTarget(const AiConductEntity& searcher, float range, float nearRange,
                                const AiRangeTest& rangeTest, bool watchAngle);
    void sighted(AiConductEntity& entity, const AiConductEntity& seen, float distance, bool spotted);
    void watch(AiConductEntity& entity, const AiRangeTest& rangeTest);

    void engage(AiConductEntity& entity);
    void release(AiConductEntity& entity);
    void requestIdle(AiConductEntity& entity);
    void requestMillAbout(AiConductEntity& entity);
    void requestReturn(AiConductEntity& entity);
    void enterReturn(AiConductEntity& entity);
    void requestPatrol(AiConductEntity& entity);
    void enterPatrol(AiConductEntity& entity);
    void thinkIdle(AiConductEntity& entity, const AiRangeTest& rangeTest);
    void thinkReturn(AiConductEntity& entity, const AiRangeTest& rangeTest);
    void thinkPatrol(AiConductEntity& entity, const AiRangeTest& rangeTest);

    // Queues an event of a kind about an entity and hands it back for its fields.
    AiConductEvent& emit(std::uint8_t kind, const AiConductEntity& entity);

private:
    // Name to the first entity of that name, rebuilt by reset and at each update; a lookup
    // that the index cannot confirm falls back to the scan in order.
    std::unordered_map<std::string, std::size_t> nameIndex_;
    std::size_t playerIndex_ = 0;  // the first player entity, or the entity count
    void indexNames();
    AiConductEntity* firstPlayer();
    // The engaged table's twelve slots resolved to entities (bad side first), kept while the
    // slot names and the entity storage stay the same.
    std::array<std::string, 12> slotNames_;
    std::array<AiConductEntity*, 12> slotEntities_{};
    const AiConductEntity* slotStorage_ = nullptr;
    std::size_t slotCount_ = 0;
    const std::array<AiConductEntity*, 12>& resolvedSlots();
};

float aiDistance(const std::array<float, 3>& a, const std::array<float, 3>& b);

bool aiIdleGate(std::uint32_t value);
std::string aiSleepClipName(const std::string& name);
AiSleepStep aiSleepStep(const AiSleepInput& in, const std::function<bool()>& seesPlayer);
bool aiReturnRequested(bool hasNode, bool returnToSpawnPoint, const std::array<float, 3>& position,
                       const std::optional<std::array<float, 3>>& home);
std::int32_t aiReturnCountdown(bool hasNode, const AiIdleReturnParams& params);
// The countdown is the entity's signed one, so a wait that starts at 0 still ends.
bool aiReturnWaitStep(bool hasNode, bool returnToSpawnPoint, std::int32_t& countdown);
std::uint8_t aiFollowOutcome(int code);
AiPatrolEnter aiPatrolEnter(const AiPatrolEnterInput& in);
// (done, next node)
std::pair<bool, std::uint32_t> aiPatrolArrival(std::uint32_t node, bool returnToSpawnPoint, std::uint32_t next);
bool aiPatrolBlockedStep(std::int32_t& countdown, std::uint32_t random);

// Sight helpers.
float aiWatchAngle(float degrees);
bool aiAngleTest(const std::array<float, 3>& from, const std::array<float, 3>& facing, const std::array<float, 3>& to,
                 float angle);

}  // namespace vorel::runtime
