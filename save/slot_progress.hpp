#pragma once

#include "assets/level.hpp"
#include "assets/table.hpp"
#include "save/slot_layout.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::save {

// The saved state of one level inside a slot: its record bytes and story progress.
struct LevelStateView {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::int16_t storyProgress = 0;
};

struct ObjectRecord {
    std::uint32_t id = 0;
    std::vector<std::uint8_t> data;  // 0..255 bytes
};

struct ObjectRecords {
    std::vector<ObjectRecord> records;  // without the id-0 record
    std::uint64_t trailingBytes = 0;    // bytes behind the end marker
};

struct SavedVariable {
    std::uint32_t nameHash = 0;
    float value = 0;
};

// The start state of a level read from a slot.
struct SlotStart {
    std::uint32_t level = 0;
    bool hasState = false;
    std::int16_t storyProgress = 0;
    std::uint32_t unlockedLevels = 0;  // bit L: level L unlocked
    bool finalLevelComplete = false;
    std::vector<SavedVariable> variables;  // saved variables, then one TASKS_COMPLETE per 4-byte record
    std::vector<ObjectRecord> objectRecords;
    std::uint64_t trailingBytes = 0;
    std::optional<std::uint8_t> currentLevel;
    std::vector<std::uint8_t> slotBytes;
};

struct ContinuePoint {
    std::uint32_t level = 0;
    std::string scene;
    std::string levelPath;
};

bool slotInUse(SlotView slot);
std::optional<std::uint8_t> slotCurrentLevel(SlotView slot);
std::optional<bool> levelUnlockBit(SlotView slot, std::uint32_t level, std::uint32_t bit);
std::optional<bool> gameComplete(SlotView slot, std::uint8_t total);

std::optional<LevelStateView> levelState(SlotView slot, std::uint32_t level);
std::optional<ObjectRecords> objectRecords(LevelStateView state);
// The saved values of the level's saved parameters, read from the state's id-0 record; empty
// when they do not match the parameters.
std::optional<std::vector<SavedVariable>> levelVariables(const assets::Level& level, LevelStateView state);
std::vector<SavedVariable> tasksCompleteVariables(const ObjectRecords& records);

SlotStart slotStart(SlotView slot, const assets::Level& level, std::uint32_t levelNumber, std::uint8_t level8Total);

std::optional<std::uint32_t> levelIdForScene(const assets::Table& levels, const std::string& scene);
std::string sceneNameOfLevel(const assets::Table& levels, std::uint32_t level);
std::string levelPathOfScene(const std::string& scene);
ContinuePoint continueStart(SlotView slot, const assets::Table& levels);

}  // namespace vorel::save
