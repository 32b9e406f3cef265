/*
 * Switches the HUD to a vehicle's portrait and hearts for a ride and back afterwards. begin stores
 * what end and portrait later draw on, and those two finish independently of each other.
 */
#include "runtime/vehicles/vehicle_hud.hpp"

#include "assets/path_name_hash.hpp"

namespace vorel::runtime {

std::string vehiclePortraitPath(const std::string& name, const std::function<bool(const std::string&)>& exists) {
    std::string path = "sprites/portraits/" + assets::lowerAscii(name) + ".bpng";
    // Only the lower-cased name's path is checked; the fallback is returned unchecked.
    if (exists(path)) return path;
    return "sprites/portraits/question.btga";
}

bool vehiclePortraitShown(bool enabled, BoardingPhase phase) { return enabled && phase != BoardingPhase::OnFoot; }

HudHearts VehicleHud::begin(std::uint8_t hearts, const std::string& name, std::uint32_t restore,
                            const std::function<bool(const std::string&)>& exists) {
    portraitPath = vehiclePortraitPath(name, exists);
    restoreHearts = restore;
    shown = true;
    return {hearts, true};
}

std::optional<HudHearts> VehicleHud::end() {
    // A second end, or one without begin, yields nothing, so the hearts are restored once.
    if (!shown) return std::nullopt;
    shown = false;
    return HudHearts{restoreHearts, false};
}

std::optional<std::string> VehicleHud::portrait(BoardingPhase phase) {
    if (portraitPath.empty()) return std::nullopt;
    if (phase != BoardingPhase::OnFoot) return portraitPath;
    portraitPath.clear();
    return std::nullopt;
}

}  // namespace vorel::runtime
