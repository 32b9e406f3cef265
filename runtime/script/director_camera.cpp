/*
 * Flies a scripted camera shot along level paths, driven by a millisecond clock and one timer.
 * startPaths or startTrack sets the paths and calls begin, which queues a begin request; update
 * then advances the clock, queues an end request if one is due, and lets routine step the phase
 * and evaluate the pose. The start wait, the move and the end wait use the single timer in turn.
 * Paths are held by pointer, so the level's paths must outlive their use here.
 */
#include "runtime/script/director_camera.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

// Update steps longer than this many milliseconds (about 30 years) are not a clock step.
constexpr double kLongestStepMs = 1e12;

// The % operator keeps the sign of i, so n is added back: i = -1 with n = 4 gives -1, then 3. n
// must not be 0.
std::size_t wrapIndex(std::int64_t i, std::size_t n) {
    const std::int64_t m = static_cast<std::int64_t>(n);
    return static_cast<std::size_t>(((i % m) + m) % m);
}

// The curve parameter that spans a path at t = 1: its segment count.
float pathSpan(const assets::LevelPath& path) {
    const auto n = static_cast<float>(path.points.size());
    // Five points span 4 segments when open and 5 when closed, the fifth leading back to the first
    // point.
    return path.closed ? n : n - 1;
}

}  // namespace

// ---- The curve's control points, shared with the arc-length and tangent functions of
// runtime/interactions/detective_path.cpp.
DirectorPathControls directorPathControls(const assets::LevelPath& path, float s) {
    const std::size_t n = path.points.size();
    DirectorPathControls c;
    double at = std::isnan(s) ? 0.0 : static_cast<double>(s);
    double u = 0;
    if (path.closed) {
        // Reduced by whole turns first, so a huge parameter never overflows an index.
        const double turns = static_cast<double>(n);
        at = std::isfinite(at) ? at - turns * std::floor(at / turns) : 0.0;
        const double d = std::floor(at);
        u = at - d;
        const auto di = static_cast<std::int64_t>(d);
        // For n = 4 and s = -0.5, at becomes 3.5, giving indexes 2, 3, 0, 1 and u = 0.5. A tiny
        // negative s can round up to n itself, which wrapIndex takes back to 0.
        c.index = {wrapIndex(di - 1, n), wrapIndex(di, n), wrapIndex(di + 1, n), wrapIndex(di + 2, n)};
    } else {
        at = std::clamp(at, 0.0, static_cast<double>(n - 1));
        const double d = std::floor(at);
        u = at - d;
        const auto di = static_cast<std::size_t>(d);
        // At the last of 4 points this gives 2, 3, 3, 3 with u = 0: the end points stand in for
        // missing neighbours.
        c.index = {di == 0 ? 0 : di - 1, di, std::min(n - 1, di + 1), std::min(n - 1, di + 2)};
    }
    c.u = static_cast<float>(u);
    return c;
}

void sampleDirectorPath(const assets::LevelPath& path, float s, std::array<float, 3>& out) {
    if (path.points.empty()) return;
    const DirectorPathControls c = directorPathControls(path, s);
    const auto& p0 = path.points[c.index[0]];
    const auto& p1 = path.points[c.index[1]];
    const auto& p2 = path.points[c.index[2]];
    const auto& p3 = path.points[c.index[3]];
    const float uf = c.u;
    const float u2 = uf * uf, u3 = u2 * uf;
    // Cubic Hermite weights; t1 and t2 carry the 0.5 of the Catmull-Rom tangents. At u = 0.5 the
    // four are 0.5, 0.5, 0.0625 and -0.0625.
    const float h1 = 2 * u3 - 3 * u2 + 1;
    const float h2 = 3 * u2 - 2 * u3;
    const float t1 = 0.5f * (u3 - 2 * u2 + uf);
    const float t2 = 0.5f * (u3 - u2);
    for (int a = 0; a < 3; ++a) out[a] = h1 * p1[a] + h2 * p2[a] + t1 * (p2[a] - p0[a]) + t2 * (p3[a] - p1[a]);
}

const assets::LevelPath* findLevelPath(const assets::Level& level, const std::string& name) {
    const std::uint32_t hash = assets::pathNameHash(name);
    for (const assets::LevelPath& path : level.paths) {
        if (path.nameHash == hash) return &path;
    }
    return nullptr;
}

bool DirectorCamera::begin(float seconds, std::int32_t shotFlags) {
    active = true;
    // A new shot drops an end still pending from the one before, so no end request is queued for
    // that one.
    endRequested = false;
    ended = false;
    flags = shotFlags;
    duration = seconds;
    if (startWait > 0) {
        phase = kWaitingToStart;
        startTimer(startWait);
    } else {
        phase = kMoving;
        startTimer(seconds);
    }
    // Cleared only after the timer above has used it; endWait is not cleared and applies to later
    // shots too.
    startWait = 0;
    endBlend = (shotFlags & 2) != 0 ? 0 : kDefaultBlend;
    const bool cutIn = (shotFlags & 1) != 0;
    requests.push_back({kDirectorBegin, cutIn ? 0 : startBlend, cutIn || startBlend <= 0});
    return true;
}

