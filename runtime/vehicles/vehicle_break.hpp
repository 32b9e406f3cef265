#pragma once

// A vehicle that loses its last heart becomes a wreck: its wheels fly off as pieces, and
// after a while the level session returns it, restored, to a recent good place.

#include "runtime/world/game_random.hpp"
#include "runtime/vehicles/vehicle.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorel::runtime {

using VehicleMatrix = std::array<float, 16>;

struct VehicleWreck {
    bool active = false;
    bool done = false;
    float timer = 0;
    int count = 0;  // at most 4
    std::array<VehicleVec3, 4> velocities{};  // units per step
    std::array<VehicleMatrix, 4> matrices{};
};

struct WheelPieceHit {
    VehicleVec3 point{};
    VehicleVec3 normal{};
};

using WheelPieceGround = std::function<std::optional<WheelPieceHit>(const VehicleVec3& from, const VehicleVec3& to)>;

class VehicleMatrixHistory {
public:
    explicit VehicleMatrixHistory(const VehicleMatrix& matrix);
    void record(const VehicleMatrix& matrix);

    std::array<VehicleMatrix, 7> entries{};
    std::uint32_t count = 0;
    VehicleMatrix oldest{};
};

VehicleVec3 wheelLaunchVector(const VehicleVec3& centre, const VehicleVec3& wheel, GameRandom& random);
VehicleWreck breakVehicle(const VehicleMatrix& vehicleMatrix, const std::vector<VehicleMatrix>& wheelMatrices,
                          GameRandom& random);
// True when the piece has come to rest.
bool stepWheelPiece(VehicleMatrix& matrix, const VehicleVec3& pivot, float radius, VehicleVec3& velocity,
                    const WheelPieceGround& groundQuery, GameRandom& random);
bool wheelPieceMoving(const VehicleVec3& velocity);
void stepWreckTimer(VehicleWreck& wreck, float dt);
std::uint8_t restoreVehicleRecord(VehicleRecord& record);
bool vehicleReturnPlaceGood(std::uint32_t recorded, std::uint32_t needed, float upY, float height, bool blocked);

}  // namespace vorel::runtime
