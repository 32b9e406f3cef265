#pragma once

#include "assets/anim.hpp"
#include "assets/level.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorel::runtime {

// Wall studs the player catches in a jump and climbs along. The matrix is column-major:
// columns 0 to 2 are the brick's axes, column 3 its position; a hanging player faces along
// the brick's negative z axis.
struct GrabBrick {
    std::string name;
    std::array<float, 16> matrix{};
    std::array<std::int32_t, 8> adjacent{-1, -1, -1, -1, -1, -1, -1, -1};
    bool isTop = false;
    bool hasGrabBound = false;
    std::array<float, 3> grabCentre{};
    std::array<float, 3> grabHalf{};
    bool held = false;
    std::int32_t memory = 0;  // updates before a released brick may be caught again
};

enum BrickState : std::int32_t {
    kBrickGrab = 141,
    kBrickArriveBelow = 142,
    kBrickArrivePositiveX = 143,
    kBrickArriveOther = 144,
    kBrickHang = 145,
    kBrickLeanNegativeZ = 146,
    kBrickLeanPositiveX = 147,
    kBrickLeanNegativeX = 148,
    kBrickMoveUp = 149,
    kBrickMovePositiveX = 150,
    kBrickMoveOther = 151,
    kBrickClimbUp = 152,
};

// The character clips the climbing needs, in this order.
inline constexpr std::array<int, 12> kBrickGrabAnimations{90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101};

struct BrickClimber {
    std::int32_t state = 0;
    std::int32_t brick = 0;
    std::int32_t target = 0;
    std::uint32_t updates = 0;
    float time = 0;
    std::array<float, 3> start{};
    std::array<float, 3> scale{};
    float lastY = 0;
    std::int32_t jumpCount = -1;
};

struct BrickClip {
    std::uint32_t updates = 0;
    const assets::RootMotion* motion = nullptr;
    float fps = 0;  // 0 counts as 15
};

struct BrickInput {
    float dt = 0;
    std::array<float, 3> position{};
    short heading = 0;
    bool stickActive = false;
    short stickHeading = 0;
    float cameraYaw = 0;
    std::array<float, 3> cameraView{};
    bool jump = false;
    bool drop = false;
    std::map<int, BrickClip> clips;
    std::function<bool(const GrabBrick&)> filter;  // true: usable; empty: all usable
};

// leave: 0 still climbing, 1 falls (let go or climbed up), 2 jumps off.
struct BrickStep {
    bool active = false;
    std::array<float, 3> position{};
    short heading = 0;
    std::int32_t clip = 0;
    std::int32_t leave = 0;
    float drop = 0;
    std::int32_t newState = 0;
};

std::vector<GrabBrick> loadGrabBricks(const assets::Level& level,
                                      const std::function<const assets::Level*(const std::string&)>& classLookup);
void updateGrabBricks(std::vector<GrabBrick>& bricks);
int brickGrabTest(const std::vector<GrabBrick>& bricks, const float* position, short heading,
                  const std::function<bool(const GrabBrick&)>& usable);
BrickStep brickGrabEnter(BrickClimber& climber, std::vector<GrabBrick>& bricks, int index);
bool brickJumpTick(BrickClimber& climber, bool jumpStarted, bool airborne);
BrickStep brickGrabUpdate(BrickClimber& climber, std::vector<GrabBrick>& bricks, const BrickInput& input);
int brickStateAnimation(BrickState state);

}  // namespace vorel::runtime
