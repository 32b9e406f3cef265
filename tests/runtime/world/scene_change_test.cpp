/*
 * Checks how scene changes are read from level data and then carried out over several updates.
 * Small levels are built in memory, mostly passed through writtenLevel, and handed to the lookup
 * functions; the results are compared with tables of expected names, hashes and files. The hub
 * built by hubLevel is shared by the tests for listing, finding and same-level entries, so a
 * change to its objects or their order reaches all three. The last tests drive the two flow
 * objects through request, update and take, in that order, and pin the update in which a request
 * can be taken.
 */
#include "runtime/world/scene_change.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

using namespace vorel;
using namespace vorel::runtime;
using testsupport::Bytes;
using testsupport::levelParam;
using testsupport::levelTextParam;
using testsupport::levelVec3Param;

// CRC-32 of the lower-cased name, taken from zlib.
std::uint32_t crcOf(std::string name) {
    // Only the ASCII letters A to Z are folded, by adding 32, so "ENTRYA", "EntryA" and "entrya"
    // give one hash. The string comes in by value, so the caller's copy keeps its case.
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())));
}

// Builds a reference parameter whose blocks each hold a level hash followed by an object hash. The
// defaults give the well-formed case, one block of 8 bytes; the other arguments let a test produce
// a wrong block count or length.
assets::LevelParam reference(const std::string& name, std::uint32_t level, std::uint32_t object, std::size_t blocks = 1,
                             std::size_t size = 8) {
    std::vector<Bytes> list;
    for (std::size_t i = 0; i < blocks; ++i) {
        Bytes b;
        testsupport::putU32(b, level);
        testsupport::putU32(b, object);
        // With size 7 this cuts the last byte of the object hash, and with size 12 it appends four
        // zero bytes after an intact pair.
        b.resize(size, 0);
        list.push_back(b);
    }
    // The file carries a reference's block only when the value is not 0.
    return levelParam(name, assets::kParamReference, blocks == 0 ? 0 : 1, 2, list);
}

TEST(SceneChange, ParameterHashes) {
    // The constants have to be hashes of the lower-cased parameter names, because crcOf folds case
    // before hashing.
    EXPECT_EQ(crcOf("SceneChangeBound"), kSceneChangeBoundHash);
    EXPECT_EQ(crcOf("SceneChangeTo"), kSceneChangeToHash);
}

