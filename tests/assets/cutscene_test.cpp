/*
 * Checks the path from a stored cutscene to the matrices of a playing frame. Manifest text is
 * split into lines, lines are grouped into actors, and loadCutscene turns these into casts, a
 * camera animation and a sound path; clip choice, track reading and matrix building then work on
 * that content. The load tests edit a fresh copy of introA, write it to an archive and compare
 * either the content or the exact error. Expected matrices come from separate double-precision
 * helpers here, so a sign or order mistake in the library is not repeated in the expectation.
 */
#include "assets/cutscene.hpp"

#include "assets/anim.hpp"
#include "assets/archive.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/cutscene_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/pooled_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vorel::assets::ActorPose;
using vorel::assets::Animation;
using vorel::assets::AnimTrack;
using vorel::assets::CutsceneActor;
using vorel::assets::CutsceneCamera;
using vorel::assets::CutsceneCast;
using vorel::assets::CutsceneClip;
using vorel::assets::CutsceneClipFrame;
using vorel::assets::CutsceneContent;
using vorel::assets::JointChannels;
using vorel::assets::Pool;
using vorel::assets::VaskArchive;
using namespace vorel::testsupport;

using Matrix = std::array<float, 16>;
using DMatrix = std::array<double, 16>;

// Track ids of the cutscene camera and of actor placement, as the file format fixes them.
constexpr std::uint32_t kCamPosition = 0x191A8DF3;
// Like the ids for camera position, actor position and actor scale, this is the x of three
// consecutive ids; the tests add 1 and 2 to reach y and z.
constexpr std::uint32_t kCamRotation = 0x66C4D914;
constexpr std::uint32_t kCamFocal = 0xC251F0C2;
constexpr std::uint32_t kCamHorizontal = 0x45218801;
constexpr std::uint32_t kCamVertical = 0x00B68D33;
constexpr std::uint32_t kCamExtra1 = 0x89AFEBA4;
constexpr std::uint32_t kCamExtra2 = 0x041A48A8;
constexpr std::uint32_t kCamExtra3 = 0x7D690130;
// Actor placement uses ids of its own, so a camera position track inside an actor's clip must have
// no effect; ActorPoseNegatesMirroredFields puts one in to check that.
constexpr std::uint32_t kActorPosition = 0xDCD633E0;
constexpr std::uint32_t kActorHeading = 0x4F44E168;
constexpr std::uint32_t kActorScale = 0x7E190104;

// ---------------------------------------------------------------------------------------
// Independent matrix maths in double precision, column-major, for oracles.

DMatrix identityD() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// a . b in the usual sense: b applied first.
DMatrix product(const DMatrix& a, const DMatrix& b) {
    DMatrix out{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            // Element (row r, column c) sits at index c * 4 + r, so k runs along a row of a and
            // down a column of b. For two translations with x = 100 and x = 2, out[12] is 1 x 2 +
            // 100 x 1 = 102.
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
    }
    return out;
}

DMatrix rotX(double a) {
    DMatrix m = identityD();
    // Column 1 becomes (0, cos, sin), so a positive quarter turn takes the y axis to z.
    m[5] = std::cos(a), m[6] = std::sin(a), m[9] = -std::sin(a), m[10] = std::cos(a);
    return m;
}
DMatrix rotY(double a) {
    DMatrix m = identityD();
    // The minus sign sits in column 0 here, unlike in the other two rotations: a positive quarter
    // turn takes x to -z and z to x. Moving it would turn headings the other way.
    m[0] = std::cos(a), m[2] = -std::sin(a), m[8] = std::sin(a), m[10] = std::cos(a);
    return m;
}
DMatrix rotZ(double a) {
    DMatrix m = identityD();
    // Column 0 becomes (cos, sin, 0), so a positive quarter turn takes x to y.
    m[0] = std::cos(a), m[1] = std::sin(a), m[4] = -std::sin(a), m[5] = std::cos(a);
    return m;
}
DMatrix translation(double x, double y, double z) {
    DMatrix m = identityD();
    // Elements 12 to 14 are the top of the last column, which is where column-major storage keeps
    // the offset.
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}
DMatrix scaling(double x, double y, double z) {
    DMatrix m = identityD();
    m[0] = x, m[5] = y, m[10] = z;
    return m;
}

void expectMatrixNear(const Matrix& got, const DMatrix& want, double tolerance, const std::string& what) {
    // The float is widened to double before the comparison, so no further rounding hides a
    // difference. A tolerance of 0 demands equal values, which only suits expectations that floats
    // can hold exactly.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " element " << i;
}

