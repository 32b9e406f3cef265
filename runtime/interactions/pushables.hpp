#pragma once

// Pushables: level objects the player grabs by one of up to four handles and pushes away or
// pulls along the handle's axis; one with a destination sinks into it and is then finished.

#include "assets/archive.hpp"
#include "assets/object_classes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

struct PushHandle {
    std::string name;  // "<pushable>.<handle object>", lower-cased
    std::array<float, 16> local{};
    bool active = false;
    bool enabled = true;
    std::array<float, 3> zoneCentre{};
    std::array<float, 3> zoneHalf{};
};

struct PushableObject {
    std::string name;
    std::string destination;
    std::string triggerObject;
    float triggerDistance = 0.75f;
    float pushSpeed = 0.06f;
    float sinkHeight = 1.0f;
    bool autoPush = false;
    bool canPush = true;
    bool canPull = false;
    std::uint16_t pushSound = 0;
    std::array<float, 16> matrix{};
    std::array<float, 3> boundsCentre{};
    std::array<float, 3> boundsHalf{};
    std::int16_t mode = 0;  // 0 free, 1 sinking at the destination, 2 finished
    std::int16_t requestedMode = 0;
    std::uint8_t sinkCounter = 0;
    bool pushPending = false;
    bool pushRequested = false;
    std::array<float, 3> pushDirection{};
    bool soundOn = false;
    std::vector<PushHandle> handles;  // at most four
};

// 0 moved a step, 1 start the push sound, 2 stop it, 3 reached the destination, 4 finished.
struct PushableEvent {
    int kind = 0;
    std::size_t index = 0;
};

inline constexpr std::array<const char*, 4> kHandleSlotParams{"ActiveHandles_Front", "ActiveHandles_Back",
                                                              "ActiveHandles_Right", "ActiveHandles_Left"};

class PushableSet {
public:
    std::vector<PushableObject> objects;

    void load(assets::VaskArchive& archive, const assets::Level& level, const assets::ClassLookup& classLookup);
    std::vector<PushableEvent> update(const std::function<bool(const std::string&)>& disabled,
                                      const std::function<bool(const std::string&, float*)>& positionOf);
    void push(std::uint64_t index, const float* direction);
};

struct PushGrip {
    bool active = false;
    std::size_t pushable = 0;
    std::size_t handle = 0;
    float blend = 0;
    std::array<float, 3> start{};
    std::uint16_t playerState = 84;  // 84 holding, 85 pushing, 86 pulling
};

struct PushGripInput {
    std::array<float, 3> position{};
    std::int16_t heading = 0;
    bool stickActive = false;
    std::uint16_t stickHeading = 0;
    bool useHeld = false;
    float dt = 0;
    std::uint32_t turnRate = 30;
};

struct PushGripStep {
    bool released = false;
    std::array<float, 3> position{};
    std::int16_t heading = 0;
    int clip = 0;
    std::uint16_t playerState = 0;
    bool stateChanged = false;
};

std::array<float, 16> pushHandleLocal(int side, const float* centre, const float* half);
std::array<float, 16> pushHandleWorld(const PushableObject& pushable, const PushHandle& handle);
bool pushHandleZoneHolds(const PushableObject& pushable, const PushHandle& handle, const float* position,
                         short heading);
// The handle the player walks into: the one nearest the player, when the player's body touches
// an auto-push pushable and that handle's zone holds; the other handles are not tried.
std::optional<std::size_t> pushGrabTest(const PushableObject& pushable, const float* position, short heading);
void pushGripStart(PushGrip& grip, std::uint64_t pushable, std::uint64_t handle, const float* position);
PushGripStep pushGripUpdate(PushGrip& grip, PushableSet& set, const PushGripInput& input);

}  // namespace vorel::runtime