TEST(SceneChange, WorldLevels) {
    assets::Level hub;
    hub.objects = {
        testsupport::levelObject("WorldLevel_Town", "levels/town"),
        testsupport::levelObject("worldlevel_Docks", "levels/docks"),  // prefix in lower case only: not a world level
        testsupport::levelObject("WorldLevel_Park", "Levels/park"),    // class prefix with a capital: not one either
        testsupport::levelObject("WorldLevel_Hills", "levels/Hills"),
        testsupport::levelObject("Other", "prop"),
    };
    // Docks and Park each break one of the two prefix rules, and Other has neither prefix, so only
    // Town and Hills remain, in object order.
    hub = testsupport::writtenLevel(hub);
    const auto worlds = worldLevels(hub);
    ASSERT_EQ(worlds.size(), 2u);
    EXPECT_EQ(worlds[0].name, "WorldLevel_Town");
    // The path is "levels/" plus the object's class plus ".blvl", so the class "levels/town" gives
    // a doubled folder. The case of the class is kept, as Hills shows below.
    EXPECT_EQ(worlds[0].file, "levels/levels/town.blvl");
    EXPECT_EQ(worlds[1].name, "WorldLevel_Hills");
    EXPECT_EQ(worlds[1].file, "levels/levels/Hills.blvl");

    // The reverse lookup ignores case, unlike the prefix checks. A file that belongs to no world
    // level, such as that of Docks, and an empty path both give an entry with empty fields.
    const struct {
        std::string file;
        std::string name;
    } cases[] = {
        {"levels/levels/town.blvl", "WorldLevel_Town"},
        {"LEVELS/levels/HILLS.blvl", "WorldLevel_Hills"},
        {"levels/levels/docks.blvl", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const WorldLevelEntry e = worldLevelOfFile(hub, c.file);
        EXPECT_EQ(e.name, c.name) << c.file;
        EXPECT_EQ(e.file.empty(), c.name.empty()) << c.file;
    }
}

// A hub with two world levels and scene-change objects of every shape.
assets::Level hubLevel() {
    const std::uint32_t town = crcOf("WorldLevel_Town");
    const std::uint32_t hills = crcOf("WorldLevel_Hills");
    assets::Level hub;
    // ToHills is the complete case, with a fast-travel reference. The others vary one thing at a
    // time: a bound without a dot or with two dots, a block of 7 bytes, a level hash no world
    // level has, a class in the wrong case, a scene equal to the target world level, and a bound
    // stored as an integer.
    hub.objects = {
        testsupport::levelObject("WorldLevel_Town", "levels/town"),
        testsupport::levelObject("WorldLevel_Hills", "levels/hills"),
        testsupport::levelObject(
            "ToHills", "scenechange",
            {levelTextParam("SceneChangeBound", "Town.GateNorth"), reference("SceneChangeTo", hills, crcOf("EntryA")),
             reference("FastTravel", 0, crcOf("PadA"))}),
        testsupport::levelObject(
            "NoDot", "scenechange",
            {levelTextParam("SceneChangeBound", "TownGate"), reference("SceneChangeTo", hills, crcOf("EntryB"))}),
        testsupport::levelObject("ThreeParts", "scenechange",
                                 {levelTextParam("SceneChangeBound", "Hills.Cave.Mouth"),
                                  reference("SceneChangeTo", town, crcOf("EntryC"))}),
        testsupport::levelObject("Short", "scenechange",
                                 {levelTextParam("SceneChangeBound", "Town.Dock"),
                                  reference("SceneChangeTo", hills, crcOf("EntryE"), 1, 7)}),
        testsupport::levelObject("Unknown", "scenechange",
                                 {levelTextParam("SceneChangeBound", "Town.Lane"),
                                  reference("SceneChangeTo", crcOf("WorldLevel_Moon"), crcOf("EntryF"))}),
        testsupport::levelObject("WrongCase", "SceneChange", {levelTextParam("SceneChangeBound", "Town.Square")}),
        testsupport::levelObject("BackIntoTown", "scenechange",
                                 {levelTextParam("SceneChangeBound", "WorldLevel_Town.Loop"),
                                  reference("SceneChangeTo", town, crcOf("EntryG"))}),
        testsupport::levelObject("Numeric", "scenechange",
                                 {levelParam("SceneChangeBound", assets::kParamInteger, 5),
                                  reference("SceneChangeTo", town, crcOf("EntryH"))}),
    };
    // This has to run before the insert below, so that TwoBlocks keeps its second block. Index 5
    // puts that object between ThreeParts and Short, the position the expected table in
    // ObjectsOfTheHub relies on.
    hub = testsupport::writtenLevel(hub);
    // A level file holds at most one block per reference; two can only come from memory.
    hub.objects.insert(hub.objects.begin() + 5,
                       testsupport::levelObject("TwoBlocks", "scenechange",
                                                {levelTextParam("SceneChangeBound", "Town.Pier"),
                                                 reference("SceneChangeTo", hills, crcOf("EntryD"), 2)}));
    return hub;
}

TEST(SceneChange, ObjectsOfTheHub) {
    const auto objects = sceneChangeObjects(hubLevel());
    // WrongCase is absent because the class must match exactly. The bound text splits at its first
    // dot, so "Hills.Cave.Mouth" gives "Hills" and "Cave.Mouth"; without a dot, or without text,
    // both halves are empty. A bad reference does not drop the object, it only leaves the
    // destination unset.
    const struct {
        std::string name, scene, bound;
        bool destination;
        std::string world;
        std::uint32_t entry, fast;
    } expected[] = {
        {"ToHills", "Town", "GateNorth", true, "WorldLevel_Hills", crcOf("EntryA"), crcOf("PadA")},
        {"NoDot", "", "", true, "WorldLevel_Hills", crcOf("EntryB"), 0},
        {"ThreeParts", "Hills", "Cave.Mouth", true, "WorldLevel_Town", crcOf("EntryC"), 0},
        {"TwoBlocks", "Town", "Pier", false, "", 0, 0},
        {"Short", "Town", "Dock", false, "", 0, 0},
        {"Unknown", "Town", "Lane", false, "", 0, 0},
        {"BackIntoTown", "WorldLevel_Town", "Loop", true, "WorldLevel_Town", crcOf("EntryG"), 0},
        {"Numeric", "", "", true, "WorldLevel_Town", crcOf("EntryH"), 0},
    };
    // Must stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(objects.size(), std::size(expected));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto& o = objects[i];
        const auto& e = expected[i];
        EXPECT_EQ(o.objectName, e.name);
        EXPECT_EQ(o.scene, e.scene) << e.name;
        EXPECT_EQ(o.bound, e.bound) << e.name;
        // Also fatal, because the checks after the next line dereference the destination.
        ASSERT_EQ(o.destination.has_value(), e.destination) << e.name;
        if (!o.destination) continue;
        EXPECT_EQ(o.destination->worldLevel, e.world) << e.name;
        EXPECT_EQ(o.destination->levelFile, "levels/levels/" + std::string(e.world == "WorldLevel_Town" ? "town" : "hills") + ".blvl");
        EXPECT_EQ(o.destination->entryHash, e.entry) << e.name;
        EXPECT_EQ(o.destination->fastTravelHash, e.fast) << e.name;
    }

    // A hub without world levels gives no destinations at all.
    assets::Level bare = hubLevel();
    // The first two objects are the world levels. The scene-change objects keep their references,
    // but the level hashes in them no longer resolve to anything.
    bare.objects.erase(bare.objects.begin(), bare.objects.begin() + 2);
    for (const auto& o : sceneChangeObjects(bare)) EXPECT_FALSE(o.destination) << o.objectName;
}

