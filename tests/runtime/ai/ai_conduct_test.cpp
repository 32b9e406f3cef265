#include "runtime/ai/ai_conduct.hpp"
#include "runtime/ai/ai_fight.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/ai_conduct_fixture.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>

namespace {

using namespace vorel;
using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using Point = std::array<float, 3>;

// One machine with its surroundings. The callbacks set in the constructor hold a pointer to this
// object, so it must be built in place and not copied or moved afterwards.
struct Machine {
    EngagedTable table;
    AiConduct conduct;
    std::map<std::uint32_t, AiPatrolNode> nodes;
    std::vector<std::pair<std::string, Point>> walks;
    // What following a walk reports in each update: 4 means still on the way and 0 means arrived.
    // It stays until the test changes it, so after a 0 the next walk arrives at the following
    // update too.
    int walkCode = 4;
    bool walkStarts = true;

    explicit Machine(std::vector<AiConductEntity> entities) {
        conduct.reset(table, std::move(entities));
        // Opens the gate for idle thinking, which would otherwise depend on the machine's own
        // default.
        conduct.idleGate = 1;
        conduct.patrolNode = [this](unsigned hash) -> std::optional<AiPatrolNode> {
            const auto found = nodes.find(hash);
            // An unknown hash gives no node instead of an error.
            if (found == nodes.end()) return std::nullopt;
            return found->second;
        };
        conduct.startWalk = [this](const AiConductEntity& e, const Point& to) {
            // The request is recorded before the answer is given, so a refused walk appears in the
            // list as well.
            walks.emplace_back(e.name, to);
            return walkStarts;
        };
        conduct.followWalk = [this](const AiConductEntity&) { return walkCode; };
    }
    // The name must belong to an entity; find returns null otherwise and this dereferences it.
    AiConductEntity& operator[](const std::string& name) { return *conduct.find(name); }
    // Runs one update, takes the queued events, and returns their kinds in the order they were
    // raised. The full events stay in `last` until the next step replaces them.
    std::vector<int> step(const AiRangeTest& rangeTest = {}) {
        conduct.update(rangeTest);
        std::vector<int> kinds;
        last = conduct.takeEvents();
        for (const AiConductEvent& ev : last) kinds.push_back(ev.kind);
        return kinds;
    }
    // Gives the first event of this kind from the latest step. The reference refers into `last`,
    // so it does not survive another step.
    const AiConductEvent& event(int kind) const {
        for (const AiConductEvent& ev : last) {
            if (ev.kind == kind) return ev;
        }
        throw std::logic_error("no such event");
    }
    std::vector<AiConductEvent> last;
};

using Kinds = std::vector<int>;

TEST(AiConductMachine, PatrolCycleNodeByNode) {
    const std::uint32_t node1 = assets::nameHash("node1"), node2 = assets::nameHash("node2");
    AiConductEntity goon = ts::ConductEntity("goon");
    goon.params.patrolPath = node1;
    goon.params.hasPatrolPath = 1;
    goon.params.idleReturn.waitTime = 4;
    // A goon with a patrol path starts in state 14, so the first update sets off at once without
    // idling first.
    goon.state = aiStartRequest(goon.params);
    Machine m({goon, ts::conductPlayer({100, 0, 100})});
    m.nodes[node1] = {{5, 0, 0}, node2};
    // A next hash of 0 marks the end of the path.
    m.nodes[node2] = {{10, 0, 0}, 0};

    // Event 0 is taking a slot in the engaged table, and event 7 is the start of a walk.
    EXPECT_EQ(m.step(), (Kinds{0, 7}));
    EXPECT_EQ(m.event(7).walkKind, 1);
    EXPECT_EQ(m.event(7).pathStart, 1);
    EXPECT_EQ(m.event(0).side, 1);
    EXPECT_EQ(m.event(0).slot, 0u);
    ASSERT_EQ(m.walks.size(), 1u);
    EXPECT_EQ(m.walks[0].second, (Point{5, 0, 0}));
    EXPECT_EQ(m["goon"].walk, 1);

    m.walkCode = 0;  // arrived at node1
    EXPECT_EQ(m.step(), (Kinds{9, 5, 1}));
    EXPECT_EQ(m.event(9).wait, 1);
    EXPECT_EQ(m["goon"].state, 15);
    EXPECT_EQ(m["goon"].patrolNode, node2);
    // The wait of 4 gives three silent updates, and the fourth sets off again. The walk code is
    // still 0, so the next step reports the arrival at node2.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.step(), Kinds{}) << i;
    EXPECT_EQ(m.step(), (Kinds{6, 0, 7}));
    EXPECT_EQ(m.event(7).pathStart, 0);
    EXPECT_EQ(m.walks.back().second, (Point{10, 0, 0}));
    // The last node: wait 15 updates with no node, then the path starts over.
    EXPECT_EQ(m.step(), (Kinds{9, 5, 1}));
    EXPECT_EQ(m["goon"].patrolNode, 0u);
    // The pause at the end of the path lasts 15 updates, 14 silent and one that starts over, even
    // though this goon's own wait time is 4.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(m.step(), Kinds{}) << i;
    EXPECT_EQ(m.step(), (Kinds{6, 0, 7}));
    EXPECT_EQ(m.event(7).pathStart, 1);
}

TEST(AiConductMachine, WalkHomeAndIdleGate) {
    AiConductEntity goon = ts::ConductEntity("goon");
    goon.countdown = 0;
    Machine m({goon, ts::conductPlayer({100, 0, 100})});
    EXPECT_EQ(m.step(), (Kinds{0}));  // engages from idle
    // The position on the first engaging update is kept as home.
    EXPECT_EQ(m["goon"].home, (Point{0, 0, 0}));
    // sqrt(1.5^2 + 1.5^2) is 2.12, just past the distance of 2 at which a return is wanted.
    m["goon"].position = {1.5f, 0, 1.5f};  // 2.12 from home
    EXPECT_EQ(m.step(), (Kinds{5, 1}));
    EXPECT_EQ(m["goon"].countdown, 15);
    // The default wait time of 15 shows as 14 silent updates and then the walk home, which has
    // walk kind 2.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(m.step(), Kinds{});
    EXPECT_EQ(m.step(), (Kinds{6, 0, 7}));
    EXPECT_EQ(m.event(7).walkKind, 2);
    EXPECT_EQ(m.walks.back().second, (Point{0, 0, 0}));
    m.walkCode = 0;
    EXPECT_EQ(m.step(), (Kinds{9, 1, 10}));
    // Coming home ends in state 0 with no further wait, unlike an arrival at a patrol node.
    EXPECT_EQ(m.event(9).wait, 0);
    EXPECT_EQ(m["goon"].state, 0);

    // A closed gate freezes idle thinking: no event, the countdown stays.
    m["goon"].countdown = 5;
    m.conduct.idleGate = 0;
    EXPECT_EQ(m.step(), Kinds{});
    EXPECT_EQ(m["goon"].countdown, 5);
    // Any non-zero gate opens idle thinking, not just 1, and the countdown drops by one per
    // update.
    m.conduct.idleGate = 2;
    m.step();
    EXPECT_EQ(m["goon"].countdown, 4);
}

TEST(AiConductMachine, HeldPatrolDrawsFromItsOwnGeneratorAcrossResets) {
    AiConductEntity goon = ts::ConductEntity("goon");
    goon.state = 14;
    Machine m({goon, ts::conductPlayer({100, 0, 100})});
    m.conduct.followWalk = nullptr;  // held every update
    // Has the same seed as the machine's generator, so both give the same sequence as long as the
    // machine draws exactly as often as the test does.
    GameRandom oracle(2757024);
    m.step();  // entry: engage; held at countdown 0: draws, searches, goes idle
    // The draw gives a pause of 10 to 19 updates.
    EXPECT_EQ(m["goon"].countdown, static_cast<std::int32_t>(10 + oracle.next() % 10));
    EXPECT_EQ(m["goon"].state, 0);
    EXPECT_EQ(m.last.back().kind, 10);

    std::vector<AiConductEntity> again{goon, ts::conductPlayer({100, 0, 100})};
    // The goon handed over again is the original, still in state 14, because the first machine
    // worked on a copy.
    m.conduct.reset(m.table, again);
    // A reset fills the last states with 255, which differs from the current ones, so the next
    // update sees its state as newly entered.
    EXPECT_EQ(m.conduct.lastStates, (std::vector<std::uint8_t>{255, 255}));
    m.step();
    // This matches the generator's second number, so a reset must leave the generator where it
    // was.
    EXPECT_EQ(m["goon"].countdown, static_cast<std::int32_t>(10 + oracle.next() % 10));  // not restarted
}

TEST(AiConductMachine, SleepFriendlyAndBossIdling) {
    // The player stands 40 away and the default view distance is 18, so the sleeper cannot see it.
    AiConductEntity sleeper = ts::ConductEntity("sleeper").at(0, 0, 0);
    sleeper.params.idleReturn.sleepClip = "anims/goon/nap";
    sleeper.params.idleReturn.wakeClip = "anims/goon/wake";
    AiConductEntity friendly = ts::ConductEntity("friendly").good().at(30, 0, 0);
    friendly.params.friendly = 1;
    AiConductEntity boss = ts::ConductEntity("boss").boss().at(60, 0, 0);
    Machine m({sleeper, friendly, boss, ts::conductPlayer({0, 0, 40})});
    // The boss is given its slot by hand, since it does not take one from idle.
    m.table.engage("boss", true);
    // Out of sight of the player: asleep with the sleep clip, no search this update. The
    // sleeper and the friendly engage from idle; a boss never does.
    EXPECT_EQ(m.step(), (Kinds{4, 0, 0}));
    // The event carries the last part of the clip's path, not the full path from the parameters.
    EXPECT_EQ(m.last[0].clip, "nap");
    EXPECT_EQ(m.last[0].sleepClip, 1);
    EXPECT_EQ(m["sleeper"].sleepState, 3);
    // A friendly far from home engages and does nothing else; a boss never releases itself.
    m["friendly"].position = {40, 0, 0};
    m["boss"].dormant = 1;
    EXPECT_EQ(m.step(), Kinds{});
    EXPECT_EQ(m["boss"].engagedNow, 1);
    // With returning home switched off and its slot released, the friendly has no reason left to
    // engage, so it stays out of the table.
    m["friendly"].params.returnToSpawnPoint = 0;
    m.table.release("friendly", false, false, false);
    EXPECT_EQ(m.step(), Kinds{});
    EXPECT_EQ(m["friendly"].engagedNow, 0);
    // A friendly that finds the player does not turn it into a sighting.
    m["friendly"].position = {30, 0, 0};
    // Three units is well within view, so the missing event comes from the friendly's rules and
    // not from the distance.
    m["player1"].position = {30, 0, 3};
    m.table.engage("friendly", false);
    EXPECT_EQ(m.step(), Kinds{});
    EXPECT_EQ(m["friendly"].state, 0);
}

TEST(AiConductMachine, HelperRules) {
    EXPECT_EQ(aiSleepClipName("anims/goon/sleep_loop"), "sleep_loop");
    EXPECT_EQ(aiSleepClipName("nap"), "nap");
    struct SleepCase {
        AiSleepInput in;
        bool sees;
        bool keep;
        std::uint8_t state, clip;
    };
    // The first number of an input is the current sleep state. States 2 and 3 go on unchanged, and
    // 7 ends as 2. From 0 the outcome depends on the other inputs and on sight: two rows that
    // differ just in seeing end in state 1 with clip 2, or in state 3 with clip 1.
    const SleepCase sleeps[] = {
        {{2, 1, 0, 1, 0}, true, true, 2, 0},  {{3, 1, 0, 1, 0}, true, true, 3, 0},
        {{1, 1, 0, 1, 1}, true, false, 2, 0}, {{1, 1, 0, 1, 0}, true, false, 1, 0},
        {{0, 5, 0, 1, 0}, true, true, 2, 0},  {{0, 1, 1, 1, 0}, true, false, 3, 1},
        {{0, 1, 0, 1, 0}, false, false, 3, 1}, {{0, 1, 0, 1, 0}, true, false, 1, 2},
        {{7, 0, 0, 0, 0}, true, true, 2, 0},
    };
    for (const SleepCase& c : sleeps) {
        const AiSleepStep s = aiSleepStep(c.in, [&] { return c.sees; });
        EXPECT_EQ(s.keepThinking, c.keep) << int(c.in.sleepState);
        EXPECT_EQ(s.sleepState, c.state) << int(c.in.sleepState);
        EXPECT_EQ(s.clip, c.clip) << int(c.in.sleepState);
    }
    // Just the low byte of the walk code counts, so 0x100 reads as 0, an arrival.
    EXPECT_EQ(aiFollowOutcome(0x100), 0);
    EXPECT_EQ(aiFollowOutcome(2), 1);
    EXPECT_EQ(aiFollowOutcome(5), 2);
    // The first switch asks for a return even with no home recorded; the second needs a home to
    // measure from.
    EXPECT_TRUE(aiReturnRequested(true, false, {0, 0, 0}, std::nullopt));
    EXPECT_FALSE(aiReturnRequested(false, true, {0, 0, 0}, std::nullopt));
    // Height is ignored: 50 up but 1.9 across is still at home. The limit itself, 2, already
    // counts as away.
    EXPECT_FALSE(aiReturnRequested(false, true, {1.9f, 50, 0}, Point{0, 0, 0}));
    EXPECT_TRUE(aiReturnRequested(false, true, {2, 0, 0}, Point{0, 0, 0}));
    std::int32_t countdown = 0;
    EXPECT_FALSE(aiReturnWaitStep(false, false, countdown));
    EXPECT_EQ(countdown, 0);
    EXPECT_TRUE(aiReturnWaitStep(false, true, countdown));
    countdown = std::numeric_limits<std::int32_t>::min();  // a "Wait_Time" at the integer limit
    EXPECT_TRUE(aiReturnWaitStep(true, false, countdown));
    // Taking one from the smallest integer would overflow, so the countdown has to stay there.
    EXPECT_EQ(countdown, std::numeric_limits<std::int32_t>::min());
    const AiPatrolEnter home = aiPatrolEnter({0, 0, 1, 1, 0});
    EXPECT_EQ(home.walkKind, 2);
    EXPECT_EQ(home.walk, 1);
    EXPECT_EQ(aiPatrolEnter({0, 0, 0, 1, 0}).walkKind, 0);
    EXPECT_EQ(aiPatrolArrival(0, true, 9), (std::pair<bool, std::uint32_t>{true, 0}));
    EXPECT_EQ(aiPatrolArrival(0, false, 9), (std::pair<bool, std::uint32_t>{false, 0}));
}

TEST(AiConductMachine, LookupsFindTheFirstOfAName) {
    Machine m({ts::ConductEntity("twin").at(1, 0, 0), ts::ConductEntity("twin").at(2, 0, 0), ts::conductPlayer({0, 0, 0})});
    EXPECT_EQ(m.conduct.find("twin"), &m.conduct.entities[0]);
    EXPECT_EQ(m.conduct.find(""), nullptr);
    EXPECT_EQ(m.conduct.find("nobody"), nullptr);
    // A lookup must follow a name changed in place, so an index of names built at reset cannot be
    // relied on unchecked. The other twin becomes the first match for the old name.
    m.conduct.entities[0].name = "single";  // renamed between updates
    EXPECT_EQ(m.conduct.find("twin"), &m.conduct.entities[1]);
    EXPECT_EQ(m.conduct.find("single"), &m.conduct.entities[0]);
    EXPECT_EQ(m.conduct.player(), &m.conduct.entities[2]);
    m.conduct.entities[1].targetName = "single";
    EXPECT_EQ(m.conduct.validTarget(m.conduct.entities[1]), &m.conduct.entities[0]);
    // A target that is no longer present is not returned, although its name still matches.
    m.conduct.entities[0].present = 0;
    EXPECT_EQ(m.conduct.targetOf(m.conduct.entities[1]), nullptr);
}

// ---- Sight and target search.

TEST(AiConductSight, WhoMayTargetWhom) {
    Machine m({ts::ConductEntity("viewer").at(0, 0, 0), ts::ConductEntity("target").at(3, 0, 0).target("viewer"),
               ts::conductPlayer({0, 0, 1})});
    const AiConductEntity& viewer = m["viewer"];
    const AiConductEntity& player = m["player1"];
    AiConductEntity& target = m["target"];
    // dontTarget: seen by the enemy viewer, by the player
    const std::array<std::pair<bool, bool>, 8> expect{{{true, true}, {false, false}, {true, false}, {false, true},
                                                        {true, true}, {false, false}, {false, false}, {false, false}}};
    for (std::uint8_t d = 0; d < 8; ++d) {
        target.params.dontTarget = d;
        EXPECT_EQ(m.conduct.sees(viewer, target, -1, -1, {}, nullptr, nullptr), expect[d].first) << int(d);
        EXPECT_EQ(m.conduct.sees(player, target, -1, -1, {}, nullptr, nullptr), expect[d].second) << int(d);
    }
    target.params.dontTarget = 0;
    target.invisible = 1;
    EXPECT_FALSE(m.conduct.sees(viewer, target, -1, -1, {}, nullptr, nullptr));
    // Seeing invisible targets is a setting of the viewer, so nothing on the target has to change.
    m["viewer"].params.seesInvisible = 1;
    EXPECT_TRUE(m.conduct.sees(viewer, target, -1, -1, {}, nullptr, nullptr));
    float distance = 0;
    // The target stands 3 away, so a range of 2.5 refuses it, and the caller still learns the
    // distance.
    EXPECT_FALSE(m.conduct.sees(viewer, target, 2.5f, -1, {}, &distance, nullptr));
    EXPECT_FLOAT_EQ(distance, 3.0f);  // written although the range check failed
}

TEST(AiConductSight, RangedCloseSightBeforeTheBoundAndTheCone) {
    Machine m({ts::ConductEntity("viewer").at(0, 0, 0), ts::ConductEntity("target").at(0, 0, 0), ts::conductPlayer({50, 0, 50})});
    AiConductEntity& viewer = m["viewer"];
    AiConductEntity& target = m["target"];
    viewer.hasRangeBound = 1;
    // A bound that contains no point at all. Sight that still succeeds must have been decided
    // before the bound was asked.
    const AiRangeTest outside = [](std::uint64_t, const Point&) { return false; };
    EXPECT_FALSE(m.conduct.sees(viewer, target, -1, -1, outside, nullptr, nullptr));
    viewer.params.ranged = 1;
    // At zero distance there is no slope to work out, so the same point must be handled apart from
    // the division.
    EXPECT_TRUE(m.conduct.sees(viewer, target, -1, -1, outside, nullptr, nullptr));  // same point
    // The distance is sqrt(1 + 0.49) = 1.22, and 0.7 / 1.22 = 0.57.
    target.position = {1, 0.7f, 0};  // rise / distance 0.57: seen
    EXPECT_TRUE(m.conduct.sees(viewer, target, -1, -1, outside, nullptr, nullptr));
    target.position = {1, 1.2f, 0};  // 0.77: above the slope, left to the bound
    EXPECT_FALSE(m.conduct.sees(viewer, target, -1, -1, outside, nullptr, nullptr));
    // With an empty range test the bound is not applied, even though the viewer has one.
    EXPECT_TRUE(m.conduct.sees(viewer, target, -1, -1, {}, nullptr, nullptr));
    // The slope limit is the float with bits 0x3F350480, a little under sin 45 degrees.
    target.position = {1, std::bit_cast<float>(0x3F350480u), 0};
    const float d = aiDistance(viewer.position, target.position);
    // The expected answer is computed with the same distance function and the same float limit, so
    // both sides round alike.
    EXPECT_EQ(m.conduct.sees(viewer, target, -1, -1, outside, nullptr, nullptr),
              target.position[1] / d <= std::bit_cast<float>(0x3F350480u));

    // The cone: 45 degrees either side of the facing, both present.
    const float angle = aiWatchAngle(45);
    EXPECT_FLOAT_EQ(angle, 0.78539819f);
    viewer.params.ranged = 0;
    viewer.hasRangeBound = 0;
    // One across and two ahead is 26.6 degrees off the facing along +z, inside the cone. Two
    // across and one ahead is 63.4 degrees, outside.
    target.position = {1, 0, 2};
    EXPECT_TRUE(m.conduct.sees(viewer, target, -1, -1, {}, nullptr, &angle));
    target.position = {2, 0, 1};
    EXPECT_FALSE(m.conduct.sees(viewer, target, -1, -1, {}, nullptr, &angle));
    target.position = {1, 0, 2};
    viewer.present = 0;
    EXPECT_FALSE(m.conduct.sees(viewer, target, -1, -1, {}, nullptr, &angle));
    // When both points coincide there is no direction, and +z is used in its place: a facing of +z
    // passes and one of -z fails.
    EXPECT_TRUE(aiAngleTest({1, 1, 1}, {0, 0, 1}, {1, 1, 1}, 0.1f));   // no length: straight ahead
    EXPECT_FALSE(aiAngleTest({1, 1, 1}, {0, 0, -1}, {1, 1, 1}, 0.1f));
}

TEST(AiConductSight, TargetSearchOrder) {
    Machine m({ts::ConductEntity("searcher").at(0, 0, 0), ts::ConductEntity("friend").good().at(2, 0, 0),
               ts::ConductEntity("friend2").good().at(1, 0, 0), ts::conductPlayer({0, 0, 10})});
    // The order of these two calls fixes the slots that the search walks through later.
    m.table.engage("friend", false);
    m.table.engage("friend2", false);
    AiConductEntity& searcher = m["searcher"];
    // The player is chosen at distance 10 although both friends are nearer, so the player is tried
    // first.
    EXPECT_EQ(m.conduct.findTarget(searcher, -1, -1, {}, false), m.conduct.find("player1"));
    EXPECT_EQ(m.table.playerName, "player1");
    // Ignoring the player: slot order, not distance.
    searcher.params.ignorePlayer = 1;
    EXPECT_EQ(m.conduct.findTarget(searcher, -1, -1, {}, false), m.conduct.find("friend"));
    // The name of a found player is kept in the table and cleared again by a search that does not
    // end with the player.
    EXPECT_EQ(m.table.playerName, "");
    // A good-side searcher only sees engaged bad-side fighters, never the player.
    EXPECT_EQ(m.conduct.findTarget(m["friend"], -1, -1, {}, false), nullptr);
    // The searcher stood in view all along; it becomes a target once it holds a bad-side slot.
    m.table.engage("searcher", true);
    EXPECT_EQ(m.conduct.findTarget(m["friend"], -1, -1, {}, false), m.conduct.find("searcher"));
    // Aggro keeps the named target, present or not.
    m["friend"].targetName = "friend2";
    m["friend"].aggro = 1;
    m["friend2"].present = 0;
    EXPECT_EQ(m.conduct.findTarget(m["friend"], -1, -1, {}, false), m.conduct.find("friend2"));
}

TEST(AiConductSight, SightingsAndWatching) {
    Machine m({ts::ConductEntity("goon").at(0, 0, 0), ts::conductPlayer({0, 0, 5})});
    AiConductEntity& goon = m["goon"];
    // During action 82 a sighting is dropped as a whole: no slot, no event and no change of state.
    goon.action = 82;
    m.conduct.sighted(goon, m["player1"], 5, false);
    EXPECT_TRUE(m.conduct.events.empty());
    EXPECT_EQ(goon.state, 0);
    goon.action = 1;
    m.conduct.sighted(goon, m["player1"], 5, false);
    ASSERT_EQ(m.conduct.events.size(), 2u);
    // The slot is taken before the sighting is reported, so listeners see event 0 ahead of event
    // 2.
    EXPECT_EQ(m.conduct.events[0].kind, 0);
    EXPECT_EQ(m.conduct.events[1].kind, 2);
    EXPECT_EQ(m.conduct.events[1].other, "player1");
    EXPECT_EQ(m.conduct.events[1].targetSet, 1);
    EXPECT_EQ(goon.state, 2);
    EXPECT_EQ(goon.sleepState, 2);

    // A watcher spots without a slot: all six bad slots are taken.
    Machine full({ts::ConductEntity("watcher").at(0, 0, 0).state(15).target("old"), ts::conductPlayer({0, 0, 5})});
    // The table works on names alone, so the slots can be filled by fighters that do not exist as
    // entities.
    for (int i = 0; i < 6; ++i) full.table.engage("other" + std::to_string(i), true);
    full["watcher"].params.returnToSpawnPoint = 0;
    // No event 0 appears, because no slot could be taken, yet the watcher still goes to state 2.
    // Event 11 names the target it had before.
    EXPECT_EQ(full.step(), (Kinds{11, 2}));
    EXPECT_EQ(full.event(11).other, "old");
    EXPECT_EQ(full.event(2).targetSet, 1);
    EXPECT_EQ(full["watcher"].state, 2);
}

// ---- Fight decisions.

TEST(AiFight, StateTableAndNames) {
    EXPECT_STREQ(aiFightStateName(5), "vorel");
    EXPECT_STREQ(aiFightStateName(31), "strike wind-up");
    EXPECT_STREQ(aiFightStateName(16), "taunt");
    EXPECT_STREQ(aiFightStateName(7), "");
    EXPECT_STREQ(aiFightStateName(2), "pursue");
    // State 16 has a name but no entry in the fight table, so code that looks it up must allow for
    // null.
    EXPECT_EQ(aiFightState(16), nullptr);
    ASSERT_NE(aiFightState(31), nullptr);
    EXPECT_NE(aiFightState(31)->enter, nullptr);
    for (int s = 0; s < 256; ++s) {
        // Checked over all 256 values, so a state added to the attacking group by accident is
        // noticed.
        const bool attacking = s == 3 || s == 5 || s == 28 || s == 31 || s == 32 || s == 33 || s == 34;
        EXPECT_EQ(aiAttackingState(static_cast<std::uint8_t>(s)), attacking) << s;
    }
}

// The weapon mode restated from its rules as a decision list, run over every behaviour,
// both facts and distances around each threshold.
std::uint8_t weaponModeOracle(int b, bool melee, bool ranged, float mfd, float fd, float d) {
    // With a melee distance of 2, close means up to and including 3. This margin and the fire
    // distance are the two thresholds in the table.
    const bool close = d <= 1.5f * mfd;
    const bool inFire = d <= fd;
    if (b == 3) return 3;
    // Without melee, being close does not matter: a ranged fighter with behaviour 0 or 1 shoots
    // from anywhere within its fire distance.
    if (!melee) return b == 4 ? 4 : (ranged && b <= 1) ? (inFire ? 1 : 3) : 3;
    if (b >= 6) return 3;
    if (b == 4) return 4;
    // With melee available, behaviour 1 does not shoot when close and does not strike either. At
    // distance 2.9 it gives 3, where a fighter without melee would get 1.
    if (b == 1) return ranged && !close ? (inFire ? 1 : 3) : 3;
    // Behaviours 0, 2 and 5 get here. At 3 they all strike; at 3.1 behaviour 0 with a ranged
    // weapon shoots, and 2 gives 3.
    if (close) return 2;
    return ranged && b == 0 ? (inFire ? 1 : 3) : 3;
}

TEST(AiFight, WeaponModeTable) {
    const float mfd = 2, fd = 10;
    // These sit on and on both sides of the limits 3 and 10, where a wrong comparison would show.
    const float distances[] = {0, 2, 2.9f, 3, 3.1f, 9.9f, 10, 10.1f, 50};
    for (int b = 0; b < 8; ++b) {
        for (int facts = 0; facts < 4; ++facts) {
            for (const float d : distances) {
                // Bit 0 of the counter is the melee fact and bit 1 the ranged fact, so the four
                // values cover the combinations.
                const bool melee = facts & 1, ranged = facts & 2;
                EXPECT_EQ(aiWeaponMode(static_cast<std::uint8_t>(b), melee, ranged, mfd, fd, d),
                          weaponModeOracle(b, melee, ranged, mfd, fd, d))
                    << b << " " << melee << ranged << " " << d;
            }
        }
    }
}

TEST(AiFight, SecondMeleeAttackerHoldsAndRedecides) {
    Machine m({ts::ConductEntity("first").melee().drawn(2).state(3).target("player1").at(0, 0, 1),
               ts::ConductEntity("second").melee().state(2).target("player1").at(0, 0, 20), ts::conductPlayer({0, 0, 0})});
    m.table.engage("first", true);
    m.table.engage("second", true);
    // The first fighter does not think for itself but still holds its slot and its attack, which
    // is what keeps the second one waiting.
    m["first"].conducted = 0;  // only a resident of the table
    // The second fighter stands 20 away, beyond the default view distance of 18.
    m["second"].params.viewDistance = 30;
    // Refused walks keep the second fighter in place and in state 2, so the same decision comes up
    // again.
    m.walkStarts = false;
    EXPECT_FALSE(aiAttackTicket(m.conduct, m["second"]));
    EXPECT_TRUE(aiAttackTicket(m.conduct, m["first"]));

    GameRandom oracle(2757024);
    std::vector<int> holdUpdates;
    for (int u = 0; u < 80; ++u) {
        // Sets the last states equal to the current ones before each update, so no state counts as
        // newly entered.
        m.conduct.lastStates = {3, 2, 0};
        const Kinds kinds = m.step();
        if (kinds.empty() || kinds.front() != 8) continue;
        holdUpdates.push_back(u);
        // Held three melee distances from the target, on the line toward the holder.
        ASSERT_EQ(m.walks.size(), holdUpdates.size());
        // The target is at the origin and the holder at +z, so the point lies at z = 3 * 2.2 =
        // 6.6.
        EXPECT_NEAR(m.walks.back().second[2], 3 * 2.2f, 1e-5f);
        EXPECT_EQ(kinds, (Kinds{8, 12}));
        EXPECT_EQ(m.event(12).fightState, 2);
        // A hold draws twice and the second number sets the countdown. Leaving out this call would
        // put the oracle one step behind.
        oracle.next();  // the unused draw
        EXPECT_EQ(m["second"].countdown, static_cast<std::int32_t>(10 + oracle.next() % 10));
    }
    // Four holds fit even at the longest gap: updates 0, 20, 40 and 60 are below 80.
    ASSERT_GE(holdUpdates.size(), 4u);
    for (std::size_t i = 1; i < holdUpdates.size(); ++i) {
        const int gap = holdUpdates[i] - holdUpdates[i - 1];
        EXPECT_GE(gap, 11);  // 10 to 19 updates of countdown, then the decision again
        EXPECT_LE(gap, 20);
    }
    EXPECT_EQ(m["second"].state, 2);
}

TEST(AiFight, PressBeyondReachIsWithdrawnButReported) {
    // A ranged shooter without its ranged weapon drawn: the shot's reach is the melee distance.
    Machine m({ts::ConductEntity("shooter").state(3).target("player1").at(0, 0, 0), ts::conductPlayer({0, 0, 8})});
    AiConductEntity& shooter = m["shooter"];
    shooter.params.ranged = 1;
    // Behaviour 1 with the ranged fact wants to shoot, and at 8 the target is within the default
    // fire distance of 15 but far beyond the melee distance of 2.2.
    shooter.params.combatBehaviour = 1;
    shooter.params.dontVorel = 1;
    m.table.engage("shooter", true);
    m.conduct.lastStates[0] = 3;
    const Kinds kinds = m.step();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), 14);
    EXPECT_EQ(m.event(14).press, kAiPressRanged);
    // The event has already told listeners of the press when the button itself is taken back, so
    // the two deliberately disagree here.
    EXPECT_EQ(shooter.presses & kAiPressRanged, 0);
    EXPECT_NE(shooter.presses & kAiDrawRanged, 0);  // the weapon switch stays
    // The side's cooldown starts although no shot leaves, so the rest of the side waits as after a
    // real attack.
    EXPECT_EQ(m.conduct.sideCooldowns[1], 10);
}

