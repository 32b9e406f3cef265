#pragma once

// Objective waypoints: level objects of the three waypoint classes that a script switches on
// to send the player somewhere, on foot or in a vehicle. An active waypoint takes one of 16
// map slots, shows its model with two fading ramps and is reached when the player (or the
// player's vehicle) enters its trigger bound; after a completion fade it switches itself off,
// names the script to start, and may hold the player's vehicle while it completes.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

inline constexpr std::size_t kWaypointMapSlots = 16;

// A copy of the class level's "TriggerBound", in the waypoint's own frame.
struct WaypointBound {
    std::array<float, 3> centre{};
    float extentA = 0;
    float extentB = 0;
    float extentC = 0;
    std::uint8_t shape = 0;  // 2 sphere, 3 box, 4 and 6 upright cylinder
    bool enabled = false;
};

// An opacity ramp the session applies to the waypoint's model or badge.
struct WaypointRamp {
    float from = 0;
    float to = 0;
    float duration = 0;
    float elapsed = 0;

    float value() const;
};

struct Waypoint {
    std::string name;  // lower-cased
    std::string room;
    std::string triggerScript;
    std::array<float, 3> position{};
    float yaw = 0;  // degrees
    bool vehicleWaypoint = false;
    bool completesOnReach = false;
    bool holdVehicle = false;
    float markerFadeTime = 0;
    float completeTime = 0;
    bool hasBound = false;
    WaypointBound bound;
    std::string vehicle;  // lower-cased name of the vehicle it is meant for
    std::uint8_t vehicleType = 0;  // 0 any vehicle
    std::int32_t waypointType = 0;
    bool getIntoVehicle = false;
    std::string reachedBy;  // empty when reached on foot
    bool active = false;
    bool modelShown = false;
    std::int32_t mapSlot = -1;
    bool reached = false;
    std::uint8_t phase = 0;  // 0 starting, 1 shown, 2 reached, 3 completing
    float timer = 0;
    float badgeFadeInTime = 0;
    WaypointRamp markerRamp;
    WaypointRamp badgeRamp;
    bool fadingOut = false;
};

// The player's vehicle as the reach test sees it.
struct WaypointVehicle {
    std::string name;
    std::uint8_t type = 0;
    std::array<float, 16> matrix{};  // column order
    std::array<float, 3> boxCentre{};
    std::array<float, 3> boxHalfExtents{};
};

struct WaypointVehicleAction {
    std::string vehicle;
    bool hold = false;  // true: forced stop, false: release
};

struct WaypointUpdate {
    std::vector<std::string> completedScripts;
    std::vector<std::string> completed;
    std::vector<WaypointVehicleAction> vehicleActions;
    bool wrongVehicle = false;  // in a vehicle inside the bound of a waypoint meant for feet
};

struct WaypointSet {
    std::vector<Waypoint> waypoints;
    bool vehicleHeld = false;
    std::array<bool, kWaypointMapSlots> mapSlots{};
    std::string vehicleTarget;
    std::string carryItWaypoint;

    static std::optional<Waypoint> buildWaypoint(const assets::Level& level, const assets::LevelObject& object,
                                                 const assets::ClassLookup& classLookup);
    void load(const assets::Level& level, const assets::ClassLookup& classLookup);
    void loadCarryItWaypoint(const assets::Level& level, const assets::ClassLookup& classLookup);
    Waypoint* find(const std::string& name);
    const Waypoint* find(const std::string& name) const;
    bool known(const std::string& name) const;
    bool active(const std::string& name) const;
    std::int32_t takeMapSlot();
    std::int32_t freeMapSlot(Waypoint& waypoint);
    // The resulting active state; `on` unchanged for an unknown name.
    bool setActive(const std::string& name, bool on);
    static bool inBound(const Waypoint& waypoint, const std::array<float, 3>& point);
    static bool vehicleInBound(const Waypoint& waypoint, const WaypointVehicle& vehicle);
    static bool vehicleMatches(const Waypoint& waypoint, const WaypointVehicle* vehicle);
    // An empty room test counts every room as loaded.
    WaypointUpdate update(float dt, const std::array<float, 3>& playerPosition, const WaypointVehicle* vehicle,
                          const std::function<bool(const std::string&)>& roomLoaded);
};

}  // namespace vorel::runtime
