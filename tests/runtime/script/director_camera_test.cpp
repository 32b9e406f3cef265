// The director camera: path sampling, path lookup, the shot's clock, phases and requests,
// and its words in the runner.
#include "runtime/script/director_camera.hpp"
#include "runtime/script/script_runner.hpp"

#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;
using Vec3 = std::array<float, 3>;

// The director counts whole milliseconds, so this step of 33.3 ms adds 33 to its clock. Thirty
// updates make 990 ms, not 1000, and the update counts in the tests below rest on that.
constexpr float kStep = 1.0f / 30;

// Catmull-Rom in its matrix form, in double precision: an oracle written apart from the
// blend-function form the camera uses.
Vec3 catmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, double u) {
    Vec3 out{};
    for (int a = 0; a < 3; ++a) {
        // The four coefficients are twice their real size and are halved at the end. At u = 0 the
        // sum is p1 and at u = 1 it is p2, so the curve passes through both middle points.
        const double c0 = 2 * p1[a];
        const double c1 = -p0[a] + p2[a];
        const double c2 = 2 * p0[a] - 5 * p1[a] + 4 * p2[a] - p3[a];
        const double c3 = -p0[a] + 3 * p1[a] - 3 * p2[a] + p3[a];
        out[a] = static_cast<float>(0.5 * (c0 + c1 * u + c2 * u * u + c3 * u * u * u));
    }
    return out;
}

// Starts from a value that no test path contains, so a sampler that writes nothing is told apart
// from one that writes zeros.
Vec3 sampled(const LevelPath& path, float s) {
    Vec3 out{-99, -99, -99};
    sampleDirectorPath(path, s, out);
    return out;
}

void expectNear(const Vec3& got, const Vec3& want, float tolerance = 1e-5f) {
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], want[a], tolerance) << "axis " << a;
}

// Corners of a unit square in order. As a closed path, the last corner leads back to the first.
const std::vector<Vec3> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// Parameter 1.5 lies halfway between points 1 and 2. There the cubic is (-p0 + 9 p1 + 9 p2 - p3) /
// 16, which gives x = 18 / 16 = 1.125 and y = (9 - 1) / 16 = 0.5. A straight segment would give x
// = 1, so the bulge shows that the neighbours take part.
TEST(DirectorPath, SamplesTheFourPointCubicOnEveryPathType) {
    const LevelPath open = levelPath("open", kSquare);
    expectNear(sampled(open, 1.5f), {1.125f, 0.5f, 0});
    const LevelPath closed = levelPath("loop", kSquare, true);
    // A closed path of four points has a period of 4, so parameter 4 is point 0 again and -1 is
    // point 3.
    expectNear(sampled(closed, 4), kSquare[0]);
    expectNear(sampled(closed, -1), kSquare[3]);
    // A straight-segment path is sampled with the same cubic.
    const LevelPath straight = levelPath("straight", kSquare, false, 1);
    expectNear(sampled(straight, 1.5f), {1.125f, 0.5f, 0});

    // A fixed seed gives the same paths and parameters on each run, so a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-50, 50);
    std::vector<Vec3> points(7);
    for (Vec3& p : points) p = {coordinate(random), coordinate(random), coordinate(random)};
    const LevelPath openRandom = levelPath("a", points);
    const LevelPath closedRandom = levelPath("b", points, true);
    const int n = static_cast<int>(points.size());
    // Seven points span parameters 0 to 6. The range goes past both ends, so the clamping of open
    // paths and the wrapping of closed ones are both put to the test.
    std::uniform_real_distribution<float> parameter(-3, 12);
    for (int i = 0; i < 200; ++i) {
        const float s = parameter(random);
        const double clamped = std::clamp<double>(s, 0, n - 1);
        const int d = static_cast<int>(std::floor(clamped));
        // On an open path the end points stand in for missing neighbours. For s = 9 the parameter
        // is clamped to 6, the fraction becomes 0 and the result is the last point.
        const auto at = [&](int k) { return points[static_cast<std::size_t>(std::clamp(k, 0, n - 1))]; };
        expectNear(sampled(openRandom, s), catmullRom(at(d - 1), at(d), at(d + 1), at(d + 2), clamped - d), 1e-3f);
        const int e = static_cast<int>(std::floor(s));
        // The remainder of a negative number is negative in C++, hence the second step: for k = -1
        // and n = 7, -1 + 7 = 6, the last point.
        const auto wrap = [&](int k) { return points[static_cast<std::size_t>(((k % n) + n) % n)]; };
        expectNear(sampled(closedRandom, s), catmullRom(wrap(e - 1), wrap(e), wrap(e + 1), wrap(e + 2), s - e), 1e-3f);
    }
}

