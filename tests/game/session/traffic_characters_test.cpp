// Traffic and characters in a session: the character grid built once over the level's room and
// static boxes (none without room streaming, none over boxes that give no grid), the player
// and the pedestrians fed into it, and the log line of every push a drive made.
#include "game/session/level_session.hpp"

#include "tests/support/collision_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/kit_session.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/pedestrian_kit.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/traffic_level_kit.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vorel::testsupport;

constexpr const char* kGridLine = "traffic character grid: ";

TEST(SessionTrafficCharacters, TheGridIsBuiltOnceOverARoomSpannedByStaticShapes) {
    REQUIRE_GL();
    PedestrianKitOptions options;
    options.gridRoom = true;
    KitSession session(pedestrianKit(options), [](SessionInputs& inputs) { inputs.hub = pedestrianKitHub(); });
    const std::string printed = session.run(5);
    EXPECT_NE(printed.find("traffic character grid: 16 x 8 x 16 cells at update 0\n"), std::string::npos) << printed;
    EXPECT_EQ(occurrences(printed, kGridLine), 1u) << printed;
    // Fed every drive: the player as id 1 with its seated flag (off), the pedestrian of slot s
    // as s + 2 with its disabled flag (on: nobody has spawned), the flag in the class bits.
    ASSERT_NE(session->trafficFeed, nullptr);
    const vorel::runtime::TrafficCharacterFeed& feed = *session->trafficFeed;
    ASSERT_EQ(feed.entryOf.size(), 3u);
    const auto classBits = [&feed](std::uint32_t id) { return feed.grid.entries.at(feed.entryOf.at(id)).classBits; };
    EXPECT_EQ(classBits(1), vorel::runtime::kTrafficCharacterClassBase);
    for (const std::uint32_t id : {2u, 3u}) {
        ASSERT_EQ(feed.entryOf.count(id), 1u) << id;
        EXPECT_EQ(classBits(id), vorel::runtime::kTrafficCharacterClassBase + 1) << id;
    }
    // The player stands where the rig does.
    const vorel::runtime::TrafficGridEntry& player = feed.grid.entries.at(feed.entryOf.at(1));
    EXPECT_EQ(player.frame[3], session->player->position());
}

TEST(SessionTrafficCharacters, WithoutStreamingOrWithBoxesThatGiveNoGridCarsDriveWithoutCharacters) {
    REQUIRE_GL();
    struct Case {
        const char* what;
        PedestrianKitOptions options;
        bool world;  // the hub names the level a world, so its rooms stream
    };
    PedestrianKitOptions grid;
    grid.gridRoom = true;
    const Case cases[] = {
        {"streaming off", grid, false},
        // The level's only static shape is its flat floor: the grid would have no height.
        {"flat static boxes", {}, true},
    };
    for (const Case& c : cases) {
        KitSession session(pedestrianKit(c.options), [&c](SessionInputs& inputs) {
            if (c.world) inputs.hub = pedestrianKitHub();
        });
        EXPECT_EQ(session->roomStreamer.has_value(), c.world) << c.what;
        const std::string printed = session.run(5);
        EXPECT_EQ(printed.find(kGridLine), std::string::npos) << c.what << "\n" << printed;
        EXPECT_EQ(session->trafficFeed, nullptr) << c.what;
        EXPECT_EQ(session->trafficPushSupply, nullptr) << c.what;
    }
}

// The traffic kit's level with a static shape spanning its rooms, so its drives feed the grid.
GameRunFixture trafficGridKit() {
    GameRunFixture fixture = trafficLevelKit();
    vorel::assets::Model model = meshModel({});
    model.collisionItems = {collisionItem(quad({-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50})),
                            collisionItem({{{{{-50, -5, -50}, {50, 15, -50}, {50, 15, 50}}}}})};
    return fixture.with("models", "models/t/t.bfnmdl", modelFile(model));
}

TEST(SessionTrafficCharacters, EveryPushOfADriveIsLogged) {
    REQUIRE_GL();
    KitSession session(trafficGridKit(), [](SessionInputs& inputs) { inputs.hub = trafficKitHub(); });
    session.run(1);
    ASSERT_NE(session->trafficPushSupply, nullptr);
    const std::string car = session->traffic.system.cars.at(0).name;
    ASSERT_EQ(car, "Traffic01");

    vorel::runtime::TrafficPushRecord toPlayer;
    toPlayer.carSlot = 0;
    toPlayer.characterId = 1;
    toPlayer.isPlayer = true;
    vorel::runtime::TrafficPushRecord toPedestrian;
    toPedestrian.carSlot = 0;
    toPedestrian.characterId = 2;
    vorel::runtime::CharacterHitMessage hit;
    hit.hitKind = 4;
    hit.damage = 2;
    toPedestrian.delivery.push.hit = hit;
    toPedestrian.delivery.push.force = 5.5f;
    vorel::runtime::HitOutcome outcome;
    outcome.outcome = vorel::runtime::kHitDamaged;
    toPedestrian.outcome = outcome;
    vorel::runtime::TrafficPushRecord unanswered = toPedestrian;
    unanswered.characterId = 3;
    unanswered.outcome.reset();
    session->trafficPushSupply->pushes = {toPlayer, toPedestrian, unanswered};

    testing::internal::CaptureStdout();
    session->reportTrafficPushes();
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string at = " at update " + std::to_string(session->updates) + "\n";
    EXPECT_EQ(printed, "traffic car Traffic01: message 45 to the player, no hit" + at +
                           "traffic car Traffic01: message 45 to pedestrian 0, hit (kind 4, damage 2, force 5.5), "
                           "outcome 3" + at +
                           "traffic car Traffic01: message 45 to pedestrian 1, hit (kind 4, damage 2, force 5.5)" + at);
    // Taken: the next report has nothing to say.
    testing::internal::CaptureStdout();
    session->reportTrafficPushes();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
