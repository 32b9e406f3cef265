// The level's characters: who gets an entry and under which name, the clip cache and the
// character clips scripts play, the idle variations, the clock and the poses.
#include "game/session/level_characters.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "render/scene.hpp"
#include "runtime/script/animation_slots.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
namespace render = vorel::render;
using game_characters::LevelCharacters;

constexpr const char* kHeroIdle = "models/char_pelmin/class_hero/idle_pelmin.bfnanm";
constexpr const char* kHeroIdle2 = "models/char_pelmin/class_hero/idle2_pelmin.bfnanm";

// The character archive plus: a second hero idle; a class with only "idle2", one with only
// "idle" and one with neither (no generic idle either); script clips of 5 frames at 30 fps,
// once and looping, and one of 10 frames that reads no rate at all.
ArchiveWriter archiveWithClips() {
    ArchiveWriter w = characterArchive(true, false);
    w.add(kHeroIdle2, characterStepClip(3));
    w.add("models/char_pelmin/class_second/idle2_pelmin.bfnanm", characterStepClip(2));
    w.add("models/char_pelmin/class_first/idle_pelmin.bfnanm", characterStepClip(2));
    w.add("models/char_pelmin/scripted/wave_pelmin.bfnanm", characterStepClip(5));
    w.add("models/char_pelmin/scripted/spin_pelmin.bfnanm", characterStepClip(5, 1, true));
    w.add("models/char_pelmin/scripted/still_pelmin.bfnanm", characterStepClip(10, 3));
    w.add("models/char_pelmin/nod_pelmin.bfnanm", characterStepClip(5));
    return w;
}

// Characters added straight to a scene (no idle clip needed), then handed to LevelCharacters.
class Characters : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        files = std::make_unique<FixtureArchive>(archiveWithClips());
        scene = std::make_unique<render::Scene>(files->archive(), std::vector<std::string>{});
    }

    void add(assets::CharacterObject object, bool withInstance = true) {
        if (withInstance) {
            instances.push_back(render::addCharacter(*scene, characterBaseLook(), object.appearance, object.hatModel,
                                                     object.placement.name, assets::placementMatrix(object.placement)));
        } else {
            instances.emplace_back();
        }
        objects.push_back(std::move(object));
    }

    LevelCharacters& build() {
        characters = std::make_unique<LevelCharacters>(files->archive(), objects, instances);
        return *characters;
    }

    void update(float dt = 1.0f / 30.0f, bool shown = true) {
        characters->update(*scene, dt, [shown](const assets::CharacterObject&) { return shown; });
    }

    static vorel::runtime::AnimationPlay characterPlay(const std::string& object, const std::string& clip,
                                                      const std::string& folder, bool loop = false) {
        vorel::runtime::AnimationPlay p;
        p.object = object;
        p.request.clip = clip;
        p.request.folder = folder;
        p.request.character = true;
        p.request.loop = loop;
        p.request.mode = loop ? 1 : 0;
        return p;
    }

    // The root's x in the last pose: the frame the character was posed at.
    float posedFrame(const std::string& name) const {
        const auto* entry = characters->find(name);
        return entry->joints.at(0)[12];
    }

    std::unique_ptr<FixtureArchive> files;
    std::unique_ptr<render::Scene> scene;
    std::vector<assets::CharacterObject> objects;
    std::vector<std::optional<render::CharacterInstance>> instances;
    std::unique_ptr<LevelCharacters> characters;
};

