// Scan mode: zones and objects from a level, the phase timeline, the camera, the screen
// records and the lock-on and scan machine.
#include "runtime/interactions/scanner.hpp"

#include "assets/model.hpp"
#include "assets/path_name_hash.hpp"
#include "runtime/player/follow_camera.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <memory>
#include <optional>

namespace {

using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
using vorel::runtime::Scanner;
using vorel::runtime::ScannerEvent;
using vorel::runtime::ScannerInput;
using vorel::runtime::ScannerPhase;
using vorel::runtime::ScannerZone;
using vorel::runtime::SoundRequest;
namespace ts = vorel::testsupport;

// Drives the scanner at three depths and checks its public fields and the events it hands back.
// The load tests build a level and an archive and read the resulting zones, targets and report
// lines. The phase and camera tests call update step by step, with input that stays as set until a
// test changes it. The record and target tests skip the timeline: they set the camera or the
// screen records by hand and call updateRecords or updateTarget directly. State carries over from
// call to call, so the number of updates is itself part of what is tested.
constexpr float kDegree = 0.017453294f;

// Builds a parameter that points at another object by the hash of its name, not by text. The
// loader therefore has to find the name by comparing hashes with the objects of the level, which
// is why the load tests also place the object referred to.
LevelParam reference(const std::string& name, const std::string& target) {
    ts::Bytes block(8, 0);
    const std::uint32_t hash = vorel::assets::nameHash(target);
    // The hash goes into the second half of the 8-byte block, lowest byte first; the first four
    // bytes stay 0.
    for (int i = 0; i < 4; ++i) block[4 + i] = static_cast<std::uint8_t>(hash >> (8 * i));
    return ts::levelParam(name, vorel::assets::kParamReference, 0, 2, {block});
}

// Each object is placed with an orientation of 90 in the middle component, which is where the
// rotation expected of a loaded zone comes from. Without a mesh name no meshname parameter is
// written at all, which differs from naming a model that is absent.
LevelObject placed(const std::string& className, const std::string& name, std::array<float, 3> at,
                   std::vector<LevelParam> extra = {}, const std::string& mesh = "") {
    LevelObject o;
    o.className = className;
    o.name = name;
    o.params = {ts::levelVec3Param("initialposition", at), ts::levelVec3Param("initialorientation", {0, 90, 0})};
    if (!mesh.empty()) o.params.push_back(ts::levelTextParam("meshname", mesh));
    for (LevelParam& p : extra) o.params.push_back(std::move(p));
    return o;
}

// Holds what a load needs: the classes by name, the level, and an archive built from the given
// files. Classes and level may be filled in after construction, because they are read only when
// load is called.
struct Fixture {
    std::map<std::string, Level> classes;
    Level level;
    // Declared before the archive so that it is destroyed after it; the archive is opened on a
    // file of this folder.
    std::unique_ptr<ts::ArchiveFolder> folder;
    std::unique_ptr<vorel::assets::VaskArchive> archive;

