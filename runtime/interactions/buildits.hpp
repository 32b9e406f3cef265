#pragma once

// Build-its: piles of loose bricks that fly into a finished object while the player holds use
// in the pile's zone.

#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/object_collision.hpp"
#include "runtime/interactions/buildit_bricks.hpp"
#include "runtime/props/stud_drops.hpp"
#include "runtime/script/sound_call.hpp"
#include "runtime/world/game_random.hpp"
#include "runtime/world/reference_triggers.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

class ScriptRunner;

// 0 brick started, 1 brick done, 2 all bricks done, 3 finished (hop over, state reset).
using BuilditEvent = std::uint32_t;

struct BuilditAction {
    BuilditEvent kind = 0;
    std::size_t index = 0;
};

// States: 2 ready, 8 a brick flies, 9 it landed, 10 the final prop hops, 11 reset.
struct BuilditState {
    std::uint16_t state = 2;
    std::uint16_t next = 2;
    std::int32_t brick = -1;
    float speed = 0.1f;
    float riseAngle = 0;
    std::vector<float> progress;
    std::vector<float> shown;  // the progress drawn: the value before this update's increase
    float rise = 0;
};

struct BuilditObject {
    std::string name;           // lower-cased
    std::string finalProp;      // lower-cased; empty when there is none
    std::string triggerObject;  // lower-cased; empty when there is none
    std::optional<std::size_t> reference;
    float studValue = 25;
    StudSpawnSource studSource;
    std::array<float, 16> finalPropMatrix{};
    bool hasFinalPropMatrix = false;
    std::uint16_t bitDoneSound = 0;
    std::uint16_t builtSound = 0;
    std::array<float, 3> position{};
    std::array<float, 3> zoneCentre{};       // local frame
    std::array<float, 3> zoneHalfExtents{};  // along the local axes
    std::array<std::array<float, 3>, 3> rotation{};  // row i: local axis i in world space
    bool hasZone = false;
    BuilditState state;
    BuilditWobble wobble;
};

struct BuilditUse {
    bool inZone = false;
    std::uint32_t kind = 0;  // 1 can be built, 2 finished
    bool started = false;
    std::size_t index = 0;
};

bool builditTakesAction(const BuilditState& state);
int builditUse(BuilditState& state, bool held);
float builditPropRise(float angle);
std::vector<BuilditEvent> builditUpdate(BuilditState& state);

class BuilditSet {
public:
    static constexpr std::uint32_t kRandomSeed = 1563333063;

    std::vector<BuilditObject> objects;
    BuilditUse use;
    ReferenceTriggers references;
    GameRandom random{kRandomSeed};

    void load(assets::VaskArchive& archive, const assets::Level& level, const assets::ClassLookup& classLookup);
    // Byte-exact: the caller lower-cases.
    const BuilditObject* find(const std::string& name) const;
    static bool inZone(const BuilditObject& object, const float* point);
    static void zoneWorldCentre(const BuilditObject& object, float* out);
    std::vector<BuilditAction> update(const assets::PlacedObjectState& objectState, const float* playerPosition,
                                      bool held, bool busy);
    void updateWobble(BuilditObject& object, const float* playerPosition);

private:
    float randomUnit() { return static_cast<float>(random.next() & 0xFFFFu) * (1.0f / 65536.0f); }
};

std::vector<SoundCall> builditSounds(const BuilditSet& set, const std::vector<BuilditAction>& actions,
                                     std::uint16_t keyBase);
void applyBuilditActions(BuilditSet& set, const std::vector<BuilditAction>& actions,
                         assets::PlacedObjectState& objectState, ScriptRunner& runner);
std::optional<StudDropRequest> builditFinishStuds(const BuilditObject& object);

// The player's side: whether the build clip plays and for how long.
struct BuilditPlayer {
    bool building = false;
    std::int32_t frames = 0;

    void update(const BuilditUse& use, bool pressed, bool held, bool allowed);
};

}  // namespace vorel::runtime