bool DirectorCamera::startPaths(const assets::LevelPath* eye, const assets::LevelPath* target, float seconds,
                                std::int32_t shotFlags) {
    if (eye == nullptr || target == nullptr) return false;
    eyePath = eye;
    targetPath = target;
    return begin(seconds, shotFlags);
}

bool DirectorCamera::startTrack(const assets::LevelPath* eye, const std::string& object, float seconds,
                                std::int32_t shotFlags) {
    if (eye == nullptr || object.empty()) return false;
    eyePath = eye;
    targetPath = nullptr;
    trackName = object;
    return begin(seconds, shotFlags);
}

bool DirectorCamera::update(float dt, const ObjectPositionHook& position) {
    wasActive = active;
    const double step = std::round(static_cast<double>(dt) * 1000);
    // Steps are rounded to whole milliseconds, so 0.0167 seconds adds 17; a NaN or infinite dt
    // leaves the clock where it was.
    if (std::isfinite(step)) clock += static_cast<std::int64_t>(std::clamp(step, -kLongestStepMs, kLongestStepMs));
    // Runs before routine, so a finished shot queues its end one update later. Once active is
    // false, the test after routine keeps the same shot from ending again.
    if (active && (endRequested || ended)) {
        requests.push_back({kDirectorEnd, endBlend, endRequested});
        active = false;
        endRequested = false;
        ended = false;
    }
    const bool done = routine(position);
    if (done && active) ended = true;  // the end request follows in the next update
    return done;
}

bool DirectorCamera::routine(const ObjectPositionHook& position) {
    if (eyePath == nullptr) return false;
    pose.fieldOfView = 43;
    pose.depthOffset = 8;
    switch (phase) {
    case kWaitingToStart:
        if (timerDone()) {
            phase = kMoving;
            startTimer(duration);
        }
        evaluate(position, 0);
        break;
    case kMoving:
        if (timerDone()) {
            progress = 1;
        } else if (timerRunning) {
            // 500 ms into a 2000 ms move gives 0.25; the minimum length of 1 set by startTimer
            // keeps the divisor from being 0.
            progress = static_cast<float>(clock - timerStart) / static_cast<float>(timerLength);
        }
        evaluate(position, fadeCurve(progress));
        break;
    case kWaitingAtEnd: {
        const bool finished = timerDone();
        if (finished) phase = kDone;
        // A track shot keeps its last eye and target through the end wait and stops following the
        // object.
        if (targetPath == nullptr) return finished;
        evaluate(position, 1);
        break;
    }
    default:
        if (targetPath != nullptr) evaluate(position, 1);
        break;
    }
    if (phase == kDone) return true;
    // The move is over only once timerDone has cleared timerRunning; when the start wait has just
    // ended, the new timer is running and this stays false.
    if (phase == kMoving && !timerRunning) {
        if (endWait != 0) {
            phase = kWaitingAtEnd;
            startTimer(endWait);
            return false;
        }
        phase = kDone;
        return true;
    }
    return false;
}

void DirectorCamera::evaluate(const ObjectPositionHook& position, float t) {
    sampleDirectorPath(*eyePath, pathSpan(*eyePath) * t, pose.eye);
    if (targetPath != nullptr) {
        sampleDirectorPath(*targetPath, pathSpan(*targetPath) * t, pose.target);
        return;
    }
    // The hook writes to a local, so an unknown object leaves the last target in place.
    std::array<float, 3> found{};
    if (position && position(trackName, found.data())) pose.target = found;
}

void DirectorCamera::startTimer(float seconds) {
    timerStart = clock;
    timerLength = std::max(1, saturatedInt32(seconds * 1000));
    timerRunning = true;
}

bool DirectorCamera::timerDone() {
    if (!timerRunning || clock - timerStart < timerLength) return false;
    timerRunning = false;
    return true;
}

void DirectorCamera::requestEnd() {
    // Dropped when no shot is active; otherwise the next update ends the shot with endBlend.
    if (active) endRequested = true;
}

void DirectorCamera::shakeScreen(float amplitude, float seconds, bool fade) {
    shakeAmplitude = amplitude;
    shakeSeconds = seconds;
    shakeFade = fade;
    shakeRequested = true;
}

bool DirectorCamera::takeSnapRequest() {
    const bool requested = snapRequested;
    snapRequested = false;
    return requested;
}

std::vector<DirectorRequest> DirectorCamera::takeRequests() {
    std::vector<DirectorRequest> taken;
    taken.swap(requests);
    return taken;
}

bool DirectorCamera::objectActiveDuringDirector(const std::string& name) const {
    // Looked up without inserting: a name never set reads as false, and case matters.
    const auto found = activeObjects.find(name);
    return found != activeObjects.end() && found->second;
}

void DirectorCamera::setObjectActiveDuringDirector(const std::string& name, bool flag) { activeObjects[name] = flag; }

}  // namespace vorel::runtime