TEST_F(Characters, EntriesSkipPedestriansAndMissingInstancesAndLaterNamesWin) {
    add(levelCharacter("Guard_A", "char_body", "class_hero", {1, 0, 2}));
    assets::CharacterObject walker = levelCharacter("walker", "char_body", "class_hero", {0, 0, 0});
    walker.placement.className = "chars/pedestrian";
    add(walker);
    add(levelCharacter("ghost", "char_body", "class_hero", {0, 0, 0}), false);
    assets::CharacterObject other = levelCharacter("Twin", "char_body", "class_hero", {5, 0, 0});
    other.placement.className = "chars/Pedestrian";  // only the exact class is a pedestrian
    add(other);
    add(levelCharacter("twin", "char_plain", "class_hero", {7, 0, 0}));
    LevelCharacters& c = build();

    ASSERT_EQ(c.entries.size(), 3u);
    EXPECT_EQ(c.rigs.size(), 2u);  // one per body model
    struct Case {
        std::string name;
        std::optional<std::uint64_t> object;
    };
    const Case cases[] = {{"guard_a", 0}, {"Guard_A", std::nullopt}, {"walker", std::nullopt},
                          {"ghost", std::nullopt}, {"twin", 4}};
    for (const Case& k : cases) {
        const LevelCharacters::Entry* e = c.find(k.name);
        ASSERT_EQ(e != nullptr, k.object.has_value()) << k.name;
        if (e) {
            EXPECT_EQ(e->object, *k.object) << k.name;
        }
    }
    EXPECT_EQ(c.world("guard_a"), assets::placementMatrix(objects[0].placement));
    const auto list = c.characters();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].first, "guard_a");
    EXPECT_EQ(list[1].second, &objects[4]);
    EXPECT_EQ(c.started(), 0u);

    // Both twins are animated although only the later answers to the name.
    update();
    EXPECT_EQ(c.started(), 3u);
}

TEST_F(Characters, TheClockAdvancesForAllAndOnlyShownCharactersIdleAndPose) {
    add(levelCharacter("guard", "char_body", "class_hero", {0, 0, 0}));
    LevelCharacters& c = build();
    struct Case {
        float dt;
        std::int64_t ticks;
    };
    const Case steps[] = {{1.0f / 30.0f, 100}, {0.033f, 99}, {0.0f, 0}, {0.5f, 1500}};
    std::int64_t clock = 0;
    for (const Case& k : steps) {
        update(k.dt, false);
        clock += k.ticks;
        EXPECT_EQ(c.clock, clock) << k.dt;
    }
    EXPECT_EQ(c.started(), 0u);
    EXPECT_TRUE(c.find("guard")->joints.empty());
    EXPECT_FALSE(c.jointFrame("guard", "head").has_value());
    const auto before = c.bodyPose("guard");
    ASSERT_TRUE(before.has_value());
    EXPECT_FALSE(before->head.has_value());

    // The first shown update starts an idle variation, chosen by bit 2 of the seeded generator.
    update();
    vorel::runtime::GameRandom oracle(795581761u);
    const bool second = (oracle.next() & 4u) != 0;
    ASSERT_TRUE(c.pose("GUARD").has_value());
    EXPECT_EQ(c.pose("GUARD")->clip, second ? kHeroIdle2 : kHeroIdle);
    EXPECT_TRUE(c.jointFrame("guard", "head").has_value());
    EXPECT_TRUE(c.bodyPose("guard")->head.has_value());
    EXPECT_FALSE(c.jointFrame("guard", "tail").has_value());
    EXPECT_EQ(c.jointBind("guard", "hat"), characterBodyJoints()[3].bindModel);
}

