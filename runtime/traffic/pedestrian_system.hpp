#pragma once

// The pedestrians of one level: the slots it loads, the paths and spawn points of the scene
// built from its levels and the pregenerated pedestrian spawn file, spawning and removal in
// one step and one walk update per live pedestrian in another.

#include "assets/level.hpp"
#include "assets/pregen_traffic.hpp"
#include "runtime/traffic/pedestrian_manager.hpp"
#include "runtime/traffic/pedestrian_walk.hpp"
#include "runtime/traffic/pregen_derive.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

struct PedestrianSlotInfo {
    std::string name;
    bool male = true;
    float radius = 0.0f;
};

struct PedestrianSpawnRecord {
    std::array<float, 3> position{};
    std::array<float, 3> direction{};
    std::uint32_t path = 0;  // from 1; 0 none
    float pathParam = 0.0f;
    std::int32_t room = 0;
};

struct PedestrianSceneEnter {
    std::vector<const assets::Level*> levels;
    bool enabled = false;
    const std::vector<std::uint8_t>* pregenBytes = nullptr;
    PregenRoomContext roomContext;
};

using PedestrianRoomOf = std::function<std::optional<PedestrianRoom>(int room)>;

struct PedestrianSystemStep {
    std::array<float, 3> viewerPosition{};
    std::array<float, 3> viewerForward{};
    float lookAhead = 0.0f;
    std::array<float, 3> probePosition{};
    std::function<bool(std::uint64_t slot)> slotEnabled;
    PedestrianRoomOf roomOf;
    DistanceFadeTable fadeTable;
    std::array<std::uint16_t, 119> roomLayers{};
    std::uint32_t nodeLayer = 0;
    std::function<bool(std::uint64_t slot, const std::array<float, 3>& position)> spawnBlocked;
};

struct PedestrianCharacterStep {
    float dt = 0.0f;
    PedestrianVector playerPosition{};
    bool playerDriving = false;
    std::uint16_t playerState = 0;
    std::function<bool(std::uint64_t slot)> drawn;
    std::function<bool(std::uint64_t slot)> hidden;
    std::function<std::optional<PedestrianDrawTest>(std::uint64_t slot)> drawTest;
    std::function<int(std::uint64_t slot, PedestrianBody&, const PedestrianVector& position, PedestrianVector& move,
                      const float& dt)>
        block;
    std::function<void(std::uint64_t slot, PedestrianVector& position)> reposition;
    std::function<std::optional<float>(const PedestrianVector&, const PedestrianVector&)> ground;
    std::function<bool(std::uint64_t slot, const PedestrianClip&)> clipFinished;
};

struct PedestrianCharacterUpdate {
    std::uint64_t slot = 0;
    PedestrianWalkUpdate update;
};

// "PedestrianPath%03u".
std::string pedestrianPathName(std::uint64_t n);
// How many of "PedestrianPath001" to "PedestrianPath128" name a path of one of the levels.
unsigned pedestrianPathCount(const std::vector<const assets::Level*>& levels);
// Some object has the class "props/pedestriansystem", case included.
bool levelHasPedestrianSystem(const assets::Level& level);
PedestrianRoom pedestrianRoomObject(int room, bool shown);
std::uint32_t pedestrianRoomAttachNode(int room);

struct PedestrianSystem {
    PedestrianManager manager;
    std::vector<PedestrianSlotInfo> slotInfos;
    std::vector<PedestrianBody> bodies;
    std::vector<std::int32_t> slotRooms;
    assets::PregenSpawns pregen;
    std::vector<PedestrianSpawnRecord> spawnRecords;
    std::vector<PedestrianPath> paths;

    PedestrianSystem() { manager.init(); }

    const std::vector<PedestrianSlotInfo>& loadLevel(
        const assets::Level& level, const std::function<const assets::Level*(const std::string&)>& classLookup,
        const std::function<float(const assets::LevelObject&)>& radiusOf);
    // The levels (and the bytes) must outlive the scene: the path samplers read the level paths.
    void enterScene(const PedestrianSceneEnter& enter);
    void leaveScene();
    std::vector<PedestrianSpawnPoint> leafAt(float x, float z, const PedestrianRoomOf& roomOf) const;
    PedestrianManagerUpdate update(const PedestrianSystemStep& step, GameRandom& random);
    std::vector<PedestrianCharacterUpdate> updateCharacters(const PedestrianCharacterStep& step, GameRandom& random);
};

}  // namespace vorel::runtime
