#pragma once

#include "runtime/player/camera_sweep.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace vorel::runtime {

// The follow camera's settings for one subject. A three-value curve holds the value at zoom
// 0, 1 and 2. A default-constructed preset is the on-foot camera.
struct FollowCameraPreset {
    std::array<float, 3> distance{3, 10, 15};  // eye behind the pivot, horizontally
    std::array<float, 3> height{-1.6f, 1.7f, 6.4f};  // eye above the look height
    float liftOffset = 0.25f;  // subtracted from the subject height to give the pivot lift
    std::array<float, 3> lookHeight{0.3f, 0.2f, -0.2f};  // look-at point above the pivot
    std::array<float, 3> lookAhead{0.5f, 0, 0.5f};       // look-at point ahead of the subject
    float turnRate = 0.6f;         // radians per second per unit of turn input
    float eyeSmoothing = 0.75f;    // share of the eye's gap left after 1/30 s
    float targetSmoothing = 0.75f; // the same for the pivot and look offset
    CameraSweepSettings sweepSettings;
    float lowerSlope = 0.25f;
    float upperSlope = 0.25f;
    float autoTurn = 0;  // strength of the swing behind the heading; 0 is off
    bool vehicleLayout = false;
    float subjectHeight = 0;  // the on-foot subject sets 2
    float subjectHalfHeight = 0;

    // The vehicle column: every field but the two subject fields.
    static FollowCameraPreset inVehicle();
    // Replaces the zoom-1 value of the height, distance, look height and look ahead curves.
    FollowCameraPreset withVehicleOverrides(float newHeight, float newDistance, float newLookHeight,
                                            float newLookAhead) const;
};

// What the level session hands the follow camera every update.
struct FollowCameraInput {
    float dt = 0;                   // seconds
    std::array<float, 3> position{};  // the subject's feet
    float heading = 0;              // radians; forward is (sin, cos) in the XZ plane
    float stickTurn = 0;            // from stickTurnInput
    float shoulderTurn = 0;         // from shoulderTurnInput
};

// The gameplay camera that trails the subject: it keeps the preset's distance and height
// behind the pivot, turns with the turn inputs, may swing behind the heading by itself, and
// keeps out of walls with the obstacle sweep. Distances and heights are level units, angles
// radians; a smoothing factor k per 1/30 s is applied as k^(30 dt).
class FollowCamera {
public:
    using Vec3 = std::array<float, 3>;

    // The preset at the current zoom and clearance.
    struct Layout {
        float distance = 0;      // times the clearance
        float height = 0;        // times the clearance
        float lookHeight = 0;    // times the clearance
        float lookAhead = 0;     // times the clearance
        float lift = 0;          // subject height minus the preset's lift offset
        float fullDistance = 0;  // before the clearance
        float fullHeight = 0;
    };

    // Offsets from the heading tried, in order, when the camera is placed among walls.
    static constexpr std::array<float, 8> kCandidateDegrees{180, 0, 90, 270, 45, 135, 225, 315};

    FollowCamera(const FollowCameraPreset& activePreset, float height);

    // Changes the subject without moving the camera.
    void setSubject(const FollowCameraPreset& activePreset, float height, float halfHeight);
    // Places the camera at once, `yaw` giving the side it looks from; no collision test.
    void reset(const Vec3& position, float yaw, float heading);
    // Places the camera behind the heading, or at the first candidate the walls allow.
    void snap(const Vec3& position, float heading);
    // As snap, but with `keep` an eye near enough to the pivot is taken over as the desired
    // eye; returns whether it was.
    bool takeOver(const Vec3& position, float heading, const Vec3& otherEye, bool keep);
    void update(const FollowCameraInput& in);
    void clearStoredHeading() { storedHeading = 0; }
    // Puts back a saved state.
    void restore(const Vec3& savedDesiredEye, const Vec3& savedEye, const Vec3& target, const Vec3& position,
                 float heading, float savedClearance, float savedVerticalHold);
    // Jumps the eye to the desired eye when that sees further before the first obstacle.
    void snapToClearView();
    void refreshPose();
    float yaw() const;
    float pitch() const;
    Layout layout() const;

    // The projection scales of the 400x240 top screen for a field of view in degrees.
    static void projectionScales(float fieldOfView, float& x, float& y);
    // The vertical field of view in radians of a pose field of view in degrees.
    static float verticalFieldOfView(float fieldOfView);

    FollowCameraPreset preset;  // its two subject fields are kept below instead
    float subjectHeight = 0;
    float zoom = 1;
    const CollisionWorld* world = nullptr;  // not owned; null while camera collision is off
    std::string ignoreOwner;  // the driven vehicle, whose collision the sweep and probes skip
    float reachLimit = -1;
    float clearance = 1;  // 0.01..1: pulls the camera in near obstacles
    float verticalHold = 0;  // seconds
    float turnHold = 0;      // seconds
    float subjectHalfHeight = 0;
    CameraSweep sweep;
    bool sweepReady = false;
    float projectionX = 2.197982f;
    float projectionY = 3.6633031f;
    float nearDepth = 1;
    std::int32_t storedHeading = 0;  // 360 after any placement
    Vec3 lastPivot{};
    Vec3 desiredEye{};
    Vec3 eye{};
    Vec3 pivot{};
    Vec3 smoothPivot{};
    Vec3 lookOffset{};
    Vec3 smoothLookOffset{};
    Vec3 outEye{};
    Vec3 outTarget{};

private:
    float automaticTurn(const FollowCameraInput& in) const;
    void clampPitch(const FollowCameraInput& in, float power);
    void avoidObstacles(const FollowCameraInput& in, const Layout& l, bool moved, Vec3& move, const Vec3& rotation);
    void placeCandidates(const Layout& l, float heading, bool blockedOnly);
    void placePivot(const Vec3& position, float heading, const Layout& l);
    void settleAtDesiredEye();
};

// The quadratic through a at t = 0, b at t = 0.5 and c at t = 1.
float quadraticSpline(float a, float b, float c, float t);
// Player states in which the stick turns the camera: 1 to 5 and 284.
bool stickTurnsCamera(std::uint16_t state);
// The stick's camera turn: a 0.25 dead zone rescaled to full range; 0 in states that do not
// turn the camera and in mode 183 (the vehicle camera).
float stickTurnInput(float axis, std::uint16_t state, std::uint8_t mode);
float shoulderTurnInput(float left, float right, bool inverted);

}  // namespace vorel::runtime
