// The level session's rescue cats: loaded with the level, their names join the animated props.
#include "game/session/level_session.hpp"

#include "tests/support/anim_writer.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelObject;

LevelObject placed(const std::string& name, const std::string& className, std::vector<vorel::assets::LevelParam> params) {
    LevelObject o;
    o.name = name;
    o.className = className;
    o.params = std::move(params);
    return o;
}

// The smallest level run with a rescue spot whose cat is a prop of the quad model, which has a
// skeleton so that the props' animations take it.
GameRunFixture catFixture() {
    GameRunFixture fixture = gameRunFixture();
    Level level;
    level.objects = {placed("Roof_Spot", "props/ability_freeplay_fireman_cat_usespot", {levelReferenceParam("Cat", "Kitty")}),
                     placed("Kitty", "props/prop_box", {levelTextParam("meshname", "quad")})};
    fixture.with("level", kGameRunLevel, levelFile(level));
    Level spotClass;
    spotClass.params = {levelReferenceParam("Cat", "")};
    fixture.with("level", "levels/props/ability_freeplay_fireman_cat_usespot.blvl", levelFile(spotClass));
    fixture.with("models", "models/quad/quad.bfnskl", skeletonFile({translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0})}));
    return fixture;
}

TEST(SessionCats, TheCatsJoinTheAnimatedProps) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    FixtureArchive files{catFixture().writer()};
    SessionInputs inputs{files.archive()};
    const auto session = quietSession(inputs);
    ASSERT_EQ(session->cats.spots.size(), 1u);
    EXPECT_EQ(session->cats.cats(), (std::vector<std::string>{"kitty"}));
    ASSERT_TRUE(session->propAnimations);
    EXPECT_NE(session->propAnimations->find("kitty"), nullptr);
}

}  // namespace
