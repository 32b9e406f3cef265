/*
 * Checks how level objects become particle records and how messages and time drive them. Loading
 * picks objects by the kind their class declares, reads their parameters and sets a timer from the
 * definition or from a random draw. Messages and updates then call a fake world to start and stop
 * emitters, and the set queues events that the tests drain with takeEvents. Because draining
 * empties the queue, each test takes the events at the point where it wants to tie them to a step.
 */
#include "runtime/props/particle_objects.hpp"

#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using vorel::testsupport::levelObject;

using namespace vorel::runtime;
using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
namespace ts = vorel::testsupport;

// Records what the set asks of the particle system; definition indexes below 0 are refused
// as the level session's world refuses them.
class FakeWorld : public ParticleObjectWorld {
public:
    std::uint32_t start(int definition, const std::array<float, 3>& position) override {
        // The request is logged before the refusal, so refused starts count in starts as well. A
        // return of 0 means no emitter, which is why the ids begin at 7 and not at 0.
        starts.push_back({definition, position});
        if (definition < 0) return 0;
        live.insert(next);
        return next++;
    }
    void stop(std::uint32_t emitter, float fade) override {
        stops.push_back({emitter, fade});
        // The emitter counts as gone at once, without waiting for the fade, so running() turns
        // false right after a stop.
        live.erase(emitter);
    }
    float random() override {
        ++draws;
        // A fixed value makes randomised timers predictable, and the draw counter tells whether a
        // random number was used at all.
        return 0.5f;
    }
    bool running(std::uint32_t emitter) const override { return live.count(emitter) != 0; }

    std::vector<std::pair<int, std::array<float, 3>>> starts;
    std::vector<std::pair<std::uint32_t, float>> stops;
    std::set<std::uint32_t> live;
    std::uint32_t next = 7;
    int draws = 0;
};

// The particle-object class declares every parameter an object may set.
Level particleClass(std::int32_t kind = 1) {
    Level c;
    c.params = {ts::levelIntParam("ObjectType", kind),  ts::levelIntParam("ParticleDef", 0),
                ts::levelFloatParam("ReTriggerTime", 0), ts::levelFloatParam("TimeRandomiser", 0),
                ts::levelVec3Param("initialposition", {0, 0, 0}), ts::levelIntParam("ATTR_SFX", 0),
                ts::levelIntParam("Instance", 0),         ts::levelFloatParam("Damage", 0)};
    return c;
}

struct Fixture {
    // Class fx257 has kind 257, which shares its low byte with kind 1; its object is loaded like
    // those of fx, while the one of kind 2 is not.
    std::map<std::string, Level> classes{{"fx", particleClass()}, {"prop", particleClass(2)}, {"fx257", particleClass(257)}};
    Level level;
    FakeWorld world;
    ParticleObjects set;

    void load() {
        set.load(
            level, vorel::testsupport::classLookupOf(classes),
            [](int definition) {
                // Definition 0 is timed (2 s), 1 continuous, 2 exactly 98 s.
                switch (definition) {
                case 0: return ParticleObjectDefinition{2, 0.5f};
                case 1: return ParticleObjectDefinition{100, 1.5f};
                case 2: return ParticleObjectDefinition{98, 1};
                // Other indexes, such as the -1 of the refused object, get a default definition,
                // so loading still makes a record and the refusal comes only when it is started.
                default: return ParticleObjectDefinition{};
                }
            },
            world);
    }
};

TEST(ParticleObjects, Parameters) {
    const Level c = particleClass();
    const ParticleObjectParams params = particleObjectParams(
        levelObject("a", "fx", {ts::levelFloatParam("ParticleDef", 3.9f), ts::levelIntParam("ReTriggerTime", 4),
                           ts::levelFloatParam("TimeRandomiser", 2.5f), ts::levelIntParam("ATTR_SFX", 70000),
                           ts::levelIntParam("Instance", 5), ts::levelFloatParam("Damage", 1.5f)}),
        c);
    EXPECT_EQ(params.definition, 3);       // a float truncated toward zero
    EXPECT_EQ(params.reTriggerTime, 0);    // floats read only float-typed values
    EXPECT_EQ(params.timeRandomiser, 2.5f);
    // 70000 - 65536 = 4464.
    EXPECT_EQ(params.sfx, 4464);           // the low 16 bits
    EXPECT_TRUE(params.instance);
    EXPECT_FALSE(params.justMoveSpawnPoint);  // not declared by the class
    EXPECT_EQ(params.damage, 1.5f);
}

