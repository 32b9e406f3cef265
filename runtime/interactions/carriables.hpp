#pragma once

// Carriables: objects the player picks up, carries in both hands and sets down again, on a
// put-down target that accepts them or anywhere else, whence they return home after a while.

#include "assets/archive.hpp"
#include "assets/object_classes.hpp"
#include "assets/object_collision.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::runtime {

class ScriptRunner;

struct CarryObject {
    std::string name;  // lower-cased
    std::string triggerPickup;
    std::string triggerOnRespawn;
    std::array<float, 3> home{};
    std::array<float, 3> position{};
    std::array<float, 3> zoneCentre{};  // relative to position
    std::array<float, 3> zoneHalf{};
    bool hasZone = false;
    bool small = true;
    bool strengthOnly = false;
    bool freeplay = false;
    bool useStartActive = true;
    std::uint32_t respawnFrames = 150;
    bool carried = false;
    std::uint32_t countdown = 0;  // updates until it returns home; 0 when none is pending
    bool placed = false;          // set down from the hand: drawn with yaw `heading`
    float heading = 0;
};

struct CarryTarget {
    std::string name;  // lower-cased
    std::string useObject;
    std::string placedObject;
    std::string triggerObject;
    std::array<float, 3> position{};
    std::array<float, 3> zoneCentre{};
    std::array<float, 3> zoneHalf{};
    bool hasZone = false;
    bool filled = false;
    bool justFilled = false;
};

// Update counts from the start of a phase.
struct CarryTiming {
    std::uint32_t pickupAttach = 16;
    std::uint32_t pickupEnd = 48;
    std::uint32_t putdownRelease = 8;
    std::uint32_t putdownEnd = 26;
    std::uint32_t dropRelease = 8;
    std::uint32_t dropEnd = 26;
};

struct CarryInput {
    std::array<float, 3> position{};
    std::array<float, 3> facing{0, 0, 1};
    bool usePressed = false;
    bool canUse = false;
    bool handValid = false;
    std::array<float, 3> hand{};
    float heading = 0;
    bool groundValid = false;
    float groundHeight = 0;
};

// 0 picked up, 1 placed into a target, 2 dropped, 3 target filled, 4 respawned.
struct CarryAction {
    int kind = 0;
    std::size_t object = 0;
    std::size_t target = 0;
};

class CarrySet {
public:
    std::vector<CarryObject> objects;
    std::vector<CarryTarget> targets;
    int phase = 0;  // 0 idle, 1 picking up, 2 putting onto a target, 3 dropping
    std::uint32_t phaseFrame = 0;
    int carried = -1;
    int target = -1;
    int pending = -1;
    int phaseObject = -1;
    bool turnPending = false;
    std::array<float, 3> turnPoint{};
    std::array<CarryTiming, 2> timings{};  // 0 large objects, 1 small ones
    std::array<float, 3> playerPosition{};
    std::array<float, 3> facing{0, 0, 1};

    void load(assets::VaskArchive& archive, const assets::Level& level, const assets::ClassLookup& classLookup);
    std::vector<CarryAction> update(const assets::PlacedObjectState& state, const CarryInput& input);
    // (isTarget, index) of what the player can use at the point.
    std::optional<std::pair<bool, std::size_t>> useAt(const assets::PlacedObjectState& state, const float* point) const;
    static bool inZone(const float* centre, const float* half, const float* position, const float* point);
    // Byte-exact: stored names are lower-case and the caller lower-cases.
    const CarryObject* find(const std::string& name) const;
    bool position(const std::string& name, float* out) const;
    int phaseClip() const;
    bool turnTarget(float* out) const;
    int carryingMode() const;  // 0 none, 1 small, 2 large
};

void applyCarryActions(const CarrySet& set, const std::vector<CarryAction>& actions,
                       assets::PlacedObjectState& state, ScriptRunner& runner);

}  // namespace vorel::runtime
