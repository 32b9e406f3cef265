// Script cars: their route functions over the level's paths, the pursuit's contact and
// damage rules, the target-hearts display and the pursuit set-up operations.
#include "runtime/traffic/script_cars.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelPath;

// Points 10 apart along x: the smooth curve through them runs straight, 10 per unit.
LevelPath straight(const std::string& name, int count, float y = 0) {
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < count; ++i) points.push_back({10.0f * static_cast<float>(i), y, 0});
    return ts::levelPath(name, points);
}

TEST(ScriptCarRoutes, LevelPathsByNameKey) {
    Level level;
    level.paths = {straight("getaway", 5), straight("alley", 3), straight("getaway", 7, 4)};
    const AiRouteFunctions routes = levelPathRouteFunctions(level);
    const std::uint32_t getaway = vorel::assets::nameHash("getaway");
    const std::uint32_t alley = vorel::assets::nameHash("alley");
    // The first path of a name key answers for it.
    EXPECT_EQ(routes.length(getaway), 5);
    EXPECT_EQ(routes.length(alley), 3);
    AiVector position{}, tangent{};
    routes.evaluate(getaway, 1.5f, &position, &tangent);
    EXPECT_NEAR(position[0], 15.0f, 1e-4f);
    EXPECT_NEAR(position[1], 0.0f, 1e-6f);
    EXPECT_NEAR(tangent[0], 1.0f, 1e-4f);
    routes.evaluate(alley, 1.0f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(routes.nearest(getaway, {23, 5, 0}, 10, 1.0f), 2.3f);
    // Squared steps below 100: 8² = 64 in steps of 0.5 (25 each) takes 3 steps.
    EXPECT_FLOAT_EQ(routes.ahead(getaway, 8.0f, 0.5f, 1.0f), 2.5f);
    // No junctions and no rejoining.
    EXPECT_EQ(routes.signal(getaway), 0u);
    AiPose pose{};
    AiVector target{};
    std::uint32_t route = 9;
    float distance = 1;
    EXPECT_FALSE(routes.follow({0, 0, 0}, pose, target, route, distance));
    EXPECT_EQ(route, 9u);

    const std::string missing = "script car route 77 is no path of the level";
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { routes.evaluate(77, 0, nullptr, nullptr); },
             [&] { routes.ahead(77, 1, 1, 0); },
             [&] { routes.nearest(77, {}, 1, 1); },
             [&] { routes.length(77); },
         })
        EXPECT_EQ(ts::errorTextOf<std::invalid_argument>(call), missing);
}

TEST(ScriptCarPursuit, ContactDamageNeedsAFastTouchOnAPursuedCar) {
    struct Case {
        const char* what;
        std::uint8_t state;
        std::uint8_t holdTicks;
        VoreldCarContact contact;
        bool damages;
    };
    const Case cases[] = {
        {"exactly 3.0", 5, 0, {1, 0, 3.0f}, false},
        {"3.01", 5, 0, {1, 0, 3.01f}, true},
        {"not touching", 5, 0, {0, 0, 10.0f}, false},
        {"excluded", 5, 0, {1, 1, 10.0f}, false},
        {"immune", 5, 1, {1, 0, 10.0f}, false},
        {"driving, not pursued", 2, 0, {1, 0, 10.0f}, false},
        {"stopping", 6, 0, {1, 0, 10.0f}, false},
        {"NaN speed", 5, 0, {1, 0, std::numeric_limits<float>::quiet_NaN()}, false},
    };
    for (const Case& c : cases) {
        AiDriverRecord record;
        record.state = c.state;
        record.holdTicks = c.holdTicks;
        const auto message = voreldCarContactDamage(record, c.contact);
        ASSERT_EQ(message.has_value(), c.damages) << c.what;
        if (!message) continue;
        EXPECT_EQ(message->amount, 1) << c.what;
        EXPECT_EQ(message->fraction, 0.0f) << c.what;
        EXPECT_EQ(message->kind, 11) << c.what;
        EXPECT_EQ(message->harmless, 0) << c.what;
        EXPECT_EQ(message->source, 0) << c.what;
    }
}

