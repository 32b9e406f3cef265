#pragma once

// Detective mode: footprint trails from detective spots to the reveal spots that solve them,
// reveal spots the player uses, and reveal props that appear after a delay. The set holds
// every record of one level; its update returns the actions (show, hide, activate, sound)
// for the level session to apply.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/object_collision.hpp"
#include "assets/table.hpp"
#include "runtime/world/collision_world.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

enum class DetectivePlayerState : std::int32_t { Idle = 0, Entering = 1, Leaving = 2, Revealing = 3 };

// A box of the object's class level, tested along the world axes around the object.
struct DetectiveBox {
    std::array<float, 3> offset{};
    std::array<float, 3> halfSize{};
    bool valid = false;  // an invalid box contains nothing
};

// One footprint as laid at load: its place in quarter units from the spot's origin and its
// orientation quaternion in 1/127 steps. Both saturate at their type's limits (NaN as 0).
struct PackedFootprint {
    std::array<std::int16_t, 3> offset{};
    std::array<signed char, 4> orientation{};
};

struct DetectiveFootprint : PackedFootprint {
    std::int32_t slot = -1;  // the footprint instance that shows it
    std::uint8_t alpha = 0;
};

struct DetectiveSpot {
    std::string name;
    std::uint64_t objectIndex = 0;
    std::array<float, 3> origin{};
    std::array<float, 16> placement{};
    DetectiveBox useBound;
    DetectiveBox questionBound;
    std::string revealSwitch;   // the reveal spot that solves the trail
    std::string triggerObject;  // loaded; no rule activates it
    std::int32_t footprintType = 0;
    std::vector<DetectiveFootprint> footprints;
    std::int32_t state = 0;  // 0 idle, 1 scanning, 2 solved
    std::int32_t requestedState = 0;
    bool enteredByPlayer = false;
    bool available = true;
};

struct RevealSpot {
    std::string name;
    std::uint64_t objectIndex = 0;
    std::array<float, 3> position{};
    DetectiveBox useBound;
    float revealTime = 1.0f;  // seconds
    std::string fadeObject;
    std::string revealObject;
    std::string triggerObject;
    std::int32_t state = 0;  // 0 idle, 1 revealing, 2 done
    std::int32_t requestedState = 0;
    float timer = 0;
};

struct RevealProp {
    std::string name;
    std::uint64_t objectIndex = 0;
    std::string revealObject;
    std::string triggerObject;
    std::int32_t revealDelay = 30;  // updates
    std::int32_t revealTime = 15;   // updates
    std::int32_t revealType = 0;
    std::uint16_t spawnSound = 0;
    std::uint16_t doneSound = 0;
    std::int32_t state = 0;  // 0 waiting, 1 delaying, 2 revealed
    std::int32_t requestedState = 0;
    std::int32_t delayCounter = 0;
    std::int32_t phase = 0;
    std::int32_t phaseTimer = 0;
    std::int32_t phaseLength = 6;
};

struct DetectiveInput {
    float dt = 1.0f / 30.0f;
    std::array<float, 3> position{};
    std::array<float, 3> facing{0, 0, 1};  // (sin h, 0, cos h)
    bool useHeld = false;
    bool allowed = true;
};

struct DetectiveAction {
    enum Kind : std::int32_t { Show = 0, Hide = 1, Activate = 2, Sound = 3 };
    std::int32_t kind = Show;
    std::string name;  // lower-case; for a sound the object whose position to use, or empty
    std::uint16_t sound = 0;
    std::array<float, 3> position{};  // sound position when name is empty
};

class DetectiveSet {
public:
    static constexpr std::size_t kFootprintSlots = 32;

    // Replaces the whole set with the level's detective objects. An empty lookup throws
    // std::bad_function_call.
    void load(const assets::Level& level, const assets::ClassLookup& classLookup);
    std::vector<DetectiveAction> update(const assets::PlacedObjectState& objects, const DetectiveInput& input);
    // A script message to the reveal props of that (lower-case) name.
    void triggerMessage(const std::string& name);
    int playerClip() const;  // 275, 276, 277 in player states 1 to 3, else 0
    void enterPlayerState(DetectivePlayerState state, bool skip);
    static bool inBox(const DetectiveBox& box, const float* origin, const float* point);

    void updateSpot(DetectiveSpot& spot, const DetectiveInput& input, std::vector<DetectiveAction>& actions);
    void updateRevealSpot(RevealSpot& spot, const DetectiveInput& input, std::vector<DetectiveAction>& actions);
    void updateRevealProp(RevealProp& prop, std::vector<DetectiveAction>& actions);
    void updatePlayer(const assets::PlacedObjectState& objects, const DetectiveInput& input);
    bool scan(DetectiveSpot& spot, const DetectiveInput& input);
    void revealFootprint(DetectiveSpot& spot, std::size_t footprint);
    void fadeFootprints(DetectiveSpot& spot);
    void activate(const std::string& name, std::vector<DetectiveAction>& actions);

    std::vector<DetectiveSpot> spots;
    std::vector<RevealSpot> revealSpots;
    std::vector<RevealProp> revealProps;
    std::vector<bool> footprintSlots = std::vector<bool>(kFootprintSlots, false);
    DetectivePlayerState playerState = DetectivePlayerState::Idle;
    std::uint32_t stateTimer = 0;
    bool inDetectiveMode = false;
    bool skipPlayerUpdate = false;
    std::int32_t revealSpotIndex = -1;
};

// The footprints of a trail: ceil(5/3 per unit of the path's length), evenly spaced,
// alternately 0.45 to either side.
std::vector<PackedFootprint> detectiveFootprints(const assets::LevelPath& path, const float* origin);

// The ground height under a footprint, probed one unit up and down.
std::optional<float> footprintGroundHeight(const CollisionWorld& world, const float* point);

// A footprint's world matrix (column order) from its packed orientation and its position.
std::array<float, 16> detectiveFootprintMatrix(const std::array<signed char, 4>& orientation, const float* position);

// The clips the player uses instead of others while in detective mode.
class DetectiveRoles {
public:
    explicit DetectiveRoles(const assets::Table& table);
    int clip(int id) const;
    std::vector<int> clips() const;

private:
    std::vector<std::array<std::int32_t, 7>> rows_;
};

}  // namespace vorel::runtime
