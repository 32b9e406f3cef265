// The level's pedestrians in a session: the slots loaded hidden with their shared rig, the
// scene entry with the level's spawn file, spawning, clips with the generic dodge fallback,
// stream rooms, the view-distance scaling of their fades and the blocking vehicles.
#include "game/session/level_session.hpp"

#include "qol/settings.hpp"
#include "render/scene.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/kit_session.hpp"
#include "tests/support/pedestrian_kit.hpp"
#include "tests/support/qol_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace vorel::testsupport;
using Vec3 = std::array<float, 3>;

// The kit's session, streaming its rooms (the hub names the world level).
KitSession pedestrianSession(const PedestrianKitOptions& options = {}) {
    return KitSession(pedestrianKit(options), [](SessionInputs& inputs) { inputs.hub = pedestrianKitHub(); });
}

// Updates until a pedestrian spawns (its object shown); the slot, or nothing within `limit`.
std::optional<std::uint64_t> runUntilSpawned(KitSession& session, int limit, std::string* printed = nullptr) {
    for (int n = 0; n < limit; ++n) {
        const std::string out = session.step();
        if (printed != nullptr) *printed += out;
        for (std::size_t s = 0; s < session->pedestrians->slots.size(); ++s) {
            if (!session->objectState.isHidden(session->pedestrians->system.slotInfos[s].name)) return s;
        }
    }
    return std::nullopt;
}

class SessionPedestrians : public ::testing::Test {
protected:
    ActiveSettingsReset settings;
};

TEST_F(SessionPedestrians, SceneEntryLineCountsSlotsLimitAndSpawnPoints) {
    REQUIRE_GL();
    struct Case {
        const char* what;
        PedestrianKitOptions options;
        const char* line;
    };
    PedestrianKitOptions noFile;
    noFile.spawnFile = false;
    PedestrianKitOptions higher;
    higher.limit = 3;
    const Case cases[] = {
        {"spawn file", {}, "pedestrians: 2 slots, limit 2, 3 spawn points, spawn data loaded\n"},
        {"no spawn file", noFile, "pedestrians: 2 slots, limit 2, 0 spawn points, spawn data not loaded\n"},
        {"limit above the slots", higher, "pedestrians: 2 slots, limit 3, 3 spawn points, spawn data loaded\n"},
    };
    for (const Case& c : cases) {
        KitSession session = pedestrianSession(c.options);
        EXPECT_NE(session.loaded.find(c.line), std::string::npos) << c.what << "\n" << session.loaded;
        // Nobody walks before the system spawns a slot.
        EXPECT_TRUE(session->objectState.isHidden("pedestrian01")) << c.what;
        EXPECT_TRUE(session->objectState.isHidden("pedestrian02")) << c.what;
    }
}

TEST_F(SessionPedestrians, SlotsShareOneRigAndOneCachedClipPerPath) {
    REQUIRE_GL();
    KitSession session = pedestrianSession();
    game_pedestrians::LevelPedestrians& p = *session->pedestrians;
    ASSERT_EQ(p.slots.size(), 2u);
    EXPECT_EQ(p.rigs.size(), 1u);
    ASSERT_NE(p.slots[0].rig, nullptr);
    EXPECT_EQ(p.slots[0].rig, p.slots[1].rig);
    EXPECT_EQ(p.slots[0].clipClass, kPedestrianKitClipClass);
    EXPECT_EQ(p.slots[0].boundsCentre, (Vec3{0, 0, 0}));
    EXPECT_EQ(p.slots[0].boundsHalf, kPedestrianKitBodyHalf);
    // The fade node's size is the length of the half extents: sqrt(1 + 4 + 0.25).
    EXPECT_FLOAT_EQ(p.system.manager.slots[1].node.fadeSize, std::sqrt(5.25f));

    const auto walk = p.clipOf(kPedestrianKitClipClass, 0);
    ASSERT_TRUE(walk.has_value());
    EXPECT_EQ(p.clipOf(kPedestrianKitClipClass, 0), walk);
    EXPECT_EQ(p.clips.size(), 1u);
    EXPECT_EQ(p.clips[*walk].info.length, kPedestrianKitWalkFrames);
}

TEST_F(SessionPedestrians, OnlyTheFirstDodgesFallBackToTheGenericClass) {
    REQUIRE_GL();
    KitSession session = pedestrianSession();
    game_pedestrians::LevelPedestrians& p = *session->pedestrians;
    const std::string generic = "models/char_pelmin/class_generic/dodge_right01_pelmin.bfnanm";
    struct Case {
        const char* clipClass;
        std::uint8_t clip;
        const char* path;  // the clip it plays; empty: none
    };
    const Case cases[] = {
        {kPedestrianKitClipClass, 0, "models/char_pelmin/class_ped/walk_pelmin.bfnanm"},
        {kPedestrianKitClipClass, 1, generic.c_str()},
        {"class_none", 1, generic.c_str()},
        {"class_none", 0, ""},   // no fallback for the walk
        {"class_none", 2, ""},   // the generic folder lacks the left dodge too
        {kPedestrianKitClipClass, 3, ""},  // the second dodges never borrow
    };
    for (const Case& c : cases) {
        const std::optional<std::uint32_t> id = p.clipOf(c.clipClass, c.clip);
        std::string path;
        for (const auto& [key, index] : p.clipIndex) {
            if (id && index == *id) path = key;
        }
        EXPECT_EQ(path, c.path) << c.clipClass << " clip " << int(c.clip);
    }
    // A miss is not remembered: the cache holds only the clips found.
    EXPECT_EQ(p.clips.size(), 2u);
    EXPECT_EQ(p.clipIndex.size(), 2u);
}

