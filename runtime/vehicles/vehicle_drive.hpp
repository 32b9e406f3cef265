#pragma once

// The small rules between the player's controls, the vehicle state and the physics: the drive
// input, the drive command of a state, the states that boarding requests and the stuck timer.

#include <cstdint>
#include <optional>

namespace vorel::runtime {

struct DriveControls {
    float steer = 0;
    float steerLeft = 0;
    float steerRight = 0;
    float accelerate = 0;
    float brake = 0;
};

struct DriveInput {
    float steer = 0;
    bool accelerate = false;
    bool brake = false;
};

struct DriveCommand {
    float steer = 0;
    bool accelerate = false;
    bool brake = false;
    bool handbrake = false;
};

DriveInput readDriveInput(const DriveControls& controls);
DriveCommand commandForState(std::uint16_t state, const DriveInput& input, bool forcedStop, float speed);

std::optional<std::uint16_t> requestedStateOnPlayerEntered(std::uint16_t state);
std::optional<std::uint16_t> requestedStateOnPlayerExited(std::uint16_t state);

// Counts the seconds a vehicle hardly moves; true once they pass 2.
bool updateStuckTimer(float& timer, float movement, bool reset, float hold, float dt);

}  // namespace vorel::runtime