TEST(AiFight, FailedWalkStartRestoresTheState) {
    Machine m({ts::ConductEntity("goon").state(2).at(0, 0, 0), ts::conductPlayer({0, 0, 9})});
    m.table.engage("goon", true);
    m.walkStarts = false;
    AiConductEntity& goon = m["goon"];
    // The walk is refused, so the state set for the move has to be put back: event 8 reports the
    // failure and event 12 the return to state 2.
    EXPECT_FALSE(aiMoveTo(m.conduct, goon, {0, 0, 5}, false, true, {}));
    ASSERT_EQ(m.conduct.events.size(), 2u);
    EXPECT_EQ(m.conduct.events[0].kind, 8);
    EXPECT_EQ(m.conduct.events[1].kind, 12);
    EXPECT_EQ(m.conduct.events[1].fightState, 2);
    EXPECT_EQ(goon.state, 2);
    EXPECT_EQ(goon.walk, 0);
    // Called directly, the helper leaves its events in the queue; without this the counts below
    // would include the earlier ones.
    m.conduct.events.clear();
    m.walkStarts = true;
    EXPECT_TRUE(aiMoveTo(m.conduct, goon, {0, 0, 5}, true, true, {}));
    ASSERT_EQ(m.conduct.events.size(), 2u);
    EXPECT_EQ(m.conduct.events[0].kind, 13);
    EXPECT_EQ(m.conduct.events[0].point, (Point{0, 0, 5}));
    EXPECT_EQ(m.conduct.events[1].fightState, 4);
    EXPECT_EQ(goon.countdown, 5);
    // The flag comes from the fourth argument, which was false in the refused call above.
    EXPECT_EQ(goon.forced, 1);
    // Inside its bound an enemy does not take a point outside it; outside, it may.
    goon.hasRangeBound = 1;
    // The bound contains points with z below 3, so the goon at the origin is inside it and the
    // point at 5 is outside.
    const AiRangeTest nearOrigin = [](std::uint64_t, const Point& p) { return p[2] < 3; };
    EXPECT_FALSE(aiMoveTo(m.conduct, goon, {0, 0, 5}, false, true, nearOrigin));
    goon.position = {0, 0, 4};
    EXPECT_TRUE(aiMoveTo(m.conduct, goon, {0, 0, 6}, false, true, nearOrigin));
}