TEST(ScriptCarPursuit, OnlyTheLastHeartEndsThePursuit) {
    struct Case {
        const char* what;
        std::uint8_t state, requested, hearts;
        DamageMessage damage;
        VoreldDamageOutcome outcome;
        std::uint8_t holdTicks, requestedAfter, heartsAfter;
    };
    const DamageMessage bump{1, 0, 11, 0, 0};
    const DamageMessage blast{3, 0, 2, 0, 0};
    const Case cases[] = {
        {"already ending", 5, 6, 1, bump, {true, false}, 0, 6, 1},
        {"no hearts", 5, 5, 0, bump, {false, false}, 0, 5, 0},
        {"hearts left after a bump", 5, 5, 2, bump, {false, false}, 128, 5, 2},
        {"hearts left after a blast", 5, 5, 4, blast, {false, false}, 0, 5, 4},
        {"destroying source", 5, 5, 1, {1, 0, 11, 0, 6}, {false, false}, 128, 5, 1},
        {"not pursued", 2, 2, 1, bump, {false, false}, 128, 2, 1},
        {"last heart", 5, 5, 1, bump, {true, true}, 0, 6, 0},
        {"more than the hearts", 5, 5, 2, blast, {true, true}, 0, 6, 0},
    };
    for (const Case& c : cases) {
        AiDriverRecord record;
        record.state = c.state;
        record.requestedState = c.requested;
        VehicleRecord vehicle;
        vehicle.hearts = c.hearts;
        const VoreldDamageOutcome outcome = voreldCarDamage(record, vehicle, c.damage);
        EXPECT_EQ(outcome.ended, c.outcome.ended) << c.what;
        EXPECT_EQ(outcome.endedNow, c.outcome.endedNow) << c.what;
        EXPECT_EQ(record.holdTicks, c.holdTicks) << c.what;
        EXPECT_EQ(record.requestedState, c.requestedAfter) << c.what;
        EXPECT_EQ(vehicle.hearts, c.heartsAfter) << c.what;
    }
}

TEST(ScriptCarPursuit, AHitMakesTheCarImmuneUntilItsHoldRunsOut) {
    AiDriverRecord record;
    record.state = 5;
    record.requestedState = 5;
    VehicleRecord vehicle;
    vehicle.hearts = 3;
    EXPECT_FALSE(voreldCarContact(record, vehicle, {1, 0, 3.0f}).has_value());
    const auto hit = voreldCarContact(record, vehicle, {1, 0, 13.0f});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->message.kind, 11);
    EXPECT_FALSE(hit->outcome.ended);
    EXPECT_FLOAT_EQ(hit->velocityScale, 0.8f);
    EXPECT_EQ(record.holdTicks, 128);
    EXPECT_FALSE(voreldCarContact(record, vehicle, {1, 0, 13.0f}).has_value());
    // The session takes the hearts; once the hold is over the last one ends the pursuit.
    record.holdTicks = 0;
    vehicle.hearts = 1;
    const auto last = voreldCarContact(record, vehicle, {1, 0, 40.0f});
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(last->outcome.endedNow);
    EXPECT_FLOAT_EQ(last->velocityScale, 0.4f);
    EXPECT_EQ(record.requestedState, 6);
}

TEST(ScriptCarPursuit, VelocityScaleByContactSpeed) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float speed, scale;
    };
    const Case cases[] = {
        {0, 0.9f},    {11.9f, 0.9f}, {12, 0.8f},   {23.9f, 0.8f},  {24, 0.7f},
        {35.9f, 0.7f}, {36, 0.4f},   {1000, 0.4f}, {-11.9f, 0.9f}, {-12, 0.4f},
        {-1e30f, 0.4f}, {inf, 0.4f}, {-inf, 0.4f}, {std::numeric_limits<float>::quiet_NaN(), 0.4f},
    };
    for (const Case& c : cases) EXPECT_EQ(voreldCarVelocityScale(c.speed), c.scale) << c.speed;
}