TEST_F(Characters, ScriptPlaysFindTheirClipAndIgnoreOtherNames) {
    add(levelCharacter("guard", "char_body", "class_hero", {0, 0, 0}));
    LevelCharacters& c = build();
    struct Case {
        vorel::runtime::AnimationPlay play;
        std::optional<std::string> clip;  // what the slots then hold
        bool held;
    };
    const Case cases[] = {
        {characterPlay("guard", "WAVE_Pelmin", "scripted"), "models/char_pelmin/scripted/wave_pelmin.bfnanm", true},
        {characterPlay("guard", "nod_pelmin", ""), "models/char_pelmin/nod_pelmin.bfnanm", true},
        // A missing clip still marks the scripted clip, but starts nothing.
        {characterPlay("guard", "gone", "scripted"), std::nullopt, true},
        {characterPlay("GUARD", "wave_pelmin", "scripted"), std::nullopt, false},
    };
    for (const Case& k : cases) {
        LevelCharacters::Entry& e = *c.find("guard");
        e.slots = {};
        e.idle = {};
        c.play(k.play);
        EXPECT_EQ(e.idle.held, k.held) << k.play.request.clip;
        const auto pose = c.pose("guard");
        EXPECT_EQ(pose ? std::optional<std::string>(pose->clip) : std::nullopt, k.clip) << k.play.request.clip;
    }
    EXPECT_FALSE(c.currentNearEnd("nobody").has_value());
    EXPECT_FALSE(c.clipFinished("nobody").has_value());
    EXPECT_FALSE(c.place("nobody", {}));
}

TEST_F(Characters, PosesClampToTheClipAndIdlesWaitOneUpdateAfterAScriptClip) {
    add(levelCharacter("guard", "char_body", "class_hero", {0, 0, 0}));
    LevelCharacters& c = build();
    c.play(characterPlay("guard", "spin_pelmin", "scripted", true));
    // The looping clip of 5 frames wraps from frame 4 back to 0 over a fifth span; no pose
    // shows more than the last frame.
    float highest = 0;
    for (int k = 0; k < 12; ++k) {
        update(1.0f / 60.0f);
        highest = std::max(highest, posedFrame("guard"));
    }
    EXPECT_FLOAT_EQ(highest, 4.0f);

    // A once clip plays out and shows its last frame; the update in which it ends clears the
    // scripted mark, and only the next one starts an idle.
    c.play(characterPlay("guard", "wave_pelmin", "scripted"));
    int updates = 0;
    while (!*c.clipFinished("guard") && updates < 100) {
        update();
        ++updates;
    }
    EXPECT_EQ(updates, 4);  // frames 0 to 4 at 30 fps
    EXPECT_FLOAT_EQ(posedFrame("guard"), 4.0f);
    EXPECT_FALSE(c.find("guard")->idle.held);
    EXPECT_EQ(c.pose("guard")->clip, "models/char_pelmin/scripted/wave_pelmin.bfnanm");
    update();
    const std::string idle = c.pose("guard")->clip;
    EXPECT_TRUE(idle == kHeroIdle || idle == kHeroIdle2) << idle;

    // Held idles start nothing.
    c.stop("guard");
    c.holdIdle("guard", true);
    const std::uint32_t starts = c.find("guard")->slots.serialCounter;
    update();
    EXPECT_EQ(c.find("guard")->slots.serialCounter, starts);
    c.holdIdle("guard", false);
    update();
    EXPECT_EQ(c.find("guard")->slots.serialCounter, starts + 1);
}

TEST_F(Characters, ACharacterPlayOfTheIdleClipRestartsItInPlace) {
    add(levelCharacter("guard", "char_body", "class_hero", {0, 0, 0}));
    LevelCharacters& c = build();
    LevelCharacters::Entry& e = *c.find("guard");
    c.play(characterPlay("guard", "idle2_pelmin", "class_hero", true));
    EXPECT_EQ(e.slots.count, 1u);
    EXPECT_FALSE(e.characterClip);  // the idle clip is the same clip: never marked as scripted
    c.play(characterPlay("guard", "wave_pelmin", "scripted"));
    EXPECT_EQ(e.slots.count, 2u);
    EXPECT_TRUE(e.characterClip);
    update();
    update();
    // The same scripted clip again restarts in place instead of blending in a third start.
    c.play(characterPlay("guard", "wave_pelmin", "scripted"));
    EXPECT_EQ(e.slots.count, 2u);
    EXPECT_FLOAT_EQ(c.currentClip("guard")->second, 0.0f);
}