TEST(AiFight, BossIgnoresSideCooldowns) {
    for (const bool boss : {false, true}) {
        Machine m({ts::ConductEntity("goon").melee().state(3).target("player1").at(0, 0, 0), ts::conductPlayer({0, 0, 1})});
        if (boss) m["goon"].params.boss = 1;
        m.table.engage("goon", true);
        m.conduct.lastStates[0] = 3;
        // The cooldown blocks the ordinary goon, while the boss presses anyway. The boss's press
        // does not restart it either, since it ends at 4 in both runs.
        m.conduct.sideCooldowns[1] = 5;  // 4 after this update's step
        const Kinds kinds = m.step();
        const bool pressed = std::find(kinds.begin(), kinds.end(), 14) != kinds.end();
        EXPECT_EQ(pressed, boss);
        EXPECT_EQ(m.conduct.sideCooldowns[1], 4);
    }
}

TEST(AiFight, NonPursuerKeepsRetargeting) {
    // Far outside its strike distance, without a ticket: the hold step every update.
    Machine m({ts::ConductEntity("first").melee().drawn(2).state(3).target("player1").at(0, 0, 1),
               ts::ConductEntity("stayer").melee().state(2).target("player1").at(0, 0, 12), ts::conductPlayer({0, 0, 0})});
    m.table.engage("first", true);
    m.table.engage("stayer", true);
    m["first"].conducted = 0;
    // Keeps the stayer from closing in, so it can do nothing but hold and search again.
    m["stayer"].params.dontVorel = 1;
    int searches = 0;
    for (int u = 0; u < 1000; ++u) {
        m.step();
        // The countdown must rest at 0. Over a thousand updates, one that kept falling below it
        // would show here.
        EXPECT_GE(m["stayer"].countdown, 0) << u;
        EXPECT_EQ(m["stayer"].state, 2) << u;
        searches += m["stayer"].countdown == 0 ? 1 : 0;
    }
    EXPECT_EQ(searches, 1000);
    EXPECT_EQ(m["stayer"].targetName, "player1");
}