TEST(ScriptCarPursuit, TargetHeartsFollowTheSource) {
    TargetHeartsDisplay display = targetHeartsOff();
    EXPECT_FALSE(display.visible);
    EXPECT_EQ(display.maxHearts, 0);
    EXPECT_TRUE(display.portraitPath.empty());
    struct Step {
        const char* what;
        TargetHeartsSource source;
        bool visible;
        std::uint16_t previous, hearts, maximum;
        std::array<float, 2> blend;
        const char* name;
    };
    const Step steps[] = {
        {"a new maximum starts full", {1, "van", 3, 3, "robber"}, true, 3, 3, 3, {0, 1}, "van"},
        {"a heart lost blends", {1, "van", 2, 3, "robber"}, true, 3, 2, 3, {1, 0}, "van"},
        {"steady", {2, "van", 2, 3, "robber"}, true, 2, 2, 3, {0, 1}, "van"},
        {"maximum 255 hides", {1, "van", 2, 255, "robber"}, false, 255, 2, 255, {1, 0}, "van"},
        {"255 steady still blends", {1, "van", 2, 255, "robber"}, false, 2, 2, 255, {1, 0}, "van"},
        {"off with a maximum clears", {0, "van", 9, 9, "x"}, false, 0, 0, 0, {0, 1}, ""},
        {"off again", {0, "", 0, 0, ""}, false, 0, 0, 0, {0, 1}, ""},
        {"maximum 0 hides", {1, "bus", 0, 0, "cop"}, false, 0, 0, 0, {0, 1}, "bus"},
        {"maximum 254 shows", {1, "bus", 7, 254, "cop"}, true, 254, 7, 254, {1, 0}, "bus"},
    };
    for (const Step& s : steps) {
        setTargetHearts(display, s.source);
        EXPECT_EQ(display.visible, s.visible) << s.what;
        EXPECT_EQ(display.previousHearts, s.previous) << s.what;
        EXPECT_EQ(display.hearts, s.hearts) << s.what;
        EXPECT_EQ(display.maxHearts, s.maximum) << s.what;
        EXPECT_EQ(display.blend, s.blend) << s.what;
        EXPECT_EQ(display.vehicleName, s.name) << s.what;
    }
    EXPECT_EQ(display.portraitPath, "Sprites/portraits/cop.png");

    // Turning off with no maximum keeps the hearts as the previous count to blend from.
    TargetHeartsDisplay fading;
    fading.hearts = 2;
    setTargetHearts(fading, {0, "van", 0, 0, ""});
    EXPECT_EQ(fading.previousHearts, 2);
    EXPECT_EQ(fading.hearts, 0);
    EXPECT_EQ(fading.blend, (std::array<float, 2>{1, 0}));

    // The portrait name is put in as it stands, never read as a format.
    setTargetHearts(display, {1, "bus", 1, 2, "a%sb%d"});
    EXPECT_EQ(display.portraitPath, "Sprites/portraits/a%sb%d.png");
    EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([&] { setTargetHearts(display, {3, "bus", 1, 2, "cop"}); }),
              "target hearts kind 3 is unknown");
}

TEST(ScriptCarPursuit, ReturnDisplayAndNodeTest) {
    struct Return {
        bool flag;
        std::optional<std::uint8_t> state;
        bool shows;
    };
    const Return returns[] = {
        {false, 5, true}, {true, 5, false}, {false, std::nullopt, false}, {false, 2, false}, {false, 6, false},
    };
    for (const Return& r : returns)
        EXPECT_EQ(vehicleReturnShowsTarget(r.flag, r.state), r.shows) << r.flag << " " << int(r.state.value_or(99));

    TrafficNodeBytes bytes{7, 0xFF, 0xFF};
    voreldNodeTest(false, bytes);
    EXPECT_EQ(bytes.level, 7);
    EXPECT_EQ(bytes.flags, 0xFF);
    voreldNodeTest(true, bytes);
    EXPECT_EQ(bytes.level, 255);
    EXPECT_EQ(bytes.flags, 0xCF);
    EXPECT_EQ(bytes.flags2, 0xFF);
}

}  // namespace
