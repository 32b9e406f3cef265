// Platform records: settings read from a written level, travel by type at each end, requests
// by group and phase, start and stop messages, and the setters.
#include "runtime/props/platform_record.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
using vorel::assets::LevelPath;

// One update, a thirtieth of a second. It turns wait times into update counts, 0.5 s into 15,
// while a speed is progress per update: 0.1 covers the whole line in ten updates whatever the
// length of the step.
constexpr float kDt = 1.0f / 30.0f;

// A platform object "Lift" of a class that declares the settings, with a marker "Top" at
// (0, 10, 0), both written and read back.
struct Fixture {
    Level level;
    Level classLevel;

    // The settings go into the class level and the second list onto the lift itself, so a test
    // chooses which of the two carries a parameter. Both levels pass through the file writer and
    // parseLevel, so a record is built from parsed data and not from the lists given here.
    Fixture(std::vector<LevelParam> settings, std::vector<LevelParam> own = {}, std::vector<LevelPath> paths = {}) {
        Level c;
        c.params = std::move(settings);
        c.params.push_back(ts::levelIntParam("ObjectType", 64));
        classLevel = vorel::assets::parseLevel(ts::levelFile(c));
        Level l;
        LevelObject lift;
        lift.className = "props/lift";
        lift.name = "Lift";
        lift.params = std::move(own);
        LevelObject top;
        top.className = "marker";
        top.name = "Top";
        top.params = {ts::levelVec3Param("initialposition", {0, 10, 0})};
        // Ghost gets no "initialposition" on purpose: the target test needs an object that can be
        // found by name but has no placement.
        LevelObject ghost;
        ghost.className = "marker";
        ghost.name = "Ghost";
        // The lift has to stay first, because record() builds from objects[0].
        l.objects = {lift, top, ghost};
        l.paths = std::move(paths);
        level = vorel::assets::parseLevel(ts::levelFile(l));
    }

    PlatformRecord record() const { return platformRecordOf(level.objects[0], classLevel, level); }
};

