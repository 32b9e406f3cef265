#pragma once

// The contacts of one floor pass: only the contacts of the earliest time are kept.

#include "runtime/vehicles/vehicle_specs.hpp"

#include <cstdint>
#include <vector>

namespace vorel::runtime {

// Contact flag: the contact pushes only horizontally.
inline constexpr std::uint16_t kFloorContactNoLift = 4;

struct FloorContact {
    float fraction = 0;  // of the swept step; 0 for a contact that already touches
    VehicleVec3 point{};
    VehicleVec3 normal{};
    int cell = -1;
    float depth = 0;  // 0 for swept contacts
    std::uint16_t flags = 0;
};

struct FloorContacts {
    std::vector<FloorContact> list;
    float earliest = 1;

    // A contact later than the earliest is dropped; an earlier one replaces every other.
    void add(const FloorContact& contact) {
        if (contact.fraction > earliest) return;
        if (contact.fraction < earliest) list.clear();
        list.push_back(contact);
        earliest = list.front().fraction;
    }
};

}  // namespace vorel::runtime
