#pragma once

#include "assets/anim.hpp"
#include "assets/level.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {


// One climbable pole. Boxes are in the pole's frame: x along axisX, y up, z along axisZ.
struct PoleObject {
    std::string name;
    std::array<float, 3> position{};
    std::array<float, 3> axisX{};
    std::array<float, 3> axisY{};
    std::array<float, 3> axisZ{};
    short heading = 0;
    float snapOffset = 0;
    bool canDismount = false;
    std::array<float, 3> collisionCentre{};
    std::array<float, 3> collisionHalfExtent{};
    std::array<float, 3> useCentre{};
    std::array<float, 3> useHalfExtent{};
};

// 0 idle, 1 mounting, 2 holding, 3 climbing up, 4 climbing down, 5 clambering off the top.
struct PoleClimber {
    int state = 0;
    int pole = 0;
    float progress = 0;
    std::array<float, 3> start{};
    std::array<float, 3> target{};
    std::uint32_t counter = 0;
};

struct PoleInput {
    float dt = 0;
    std::array<float, 3> position{};
    short heading = 0;
    bool stickActive = false;
    short stickHeading = 0;
    float cameraYaw = 0;
    bool usePressed = false;
    bool jumpPressed = false;
    const assets::RootMotion* climbUpMotion = nullptr;
    const assets::RootMotion* climbDownMotion = nullptr;
    const assets::RootMotion* dismountMotion = nullptr;
    float climbUpRate = 0;
    float climbDownRate = 0;
    float dismountRate = 0;
    std::uint32_t climbUpFrames = 0;
    std::uint32_t climbDownFrames = 0;
    std::uint32_t dismountFrames = 0;
    std::function<bool(const float* position, float reach)> groundContact;
    std::function<std::optional<float>(const float* position, float reach)> groundHeight;
};

// leave: 0 stays, 1 falls off, 2 jumps off, 3 has clambered off at the top.
struct PoleStep {
    bool active = false;
    std::array<float, 3> position{};
    short heading = 0;
    int clip = 0;
    int leave = 0;
};

struct PoleSession {
    std::vector<PoleObject> poles;
    PoleClimber climber;
    std::optional<assets::RootMotion> climbUpMotion;
    std::optional<assets::RootMotion> climbDownMotion;
    std::optional<assets::RootMotion> dismountMotion;
};


std::vector<PoleObject> loadPoles(const assets::Level& level, const std::function<const assets::Level*(const std::string&)>& classLookup);

bool poleZoneHolds(const PoleObject& pole, const float* position, short heading);

// The one player-body touch test of poles, ladders and pushables: the player's upright box
// (half extents 0.6 sideways, 0.85 up, 0.52 along the facing, centred 1.15 above the feet and
// 0.08 ahead) against an object's box, given by its origin, axes (used as they are, not
// normalised; axisY is taken as vertical), centre and half extents along those axes.
bool playerBoxTouches(const float* origin, const float* axisX, const float* axisY, const float* axisZ,
                      const float* centre, const float* halfExtent, const float* position, short heading);

bool poleTouched(const PoleObject& pole, const float* position, short heading);

// The pole the player walks into: only the highest-indexed touched pole is considered.
int poleWalkInTest(const std::vector<PoleObject>& poles, const float* position, short heading, bool moving,
                   short moveHeading, const std::function<bool(const PoleObject&)>& blocked);
// The lowest-indexed pole, not blocked, whose use zone holds.
int poleUseTest(const std::vector<PoleObject>& poles, const float* position, short heading,
                const std::function<bool(const PoleObject&)>& blocked);

PoleStep poleMount(PoleClimber& climber, const std::vector<PoleObject>& poles, int index, const PoleInput& input,
                   bool keepHeading);
PoleStep poleUpdate(PoleClimber& climber, const std::vector<PoleObject>& poles, const PoleInput& input);

// Vertical root-motion displacement of one update of a looping climb clip.
float poleClimbStep(const assets::RootMotion& motion, unsigned loopFrames, unsigned counter, float rate, float dt);

// The stick's quadrant relative to the camera: 0 away from it, 1 and 3 sideways, 2 toward it.
int stickQuadrant(short stickHeading, float cameraYaw);

}  // namespace vorel::runtime
