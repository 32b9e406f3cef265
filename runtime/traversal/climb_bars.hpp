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

// A reference from a bar to another object.
struct ClimbBarLink {
    bool valid = false;
    std::string name;
    std::array<float, 3> position{};
    int barIndex = -1;
    int objectType = -1;
};

// A horizontal bar (also ledges, narrow bars and acrobat poles). Axes from the yaw a:
// X = (cos a, 0, -sin a), Y up, Z = (sin a, 0, cos a); the bar line runs along X.
struct ClimbBar {
    std::string name;
    int objectIndex = 0;
    std::array<float, 3> position{};
    float yaw = 0;  // degrees
    std::array<float, 3> grabCentre{};
    std::array<float, 3> grabHalfExtent{};
    bool acrobatPole = false;
    bool narrowBar = false;
    bool faceJumpDir = true;
    bool immediateJump = false;
    bool ledge = false;
    std::uint16_t grabSound = 0;
    std::uint16_t swingSound = 0;
    std::array<ClimbBarLink, 4> links;  // primary next, primary previous, secondary next, secondary previous
};

// A curved path that carries a shimmying player round a corner.
struct CornerRail {
    std::string name;
    int objectIndex = 0;
    std::array<float, 3> position{};
    float yaw = 0;
    std::array<float, 3> useCentre{};
    std::array<float, 3> useHalfExtent{};
    std::vector<std::array<float, 3>> points;
};

struct ClimbBarSet {
    std::vector<ClimbBar> bars;
    std::vector<CornerRail> rails;
};

struct ClimbBarSound {
    std::uint16_t sound = 0;
};

// 0 none, 1 moving onto the bar, 2 hanging, 3 shimmying toward +X, 4 toward -X, 5 corner rail
// forward, 6 corner rail back.
struct ClimbBarRider {
    int state = 0;
    int bar = 0;
    int rail = -1;
    int lastBar = -1;  // cannot be grabbed again until the player's box has left its grab box
    bool jumpHeld = false;
    float railT = 0;
    float frame = 0;
    bool arrived = false;
    int jumpTicks = -1;
};

struct ClimbBarInput {
    float dt = 0;
    std::array<float, 3> position{};
    short heading = 0;
    bool stickActive = false;
    short stickHeading = 0;
    bool jumpPressed = false;
    bool dropPressed = false;
    const assets::RootMotion* shimmyMotionPlus = nullptr;
    const assets::RootMotion* shimmyMotionMinus = nullptr;
    float shimmyRate = 0;
    std::function<bool(const ClimbBar&)> usable;  // empty allows all
};

// leave: 0 stays, 1 drops, 2 jumps off.
struct ClimbBarStep {
    bool active = false;
    std::array<float, 3> position{};
    short heading = 0;
    int clip = 0;
    int leave = 0;
    std::vector<ClimbBarSound> sounds;
};

// The player's box for the bar grab test: sideways, up, forward.
inline constexpr float kClimbBarPlayerBoxHalf[3] = {0.6f, 0.425f, 0.52f};

// Where the feet hang below a bar's line: up along Y, forward along Z.
inline constexpr float kBarHangUp = -1.0606986f;
inline constexpr float kBarHangForward = 0.36368772f;
inline constexpr float kAcrobatHangUp = -2.0104117f;
inline constexpr float kAcrobatHangForward = -0.027031898f;

ClimbBarSet loadClimbBars(const assets::Level& level,
                          const std::function<const assets::Level*(const std::string&)>& classLookup);
ClimbBarLink linkParam(const assets::Level& level, const assets::LevelObject& object, const assets::Level& classLevel,
                       const char* name, const std::map<unsigned, std::string>& namesByHash,
                       const std::function<const assets::Level*(const std::string&)>& classLookup);

// A point of the Catmull-Rom spline through the points (at least one).
std::array<float, 3> splinePoint(const std::vector<std::array<float, 3>>& points, float t);

// The bar's axes X, Y, Z for its yaw.
std::array<std::array<float, 3>, 3> climbBarAxes(const ClimbBar& bar);
std::array<float, 3> climbBarGrabCentre(const ClimbBar& bar);
// The two ends of the line the feet hang on: the +X end first.
std::array<std::array<float, 3>, 2> hangLine(const ClimbBar& bar, float up, float forward);
// The point projected on the hang line, moved by shift along the bar, kept between the ends.
std::array<float, 3> hangPoint(const ClimbBar& bar, const std::array<float, 3>& point, float shift);

int climbBarGrabTest(const ClimbBarSet& set, ClimbBarRider& rider, const float* position, short heading,
                     const std::function<bool(const ClimbBar&)>& usable);
ClimbBarStep climbBarGrab(ClimbBarRider& rider, const ClimbBarSet& set, int index, const ClimbBarInput& input);
bool climbBarJumpTick(ClimbBarRider& rider, bool jumpStarted, bool airborne);
void climbBarLeave(ClimbBarRider& rider);

}  // namespace vorel::runtime
