// Character visibility: the figures the placed-object state hides, a cutscene holds or a vehicle
// swallows, frame by frame, and the figures other rules hid.
#include "game/session/character_visibility.hpp"

#include "assets/placements.hpp"
#include "render/scene.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
namespace render = vorel::render;

// Runs one visibility rule over three characters for six frames and checks after each which
// figures are drawn and which the rule records as hidden by itself. Guard and Rider have a figure
// in the scene, Ghost has an empty slot. In a frame another rule may first switch a figure; then
// the rule is applied with the state's hidden names, a cutscene test by object number and a
// vehicle test by name. The frames share one scene and one rule object, so their order matters.
TEST(CharacterVisibility, HidesByStateAndVehicleShowsHeldAndLeavesOthersFiguresAlone) {
    REQUIRE_GL();
    FixtureArchive files(characterArchive());
    render::Scene scene(files.archive(), {});
    std::vector<assets::CharacterObject> characters;
    std::vector<std::optional<render::CharacterInstance>> instances;
    const auto add = [&](const std::string& name, std::uint64_t object, bool placed, const std::string& hat = "") {
        assets::CharacterObject c = levelCharacter(name, "char_body", "class_hero", {0, 0, 0}, hat);
        c.placement.objectIndex = object;
        if (placed) {
            instances.push_back(render::addCharacter(scene, characterBaseLook(), c.appearance, c.hatModel, name,
                                                     assets::placementMatrix(c.placement)));
        } else {
            // A character without a figure still takes a slot, so that instances and characters
            // keep the same index.
            instances.emplace_back();
        }
        characters.push_back(std::move(c));
    };
    add("Guard", 10, true, "hat_top");
    add("Rider", 11, true);
    add("Ghost", 12, false);
    ASSERT_TRUE(instances[0]->hat.has_value());
    const render::CharacterInstance guard = *instances[0];
    const render::CharacterInstance rider = *instances[1];
    // Reads a figure's visibility from its body and expects head and hat to agree, so switching
    // just some of the parts fails here.
    const auto shown = [&](const render::CharacterInstance& c) {
        const bool body = scene.instanceVisible(c.body);
        EXPECT_EQ(scene.instanceVisible(c.head), body);
        if (c.hat) {
            EXPECT_EQ(scene.instanceVisible(*c.hat), body);
        }
        return body;
    };

    // Per frame: what the state hides, what a cutscene holds, who sits in a vehicle, a figure
    // another rule switches before this one runs; then who is shown and who this rule hides.
    struct Frame {
        const char* what;
        std::set<std::string> hidden;
        std::set<std::uint64_t> held;
        std::set<std::string> aboard;
        std::optional<std::pair<int, bool>> otherRule;  // character, visible
        bool guardShown, riderShown;
        std::vector<bool> hiddenBits;
    };
    // A cutscene's hold beats the state: in frame four the guard is hidden by name but held as
    // object 10, so it is drawn. A vehicle beats the hold: in frame five the rider is held as
    // object 11 but aboard, so it is hidden. Ghost's bit stays false even when the state hides it,
    // as it has no figure. In the last frame the rider's bit is set from frame five and it is
    // shown again, while the guard's bit is clear, so the other rule's hiding stands.
    const Frame frames[] = {
        {"all drawn", {}, {}, {}, std::nullopt, true, true, {false, false, false}},
        {"the state hides the guard, the rider boards", {"guard"}, {}, {"rider"}, std::nullopt, false, false,
         {true, true, false}},
        {"shown by another rule, hidden again", {"guard", "ghost"}, {}, {"rider"}, std::pair{0, true}, false, false,
         {true, true, false}},
        {"a cutscene holds the guard, the rider gets off", {"guard"}, {10}, {}, std::nullopt, true, true,
         {false, false, false}},
        {"held but aboard", {}, {11}, {"rider"}, std::nullopt, true, false, {false, true, false}},
        {"another rule hid a figure this one never hid", {}, {}, {}, std::pair{0, false}, false, true,
         {false, false, false}},
    };
    game_object_visibility::CharacterVisibility visibility;
    std::vector<std::string> askedAboard;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        assets::PlacedObjectState state;
        state.hidden = f.hidden;
        if (f.otherRule) {
            const render::CharacterInstance& c = f.otherRule->first == 0 ? guard : rider;
            scene.setInstanceVisible(c.body, f.otherRule->second);
            scene.setInstanceVisible(c.head, f.otherRule->second);
            if (c.hat) scene.setInstanceVisible(*c.hat, f.otherRule->second);
        }
        askedAboard.clear();
        visibility.apply(
            scene, characters, instances, state, [&](std::uint64_t object) { return f.held.count(object) != 0; },
            [&](const std::string& name) {
                askedAboard.push_back(name);
                return f.aboard.count(name) != 0;
            });
        EXPECT_EQ(shown(guard), f.guardShown);
        EXPECT_EQ(shown(rider), f.riderShown);
        EXPECT_EQ(visibility.hidden, f.hiddenBits);
        // The vehicle test is asked by lower-cased name.
        for (const std::string& name : askedAboard) {
            EXPECT_TRUE(name == "guard" || name == "rider" || name == "ghost") << name;
        }
    }
}

}  // namespace
