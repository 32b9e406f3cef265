// The level session's answer to where an objective's use marker stands: the use point of the
// use spot of that name, while the object holds a use-marker slot.
#include "game/session/level_session.hpp"

#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vorel::testsupport;

vorel::runtime::UseMarkers::Slot slot(const std::string& name, std::uint32_t phase, float time) {
    vorel::runtime::UseMarkers::Slot s;
    s.used = true;
    s.name = name;
    s.phase = phase;
    s.time = time;
    return s;
}

TEST(SessionObjectiveUseMarker, TheSlottedSpotsUsePointThroughItsMatrixWithTheMarkersAlpha) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    FixtureArchive files{gameRunFixture().writer()};
    SessionInputs inputs{files.archive()};
    testing::internal::CaptureStdout();
    const auto session = std::make_unique<game_level::LevelSession>(inputs.shared);
    testing::internal::GetCapturedStdout();

    // "lever": turned a quarter about y, stretched 2x along its own y, standing at (10, 2, -3),
    // with its use point at (1, 0.5, 2) in its own frame. Column-major: the columns are the
    // images of the x, y and z axes, then the translation.
    vorel::runtime::UseSpot lever;
    lever.name = "lever";
    lever.matrix = {0, 0, -1, 0, 0, 2, 0, 0, 1, 0, 0, 0, 10, 2, -3, 1};
    lever.zoneCentre = {1, 0.5f, 2};
    vorel::runtime::UseSpot crate = lever;
    crate.name = "crate";
    session->useSpots.spots = {crate, lever};
    // "lever" a little into its fade-in (0.06 s of 0.15 s: alpha 0.4); "ghost" and "LEVER" hold
    // slots but no spot carries their exact names; "crate" has a spot and no slot.
    session->useMarkers.slots[0] = slot("ghost", 2, 0);
    session->useMarkers.slots[3] = slot("lever", 1, 0.06f);
    session->useMarkers.slots[5] = slot("LEVER", 2, 0);

    // Worked by hand: 1 x (0, 0, -1) + 0.5 x (0, 2, 0) + 2 x (1, 0, 0) + (10, 2, -3).
    float point[3] = {};
    float alpha = -1;
    ASSERT_TRUE(session->objectiveUseMarker("lever", point, alpha));
    EXPECT_FLOAT_EQ(point[0], 12.0f);
    EXPECT_FLOAT_EQ(point[1], 3.0f);
    EXPECT_FLOAT_EQ(point[2], -4.0f);
    EXPECT_NEAR(alpha, 0.4f, 1e-6f);

    for (const char* name : {"crate", "ghost", "LEVER", "nothing"}) {
        EXPECT_FALSE(session->objectiveUseMarker(name, point, alpha)) << name;
    }
    // A slot that is no longer in use does not count.
    session->useMarkers.slots[3].used = false;
    EXPECT_FALSE(session->objectiveUseMarker("lever", point, alpha));
}

}  // namespace
