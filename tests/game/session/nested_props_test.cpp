// Props nested in the class of a placed prop: added once at load with the placement's matrix
// applied, counted in the load report, and shown only while their owner is drawn.
#include "game/session/level_session.hpp"

#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vorel::testsupport;

TEST(SessionNestedProps, AClassesPropsAreAddedOnceAndFollowTheirOwnersVisibility) {
    std::string why;
    GlContext* gl = sharedGlContext(why);
    if (gl == nullptr) GTEST_SKIP() << why;
    // The box's class holds two quads, 1 and 2 above its own origin.
    vorel::assets::Level boxClass;
    boxClass.params = {levelTextParam("meshname", ""), levelVec3Param("initialposition", {0, 0, 0}),
                       levelVec3Param("initialorientation", {0, 0, 0})};
    boxClass.objects = {
        levelObject("Lid", "props/prop_lid", {levelTextParam("meshname", "quad"), levelVec3Param("initialposition", {0, 1, 0})}),
        levelObject("Top", "props/prop_lid", {levelTextParam("meshname", "quad"), levelVec3Param("initialposition", {0, 2, 0})}),
    };
    vorel::assets::Level lidClass;
    lidClass.params = boxClass.params;
    GameRunFixture fixture = gameRunFixture();
    fixture.with("level", "levels/props/prop_box.blvl", levelFile(boxClass));
    fixture.with("level", "levels/props/prop_lid.blvl", levelFile(lidClass));
    FixtureArchive files(fixture.writer());
    SessionInputs inputs(files.archive());
    std::string printed;
    std::unique_ptr<game_level::LevelSession> session = quietSession(inputs, &printed);
    EXPECT_NE(printed.find("nested objects drawn: 2\n"), std::string::npos) << printed;
    ASSERT_EQ(session->nestedProps.size(), 2u);
    // The box stands at the origin turned half a turn: the lid 1 above it.
    const auto& [owner, lid] = session->nestedProps[0];
    EXPECT_EQ(owner, 0u);
    EXPECT_NEAR(session->scene->instanceTransform(lid)[13], 1.0f, 1e-5f);

    session->draw(gl->width(), gl->height());
    EXPECT_TRUE(session->scene->instanceVisible(lid));
    session->objectState.hidden.insert("box");  // the owner is not drawn
    session->draw(gl->width(), gl->height());
    EXPECT_FALSE(session->scene->instanceVisible(lid));
}

}  // namespace
