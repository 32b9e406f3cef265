#pragma once

// Level doors: settings from the door object's parameters, a small open/close state machine
// advanced once per update with eased leaf poses, an optional bounce at the end of travel,
// auto-open zones, auto-close waits, object messages and sound events.

#include "assets/level.hpp"
#include "assets/model.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorel::runtime {

struct DoorParams {
    std::uint8_t openCloseFrames = 0;  // updates a full open or close takes
    std::uint8_t autoCloseFrames = 0;  // updates an open door waits before closing; 0 stays open
    std::uint8_t openSoundDelay = 0;   // travel counter value at which the opening sound starts
    std::uint8_t bounce = 0;           // bounce strength at the end of travel
    bool autoOpen = false;             // opens while the player is in its zone
    bool twoLeaves = false;            // the second leaf mirrors the first
    std::uint32_t type = 0;            // 0 to 31
    std::int32_t lerpShape = 0;        // easing curve
    float openAngle = 0.0f;            // radians, signed by type
    std::array<float, 3> slide{};      // first leaf's travel in the door's frame
    std::array<float, 3> zoneCentre{};
    std::array<float, 3> zoneHalfSize{};
    std::uint16_t openingSound = 0;
    std::uint16_t closingSound = 0;
    std::uint16_t shutSound = 0;
    std::uint16_t openSound = 0;
};

struct DoorState {
    std::uint16_t state = 1;   // 0 idle, 1 closed, 2 opening, 3 open, 4 closing
    std::uint16_t target = 1;  // the state being moved to
    std::uint8_t timer = 0;    // travel counter while moving, wait counter while open
    std::uint8_t bounce = 0;   // bounce strength left
    std::uint8_t bounceHold = 0;  // updates left to move back
    bool partial = false;      // held at a fraction
    float fraction = 0.0f;
};

enum class DoorMessage : std::uint8_t { CloseNow = 0, Open = 1, Close = 2, OpenNow = 3, SetFraction = 4 };

struct DoorSoundEvent {
    std::uint8_t stop = 0;    // 1 stops the sound, 0 starts it
    std::uint16_t sound = 0;  // 0: none, to be ignored
};

// Door poses: two leaf matrices of 16 floats in column order.
using DoorLeafPoses = std::array<std::array<float, 16>, 2>;

// Times longer than 255 updates (8.5 s) are held at 255 and negative ones at 0 rather than
// wrapping round to an unrelated short time.
DoorParams doorParams(const assets::LevelObject& object, const assets::Level& classLevel, const assets::Model& model,
                      const std::array<float, 3>& zoneCentre, const std::array<float, 3>& zoneHalfSize);
void doorUpdate(DoorState& state, const DoorParams& params, bool playerInZone, std::vector<DoorSoundEvent>& events);
void doorMessage(DoorState& state, const DoorParams& params, DoorMessage message, float fraction);
std::optional<DoorMessage> doorMessageFor(std::uint8_t message);
// `matrix`: the door's world matrix, 16 floats in column order.
bool doorZoneContains(const std::array<float, 16>& matrix, const std::array<float, 3>& point, const DoorParams& params);
// `pivots`: one point per leaf in the door's frame. A door without travel time is posed fully
// open or fully shut as its state says.
DoorLeafPoses doorPose(const DoorState& state, const DoorParams& params,
                       const std::array<std::array<float, 3>, 2>& pivots);
float doorEase(float x, std::int32_t shape);
// Seconds x 30 truncated toward zero, held within the 32-bit range (NaN gives 0).
std::int32_t doorFrames(float seconds);

}  // namespace vorel::runtime