TEST(DirectorPath, DegenerateParametersAndPaths) {
    const LevelPath one = levelPath("one", {{3, 4, 5}});
    // With a single point there is no segment to move along, so any parameter must return that
    // point.
    for (const float s : {-5.0f, 0.0f, 0.5f, 9.0f}) expectNear(sampled(one, s), {3, 4, 5});
    const LevelPath empty = levelPath("none", {});
    EXPECT_EQ(sampled(empty, 1), (Vec3{-99, -99, -99}));  // nothing written
    const LevelPath open = levelPath("open", kSquare);
    const LevelPath closed = levelPath("loop", kSquare, true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN reads as 0; huge and infinite parameters never overflow an index.
    expectNear(sampled(open, nan), kSquare[0]);
    expectNear(sampled(closed, nan), kSquare[0]);
    expectNear(sampled(open, inf), kSquare[3]);
    expectNear(sampled(open, -inf), kSquare[0]);
    expectNear(sampled(open, 1e30f), kSquare[3]);
    expectNear(sampled(closed, inf), kSquare[0]);
    // Neighbouring floats near 1e30 lie far more than a whole lap apart, so the place on the loop
    // has no meaning. The test asks just for a finite result.
    const Vec3 far = sampled(closed, 1e30f);
    for (float c : far) EXPECT_TRUE(std::isfinite(c));
}

TEST(DirectorPath, LookupUsesTheLastDottedPart) {
    Level level;
    // Index 1 and index 2 match the same name when case is ignored, and the single point of the
    // second would give it away if it were picked. The last path has a dot in its stored name.
    level.paths = {levelPath("Other", kSquare), levelPath("Cam1", kSquare), levelPath("cam1", {{9, 9, 9}}),
                   levelPath("world.cam2", {{7, 7, 7}})};
    EXPECT_EQ(findLevelPath(level, "CAM1"), &level.paths[1]);  // the first match wins
    // The part before the dot is dropped, so level.Cam1 is searched as Cam1. For the same reason
    // world.cam2 is searched as cam2, which no path is called.
    EXPECT_EQ(findLevelPath(level, "level.Cam1"), &level.paths[1]);
    EXPECT_EQ(findLevelPath(level, "nothing"), nullptr);
    // A path stored under its whole dotted name is not found by its dotted name ...
    EXPECT_EQ(findLevelPath(level, "world.cam2"), nullptr);

    // ... while the AI core's path hook hashes the whole name, and so finds exactly that one.
    ScriptWorld world(level, true);
    auto ai = std::make_unique<RecordingAi>();
    // The runner takes ownership of the core in the next step, so this plain pointer is the test's
    // way to reach the hooks. It must not be used once the runner has let the core go.
    RecordingAi* seen = ai.get();
    world.runner.setAiCore(std::move(ai));
    std::vector<Vec3> points;
    bool closed = false;
    ASSERT_TRUE(seen->hooks.levelPath("world.cam2", points, closed));
    EXPECT_EQ(points, (std::vector<Vec3>{{7, 7, 7}}));
    // The hook does not drop the part before the dot, so the name that worked for findLevelPath
    // fails here.
    EXPECT_FALSE(seen->hooks.levelPath("level.Cam1", points, closed));
}

// A level with an eye path, a look path, and one script per case.
Level directorLevel(std::vector<LevelScript> scripts) {
    Level level;
    // The look path runs beside the eye path, 5 away in z. The order matters: a test below expects
    // the look path at index 1.
    level.paths = {levelPath("eye", {{0, 0, 0}, {10, 0, 0}}), levelPath("look", {{0, 0, 5}, {10, 0, 5}}),
                   levelPath("ring", kSquare, true)};
    level.scripts = std::move(scripts);
    return level;
}

// One script and the requests it should leave. An empty list also means that no shot may be active
// afterwards.
struct RequestCase {
    const char* what;
    std::vector<ScriptCall> calls;
    std::vector<DirectorRequest> begin;  // queued by the script
};

// Order and count matter, and the seconds are compared exactly, so the tables must use the very
// same constants, such as 1.6f.
bool sameRequests(const std::vector<DirectorRequest>& a, const std::vector<DirectorRequest>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].seconds != b[i].seconds || a[i].cut != b[i].cut) return false;
    }
    return true;
}