// A missing "idle" or "idle2" never idles with whatever clip came first into the cache: the
// other idle plays, and with both missing nothing starts.
TEST_F(Characters, MissingIdlesNeverStartAnotherClip) {
    add(levelCharacter("hero", "char_body", "class_hero", {0, 0, 0}));  // loads the cache's clip 0
    add(levelCharacter("only2", "char_body", "class_second", {0, 0, 0}));
    add(levelCharacter("only1", "char_body", "class_first", {0, 0, 0}));
    add(levelCharacter("none", "char_body", "class_nothing", {0, 0, 0}));
    LevelCharacters& c = build();
    ASSERT_EQ(c.clips[0].path, kHeroIdle);
    struct Case {
        std::string name;
        std::optional<std::string> clip;
    };
    const Case cases[] = {{"only2", "models/char_pelmin/class_second/idle2_pelmin.bfnanm"},
                          {"only1", "models/char_pelmin/class_first/idle_pelmin.bfnanm"},
                          {"none", std::nullopt}};
    // Two-frame idles end every other update, so many variations are drawn.
    for (int k = 0; k < 24; ++k) {
        update();
        for (const Case& m : cases) {
            const auto pose = c.pose(m.name);
            EXPECT_EQ(pose ? std::optional<std::string>(pose->clip) : std::nullopt, m.clip) << m.name << " " << k;
        }
    }
    EXPECT_EQ(c.find("none")->slots.count, 0u);
    EXPECT_FALSE(c.pose("hero")->clip.empty());
}

// A clip whose rate reads as nothing counts 15 frames a second, so it ends.
TEST_F(Characters, AClipWithoutARateStillEnds) {
    add(levelCharacter("guard", "char_body", "class_hero", {0, 0, 0}));
    LevelCharacters& c = build();
    c.play(characterPlay("guard", "still_pelmin", "scripted"));
    const std::uint32_t id = c.find("guard")->slots.slots[0].clipId;
    EXPECT_EQ(c.clips[id].info.framesPerSecond, 15u);
    int updates = 0;
    while (!*c.clipFinished("guard") && updates < 300) {
        update();
        ++updates;
    }
    EXPECT_EQ(updates, 18);  // 9 frames at 15 fps: 0.6 s
}

TEST_F(Characters, StateClipsComeFromTheClassOrTheGenericFolder) {
    add(levelCharacter("guard", "char_body", "class_hero", {0, 0, 0}));
    add(levelCharacter("plain", "char_body", "class_second", {0, 0, 0}));
    LevelCharacters& c = build();
    EXPECT_TRUE(c.startStateClip("guard", "idle2"));
    EXPECT_EQ(c.pose("guard")->clip, kHeroIdle2);
    EXPECT_FALSE(c.startStateClip("plain", "idle"));  // neither its class nor the generic folder
    EXPECT_FALSE(c.startStateClip("nobody", "idle2"));
}

TEST_F(Characters, FollowingTheAiReplacesOnlyMovedCharactersWithAPosition) {
    add(levelCharacter("mover", "char_body", "class_hero", {1, 0, 1}));
    add(levelCharacter("turner", "char_body", "class_hero", {2, 0, 2}));
    add(levelCharacter("unplaced", "char_body", "class_hero", {3, 0, 3}));
    add(levelCharacter("still", "char_body", "class_hero", {4, 0, 4}));
    objects[0].placement.rotation = {0, 30, 0};
    LevelCharacters& c = build();
    vorel::runtime::AiCore core;
    core.moved = {"mover", "turner", "unplaced"};
    core.characters["mover"].position = std::array<float, 3>{5, 6, 7};
    core.characters["turner"].position = std::array<float, 3>{8, 0, 9};
    core.characters["turner"].heading = std::uint16_t{49152};  // three quarters of a turn
    core.characters["still"].position = std::array<float, 3>{0, 0, 0};
    c.followAi(core);

    const auto placed = [&](std::size_t i, std::array<float, 3> at, std::array<float, 3> rotation) {
        assets::Placement p = objects[i].placement;
        p.position = at;
        p.rotation = rotation;
        return assets::placementMatrix(p);
    };
    EXPECT_EQ(*c.world("mover"), placed(0, {5, 6, 7}, {0, 30, 0}));
    EXPECT_EQ(*c.world("turner"), placed(1, {8, 0, 9}, {0, 270, 0}));
    EXPECT_EQ(*c.world("unplaced"), assets::placementMatrix(objects[2].placement));
    EXPECT_EQ(*c.world("still"), assets::placementMatrix(objects[3].placement));
}

}  // namespace