    explicit Fixture(const std::vector<std::pair<std::string, ts::Bytes>>& files = {}) {
        folder = std::make_unique<ts::ArchiveFolder>(files);
        archive = std::make_unique<vorel::assets::VaskArchive>(folder->qar);
        archive->loadNames(folder->names);
    }
    std::vector<std::string> lines;  // what the last load reported
    // Returns a new scanner by value and overwrites the lines of the previous load, so check the
    // lines before loading again.
    Scanner load() {
        Scanner s;
        lines = s.load(*archive, level, vorel::testsupport::classLookupOf(classes));
        return s;
    }
};

// A one-mesh crate whose box centre lies 2 above its origin.
vorel::assets::Model crateModel() {
    vorel::assets::Model model;
    vorel::assets::ModelMesh mesh;
    // The offset lies along y only, so a crate placed at {4, 0, 4} is expected at {4, 2, 4}
    // whatever its turn about the vertical axis.
    mesh.offset = {0, 2, 0};
    mesh.extent = {1, 2, 1};
    model.meshes = {mesh};
    model.nodeNames = {"body"};
    model.nodeMeshes = {0};
    return model;
}

// The object type 201 goes into the extra list and the mode into the ordinary one. That split
// matters: with 201 in the ordinary list a class is not taken as a zone.
Level zoneClass(std::int32_t mode, std::vector<LevelParam> more = {}) {
    Level c;
    c.extraParams = {ts::levelIntParam("ObjectType", 201)};
    c.params = {ts::levelIntParam("ScannerMode", mode)};
    for (LevelParam& p : more) c.params.push_back(std::move(p));
    return c;
}

TEST(ScannerLoad, ZonesAndScannablesFromTheLevel) {
    Fixture f({{"models/crate/crate.bfnmdl", ts::modelFile(crateModel())}});

    Level zone = zoneClass(1, {ts::levelIntParam("CameraYOffset", 2), reference("EnterScanTriggerObject", "Door"),
                               reference("ZoomedInTriggerObject", "nobody"),
                               reference("CompleteExitTriggerObject", "door")});
    // Two of the three bounds carry the wanted name in different letter case, and the offsets
    // differ, so the checks show which one was taken. The 9s would show up if the bound with the
    // other name were used.
    zone.bounds = {ts::levelBound("usebound", {1, 0, 0}, {2, 2, 2}), ts::levelBound("other", {9, 9, 9}, {9, 9, 9}),
                   ts::levelBound("UseBound", {0, 1, 0}, {3, 4, 5})};
    f.classes["zone"] = zone;
    Level floatZone = zoneClass(1, {ts::levelFloatParam("CameraYOffset", 0.25f)});
    f.classes["floatzone"] = floatZone;
    f.classes["zone0"] = zoneClass(0, {ts::levelIntParam("ShowOnAudioScan", 1)});
    f.classes["zone2"] = zoneClass(2, {ts::levelIntParam("ShowOnAudioScan", 1)});
    Level firstList;  // 201 only in the first list: a scannable candidate
    firstList.params = {ts::levelIntParam("ObjectType", 201), ts::levelIntParam("ShowOnAudioScan", 1),
                        ts::levelIntParam("InfoIcon", 7), reference("TriggerScanned", "DOOR")};
    f.classes["first"] = firstList;
    Level prop;
    prop.params = {ts::levelIntParam("ShowOnAudioScan", 1)};
    f.classes["prop"] = prop;
    Level hidden;
    hidden.params = {ts::levelIntParam("ShowOnAudioScan", 0)};
    f.classes["hidden"] = hidden;

    f.level.objects = {placed("zone", "Zone_A", {10, 0, 5}),
                       placed("floatzone", "Zone_B", {0, 0, 0}),
                       placed("zone0", "Zone_Off", {0, 0, 0}),
                       placed("zone2", "Zone_Two", {0, 0, 0}),
                       placed("first", "Clue", {1, 1, 1}),
                       placed("prop", "Crate", {4, 0, 4}, {}, "crate"),
                       placed("prop", "Ghost", {4, 0, 4}, {}, "missing"),
                       placed("hidden", "Quiet", {0, 0, 0}),
                       placed("unknown", "Stray", {0, 0, 0}),
                       placed("zone", "door", {50, 0, 50})};
    // The class name is not in the class map, so this object becomes neither a zone nor a target.
    // Left as \"zone\" it would make a third zone. Its name still resolves the references written
    // as Door, door and DOOR.
    f.level.objects.back().className = "nothing";  // the referenced object itself counts only by name

    Scanner s = f.load();
    ASSERT_EQ(s.zones.size(), 2u);
    const ScannerZone& a = s.zones[0];
    EXPECT_EQ(a.name, "zone_a");
    EXPECT_EQ(a.position, (std::array<float, 3>{10, 0, 5}));
    EXPECT_FLOAT_EQ(a.rotation, 90);
    EXPECT_TRUE(a.hasBound);
    EXPECT_EQ(a.boundOffset, (std::array<float, 3>{0, 1, 0}));  // the later of the two use bounds
    EXPECT_EQ(a.boundHalfSize, (std::array<float, 3>{3, 4, 5}));
    EXPECT_EQ(a.cameraYOffset, 2.0f);  // an integer offset converted
    EXPECT_EQ(a.enterTrigger, "door");
    EXPECT_EQ(a.completeExitTrigger, "door");
    EXPECT_EQ(a.zoomedInTrigger, "");  // names no object of the level
    EXPECT_EQ(a.preEnterTrigger, "");
    EXPECT_EQ(s.zones[1].cameraYOffset, 0.25f);
    EXPECT_FALSE(s.zones[1].hasBound);

    // The three are the clue, the crate and the ghost. Quiet drops out because its ShowOnAudioScan
    // is 0, and Stray because its class is not in the map.
    ASSERT_EQ(s.targets.size(), 3u);  // modes 0 and 2 are neither zones nor scannables
    EXPECT_EQ(s.targets[0].name, "clue");
    EXPECT_EQ(s.targets[0].infoIcon, 7u);
    EXPECT_EQ(s.targets[0].scannedTrigger, "door");
    EXPECT_EQ(s.targets[1].name, "crate");
    EXPECT_EQ(s.targets[1].position, (std::array<float, 3>{4, 2, 4}));  // plus the model's centre
    EXPECT_EQ(s.targets[1].infoIcon, 0u);
    EXPECT_EQ(s.targets[2].position, (std::array<float, 3>{4, 0, 4}));  // no model: start position
    for (const auto& t : s.targets) {
        EXPECT_TRUE(t.longRange);
        EXPECT_EQ(t.radius, 1.0f);
        EXPECT_FALSE(t.scanned);
    }

    // A second load replaces everything.
    f.level.objects.resize(1);
    s = f.load();
    EXPECT_EQ(s.zones.size(), 1u);
    EXPECT_TRUE(s.targets.empty());
    // An empty lookup throws when it is called, so one object left in the level is enough to show
    // that load lets the exception through.
    EXPECT_THROW(s.load(*f.archive, f.level, {}), std::bad_function_call);
}

// A scannable object whose model cannot be read is still loaded, at its start position, and
// the load names it once with the fault; a readable model moves it to the model's centre.
TEST(ScannerLoad, AModelThatCannotBeReadLeavesTheObjectAtItsStartWithOneLine) {
    const ts::Bytes good = ts::modelFile(crateModel());
    // Half of a good file begins like a model and then runs out of data, whereas the junk bytes do
    // not even begin like one. The two reach different refusals in the reader.
    const ts::Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    const ts::Bytes junk(16, 0xEE);
    const std::string path = "models/crate/crate.bfnmdl";
    // Takes the expected message from the reader itself, run on the same bytes, so the test does
    // not depend on how the reader words its faults.
    const auto readerText = [](const ts::Bytes& bytes) {
        return ts::errorText([&] { vorel::assets::parseModel(bytes); });
    };
    struct Case {
        const char* what;
        std::optional<ts::Bytes> file;  // none: not in the archive
        std::array<float, 3> position;
        // A leading @ marks a message of the reader, which is expected wrapped with the entry path
        // and the archive; other text is compared as it stands.
        std::string fault;  // after the object's name; empty: no line
    };
    const Case cases[] = {
        {"readable", good, {4, 2, 4}, ""},
        {"missing", std::nullopt, {4, 0, 4}, "model \"" + path + "\" not found"},
        {"cut short", cut, {4, 0, 4}, "@" + readerText(cut)},
        {"not a model", junk, {4, 0, 4}, "@" + readerText(junk)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, ts::Bytes>> files;
        if (c.file) files.emplace_back(path, *c.file);
        Fixture f(files);
        Level prop;
        prop.params = {ts::levelIntParam("ShowOnAudioScan", 1), ts::levelIntParam("InfoIcon", 3)};
        f.classes["prop"] = prop;
        // The second object names no mesh. It must add no line of its own, and its presence shows
        // that loading goes on past a faulty model.
        f.level.objects = {placed("prop", "Crate", {4, 0, 4}, {}, "crate"), placed("prop", "Bare", {1, 0, 1})};
        Scanner s;
        ASSERT_NO_THROW(s = f.load());
        ASSERT_EQ(s.targets.size(), 2u);  // the object after it is loaded too
        EXPECT_EQ(s.targets[0].name, "crate");
        EXPECT_EQ(s.targets[0].position, c.position);
        EXPECT_EQ(s.targets[0].infoIcon, 3u);
        EXPECT_EQ(s.targets[1].position, (std::array<float, 3>{1, 0, 1}));
        std::vector<std::string> expected;
        if (!c.fault.empty()) {
            ASSERT_NE(c.fault, "@");  // the reader does refuse the bytes
            // Strips the @ and builds the full text here, because the archive's path is known only
            // once the fixture exists.
            const std::string fault =
                c.fault[0] == '@' ? ts::entryError(path, f.folder->qar, c.fault.substr(1)) : c.fault;
            expected.push_back("scannable object crate stays at its start: " + fault);
        }
        EXPECT_EQ(f.lines, expected);
    }
}

// ---------------------------------------------------------------------------------------
// The phase timeline

std::vector<ScannerEvent> ofKind(const std::vector<ScannerEvent>& events, std::uint32_t kind) {
    std::vector<ScannerEvent> out;
    // Keeps the order of the events, so comparisons of sounds and triggers also check the order in
    // which they were sent.
    for (const ScannerEvent& e : events)
        if (e.kind == kind) out.push_back(e);
    return out;
}

// (kind, id) pairs of the sound events.
std::vector<std::pair<int, int>> sounds(const std::vector<ScannerEvent>& events) {
    std::vector<std::pair<int, int>> out;
    for (const ScannerEvent& e : ofKind(events, ScannerEvent::Sound)) {
        // These three checks run for each sound a test collects, so a sound with another handle,
        // with a value or with a position fails even where a test compares only ids.
        EXPECT_EQ(e.sound.handle, 65520);
        EXPECT_EQ(e.sound.value, -1.0f);
        EXPECT_FALSE(e.sound.hasPosition);
        // The first number tells what is done with the sound: 0 plays it and 1 stops it. {1, 39}
        // thus stops sound 39.
        out.emplace_back(static_cast<int>(e.sound.kind), e.sound.sound);
    }
    return out;
}

std::vector<std::string> triggers(const std::vector<ScannerEvent>& events) {
    std::vector<std::string> out;
    for (const ScannerEvent& e : ofKind(events, ScannerEvent::Trigger)) out.push_back(e.name);
    return out;
}

// Gives a zone whose box reaches 2 units from its centre on each axis. The trigger names are built
// from the zone's name, so a test can tell both which zone fired and at which moment. The rotation
// of 90 has to be overwritten where a test wants the view along +z.
ScannerZone zoneAt(std::array<float, 3> at, const std::string& name) {
    ScannerZone z;
    z.name = name;
    z.position = at;
    z.rotation = 90;
    z.hasBound = true;
    z.boundHalfSize = {2, 2, 2};
    z.scannerMode = 1;
    z.cameraYOffset = 0.5f;
    z.preEnterTrigger = name + "_pre";
    z.enterTrigger = name + "_enter";
    z.exitTrigger = name + "_exit";
    z.completeExitTrigger = name + "_complete";
    z.lockedOnTrigger = name + "_locked";
    z.zoomedInTrigger = name + "_zoomed";
    return z;
}

TEST(ScannerPhases, TimelineFromEntryToIdle) {
    Scanner s;
    s.zones = {zoneAt({10, 0, 0}, "z")};
    ScannerInput in;
    in.playerPosition = {9, 0, 1};
    in.playerHeading = 0;

    // Nothing without A.
    EXPECT_TRUE(s.update(in).empty());
    in.scanPressed = true;
    auto ev = s.update(in);
    in.scanPressed = false;
    ASSERT_EQ(s.phase, ScannerPhase::TakingOut);
    ASSERT_GE(ev.size(), 3u);
    EXPECT_EQ(ev[0].kind, ScannerEvent::PlayerClip);
    EXPECT_EQ(ev[0].clip, 520u);
    EXPECT_EQ(triggers(ev), (std::vector<std::string>{"z_pre"}));
    EXPECT_EQ(ev.back().kind, ScannerEvent::PlayerPose);
    // Headings are 16-bit with 65536 units to a full turn, so 90 / 360 * 65536 = 16384.
    EXPECT_EQ(s.alignHeading, 16384);  // 90 degrees
    EXPECT_EQ(s.playerClip(), 520u);
    EXPECT_FALSE(s.ready);

    // Alignment: at most 2048 units a step, moving by the progress before each step.
    std::array<double, 3> expected{9, 0, 1};
    // The share grows by 0.05 a step and applies to the distance still left, not to the whole.
    // With x going from 9 to 10, the second step gives 9.05 and the third 9.05 + 0.95 * 0.1 =
    // 9.145.
    double progress = 0.05;  // the first step moved by 0
    int poses = 1;
    // A quarter turn of 16384 at 2048 a step takes 8 steps, so the heading arrives well before the
    // position and must then hold still.
    std::int16_t heading = 2048;
    EXPECT_EQ(s.playerHeading, heading);
    // Feeds the scanner's pose back as the next input, and only when a pose event was sent.
    // Without it the input would still say that the player stands at the starting point.
    const auto follow = [&] {  // the session puts the pose events on the player
        if (!ofKind(ev, ScannerEvent::PlayerPose).empty()) {
            in.playerPosition = s.playerPosition;
            in.playerHeading = s.playerHeading;
        }
    };
    follow();
    for (int u = 1; u <= 48; ++u) {
        ev = s.update(in);
        follow();
        ASSERT_EQ(s.phase, ScannerPhase::TakingOut) << u;
        if (!ofKind(ev, ScannerEvent::PlayerPose).empty()) {
            ++poses;
            for (int k = 0; k < 3; ++k) expected[k] += (s.zones[0].position[k] - expected[k]) * progress;
            progress += 0.05;
            heading = static_cast<std::int16_t>(std::min(heading + 2048, 16384));
            EXPECT_EQ(s.playerHeading, heading) << u;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.playerPosition[k], expected[k], 1e-6) << u;
        }
    }
    // The first step, in the update that saw A, plus 19 in the loop. The shares 0.05 to 0.95 leave
    // about 2e-8 of the distance, which is why the later check against 10 can be as tight as 1e-6.
    EXPECT_EQ(poses, 20);  // 20 steps, the last moving 95 % of what was left
    EXPECT_FALSE(s.aligning);

    ev = s.update(in);  // the 49th update
    EXPECT_EQ(s.phase, ScannerPhase::Entering);
    EXPECT_EQ(sounds(ev), (std::vector<std::pair<int, int>>{{0, 25}}));
    EXPECT_TRUE(s.scannerOut);
    for (int u = 1; u < 20; ++u) EXPECT_TRUE(triggers(s.update(in)).empty());
    in.playerPosition = {50, 3, 50};  // once aligned the scanner follows the player again
    EXPECT_NEAR(s.playerPosition[0], 10, 1e-6);
    ev = s.update(in);  // frame 20
    EXPECT_EQ(s.phase, ScannerPhase::Active);
    EXPECT_EQ(triggers(ev), (std::vector<std::string>{"z_enter"}));
    // The eye height is 1.7 * 0.85 = 1.445 above the player's feet plus the zone's offset of 0.5,
    // so 4.945 here. The player was moved just before this update, which shows that the camera
    // starts from the current position and not from the zone's centre.
    EXPECT_FLOAT_EQ(s.cameraPosition[1], 3 + 1.7f * 0.85f + 0.5f);
    EXPECT_FLOAT_EQ(s.cameraPosition[0], 50);
    // 10430.378 is 65536 / (2 * pi), the heading units in one radian; 16384 of them make a quarter
    // turn, about 1.5708.
    EXPECT_FLOAT_EQ(s.baseYaw, 16384 / 10430.378f);

    // B does nothing until frame 56 made the scanner ready; the hum starts once.
    in.exitPressed = true;
    int hum = 0;
    // The frame number runs on from Entering and does not restart in Active, so the first update
    // here is frame 21. B is held all along: the update that reaches frame 56 still stays in
    // Active, and the next one leaves.
    for (std::uint32_t frame = 21; frame <= 56; ++frame) {
        ev = s.update(in);
        ASSERT_EQ(s.phase, ScannerPhase::Active) << frame;
        for (const auto& snd : sounds(ev)) hum += snd == std::pair<int, int>{0, 39};
    }
    EXPECT_EQ(hum, 1);
    EXPECT_TRUE(s.ready);
    ev = s.update(in);
    EXPECT_EQ(s.phase, ScannerPhase::Exiting);
    // Sound 238 is stopped even though no scan was running, so a stop event does not prove that
    // the sound had been playing.
    EXPECT_EQ(sounds(ev), (std::vector<std::pair<int, int>>{{1, 238}, {1, 39}, {0, 26}}));
    EXPECT_EQ(s.playingSounds, (std::set<std::uint32_t>{25}));  // 26 is never counted as playing
    in.exitPressed = false;
    for (int u = 1; u < 20; ++u) {
        EXPECT_EQ(s.playerClip(), 520u);
        s.update(in);
    }
    // Set by hand so that the heading on leaving differs from the one on entry. The player is
    // turned to where the camera looked: -0.5 * 10430.378 rounds to -5215 units.
    s.yaw = -0.5f;
    ev = s.update(in);  // exit frame 20
    EXPECT_EQ(triggers(ev), (std::vector<std::string>{"z_exit"}));  // the complete-exit trigger never fires
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[1].kind, ScannerEvent::PlayerClip);
    EXPECT_EQ(ev[1].clip, 519u);
    EXPECT_EQ(ev[2].kind, ScannerEvent::PlayerPose);
    EXPECT_EQ(s.playerHeading, static_cast<std::int16_t>(std::lround(-0.5 * 10430.378)));
    EXPECT_EQ(s.playerClip(), 519u);
    // Runs frames 21 to 56 of the exit; frame 57 is the one that returns to Idle and clears the
    // zone and the clip.
    for (int u = 21; u < 57; ++u) s.update(in);
    EXPECT_EQ(s.phase, ScannerPhase::Exiting);
    s.update(in);
    EXPECT_EQ(s.phase, ScannerPhase::Idle);
    EXPECT_EQ(s.playerClip(), 0u);
    EXPECT_TRUE(s.ready);
    EXPECT_FALSE(s.scannerOut);
    EXPECT_EQ(s.zoneIndex, -1);
}