TEST(SceneChange, LastMatchingWorldLevelWins) {
    assets::Level hub;
    hub.objects = {
        testsupport::levelObject("WorldLevel_Same", "levels/one"),
        testsupport::levelObject("WorldLevel_same", "levels/two"),  // the same name hash, written differently
        testsupport::levelObject(
            "Exit", "scenechange",
            {levelTextParam("SceneChangeBound", "A.B"), reference("SceneChangeTo", crcOf("WorldLevel_Same"), 7)}),
    };
    // Both names lower-case to the same text, so the reference matches either one. The later
    // object supplies both the name and the file, here "levels/two".
    const auto objects = sceneChangeObjects(testsupport::writtenLevel(hub));
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_TRUE(objects[0].destination);
    EXPECT_EQ(objects[0].destination->worldLevel, "WorldLevel_same");
    EXPECT_EQ(objects[0].destination->levelFile, "levels/levels/two.blvl");
}

TEST(SceneChange, Finding) {
    const auto objects = sceneChangeObjects(hubLevel());
    // Both halves are compared without case and as a whole, so "Cave" does not find "Cave.Mouth".
    // NoDot's text "TownGate" cannot be found under any scene, because its halves were stored
    // empty. Empty halves match NoDot and Numeric alike, and the first in the list is returned.
    const struct {
        std::string scene, bound, found;
    } cases[] = {
        {"Town", "GateNorth", "ToHills"},
        {"town", "GATENORTH", "ToHills"},
        {"Hills", "Cave.Mouth", "ThreeParts"},
        {"Hills", "Cave", ""},
        {"Town", "TownGate", ""},
        {"", "TownGate", ""},
        {"", "", "NoDot"},
        {"Town", "Nowhere", ""},
    };
    for (const auto& c : cases) {
        const SceneChangeObject* o = findSceneChange(objects, c.scene, c.bound);
        // A null result is turned into an empty name, so the table can express "not found" as "".
        EXPECT_EQ(o ? o->objectName : "", c.found) << c.scene << "." << c.bound;
    }
}

TEST(SceneChange, DestinationPoint) {
    assets::Level target;
    target.objects = {
        testsupport::levelObject("Other", "marker", {levelVec3Param("initialposition", {9, 9, 9})}),
        testsupport::levelObject(
            "EntryA", "marker",
            {levelVec3Param("initialposition", {1, 2, 3}), levelVec3Param("initialorientation", {0, 90, 0})}),
        testsupport::levelObject("entrya", "marker", {levelVec3Param("initialposition", {4, 5, 6})}),
    };
    target = testsupport::writtenLevel(target);
    // The hash fits both "EntryA" and "entrya"; the first object wins here, whereas for world
    // levels the last one does. The file name "x" plays no part, as the target level is passed in
    // directly.
    SceneChangeDestination d{"WorldLevel_Hills", "x", crcOf("ENTRYA"), 0};
    const std::optional<assets::Placement> p = destinationPoint(target, d);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, "EntryA");
    EXPECT_EQ(p->position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(p->rotation, (std::array<float, 3>{0, 90, 0}));

    // No object of that hash: no point at all, not a point at the origin.
    d.entryHash = crcOf("Missing");
    EXPECT_FALSE(destinationPoint(target, d));
}

