#pragma once

// The objective natives' state: the active objective waypoints, sub-objective groups (named
// sets of level objects that the bottom-screen map marks with one icon at their centre),
// three slots of floating arrows over objects, and the map and scanner switches. Once per
// update the runner's updateObjectiveMarkers steps it with the session's queries; the
// session draws the arrows with the quad helpers below and the groups' map icons.

#include "runtime/script/native_catalogue.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorel::runtime {

inline constexpr std::size_t kObjectiveArrowSlots = 3;
// The bottom-screen map icon of each kind of sub-objective group: go to, enemy, carry.
inline constexpr std::array<int, kObjectiveArrowSlots> kSubObjectiveSlotIcons{14, 13, 15};
inline constexpr std::size_t kMaxObjectiveArrows = 32;
inline constexpr std::size_t kMaxGroupMembers = 32;
inline constexpr float kArrowFadeSeconds = 0.5f;
// An arrow fades out while the player is this close to its object's use marker.
inline constexpr float kArrowUseMarkerReach = 4.0f;

struct ObjectiveArrow {
    std::string object;  // lower-cased
    float fadeTime = kArrowFadeSeconds;  // time left of the current fade
    bool fadingOut = false;
    bool hideRequested = false;
};

struct SubObjectiveGroup {
    std::string name;
    std::uint8_t kind = 0;  // 0 go to, 1 pursuit, 2 carry target
    std::vector<std::string> members;  // lower-cased, at most 32
    std::array<bool, kMaxGroupMembers> visible{};  // seen unhidden at least once
    std::array<float, 3> centre{};
    bool shown = false;  // the off-map indicator
    float fade = 0;
    bool onMap = false;
};

// The queries of one update, filled by the session; each may be empty.
struct SubObjectiveWorld {
    std::function<bool(const std::string&, float*)> targetPosition;
    std::function<bool(const std::string&)> hidden;
    std::function<bool(const std::string&)> disabled;
    std::function<bool(const float*)> onMap;
    std::function<bool(const std::string&, float*, float&)> useMarker;  // position and opacity out
    std::array<float, 3> playerPosition{};
    // Whether the group's centre is the mean of its members alone.
    std::function<bool(const std::string&)> plainCentre;
};

struct ObjectiveState {
    std::vector<std::string> activeWaypoints;  // in activation order
    std::vector<SubObjectiveGroup> groups;
    std::array<std::vector<ObjectiveArrow>, kObjectiveArrowSlots> arrows;  // go to, pursuit, carry target
    std::array<std::uint32_t, 15> calls{};  // how often each counted native ran
    bool minimapWipe = false;
    bool mapBlackout = false;
    bool scannerEnabled = false;
    std::string panTarget;
    std::string mapDummyObject;

    bool waypointActive(const std::string& name) const;
    void setWaypointActive(const std::string& name, bool active);
    void setArrow(std::size_t slot, const std::string& object, bool on);
    void requestArrowHide(const std::string& object);
    SubObjectiveGroup* group(const std::string& name, std::uint8_t kind);
    void setSubObjective(const std::string& groupName, const std::string& member, std::uint8_t kind, bool on,
                         bool visible);
    void record(ObjectiveNativeKind kind, const std::vector<float>& values, const std::string& name);
    void update(float dt, const SubObjectiveWorld& world);
};

std::uint8_t objectiveArrowAlphaByte(const ObjectiveArrow& arrow, std::uint8_t fullAlpha);
// 1.2 above the object's top, bobbing 0.2 each way.
// Points and axes are three floats each.
std::array<float, 3> objectiveArrowAnchor(const float* position, float height, float lift, float time);
std::array<float, 3> objectiveArrowUseMarkerAnchor(const float* position, float time);
// A camera-facing square of side 1: corners (-1, 1), (1, 1), (1, -1), (-1, -1) of half the axes.
std::array<std::array<float, 3>, 4> objectiveArrowQuad(const std::array<float, 3>& anchor, const float* right,
                                                       const float* up);

}  // namespace vorel::runtime
