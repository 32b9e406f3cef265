#pragma once

// The director camera: a scripted shot that flies the eye along one level path while it
// looks along a second path or at a named object, then hands the camera back. The runner
// owns one; the level session advances it each update and hands its pose and its begin and
// end requests to the camera rig.

#include "assets/level.hpp"
#include "runtime/player/camera_pose.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorel::runtime {

// Writes an object's position and says whether it knows the object.
using ObjectPositionHook = std::function<bool(const std::string&, float*)>;

struct DirectorCamera {
    static constexpr std::int32_t kWaitingToStart = 0;
    static constexpr std::int32_t kMoving = 1;
    static constexpr std::int32_t kWaitingAtEnd = 2;
    static constexpr std::int32_t kDone = 3;
    static constexpr float kDefaultBlend = 1.6f;

    bool active = false;
    bool wasActive = false;     // `active` at the start of the last update
    bool endRequested = false;  // a script asked to end the shot
    bool ended = false;         // the shot's routine finished while active
    std::int32_t phase = kDone;
    float startWait = 0;  // seconds before moving; used by the next shot only
    float endWait = 0;    // seconds after moving
    float startBlend = kDefaultBlend;
    float endBlend = kDefaultBlend;
    float duration = 0;
    std::int32_t flags = 0;  // bit 0: cut into the shot, bit 1: cut back
    const assets::LevelPath* eyePath = nullptr;
    const assets::LevelPath* targetPath = nullptr;  // null for a track shot
    std::string trackName;  // lower case
    std::int64_t clock = 0;       // milliseconds
    std::int64_t timerStart = 0;  // milliseconds
    std::int32_t timerLength = 1;  // milliseconds, at least 1
    bool timerRunning = false;
    float progress = 0;
    RecordPose pose;
    std::vector<DirectorRequest> requests;
    std::map<std::string, bool> activeObjects;  // objects that keep acting during a shot
    float shakeAmplitude = 0;  // tenths
    float shakeSeconds = 0;
    bool shakeFade = false;
    bool shakeRequested = false;
    bool snapRequested = false;

    bool begin(float seconds, std::int32_t shotFlags);
    // False, changing nothing, when a path is missing.
    bool startPaths(const assets::LevelPath* eye, const assets::LevelPath* target, float seconds,
                    std::int32_t shotFlags);
    // False, changing nothing, when the path is missing or the name empty.
    bool startTrack(const assets::LevelPath* eye, const std::string& object, float seconds, std::int32_t shotFlags);
    // One update: advances the clock, issues a pending end request and runs the routine;
    // returns whether the routine reports done.
    bool update(float dt, const ObjectPositionHook& position);
    bool routine(const ObjectPositionHook& position);
    void evaluate(const ObjectPositionHook& position, float t);
    // Whole milliseconds, at least 1 (NaN gives 1).
    void startTimer(float seconds);
    // True exactly once, when a running timer has run its length.
    bool timerDone();
    void requestEnd();
    void shakeScreen(float amplitude, float seconds, bool fade);
    bool takeSnapRequest();
    std::vector<DirectorRequest> takeRequests();
    bool objectActiveDuringDirector(const std::string& name) const;
    void setObjectActiveDuringDirector(const std::string& name, bool flag);
};

// The point of the path's uniform Catmull-Rom curve at parameter s (in point units), for
// every path type: an open path clamps s and its control points to its ends, a closed one
// wraps. Nothing is written for a path without points; a NaN parameter reads as 0.
void sampleDirectorPath(const assets::LevelPath& path, float s, std::array<float, 3>& out);

// ---- Shared with the arc-length and tangent functions (runtime/interactions).
// The indexes of the four control points and the fraction u the curve uses at s, chosen as
// sampleDirectorPath chooses them; the path must have points. A NaN s reads as 0, and a
// closed path takes any non-finite s as 0.
struct DirectorPathControls {
    std::array<std::size_t, 4> index{};
    float u = 0;
};
DirectorPathControls directorPathControls(const assets::LevelPath& path, float s);

// The first level path whose stored hash is that of the name's last dotted part, or null.
const assets::LevelPath* findLevelPath(const assets::Level& level, const std::string& name);

}  // namespace vorel::runtime