TEST(SceneChange, DestinationInLoadedLevel) {
    // Names are compared without case, but two empty names do not count as a match, so a
    // destination without a world level is never treated as being in the loaded level.
    const struct {
        std::string world, loaded;
        bool expected;
    } cases[] = {
        {"WorldLevel_Town", "WorldLevel_Town", true},
        {"WorldLevel_Town", "worldlevel_town", true},
        {"WorldLevel_Town", "WorldLevel_Hills", false},
        {"WorldLevel_Town", "", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(destinationInLoadedLevel({c.world, "", 0, 0}, c.loaded), c.expected) << c.world << "/" << c.loaded;
    }
}

TEST(SceneChange, SameLevelEntries) {
    assets::Level level;
    // A level hash of 0 marks a target inside the same level. Away is left out for its non-zero
    // level hash, NoBound for its missing bound, and Case for its class. Stairs stays in, since a
    // block longer than 8 bytes is accepted.
    level.objects = {
        testsupport::levelObject(
            "Lift", "scenechange",
            {levelTextParam("SceneChangeBound", "Lift.Top"), reference("SceneChangeTo", 0, crcOf("LiftTop"))}),
        testsupport::levelObject(
            "Away", "scenechange",
            {levelTextParam("SceneChangeBound", "Away"), reference("SceneChangeTo", crcOf("WorldLevel_Town"), 3)}),
        testsupport::levelObject("NoBound", "scenechange", {reference("SceneChangeTo", 0, 4)}),
        testsupport::levelObject("Case", "SCENECHANGE",
                                 {levelTextParam("SceneChangeBound", "C"), reference("SceneChangeTo", 0, 6)}),
        testsupport::levelObject(
            "Stairs", "scenechange",
            {levelTextParam("SceneChangeBound", "Stairs"), reference("SceneChangeTo", 0, crcOf("StairsFoot"), 1, 12)}),
    };
    level = testsupport::writtenLevel(level);
    // Added after writing for the same reason as in hubLevel; two blocks make the reference
    // unusable, so this object must not appear in the result.
    level.objects.insert(level.objects.begin() + 3, testsupport::levelObject("TwoBlocks", "scenechange",
                                                                             {levelTextParam("SceneChangeBound", "T"),
                                                                              reference("SceneChangeTo", 0, 5, 2)}));
    const auto own = levelSceneChangeEntries(level);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].objectName, "Lift");
    // A level's own entry keeps the whole bound text as its name, with no split at the dot.
    // Entries from the hub use only the part after the first dot, as "Loop" below shows.
    EXPECT_EQ(own[0].name, "Lift.Top");
    EXPECT_EQ(own[0].entryHash, crcOf("LiftTop"));
    EXPECT_EQ(own[1].objectName, "Stairs");
    EXPECT_EQ(own[1].entryHash, crcOf("StairsFoot"));

    const auto hub = sceneChangeObjects(hubLevel());
    // Leading into the loaded level is not enough: ThreeParts and Numeric also go to Town, but
    // their scenes are "Hills" and empty. BackIntoTown has the loaded level as both scene and
    // destination.
    const auto master = masterSameLevelEntries(hub, "WorldLevel_Town");
    ASSERT_EQ(master.size(), 1u);
    EXPECT_EQ(master[0].objectName, "BackIntoTown");
    EXPECT_EQ(master[0].name, "Loop");
    EXPECT_EQ(master[0].entryHash, crcOf("EntryG"));
    // NoDot and Numeric have an empty scene, yet an empty level name must not pick them up.
    EXPECT_TRUE(masterSameLevelEntries(hub, "").empty());
    EXPECT_TRUE(masterSameLevelEntries(hub, "WorldLevel_Hills").empty());

    // The level's own entries come first and the hub's follow. The level name is matched without
    // case.
    const auto all = sameLevelEntries(level, hub, "worldlevel_town");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].objectName, "Lift");
    EXPECT_EQ(all[1].objectName, "Stairs");
    EXPECT_EQ(all[2].objectName, "BackIntoTown");

    const SameLevelEntry* found = findSameLevelEntry(all, "LOOP");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->objectName, "BackIntoTown");
    // The result points into the list itself, so the list has to outlive it. The full name is
    // compared: "Lift" is an object name and the start of "Lift.Top", but finds nothing.
    EXPECT_EQ(findSameLevelEntry(all, "lift.top"), &all[0]);
    EXPECT_EQ(findSameLevelEntry(all, "Lift"), nullptr);
}