// The bare fixture pins the defaults. Each row below then adds a single class setting, so a
// failing row points at the reading of that one parameter.
TEST(PlatformRecord, SettingsFromTheLevel) {
    const PlatformRecord plain = Fixture({}).record();
    EXPECT_FLOAT_EQ(plain.speed, 0.01f);
    EXPECT_EQ(plain.type, 0);
    EXPECT_EQ(plain.waitFrames, 1);
    EXPECT_EQ(plain.phase, kPlatformForward);  // type 0 travels from the start
    EXPECT_EQ(plain.nextPhase, kPlatformForward);
    EXPECT_TRUE(plain.lerpSameBackwards);
    EXPECT_TRUE(plain.resetProgressOnTrigger);
    EXPECT_FALSE(plain.hasPath);

    struct Case {
        const char* what;
        LevelParam setting;
        std::function<bool(const PlatformRecord&)> holds;
    };
    // Readers differ in the types they take: an integer "speed" leaves the default 0.01, while
    // "LerpShape" and "Looped" accept floats. Integers are cut to their low bits, so type 0x103
    // gives 3, orient 7 gives 3 and Looped 2, with bit 0 clear, gives false. A LerpShape out of
    // range becomes 0 and is not clamped to the nearest shape.
    const Case cases[] = {
        {"speed", ts::levelFloatParam("speed", 0.1f), [](const PlatformRecord& r) { return r.speed == 0.1f; }},
        {"integer speed is ignored", ts::levelIntParam("speed", 5), [](const PlatformRecord& r) { return r.speed == 0.01f; }},
        {"type 1 starts stopped", ts::levelIntParam("type", 1),
         [](const PlatformRecord& r) { return r.type == 1 && r.phase == 0 && r.waitFrames == 0; }},
        {"type low byte", ts::levelIntParam("type", 0x103), [](const PlatformRecord& r) { return r.type == 3; }},
        {"orient bits 0 and 1", ts::levelIntParam("orient", 7), [](const PlatformRecord& r) { return r.orient == 3; }},
        {"LerpShape 3", ts::levelIntParam("LerpShape", 3), [](const PlatformRecord& r) { return r.lerpShape == 3; }},
        {"LerpShape 9 is 0", ts::levelIntParam("LerpShape", 9), [](const PlatformRecord& r) { return r.lerpShape == 0; }},
        {"LerpShape -1 is 0", ts::levelIntParam("LerpShape", -1), [](const PlatformRecord& r) { return r.lerpShape == 0; }},
        {"LerpShape float truncates", ts::levelFloatParam("LerpShape", 2.9f), [](const PlatformRecord& r) { return r.lerpShape == 2; }},
        {"Looped as a float", ts::levelFloatParam("Looped", 1.0f), [](const PlatformRecord& r) { return r.looped; }},
        {"Looped bit 0 only", ts::levelIntParam("Looped", 2), [](const PlatformRecord& r) { return !r.looped; }},
        {"LerpSameBackwards off", ts::levelIntParam("LerpSameBackwards", 0), [](const PlatformRecord& r) { return !r.lerpSameBackwards; }},
        {"Controlled", ts::levelIntParam("Controlled", 1), [](const PlatformRecord& r) { return r.phase == 4 && r.nextPhase == 4; }},
        {"rotateonly", ts::levelIntParam("rotateonly", 1), [](const PlatformRecord& r) { return r.rotateOnly; }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.holds(Fixture({c.setting}).record())) << c.what;
}

TEST(PlatformRecord, WaitTimeInUpdates) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        LevelParam setting;
        std::uint16_t frames;
    };
    // Seconds times 30, truncated: 0.5 gives 15, and 0.01 gives 0.3, so 0, which is raised to 1.
    // Results that are negative or too large for the count, such as 2000 s or 60000 updates,
    // become 32767, so a negative time waits the longest and not the shortest. An integer 3 is not
    // read as 90 updates; it leaves the default of 1.
    const Case cases[] = {
        {"half a second", ts::levelFloatParam("continuuswaittime", 0.5f), 15},
        {"0.3 updates truncate to 0, then 1", ts::levelFloatParam("continuuswaittime", 0.01f), 1},
        {"negative", ts::levelFloatParam("continuuswaittime", -1), 32767},
        {"too long", ts::levelFloatParam("continuuswaittime", 2000), 32767},
        {"NaN waits one update", ts::levelFloatParam("continuuswaittime", std::nanf("")), 1},
        {"infinite", ts::levelFloatParam("continuuswaittime", inf), 32767},
        {"minus infinity", ts::levelFloatParam("continuuswaittime", -inf), 32767},
        {"integer-typed", ts::levelIntParam("continuuswaittime", 3), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Fixture({c.setting}).record().waitFrames, c.frames) << c.what;
    // Only a type 0 platform reads it.
    EXPECT_EQ(Fixture({ts::levelIntParam("type", 2), ts::levelFloatParam("continuuswaittime", 0.5f)}).record().waitFrames, 0);
}

