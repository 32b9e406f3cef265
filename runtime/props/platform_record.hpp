#pragma once

// One moving platform: its settings read from the level, the straight line or path it
// travels, and the state of its travel, advanced once per update and changed by script
// messages, moves and setters.

#include "assets/level.hpp"
#include "runtime/props/platform_path.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vorel::runtime {

// Travel phases.
inline constexpr std::uint16_t kPlatformStopped = 0;
inline constexpr std::uint16_t kPlatformHalted = 1;  // stopped; requests treat it as 0
inline constexpr std::uint16_t kPlatformForward = 2;
inline constexpr std::uint16_t kPlatformBackward = 3;
inline constexpr std::uint16_t kPlatformControlled = 4;
inline constexpr std::uint16_t kPlatformArrived = 5;

// Script message bytes.
inline constexpr std::uint8_t kPlatformStartMessage = 255;
inline constexpr std::uint8_t kPlatformStopMessage = 254;

struct PlatformRecord {
    float progress = 0;  // 0 at the origin or the path's start, 1 at the target or its end
    std::uint16_t phase = kPlatformStopped;
    std::uint16_t nextPhase = kPlatformStopped;  // becomes `phase` at the end of each update
    float speed = 0.01f;                         // progress per 1/30 s
    float lastProgress = 0;
    PathRotation pathRotation = kIdentityPathRotation;  // rows normalised
    bool pathRotationChanged = false;
    std::uint8_t type = 0;
    std::uint8_t orient = 0;
    bool rotateOnly = false;
    bool looped = false;
    bool lerpSameBackwards = true;
    bool stopOnUntrigger = false;
    bool resetProgressOnTrigger = true;
    bool constantSpeed = false;
    std::uint16_t lerpShape = 0;
    std::uint16_t waitFrames = 0;  // updates a type 0 platform waits at each end
    std::uint16_t waitCount = 0;
    bool hasPath = false;
    std::shared_ptr<const PlatformPath> path;
    PathVector position{};                          // start position
    PathRotation rotation = kIdentityPathRotation;  // start orientation, row k = axis k
    PathVector origin{};
    PathVector target{};
    // Set when "Platform_Path" names a path whose type has no sampler: the platform then
    // travels its straight line, and the text says why, for the load report.
    std::string pathFault;
};

PlatformRecord platformRecordOf(const assets::LevelObject& object, const assets::Level& classLevel,
                                const assets::Level& level);
// One update: the pose position, or none (not moving, type 7, or rotate-only without a path).
std::optional<PathVector> platformUpdate(PlatformRecord& record, float dt);
void platformRequest(PlatformRecord& record, bool backward, float value);
void platformMessage(PlatformRecord& record, std::uint8_t message);
// 1 − (1 − value) for a shaped platform moving backward that lerps the same both ways.
float platformShape(const PlatformRecord& record, float value, bool backward);
// Speeds below 2^-23, and NaN, become 2^-23: a platform never stands still by its speed.
void setPlatformSpeed(PlatformRecord& record, float speed);
void setPlatformOrigin(PlatformRecord& record, const PathVector& point);
void setPlatformTarget(PlatformRecord& record, const PathVector& point);
void movePlatform(PlatformRecord& record, float value, bool backward);
PathVector platformReset(PlatformRecord& record);
bool platformReached(const PlatformRecord& record);

}  // namespace vorel::runtime
