#pragma once

// While the player is in a vehicle the HUD shows the vehicle's portrait and hearts instead of
// the player's; this picks the portrait and keeps what to put back when the ride ends.

#include "runtime/vehicles/vehicle_boarding.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vorel::runtime {

// Hearts for the HUD's heart display: the count and whether they are the vehicle's.
struct HudHearts {
    std::uint32_t count = 0;
    bool vehicle = false;

    bool operator==(const HudHearts&) const = default;
};

// "sprites/portraits/<name>.bpng" when it exists, else the question-mark portrait.
std::string vehiclePortraitPath(const std::string& name, const std::function<bool(const std::string&)>& exists);

bool vehiclePortraitShown(bool enabled, BoardingPhase phase);

class VehicleHud {
public:
    std::string portraitPath;  // empty: no portrait set
    std::uint32_t restoreHearts = 0;
    bool shown = false;

    HudHearts begin(std::uint8_t hearts, const std::string& name, std::uint32_t restore,
                    const std::function<bool(const std::string&)>& exists);
    std::optional<HudHearts> end();
    // The portrait to show in this phase; the first on-foot call ends it.
    std::optional<std::string> portrait(BoardingPhase phase);
};

}  // namespace vorel::runtime