TEST(PlatformRecord, StartPlacementPathAndTarget) {
    // The placement comes from the object's own parameters, not from its class. With neither
    // "ObjectTo" nor a path, origin and target both equal that position, so the platform has no
    // distance to travel.
    const std::vector<LevelParam> placed{ts::levelVec3Param("initialposition", {1, 2, 3}),
                                         ts::levelVec3Param("initialorientation", {0, 90, 0})};
    const PlatformRecord r = Fixture({}, placed).record();
    EXPECT_EQ(r.position, (PathVector{1, 2, 3}));
    EXPECT_EQ(r.origin, r.position);
    EXPECT_EQ(r.target, r.position);
    // Row k is the placement's axis k: turned 90° about y, x goes to −z and z to x.
    const PathRotation expected{0, 0, -1, 0, 1, 0, 1, 0, 0};
    // Compared with a tolerance, since the sine and cosine of 90° taken in radians do not come out
    // as exact zeros and ones.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(r.rotation[i], expected[i], 1e-6) << i;

    // "ObjectTo" a marker: the target is the marker's start (a named object without a position
    // stands at the origin); a name of no object leaves the target at the start position.
    EXPECT_EQ(Fixture({ts::levelReferenceParam("ObjectTo", "Top")}, placed).record().target, (PathVector{0, 10, 0}));
    // The object is written as "Ghost" and asked for as "ghost", so the lookup must ignore case.
    // Were it not found, the target would be the start (1, 2, 3) and not the origin.
    EXPECT_EQ(Fixture({ts::levelReferenceParam("ObjectTo", "ghost")}, placed).record().target, (PathVector{0, 0, 0}));
    EXPECT_EQ(Fixture({ts::levelReferenceParam("ObjectTo", "nobody")}, placed).record().target, (PathVector{1, 2, 3}));

    // "Platform_Path": origin and target are the path's ends, and "ObjectTo" is not read.
    const std::vector<LevelPath> paths{ts::levelPath("empty", {}), ts::levelPath("lift_path", {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, false, 1),
                                       ts::levelPath("odd", {{0, 0, 0}, {1, 0, 0}}, false, 2)};
    const PlatformRecord onPath =
        Fixture({ts::levelTextParam("Platform_Path", "Lift_Path"), ts::levelReferenceParam("ObjectTo", "Top")}, placed,
                paths)
            .record();
    ASSERT_TRUE(onPath.hasPath);
    ASSERT_TRUE(onPath.path);
    // The path's first point replaces the placed position (1, 2, 3) as origin, and its last point
    // wins over Top's (0, 10, 0) as target. The name matches although "Lift_Path" and "lift_path"
    // differ in case.
    EXPECT_EQ(onPath.origin, (PathVector{0, 0, 0}));
    EXPECT_EQ(onPath.target, (PathVector{5, 5, 0}));
    EXPECT_TRUE(onPath.pathFault.empty());
    // A path without points, or a name of no path, keeps the straight line.
    EXPECT_FALSE(Fixture({ts::levelTextParam("Platform_Path", "empty")}, placed, paths).record().hasPath);
    EXPECT_FALSE(Fixture({ts::levelTextParam("Platform_Path", "nowhere")}, placed, paths).record().hasPath);
}

TEST(PlatformRecord, PathTypeWithoutSamplerTravelsItsStraightLine) {
    const std::vector<LevelPath> paths{ts::levelPath("odd", {{0, 0, 0}, {1, 0, 0}}, false, 2)};
    const std::vector<LevelParam> placed{ts::levelVec3Param("initialposition", {1, 2, 3})};
    PlatformRecord r = Fixture({ts::levelTextParam("Platform_Path", "odd"), ts::levelReferenceParam("ObjectTo", "Top"),
                                ts::levelIntParam("type", 1), ts::levelFloatParam("speed", 0.5f)},
                               placed, paths)
                           .record();
    EXPECT_FALSE(r.hasPath);
    // The fault is text on the record and not an exception, so the platform still loads.
    // PlatformSet lists the same text among its warnings, with the platform's name in front.
    EXPECT_EQ(r.pathFault, "path \"odd\" of type 2 has no sampler; it moves on a straight line");
    EXPECT_EQ(r.target, (PathVector{0, 10, 0}));
    // The message sets only the next phase. The first update takes it up without moving, and the
    // second adds 0.5: half-way from (1, 2, 3) to (0, 10, 0) is (0.5, 6, 1.5).
    platformMessage(r, kPlatformStartMessage);
    platformUpdate(r, kDt);
    const std::optional<PathVector> pose = platformUpdate(r, kDt);  // moves without throwing
    ASSERT_TRUE(pose);
    EXPECT_EQ(*pose, (PathVector{0.5f, 6, 1.5f}));
    // Sampling by length still needs a smooth path and fails the load.
    for (std::uint8_t type : {1, 2}) {
        const std::vector<LevelPath> list{ts::levelPath("p", {{0, 0, 0}, {1, 0, 0}}, false, type)};
        // Without "ConstantSpeed" type 1 loads as a path and type 2 falls back to a straight line;
        // with it both throw. The exception comes out of record(), not the fixture's constructor,
        // so the lambda below wraps that call alone.
        const Fixture f({ts::levelTextParam("Platform_Path", "p"), ts::levelIntParam("ConstantSpeed", 1)}, placed, list);
        EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([&] { f.record(); }),
                  "platform path type " + std::to_string(type) + " has no length sampler");
    }
}

// A record on the line (0, 0, 0) – (10, 0, 0) of the given type.
PlatformRecord onLine(std::uint8_t type, float progress, std::uint16_t phase, bool looped = false) {
    PlatformRecord r;
    r.type = type;
    r.progress = progress;
    // Both phases are set alike so that the first update has no pending change to take up. The
    // origin keeps its default of (0, 0, 0), which makes the pose's x ten times the progress.
    r.phase = r.nextPhase = phase;
    r.speed = 0.1f;
    r.looped = looped;
    r.waitFrames = 1;
    r.target = {10, 0, 0};
    return r;
}