TEST(AiFight, MoveStates) {
    Machine m({ts::ConductEntity("runner").melee().state(5).target("player1").at(0, 0, 0), ts::conductPlayer({0, 0, 20})});
    m.table.engage("runner", true);
    m.conduct.lastStates[0] = 5;
    AiConductEntity& runner = m["runner"];
    runner.movePoint = {0, 0, 18};
    // Walking: the target stays within max(5, strike distance) of the move point.
    EXPECT_EQ(m.step(), Kinds{});
    // The move point is at 18 and the player now at 30, so 12 apart is more than the allowed 5.
    m["player1"].position = {0, 0, 30};
    EXPECT_EQ(m.step(), (Kinds{13, 12, 12}));  // closes in: state 4, then back to 5
    EXPECT_EQ(m.last[1].fightState, 4);
    EXPECT_EQ(m.last[2].fightState, 5);
    // The new point lies short of the target by 0.8 of the melee distance: 30 - 1.76 = 28.24.
    EXPECT_NEAR(m.last[0].point[2], 30 - 0.8f * 2.2f, 1e-4f);
    // Arrived with a target: attack.
    m.walkCode = 0;
    EXPECT_EQ(m.step(), (Kinds{12}));
    // Arriving with a target switches to state 3 in the same update, without searching first.
    EXPECT_EQ(runner.state, 3);
    // A forced move in state 4 only follows the walk: arrived, move ended, then sight or idle.
    runner.state = 4;
    m.conduct.lastStates[0] = 4;
    runner.forced = 1;
    runner.moveReady = 0;
    EXPECT_EQ(m.step(), Kinds{});  // not ready: not decided
    runner.moveReady = 1;
    // The player is back within view, so the ended move leads to a sighting and state 2 instead of
    // idling.
    m["player1"].position = {0, 0, 10};
    EXPECT_EQ(m.step(), (Kinds{18, 2}));
    EXPECT_EQ(runner.state, 2);
}

