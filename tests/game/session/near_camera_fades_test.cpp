// Near-camera fades: which scene instances a script entry names, how their alpha steps with
// their place between the camera and the player, the fade other rules gave them, and the
// session's step that feeds the rule from the follow camera.
#include "game/session/near_camera_fades.hpp"

#include "game/session/level_session.hpp"
#include "render/render_math.hpp"
#include "render/scene.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
using game_semi_trans::NearCameraFades;
using Entry = vorel::runtime::SemiTransNearCameraEntry;

TEST(ModelStem, KeepsTheBareLowerCasedFileNameBeforeItsFirstDot) {
    struct Case {
        const char* path;
        const char* stem;
    };
    for (const Case& c :
         {Case{"Models/Props/Pillar_A.BFNMDL", "pillar_a"}, Case{"models\\wall\\Wall.x.bfnmdl", "wall"},
          Case{"a/b\\Mixed/Name", "name"}, Case{"Plain", "plain"}, Case{"dir/", ""}, Case{".hidden", ""},
          Case{"", ""}}) {
        EXPECT_EQ(game_semi_trans::modelStem(c.path), c.stem) << c.path;
    }
}

TEST(FollowView, LooksAlongTheCamerasForwardAxisTowardsThePlayerWithinEightUnits) {
    const float eye[3] = {1, 2, 3};
    const float focus[3] = {4, 5, 6};
    const vorel::runtime::NearCameraView level = game_semi_trans::followView(eye, 0, 0, focus);
    EXPECT_EQ(level.eye, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(level.focus, (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(level.radius, 8.0f);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(level.fallbackDirection[k], k == 2 ? 1.0f : 0.0f, 1e-6f) << k;
    // Looking up, the axis rises: the forward axis, not the right one.
    const vorel::runtime::NearCameraView up = game_semi_trans::followView(eye, 0.3f, 0.5f, focus);
    EXPECT_NEAR(up.fallbackDirection[1], std::sin(0.5f), 1e-5f);
}

constexpr const char* kPillar = "models/pillar/pillar.bfnmdl";

// A pillar of bounds centre (0, 1, 0) and half extents (1, 1, 1), or no mesh at all.
Bytes pillarModel(bool withMesh = true) {
    assets::Model model = meshModel({{quadPart(plainTextureMaterial(), {"grey.btga"})}});
    model.meshes[0].offset = {0, 1, 0};
    model.meshes[0].extent = {1, 1, 1};
    if (!withMesh) model = assets::Model{};
    return modelFile(model);
}

class NearCameraFadesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        ArchiveWriter w;
        for (const char* path : {kPillar, "models/pillar/pillar_atlas_lvl_a.bfnmdl",
                                 "models/pillar/pillar_atlas_lvl_b.bfnmdl", "models/pillar/pillar2.bfnmdl",
                                 "models/atlas/lvl_a_atlas_pillar.bfnmdl"}) {
            w.add(path, pillarModel());
        }
        w.add("models/bare/pillar.bfnmdl", pillarModel(false));
        w.add("models/pillar/textures/grey.btga", solidTexture({128, 128, 128, 255}));
        files = std::make_unique<FixtureArchive>(w);
        scene = std::make_unique<vorel::render::Scene>(files->archive(), std::vector<std::string>{});
    }

    std::uint64_t add(const std::string& path, float z) {
        const std::uint64_t id = scene->instances();
        EXPECT_TRUE(scene->addModel(path, at(z)));
        return id;
    }

    static std::array<float, 16> at(float z) {
        std::array<float, 16> m = vorel::render::identity();
        m[14] = z;
        return m;
    }

    // The camera at (0, 2, 0) looking along +z at the player 20 units ahead.
    void update(const std::vector<Entry>& entries, const std::string& sceneName = "LVL_A") {
        const float eye[3] = {0, 2, 0};
        const float player[3] = {0, 0, 20};
        fades.update(files->archive(), *scene, sceneName, entries, game_semi_trans::followView(eye, 0, 0, player));
    }

    std::vector<std::uint64_t> trackedIds() const {
        std::vector<std::uint64_t> ids;
        for (const NearCameraFades::Tracked& t : fades.tracked) ids.push_back(t.instance);
        return ids;
    }

    std::unique_ptr<FixtureArchive> files;
    std::unique_ptr<vorel::render::Scene> scene;
    NearCameraFades fades;
};

TEST_F(NearCameraFadesTest, AnEntryTracksItsModelAndThisScenesAtlasOnceEachWithReadableBounds) {
    const std::uint64_t plain = add(kPillar, 3);
    add("models/pillar/pillar2.bfnmdl", 3);
    const std::uint64_t atlas = add("models/pillar/pillar_atlas_lvl_a.bfnmdl", 7);
    add("models/pillar/pillar_atlas_lvl_b.bfnmdl", 3);  // another scene's atlas
    add("models/atlas/lvl_a_atlas_pillar.bfnmdl", 3);
    add("models/bare/pillar.bfnmdl", 3);  // the right name, but no bounds to measure
    const std::uint64_t far = add(kPillar, 30);

    // Nothing listed yet: nothing tracked or matched.
    update({});
    EXPECT_EQ(fades.matched, 0u);
    EXPECT_TRUE(fades.tracked.empty());

    std::vector<Entry> entries{{"pillar", "Models/Pillar/PILLAR.BFNMDL"}};
    update(entries);
    EXPECT_EQ(fades.matched, 1u);
    ASSERT_EQ(trackedIds(), (std::vector<std::uint64_t>{plain, atlas, far}));
    const NearCameraFades::Tracked& first = fades.tracked[0];
    EXPECT_EQ(first.boundsMin, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(first.boundsMax, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(first.baseFade, 1.0f);
    EXPECT_EQ(first.lastFade, -1.0f);
    // One step from 255: the pillar 3 units ahead (2 clear of its size) drops to the floor at
    // once; 7 ahead (6 clear, within the range but past its half) is capped at
    // (0.5 - 2 / 8) x 2 x 255 = 127; 30 ahead is past the range and stays opaque.
    struct Want {
        std::uint64_t id;
        std::int16_t alpha;
    };
    for (const Want& w : {Want{plain, 1}, Want{atlas, 127}, Want{far, 255}}) {
        for (const NearCameraFades::Tracked& t : fades.tracked) {
            if (t.instance == w.id) {
                EXPECT_EQ(t.alphaStep, w.alpha) << w.id;
            }
        }
    }

    // A later entry of the same model adds nothing twice; the count of matched entries grows.
    entries.push_back({"other", "pillar"});
    update(entries);
    EXPECT_EQ(fades.matched, 2u);
    EXPECT_EQ(trackedIds(), (std::vector<std::uint64_t>{plain, atlas, far}));
    // An instance added after its entry was matched is not picked up by that entry.
    add(kPillar, 3);
    update(entries);
    EXPECT_EQ(fades.tracked.size(), 3u);
}

TEST_F(NearCameraFadesTest, TheAlphaFollowsTheInstancesCurrentPlaceAndRisesBySixOnceClear) {
    const std::uint64_t id = add(kPillar, 30);
    const std::vector<Entry> entries{{"pillar", kPillar}};
    update(entries);
    EXPECT_EQ(fades.tracked.at(0).alphaStep, 255);
    scene->setTransform(id, at(3));  // moved between the camera and the player
    update(entries);
    EXPECT_EQ(fades.tracked[0].alphaStep, 1);
    scene->setTransform(id, at(25));
    for (const std::int16_t want : {7, 13, 19}) {
        update(entries);
        EXPECT_EQ(fades.tracked[0].alphaStep, want);
    }
    for (int k = 0; k < 50; ++k) update(entries);
    EXPECT_EQ(fades.tracked[0].alphaStep, 255);
}

TEST_F(NearCameraFadesTest, TheWrittenFadeNeverExceedsTheFadeOtherRulesGaveTheInstance) {
    const std::uint64_t id = add(kPillar, 30);
    const std::vector<Entry> entries{{"pillar", kPillar}};
    update(entries);
    // Each frame: the fade another rule writes first (none: -1), where the pillar stands for
    // the update before, and the fade drawn.
    struct Frame {
        float other;
        float z;
        float drawn;
    };
    const Frame frames[] = {
        {-1, 30, 1.0f},             // clear and untouched: opaque
        {0.5f, 30, 0.5f},           // another rule's half fade is kept
        {-1, 30, 0.5f},             // and stays the base while nobody writes another
        {-1, 3, 1.0f / 255.0f},     // near the camera: the lower of the two
        {-1, 30, 7.0f / 255.0f},    // fading back in by 6 an update, still below the base
        {1.0f, 30, 13.0f / 255.0f},  // another rule back at opaque
        {0.05f, 30, 0.05f},         // below the near-camera alpha of 19: the other rule's wins
        {-1, 30, 0.05f},            // and stays the base at an alpha of 25
    };
    for (std::size_t k = 0; k < std::size(frames); ++k) {
        SCOPED_TRACE(k);
        const Frame& f = frames[k];
        scene->setTransform(id, at(f.z));
        if (k > 0) update(entries);
        if (f.other >= 0) scene->setInstanceFade(id, f.other);
        fades.apply(*scene);
        EXPECT_FLOAT_EQ(scene->instanceFade(id), f.drawn);
        EXPECT_EQ(fades.tracked[0].lastFade, scene->instanceFade(id));
    }
}

// The player level "p" with the pillar model under this scene's atlas name standing 40 units
// away, and a script that lists the pillar's bare model as fading near the camera.
GameRunFixture pillarLevel() {
    assets::Level level;
    level.objects = {levelObject("Player1Start", "props/prop_box", {}),
                     levelObject("Pillar", "props/prop_box",
                                 {levelTextParam("meshname", "pillar_atlas_p"),
                                  levelVec3Param("initialposition", {0, 0, 40})})};
    level.scripts = {levelScript("fade", {scriptCall("addtosemitransnearcameralist",
                                                     {"\"Pillar\"", "\"Models/Props/PILLAR.bfnmdl\""})})};
    return gameRunFixture()
        .with("level", kGameRunPlayerLevel, levelFile(level))
        .with("models", "models/pillar_atlas_p/pillar_atlas_p.bfnmdl", pillarModel())
        .with("models", "models/pillar_atlas_p/textures/grey.btga", solidTexture({128, 128, 128, 255}));
}

TEST(NearCameraSession, TheFollowCameraFadesTheListedSceneryBetweenItAndThePlayer) {
    std::string why;
    GlContext* gl = sharedGlContext(why);
    if (gl == nullptr) GTEST_SKIP() << why;
    FixtureArchive files(pillarLevel().writer());
    SessionInputs inputs(files.archive());
    inputs.options.levelPath = kGameRunPlayerLevel;
    inputs.options.callScripts = {"fade"};
    std::unique_ptr<game_level::LevelSession> session = quietSession(inputs);
    game_level::LevelSession& s = *session;
    ASSERT_TRUE(s.player.has_value());
    ASSERT_TRUE(s.cameraRig.has_value());
    const auto step = [&] {
        testing::internal::CaptureStdout();
        s.simulate(1.0f / 30.0f, {});
        testing::internal::GetCapturedStdout();
    };
    step();
    ASSERT_EQ(s.nearCameraFades.matched, 1u);
    ASSERT_EQ(s.nearCameraFades.tracked.size(), 1u);
    const std::uint64_t pillar = s.nearCameraFades.tracked[0].instance;
    ASSERT_EQ(s.placedProps.size(), 1u);
    EXPECT_EQ(s.placedProps[0].name, "Pillar");
    EXPECT_EQ(pillar, s.propInstances.at(0));
    EXPECT_EQ(s.nearCameraFades.tracked[0].alphaStep, 255);

    // Halfway between the drawn eye and the player the pillar is in the way: after one update
    // it is drawn at the floor alpha.
    const std::array<float, 3> eye = s.drawnEye;
    const std::array<float, 3> player = s.player->position();
    std::array<float, 16> m = s.scene->instanceTransform(pillar);
    m[12] = (eye[0] + player[0]) / 2;
    m[14] = (eye[2] + player[2]) / 2;
    s.scene->setTransform(pillar, m);
    step();
    EXPECT_EQ(s.nearCameraFades.tracked[0].alphaStep, 1);
    s.draw(gl->width(), gl->height());
    EXPECT_FLOAT_EQ(s.scene->instanceFade(pillar), 1.0f / 255.0f);

    // Without the gameplay camera the rule stands still.
    s.cameraRig.reset();
    step();
    EXPECT_EQ(s.nearCameraFades.tracked[0].alphaStep, 1);
}

}  // namespace
