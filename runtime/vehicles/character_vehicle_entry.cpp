/*
 * Runs a separate boarding machine for each named character, from the jump in until the character
 * is on foot again. jumpIn adds a machine to the map, update advances the machines and removes
 * finished ones, and jumpOut asks a seated one to leave. The steps they return go through record,
 * which also gathers completed exits until takeLeft empties the list. Vehicles are known by index,
 * so the vehicle list must keep its order while anyone is aboard.
 */
#include "runtime/vehicles/character_vehicle_entry.hpp"

#include <utility>

namespace vorel::runtime {

namespace {

// Nothing is pressed here, so boarding and leaving come from the requests that jumpIn and jumpOut
// add.
BoardingInput characterInput(const CharacterAboard& aboard, std::uint32_t ticks, const GroundHeightHook& ground) {
    BoardingInput input;
    input.pressed = false;
    input.canBoard = false;
    input.ready = aboard.canBoard;
    input.leaveRequest = false;
    input.player = {aboard.position, 1.15f, aboard.height, 0};
    input.heading = aboard.heading;
    input.ticks = ticks;
    input.groundHeight = ground;
    return input;
}

}  // namespace

CharacterVehicleStep CharacterVehicleEntry::record(const std::string& name, const BoardingStep& step,
                                                   const std::vector<BoardingVehicle>& vehicles) {
    for (const BoardingEvent& event : step.events) {
        // An event whose index is outside the list adds no exit, though the step is still
        // returned.
        if (event.kind == BoardingEventKind::Left && event.vehicle < vehicles.size()) {
            left.push_back({name, vehicles[event.vehicle].name, step.position});
        }
    }
    return {name, step};
}

std::optional<CharacterVehicleStep> CharacterVehicleEntry::jumpIn(const std::string& name, std::size_t vehicle,
                                                                  const std::vector<BoardingVehicle>& vehicles,
                                                                  const CharacterAboard& aboard) {
    if (vehicle >= vehicles.size() || boardings.count(name) != 0 || !aboard.canBoard) return std::nullopt;
    // The machine runs as a local first and is stored only once it is jumping in, so a refused
    // request leaves no entry that would block the next try.
    VehicleBoarding machine;
    machine.jumpTicks = jumpTicks;
    BoardingInput input = characterInput(aboard, 0, {});
    input.requestedVehicle = vehicle;
    input.hasRequest = true;
    const BoardingStep step = machine.update(vehicles, input);
    if (step.phase != BoardingPhase::JumpingIn) return std::nullopt;
    boardings.emplace(name, machine);
    return record(name, step, vehicles);
}

std::optional<CharacterVehicleStep> CharacterVehicleEntry::jumpOut(const std::string& name,
                                                                   const std::vector<BoardingVehicle>& vehicles,
                                                                   const CharacterAboard& aboard,
                                                                   const GroundHeightHook& groundHeight) {
    const auto it = boardings.find(name);
    if (it == boardings.end() || it->second.phase != BoardingPhase::Seated) return std::nullopt;
    BoardingInput input = characterInput(aboard, 0, groundHeight);
    // Leaving does not depend on the character's canBoard, so the value taken from it is
    // overridden.
    input.ready = true;
    input.leaveRequest = true;
    const BoardingStep step = it->second.update(vehicles, input);
    if (step.phase != BoardingPhase::JumpingOut) return std::nullopt;
    return record(name, step, vehicles);
}

std::vector<CharacterVehicleStep> CharacterVehicleEntry::update(
    const std::vector<BoardingVehicle>& vehicles, const std::function<CharacterAboard(const std::string&)>& aboardOf,
    std::uint32_t ticks, const GroundHeightHook& groundHeight) {
    std::vector<CharacterVehicleStep> out;
    for (auto it = boardings.begin(); it != boardings.end();) {
        const CharacterAboard aboard = aboardOf(it->first);
        BoardingInput input = characterInput(aboard, ticks, groundHeight);
        input.ready = false;
        const BoardingStep step = it->second.update(vehicles, input);
        // Recorded before the erase below, which destroys the name that it->first refers to. This
        // also reports the final step of an exit.
        out.push_back(record(it->first, step, vehicles));
        if (it->second.phase == BoardingPhase::OnFoot) {
            it = boardings.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

std::optional<std::size_t> CharacterVehicleEntry::seatedVehicle(const std::string& name) const {
    const auto it = boardings.find(name);
    if (it == boardings.end() || it->second.phase != BoardingPhase::Seated) return std::nullopt;
    return it->second.vehicle;
}

// Unlike seatedVehicle, this also answers during the jumps in and out.
std::optional<std::size_t> CharacterVehicleEntry::boardedVehicle(const std::string& name) const {
    const auto it = boardings.find(name);
    if (it == boardings.end() || it->second.phase == BoardingPhase::OnFoot) return std::nullopt;
    return it->second.vehicle;
}

// False during both jumps, so a character is hidden only while seated.
bool CharacterVehicleEntry::hidden(const std::string& name) const { return seatedVehicle(name).has_value(); }

// Empties the list as it hands it over, so each exit is delivered once.
std::vector<CharacterLeftVehicle> CharacterVehicleEntry::takeLeft() { return std::exchange(left, {}); }

std::vector<std::string> CharacterVehicleEntry::boardedCharacters() const {
    std::vector<std::string> names;
    for (const auto& entry : boardings) names.push_back(entry.first);
    return names;
}

}  // namespace vorel::runtime