Matrix translationF(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// ---------------------------------------------------------------------------------------
// Fixtures

using vorel::testsupport::FixtureArchive;

// A clip animation of `frames` frames; its one sub-animation places the actor at x = marker
// so a test can tell clips apart after loading.
Animation clipAnimation(std::uint32_t frames, float marker) {
    // Both ends of the line are the same value, so the track is constant and the marker can be
    // read back from its first key whatever the frame count.
    return curveAnimation(frames, {lineTrack(kActorPosition, marker, marker)});
}

// A camera animation of `frames` frames standing at (x, 2, 3).
Animation cameraAnimation(std::uint32_t frames, float x) {
    // The x track has to stay first, because marker() reads the first track of the first
    // sub-animation.
    return curveAnimation(frames, {lineTrack(kCamPosition, x, x), lineTrack(kCamPosition + 1, 2, 2),
                                   lineTrack(kCamPosition + 2, 3, 3)});
}

vorel::assets::Model nodeModel(std::vector<std::string> names, std::vector<std::int32_t> meshes) {
    vorel::assets::Model model;
    // The arguments are taken by value and moved in. Callers here pass one mesh entry per node
    // name, matched by position, as in Root with -1 and Door with 0.
    model.nodeNames = std::move(names);
    model.nodeMeshes = std::move(meshes);
    return model;
}

// The cutscene Intro_A: the actor Hero with a model of two nodes, a two-joint skeleton and
// clips starting at 0 and 120, the camera actor cam, and a sound.
CutsceneValues introA() {
    // The edits in the load tests address this data by position: actors[0] is Hero, actors[1] the
    // camera, and pop_back() removes the camera. Reordering the actors or Hero's two clips would
    // silently change what those cases test.
    CutsceneValues cs;
    cs.name = "Intro_A";
    CutsceneActorValues hero;
    hero.modelLine = "Hero/Hero.fnmdl";
    hero.model = nodeModel({"Root", "Door"}, {-1, 0});
    hero.skeletonLine = "Hero/Hero.fnskl";
    // The heights agree with each other: the hip's 1 plus the knee's -0.5 gives 0.5, the value
    // that the load test reads from the knee's bindModel[13].
    hero.joints = {translatedJoint("hip", -1, {0, 1, 0}, {0, 1, 0}), translatedJoint("knee", 0, {0, 0.5f, 0}, {0, -0.5f, 0})};
    hero.clips.push_back({"Hero/hero_0000.fnanm", clipAnimation(30, 1.0f)});
    hero.clips.push_back({"Hero/hero_0120_run.fnanm", clipAnimation(45, 2.0f)});
    cs.actors.push_back(hero);
    // Has clips but no model line, and that is what sets it apart from a cast. Its file name
    // carries no start frame, which is accepted for the camera though not for Hero's clips.
    CutsceneActorValues cam;
    cam.clips.push_back({"cam/cam.fnanm", cameraAnimation(200, 7.0f)});
    cs.actors.push_back(cam);
    cs.sound = Bytes{1, 2, 3, 4};
    return cs;
}

CutsceneContent load(const CutsceneValues& cs, const std::string& name) {
    ArchiveWriter writer;
    addCutscene(writer, cs);
    // The fixture lives only until this function returns, so the tests look at the content after
    // the archive is gone. The content can't rely on the archive staying open.
    FixtureArchive fixture(writer);
    return vorel::assets::loadCutscene(fixture.archive(), name);
}

// The x the first sub-animation track of a clip or camera holds (the marker it was made with).
float marker(const Animation& animation) {
    // The levels are tested from the outside in, so none is indexed while empty. NaN equals
    // nothing, so an animation without keys fails an EXPECT_EQ on its marker instead of reading
    // out of bounds.
    if (animation.subTracks.empty() || animation.subTracks[0].empty() || animation.subTracks[0][0].keys.empty()) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return animation.subTracks[0][0].keys[0].value;
}

// ---------------------------------------------------------------------------------------
// Manifest text

TEST(CutsceneManifest, SplitsTheTextIntoPrintableLines) {
    struct Case {
        const char* what;
        Bytes text;
        std::vector<std::string> lines;
    };
    const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // The bytes from space to '~' survive and others vanish, carriage returns included, which is
    // how CR LF text needs no special step. Dropping comes before the test for an empty line, so a
    // line of only a tab leaves nothing behind. A zero byte ends the text but keeps what stands
    // before it: "b" is returned although no line feed follows.
    const std::vector<Case> cases = {
        {"crlf, lf and an empty line", text("Hero/Hero.fnmdl\r\nHero/hero_0000.fnanm\n\ncam/cam.fnanm"),
         {"Hero/Hero.fnmdl", "Hero/hero_0000.fnanm", "cam/cam.fnanm"}},
        {"a zero byte ends the text", Bytes{'a', '\n', 'b', 0, 'c', '\n', 'd'}, {"a", "b"}},
        {"tabs, controls and high bytes are dropped", Bytes{'\t', 'a', 0x7F, 'b', 0x80, 0xFF, 0x1F, 'c', ' ', '~'},
         {"abc ~"}},
        {"a line of dropped bytes is empty", Bytes{'\r', '\n', '\t', '\n', 'x', '\n', '\n'}, {"x"}},
        {"an empty block", Bytes{}, {}},
        {"only a zero byte", Bytes{0, 'a'}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vorel::assets::parseManifest(manifestFile(c.text)), c.lines) << c.what;
    }
}

TEST(CutsceneManifest, RejectsContainersThatAreNotOneTextBlock) {
    struct Case {
        const char* what;
        Bytes file;
        std::string error;
    };
    // The text is taken from the Extra pool first and leftovers are looked for afterwards. With
    // only a Main block the message is therefore "pool exhausted", although that block is left
    // over too.
    const std::vector<Case> cases = {
        {"two text blocks", PooledWriter().block(Pool::Extra, textBytes("a")).block(Pool::Extra, textBytes("b")).finish(),
         "unconsumed manifest blocks"},
        {"a block in another pool", PooledWriter().block(Pool::Static, textBytes("x")).block(Pool::Extra, textBytes("a")).finish(),
         "unconsumed manifest blocks"},
        {"no text block", PooledWriter().block(Pool::Main, textBytes("a")).finish(), "pool exhausted"},
        {"not a container", Bytes{1, 2, 3}, "truncated resource header"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorText([&] { vorel::assets::parseManifest(c.file); }), c.error) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// Actors from manifest lines

TEST(CutsceneActors, GroupsFilesByTheirActor) {
    const std::string f = "csdata/models/intro_a";
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<CutsceneActor> actors;
    };
    // Actor names and file paths are lower-cased, and .fnmdl, .fnskl or .fnanm becomes .bfnmdl,
    // .bfnskl or .bfnanm below the cutscene folder. The ending must match in full but in any
    // letter case: .FNSKL counts, .fnmdlx does not. Only the part up to the first slash names the
    // actor, so B/x/y.fnanm belongs to b while its path keeps x/y. An actor's place is set by its
    // first line, even if its model comes later.
    const std::vector<Case> cases = {
        {"model, clip and camera",
         {"Hero/Hero.fnmdl", "Hero/hero_0000.fnanm", "cam/cam.fnanm"},
         {{"hero", f + "/hero/hero.bfnmdl", "", {f + "/hero/hero_0000.bfnanm"}},
          {"cam", "", "", {f + "/cam/cam.bfnanm"}}}},
        {"lines of other kinds create no actor", {"readme.txt", "Hero/notes.fnmdlx", "x.fnmd"}, {}},
        {"a later model or skeleton replaces an earlier one; clips keep manifest order",
         {"a/A.FNSKL", "a/one.fnmdl", "a/a_0002.fnanm", "a/two.fnmdl", "a/b.fnskl", "a/a_0001.fnanm"},
         {{"a", f + "/a/two.bfnmdl", f + "/a/b.bfnskl", {f + "/a/a_0002.bfnanm", f + "/a/a_0001.bfnanm"}}}},
        {"actors in order of their first line; names up to the first slash, lower-cased",
         {"B/x/y.fnanm", "a/a.fnmdl", "b/b.fnmdl"},
         {{"b", f + "/b/b.bfnmdl", "", {f + "/b/x/y.bfnanm"}}, {"a", f + "/a/a.bfnmdl", "", {}}}},
        {"a line without a slash names its own actor", {"Solo.FNANM"}, {{"solo.fnanm", "", "", {f + "/solo.bfnanm"}}}},
    };
    for (const Case& c : cases) {
        const std::vector<CutsceneActor> got = vorel::assets::cutsceneActors(c.lines, f);
        // Stops the test on a wrong count, because the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(got.size(), c.actors.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.actors[i].name) << c.what << " actor " << i;
            EXPECT_EQ(got[i].model, c.actors[i].model) << c.what << " actor " << i;
            EXPECT_EQ(got[i].skeleton, c.actors[i].skeleton) << c.what << " actor " << i;
            EXPECT_EQ(got[i].animations, c.actors[i].animations) << c.what << " actor " << i;
        }
    }
}

TEST(CutsceneActors, ClipStartFramesComeFromTheFileName) {
    struct Case {
        const char* actor;
        const char* path;
        std::optional<std::uint32_t> start;  // none: the clip-name error
    };
    // The last path component must be the actor's name, an underscore and four digits, followed by
    // '.' or '_'. So hero_0012_walk starts at 12, while hero_12 has too few digits and hero_0012x
    // has a letter where the separator should be. Leading zeros do not make the number octal: 0012
    // is twelve.
    const std::vector<Case> cases = {
        {"hero", "csdata/models/intro_a/hero/hero_0000.bfnanm", 0},
        {"hero", "csdata/models/intro_a/hero/hero_0012_walk.bfnanm", 12},
        {"hero", "csdata/models/intro_a/hero/hero_9999.bfnanm", 9999},
        {"hero", "hero_0120.x", 120},
        {"hero", "csdata/models/intro_a/hero/hero_12.bfnanm", std::nullopt},
        {"hero", "csdata/models/intro_a/hero/hero_0012x.bfnanm", std::nullopt},
        {"hero", "csdata/models/intro_a/hero/hero_0012", std::nullopt},   // nothing after the digits
        {"hero", "csdata/models/intro_a/hero/hero_001a.bfnanm", std::nullopt},
        {"hero", "csdata/models/intro_a/hero/villain_0012.bfnanm", std::nullopt},
        {"hero", "csdata/models/intro_a/hero_0012/run.bfnanm", std::nullopt},  // only the last component counts
        {"hero", "csdata/models/intro_a/hero/hero-0012.bfnanm", std::nullopt},
        {"hero", "", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.start) {
            EXPECT_EQ(vorel::assets::cutsceneClipStart(c.actor, c.path), *c.start) << c.path;
        } else {
            // The error repeats the whole path, not just the file name, so the faulty entry can be
            // found in the archive.
            EXPECT_EQ(errorText([&] { vorel::assets::cutsceneClipStart(c.actor, c.path); }),
                      std::string("cutscene clip name without start frame: ") + c.path);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Loading a cutscene from an archive

TEST(CutsceneLoad, ResolvesCastCameraAndSound) {
    const CutsceneContent content = load(introA(), "Intro_A");

    // Two actors are stored but one cast is expected: the camera actor supplies content.camera and
    // does not appear among the casts.
    ASSERT_EQ(content.casts.size(), 1u);
    const CutsceneCast& hero = content.casts[0];
    EXPECT_EQ(hero.model, "csdata/models/intro_a/hero/hero.bfnmdl");
    ASSERT_EQ(hero.joints.size(), 2u);
    EXPECT_EQ(hero.joints[0].name, "hip");
    EXPECT_EQ(hero.joints[1].name, "knee");
    EXPECT_EQ(hero.joints[1].parent, 0);
    EXPECT_EQ(hero.joints[1].bindModel[13], 0.5f);
    ASSERT_EQ(hero.clips.size(), 2u);
    EXPECT_EQ(hero.clips[0].start, 0u);
    EXPECT_EQ(hero.clips[0].animation.frames, 30u);
    // The marker ties each start frame to its own file; frame counts and starts alone would not
    // show whether the animation's tracks were read.
    EXPECT_EQ(marker(hero.clips[0].animation), 1.0f);
    EXPECT_EQ(hero.clips[1].start, 120u);
    EXPECT_EQ(hero.clips[1].animation.frames, 45u);
    EXPECT_EQ(marker(hero.clips[1].animation), 2.0f);
    EXPECT_EQ(hero.nodeNames, (std::vector<std::string>{"Root", "Door"}));
    EXPECT_EQ(hero.nodeMeshes, (std::vector<std::int32_t>{-1, 0}));

    EXPECT_EQ(content.camera.frames, 200u);
    // A normalised time of 0.5 falls in the middle of tracks that are constant, so the position is
    // exact and needs no tolerance.
    const CutsceneCamera camera = vorel::assets::cutsceneCamera(content.camera, 0.5f);
    EXPECT_EQ(camera.position, (std::array<float, 3>{7, 2, 3}));
    EXPECT_EQ(content.audio, "music/csaudio/intro_a.bwav");
}

TEST(CutsceneLoad, ArchivePathsFollowTheLowerCasedFolder) {
    // A name with a folder part keeps it in the cutscene folder; the sound is named after the
    // folder's last component.
    CutsceneValues cs = introA();
    // Stored under one mix of upper and lower case and loaded with another, so both sides must
    // reach the same lower-cased path.
    cs.name = "Story/Intro_A";
    const CutsceneContent content = load(cs, "STORY/intro_a");
    ASSERT_EQ(content.casts.size(), 1u);
    EXPECT_EQ(content.casts[0].model, "csdata/models/story/intro_a/hero/hero.bfnmdl");
    EXPECT_EQ(content.audio, "music/csaudio/intro_a.bwav");
}

TEST(CutsceneLoad, ToleratesMissingOptionalFiles) {
    struct Case {
        const char* what;
        // Changes the values before they are written, while check looks at what was loaded. Both
        // return void, as the ASSERT macros inside the check lambdas require.
        std::function<void(CutsceneValues&)> edit;
        std::function<void(const CutsceneContent&)> check;
    };
    const std::vector<Case> cases = {
        {"no sound", [](CutsceneValues& cs) { cs.sound.reset(); },
         [](const CutsceneContent& c) { EXPECT_EQ(c.audio, ""); }},
        {"skeleton listed but not stored", [](CutsceneValues& cs) { cs.actors[0].skeletonStored = false; },
         [](const CutsceneContent& c) {
             ASSERT_EQ(c.casts.size(), 1u);
             // A skeleton that the manifest lists but the archive lacks is treated like one never
             // listed: the cast stays, without joints. A missing model, by contrast, fails the
             // load.
             EXPECT_TRUE(c.casts[0].joints.empty());
             EXPECT_EQ(c.casts[0].clips.size(), 2u);
         }},
        {"no skeleton line", [](CutsceneValues& cs) { cs.actors[0].skeletonLine.clear(); },
         [](const CutsceneContent& c) {
             ASSERT_EQ(c.casts.size(), 1u);
             EXPECT_TRUE(c.casts[0].joints.empty());
         }},
        {"a clip not stored is left out, even with a bad name",
         [](CutsceneValues& cs) {
             // The false in the added clip means listed in the manifest but not stored. The name
             // hero_12 would be an error for a stored clip, so presence has to be tested before
             // the start frame is read from the name. Only the clip starting at 120 remains.
             cs.actors[0].clips[0].stored = false;
             cs.actors[0].clips.push_back({"Hero/hero_12.fnanm", clipAnimation(5, 9.0f), false});
         },
         [](const CutsceneContent& c) {
             ASSERT_EQ(c.casts.size(), 1u);
             ASSERT_EQ(c.casts[0].clips.size(), 1u);
             EXPECT_EQ(c.casts[0].clips[0].start, 120u);
         }},
        {"an actor with a model but no clips gives no cast",
         [](CutsceneValues& cs) {
             CutsceneActorValues prop;
             prop.modelLine = "Prop/Prop.fnmdl";
             prop.model = nodeModel({"p"}, {0});
             // Placed in front of Hero, so a cast wrongly made for the prop would take index 0 and
             // be noticed.
             cs.actors.insert(cs.actors.begin(), prop);
         },
         [](const CutsceneContent& c) {
             ASSERT_EQ(c.casts.size(), 1u);
             EXPECT_EQ(c.casts[0].model, "csdata/models/intro_a/hero/hero.bfnmdl");
         }},
        {"an actor whose clips are all missing still gives a cast",
         [](CutsceneValues& cs) {
             // Whether an actor becomes a cast depends on the clips the manifest lists, not on
             // those found. Hero keeps model and skeleton and merely has nothing to play.
             for (CutsceneClipValues& clip : cs.actors[0].clips) clip.stored = false;
         },
         [](const CutsceneContent& c) {
             ASSERT_EQ(c.casts.size(), 1u);
             EXPECT_TRUE(c.casts[0].clips.empty());
             EXPECT_EQ(c.casts[0].joints.size(), 2u);
         }},
        {"a later camera actor replaces an earlier one; only its first clip counts",
         [](CutsceneValues& cs) {
             CutsceneActorValues second;
             second.clips.push_back({"cam2/cam2.fnanm", cameraAnimation(50, -4.0f)});
             // Left out of the archive on purpose. A missing first camera clip is an error, so
             // this load succeeds only if the second one is never fetched.
             second.clips.push_back({"cam2/cam2_b.fnanm", cameraAnimation(60, 99.0f), false});
             cs.actors.push_back(second);
         },
         [](const CutsceneContent& c) {
             EXPECT_EQ(c.camera.frames, 50u);
             EXPECT_EQ(marker(c.camera), -4.0f);
         }},
        {"casts follow the actors' first manifest lines",
         [](CutsceneValues& cs) {
             CutsceneActorValues other;
             other.modelLine = "Other/Other.fnmdl";
             other.model = nodeModel({"o"}, {0});
             other.clips.push_back({"Other/other_0005.fnanm", clipAnimation(3, 5.0f)});
             cs.actors.push_back(other);
             // The other actor's clip comes first in the manifest, its model last.
             cs.manifest = manifestFile(std::vector<std::string>{
                 "Other/other_0005.fnanm", "Hero/Hero.fnmdl", "Hero/Hero.fnskl", "Hero/hero_0000.fnanm",
                 "cam/cam.fnanm", "readme.txt", "Other/Other.fnmdl"});
         },
         [](const CutsceneContent& c) {
             ASSERT_EQ(c.casts.size(), 2u);
             EXPECT_EQ(c.casts[0].model, "csdata/models/intro_a/other/other.bfnmdl");
             ASSERT_EQ(c.casts[0].clips.size(), 1u);
             EXPECT_EQ(c.casts[0].clips[0].start, 5u);
             EXPECT_EQ(c.casts[1].model, "csdata/models/intro_a/hero/hero.bfnmdl");
             EXPECT_EQ(c.casts[1].clips.size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        // Adds the case's name to failures raised inside the check lambda, which does not know
        // which case it belongs to.
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that an edit can't leak into the next one.
        CutsceneValues cs = introA();
        c.edit(cs);
        c.check(load(cs, "Intro_A"));
    }
}

TEST(CutsceneLoad, FailsWithTheFaultAndNoContent) {
    const std::string f = "csdata/models/intro_a";
    Bytes brokenClip = animationFile(clipAnimation(4, 1.0f));
    brokenClip.pop_back();  // the last block no longer ends the file
    // The expected text is taken from the parser itself, so the case checks that the loader passes
    // the reader's error on and does not depend on its wording. The assertion below guards the
    // premise that the shortened file fails at all.
    const std::string brokenClipError = errorText([&] { vorel::assets::parseAnimation(brokenClip); });
    ASSERT_NE(brokenClipError, "");

    struct Case {
        const char* what;
        std::function<void(CutsceneValues&)> edit;
        std::string name;
        std::string error;
        // The two members with defaults come last, so cases that need neither can leave them out
        // of their braces.
        std::string entry = "";  // the entry whose reader gives the error, named in front of it
        std::optional<std::pair<std::string, Bytes>> rawFile = std::nullopt;  // stored as it stands
    };
    // Two kinds of message are kept apart. A fault inside a stored entry gets that entry and the
    // archive named in front; a missing entry, a bad clip name or a missing camera is reported as
    // it stands. For a missing camera the name appears exactly as the caller passed it, while
    // archive paths are lower-cased.
    const std::vector<Case> cases = {
        {"no manifest for the name", [](CutsceneValues&) {}, "Intro_B", "not in archive: csdata/models/intro_b/manifest.bstxt"},
        {"a stored clip without a start frame",
         [](CutsceneValues& cs) { cs.actors[0].clips.push_back({"Hero/hero_12.fnanm", clipAnimation(5, 9.0f)}); }, "Intro_A",
         "cutscene clip name without start frame: " + f + "/hero/hero_12.bfnanm"},
        {"a stored clip with a letter after the digits",
         [](CutsceneValues& cs) { cs.actors[0].clips.push_back({"Hero/hero_0012x.fnanm", clipAnimation(5, 9.0f)}); },
         "Intro_A", "cutscene clip name without start frame: " + f + "/hero/hero_0012x.bfnanm"},
        {"no camera actor", [](CutsceneValues& cs) { cs.actors.pop_back(); }, "Intro_A",
         "cutscene has no camera animation: Intro_A"},
        {"the name is reported as passed", [](CutsceneValues& cs) { cs.actors.pop_back(); }, "INTRO_a",
         "cutscene has no camera animation: INTRO_a"},
        {"a camera animation without sub-animations",
         [](CutsceneValues& cs) {
             Animation plain;
             plain.frames = 10;
             // The track goes into the top-level list instead of a sub-animation. Camera data is
             // read from sub-animations only, so this clip does not count as a camera even though
             // it has a position track.
             plain.tracks.push_back(lineTrack(kCamPosition, 1, 1));
             cs.actors[1].clips[0].animation = plain;
         },
         "Intro_A", "cutscene has no camera animation: Intro_A"},
        {"the camera's animation not stored", [](CutsceneValues& cs) { cs.actors[1].clips[0].stored = false; }, "Intro_A",
         "not in archive: " + f + "/cam/cam.bfnanm"},
        {"a model not stored", [](CutsceneValues& cs) { cs.actors[0].modelStored = false; }, "Intro_A",
         "not in archive: " + f + "/hero/hero.bfnmdl"},
        {"a manifest with two text blocks",
         [](CutsceneValues& cs) {
             // The second block holds no bytes but still counts as a block that nobody consumed,
             // so the manifest is refused.
             cs.manifest = PooledWriter().block(Pool::Extra, textBytes("cam/cam.fnanm")).block(Pool::Extra, Bytes{}).finish();
         },
         "Intro_A", "unconsumed manifest blocks", f + "/manifest.bstxt"},
        {"a broken clip file", [](CutsceneValues& cs) { cs.actors[0].clips[0].stored = false; }, "Intro_A", brokenClipError,
         f + "/hero/hero_0000.bfnanm", std::pair{f + "/hero/hero_0000.bfnanm", brokenClip}},
        {"a broken model file", [](CutsceneValues& cs) { cs.actors[0].modelStored = false; }, "Intro_A",
         "truncated resource header", f + "/hero/hero.bfnmdl", std::pair{f + "/hero/hero.bfnmdl", Bytes{0, 1}}},
    };
    for (const Case& c : cases) {
        CutsceneValues cs = introA();
        c.edit(cs);
        ArchiveWriter writer;
        addCutscene(writer, cs);
        // The cases with a raw file also mark the regular one as not stored, so the broken bytes
        // are the only entry under that path.
        if (c.rawFile) writer.add(c.rawFile->first, c.rawFile->second);
        FixtureArchive fixture(writer);
        // Needs the fixture to exist already, because the prefix contains the path of the archive
        // it created.
        const std::string expected = c.entry.empty() ? c.error : entryError(c.entry, fixture.path(), c.error);
        EXPECT_EQ(errorText([&] { vorel::assets::loadCutscene(fixture.archive(), c.name); }), expected) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// Which clip plays

CutsceneCast castWithClips(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& startsAndFrames) {
    CutsceneCast cast;
    float tag = 0;
    // Markers count up from 1 in list order, so the clips differ in content even when start and
    // length are the same.
    for (const auto& [start, frames] : startsAndFrames) cast.clips.push_back(CutsceneClip{start, clipAnimation(frames, ++tag)});
    return cast;
}

TEST(CutsceneClips, TheLatestStartedClipPlaysAtItsLocalFrame) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> clips;  // start, frames
        double t;
        std::optional<std::size_t> clip;
        double frame;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The clip with the greatest start not after t is chosen, and t minus start is then held to 0
    // up to frames - 1. At t = 99.5 the first clip, 60 frames long, has run out and stays at 59;
    // at 500 the second gives 400, held to 19. With equal starts the later entry wins even if it
    // is shorter: 30 becomes 7 in the clip of 8 frames. NaN is not at or after any start, so
    // nothing plays.
    const std::vector<Case> cases = {
        {"just before the second clip", {{0, 60}, {100, 20}}, 99.5, 0, 59},
        {"inside the first clip", {{0, 60}, {100, 20}}, 12.25, 0, 12.25},
        {"at the second clip's start", {{0, 60}, {100, 20}}, 100, 1, 0},
        {"inside the second clip", {{0, 60}, {100, 20}}, 107.5, 1, 7.5},
        {"past the end holds the last frame", {{0, 60}, {100, 20}}, 500, 1, 19},
        {"before any clip", {{0, 60}, {100, 20}}, -1, std::nullopt, 0},
        {"before a late first clip", {{10, 5}}, 9.99, std::nullopt, 0},
        {"list order does not matter", {{100, 20}, {0, 60}}, 50, 1, 50},
        {"equal starts: the later clip wins", {{0, 60}, {0, 8}}, 30, 1, 7},
        {"a clip of no frames stays at frame 0", {{0, 0}}, 3, 0, 0},
        {"no clips", {}, 3, std::nullopt, 0},
        {"a NaN frame plays nothing", {{0, 60}}, nan, std::nullopt, 0},
        {"an infinite frame holds the last frame", {{0, 60}}, inf, 0, 59},
    };
    for (const Case& c : cases) {
        const CutsceneCast cast = castWithClips(c.clips);
        const std::optional<CutsceneClipFrame> got = vorel::assets::cutsceneClipAt(cast, c.t);
        ASSERT_EQ(got.has_value(), c.clip.has_value()) << c.what;
        // Reached without a result only when none was expected, since the assertion above has
        // already compared the two; there is nothing further to check.
        if (!got) continue;
        // Compares addresses, so the result must point into the cast itself and not to a copy. The
        // cast therefore has to outlive the frame returned for it.
        EXPECT_EQ(got->animation, &cast.clips[*c.clip].animation) << c.what;
        EXPECT_EQ(got->frame, c.frame) << c.what;
    }
}

TEST(CutsceneClips, TheRestingClipIsTheEarliestAtFrameZero) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> clips;
        std::optional<std::size_t> clip;
    };
    // Equal starts are settled the opposite way from cutsceneClipAt: the first entry wins here,
    // the later one there. With starts 100, 40, 40 the answer is index 1.
    const std::vector<Case> cases = {
        {"two clips at 0: the first", {{0, 60}, {0, 8}}, 0},
        {"the smallest start wherever it is", {{100, 5}, {40, 5}, {70, 5}}, 1},
        {"equal smallest starts: the first of them", {{100, 5}, {40, 5}, {40, 6}}, 1},
        {"no clips", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const CutsceneCast cast = castWithClips(c.clips);
        const std::optional<CutsceneClipFrame> got = vorel::assets::cutsceneRestingClip(cast);
        ASSERT_EQ(got.has_value(), c.clip.has_value()) << c.what;
        if (!got) continue;
        EXPECT_EQ(got->animation, &cast.clips[*c.clip].animation) << c.what;
        EXPECT_EQ(got->frame, 0.0) << c.what;
    }
}

TEST(CutsceneClips, NormalisedTimeDividesByTheLastFrame) {
    struct Case {
        std::uint32_t frames;
        double frame;
        double expected;
    };
    // The divisor is frames - 1 but at least 1, so animations of no frames or one do not divide by
    // zero. The result is capped at 1 and has no lower cap: with 11 frames, 15 gives 1.5 and
    // becomes 1, while -2 gives -0.2 and stays.
    const std::vector<Case> cases = {
        {0, 0.5, 0.5},  {1, 0.5, 0.5}, {2, 0.75, 0.75}, {2, 3, 1.0},   {11, 15, 1.0},
        {11, 5, 0.5},   {11, 10, 1.0}, {11, -2, -0.2},  {3, 1, 0.5},
    };
    for (const Case& c : cases) {
        Animation a;
        a.frames = c.frames;
        // Allows a few units in the last place, since a quotient such as -2 / 10 has no exact
        // binary form.
        EXPECT_DOUBLE_EQ(vorel::assets::cutsceneNormalised(a, c.frame), c.expected) << c.frames << " frames at " << c.frame;
    }
}

// ---------------------------------------------------------------------------------------
// Camera and actor placement from tracks

TEST(CutsceneTracks, CameraFieldsComeFromTheirTracks) {
    // Without any track each field keeps its default. The same object serves below as the
    // reference for fields that must not move.
    const CutsceneCamera defaults = vorel::assets::cutsceneCamera(curveAnimation(10, {}), 0.5f);
    EXPECT_EQ(defaults.position, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(defaults.rotation, (std::array<float, 3>{0, 0, 0}));
    EXPECT_FLOAT_EQ(defaults.focalLength, 35);
    EXPECT_FLOAT_EQ(defaults.horizontalAperture, 1.41732f);
    EXPECT_FLOAT_EQ(defaults.verticalAperture, 0.945f);
    EXPECT_FLOAT_EQ(defaults.extra1, 0);
    EXPECT_FLOAT_EQ(defaults.extra2, 8);
    EXPECT_FLOAT_EQ(defaults.extra3, 0.035f);

    // Pairs a track id with a reader for the field it should drive, so the loop below can test
    // each id against all the fields.
    struct Field {
        std::uint32_t id;
        std::function<float(const CutsceneCamera&)> get;
    };
    const std::vector<Field> fields = {
        {kCamPosition, [](const CutsceneCamera& c) { return c.position[0]; }},
        {kCamPosition + 1, [](const CutsceneCamera& c) { return c.position[1]; }},
        {kCamPosition + 2, [](const CutsceneCamera& c) { return c.position[2]; }},
        {kCamRotation, [](const CutsceneCamera& c) { return c.rotation[0]; }},
        {kCamRotation + 1, [](const CutsceneCamera& c) { return c.rotation[1]; }},
        {kCamRotation + 2, [](const CutsceneCamera& c) { return c.rotation[2]; }},
        {kCamFocal, [](const CutsceneCamera& c) { return c.focalLength; }},
        {kCamHorizontal, [](const CutsceneCamera& c) { return c.horizontalAperture; }},
        {kCamVertical, [](const CutsceneCamera& c) { return c.verticalAperture; }},
        {kCamExtra1, [](const CutsceneCamera& c) { return c.extra1; }},
        {kCamExtra2, [](const CutsceneCamera& c) { return c.extra2; }},
        {kCamExtra3, [](const CutsceneCamera& c) { return c.extra3; }},
    };
    // Each field follows its own track (a line from 10 to 30 read at t = 0.25 gives 15) and
    // no other field moves.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const CutsceneCamera camera = vorel::assets::cutsceneCamera(curveAnimation(10, {lineTrack(fields[i].id, 10, 30)}), 0.25f);
        for (std::size_t j = 0; j < fields.size(); ++j) {
            // None of the defaults is 15, so a track wired to the wrong field shows up twice: the
            // intended field stays at its default and another one reads 15.
            const float want = i == j ? 15.0f : fields[j].get(defaults);
            EXPECT_NEAR(fields[j].get(camera), want, 1e-5) << "track " << std::hex << fields[i].id << " field " << std::dec << j;
        }
    }

    // Later tracks of one id win, across sub-animations too; unknown ids and top-level
    // tracks are ignored.
    Animation layered = curveAnimation(10, {lineTrack(kCamFocal, 50, 50), lineTrack(0x12345678, 1, 1)});
    // The focal length is 50 in the first sub-animation and 24 in this one; 24 must win, so
    // sub-animations are applied in order and a later one overwrites.
    layered.subTracks.push_back({lineTrack(kCamFocal, 24, 24)});
    layered.tracks.push_back(lineTrack(kCamPosition, 5, 5));
    const CutsceneCamera camera = vorel::assets::cutsceneCamera(layered, 0.5f);
    EXPECT_FLOAT_EQ(camera.focalLength, 24);
    EXPECT_EQ(camera.position, (std::array<float, 3>{0, 0, 0}));
}

TEST(CutsceneTracks, ActorPoseNegatesMirroredFields) {
    // An actor without tracks stands at the origin with scale 1, not 0, so its matrix is the
    // identity and the model stays visible.
    const ActorPose none = vorel::assets::actorPose(curveAnimation(10, {}), 0.3f);
    EXPECT_EQ(none.position, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(none.heading, 0.0f);
    EXPECT_EQ(none.scale, (std::array<float, 3>{1, 1, 1}));
    expectMatrixNear(vorel::assets::actorMatrix(none), identityD(), 0, "no tracks");

    // The values differ from one another so that swapped components would show. Only the y scale
    // moves, from 0 to 6, and is 3 at half time; the camera track with value 9 must be ignored.
    const Animation clip = curveAnimation(10, {lineTrack(kActorPosition, 4, 4), lineTrack(kActorPosition + 1, 5, 5),
                                               lineTrack(kActorPosition + 2, 6, 6), lineTrack(kActorHeading, 0.5f, 0.5f),
                                               lineTrack(kActorScale, 2, 2), lineTrack(kActorScale + 1, 0, 6),
                                               lineTrack(kActorScale + 2, 4, 4), lineTrack(kCamPosition, 9, 9)});
    const ActorPose pose = vorel::assets::actorPose(clip, 0.5f);
    // Only x and the heading change sign; y, z and the scales come through as the tracks give
    // them.
    EXPECT_EQ(pose.position, (std::array<float, 3>{-4, 5, 6}));
    EXPECT_EQ(pose.heading, -0.5f);
    EXPECT_FLOAT_EQ(pose.scale[0], 2);
    EXPECT_NEAR(pose.scale[1], 3, 1e-5);
    EXPECT_FLOAT_EQ(pose.scale[2], 4);
}

TEST(CutsceneTracks, MatricesMatchTheirRotationProducts) {
    // actorMatrix = T(position) . Ry(heading) . S(scale).
    for (const ActorPose& pose : {ActorPose{{1, 2, 3}, 0.7f, {2, 3, 4}}, ActorPose{{-5, 0, 8}, -2.5f, {1, -1, 0.5f}}}) {
        // The rightmost factor acts first, so scaling follows the actor's own axes and neither
        // scale nor heading affects the position. The second pose adds a negative scale and a
        // negative heading.
        const DMatrix want = product(translation(pose.position[0], pose.position[1], pose.position[2]),
                                     product(rotY(pose.heading), scaling(pose.scale[0], pose.scale[1], pose.scale[2])));
        expectMatrixNear(vorel::assets::actorMatrix(pose), want, 1e-5, "actor");
    }

    CutsceneCamera still;
    still.position = {1, 2, 3};
    DMatrix want = identityD();
    // Even with zero angles the camera makes a half turn about y, which flips the x and z axes,
    // and its position x of 1 becomes -1. The tolerance of 0 demands exact entries; a sine taken
    // from a rounded pi would leave a small remainder instead of 0.
    want[0] = -1, want[10] = -1, want[12] = -1, want[13] = 2, want[14] = 3;
    expectMatrixNear(vorel::assets::cameraMatrix(still), want, 0, "camera without rotation");

    // The rotation part is Rz(-z) . Ry(-y) . Rx(x) . Ry(pi); the translation mirrors x.
    for (const std::array<float, 3> angles : {std::array<float, 3>{0.3f, 0, 0}, std::array<float, 3>{0, 0.4f, 0},
                                             std::array<float, 3>{0, 0, -1.1f}, std::array<float, 3>{0.5f, -1.2f, 2.0f}}) {
        // The first three angle sets turn one axis each and so test its sign alone; the last turns
        // all three, where a wrong order of the factors would show.
        CutsceneCamera camera;
        camera.rotation = angles;
        camera.position = {4, -5, 6};
        DMatrix rotation =
            product(rotZ(-angles[2]), product(rotY(-angles[1]), product(rotX(angles[0]), rotY(3.14159265358979))));
        // Written over the last column after the product, so the camera position is not rotated:
        // (4, -5, 6) becomes (-4, -5, 6) for all the angle sets.
        rotation[12] = -4, rotation[13] = -5, rotation[14] = 6;
        expectMatrixNear(vorel::assets::cameraMatrix(camera), rotation, 1e-5, "camera");
    }
}

// ---------------------------------------------------------------------------------------
// Animated objects and model nodes

// An animation of `frames` frames with one object per name; object o's x translation at
// frame f is (o + 1) x f, its y 0.5.
Animation objectAnimation(std::uint32_t frames, const std::vector<std::string>& names) {
    Animation a;
    a.frames = frames;
    for (std::size_t o = 0; o < names.size(); ++o) {
        // Holds at least one frame of data, so an animation that claims 0 frames still has a frame
        // 0 to pose.
        std::vector<JointChannels> perFrame(std::max<std::uint32_t>(frames, 1));
        for (std::uint32_t f = 0; f < perFrame.size(); ++f) {
            // Each object moves at its own speed, so x identifies both object and frame: object 1
            // at frame 3 gives 2 x 3 = 6.
            perFrame[f].translation = {static_cast<float>((o + 1) * f), 0.5f, 0};
            perFrame[f].mask = 0x600;  // translation x and y
        }
        // Name and block are appended together, which keeps index o valid in both lists; node
        // matching finds an object by name and then uses its index.
        a.objectNames.push_back(names[o]);
        a.objectBlocks.emplace_back(packedBlock(perFrame), Bytes{});
    }
    return a;
}

TEST(CutsceneObjects, ObjectMatricesClampAndBlendFrames) {
    const Animation a = objectAnimation(10, {"lid", "door"});
    struct Case {
        std::uint64_t object;
        double frame;
        double x;  // expected translation x
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Frames are held to the range 0 to 9 and a fraction blends the two neighbours. Object 1 at
    // 3.5 lies midway between 6 and 8, giving 7, and at 12.5 it stays at frame 9 with x = 18. NaN
    // falls back to frame 0.
    const std::vector<Case> cases = {
        {0, 3, 3},   {0, 3.5, 3.5}, {0, 3.25, 3.25}, {0, 12.5, 9}, {0, 9, 9}, {0, 8.75, 8.75},
        {0, -2, 0},  {1, 3.5, 7},   {1, 12.5, 18},   {0, nan, 0},
    };
    for (const Case& c : cases) {
        expectMatrixNear(vorel::assets::cutsceneObjectMatrix(a, c.object, c.frame), translation(c.x, 0.5, 0), 1e-4,
                         "object " + std::to_string(c.object) + " at " + std::to_string(c.frame));
    }

    // Animations of one frame or none pose frame 0 at any time.
    for (const std::uint32_t frames : {0u, 1u}) {
        const Animation single = objectAnimation(frames, {"lid"});
        expectMatrixNear(vorel::assets::cutsceneObjectMatrix(single, 0, 4.5), translation(0, 0.5, 0), 1e-5, "single frame");
    }

    // The animation has objects 0 and 1, so 2 is the first bad index. The frame is clamped but the
    // object index is not; an animation without objects rejects even index 0.
    EXPECT_THROW(vorel::assets::cutsceneObjectMatrix(a, 2, 0), std::out_of_range);
    EXPECT_THROW(vorel::assets::cutsceneObjectMatrix(Animation{}, 0, 0), std::out_of_range);
}

TEST(CutsceneObjects, NodesFollowTheirNamedObjectsUnderTheRoot) {
    // Two names differ only in case but move at different speeds. At frame 2 "door" is at x = 4
    // and "DOOR" at 6, so the result shows which one the node picked.
    Animation a = objectAnimation(10, {"lid", "door", "DOOR"});
    CutsceneCast cast;
    // The result has one matrix per name in this order. Frame and hinge match no object, while
    // Door and LID differ from their objects in letter case.
    cast.nodeNames = {"Frame", "Door", "LID", "hinge"};
    const Matrix root = translationF(100, 0, 0);
    const DMatrix rootD = translation(100, 0, 0);
    // The rotated root as floats, and the same floats widened for the oracle.
    Matrix spinRoot{};
    DMatrix spin{};
    for (int i = 0; i < 16; ++i) {
        // The root handed to the library has been rounded to float. Widening those same floats for
        // the expected matrix lets nodes without an object be compared with a tolerance of 0.
        spinRoot[i] = static_cast<float>(rotY(0.5)[i]);
        spin[i] = spinRoot[i];
    }

    struct Case {
        const char* what;
        Matrix root;
        DMatrix rootD;
        double frame;
    };
    for (const Case& c : {Case{"translated root", root, rootD, 2}, Case{"rotated root", spinRoot, spin, 2.5}}) {
        // The clip frame only points to the animation, so the animation must stay alive for the
        // call.
        const std::vector<Matrix> got = vorel::assets::cutsceneNodeMatrices(cast, CutsceneClipFrame{&a, c.frame}, c.root);
        ASSERT_EQ(got.size(), 4u) << c.what;
        expectMatrixNear(got[0], c.rootD, 0, std::string(c.what) + ": node without an object");
        // The first object whose name matches ignoring case: "door" (x = 2f), not "DOOR".
        expectMatrixNear(got[1], product(c.rootD, translation(2 * c.frame, 0.5, 0)), 1e-4, std::string(c.what) + ": door");
        // The root is the left factor, so an object's movement is made in the cast's own space and
        // then turned and shifted by the root. The rotated root shows this: with the factors
        // swapped, the offset would not be turned.
        expectMatrixNear(got[2], product(c.rootD, translation(c.frame, 0.5, 0)), 1e-4, std::string(c.what) + ": lid");
        expectMatrixNear(got[3], c.rootD, 0, std::string(c.what) + ": hinge");
    }

    // Without animated objects, or without an animation, every node gets the root.
    const Animation none = curveAnimation(10, {});
    // The second frame is default-made and stands for a cast with no clip to play, so the call
    // must cope without an animation to read from.
    for (const CutsceneClipFrame& frame : {CutsceneClipFrame{&none, 1}, CutsceneClipFrame{}}) {
        const std::vector<Matrix> got = vorel::assets::cutsceneNodeMatrices(cast, frame, root);
        ASSERT_EQ(got.size(), 4u);
        // Compared for exact equality, since the root should be handed on as it is and not
        // multiplied by anything.
        for (const Matrix& m : got) EXPECT_EQ(m, root);
    }
    // The size follows the cast's nodes, not the animation's objects: three objects and no nodes
    // give an empty list.
    EXPECT_TRUE(vorel::assets::cutsceneNodeMatrices(CutsceneCast{}, CutsceneClipFrame{&a, 0}, root).empty());
}

}  // namespace