// ---- In a level session.

namespace session_characters {

constexpr const char* kWave = "models/char_pelmin/class_goon/wave_pelmin.bfnanm";

// The game-run level with the character "Goon1" five units behind the box, a 30-frame clip of
// its class, and scripts that play it and wait for it, and that disable the character.
GameRunFixture goonFixture() {
    GameRunFixture fixture = gameRunFixture();
    addLevelCharacterKit(fixture, {{"models/char_pelmin/class_generic/idle_pelmin.bfnanm", characterStepClip(2)},
                                   {kWave, characterStepClip(30)}});
    assets::Level level = gameRunLevel();
    level.objects.push_back(levelCharacterObject("Goon1", {0, 0, -5}));
    level.scripts.push_back(levelScript("wave", {scriptCall("playcharanim", {"Goon1", "Wave_Pelmin", "class_goon", "0"}),
                                            scriptCall("waitforcurrentcharanim", {"goon1"}),
                                            scriptCall("positionobject", {"goon1", "Box"})}));
    level.scripts.push_back(levelScript("hide", {scriptCall("enableobject", {"goon1", "0"})}));
    return fixture.with("level", kGameRunLevel, levelFile(level));
}

TEST(SessionCharacters, AScriptWaitsForACharacterClipAndDisabledCharactersStandStill) {
    REQUIRE_GL();
    PlayerSession session(goonFixture());
    game_level::LevelSession& s = *session;
    ASSERT_TRUE(s.characters.has_value());
    ASSERT_NE(s.characters->find("goon1"), nullptr);
    ASSERT_FALSE(s.animationChain.drivers.empty());
    EXPECT_EQ(s.animationChain.drivers[0], &*s.characters);

    ASSERT_TRUE(s.runner.start("wave"));
    const std::uint32_t started = s.updateCount();
    std::string printed;
    for (int k = 0; k < 40 && printed.find("PositionObject") == std::string::npos; ++k) {
        printed += session.step();
        if (k == 10) {
            EXPECT_EQ(s.characters->pose("goon1")->clip, kWave);
        }
    }
    const std::string line = "PositionObject: goon1 to box at update ";
    const std::size_t at = printed.find(line);
    ASSERT_NE(at, std::string::npos) << printed;
    const std::uint32_t when = static_cast<std::uint32_t>(std::stoul(printed.substr(at + line.size()))) - started;
    EXPECT_GE(when, 29u) << when;
    EXPECT_LE(when, 33u);
    // Placed at the box, and posed there by the same update.
    EXPECT_EQ(s.characters->world("goon1")->at(14), 0.0f);
    EXPECT_EQ(s.scene->instanceTransform(s.characters->find("goon1")->instance.body)[14], 0.0f);

    // Disabled, it is neither idled nor posed, though the clock runs on.
    ASSERT_TRUE(s.runner.start("hide"));
    session.step();
    const std::int64_t clock = s.characters->clock;
    const auto joints = s.characters->find("goon1")->joints;
    const std::uint32_t starts = s.characters->find("goon1")->slots.serialCounter;
    for (int k = 0; k < 5; ++k) session.step();
    EXPECT_GT(s.characters->clock, clock);
    EXPECT_EQ(s.characters->find("goon1")->joints, joints);
    EXPECT_EQ(s.characters->find("goon1")->slots.serialCounter, starts);
}

}  // namespace session_characters
