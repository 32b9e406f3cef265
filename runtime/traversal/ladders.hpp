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

// One ladder. Boxes are in the ladder's frame: x along axisX, y up, z along axisZ (its front).
struct LadderObject {
    std::string name;
    std::array<float, 3> position{};
    std::array<float, 3> axisX{};
    std::array<float, 3> axisY{};
    std::array<float, 3> axisZ{};
    short heading = 0;
    float snapOffset = 0.3f;
    bool canDismount = true;
    bool startFurled = false;
    int faceTowards = 0;
    bool useActive = true;
    bool hasUseBound = false;
    std::array<float, 3> collisionCentre{};
    std::array<float, 3> collisionHalfExtent{};
    std::array<float, 3> useCentre{};
    std::array<float, 3> useHalfExtent{};
};

// 0 idle, 1 mounting, 2 holding, 3 holding at the top, 4 climbing up, 5 climbing down,
// 6 clambering off.
struct LadderClimber {
    int state = 0;
    int ladder = 0;
    float progress = 0;
    std::array<float, 3> start{};
    std::array<float, 3> target{};
    std::uint32_t counter = 0;
};

struct LadderInput {
    float dt = 0;
    std::array<float, 3> position{};
    short heading = 0;
    bool stickActive = false;
    short stickHeading = 0;
    float cameraYaw = 0;
    bool usePressed = false;
    bool jumpPressed = false;
    float clamberRise = 0;
    const assets::RootMotion* clamberMotion = nullptr;
    float clamberRate = 0;
    std::uint32_t clamberFrames = 0;
    std::function<bool(const float* position, float reach)> groundContact;
    std::function<std::optional<float>(const float* position, float reach)> groundHeight;
};

// leave: 0 stays, 1 falls off, 2 jumps off, 3 has clambered off.
struct LadderStep {
    bool active = false;
    std::array<float, 3> position{};
    short heading = 0;
    short targetHeading = 0;
    int clip = 0;
    int leave = 0;
};

std::vector<LadderObject> loadLadders(const assets::Level& level,
                                      const std::function<const assets::Level*(const std::string&)>& classLookup);

bool ladderZoneHolds(const LadderObject& ladder, const float* position, short heading);
// Not furled, and the feet no higher than the top less the clamber's rise.
bool ladderAccepts(const LadderObject& ladder, const float* position, float clamberRise);

// The lowest-indexed ladder passing every check (the walk-in test adds the body touch).
int ladderWalkInTest(const std::vector<LadderObject>& ladders, const float* position, short heading, float clamberRise,
                     const std::function<bool(const LadderObject&)>& blocked);
int ladderUseTest(const std::vector<LadderObject>& ladders, const float* position, short heading, float clamberRise,
                  const std::function<bool(const LadderObject&)>& blocked);

LadderStep ladderMount(LadderClimber& climber, const std::vector<LadderObject>& ladders, int index,
                       const LadderInput& input, bool keepHeading);
LadderStep ladderUpdate(LadderClimber& climber, const std::vector<LadderObject>& ladders, const LadderInput& input);

}  // namespace vorel::runtime