TEST(ParticleObjects, LoadsParticleKindObjects) {
    Fixture f;
    f.level.objects = {
        levelObject("Smoke", "fx", {ts::levelVec3Param("initialposition", {1, 2, 3})}),
        levelObject("crate", "prop", {}),
        levelObject("ghost", "missing", {}),
        levelObject("Sparks", "fx257", {ts::levelIntParam("initialposition", 5), ts::levelFloatParam("TimeRandomiser", 4)}),
        levelObject("Steam", "fx", {ts::levelIntParam("ParticleDef", 1)}),
    };
    f.load();
    // Five objects give three records: crate is of another kind and ghost names a class that the
    // lookup does not have. The records keep the order of the level.
    ASSERT_EQ(f.set.records.size(), 3u);
    const ParticleObject& smoke = f.set.records[0];
    EXPECT_EQ(smoke.name, "smoke");
    EXPECT_EQ(smoke.position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(smoke.timer, 2);  // the definition's duration
    EXPECT_FALSE(smoke.continuous);
    EXPECT_TRUE(smoke.armed);
    const ParticleObject& sparks = f.set.records[1];
    EXPECT_EQ(sparks.position, (std::array<float, 3>{0, 0, 0}));  // another type: the origin
    // The definition's duration is also 2, so the timer alone would not show where it came from;
    // the single draw checked next does. Only Sparks has a randomiser above 0.
    EXPECT_EQ(sparks.timer, 2);  // random 0.5 × 4
    EXPECT_EQ(f.world.draws, 1);
    EXPECT_TRUE(f.set.records[2].continuous);
    EXPECT_NE(f.set.find("steam"), nullptr);
    // Names are stored in lower case and find compares them as given, so a caller has to pass the
    // lower-case form.
    EXPECT_EQ(f.set.find("Steam"), nullptr);
}

TEST(ParticleObjects, MessagesStartStopAndReport) {
    Fixture f;
    f.level.objects = {levelObject("refused", "fx", {ts::levelIntParam("ParticleDef", -1)}),
                       levelObject("jet", "fx", {ts::levelIntParam("ParticleDef", 1)}),
                       levelObject("idle", "fx", {}),
                       levelObject("held", "fx", {ts::levelFloatParam("ReTriggerTime", 1)})};
    f.load();
    using E = ParticleObjectEvent;

    f.set.message("refused", kMessageStart, f.world);
    f.set.message("jet", kMessageStart, f.world);
    f.set.message("jet", kMessageStart, f.world);  // running: only re-arms
    f.set.message("held", kMessageStart, f.world);  // a positive re-trigger time ignores messages
    // Message 7 leaves no event behind.
    f.set.message("jet", 7, f.world);
    auto events = f.set.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, E::refused);
    EXPECT_EQ(events[0].definition, -1);
    EXPECT_EQ(events[1].kind, E::started);
    EXPECT_EQ(events[1].emitter, 7u);
    // One request came from the refused object and one from the first start of jet. The repeated
    // start and the held object never reached the world.
    EXPECT_EQ(f.world.starts.size(), 2u);
    EXPECT_TRUE(f.set.takeEvents().empty());

    f.set.message("jet", kMessageStop, f.world);
    events = f.set.takeEvents();
    // Stopping a running record queues two events in this order: the emitter's stop with its fade,
    // then the record's disabling. The emitter id goes back to 0, so the record no longer points
    // at the stopped one.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, E::stopped);
    EXPECT_EQ(events[0].fade, 1.5f);  // the definition's longest particle life
    EXPECT_EQ(events[1].kind, E::disabled);
    EXPECT_EQ(f.world.stops, (std::vector<std::pair<std::uint32_t, float>>{{7, 1.5f}}));
    EXPECT_EQ(f.set.find("jet")->emitter, 0u);

    // An idle armed record reports its stop once.
    f.set.message("idle", kMessageStop, f.world);
    // The first stop disarmed the record, so this one adds nothing. The world is not asked to stop
    // anything either way, as idle never had an emitter.
    f.set.message("idle", kMessageStop, f.world);
    events = f.set.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, E::disabled);
    EXPECT_EQ(events[0].name, "idle");
}

TEST(ParticleObjects, TimedRecordsReportTheirFirstTimeout) {
    Fixture f;
    f.level.objects = {levelObject("timed", "fx", {}), levelObject("jet", "fx", {ts::levelIntParam("ParticleDef", 1)}),
                       levelObject("exact", "fx", {ts::levelIntParam("ParticleDef", 2)}),
                       levelObject("blocked", "fx", {ts::levelFloatParam("ReTriggerTime", -1)})};
    f.load();
    f.set.message("timed", kMessageStart, f.world);
    int disabledAt = -1;
    std::vector<std::string> disabled;
    for (int update = 1; update <= 200; ++update) {
        // The emitter disappears without a stop message, halfway through the countdown. The report
        // still waits for the timer and does not come at update 10.
        if (update == 10) f.world.live.clear();  // the emitter ran out
        f.set.update(0.1f, f.world);
        // Draining after every update ties an event to the update that caused it; a single drain
        // after the loop would lose the number 21.
        for (const auto& e : f.set.takeEvents()) {
            if (e.kind != ParticleObjectEvent::disabled) continue;
            disabled.push_back(e.name);
            if (e.name == "timed") disabledAt = update;
        }
    }
    // Counting 2 s down by 0.1 goes below 0 after the 20th update; the 21st reports it.
    EXPECT_EQ(disabledAt, 21);
    EXPECT_EQ(f.set.find("timed")->emitter, 0u);
    // A duration of exactly 98 is timed here; the continuous and blocked ones never time out.
    EXPECT_EQ(disabled, (std::vector<std::string>{"timed"}));
    // The loop covers 200 × 0.1 = 20 s, far too short for 98 s to run out, so a lower timer is the
    // sign that this record counts down. It does so without having been started.
    EXPECT_LT(f.set.find("exact")->timer, 98);
    // The timer still holds the definition's 2 s: a negative re-trigger time keeps it from
    // counting.
    EXPECT_EQ(f.set.find("blocked")->timer, 2);
    // A negative re-trigger time still takes messages.
    f.set.message("blocked", kMessageStart, f.world);
    EXPECT_EQ(f.set.takeEvents().at(0).kind, ParticleObjectEvent::started);
}

}  // namespace
