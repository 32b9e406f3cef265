#pragma once

// The progress natives' state: a working copy of the current save slot (the progress image)
// that scripts read and change (characters, abilities, levels, races, the racing car, red
// bricks), the save requests the level session answers by writing the slot back, and the
// switches and requests that other session rules read (studs, rewards, traffic, ...).

#include "runtime/script/native_catalogue.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorel::runtime {

struct StudGroupRequest {
    std::uint8_t group = 0;
    std::uint8_t enabled = 0;
};

struct TrafficPathRequest {
    std::string path;  // lower-cased
    bool enable = false;
};

struct ObjectSuperBuiltItSave {
    std::string object;  // lower-cased
    bool disable = false;
};

// What one progress native answers: a value, a level it unlocked, or the name of the level
// variable whose value is the answer.
struct ProgressRunResult {
    float value = 0;
    bool hasValue = false;
    std::int32_t unlockedLevel = 0;
    bool hasUnlockedLevel = false;
    std::optional<std::string> variableName;
};

// The language name of a number 1 to 12, nothing outside.
std::optional<std::string> languageParameterName(std::uint8_t language);

class ProgressNativeState {
public:
    ProgressNativeState();

    // Carries out one native with its numbers and (for the natives that take one) its
    // lower-cased name; a missing number reads as 0.
    ProgressRunResult run(ProgressNativeKind kind, std::span<const float> numbers, const std::string& name);
    // The slot's bytes, padded with zeros or cut to the slot size.
    void setSlotImage(std::span<const std::uint8_t> bytes);
    // Bit (index mod 8) of byte offset + index div 8; false beyond the image.
    bool bit(std::uint64_t byteOffset, std::uint64_t index) const;
    // Writes that bit; beyond the image the write is only counted in `outOfRange`.
    void setBit(std::uint64_t byteOffset, std::uint64_t index, bool value);
    // Numbers 1 to 7 stand for characters 9 to 69, 8 is always unlocked, numbers above 140
    // (negative ones too) are locked; else the character's unlocked bit.
    bool characterUnlocked(std::int32_t number) const;
    // Sets the character's unlocked bit and, when newly unlocked (and not character 9), its
    // newly-unlocked-by-script bit.
    void unlockCharacter(std::uint32_t character);
    // Counts a save request and keeps its kind in the image.
    void requestSave(std::uint32_t kind);
    std::vector<StudGroupRequest> takeStudGroupRequests();
    std::uint64_t takeStudsAdded();

    std::vector<std::uint8_t> image;
    std::uint8_t language = 1;
    std::uint32_t saveRequests = 0;
    std::uint32_t outOfRange = 0;
    std::uint64_t studsAdded = 0;
    std::vector<StudGroupRequest> studGroupRequests;
    std::vector<std::uint32_t> rewards;
    std::vector<std::uint32_t> unlockedCharacters;
    std::vector<std::uint32_t> lockedCharacters;
    bool raceInProgress = false;
    bool raceInProgressSet = false;
    bool superBricksEnabled = false;
    bool superBricksEnabledSet = false;
    float parachuteDeployHeight = 0;
    bool parachuteDeployHeightSet = false;
    bool scannerUnlocked = false;
    bool trafficEnabled = false;
    bool trafficEnabledSet = false;
    std::vector<float> trafficMaxVehicles;
    std::vector<TrafficPathRequest> trafficPaths;
    std::vector<ObjectSuperBuiltItSave> superBuiltItSaves;
};

}  // namespace vorel::runtime
