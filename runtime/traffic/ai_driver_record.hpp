#pragma once

// The driver record of a computer-driven car as far as the script natives that create and
// pursue script cars build it: the car's matrix, speed scale, flag byte, driver states and
// the path it follows. The traffic drivers that run these records extend it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace vorel::runtime {

struct ObjectiveState;

// Driver states.
inline constexpr std::uint8_t kDriverDriveRoute = 2;
inline constexpr std::uint8_t kDriverPursued = 5;

// Bits of the driver's flag byte.
inline constexpr std::uint8_t kDriverScriptCar = 1;
inline constexpr std::uint8_t kDriverThrowObjects = 2;
inline constexpr std::uint8_t kDriverNodeTests = 0x30;

// Three axes, then the position.
using DriverMatrix = std::array<float, 12>;

// The named hook slots of a driver; calling an unset one throws naming it.
struct AiDriverHooks {
    std::function<void(bool)> setKinematic;

    void callSetKinematic(bool on) const;
};

struct AiDriverRecord {
    DriverMatrix matrix{};
    float speedScale = 0;
    std::uint8_t flags = 0;
    std::uint8_t state = 0;
    std::uint8_t requestedState = 0;
    std::uint32_t pathHash = 0;
    float pathPosition = 0;
    float pursuitValue = 0;
};

// The pursuit table of one level path (empty until the pursuit tables are built).
struct VoreldPathTable {};

// A zeroed record holding the matrix, the speed scale and the script-car flag; it switches
// the body kinematic through the hooks (a missing hook throws).
AiDriverRecord createAiDriverRecord(float speedScale, const DriverMatrix& matrix, const AiDriverHooks& hooks);
// Sets "throw objects" when the value's bits are not all zero, clears it otherwise; nothing
// for null.
void setVehicleThrowObjects(AiDriverRecord* record, float value);
// The pursuit markers of a vehicle: its pursuit arrow and its member of the pursuit group.
void setTrafficVorelMarkers(ObjectiveState& objectives, const std::string& group, const std::string& vehicle, bool on,
                            bool visible);

}  // namespace vorel::runtime
