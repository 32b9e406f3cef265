#pragma once

#include "assets/anim.hpp"
#include "runtime/traversal/climb_bars.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorel::runtime {

// Timings of the swing (44), flip (45) and jump (46) clips.
struct AcrobatPoleClips {
    float swingFrames = 0, swingRate = 0;
    float flipFrames = 0, flipRate = 0;
    float jumpFrames = 0, jumpRate = 0;
    std::vector<std::array<float, 3>> jumpMotion;
    float jumpReach = 0;
    std::vector<float> jumpEvents;
    float jumpAirFrames = 0;
};

// state: 0 none, 88 grabbed, 93 swinging, 94 flipping, 95 and 96 jumping to a linked pole
// (alternating on chained jumps), 97 jumping with no link ahead, 98 toward a link that is
// not a pole. next: the transition at the start of the next update (5 lets go).
struct AcrobatPoleRider {
    int state = 0;
    int next = 0;
    int pole = 0;
    int target = 0;
    bool hasTarget = false;
    int targetBar = -1;
    int targetType = -1;
    std::array<float, 3> targetPoint{};
    float time = 0;
    float prevTime = 0;
    bool clipDone = false;
    float events = 0;
    float riseSpeed = 0;
    float reachScale = 1.0f;
    bool jumpRequested = false;
    bool offsetsSet = false;
    float hangUp = 0;
    float hangForward = 0;
};

struct AcrobatPoleInput {
    float dt = 0;
    std::array<float, 3> position{};
    short heading = 0;
    bool jumpPressed = false;
    bool stickActive = false;
    short stickHeading = 0;
    float cameraYaw = 0;
    std::function<bool(const ClimbBarLink&)> linkUsable;  // empty allows all
    std::function<std::optional<float>(const float* position, float reach)> groundHeight;
};

struct AcrobatPoleStep {
    bool active = false;
    int state = 0;  // 5 when letting go
    std::array<float, 3> position{};
    short heading = 0;
    int clip = 0;
    std::vector<ClimbBarSound> sounds;
};

// Frame rates of 0 count as 15 fps.
AcrobatPoleClips acrobatPoleClips(const assets::Animation& swing, const assets::Animation& flip,
                                  const assets::Animation& jump);
void acrobatPoleStart(AcrobatPoleRider& rider, int bar);
AcrobatPoleStep acrobatPoleUpdate(AcrobatPoleRider& rider, const ClimbBarSet& set, const AcrobatPoleClips& clips,
                                  const AcrobatPoleInput& input);
bool acrobatPoleFlipTest(short heading, bool stickActive, short stickHeading, float cameraYaw);
// The next state in the low 32 bits and the chosen link's index in the high 32 bits (-1 none).
std::uint64_t acrobatPoleJump(const ClimbBar& pole, short heading, int state, bool stickActive, short stickHeading,
                              const std::function<bool(const ClimbBarLink&)>& linkUsable);

// The midpoint of the pole's hang line for these offsets.
std::array<float, 3> acrobatPoleCentre(const ClimbBar& bar, float up, float forward);
// The pole's front or back heading, whichever is nearer the given heading (a perpendicular
// heading gives the back).
short acrobatPoleFacing(const ClimbBar& bar, short heading);

// A yaw in radians as a bar or pole facing: rounded to the nearest heading, the product taken
// in double precision; a non-finite angle gives 0.
short barFacingHeading(float radians);

}  // namespace vorel::runtime
