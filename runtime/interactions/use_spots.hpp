#pragma once

// Use spots: plain use-here objects that fire their trigger object once when the player
// presses use in their zone, until something reactivates them.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/object_collision.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::runtime {

struct UseSpot {
    std::string name;  // lower-cased
    std::uint64_t objectIndex = 0;
    std::array<float, 3> position{};
    std::array<float, 16> matrix{};
    std::array<float, 3> zoneCentre{};    // relative to position, along the world axes
    std::array<float, 3> zoneHalfSize{};
    std::string trigger;  // lower-cased; empty when none
    bool sendPlayer = false;
    bool active = true;
};

struct UseSpotAction {
    std::string name;
    std::string trigger;
    bool sendPlayer = false;
};

class UseSpotSet {
public:
    std::vector<UseSpot> spots;

    void load(const assets::Level& level, const assets::ClassLookup& classLookup);
    // At most one spot fires per update.
    std::vector<UseSpotAction> update(const assets::PlacedObjectState& state, const float* position, bool usePressed,
                                      bool free);
    static bool inZone(const UseSpot& spot, const float* position);
    void reactivate(const std::string& name);
};

}  // namespace vorel::runtime
