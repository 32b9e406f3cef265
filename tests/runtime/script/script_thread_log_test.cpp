// Thread log lines and the numbering of scene entities. Unknown names print as the decimal
// CRC-32 of the lower-cased name, taken from zlib.
#include "runtime/script/script_thread_log.hpp"

#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

// Checks the lines the log makes from script thread events and the numbers given to scene
// entities. The log test runs a level through a ScriptWorld, drains its events and hands them to
// the log with an update number, then does the same with events built by hand. The entity tests
// build levels and a class lookup directly, without a runner. crcText hashes its argument as it
// stands, so callers must pass a name already in lower case.
std::string crcText(const std::string& lowerName) {
    return std::to_string(crc32(0, reinterpret_cast<const Bytef*>(lowerName.data()), static_cast<uInt>(lowerName.size())));
}

TEST(ScriptThreadLog, LinesNameTheScriptsTheLevelMentions) {
    Level level;
    level.scripts = {levelScript("startup", {scriptCall("=", {"x", "1"}), scriptCall("spawnscript", {"Helper"})}),
                     levelScript("helper", {scriptCall("wait", {"0"})}),
                     levelScript("fromTrigger", {}),
                     levelScript("ByVariable", {})};
    // The trigger and the spawnscript call spell these names differently from the scripts
    // themselves, and the expected lines show the spelling of the mention. ByVariable is mentioned
    // by no call or trigger, so it has no name to print.
    level.triggers = {levelTrigger("t", "", "FromTrigger", "boundentered", "")};
    ScriptWorld world(level);
    // "startup" is named nowhere in the level: the session teaches it as the script it starts.
    ScriptThreadLog log(world.level);
    log.learn("startup");
    log.learn("STARTUP");  // the first name of a hash stays
    log.learn("");
    // Helper waits as soon as it is spawned, so the first batch holds its start but not its end.
    // Taking the events empties them, which leaves the end alone for the second batch.
    world.runner.start("startup");
    EXPECT_EQ(log.lines(world.runner.takeThreadEvents(), 0),
              (std::vector<std::string>{"script startup started at update 0", "script Helper started at update 0",
                                        "script startup ended at update 0"}));
    world.runner.update(0.1f);
    EXPECT_EQ(log.lines(world.runner.takeThreadEvents(), 4000000000u),
              std::vector<std::string>{"script Helper ended at update 4000000000"});

    const std::vector<ScriptThreadEvent> later{{nameHash("fromtrigger"), true}, {nameHash("byvariable"), true},
                                               {nameHash("byvariable"), false}};
    EXPECT_EQ(log.lines(later, 7),
              (std::vector<std::string>{"script FromTrigger started at update 7",
                                        "script #" + crcText("byvariable") + " started at update 7",
                                        "script #" + crcText("byvariable") + " ended at update 7"}));
}

TEST(SceneEntityIds, NumbersObjectsDepthFirstWithDottedNames) {
    Level gateClass;
    gateClass.objects = {LevelObject{"props/hinge", "Hinge", "", {}, 0}, LevelObject{"", "Latch", "", {}, 0}};
    Level hingeClass;
    hingeClass.objects = {LevelObject{"", "Pin", "", {}, 0}};
    Level level;
    // The last field decides who is numbered: 0 counts, 1 is left out of both walks, and 2 counts
    // only when the constructor's last argument is true. A left-out object uses up no number, and
    // neither does anything in its class.
    level.objects = {
        LevelObject{"props/gate", "Gate", "", {}, 0},
        LevelObject{"props/none", "Tree", "", {}, 0},
        LevelObject{"props/gate", "Skipped", "", {}, 1},
        LevelObject{"props/gate", "Flagged", "", {}, 2},
        LevelObject{"", "tree", "", {}, 0},
        LevelObject{"", "Rock", "", {}, 0},
    };
    // Tree's class is unknown here, yet Tree still takes number 5, with nothing nested under it.
    const ClassLookup lookup = [&](const std::string& name) -> const Level* {
        if (name == "props/gate") return &gateClass;
        if (name == "props/hinge") return &hingeClass;
        return nullptr;
    };
    const SceneEntityIds ids(level, lookup, false);
    const std::pair<const char*, int> expected[] = {
        {"gate", 1}, {"gate.hinge", 2}, {"gate.hinge.pin", 3}, {"gate.latch", 4}, {"tree", 5}, {"rock", 7},
    };
    for (const auto& [name, id] : expected) EXPECT_EQ(ids.find(name), std::optional<std::uint16_t>(id)) << name;
    EXPECT_EQ(ids.ids.size(), 6u);  // the second "tree" used up number 6 without getting it
    EXPECT_EQ(ids.find("Gate"), std::nullopt);
    EXPECT_EQ(ids.find("skipped"), std::nullopt);

    // Flagged now takes 6 and its class 7 to 9, so the second tree uses up 10 and Rock moves from
    // 7 to 11.
    const SceneEntityIds withFlagged(level, lookup, true);
    EXPECT_EQ(withFlagged.find("flagged"), std::optional<std::uint16_t>(6));
    EXPECT_EQ(withFlagged.find("flagged.hinge.pin"), std::optional<std::uint16_t>(8));
    EXPECT_EQ(withFlagged.find("rock"), std::optional<std::uint16_t>(11));
    EXPECT_EQ(withFlagged.find("skipped"), std::nullopt);

    EXPECT_EQ(SceneEntityIds(level, {}, false).ids.size(), 3u);  // no lookup: no nested entities
}

TEST(SceneEntityIds, AClassThatHoldsItselfStopsWithAnError) {
    Level loop;
    loop.objects = {LevelObject{"props/loop", "Again", "", {}, 0}};
    const ClassLookup lookup = [&](const std::string&) -> const Level* { return &loop; };
    Level level;
    level.objects = {LevelObject{"props/loop", "Start", "", {}, 0}};
    std::string deepest = "start";
    for (int i = 0; i < kMaxEntityNesting; ++i) deepest += ".again";
    EXPECT_EQ(errorText([&] { SceneEntityIds(level, lookup, false); }), "object classes nest too deeply at " + deepest);

    // Classes that fan out below the depth limit run into the entity limit instead of
    // taking a walk without end: five levels of sixteen make over a million.
    std::vector<Level> fan(5);
    // Siblings share the name W, so there are just six distinct dotted names, from top to
    // top.w.w.w.w.w. The limit must therefore count numbers used up, not names stored.
    for (int i = 0; i < 5; ++i) fan[i].objects.assign(16, LevelObject{"c" + std::to_string(i + 1), "W", "", {}, 0});
    const ClassLookup fanLookup = [&](const std::string& name) -> const Level* {
        const int i = name[1] - '0';
        return i < 5 ? &fan[i] : nullptr;
    };
    Level top;
    top.objects = {LevelObject{"c0", "Top", "", {}, 0}};
    EXPECT_EQ(errorText([&] { SceneEntityIds(top, fanLookup, false); }).rfind("scene has too many entities at top.w", 0), 0u);
}

}  // namespace
