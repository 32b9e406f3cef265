#pragma once

// The boardable vehicles of one level in level order, their state machine and the nine
// vehicle natives. It holds no physics: it is the book of what each vehicle is and which
// state it is in.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "runtime/script/native_catalogue.hpp"
#include "runtime/vehicles/vehicle.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorel::runtime {

enum class BoardingRequestKind : std::uint32_t { Leave = 0, Board = 1 };

class VehicleSet {
public:
    std::vector<VehicleRecord> records;
    // Name of the vehicle in which the named character sits ("player1": the player); "" when none.
    std::function<std::string(const std::string&)> seatedVehicleOf;
    // Asks the level session to let a character board or leave a vehicle.
    std::function<void(BoardingRequestKind, const std::string& who, const std::string& vehicle)> requestBoarding;

    // Replaces the records with one per object whose class level is a vehicle class file. On
    // an error the set is left empty, never half filled.
    void load(const assets::Level& level, const assets::ClassLookup& classLookup,
              const std::vector<VehicleTableRow>& table);

    // The first record whose lower-cased name equals the (lower-cased) key.
    const VehicleRecord* find(const std::string& name) const;
    VehicleRecord* mutableFind(const std::string& name);
    VehicleRecord* limitSpeed(const std::string& name, float limit);

    void requestState(std::size_t index, std::uint16_t state);
    void promotePending();
    void settle();
    void playerEntered(std::size_t index);
    void playerExited(std::size_t index);

    // False only when the native must be retried next update.
    bool apply(VehicleNativeKind kind, const std::string& object, float value, const std::string& text);
};

}  // namespace vorel::runtime
