// What blocks the pedestrians in a session: only a vehicle that moves as a rigid body (its
// driving body built, not wrecked, its object enabled), and the collision world for dodges.
#include "game/session/level_session.hpp"

#include "tests/support/car_level_kit.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/player_session.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace vorel::testsupport;

TEST(SessionPedestrianBlocking, OnlyVehiclesMovingAsRigidBodiesBlock) {
    REQUIRE_GL();
    struct Case {
        const char* what;
        std::function<void(game_level::LevelSession&)> change;
        std::size_t vehicles;
    };
    const Case cases[] = {
        {"body not built", [](game_level::LevelSession&) {}, 0},
        {"body built", [](game_level::LevelSession& s) { s.vehicleDrives[0].bodyBuilt = true; }, 1},
        {"wrecked",
         [](game_level::LevelSession& s) {
             s.vehicleDrives[0].bodyBuilt = true;
             s.vehicleDrives[0].wreck.active = true;
         },
         0},
        {"disabled",
         [](game_level::LevelSession& s) {
             s.vehicleDrives[0].bodyBuilt = true;
             s.objectState.disabled.insert("car01");
         },
         0},
    };
    for (const Case& c : cases) {
        PlayerSession session(carLevelKit());
        game_level::LevelSession& s = *session;
        ASSERT_EQ(s.vehicleDrives.size(), 1u);
        c.change(s);
        const game_pedestrian_blocking::Blocking blocking = s.pedestrianBlocking();
        EXPECT_EQ(blocking.world, &s.collision) << c.what;
        ASSERT_EQ(blocking.vehicles.size(), c.vehicles) << c.what;
        if (c.vehicles == 0) continue;
        // The car as boarding sees it: at its place, its box's half size.
        EXPECT_FLOAT_EQ(blocking.vehicles[0].position[2], kCarKitCar[2]) << c.what;
        EXPECT_FLOAT_EQ(blocking.vehicles[0].halfExtents[0], 1.0f) << c.what;
        EXPECT_FLOAT_EQ(blocking.vehicles[0].halfExtents[2], 2.0f) << c.what;
    }
}

}  // namespace