TEST_F(SessionPedestrians, ASpawnedPedestrianIsShownWalksAndFadesIn) {
    REQUIRE_GL();
    KitSession session = pedestrianSession();
    const std::optional<std::uint64_t> slot = runUntilSpawned(session, 200);
    ASSERT_TRUE(slot.has_value());
    session.step();
    const game_pedestrians::LevelPedestrians& p = *session->pedestrians;
    const game_pedestrians::LevelPedestrians::Slot& walker = p.slots[*slot];
    ASSERT_GT(walker.animation.count, 0u);
    EXPECT_EQ(p.clipIndex.at("models/char_pelmin/class_ped/walk_pelmin.bfnanm"), walker.animation.slots[0].clipId);
    // Spawned on one of the file's points, in room 1, fading in from transparent.
    const Vec3 at = p.system.bodies[*slot].frame[3];
    EXPECT_NEAR(at[0], 0.0f, 1.0f);
    EXPECT_GT(at[2], 20.0f);
    EXPECT_EQ(p.system.slotRooms[*slot], 1);
    const float fade = session->scene->instanceFade(walker.instance->body);
    EXPECT_LT(fade, 1.0f);
    EXPECT_EQ(session->scene->instanceFade(walker.instance->head), fade);
}

TEST_F(SessionPedestrians, NobodySpawnsWithALimitAboveTheSlotsOrWithoutSpawnData) {
    REQUIRE_GL();
    PedestrianKitOptions higher;
    higher.limit = 3;
    PedestrianKitOptions noFile;
    noFile.spawnFile = false;
    for (const PedestrianKitOptions& options : {higher, noFile}) {
        KitSession session = pedestrianSession(options);
        EXPECT_FALSE(runUntilSpawned(session, 150).has_value()) << options.limit;
    }
}

TEST_F(SessionPedestrians, RemovalHidesTheSlotAndStopsItsClipOnlyWhenAsked) {
    REQUIRE_GL();
    struct Case {
        const char* what;
        std::function<void(game_level::LevelSession&, std::uint64_t)> remove;
        bool stopped;  // the clip holds at the update of the removal
    };
    const Case cases[] = {
        // The script switches traffic and pedestrians off: every walker goes, its clip runs on.
        {"script switch",
         [](game_level::LevelSession& s, std::uint64_t) {
             s.runner.progress.trafficEnabled = false;
             s.runner.progress.trafficEnabledSet = true;
         },
         false},
        // A walker that stands in no room any more is taken away with its clip stopped.
        {"no room", [](game_level::LevelSession& s, std::uint64_t slot) { s.pedestrians->system.slotRooms[slot] = 0; },
         true},
    };
    for (const Case& c : cases) {
        KitSession session = pedestrianSession();
        const std::optional<std::uint64_t> slot = runUntilSpawned(session, 200);
        ASSERT_TRUE(slot.has_value()) << c.what;
        session.step();
        const game_pedestrians::LevelPedestrians::Slot& walker = session->pedestrians->slots[*slot];
        ASSERT_GT(walker.animation.count, 0u) << c.what;
        c.remove(*session, *slot);
        // The removal comes in the systems phase, before this update's walk advances the clock.
        const std::int64_t removedAt = session->pedestrians->clock;
        session.step();
        EXPECT_TRUE(session->objectState.isHidden(session->pedestrians->system.slotInfos[*slot].name)) << c.what;
        EXPECT_FALSE(session->pedestrians->system.manager.slots[*slot].live) << c.what;
        EXPECT_EQ(walker.animation.slots[0].mode == vorel::runtime::kModeStopped, c.stopped) << c.what;
        EXPECT_EQ(walker.animation.slots[0].holdTick == removedAt, c.stopped) << c.what;
    }
}

TEST_F(SessionPedestrians, ASlotMovingIntoAnotherRoomIsLogged) {
    REQUIRE_GL();
    KitSession session = pedestrianSession();
    const std::optional<std::uint64_t> slot = runUntilSpawned(session, 200);
    ASSERT_TRUE(slot.has_value());
    // Carried over the border into room 2 (z 40 to 90).
    session->pedestrians->system.bodies[*slot].frame[3] = {0, 0, 60};
    std::string printed;
    for (int n = 0; n < 6 && printed.find("pedestrian slot") == std::string::npos; ++n) printed += session.step();
    const std::string line = "pedestrian slot " + std::to_string(*slot) + ": room 1 -> 2 at update ";
    EXPECT_NE(printed.find(line), std::string::npos) << printed;
    EXPECT_EQ(occurrences(printed, "pedestrian slot"), 1u) << printed;
    EXPECT_EQ(session->pedestrians->system.slotRooms[*slot], 2);
}

TEST_F(SessionPedestrians, ALargerViewDistanceMovesOnlyTheDrawAndFarDistances) {
    const vorel::runtime::DistanceFadeTable base = game_pedestrian_fade::kPedestrianFadeDistances;
    EXPECT_EQ(game_pedestrian_fade::scaledFadeTable(base).distances, base.distances);
    qol::Settings wider;
    wider.master = qol::Master::Improved;
    wider.setViewDistanceStep(2);
    qol::setActiveSettings(wider);
    const float factor = qol::effectiveViewDistanceFactor(wider);
    ASSERT_GT(factor, 1.0f);
    const vorel::runtime::DistanceFadeTable scaled = game_pedestrian_fade::scaledFadeTable(base);
    for (std::size_t k = 0; k < 9; ++k) {
        EXPECT_FLOAT_EQ(scaled.distances[k], k < 3 ? base.distances[k] : base.distances[k] * factor) << k;
    }
}

}  // namespace
