#pragma once

// Fast-travel pads: the player stands in a pad's zone and presses the action button, is drawn
// onto the pad, the pad's helicopter lands and the travel map may open; backing out makes the
// helicopter take off again. Arriving by fast travel shows the arrival pad's helicopter idling
// before it takes off.

#include "assets/anim.hpp"
#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/object_collision.hpp"
#include "runtime/script/animation_slots.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

inline constexpr std::uint8_t kFastTravelPadKind = 227;
inline constexpr std::uint16_t kFastTravelApproach = 0x180;
inline constexpr std::uint16_t kFastTravelMap = 0x181;
inline constexpr std::uint16_t kFastTravelArrival = 0x183;

struct FastTravelPad {
    std::string name;        // lower-cased; "outer.inner" for a pad inside a class level
    std::string owner;       // the outer object's lower-cased name; empty for a pad placed directly
    std::string helicopter;  // "outer.helicopter"; empty when the pad has none
    std::string helicopterMesh;
    std::array<float, 16> matrix{};
    std::array<float, 16> helicopterMatrix{};
    std::array<float, 3> zoneCentre{};
    std::array<float, 3> zoneHalfSize{};
    bool hasZone = false;
    bool takingOff = false;
};

struct FastTravelHelicopter {
    std::array<AnimationClipInfo, 3> clips{};  // land, idle, take-off
    AnimationSlots slots;
    bool shown = false;
};

// 0 none, then the index into the helicopter's clips plus one.
enum class FastTravelClip : std::uint32_t { none = 0, land = 1, idle = 2, takeOff = 3 };

struct FastTravelHelicopterModel {
    std::string model;
    assets::Skeleton skeleton;
    std::array<assets::Animation, 3> animations;
    std::array<AnimationClipInfo, 3> clips{};
};

struct FastTravelInput {
    float dt = 0.0f;
    std::array<float, 3> position{};
    std::int16_t heading = 0;
    bool free = false;
    bool usePressed = false;
};

struct FastTravelPlayer {
    bool setPosition = false;
    std::array<float, 3> position{};
    bool setHeading = false;
    std::int16_t heading = 0;
    bool resetRun = false;
    std::int16_t targetHeading = 0;
    bool setTargetHeading = false;
};

// Kinds: 0 approach entered, 1 map entered, 2 landed and map ready, 3 helicopter hidden,
// 4 take-off started, 5 arrival entered, 6 finished.
struct FastTravelEvent {
    std::uint32_t kind = 0;
    std::uint64_t pad = 0;

    bool operator==(const FastTravelEvent&) const = default;
};

struct FastTravelPads {
    std::vector<FastTravelPad> pads;
    std::vector<FastTravelHelicopter> helicopters;  // parallel to pads
    std::int64_t clock = 0;
    std::uint16_t state = 0;
    std::uint16_t pendingState = 0;  // 0 none; 1 finish
    std::uint64_t currentPad = 0;
    bool approaching = false;
    float approachProgress = 0.0f;
    std::int16_t facing = 0;
    bool landed = false;
    bool exitRequested = false;
    float arrivalTime = 0.0f;

    void load(const assets::Level& level, const std::function<const assets::Level*(const std::string&)>& classLookup);
    void add(FastTravelPad pad, FastTravelHelicopter helicopter);
    std::vector<FastTravelEvent> update(const assets::PlacedObjectState& state, const FastTravelInput& input,
                                        FastTravelPlayer& player);
    void enter(std::uint16_t next, FastTravelPlayer& player, std::vector<FastTravelEvent>& events);
    bool arrive(std::uint32_t nameHash);
    bool mapReady() const;
    bool requestExit(bool force);
    void setHelicopterClips(std::uint64_t pad, const std::array<AnimationClipInfo, 3>& clips);
    void play(std::uint64_t pad, FastTravelClip clip, std::uint32_t mode);
    FastTravelClip currentClip(std::uint64_t pad) const;
    bool current(std::uint64_t pad, FastTravelClip clip, bool ended) const;
    static std::int16_t heading(const std::array<float, 16>& matrix);
    static bool inZone(const FastTravelPad& pad, const float* point);

private:
    bool hasHelicopter(std::uint64_t pad) const;
};

std::optional<FastTravelHelicopterModel> loadFastTravelHelicopter(assets::VaskArchive& archive,
                                                                  const std::string& meshName);
// Skinning matrices of the helicopter at the clock; empty when nothing plays.
std::vector<std::array<float, 16>> fastTravelHelicopterPose(const FastTravelHelicopterModel& model,
                                                            const FastTravelHelicopter& helicopter,
                                                            std::int64_t clock);

}  // namespace vorel::runtime