TEST(DirectorCamera, WordsStartShotsOnlyWithTheirPaths) {
    // The third argument holds the flags and the fourth the duration. Kind 0 begins a shot, with a
    // blend of 1.6 s, or with a cut and no blend time if flag 1 is set. 257 is 256 + 1, so its low
    // 8 bits are 1 and it cuts as well. A second start queues another begin with no end between
    // them.
    const RequestCase cases[] = {
        {"plain", {scriptCall("startdcam", {"eye", "look", "0", "2"})}, {{0, 1.6f, false}}},
        {"cut in", {scriptCall("StartDCam", {"\"Eye\"", "LOOK", "1", "2"})}, {{0, 0, true}}},
        {"flags cut to 8 bits", {scriptCall("startdcam", {"eye", "look", "257", "2"})}, {{0, 0, true}}},
        {"missing eye", {scriptCall("startdcam", {"gone", "look", "0", "2"})}, {}},
        {"missing look", {scriptCall("startdcam", {"eye", "gone", "0", "2"})}, {}},
        {"too few", {scriptCall("startdcam", {"eye", "look", "0"})}, {}},
        {"track", {scriptCall("startdcamtrack", {"eye", "Guard", "0", "2"})}, {{0, 1.6f, false}}},
        {"track without object", {scriptCall("startdcamtrack", {"eye", "\"\"", "0", "2"})}, {}},
        {"track without path", {scriptCall("startdcamtrack", {"gone", "guard", "0", "2"})}, {}},
        {"two shots", {scriptCall("startdcam", {"eye", "look", "0", "2"}), scriptCall("startdcam", {"ring", "look", "1", "3"})},
         {{0, 1.6f, false}, {0, 0, true}}},
    };
    for (const RequestCase& c : cases) {
        ScriptWorld world(directorLevel({levelScript("s", c.calls)}));
        world.runner.start("s");
        const DirectorCamera& director = world.runner.director;
        EXPECT_EQ(director.active, !c.begin.empty()) << c.what;
        EXPECT_TRUE(sameRequests(director.requests, c.begin)) << c.what;
    }
    // A track shot stores the object's name without quotes and in lower case, and has no target
    // path.
    ScriptWorld track(directorLevel({levelScript("s", {scriptCall("startdcamtrack", {"eye", "\"Guard\"", "0", "2"})})}));
    track.runner.start("s");
    EXPECT_EQ(track.runner.director.trackName, "guard");
    EXPECT_EQ(track.runner.director.targetPath, nullptr);
    // A path shot that follows a track shot must clear the tracked name, or the camera would have
    // two things to look at.
    ScriptWorld paths(directorLevel({levelScript("s", {scriptCall("startdcamtrack", {"eye", "guard", "0", "2"}),
                                                       scriptCall("startdcam", {"eye", "look", "0", "2"})})}));
    paths.runner.start("s");
    EXPECT_TRUE(paths.runner.director.trackName.empty());
    EXPECT_EQ(paths.runner.director.targetPath, &paths.level.paths[1]);
}

