#pragma once

// Level characters (not the player) jumping into vehicles, riding hidden and jumping out,
// each on its own boarding machine keyed by the character's name.

#include "runtime/vehicles/vehicle_boarding.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

struct CharacterAboard {
    BoardingVec3 position{};
    std::uint16_t heading = 0;
    bool canBoard = false;
    float height = 0.85f;
};

// A character that completed a jump out of a vehicle.
struct CharacterLeftVehicle {
    std::string character;
    std::string vehicle;
    BoardingVec3 position{};  // where the jump ended
};

struct CharacterVehicleStep {
    std::string character;
    BoardingStep step;
};

class CharacterVehicleEntry {
public:
    std::uint32_t jumpTicks = 0;
    std::map<std::string, VehicleBoarding> boardings;
    std::vector<CharacterLeftVehicle> left;

    std::optional<CharacterVehicleStep> jumpIn(const std::string& name, std::size_t vehicle,
                                               const std::vector<BoardingVehicle>& vehicles,
                                               const CharacterAboard& aboard);
    std::optional<CharacterVehicleStep> jumpOut(const std::string& name, const std::vector<BoardingVehicle>& vehicles,
                                                const CharacterAboard& aboard, const GroundHeightHook& groundHeight);
    std::vector<CharacterVehicleStep> update(const std::vector<BoardingVehicle>& vehicles,
                                             const std::function<CharacterAboard(const std::string&)>& aboardOf,
                                             std::uint32_t ticks, const GroundHeightHook& groundHeight);
    CharacterVehicleStep record(const std::string& name, const BoardingStep& step,
                                const std::vector<BoardingVehicle>& vehicles);

    std::optional<std::size_t> seatedVehicle(const std::string& name) const;
    std::optional<std::size_t> boardedVehicle(const std::string& name) const;
    bool hidden(const std::string& name) const;
    std::vector<CharacterLeftVehicle> takeLeft();
    std::vector<std::string> boardedCharacters() const;
};

}  // namespace vorel::runtime
