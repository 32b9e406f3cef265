#pragma once

// Getting into a vehicle by a jump along an arc to the driver's seat, sitting hidden while it
// is driven, and leaving by a jump to a free spot beside it; plus the geometry this needs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

using BoardingVec3 = std::array<float, 3>;

struct BoardingVehicle {
    std::string name;
    std::array<float, 16> matrix{};  // columns: side, up, forward axes, then the position
    BoardingVec3 boxCentre{};        // vehicle space
    BoardingVec3 boxHalfSize{};
    BoardingVec3 seat{};  // where a boarding character lands, vehicle space
    BoardingVec3 body{};  // where a seated character is held, vehicle space
    bool disabled = false;
    bool locked = false;
    bool canExit = false;
};

struct BoardingPlayer {
    BoardingVec3 position{};
    float reach = 1.15f;
    float height = 0.85f;
    std::int32_t carryMode = 0;  // 2 forbids boarding
};

// Ground height near a point within a range, or nothing.
using GroundHeightHook = std::function<std::optional<float>(float x, float y, float z, float range)>;

struct BoardingInput {
    bool pressed = false;  // the board/leave button is down
    bool canBoard = false;
    bool ready = true;     // a requested boarding or leaving may start
    bool leaveRequest = false;
    std::size_t requestedVehicle = 0;
    bool hasRequest = false;
    BoardingPlayer player;
    std::uint16_t heading = 0;  // 65536 per turn
    std::uint32_t ticks = 100;  // of 1/3000 s
    GroundHeightHook groundHeight;
};

enum class BoardingPhase : std::uint32_t { OnFoot = 0, JumpingIn = 1, Seated = 2, JumpingOut = 3 };

enum class BoardingEventKind : std::uint32_t { JumpInStarted = 0, Entered = 1, Exiting = 2, Left = 3 };

struct BoardingEvent {
    BoardingEventKind kind = BoardingEventKind::JumpInStarted;
    std::size_t vehicle = 0;
};

struct BoardingStep {
    BoardingPhase phase = BoardingPhase::OnFoot;
    bool held = false;  // the boarding owns the character this update
    bool heldCopy = false;
    BoardingVec3 position{};
    std::uint16_t heading = 0;
    bool visible = true;
    bool airborne = false;
    std::vector<BoardingEvent> events;
};

// The order in which exit spots are tried.
inline constexpr std::array<float, 8> kExitAnglesDegrees{90, 270, 0, 180, 45, 135, 225, 315};

BoardingVec3 boardingToLocal(const std::array<float, 16>& matrix, const float* point);
BoardingVec3 boardingToWorld(const std::array<float, 16>& matrix, const float* point);
// Distance from the point to the box on x and z only.
float distanceToBox(const float* point, const float* centre, const float* halfSize);
// The nearest free vehicle within 2 units of its box whose height range fits the player.
std::optional<std::size_t> findVehicleToEnter(const std::vector<BoardingVehicle>& vehicles,
                                              const BoardingPlayer& player);
// Length of a clip in ticks of 1/3000 s; 0 frames give 0, as does a NaN rate.
std::int32_t animationLengthTicks(std::uint32_t frames, float framesPerSecond);
BoardingVec3 bodyPosition(const BoardingVehicle& vehicle);
BoardingVec3 seatPosition(const BoardingVehicle& vehicle);
float vehicleHeading(const BoardingVehicle& vehicle);
BoardingVec3 chooseExitPosition(const BoardingVehicle& vehicle, const GroundHeightHook& groundHeight,
                                float extraHeight);

class VehicleBoarding {
public:
    std::uint32_t jumpTicks = 0;
    BoardingPhase phase = BoardingPhase::OnFoot;
    std::size_t vehicle = 0;
    std::uint32_t ticks = 0;
    BoardingVec3 arcStart{};
    BoardingVec3 arcEnd{};
    float startHeading = 0;
    float endHeading = 0;

    BoardingStep update(const std::vector<BoardingVehicle>& vehicles, const BoardingInput& input);
    // The character was put somewhere by a script.
    BoardingStep placed(const BoardingInput& input);
    BoardingStep step(BoardingPhase stepPhase, const BoardingVec3& position, std::uint16_t heading, bool visible,
                      bool held) const;
    BoardingVec3 arc(float t) const;
};

}  // namespace vorel::runtime