// The shot lasts 2000 ms. At update 60 the clock stands at 1980, and at update 61 it reaches 2013,
// so the routine finishes there. The request to end goes out in update 62, after the scripts have
// already run in that update, so the waiting script goes on in update 63.
TEST(DirectorCamera, AShotEndsOneUpdateAfterItsRoutineAndTheWaitHoldsUntilThen) {
    ScriptWorld world(directorLevel({levelScript("s", {scriptCall("startdcam", {"eye", "look", "0", "2"}),
                                                       scriptCall("waitfordcam"), scriptCall("=", {"after", "1"})})}));
    world.runner.start("s");
    DirectorCamera& director = world.runner.director;
    EXPECT_TRUE(sameRequests(director.takeRequests(), {{0, 1.6f, false}}));
    int doneAt = 0;
    int endAt = 0;
    for (int update = 1; update <= 70; ++update) {
        world.runner.update(kStep);  // the scripts run before the director, as in the session
        // Update 62 is still included because the scripts run first in it, before the director
        // ends the shot.
        if (update <= 62) {
            EXPECT_FALSE(world.runner.variable("after").has_value()) << update;
        }
        const bool done = director.update(kStep, nullptr);
        EXPECT_EQ(director.clock, 33 * update);
        if (done && doneAt == 0) doneAt = update;
        const std::vector<DirectorRequest> taken = director.takeRequests();
        if (!taken.empty()) {
            // Fails if requests turn up a second time, so the end is known to be asked for once.
            EXPECT_EQ(endAt, 0);
            endAt = update;
            EXPECT_TRUE(sameRequests(taken, {{1, 1.6f, false}}));
        }
        if (update == 30) {
            // Halfway through the eased move: 990 of 2000 ms.
            const float progress = 990.0f / 2000;
            // The stored progress stays linear. The easing is applied afterwards, to the position
            // on the path, which for two points runs from 0 to 1.
            EXPECT_FLOAT_EQ(director.progress, progress);
            // Two points: the end points stand in for the missing neighbours.
            const double u = fadeCurve(progress);
            expectNear(director.pose.eye, catmullRom({0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 0, 0}, u), 1e-4f);
            expectNear(director.pose.target, catmullRom({0, 0, 5}, {0, 0, 5}, {10, 0, 5}, {10, 0, 5}, u), 1e-4f);
            EXPECT_EQ(director.pose.fieldOfView, 43);
            EXPECT_EQ(director.pose.depthOffset, 8);
        }
    }
    EXPECT_EQ(doneAt, 61);  // 61 x 33 ms is the first clock at or past 2000
    EXPECT_EQ(endAt, 62);
    EXPECT_EQ(world.value("after"), 1.0f);  // free in update 63
    EXPECT_FALSE(director.active);
    EXPECT_EQ(director.phase, DirectorCamera::kDone);
    // The camera stays at the end of its path after the shot instead of falling back to the start.
    expectNear(director.pose.eye, {10, 0, 0});
}

TEST(DirectorCamera, EndAndBlendFlags) {
    struct Case {
        const char* what;
        std::vector<ScriptCall> calls;
        int endAt;  // update of the end request
        DirectorRequest end;
    };
    // The shot with flag 2 lasts 100 ms: the clock reaches 99 in update 3 and 132 in update 4, and
    // the request follows in update 5. A zero duration becomes 1 ms, which is over in update 1, so
    // its end comes in update 2. With enddcam the end is a cut and does not wait for the 10 s to
    // pass.
    const Case cases[] = {
        {"enddcam cuts back at the next update",
         {scriptCall("startdcam", {"eye", "look", "0", "10"}), scriptCall("enddcam")}, 1, {1, 1.6f, true}},
        {"flag 2 ends without a blend", {scriptCall("startdcam", {"eye", "look", "2", "0.1"})}, 5, {1, 0, false}},
        {"a zero duration still runs a millisecond", {scriptCall("startdcam", {"eye", "look", "0", "0"})}, 2, {1, 1.6f, false}},
        // Moving ends at 132 ms (update 4), the wait at 264 ms (update 8), the request follows.
        {"an end wait adds its time", {scriptCall("setdcamendwait", {"0.1"}), scriptCall("startdcam", {"eye", "look", "0", "0.1"})}, 9, {1, 1.6f, false}},
    };
    for (const Case& c : cases) {
        ScriptWorld world(directorLevel({levelScript("s", c.calls)}));
        world.runner.start("s");
        DirectorCamera& director = world.runner.director;
        // Throws away the begin request, so that the first request seen in the loop is the one
        // that ends the shot.
        director.takeRequests();
        int endAt = 0;
        DirectorRequest end;
        // Twenty updates make 660 ms, more than any case needs, and the loop stops at the first
        // end request.
        for (int update = 1; update <= 20 && endAt == 0; ++update) {
            director.update(kStep, nullptr);
            for (const DirectorRequest& r : director.takeRequests()) {
                endAt = update;
                end = r;
            }
        }
        EXPECT_EQ(endAt, c.endAt) << c.what;
        EXPECT_TRUE(sameRequests({end}, {c.end})) << c.what;
    }
    // enddcam without a shot asks for nothing.
    DirectorCamera idle;
    idle.requestEnd();
    EXPECT_FALSE(idle.endRequested);
}