TEST(AiFight, UnarmedEnemyClosesIn) {
    Machine m({ts::ConductEntity("goon").state(3).target("player1").at(0, 0, 0), ts::conductPlayer({0, 0, 10})});
    m.table.engage("goon", true);
    m.conduct.lastStates[0] = 3;
    m["goon"].params.targetDelay = 7;
    // Behaviour 3 never presses; once its side's cooldown runs it closes in.
    for (int u = 0; u < 2; ++u) {
        const Kinds kinds = m.step();
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 14), 0);
    }
    EXPECT_EQ(m["goon"].state, 5);
    // On closing in, the countdown is loaded from the target delay set above.
    EXPECT_EQ(m["goon"].countdown, 7);
    // Not closing in, it falls back to pursuing what it sees.
    m["goon"].params.dontVorel = 1;
    m["goon"].state = 3;
    m["goon"].countdown = 0;
    // Clears the cooldown left by the earlier updates, so it cannot delay the decision.
    m.conduct.sideCooldowns = {};
    m.step();
    EXPECT_EQ(m["goon"].state, 3);
    m.step();
    EXPECT_EQ(m["goon"].state, 2);
    EXPECT_GE(m["goon"].countdown, 10);
}

TEST(AiFight, WindUpAndHelpers) {
    Machine m({ts::ConductEntity("goon").melee().state(3).target("player1").at(0, 0, 0), ts::conductPlayer({3, 0, 0})});
    AiConductEntity& goon = m["goon"];
    // Because of the wind-up, state 3 leads to 31 and not straight to a strike.
    goon.params.windUp = 1;
    m.table.engage("goon", true);
    m.conduct.lastStates[0] = 3;
    m.step();
    EXPECT_EQ(goon.state, 31);
    EXPECT_EQ(goon.weaponsDrawn & 2, 2);  // drawn on entering the wind-up
    m.step();
    EXPECT_EQ(goon.state, 31);
    EXPECT_EQ(goon.faceRequested, 1);
    // A full turn is 65536, so 16384 is a quarter turn, from +z to +x.
    EXPECT_EQ(goon.faceAngle, 16384);  // toward +x
    // Moving the player from 3 to 5 away ends the wind-up without a strike. The pause that follows
    // is a base of 60 plus a draw below 30.
    m["player1"].position = {5, 0, 0};
    m.step();
    EXPECT_EQ(goon.state, 0);
    EXPECT_GE(goon.countdown, 60);
    EXPECT_LT(goon.countdown, 90);

    // With both points the same there is no direction, so the offset goes along +z: 3 + 4 = 7.
    EXPECT_EQ(aiPointNear({1, 2, 3}, {1, 2, 3}, 4), (Point{1, 2, 7}));
    // The direction (3, 0, 4) has length 5, so 2.5 along it is the halfway point.
    const Point p = aiPointNear({0, 0, 0}, {3, 0, 4}, 2.5f);
    EXPECT_FLOAT_EQ(p[0], 1.5f);
    EXPECT_FLOAT_EQ(p[2], 2.0f);
    // The counters are unsigned, so one at 0 has to stay there; taking one off would wrap it to
    // 65535.
    std::array<std::uint16_t, 2> cooldowns{0, 3};
    aiSideCooldownStep(cooldowns);
    EXPECT_EQ(cooldowns, (std::array<std::uint16_t, 2>{0, 2}));
}

}  // namespace