TEST(ScannerPhases, EntryConditions) {
    struct Case {
        const char* what;
        std::array<float, 3> at;
        bool canStart, ready, zoneUsable, zoneEnabled;
        std::int32_t request;
        std::int32_t zone;  // -1: none
    };
    const Case cases[] = {
        {"inside the first zone", {0.5f, 0, 0}, true, true, true, true, -1, 0},
        {"on the bound's face is outside", {-2, 0, 0}, true, true, true, true, -1, -1},
        {"overlap takes the earlier zone", {1.5f, 0, 0}, true, true, true, true, -1, 0},
        {"only the second zone", {4.5f, 0, 0}, true, true, true, true, -1, 1},
        {"busy player", {0, 0, 0}, false, true, true, true, -1, -1},
        {"not ready", {0, 0, 0}, true, false, true, true, -1, -1},
        {"script request 1", {0, 0, 0}, true, true, true, true, 1, -1},
        {"script request 0 does not block", {0, 0, 0}, true, true, true, true, 0, 0},
        {"first zone's flags gate all", {4.5f, 0, 0}, true, true, true, false, -1, -1},
        {"unusable flag", {4.5f, 0, 0}, true, true, false, true, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scanner s;
        // Along x the first box spans -2 to 2 and the second 1 to 5. So 1.5 lies in both, 4.5 only
        // in the second, and -2 exactly on a face.
        s.zones = {zoneAt({0, 0, 0}, "a"), zoneAt({3, 0, 0}, "b")};
        s.ready = c.ready;
        s.scriptRequest = c.request;
        ScannerInput in;
        in.playerPosition = c.at;
        in.scanPressed = true;
        in.canStart = c.canStart;
        in.zoneUsable = c.zoneUsable;
        in.zoneEnabled = c.zoneEnabled;
        s.update(in);
        EXPECT_EQ(s.zoneIndex, c.zone);
        EXPECT_EQ(s.phase, c.zone >= 0 ? ScannerPhase::TakingOut : ScannerPhase::Idle);
        // The request is used up by one update, also when it had no effect or when no entry took
        // place.
        EXPECT_EQ(s.scriptRequest, -1);
    }
    // A zone without a bound cannot be entered.
    Scanner s;
    // The box size is still set, so only the missing hasBound flag can keep the player out.
    s.zones = {zoneAt({0, 0, 0}, "a")};
    s.zones[0].hasBound = false;
    ScannerInput in;
    in.scanPressed = true;
    s.update(in);
    EXPECT_EQ(s.phase, ScannerPhase::Idle);
}

// Brings a scanner with one zone at the origin to frame `frame` of Active.
Scanner activeScanner(ScannerInput& in, std::uint32_t frame = 56) {
    // The input must leave the player inside the box and allowed to start, and the frame must be
    // 20 or later, the first one in Active. Otherwise the loop below never ends. The caller's
    // input is used directly and comes back with A released.
    Scanner s;
    s.zones = {zoneAt({0, 0, 0}, "z")};
    // Rotation 0 makes the view start along +z with a yaw of 0, so the camera tests can compare
    // angles directly.
    s.zones[0].rotation = 0;
    in.scanPressed = true;
    s.update(in);
    in.scanPressed = false;
    while (!(s.phase == ScannerPhase::Active && s.frame == frame)) s.update(in);
    return s;
}

TEST(ScannerPhases, ScriptRequestZeroExitsOnceReady) {
    ScannerInput in;
    Scanner s = activeScanner(in, 40);
    // A request that comes too early is dropped, not kept until the scanner is ready. That is why
    // it is set again after frame 56.
    s.scriptRequest = 0;
    s.update(in);
    EXPECT_EQ(s.phase, ScannerPhase::Active);  // not ready yet
    EXPECT_EQ(s.scriptRequest, -1);
    while (s.frame < 56) s.update(in);
    s.scriptRequest = 0;
    s.update(in);
    EXPECT_EQ(s.phase, ScannerPhase::Exiting);
}

// ---------------------------------------------------------------------------------------
// Camera

TEST(ScannerCamera, ZoomLimitsAndSounds) {
    ScannerInput in;
    Scanner s = activeScanner(in);
    ASSERT_TRUE(s.cameraReady);
    EXPECT_EQ(s.fov, 43.0f);
    EXPECT_NEAR(s.pitch, 0, 1e-6);

    // L and R together do not zoom (and stop the zoom sounds).
    in.zoomOut = 1;
    in.zoomIn = 1;
    auto ev = s.update(in);
    EXPECT_EQ(s.fov, 43.0f);

    // L held at the widest view: 46 played and both stopped in the same update; the loop
    // follows in the next (46 counts as stopped), and the stops repeat every update.
    in.zoomIn = 0;
    // Each inner list is one update. From the third on only the stops remain, which shows that the
    // loop sound 45 is not started again while the button stays down.
    const std::vector<std::vector<std::pair<int, int>>> expected = {
        {{0, 46}, {1, 46}, {1, 45}}, {{0, 45}, {1, 46}, {1, 45}}, {{1, 46}, {1, 45}}, {{1, 46}, {1, 45}}};
    for (const auto& want : expected) {
        ev = s.update(in);
        EXPECT_EQ(sounds(ev), want);
        EXPECT_TRUE(triggers(ev).empty());
    }

    // R from 43 to 20 at 35 degrees a second: 20 updates, then the zoomed-in trigger every update.
    in.zoomOut = 0;
    in.zoomIn = 1;
    int updates = 0;
    while (s.fov > 20.0f && updates < 100) {
        ev = s.update(in);
        ++updates;
        EXPECT_NEAR(s.fov, std::max(20.0, 43.0 - updates * 35.0 / 30.0), 1e-4) << updates;
    }
    // The way is 23 degrees at 35 / 30 = 1.1667 an update, or 19.7 updates. After 19 the view
    // stands at 20.83, and the 20th would reach 19.67 but is held at 20.
    EXPECT_EQ(updates, 20);
    EXPECT_EQ(triggers(ev), (std::vector<std::string>{"z_zoomed"}));
    EXPECT_EQ(triggers(s.update(in)), (std::vector<std::string>{"z_zoomed"}));
    EXPECT_EQ(s.zoomFraction(), 0.0f);
}

TEST(ScannerCamera, TurningStaysInsideTheElevationLimits) {
    ScannerInput in;
    Scanner s = activeScanner(in);
    in.lookUp = true;
    // Angles are in radians, so -10 lies below any pitch that can occur and the first update
    // replaces it. Keeping the extreme over the whole run catches an overshoot that a check of the
    // last value would miss.
    float highest = -10;
    for (int u = 0; u < 120; ++u) {
        s.update(in);
        highest = std::max(highest, s.pitch);
        ASSERT_LE(s.elevationOffset, 40 * kDegree + 1e-6f);
    }
    EXPECT_NEAR(highest, 40 * kDegree, 1e-3);
    EXPECT_LE(highest, 40 * kDegree + 1e-5f);
    in.lookUp = false;
    in.lookDown = true;
    in.lookUp = true;  // down wins
    float lowest = 10;
    // More updates than on the way up, because the view now starts at the upper limit and has 65
    // degrees to cross.
    for (int u = 0; u < 200; ++u) {
        s.update(in);
        lowest = std::min(lowest, s.pitch);
    }
    EXPECT_NEAR(lowest, -25 * kDegree, 1e-3);
    EXPECT_GE(lowest, -25 * kDegree - 1e-5f);

    // One update of turning right moves the yaw a tenth of the way to the wanted yaw.
    in = ScannerInput{};
    // A new scanner and a cleared input are needed, since the old ones still carry the tilt and
    // the look buttons.
    Scanner t = activeScanner(in);
    in.lookRight = true;
    t.update(in);
    EXPECT_FLOAT_EQ(t.yawOffset, 2 * kDegree);
    // The wanted yaw jumps by 2 degrees at once, while the view follows by a tenth of the gap: 0.2
    // degrees.
    EXPECT_NEAR(t.yaw, 0.2f * kDegree, 1e-5);
}

// ---------------------------------------------------------------------------------------
// Screen records and targeting

TEST(ScannerRecords, ProjectionVisibilityAndBehind) {
    Scanner s;
    s.fov = 43;
    s.cameraPosition = {0, 1, 0};
    s.yaw = 0;
    s.pitch = 0;
    vorel::runtime::ScannableObject o;
    o.name = "o";
    // One point for each outcome, in the order of the checks below. Seen from the eye at {0, 1,
    // 0}, the first lies 2 to the side, 1 up and 10 ahead.
    const std::array<std::array<float, 3>, 5> at{{{2, 2, 10}, {0, 1, -10}, {0, 1, 150}, {20, 1, 1}, {0, 1, 0}}};
    for (const auto& p : at) {
        o.position = p;
        s.targets.push_back(o);
    }
    s.updateRecords();
    ASSERT_EQ(s.records.size(), 5u);
    float sx = 0, sy = 0;
    vorel::runtime::FollowCamera::projectionScales(43, sx, sy);
    const auto& r = s.records[0];
    EXPECT_TRUE(r.visible);
    EXPECT_FLOAT_EQ(r.screenX, 200 + 2 * sx * 200 / 10);  // +x is to the right when looking along +z
    // The screen is 400 by 240 with its centre at (200, 120). Its y grows downwards, so a point
    // above the eye gets a smaller value.
    EXPECT_FLOAT_EQ(r.screenY, 120 - 1 * sy * 120 / 10);
    // Divides by the depth of 10 along the view, not by the true distance of about 10.25 checked
    // next.
    EXPECT_FLOAT_EQ(r.screenRadius, sx * 200 / 10);
    EXPECT_FLOAT_EQ(r.distance, std::sqrt(105.0f));
    EXPECT_FALSE(s.records[1].visible);  // behind the camera, within range and cone
    EXPECT_EQ(s.records[1].screenX, 0);
    EXPECT_FALSE(s.records[2].visible);  // beyond 100
    EXPECT_FALSE(s.records[3].visible);  // outside the 50-degree cone
    EXPECT_FALSE(s.records[4].visible);  // at the eye: no screen position, not divided by 0
    EXPECT_EQ(s.records[4].centreDistanceSq, 0);
}

// Makes a visible record set off sideways from the screen centre. The squared distance is filled
// in to match, because the choice between targets is tested through it; changing only the screen
// position would leave the two in conflict.
vorel::runtime::ScannerRecord record(std::uint64_t target, float offset, float radius = 20) {
    vorel::runtime::ScannerRecord r;
    r.target = target;
    r.visible = true;
    r.screenX = 200 + offset;
    r.screenY = 120;
    r.screenRadius = radius;
    r.centreDistanceSq = offset * offset;
    return r;
}

TEST(ScannerTarget, LockMarginIsInclusive) {
    struct Case {
        float offset;
        bool locks;
    };
    const Case cases[] = {{100, true}, {100.01f, false}, {0, true}};
    for (const Case& c : cases) {
        Scanner s;
        // The record refers to its target by index, so the list must have that entry before
        // updateTarget runs.
        s.targets.resize(1);
        s.records = {record(0, c.offset)};
        ScannerInput in;
        std::vector<ScannerEvent> ev;
        s.updateTarget(in, ev);
        EXPECT_EQ(s.bestRecord, c.locks ? 0 : -1) << c.offset;
        EXPECT_EQ(s.lockState, c.locks ? 1 : 0) << c.offset;
    }
    // Equal distances: the first record wins; a filtered target does not count.
    Scanner s;
    s.targets.resize(2);
    s.targets[0].name = "a";
    s.targets[1].name = "b";
    // Offsets of 10 and -10 both give a squared distance of 100, a true tie.
    s.records = {record(0, 10), record(1, -10)};
    ScannerInput in;
    std::vector<ScannerEvent> ev;
    s.updateTarget(in, ev);
    EXPECT_EQ(s.bestRecord, 0);
    // Returning true admits a name. With \"a\" refused, the second record is chosen in the very
    // next update, although the first is still on the screen and just as near.
    in.targetFilter = [](const std::string& name) { return name != "a"; };
    s.updateTarget(in, ev);
    EXPECT_EQ(s.bestRecord, 1);
}

TEST(ScannerTarget, LockScanCompleteAndBreakOff) {
    Scanner s;
    s.zones = {zoneAt({0, 0, 0}, "z")};
    s.zoneIndex = 0;
    s.targets.resize(1);
    s.targets[0].scannedTrigger = "clue_done";
    ScannerInput in;
    // Puts the same record back before each update, so the aim holds steady 30 pixels from the
    // centre and only the input and the passing of updates change the state. It works on s by
    // reference, so it also serves the new scanners assigned to s further down.
    const auto step = [&] {
        s.records = {record(0, 30)};
        std::vector<ScannerEvent> ev;
        s.updateTarget(in, ev);
        return ev;
    };
    // Lock: state 1 in the first update, locked after 20 more with sound 43 and the trigger.
    step();
    ASSERT_EQ(s.lockState, 1);
    int updates = 0;
    std::vector<ScannerEvent> ev;
    while (s.lockState == 1 && updates < 100) {
        ev = step();
        ++updates;
    }
    EXPECT_EQ(updates, 20);
    EXPECT_EQ(s.lockState, 2);
    EXPECT_EQ(triggers(ev), (std::vector<std::string>{"z_locked"}));
    EXPECT_EQ(sounds(ev), (std::vector<std::pair<int, int>>{{0, 43}}));

    // Hold A: scanning starts at once and completes 41 updates later.
    in.scanHeld = 1;
    step();
    ASSERT_EQ(s.lockState, 5);
    EXPECT_EQ(s.scanRecord, 0);
    updates = 0;
    while (s.lockState == 5 && updates < 100) {
        ev = step();
        ++updates;
    }
    // Scanning gains about 0.025 an update, as the 0.25 after ten updates further down shows, so
    // 40 updates come to about 1. Completion is expected in the one after.
    EXPECT_EQ(updates, 41);
    EXPECT_EQ(s.lockState, 6);
    EXPECT_EQ(sounds(ev), (std::vector<std::pair<int, int>>{{1, 238}, {0, 239}}));
    EXPECT_EQ(triggers(ev), (std::vector<std::string>{"clue_done"}));
    EXPECT_TRUE(s.targets[0].scanned);

    // Leaving the aim after completion: state 8, falling at 4 a second, then 0.
    s.records = {record(0, 300)};
    ev.clear();
    s.updateTarget(in, ev);
    EXPECT_EQ(s.lockState, 8);
    // The update that leaves the aim only changes the state. The progress starts to fall in the
    // next one, by 4 / 30 = 0.133.
    EXPECT_EQ(s.scanProgress, 1.0f);
    s.updateTarget(in, ev);
    EXPECT_FLOAT_EQ(s.scanProgress, 1 - 4.0f / 30);

    // A second scan of the same object plays the sounds but fires nothing.
    s = Scanner{};
    // The new scanner has no zones, so no locked-on trigger can occur and a trigger seen below
    // could only come from the object.
    s.targets.resize(1);
    s.targets[0].scannedTrigger = "clue_done";
    s.targets[0].scanned = true;
    in.scanHeld = 1;
    bool fired = false, played = false;
    // Locking takes 21 updates and scanning 41 more, so 80 are enough to pass completion.
    for (int u = 0; u < 80; ++u) {
        ev = step();
        fired |= !triggers(ev).empty();
        for (const auto& snd : sounds(ev)) played |= snd == std::pair<int, int>{0, 239};
    }
    EXPECT_TRUE(played);
    EXPECT_FALSE(fired);

    // Releasing A during a scan: state 7, falling 4 a second to 0, then a fresh lock.
    s = Scanner{};
    s.targets.resize(1);
    // One update to begin the lock and 20 to finish it. With A already down, the update that locks
    // also starts the scan, so state 2 is not seen between steps.
    for (int u = 0; u < 21; ++u) step();  // locked and scanning (A held)
    ASSERT_EQ(s.lockState, 5);
    for (int u = 0; u < 10; ++u) step();
    const float reached = s.scanProgress;
    EXPECT_NEAR(reached, 0.25f, 1e-5);
    in.scanHeld = 0;
    ev = step();
    EXPECT_EQ(s.lockState, 7);
    EXPECT_EQ(sounds(ev), (std::vector<std::pair<int, int>>{{1, 238}}));
    in.scanHeld = 1;  // holding again does not resume
    ev = step();
    EXPECT_EQ(s.lockState, 7);
    // 0.25 - 0.133 leaves 0.117, less than one further step, so the next update ends at exactly 0
    // and not below it.
    EXPECT_FLOAT_EQ(s.scanProgress, reached - 4.0f / 30);
    step();
    EXPECT_EQ(s.lockState, 0);
    EXPECT_EQ(s.scanProgress, 0);
    step();
    EXPECT_EQ(s.lockState, 1);
}

TEST(ScannerTarget, CancelBreaksOffAndLockLoss) {
    Scanner s;
    s.targets.resize(1);
    ScannerInput in;
    in.scanHeld = 1;
    std::vector<ScannerEvent> ev;
    for (int u = 0; u < 41; ++u) {
        // The 41 updates are 21 for the lock and 20 of scanning, so the scan is about half done
        // when it is cancelled.
        s.records = {record(0, 0)};
        s.updateTarget(in, ev);
    }
    ASSERT_EQ(s.lockState, 5);
    const float reached = s.scanProgress;
    in.cancelPressed = true;
    ev.clear();
    s.updateTarget(in, ev);
    EXPECT_EQ(s.lockState, 7);  // and falls in the same update
    // Unlike letting go of A, cancelling takes off the first 4 / 30 at once. A is still held and
    // the record is still there, so only the cancel can have caused the break.
    EXPECT_FLOAT_EQ(s.scanProgress, reached - 4.0f / 30);
    EXPECT_EQ(sounds(ev), (std::vector<std::pair<int, int>>{{1, 238}}));

    // A lock lost: state 4 with sound 44, then 0.
    Scanner t;
    t.targets.resize(1);
    in = ScannerInput{};
    for (int u = 0; u < 25; ++u) {
        t.records = {record(0, 0)};
        t.updateTarget(in, ev);
    }
    ASSERT_EQ(t.lockState, 2);
    t.records.clear();
    // The list is only ever added to, so the events of the 25 updates above, such as the lock
    // sound, must go before the loss is checked.
    ev.clear();
    t.updateTarget(in, ev);
    EXPECT_EQ(t.lockState, 4);
    EXPECT_EQ(sounds(ev), (std::vector<std::pair<int, int>>{{0, 44}}));
    t.updateTarget(in, ev);
    EXPECT_EQ(t.lockState, 0);
}

// The whole machine through update: a target straight ahead gets locked once targeting starts.
TEST(ScannerTarget, ThroughTheUpdate) {
    ScannerInput in;
    Scanner s;
    s.zones = {zoneAt({0, 0, 0}, "z")};
    s.zones[0].rotation = 0;
    vorel::runtime::ScannableObject o;
    o.name = "clue";
    // The height equals that of the eye for a player at y = 0, so the target lies exactly on the
    // line of sight and needs no steering.
    o.position = {0, 1.7f * 0.85f + 0.5f, 10};
    o.scannedTrigger = "found";
    s.targets = {o};
    in.scanPressed = true;
    s.update(in);
    in.scanPressed = false;
    in.scanHeld = 1;
    int found = 0;
    // 49 updates lead to Entering, 20 to Active and 36 to frame 56. The last 70 leave room for the
    // 62 that lock and scan take together.
    for (int u = 0; u < 49 + 20 + 36 + 70; ++u) found += static_cast<int>(triggers(s.update(in)).size());
    EXPECT_EQ(s.lockState, 6);
    // The pre-enter trigger is missing from the count because it was sent by the first update
    // above, whose events are not kept.
    EXPECT_EQ(found, 3);  // enter, locked-on, scanned
    EXPECT_EQ(s.records.size(), 1u);
    EXPECT_NEAR(s.records[0].screenX, 200, 1e-3);
}

}  // namespace
