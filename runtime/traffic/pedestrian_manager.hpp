#pragma once

// The pedestrian slots of a level ("Pedestrian01" to "Pedestrian20"), how many walk at once,
// and per update at most one new pedestrian at a spawn point ahead of the viewer and at most
// one removal. Also the node, room and placement helpers that pedestrians share with traffic.

#include "assets/level.hpp"
#include "runtime/world/game_random.hpp"
#include "runtime/world/visibility.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::runtime {

using PedestrianFrame = std::array<std::array<float, 3>, 4>;  // axes X, Y, Z, then position

struct PedestrianNode {
    std::uint8_t enabled = 0;        // 0: hidden
    std::uint32_t flags = 0;         // bits 0-4 layer, bit 9 fade tiers apply, bit 18 hidden
    std::uint32_t attachNode = 0;    // 0: not attached
    std::uint32_t stateFlags = 0;
    std::uint8_t fadeFlags = 0;      // 0x10 tiers in use, 0x20 forces tier 1
    float fadeSize = 0.0f;
};

struct PedestrianDrawTest {
    PedestrianNode node;
    std::uint32_t layer = 0;
    DistanceFadeTable fadeTable;
    std::array<float, 3> viewer{};
};

struct PedestrianRoom {
    std::uint8_t kind = 0;  // 2 for a shown room
    std::uint8_t shown = 0;
    std::uint8_t layerSlot = 0;
    std::uint32_t roomObject = 0;
    std::uint32_t attachNode = 0;
};

struct PedestrianSpawnPoint {
    std::array<float, 3> position{};
    std::array<float, 3> direction{};
    std::uint32_t path = 0;  // from 1; 0 none
    float pathParam = 0.0f;
    std::optional<PedestrianRoom> room;
};

struct PedestrianWorld {
    std::array<float, 3> viewerPosition{};
    std::array<float, 3> viewerForward{};
    float lookAhead = 0.0f;
    const std::vector<PedestrianSpawnPoint>* spawnPoints = nullptr;
    DistanceFadeTable fadeTable;
    std::array<std::uint16_t, 119> roomLayers{};
    std::uint32_t nodeLayer = 0;
    // Empty: nothing ever blocks a spawn.
    std::function<bool(std::uint64_t slot, const std::array<float, 3>& position)> spawnBlocked;
};

struct PedestrianSlot {
    std::uint8_t layerGroup = 0;
    PedestrianNode node;
    std::optional<PedestrianRoom> room;
    bool stopAnimation = false;
    bool live = false;
    std::uint16_t state = 0;
    std::uint16_t requestedState = 0;
    std::uint32_t keepAlive = 0;
    std::uint32_t path = 0;
    bool forward = false;
    float laneOffset = 0.0f;
    float speed = 0.0f;
    float pathParam = 0.0f;
    PedestrianFrame frame{};
    bool nodeInLayer = false;
};

struct PedestrianRemoval {
    std::uint64_t slot = 0;
    bool stopAnimation = false;
};

struct PedestrianManagerUpdate {
    std::optional<std::uint64_t> spawned;
    std::vector<PedestrianRemoval> removed;
};

// "Pedestrian%02u".
std::string pedestrianSlotName(std::uint64_t n);
// A root parameter of the level as an integer: types 5 and 7 as stored, a float cut toward
// zero and saturated (NaN gives 0); the fallback for any other type or no such parameter.
int levelRootIntegerAttribute(const assets::Level& level, const std::string& name, int fallback);
int pedestriansMaxOf(const assets::Level& level);
// (0.5 × draw distance, 1.5 × far distance) of the tier; tier -1 reads words 2 and 5.
std::pair<float, float> pedestrianSpawnWindow(const DistanceFadeTable& table, int tier);
int pedestrianFadeTier(const PedestrianNode& node, const DistanceFadeTable& table);
bool pedestrianNodeHidden(const PedestrianNode& node);
// Z is the direction as given; a zero direction gives the identity axes.
PedestrianFrame pedestrianPlacement(const std::array<float, 3>& position, const std::array<float, 3>& direction);
bool pedestrianRoomActive(const std::optional<PedestrianRoom>& room, std::uint8_t group,
                          const std::array<std::uint16_t, 119>& layers);

struct PedestrianManager {
    std::vector<PedestrianSlot> slots;
    bool spawnDataLoaded = false;
    bool enabled = true;
    std::uint32_t limit = 0;
    std::int32_t spawnCountdown = 0;
    bool onceFlag = false;

    void init();
    std::vector<std::uint64_t> loadLevel(const std::function<bool(const std::string&)>& hasObject,
                                         const assets::Level& level);
    void setSpawnDataLoaded(bool value) { spawnDataLoaded = value; }
    void setEnabled(bool value) { enabled = value; }
    void enterScene(std::optional<bool> spawnData);
    void leaveScene();
    std::uint64_t liveCount() const;
    std::int32_t lowerCountdown(unsigned n);
    bool spawn(std::uint64_t slot, const PedestrianWorld& world, GameRandom& random);
    std::vector<std::array<float, 3>> otherLivePositions(std::uint64_t slot) const;
    PedestrianManagerUpdate update(const PedestrianWorld& world, GameRandom& random);
};

}  // namespace vorel::runtime
