// The brake lights of the traffic car slots: node lookup, the queues the level session drains,
// glow ids and disabling.
#include "runtime/traffic/traffic_car_lights.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// A lookup returns the index of the first node whose whole name matches, or -1. Nodes 2 and 3
// differ only in letter case, so "BRAKEL" must give 2, while "brake" and "glows" show that a
// prefix or an extra letter is no match.
TEST(TrafficLightNodes, NamesMatchIgnoringLetterCaseOnly) {
    const std::vector<std::string> nodes = {"Body", "", "BrakeL", "brakel", "BrakeR ", "glow"};
    struct Case {
        std::string name;
        std::int32_t index;
    };
    const Case cases[] = {
        {"brakel", 2},   // the first of two matches
        {"BRAKEL", 2},   {"Body", 0},     {"BrakeR", -1},  // the node has a trailing space
        {"BrakeR  ", -1}, {"brake", -1},  {"glows", -1},   {"", -1},  // empty never matches, even an empty node
        {"\xC4", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(trafficLightNodeIndex(nodes, c.name), c.index) << c.name;
    EXPECT_EQ(trafficLightNodeIndex({}, "body"), -1);
}

// Names are resolved position by position: an empty or unknown name leaves -1 in its own place and
// later entries do not move up. So "glow_a", the fourth locator, lands in glow slot 3 with node 3,
// although slots 1 and 2 found nothing.
TEST(TrafficLightNodes, ACarClassFindsItsLampsAndGlowLocators) {
    const std::vector<std::string> nodes = {"chassis", "lamp_l", "lamp_r", "glow_a", "Glow_B"};
    TrafficBrakeLightClass lightClass;
    lightClass.models = {"LAMP_R", ""};
    lightClass.locators = {"glow_b", "", "missing", "glow_a"};
    lightClass.particle = 17;
    const TrafficBrakeLights lights = makeTrafficBrakeLights(lightClass, nodes);
    EXPECT_EQ(lights.lampNodes, (std::array<std::int32_t, 2>{2, -1}));
    EXPECT_EQ(lights.glowNodes, (std::array<std::int32_t, 4>{4, -1, -1, 3}));
    EXPECT_EQ(lights.glowIds, (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(lights.level, 0.0f);
    EXPECT_EQ(lights.particle, 17);
    // Building the record does not mark it as configured; that happens when setup stores it for a
    // car.
    EXPECT_FALSE(lights.configured);
}

// Shared record for the tests below. Glow slot 1 has no node, so a full set of glow requests
// covers slots 0, 2 and 3 only.
TrafficBrakeLights carLights() {
    TrafficBrakeLights lights;
    lights.lampNodes = {6, 7};
    lights.glowNodes = {10, -1, 12, 13};
    lights.particle = 33;
    return lights;
}

bool sameChange(const TrafficCarPartChange& a, const TrafficCarPartChange& b) {
    return a.car == b.car && a.node == b.node && a.shown == b.shown && a.level == b.level;
}

bool sameRequest(const TrafficCarGlowRequest& a, const TrafficCarGlowRequest& b) {
    return a.car == b.car && a.slot == b.slot && a.node == b.node && a.particle == b.particle && a.start == b.start &&
           a.id == b.id;
}

// Order matters as well as content. The size assertion guards the indexing below, but in a helper
// it only returns from the helper, so the calling test carries on after a mismatch.
void expectChanges(const std::vector<TrafficCarPartChange>& got, const std::vector<TrafficCarPartChange>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(sameChange(got[i], want[i])) << "change " << i << ": node " << got[i].node << " shown "
                                                 << got[i].shown << " level " << int(got[i].level);
}

void expectRequests(const std::vector<TrafficCarGlowRequest>& got, const std::vector<TrafficCarGlowRequest>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(sameRequest(got[i], want[i])) << "request " << i << ": slot " << got[i].slot << " start "
                                                  << got[i].start << " id " << got[i].id;
}

// Setup queues one hide per lamp node that exists, in lamp order and not node order: lamps 4 and 2
// give hides for 4, then 2. Only -1 means no lamp, so node 0 is hidden like any other.
TEST(TrafficCarLights, SetupHidesTheLampsItHas) {
    struct Case {
        std::array<std::int32_t, 2> lamps;
        std::vector<TrafficCarPartChange> hides;
    };
    const Case cases[] = {
        {{-1, -1}, {}},
        {{0, -1}, {{1, 0, false, 0}}},
        {{-1, 5}, {{1, 5, false, 0}}},
        {{4, 2}, {{1, 4, false, 0}, {1, 2, false, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lamps[0] << " " << c.lamps[1]);
        TrafficCarLights store;
        store.load(2);
        // Set before setup, and contradicted by the record's own culled value below, so the check
        // can tell which of the two survives.
        store.setNodeCulled(1, true);
        TrafficBrakeLights record = carLights();
        record.lampNodes = c.lamps;
        // A nonzero id and level differ from the values load leaves behind, which proves that
        // setup copies them from the record.
        record.glowIds = {0, 0, 9, 0};
        record.level = 0.5f;
        record.culled = false;
        store.setup(1, record);
        EXPECT_TRUE(store.configured(1));
        EXPECT_FALSE(store.configured(0));
        const TrafficBrakeLights& kept = store.lights[1];
        EXPECT_TRUE(kept.culled);  // setup keeps the culling the session set
        EXPECT_EQ(kept.glowNodes, record.glowNodes);
        EXPECT_EQ(kept.glowIds, record.glowIds);
        EXPECT_EQ(kept.level, 0.5f);
        EXPECT_EQ(kept.particle, 33);
        const TrafficCarLightChanges taken = store.takeChanges();
        expectChanges(taken.changes, c.hides);
        EXPECT_TRUE(taken.glowRequests.empty());
    }
}

TEST(TrafficCarLights, BrakingLightsLampsAndGlowsUntilTheGlowsEnd) {
    TrafficCarLights store;
    store.load(3);
    store.run(2, 1.0f, 0.1f);  // never set up: nothing
    EXPECT_TRUE(store.takeChanges().changes.empty());

    store.setup(2, carLights());
    // Drains the two hides queued by setup, so the next take holds only what run adds.
    store.takeChanges();

    store.run(2, 1.0f, 0.1f);
    TrafficCarLightChanges taken = store.takeChanges();
    expectChanges(taken.changes, {{2, 6, true, 255}, {2, 7, true, 255}});
    expectRequests(taken.glowRequests, {{2, 0, 10, 33, true, 0}, {2, 2, 12, 33, true, 0}, {2, 3, 13, 33, true, 0}});

    // The session reports the glows it started; running ones are not started again.
    store.glowStarted(2, 0, 100);
    // Slot 3 is left unreported. Its id is still 0, so the next run asks for that glow again,
    // while slots 0 and 2 stay quiet. The lamps are already at full level and queue no change.
    store.glowStarted(2, 2, 102);
    store.run(2, 1.0f, 0.1f);
    taken = store.takeChanges();
    EXPECT_TRUE(taken.changes.empty());
    expectRequests(taken.glowRequests, {{2, 3, 13, 33, true, 0}});
    store.glowStarted(2, 3, 103);

    // Braking ends: the lamps fade and the glows are asked to stop until their end events.
    store.run(2, 0.0f, 0.25f);
    taken = store.takeChanges();
    expectChanges(taken.changes, {{2, 6, true, 127}, {2, 7, true, 127}});  // 255 x 0.5 cut to 127
    // A stop request carries the id the session reported for that slot, whereas a start request
    // carries 0.
    const std::vector<TrafficCarGlowRequest> stops = {
        {2, 0, 10, 33, false, 100}, {2, 2, 12, 33, false, 102}, {2, 3, 13, 33, false, 103}};
    expectRequests(taken.glowRequests, stops);

    store.glowEvent(2, 102, 1);  // not an end event
    store.glowEvent(2, 100, 2);
    // The level falls by 0.5 for each 0.25 step, so this second step goes from 0.5 to 0 and the
    // lamps are hidden. Event 2 cleared id 100, so slot 0 gets no more stops; id 102 only had
    // event 1 and is asked to stop again.
    store.run(2, 0.0f, 0.25f);
    taken = store.takeChanges();
    expectChanges(taken.changes, {{2, 6, false, 0}, {2, 7, false, 0}});
    expectRequests(taken.glowRequests, {stops[1], stops[2]});
}

TEST(TrafficCarLights, ACulledCarLightsItsLampsButRunsNoGlow) {
    TrafficCarLights store;
    store.load(1);
    store.setup(0, carLights());
    // Only slot 3 has a running glow, so it is the only one that can be asked to stop once the car
    // is culled.
    store.glowStarted(0, 3, 55);
    store.setNodeCulled(0, true);
    store.takeChanges();

    store.run(0, 1.0f, 0.1f);
    TrafficCarLightChanges taken = store.takeChanges();
    expectChanges(taken.changes, {{0, 6, true, 255}, {0, 7, true, 255}});
    expectRequests(taken.glowRequests, {{0, 3, 13, 33, false, 55}});

    // Back in view while still braking, the glows start again (the running one stays).
    store.setNodeCulled(0, false);
    // No end event came for id 55, so slot 3 still counts as running and only slots 0 and 2 are
    // started.
    store.run(0, 1.0f, 0.1f);
    taken = store.takeChanges();
    EXPECT_TRUE(taken.changes.empty());
    expectRequests(taken.glowRequests, {{0, 0, 10, 33, true, 0}, {0, 2, 12, 33, true, 0}});
}

TEST(TrafficCarLights, DisableHidesLampsAndStopsGlowsOnce) {
    TrafficCarLights store;
    store.load(2);
    store.disable(0);  // not set up: nothing
    EXPECT_TRUE(store.takeChanges().changes.empty());

    store.setup(0, carLights());
    store.run(0, 1.0f, 0.1f);
    // Slot 2 is never reported as started, so disable has no id to stop there.
    store.glowStarted(0, 0, 70);
    store.glowStarted(0, 3, 73);
    store.takeChanges();

    store.disable(0);
    TrafficCarLightChanges taken = store.takeChanges();
    expectChanges(taken.changes, {{0, 6, false, 0}, {0, 7, false, 0}});
    expectRequests(taken.glowRequests, {{0, 0, 10, 33, false, 70}, {0, 3, 13, 33, false, 73}});
    // Disable clears the ids at once. During a fade, run keeps them until the end event and
    // repeats its stops.
    EXPECT_EQ(store.lights[0].glowIds, (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(store.lights[0].level, 0.0f);

    // A second disable queues the hides again, but with the ids already 0 there is nothing left to
    // stop.
    store.disable(0);
    taken = store.takeChanges();
    expectChanges(taken.changes, {{0, 6, false, 0}, {0, 7, false, 0}});
    EXPECT_TRUE(taken.glowRequests.empty());

    // Still configured: braking again lights the car.
    EXPECT_TRUE(store.configured(0));
    // Disable reset the level to 0, so full braking counts as a lamp change again and all three
    // glows are requested anew.
    store.run(0, 1.0f, 0.1f);
    taken = store.takeChanges();
    expectChanges(taken.changes, {{0, 6, true, 255}, {0, 7, true, 255}});
    EXPECT_EQ(taken.glowRequests.size(), 3u);
}

TEST(TrafficCarLights, QueuesAreDrainedAndLoadStartsOver) {
    TrafficCarLights store;
    store.load(2);
    store.setup(0, carLights());
    store.setup(1, carLights());
    store.run(1, 1.0f, 0.1f);
    TrafficCarLightChanges taken = store.takeChanges();
    ASSERT_EQ(taken.changes.size(), 6u);  // two hides per setup, then car 1's two lamps
    EXPECT_EQ(taken.changes[0].car, 0u);
    EXPECT_EQ(taken.changes[3].car, 1u);
    EXPECT_TRUE(taken.changes[5].shown);
    taken = store.takeChanges();
    EXPECT_TRUE(taken.changes.empty());
    EXPECT_TRUE(taken.glowRequests.empty());

    // Leaves a fade step in the queue, and the next two calls leave an id and a culled mark on car
    // 1, so load has real state to discard.
    store.run(1, 0.0f, 0.1f);
    store.glowStarted(1, 0, 5);
    store.setNodeCulled(1, true);
    store.load(3);
    EXPECT_EQ(store.lights.size(), 3u);
    EXPECT_TRUE(store.changes.empty());
    // Load must release the queue's storage, not just empty it: clear() alone would keep the
    // capacity.
    EXPECT_EQ(store.changes.capacity(), 0u);
    EXPECT_EQ(store.glowRequests.capacity(), 0u);
    for (const TrafficBrakeLights& fresh : store.lights) {
        EXPECT_EQ(fresh.lampNodes, (std::array<std::int32_t, 2>{-1, -1}));
        EXPECT_EQ(fresh.glowNodes, (std::array<std::int32_t, 4>{-1, -1, -1, -1}));
        EXPECT_EQ(fresh.glowIds, (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
        EXPECT_EQ(fresh.level, 0.0f);
        EXPECT_EQ(fresh.particle, 0);
        EXPECT_FALSE(fresh.culled);
        EXPECT_FALSE(fresh.configured);
    }
}

// With two cars loaded, slot 2 is the first one past the end. Each call must throw, and none may
// leave a change in the queue.
TEST(TrafficCarLights, SlotsAreChecked) {
    TrafficCarLights store;
    store.load(2);
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"configured", [&] { (void)store.configured(2); }},
        {"setNodeCulled", [&] { store.setNodeCulled(2, true); }},
        {"setup", [&] { store.setup(2, carLights()); }},
        {"run", [&] { store.run(2, 1.0f, 0.1f); }},
        {"glowStarted", [&] { store.glowStarted(2, 0, 1); }},
        {"glowEvent", [&] { store.glowEvent(2, 1, 2); }},
        {"disable", [&] { store.disable(2); }},
    };
    for (const auto& [name, call] : calls) EXPECT_THROW(call(), std::out_of_range) << name;
    EXPECT_TRUE(store.changes.empty());

    // The glow slot is checked first, with its own text.
    for (std::uint64_t slot : {std::uint64_t{1}, std::uint64_t{9}}) {
        // Car 1 exists and car 9 does not, yet both give the glow slot text. With car 9 both
        // arguments are out of range, so the text shows which check runs first.
        EXPECT_EQ(ts::errorTextOf<std::out_of_range>([&] { store.glowStarted(slot, 4, 1); }),
                  "traffic brake light glow slot")
            << slot;
    }
    // Glow slot 3 is the last valid one, and the id is stored even though car 1 was never set up.
    store.glowStarted(1, 3, 8);
    EXPECT_EQ(store.lights[1].glowIds[3], 8u);
}

}  // namespace