TEST(SceneChangeFlow, ReadyFromTheFirstUpdateSwitchesOnTheFifth) {
    SceneChangeFlow flow;
    const SceneChangeDestination d{"WorldLevel_Hills", "levels/levels/hills.blvl", 11, 12};
    ASSERT_TRUE(flow.request(d));
    int switchedAt = 0;
    // Update 1 latches the signal with the count at 0, and updates 2 to 5 raise it to 4, when the
    // switch is handed out. The limit of 8 ends the loop if no switch ever comes.
    for (int update = 1; update <= 8 && switchedAt == 0; ++update) {
        flow.update(true);
        if (const auto taken = flow.takeSwitch()) {
            switchedAt = update;
            EXPECT_EQ(taken->worldLevel, d.worldLevel);
            EXPECT_EQ(taken->entryHash, 11u);
            EXPECT_EQ(taken->fastTravelHash, 12u);
        }
    }
    EXPECT_EQ(switchedAt, 5);
    EXPECT_FALSE(flow.pending);
    EXPECT_FALSE(flow.ready);
    // Taking the switch consumes the request, so a second take gives nothing.
    EXPECT_FALSE(flow.takeSwitch());
    flow.update(true);
    EXPECT_FALSE(flow.ready);  // nothing pending: updates do nothing
}

TEST(SceneChangeFlow, CountsFromTheUpdateAfterTheSignal) {
    SceneChangeFlow flow;
    ASSERT_TRUE(flow.request({"A", "a", 1, 0}));
    // Without the signal, waiting does not advance the count, however many updates pass.
    for (int i = 0; i < 6; ++i) {
        flow.update(false);
        EXPECT_FALSE(flow.ready);
        EXPECT_EQ(flow.readyUpdates, 0u);
        EXPECT_FALSE(flow.takeSwitch());
    }
    // These are the expected counts after each update, starting with the one that carries the
    // signal. A take succeeds only at 4; the earlier attempts must fail without disturbing the
    // count.
    const std::uint32_t counts[] = {0, 1, 2, 3, 4};
    for (std::size_t i = 0; i < std::size(counts); ++i) {
        flow.update(i == 0);  // the signal only latches; later signals do not matter
        EXPECT_TRUE(flow.ready);
        EXPECT_EQ(flow.readyUpdates, counts[i]);
        if (i < 4) {
            EXPECT_FALSE(flow.takeSwitch()) << i;
        }
    }
    EXPECT_TRUE(flow.takeSwitch());
}

TEST(SceneChangeFlow, SecondRequestIsRefused) {
    SceneChangeFlow flow;
    ASSERT_TRUE(flow.request({"First", "f", 1, 0}));
    flow.update(true);
    flow.update(true);
    EXPECT_FALSE(flow.request({"Second", "s", 2, 0}));
    EXPECT_EQ(flow.pending->worldLevel, "First");
    EXPECT_EQ(flow.readyUpdates, 1u);  // the refused request reset nothing
    // The count stands at 1 here, so three more updates bring it to the 4 that a take needs.
    flow.update(true);
    flow.update(true);
    flow.update(true);
    const auto taken = flow.takeSwitch();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->worldLevel, "First");
    // Once the first request has been taken, a new one is accepted and starts with no signal
    // latched and a count of 0.
    EXPECT_TRUE(flow.request({"Second", "s", 2, 0}));
    EXPECT_FALSE(flow.ready);
    EXPECT_EQ(flow.readyUpdates, 0u);
}

TEST(SameLevelEntryFlow, TakenInTheUpdateAfterTheRequest) {
    SameLevelEntryFlow flow;
    EXPECT_FALSE(flow.takeEntry());
    // With no request pending, an update leaves the counter at 0, so idle updates cannot make a
    // later request available early.
    flow.update();
    EXPECT_EQ(flow.updates, 0u);
    ASSERT_TRUE(flow.request({"Lift", "Lift.Top", 5}));
    EXPECT_FALSE(flow.takeEntry());  // same update as the request
    // A pending entry blocks further requests; the take below still returns Lift.
    EXPECT_FALSE(flow.request({"Other", "Other", 6}));
    // One update is enough here, and there is no ready signal to wait for, unlike in
    // SceneChangeFlow.
    flow.update();
    const auto taken = flow.takeEntry();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->objectName, "Lift");
    EXPECT_EQ(taken->entryHash, 5u);
    EXPECT_FALSE(flow.takeEntry());
    ASSERT_TRUE(flow.request({"Other", "Other", 6}));
    EXPECT_EQ(flow.updates, 0u);
}

}  // namespace