TEST(PlatformRecord, TravelTypeAtEachEnd) {
    struct Case {
        std::uint8_t type;
        bool looped;
        bool farEnd;                   // from 0.95 forward, else from 0.05 backward
        std::uint16_t phase;           // after the update
        float progress;                // after the update
        std::optional<float> poseX;    // none: no pose
    };
    // Each row takes one step of 0.1, from 0.95 to 1.05 or from 0.05 to −0.05. Unlooped ends clamp
    // to 1 or 0 and then turn back (2 or 3), arrive (5) or stop (0). Looped rows carry the
    // overshoot round, 1.05 to 0.05, and keep their direction. Type 7 turns but keeps the
    // overshoot and gives no pose.
    const Case cases[] = {
        {0, false, true, 3, 1, 10},      {0, false, false, 2, 0, 0},       {0, true, true, 2, 0.05f, 0.5f},
        {1, false, true, 5, 1, 10},      {1, false, false, 0, 0, 0},       {2, false, true, 3, 1, 10},
        {2, true, true, 2, 0.05f, 0.5f}, {2, false, false, 5, 0, 0},       {3, false, true, 3, 1, 10},
        {3, false, false, 2, 0, 0},      {3, true, false, 3, 0.95f, 9.5f}, {4, false, true, 5, 1, 10},
        {4, false, false, 5, 0, 0},      {5, false, true, 5, 1, 10},       {5, false, false, 0, 0, 0},
        {6, false, true, 5, 1, 10},      {6, false, false, 0, 0, 0},       {7, false, true, 2, 1.05f, std::nullopt},
        {7, false, false, 3, -0.05f, std::nullopt}, {8, false, true, 5, 1, 10}, {8, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PlatformRecord r = onLine(c.type, c.farEnd ? 0.95f : 0.05f, c.farEnd ? kPlatformForward : kPlatformBackward, c.looped);
        const std::optional<PathVector> pose = platformUpdate(r, kDt);
        const std::string what = "type " + std::to_string(c.type) + (c.looped ? " looped" : "") + (c.farEnd ? " far" : " near");
        EXPECT_EQ(r.phase, c.phase) << what;
        EXPECT_NEAR(r.progress, c.progress, 1e-6) << what;
        EXPECT_EQ(r.lastProgress, r.progress) << what;
        // Must be an ASSERT: poseX is dereferenced below once the pose is known to exist, which is
        // valid only if both agree.
        ASSERT_EQ(pose.has_value(), c.poseX.has_value()) << what;
        if (pose) {
            EXPECT_NEAR((*pose)[0], *c.poseX, 1e-5) << what;
        }
    }
    // Turning back at the near end leaves −0.0.
    PlatformRecord r = onLine(3, 0.05f, kPlatformBackward);
    platformUpdate(r, kDt);
    // The table above cannot see this, because a near comparison treats −0.0 and 0.0 as equal.
    EXPECT_TRUE(std::signbit(r.progress));
}

TEST(PlatformRecord, SpeedArrivesInTenUpdatesAndType0WaitsAtEachEnd) {
    PlatformRecord r = onLine(1, 0, kPlatformForward);
    int updates = 0;
    // The cap of 100 lets a platform that never arrives fail the count below instead of hanging
    // the test.
    while (!platformReached(r) && updates < 100) {
        platformUpdate(r, kDt);
        ++updates;
    }
    EXPECT_EQ(updates, 10);

    // Wait 15 updates (the update that reaches the end counts), then turn back.
    PlatformRecord waiting = onLine(0, 0, kPlatformForward);
    waiting.waitFrames = 15;
    std::vector<float> xs;
    // Index 9 reaches x 10, held to index 23; index 33 is back at 0, held to 47; index 57 reaches
    // 10 again, where the run is cut short and cannot beat the first. Dereferencing every result
    // also requires a pose from waiting updates.
    for (int i = 0; i < 60; ++i) xs.push_back((*platformUpdate(waiting, kDt))[0]);
    const auto held = [&](float x) {
        int longest = 0, run = 0;
        for (float v : xs) {
            run = std::fabs(v - x) < 1e-6f ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    };
    EXPECT_EQ(held(10), 15);
    EXPECT_EQ(held(0), 15);
    EXPECT_NEAR(xs[9], 10, 1e-5);  // arrives in the 10th update
    EXPECT_NEAR(xs[24], 9, 1e-5);  // and moves back after the 15 held
}

TEST(PlatformRecord, RequestsByGroupAndNextPhase) {
    // Expected next phase for a next phase of 0 … 5, forward and backward.
    struct Case {
        std::uint8_t type;
        std::array<std::uint16_t, 6> forward, backward;
        bool takesProgress;
    };
    const Case cases[] = {
        {1, {2, 2, 2, 2, 4, 5}, {0, 3, 3, 3, 4, 3}, true},  // group A; type 1 stays arrived
        {5, {2, 2, 2, 2, 4, 2}, {0, 3, 3, 3, 4, 3}, true},
        {6, {2, 2, 2, 2, 4, 2}, {0, 3, 3, 3, 4, 3}, true},
        {0, {2, 2, 2, 3, 4, 2}, {0, 1, 2, 3, 4, 5}, true},  // group B: backward keeps the phase
        {2, {2, 2, 2, 3, 4, 2}, {0, 1, 2, 3, 4, 5}, true},
        {7, {2, 2, 2, 2, 4, 5}, {0, 1, 2, 3, 4, 5}, false},
    };
    for (const Case& c : cases) {
        for (int backward = 0; backward < 2; ++backward) {
            for (std::uint16_t next = 0; next < 6; ++next) {
                PlatformRecord r = onLine(c.type, 0.5f, kPlatformStopped);
                // Phase and next phase differ here on purpose, so a request that acted on the
                // current phase, or changed it at once, would show.
                r.nextPhase = next;
                platformRequest(r, backward != 0, 0.25f);
                const std::uint16_t expected = backward ? c.backward[next] : c.forward[next];
                const std::string what = "type " + std::to_string(c.type) + (backward ? " backward" : " forward") +
                                         " from " + std::to_string(next);
                EXPECT_EQ(r.nextPhase, expected) << what;
                EXPECT_EQ(r.phase, kPlatformStopped) << what;  // the phase changes in the next update
                // Progress is taken even where the request leaves the next phase alone, as for a
                // controlled platform (4) or a backward request to type 0. Type 7 ignores it.
                EXPECT_EQ(r.progress, c.takesProgress ? 0.25f : 0.5f) << what;
            }
        }
    }
    PlatformRecord kept = onLine(1, 0.5f, kPlatformStopped);
    kept.resetProgressOnTrigger = false;
    // With the reset flag off, the 0.25 handed in is dropped and the platform goes on from 0.5.
    // The arguments run the other way round from platformRequest: progress first, then the flag.
    movePlatform(kept, 0.25f, true);
    EXPECT_EQ(kept.progress, 0.5f);
}

TEST(PlatformRecord, StartAndStopMessages) {
    struct Case {
        std::uint8_t type;
        bool stopOnUntrigger;
        std::uint8_t message;
        std::uint16_t nextPhase;
        float progress;
    };
    // Each record starts at progress 0.4 travelling forward.
    const Case cases[] = {
        {1, false, 255, 2, 0},    {1, true, 255, 2, 0.4f}, {1, false, 254, 3, 1},    {1, true, 254, 0, 0.4f},
        {2, false, 255, 2, 0},    {2, true, 255, 2, 0.4f}, {2, false, 254, 2, 1},    {2, true, 254, 0, 0.4f},
        {6, false, 255, 2, 0.4f}, {6, true, 255, 2, 0.4f}, {6, false, 254, 2, 0.4f}, {6, true, 254, 0, 0.4f},
        {7, false, 255, 2, 0.4f}, {7, true, 255, 2, 0.4f}, {7, false, 254, 2, 0.4f}, {7, true, 254, 0, 0.4f},
        {1, false, 17, 2, 0.4f},
    };
    for (const Case& c : cases) {
        PlatformRecord r = onLine(c.type, 0.4f, kPlatformForward);
        r.stopOnUntrigger = c.stopOnUntrigger;
        platformMessage(r, c.message);
        const std::string what = "type " + std::to_string(c.type) + (c.stopOnUntrigger ? " StopOnUntrigger " : " ") +
                                 std::to_string(c.message);
        EXPECT_EQ(r.nextPhase, c.nextPhase) << what;
        EXPECT_EQ(r.progress, c.progress) << what;
    }
    // Stopped in place by 254 (the update already under way still moves it to 0.5), then
    // resumed by 255 from that progress.
    PlatformRecord r = onLine(2, 0.4f, kPlatformForward);
    r.stopOnUntrigger = true;
    platformMessage(r, kPlatformStopMessage);
    platformUpdate(r, kDt);
    EXPECT_EQ(r.phase, kPlatformStopped);
    EXPECT_EQ(platformUpdate(r, kDt), std::nullopt);
    platformMessage(r, kPlatformStartMessage);
    // This update only switches the phase to forward; the one after moves 0.5 to 0.6, which is x
    // 6.
    platformUpdate(r, kDt);
    const std::optional<PathVector> pose = platformUpdate(r, kDt);
    ASSERT_TRUE(pose);
    EXPECT_NEAR((*pose)[0], 6, 1e-5);
}

TEST(PlatformRecord, ShapeSettersResetAndReached) {
    // The shaped value is 1 − (1 − v) in floats: a tiny value is lost.
    PlatformRecord shaped = onLine(2, 0.5f, kPlatformBackward);
    shaped.lerpShape = 1;
    // Floats just below 1 lie about 6e-8 apart, so 1 − 1e-9 rounds to 1 and the result is 0. The
    // detour through 1 − v needs both the last argument and lerpSameBackwards: turning either off
    // returns 1e-9 intact.
    EXPECT_EQ(platformShape(shaped, 1e-9f, true), 0.0f);
    EXPECT_EQ(platformShape(shaped, 1e-9f, false), 1e-9f);
    shaped.lerpSameBackwards = false;
    EXPECT_EQ(platformShape(shaped, 1e-9f, true), 1e-9f);

    // The floor also lifts a positive speed that is too small, 1e-9, and catches NaN, which a
    // plain "less than" test would let through.
    for (float speed : {0.0f, -5.0f, std::nanf(""), 1e-9f}) {
        PlatformRecord r;
        setPlatformSpeed(r, speed);
        EXPECT_EQ(r.speed, 1.1920929e-7f) << speed;
    }
    PlatformRecord fast;
    setPlatformSpeed(fast, 0.5f);
    EXPECT_EQ(fast.speed, 0.5f);

    struct Reset {
        std::uint8_t type;
        std::uint16_t nextPhase;
    };
    // Type 0 sets off forward again and types 1 and 6 stop, while 7 and 9 keep the backward phase
    // (3) the record came with. The returned position is the origin, whatever the progress was.
    for (const Reset c : {Reset{0, 2}, Reset{1, 0}, Reset{6, 0}, Reset{7, 3}, Reset{9, 3}}) {
        PlatformRecord r = onLine(c.type, 0.7f, kPlatformBackward);
        r.origin = {1, 1, 1};
        EXPECT_EQ(platformReset(r), (PathVector{1, 1, 1}));
        EXPECT_EQ(r.progress, 0);
        EXPECT_EQ(r.nextPhase, c.nextPhase) << int(c.type);
    }
    // Either sign is enough: the arrived phase even at progress 0, or progress 1 even when
    // stopped.
    EXPECT_TRUE(platformReached(onLine(2, 0, kPlatformArrived)));
    EXPECT_TRUE(platformReached(onLine(1, 1, kPlatformStopped)));
    EXPECT_FALSE(platformReached(onLine(1, 0.99f, kPlatformForward)));

    // A controlled platform follows its progress without end handling.
    PlatformRecord controlled = onLine(1, 0, kPlatformControlled);
    movePlatform(controlled, 1.5f, false);
    // Progress 1.5 runs past the target to x 15; a type 1 platform travelling forward would be
    // clamped to 10 and arrive.
    EXPECT_NEAR((*platformUpdate(controlled, kDt))[0], 15, 1e-5);
    EXPECT_EQ(controlled.phase, kPlatformControlled);

    // A NaN step lands the progress on the near end instead of reaching the pose.
    PlatformRecord lost = onLine(1, 0.5f, kPlatformForward);
    // Written straight to the field, since setPlatformSpeed would replace the NaN. The update then
    // treats it as type 1's near end, progress 0 and stopped, although the platform was travelling
    // forward.
    lost.speed = std::nanf("");
    const std::optional<PathVector> pose = platformUpdate(lost, kDt);
    ASSERT_TRUE(pose);
    EXPECT_EQ(*pose, (PathVector{0, 0, 0}));
    EXPECT_EQ(lost.phase, kPlatformStopped);
}

}  // namespace
