// The level draw's choices that depend on where the player is: the sky box lowered as the
// player climbs above the sea, and the lights of the room the player stands in.
#include "game/session/level_session.hpp"

#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;

TEST(SessionDrawSky, TheSkyFollowsTheEyeLoweredByTheClimbAboveTheSea) {
    REQUIRE_GL();
    struct Case {
        const char* what;
        bool sea;
        float height;  // of the player; the sea lies kGameRunSeaDepth below the start
        float drop;
    };
    const Case cases[] = {
        {"at the start, 60 above the sea", true, 0.0f, 10.0f},
        {"150 above it, held at 120", true, 90.0f, 20.0f},
        {"below the sea", true, -70.0f, 0.0f},
        {"no sea", false, 90.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        assets::Level level = gameRunPlayerLevel(true);
        if (!c.sea) {
            std::erase_if(level.objects, [](const assets::LevelObject& o) { return o.name == "Sea"; });
        }
        FixtureArchive files{gameRunFixture().withFullPlayerLevel().with("level", kGameRunPlayerLevel, levelFile(level)).writer()};
        SessionInputs inputs{files.archive()};
        inputs.options.levelPath = kGameRunPlayerLevel;
        const auto session = quietSession(inputs);
        ASSERT_TRUE(session->hasSky);
        ASSERT_TRUE(session->player.has_value());
        ASSERT_TRUE(session->cameraRig.has_value());
        session->player->vertical.y = c.height;
        session->draw(400, 480);
        const std::array<float, 16>& sky = session->scene->instanceTransform(session->skyInstance);
        EXPECT_FLOAT_EQ(sky[12], session->drawnEye[0]);
        EXPECT_FLOAT_EQ(sky[13], session->drawnEye[1] - c.drop);
        EXPECT_FLOAT_EQ(sky[14], session->drawnEye[2]);
    }
}

}  // namespace
