#pragma once

// AI spawners: level objects that own up to ten level characters and let them into play one
// at a time, under a limit over their life, a limit on how many are in play at once, a
// respawn countdown per entry and a stagger between releases. Every effect on the game goes
// through AiSpawnerWorld; every change is also reported as an event.

#include "assets/level.hpp"
#include "runtime/ai/ai_start_state.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

using AiSpawnerState = std::uint16_t;  // 0 idle, 1 active, 2 spawn, 3 player outside

const char* aiSpawnerStateName(AiSpawnerState state);

struct AiSpawnerSlot {
    std::string name;  // lower case
    std::uint8_t countdown = 0;
    std::array<float, 16> matrix{};  // column-major; used when not releasing at the spawner
};

struct AiSpawner {
    std::string name;
    std::array<float, 16> matrix{};
    std::uint8_t startActive = 1;
    std::uint8_t startSpawned = 1;
    std::int16_t maxSpawn = 0;
    std::uint16_t maxOnScreen = 0;
    std::uint8_t respawnTime = 0;  // frames
    std::uint8_t staggerTime = 0;  // frames
    std::uint8_t waitForDead = 0;
    std::uint8_t spawnFromSpawner = 1;
    std::uint8_t spawnOnScreen = 1;
    std::uint16_t startStateIndex = 0;
    std::uint16_t sfx = 0;
    std::int32_t sfxPlayTime = 0;
    std::string startEffect;
    std::string revealObject;
    std::string playerInsideBound;
    std::string meshName;
    AiStartState startState;
    std::vector<AiSpawnerSlot> slots;
    std::uint16_t lastState = 1;
    AiSpawnerState state = 1;
    std::int16_t spawnLimit = 0;
    std::uint16_t spawned = 0;
    std::int16_t onScreen = 0;
    std::uint16_t heldMask = 0;
    std::uint8_t staggerCountdown = 0;
    std::uint8_t spawnIndex = 0;
    std::uint8_t lastHeldIndex = 0;
    std::uint8_t revealPending = 0;
};

struct AiSpawnerEvent {
    std::uint8_t kind = 0;  // 0 state entered, 1 released, 2 reference triggered, 3 revealed
    std::string name;
    std::int16_t value = 0;
    std::string other;
    std::uint8_t index = 0;
    std::uint16_t spawned = 0;
    std::int16_t limit = 0;
};

// The game as the spawners reach it (the level session implements it).
class AiSpawnerWorld {
public:
    virtual ~AiSpawnerWorld() = default;
    virtual bool held(const std::string& name) const = 0;
    virtual bool disabled(const std::string& name) const = 0;
    virtual void hold(const std::string& name) = 0;
    virtual void disable(const std::string& name) = 0;
    virtual void restore(const std::string& name) = 0;
    virtual bool controllerAllowsSpawn(const std::string& name) const = 0;
    virtual bool inView(const std::array<float, 16>& placement) const = 0;
    virtual bool release(const std::string& name, const std::array<float, 16>& placement) = 0;
    virtual void startState(const AiSpawner& spawner, std::uint64_t index) = 0;
    virtual void aiSpawned(const std::string& name) = 0;
    virtual void activateReference(const std::string& name) = 0;
    virtual void deactivateReference(const std::string& name) = 0;
    virtual bool referenceIdle(const std::string& name) const = 0;
    virtual void reveal(const std::string& revealObject, const std::string& entryName) = 0;
    virtual bool playerInside(const AiSpawner& spawner) const = 0;
};

// `names` maps a name hash to the lower-cased object name.
AiSpawner aiSpawnerOf(const assets::LevelObject& object, const assets::Level& classLevel,
                      const std::map<std::uint32_t, std::string>& names, const std::array<float, 16>& matrix);

class AiSpawnerSet {
public:
    std::vector<AiSpawner> spawners;
    std::vector<AiSpawnerEvent> events;

    void load(const assets::Level& level, const std::function<const assets::Level*(const std::string&)>& classLevelOf,
              const std::function<std::optional<std::array<float, 16>>(const std::string&)>& characterMatrix);
    void postLink(AiSpawnerWorld& world);
    bool message(const std::string& name, std::uint8_t message, AiSpawnerWorld& world);
    void update(AiSpawnerWorld& world);
    std::vector<AiSpawnerEvent> takeEvents();
    const AiSpawner* find(const std::string& name) const;

    void hold(AiSpawner& spawner, std::uint64_t index, AiSpawnerWorld& world);
    void reset(AiSpawner& spawner, AiSpawnerWorld& world);
    void countHeld(AiSpawner& spawner, AiSpawnerWorld& world);
    void preUpdate(AiSpawner& spawner, AiSpawnerWorld& world);
    void stateUpdate(AiSpawner& spawner, AiSpawnerWorld& world);
    void heldCheck(AiSpawner& spawner, AiSpawnerWorld& world);
    void stateChange(AiSpawner& spawner, AiSpawnerWorld& world);

private:
    AiSpawnerEvent& emit(std::uint8_t kind, const AiSpawner& spawner);
};

}  // namespace vorel::runtime