// A start wait set by the script delays the next shot and is used up by it. The stored wait is
// back at 0 as soon as the shot has begun, while the timer holds the 500 ms.
TEST(DirectorCamera, StartWaitServesOneShot) {
    ScriptWorld world(directorLevel({levelScript("s", {scriptCall("setdcamstartwait", {"0.5"}),
                                                       scriptCall("startdcam", {"eye", "look", "0", "1"})})}));
    world.runner.start("s");
    DirectorCamera& director = world.runner.director;
    EXPECT_EQ(director.phase, DirectorCamera::kWaitingToStart);
    EXPECT_EQ(director.timerLength, 500);
    EXPECT_EQ(director.startWait, 0);
    for (int i = 0; i < 15; ++i) director.update(kStep, nullptr);  // 495 ms
    EXPECT_EQ(director.phase, DirectorCamera::kWaitingToStart);
    expectNear(director.pose.eye, {0, 0, 0});
    // The sixteenth update brings the clock to 528 ms, past the wait of 500. The phase changes and
    // the timer is set anew to the shot's own second.
    director.update(kStep, nullptr);
    EXPECT_EQ(director.phase, DirectorCamera::kMoving);
    EXPECT_EQ(director.timerLength, 1000);
    director.begin(1, 0);  // the next shot moves at once
    EXPECT_EQ(director.phase, DirectorCamera::kMoving);
}

