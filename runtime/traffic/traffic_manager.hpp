#pragma once

// Which traffic cars exist: one slot per traffic car object; each update brings at most one
// parked car onto a route at a spawn point at a suitable distance, refreshes the fade of
// driving cars inside fade bounds and takes away at most one car that has become pointless.

#include "runtime/traffic/traffic_route_table.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vorel::runtime {

inline constexpr std::uint32_t kTrafficSlotLimit = 32;

struct TrafficManagerSlot {
    std::uint8_t free = 1;
    std::uint8_t roomActive = 1;
    std::uint8_t started = 0;
    std::uint8_t state = 0;
    std::uint8_t requestedState = 0;
    std::uint8_t hidden = 0;
    float speed = 0;
    float distance = 0;
    std::optional<std::uint32_t> route;
    float removeRadius = 0;
    std::uint32_t fadeTier = 0;
    std::array<float, 3> position{};
};

struct TrafficEvent {
    std::uint32_t kind = 0;  // 0 car removed, 1 car spawned, 2 fade changed
    std::uint64_t slot = 0;
    std::uint8_t fade = 0;
    std::uint64_t point = 0;
};

inline constexpr std::uint32_t kTrafficEventRemoved = 0;
inline constexpr std::uint32_t kTrafficEventSpawned = 1;
inline constexpr std::uint32_t kTrafficEventFade = 2;

struct TrafficSpawnPoint {
    std::array<float, 3> position{};
    std::array<float, 3> direction{};
    std::optional<std::uint32_t> route;
    float distance = 0;
    std::uint8_t roomActive = 0;
};

struct TrafficSpawnBand {
    float near = 0;
    float far = 0;
};

struct TrafficFadeBound {
    std::array<float, 3> centre{};
    std::array<float, 3> extents{};
    std::array<std::array<float, 3>, 3> axes{};
    std::uint8_t rotated = 0;
};

struct TrafficFrame {
    std::array<float, 3> viewer{};
    std::array<float, 3> focus{};
    std::vector<TrafficSpawnPoint> spawnPoints;
    std::array<TrafficSpawnBand, 3> bands{};
    std::vector<TrafficFadeBound> fadeBounds;
    std::function<bool(std::uint64_t slot, const TrafficSpawnPoint&)> canSpawn;
};

std::pair<float, float> trafficSpawnBand(const TrafficSpawnBand& band, bool startingRoom);

struct TrafficManager {
    std::vector<TrafficManagerSlot> slots;
    std::vector<std::uint32_t> spawnOrder;
    std::vector<std::uint8_t> fades;
    TrafficRouteTable routes;
    std::uint32_t maxVehicles = 0;
    std::uint32_t countdown = 0;
    bool running = true;
    bool startingRoom = false;

    void loadLevel(std::uint32_t count, std::optional<std::uint32_t> limit, GameRandom& random);
    void setMaxVehicles(float value);
    bool routeEnabled(std::uint32_t route) const;
    void setRouteEnabled(std::uint32_t route, bool on);
    void lowerCountdown(std::uint32_t n);
    void despawnCar(std::uint64_t slot, std::vector<TrafficEvent>* events);
    void leaveTraffic(std::uint64_t slot, std::vector<TrafficEvent>* events);
    // Fades a started car by the first fade bound that holds it; an event when the byte changes.
    void refreshFade(std::uint64_t slot, const TrafficFrame& frame, std::vector<TrafficEvent>* events);
    // A refused spawn leaves the slot exactly as it was.
    bool trySpawn(std::uint64_t slot, const TrafficFrame& frame, GameRandom& random, std::vector<TrafficEvent>* events);
    void update(const TrafficFrame& frame, GameRandom& random, std::vector<TrafficEvent>* events);
    void startRoom(const TrafficFrame& frame, GameRandom& random, std::vector<TrafficEvent>* events);

private:
    void fadeAt(std::uint64_t slot, const std::array<float, 3>& position, bool started, const TrafficFrame& frame,
                std::vector<TrafficEvent>* events);
};

// The script call "SetTrafficMaxVehicles": exactly one number.
void runSetTrafficMaxVehicles(TrafficManager& manager, const std::vector<float>& args);

}  // namespace vorel::runtime
