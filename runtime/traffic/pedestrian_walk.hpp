#pragma once

// One pedestrian: a body that walks a level path with a small sideways offset, sidesteps
// people, dodges or is knocked down by vehicles, staggers when the player runs into it and
// gets up again. The walk machine sees the world only through the record it is handed.

#include "runtime/traffic/pedestrian_manager.hpp"
#include "runtime/traffic/pedestrian_path.hpp"
#include "runtime/world/game_random.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

struct PedestrianBody {
    std::uint16_t state = 0;  // 0 none, 1 start, 2 walk, 3/4 dodge left/right, 5 bumped, 6 down, 7 getting up
    std::uint16_t requestedState = 0;
    std::uint32_t keepAlive = 0;
    PedestrianVector target{};
    float laneOffset = 0.0f;
    float pathParam = 0.0f;
    float speed = 0.0f;
    float lieTimer = 0.0f;
    std::uint8_t forward = 0;
    std::uint8_t sidestepCooldown = 0;
    std::uint8_t dodgeClip = 0;
    std::uint8_t dodgeVariant = 0;
    std::uint8_t bumpVariant = 0;
    std::uint8_t kind = 0;  // 4 male, 8 female
    std::uint8_t canDodge = 0;
    PedestrianFrame frame{};
};

using PedestrianClip = std::uint8_t;

struct PedestrianClipRequest {
    PedestrianClip clip = 0;
    std::int32_t mode = 0;  // 1 loops (walk, splat)
    std::uint16_t rangeStart = 0;
    std::uint16_t rangeEnd = 65535;
    float rate = 1.0f;
    float offset = 0.0f;
    bool endsState = false;
};

struct PedestrianWalkUpdate {
    std::vector<PedestrianClipRequest> clips;
    bool walking = false;
    bool repositioned = false;
};

struct PedestrianVehicleBox {
    PedestrianVector x{}, y{}, z{}, position{};
    float halfWidth = 0.0f;
    float halfLength = 0.0f;
};

struct PedestrianWalkWorld {
    float dt = 0.0f;
    const PedestrianPath* path = nullptr;
    float radius = 0.0f;
    PedestrianVector playerPosition{};
    bool playerDriving = false;
    std::uint16_t playerState = 0;  // 2 and 3 move into people
    std::vector<PedestrianVector> others;
    bool* onceFlag = nullptr;
    bool drawnFallback = false;
    bool hiddenFallback = false;
    bool underFallback = false;
    // 0 nothing, 1 sidestep +X, 2 sidestep -X, 3 dodge begun, 4 turn back.
    std::function<int(PedestrianBody&, const PedestrianVector& position, PedestrianVector& move, const float& dt)> block;
    std::function<void(PedestrianVector& position)> reposition;
    std::function<std::optional<float>(const PedestrianVector& a, const PedestrianVector& b)> ground;
    std::function<bool(const PedestrianClip&)> clipFinished;
    std::function<PedestrianVector(const PedestrianVector& position, const PedestrianVector& move, const float& radius)> wallSlide;
    std::optional<PedestrianDrawTest> drawTest;
    std::optional<PedestrianVehicleBox> vehicleBox;
    std::optional<PedestrianVector> rootMotion;
};

struct PedestrianEntityBox {
    PedestrianVector centre{};
    PedestrianVector halfExtents{};
    float radius = 0.0f;
};

struct PedestrianWalk {
    static PedestrianWalkUpdate update(PedestrianBody& body, const PedestrianWalkWorld& world, GameRandom& random);

    static void enter(PedestrianBody& body, const PedestrianWalkWorld& world, GameRandom& random, PedestrianWalkUpdate& out);
    static void walk(PedestrianBody& body, const PedestrianWalkWorld& world, PedestrianWalkUpdate& out);
    static void bumped(PedestrianBody& body, const PedestrianWalkWorld& world, PedestrianWalkUpdate& out);
    static void rootMotion(PedestrianBody& body, const PedestrianWalkWorld& world, PedestrianWalkUpdate& out);
    static void step(PedestrianBody& body, const PedestrianWalkWorld& world);
    // 0 nothing near, 1 sidestep towards +X, 2 towards -X.
    static int avoidance(const PedestrianBody& body, const PedestrianWalkWorld& world);
    static void wallTest(PedestrianBody& body, const PedestrianWalkWorld& world, PedestrianVector& move);
    // Whether the player is close; pushes the move away from a player running into the body.
    static bool contact(PedestrianBody& body, const PedestrianWalkWorld& world, PedestrianVector& move, bool wall,
                        bool notify, PedestrianWalkUpdate& out);
};

PedestrianBody pedestrianCreate(bool male, const PedestrianFrame& frame);
// "" for a value outside 0..8.
std::string pedestrianClipName(PedestrianClip clip);
PedestrianEntityBox pedestrianEntityBox(const PedestrianVector& centre, const PedestrianVector& halfExtents);
void pedestrianGroundProbe(PedestrianVector& position,
                           const std::function<std::optional<float>(const PedestrianVector&, const PedestrianVector&)>& ground);
float pedestrianDistanceSquared(const PedestrianVector& a, const PedestrianVector& b);
bool pedestrianUnderVehicle(const PedestrianVehicleBox& box, const PedestrianVector& point);
void pedestrianLookAt(PedestrianFrame& frame, const PedestrianVector& from, const PedestrianVector& to);
float pedestrianTiltAngle(const PedestrianFrame& frame);
bool pedestrianNodeDrawn(const PedestrianNode& node, unsigned layer, const DistanceFadeTable& table, float distanceSquared);

}  // namespace vorel::runtime