TEST(DirectorCamera, ClockAndTimersNeverConvertNaNOrHugeValues) {
    struct Case {
        float seconds;
        std::int32_t length;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Timer lengths are cut to whole milliseconds, not rounded: 0.0019 s is 1.9 ms and gives 1,
    // and 0.0125 s gives 12. The shortest length is 1, which zero, negative and NaN times also
    // get, and a huge time stops at the largest 32-bit value.
    const Case cases[] = {{2, 2000},  {0.0019f, 1}, {0, 1}, {-3, 1}, {nan, 1},
                          {1e20f, std::numeric_limits<std::int32_t>::max()}, {0.0125f, 12}};
    for (const Case& c : cases) {
        DirectorCamera director;
        director.startTimer(c.seconds);
        EXPECT_EQ(director.timerLength, c.length) << c.seconds;
        EXPECT_TRUE(director.timerRunning);
    }
    DirectorCamera director;
    director.update(0.0125f, nullptr);  // 12.5 ms rounds away from zero
    EXPECT_EQ(director.clock, 13);
    // A NaN or infinite step must leave the clock where it was, at 13.
    director.update(nan, nullptr);
    director.update(std::numeric_limits<float>::infinity(), nullptr);
    EXPECT_EQ(director.clock, 13);
    // This step is finite, so it does count; the test asks just that the clock moves forward.
    director.update(1e20f, nullptr);
    EXPECT_GT(director.clock, 13);
    // timerDone is true exactly once.
    director.startTimer(0.001f);
    EXPECT_FALSE(director.timerDone());
    director.clock += 1;
    EXPECT_TRUE(director.timerDone());
    EXPECT_FALSE(director.timerDone());
}

TEST(DirectorCamera, TrackShotsLookAtTheObjectAndKeepTheLastTarget) {
    ScriptWorld world(directorLevel({levelScript("s", {scriptCall("startdcamtrack", {"eye", "Guard", "0", "1"})})}));
    world.runner.start("s");
    DirectorCamera& director = world.runner.director;
    Vec3 guard{3, 4, 5};
    bool known = true;
    // The hook gets the lower-case name, though the script wrote Guard. On false it leaves out
    // untouched, so the director has to keep its own last target.
    const ObjectPositionHook hook = [&](const std::string& name, float* out) {
        if (name != "guard" || !known) return false;
        out[0] = guard[0];
        out[1] = guard[1];
        out[2] = guard[2];
        return true;
    };
    director.update(kStep, hook);
    EXPECT_EQ(director.pose.target, guard);
    // The object moves at the moment it becomes unknown. A target of 6, 7, 8 would mean that the
    // position was taken in spite of the hook's false.
    guard = {6, 7, 8};
    known = false;
    director.update(kStep, hook);
    EXPECT_EQ(director.pose.target, (Vec3{3, 4, 5}));
    // Having no hook at all must act like a hook that does not know the object.
    director.update(kStep, nullptr);
    EXPECT_EQ(director.pose.target, (Vec3{3, 4, 5}));
}

// The third argument of shakescreen, 1.9, turns the fade on. The later shakescreen has two
// arguments, which is too few, so the values checked below are still those of the first call.
TEST(DirectorCamera, ShakeSnapAndActiveObjects) {
    ScriptWorld world(directorLevel({levelScript(
        "s", {scriptCall("shakescreen", {"12.5", "0.75", "1.9"}), scriptCall("snapcamera"),
              scriptCall("dcamactive", {"\"Guard\"", "1"}), scriptCall("dcamactive", {"thief", "0"}),
              scriptCall("shakescreen", {"1", "2"}), scriptCall("setdcamstartwait")})}));
    auto ai = std::make_unique<RecordingAi>();
    RecordingAi* seen = ai.get();
    world.runner.setAiCore(std::move(ai));
    world.runner.start("s");
    DirectorCamera& director = world.runner.director;
    EXPECT_TRUE(director.shakeRequested);
    EXPECT_EQ(director.shakeAmplitude, 12.5f);
    EXPECT_EQ(director.shakeSeconds, 0.75f);
    EXPECT_TRUE(director.shakeFade);
    EXPECT_TRUE(director.takeSnapRequest());
    // Taking the snap request clears it, so one snapcamera leads to one snap.
    EXPECT_FALSE(director.takeSnapRequest());
    EXPECT_TRUE(director.objectActiveDuringDirector("guard"));
    EXPECT_FALSE(director.objectActiveDuringDirector("thief"));
    // A name that no dcamactive has mentioned counts as not kept active, the same as one set to 0.
    EXPECT_FALSE(director.objectActiveDuringDirector("nobody"));

    // Every character acts until an update finds a shot running; then only the kept ones.
    director.begin(5, 0);
    EXPECT_TRUE(seen->hooks.mayAct("thief"));
    director.update(kStep, nullptr);
    EXPECT_FALSE(seen->hooks.mayAct("thief"));
    EXPECT_FALSE(seen->hooks.mayAct("nobody"));
    EXPECT_TRUE(seen->hooks.mayAct("guard"));
    EXPECT_FALSE(seen->hooks.mayAct("player1"));  // the player too, unless kept active
    // The list of kept objects is read when the hook is asked, so this change counts at once,
    // without an update in between.
    director.setObjectActiveDuringDirector("player1", true);
    EXPECT_TRUE(seen->hooks.mayAct("player1"));
    director.requestEnd();
    director.update(kStep, nullptr);  // this update still began with the shot running
    EXPECT_FALSE(seen->hooks.mayAct("thief"));
    director.update(kStep, nullptr);
    EXPECT_TRUE(seen->hooks.mayAct("thief"));
}

}  // namespace
