// The progress natives over a working copy of a save slot.
#include "runtime/script/progress_natives.hpp"

#include "runtime/script/script_runner.hpp"
#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

using Bits = std::vector<std::pair<std::size_t, int>>;  // (byte, bit) of every set bit

// Walks bytes upwards and, within a byte, bits from lowest to highest, so expected lists must be
// written in that order. Because it scans the whole image, comparing its result also proves that
// no other bit was set: an empty list means an untouched, all-zero image.
Bits setBits(const std::vector<std::uint8_t>& image) {
    Bits out;
    for (std::size_t i = 0; i < image.size(); ++i) {
        for (int b = 0; b < 8; ++b) {
            if ((image[i] >> b) & 1) out.emplace_back(i, b);
        }
    }
    return out;
}

// A world whose script "s" runs the calls after setting nan, inf and ninf.
struct ProgressWorld {
    ScriptWorld world;
    // The level goes through the fixture's writer and reader before the runner sees it, so the
    // calls under test are the ones read back from the level format, not the vectors passed in.
    explicit ProgressWorld(std::vector<ScriptCall> calls, std::vector<LevelParam> params = {})
        : world(levelOf(std::move(calls), std::move(params))) {}
    // Prepends three divisions by zero: 0/0 gives nan, 1/0 gives inf and -1/0 gives minus
    // infinity. Scripts need this because the words nan and inf are not number literals, so an
    // argument such as "nan" reads the variable set here.
    static Level levelOf(std::vector<ScriptCall> calls, std::vector<LevelParam> params) {
        std::vector<ScriptCall> all = {scriptCall("=+", {"nan", "0", "/", "0"}), scriptCall("=+", {"inf", "1", "/", "0"}),
                                       scriptCall("=+", {"ninf", "-1", "/", "0"})};
        for (ScriptCall& c : calls) all.push_back(std::move(c));
        Level level;
        level.scripts.push_back(levelScript("s", std::move(all)));
        level.params = std::move(params);
        return level;
    }
    // Anything a script should find in the progress state, such as the language or the slot image,
    // has to be set before this call. The returned reference points into this world's runner, so
    // it is valid only while the ProgressWorld lives.
    ProgressNativeState& run() {
        world.runner.start("s");
        return world.runner.progress;
    }
};

// Each character n owns two bits from byte 20924, and unlocking sets the lower one, bit 2n. For 69
// that is bit 138, which is byte 20941 bit 2, and its newly-unlocked bit 69 from 21009 is byte
// 21017 bit 5.
TEST(ProgressNatives, UnlockingAndLockingCharacters) {
    struct Case {
        const char* name;
        std::vector<ScriptCall> calls;
        Bits bits;
        // One entry per unlock call rather than per character, so unlocking 19 twice lists it
        // twice while the image looks the same as after one call.
        std::vector<std::uint32_t> unlocked;
        std::vector<std::uint32_t> locked;
    };
    const Case cases[] = {
        // Party bit 1, the pair of character 19 (bit 38 from 20924), newly-unlocked bit 19 from 21009.
        {"19", {scriptCall("unlockcharacter", {"19"})}, {{20923, 1}, {20928, 6}, {21011, 3}}, {19}, {}},
        {"19 twice", {scriptCall("unlockcharacter", {"19"}), scriptCall("UnlockCharacter", {"19"})},
         {{20923, 1}, {20928, 6}, {21011, 3}}, {19, 19}, {}},
        {"9 is never newly unlocked", {scriptCall("unlockcharacter", {"9"})}, {{20923, 0}, {20926, 2}}, {9}, {}},
        {"16 has no party bit", {scriptCall("unlockcharacter", {"16"})}, {{20928, 0}, {21011, 0}}, {16}, {}},
        {"5 is only listed", {scriptCall("unlockcharacter", {"5"})}, {}, {5}, {}},
        {"lock 5 does nothing", {scriptCall("lockcharacter", {"5"})}, {}, {}, {}},
        {"lock keeps the pair", {scriptCall("unlockcharacter", {"69"}), scriptCall("lockcharacter", {"69"})},
         {{20941, 2}, {21017, 5}}, {69}, {69}},
        {"nan is character 0", {scriptCall("unlockcharacter", {"nan"})}, {}, {0}, {}},
        {"no argument", {scriptCall("unlockcharacter")}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case keeps bits and lists from leaking into the next one.
        ProgressWorld w(c.calls);
        ProgressNativeState& p = w.run();
        EXPECT_EQ(setBits(p.image), c.bits);
        EXPECT_EQ(p.unlockedCharacters, c.unlocked);
        EXPECT_EQ(p.lockedCharacters, c.locked);
        // Holds for the odd cases too: nan becomes 0 and a missing argument drops the call, and
        // neither counts as a write beyond the image.
        EXPECT_EQ(p.outOfRange, 0u);
    }
}

// Works on the state directly, without a script. Character 1 reads as unlocked although only 9 and
// 140 were unlocked, while 2 does not, so an answer can't be predicted from the number's own bit
// alone. Zero and negative numbers answer false.
TEST(ProgressNatives, CharacterUnlockedReadsTheMappedPair) {
    ProgressNativeState p;
    p.unlockCharacter(9);
    p.unlockCharacter(140);
    const std::pair<std::int32_t, bool> cases[] = {{1, true},   {2, false},  {8, true},  {9, true},
                                                   {140, true}, {141, false}, {-1, false}, {0, false}};
    for (const auto& [number, unlocked] : cases) EXPECT_EQ(p.characterUnlocked(number), unlocked) << number;
}

TEST(ProgressNatives, RacesCountOneSaveAndWritesBeyondTheImageOnlyCount) {
    ProgressWorld w({scriptCall("setracewon", {"2"}), scriptCall("setracewon", {"2"}),
                     scriptCall("countraceswon", {"races"}), scriptCall("setracewon", {"8"}),
                     scriptCall("countraceswon", {"races2"})});
    ProgressNativeState& p = w.run();
    // Three setracewon calls leave two requests, since winning race 2 again changes nothing and
    // must not ask for another save.
    EXPECT_EQ(p.saveRequests, 2u);
    EXPECT_EQ(w.world.value("races"), 1.0f);
    EXPECT_EQ(w.world.value("races2"), 2.0f);
    // Race n is bit n - 2 from byte 20992, so race 2 is bit 0 and race 8 is bit 6.
    EXPECT_EQ(setBits(p.image), (Bits{{20992, 0}, {20992, 6}}));

    // Below 2 (and beyond the image above) nothing is won, so nothing asks for a save.
    for (const char* n : {"1", "0", "-5", "nan", "ninf", "inf", "3000000000", "200000"}) {
        SCOPED_TRACE(n);
        ProgressWorld beyond({scriptCall("setracewon", {n})});
        ProgressNativeState& q = beyond.run();
        EXPECT_EQ(q.outOfRange, 1u);
        EXPECT_EQ(q.saveRequests, 0u);
        EXPECT_TRUE(setBits(q.image).empty());
    }
}

// The argument is cut to an integer, then to a signed byte n, and bit 2n from byte 20960 is set.
// For 8.9 that is level 8, bit 16, byte 20962 bit 0. Level 9 still gets its image bit but does not
// appear in the runner's mask.
TEST(ProgressNatives, UnlockLevelReportsOnlyLevelsZeroToEight) {
    struct Case {
        const char* n;
        Bits bits;
        // Expected mask with one bit per level. Bit 2, the value 4, is present in every case, even
        // where the call unlocks nothing, so 3 gives 4 | 8 and nan, read as level 0, gives 4 | 1.
        std::uint32_t levels;
        std::uint32_t outOfRange;
    };
    const Case cases[] = {
        {"300", {{20971, 0}}, 4, 0},  // cut to 44: bit 88 from 20960
        {"3", {{20960, 6}}, 4 | 8, 0},
        {"8.9", {{20962, 0}}, 4 | 256, 0},
        {"9", {{20962, 2}}, 4, 0},
        {"-1", {}, 4, 1},
        {"nan", {{20960, 0}}, 5, 0},
        {"3000000000", {}, 4, 1},  // saturates to 0x7fffffff, whose low byte is -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        ProgressWorld w({scriptCall("unlocklevel", {c.n})});
        ProgressNativeState& p = w.run();
        EXPECT_EQ(setBits(p.image), c.bits);
        // The mask belongs to the runner and not to the progress state, so a change to unlocklevel
        // has to keep both in step.
        EXPECT_EQ(w.world.runner.levelsUnlocked, c.levels);
        EXPECT_EQ(p.outOfRange, c.outOfRange);
    }
}

TEST(ProgressNatives, LanguageAnswersThroughTheLevelVariable) {
    struct Case {
        std::uint8_t language;
        bool hasVariable;
        float expected;
    };
    // The parameter value 300 is cut to a byte, 300 - 256 = 44. The answer is -1 when the language
    // has no variable in the level, and also for 0 and 13.
    const Case cases[] = {{1, true, 44}, {1, false, -1}, {13, true, -1}, {0, true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        std::vector<LevelParam> params;
        if (c.hasVariable) params.push_back(levelIntParam("Language_English", 300));
        // Present in every case, to show that a language other than Korean does not pick up this
        // variable.
        params.push_back(levelIntParam("Language_Korean", -3));
        ProgressWorld w({scriptCall("getlanguage", {"lang"})}, params);
        w.world.runner.progress.language = c.language;
        w.run();
        EXPECT_EQ(w.world.value("lang"), c.expected);
    }
    // A float variable keeps its sign; an integer parameter presets its unsigned value, which
    // saturates before it is cut to a signed byte.
    ProgressWorld korean({scriptCall("getlanguage", {"lang"})}, {levelFloatParam("Language_Korean", -3)});
    korean.world.runner.progress.language = 12;
    korean.run();
    EXPECT_EQ(korean.world.value("lang"), -3.0f);
    // As an unsigned value -3 is 4294967293, which saturates to 0x7fffffff; the low byte 0xff then
    // reads as -1. The float parameter above avoids this and answers -3.
    ProgressWorld unsignedKorean({scriptCall("getlanguage", {"lang"})}, {levelIntParam("Language_Korean", -3)});
    unsignedKorean.world.runner.progress.language = 12;
    unsignedKorean.run();
    EXPECT_EQ(unsignedKorean.world.value("lang"), -1.0f);
    // The name comes without the "Language_" prefix that the level parameters carry.
    EXPECT_EQ(languageParameterName(8), std::optional<std::string>("Portuguese"));
    EXPECT_EQ(languageParameterName(13), std::nullopt);
}

TEST(ProgressNatives, StudsAndStudGroupsSaturate) {
    struct Case {
        const char* n;
        // What a single call adds: the argument is truncated and held between 0 and 4294967295, so
        // negative values add nothing.
        std::uint64_t studs;
    };
    const Case cases[] = {{"-5", 0},   {"2.9", 2}, {"nan", 0}, {"inf", 4294967295u}, {"ninf", 0},
                          {"3000000000", 3000000000u}, {"5000000000", 4294967295u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        ProgressWorld w({scriptCall("addstuds", {c.n}), scriptCall("addstuds", {c.n})});
        ProgressNativeState& p = w.run();
        // The sum is wider than 32 bits: two calls with inf give 8589934590, which would wrap in a
        // 32-bit total. Taking it also resets it, as the next line checks.
        EXPECT_EQ(p.takeStudsAdded(), 2 * c.studs);
        EXPECT_EQ(p.takeStudsAdded(), 0u);
    }
    ProgressWorld w({scriptCall("enablestudsbygroup", {"3", "-1"}), scriptCall("enablestudsbygroup", {"300", "nan"}),
                     scriptCall("enablestudsbygroup", {"inf", "inf"}), scriptCall("enablestudsbygroup", {"ninf", "ninf"}),
                     scriptCall("enablestudsbygroup", {"4"})});
    ProgressNativeState& p = w.run();
    std::vector<std::pair<int, int>> groups;
    for (const StudGroupRequest& r : p.takeStudGroupRequests()) groups.emplace_back(r.group, r.enabled);
    // Five calls leave four requests, because the one without a second argument is dropped. Both
    // values are kept as low bytes: 300 becomes 44 and -1 becomes 255, while inf gives 255 and
    // ninf gives 0.
    EXPECT_EQ(groups, (std::vector<std::pair<int, int>>{{3, 255}, {44, 0}, {255, 255}, {0, 0}}));
    EXPECT_TRUE(p.takeStudGroupRequests().empty());
}

TEST(ProgressNatives, RewardsSavesAndTheRacingCar) {
    ProgressWorld w({scriptCall("givereward", {"258"}), scriptCall("quicksave"), scriptCall("isracingcarawarded", {"before"}),
                     scriptCall("awardracingcar"), scriptCall("isracingcarawarded", {"after"})});
    ProgressNativeState& p = w.run();
    // Rewards are cut to a byte as well: 258 - 256 = 2.
    EXPECT_EQ(p.rewards, std::vector<std::uint32_t>{2});
    EXPECT_EQ(p.saveRequests, 3u);
    EXPECT_EQ(w.world.value("before"), 0.0f);
    EXPECT_EQ(w.world.value("after"), 1.0f);
    EXPECT_EQ(setBits(p.image), (Bits{{20973, 0}, {21004, 0}, {21032, 1}}));

    // With bit 1 of byte 20968 set, byte 21032 is left alone.
    ProgressWorld seen({scriptCall("awardracingcar")});
    std::vector<std::uint8_t> slot(21040, 0);
    slot[20968] = 2;
    // The expected list below has only bit 0 in this byte, so awarding the car must clear the
    // upper four bits, not merely set bit 0 beside them.
    slot[21004] = 0xf0;
    seen.world.runner.progress.setSlotImage(slot);
    EXPECT_EQ(setBits(seen.run().image), (Bits{{20968, 1}, {20973, 0}, {21004, 0}}));
}

TEST(ProgressNatives, QueriesAbilitiesAndRequests) {
    std::vector<std::uint8_t> slot(21040, 0);
    // Red brick n is bit n from byte 20920, so brick 10 is byte 20921 bit 2 and its neighbour 9
    // stays unset.
    slot[20921] = 0x04;  // red brick 10
    ProgressWorld w({
        scriptCall("isredbrickbought", {"10", "ten"}),
        scriptCall("isredbrickbought", {"9", "nine"}),
        scriptCall("isredbrickbought", {"-1", "far"}),
        scriptCall("getcharacterunlocked", {"8", "eight"}),
        scriptCall("getcharacterunlocked", {"141", "beyond"}),
        scriptCall("getplayernumber", {"player"}),
        scriptCall("getplayernumber"),
        scriptCall("unlockability", {"3"}),
        scriptCall("unlockability", {"12"}),
        scriptCall("lockability", {"12"}),
        scriptCall("disablesuperbuiltitsave", {"Tower", "3"}),
        scriptCall("disablesuperbuiltitsave", {"Tower"}),
        scriptCall("enabletrafficpath", {"Road", "0"}),
        scriptCall("settrafficmaxvehicles", {"4.5"}),
        scriptCall("enabletrafficandpedestrians", {"nan"}),
        scriptCall("setparachutedeployheight", {"12.5"}),
        scriptCall("enablesuperbricks", {"2"}),
        scriptCall("setraceinprogress", {"0"}),
        scriptCall("unlockscanner"),
    });
    w.world.runner.progress.setSlotImage(slot);
    ProgressNativeState& p = w.run();
    EXPECT_EQ(w.world.value("ten"), 1.0f);
    EXPECT_EQ(w.world.value("nine"), 0.0f);
    EXPECT_EQ(w.world.value("far"), 0.0f);
    // Character 8 counts as unlocked although the slot holds no character bit at all.
    EXPECT_EQ(w.world.value("eight"), 1.0f);
    EXPECT_EQ(w.world.value("beyond"), 0.0f);
    EXPECT_EQ(w.world.value("player"), 1.0f);
    // Ability 3 is bit 3 from byte 20974. Ability 12 was unlocked and then locked again, so it
    // leaves no trace, and the queries must not write to the image either.
    EXPECT_EQ(setBits(p.image), (Bits{{20921, 2}, {20974, 3}}));
    // Only the call with both arguments is recorded; the one that names just the object is
    // dropped. Recorded object and path names are folded to lower case.
    ASSERT_EQ(p.superBuiltItSaves.size(), 1u);
    EXPECT_EQ(p.superBuiltItSaves[0].object, "tower");
    EXPECT_TRUE(p.superBuiltItSaves[0].disable);
    ASSERT_EQ(p.trafficPaths.size(), 1u);
    EXPECT_EQ(p.trafficPaths[0].path, "road");
    EXPECT_FALSE(p.trafficPaths[0].enable);
    EXPECT_EQ(p.trafficMaxVehicles, std::vector<float>{4.5f});
    // The separate flag tells a script that asked for "off" from one that never asked. Here nan
    // counts as off, yet the request itself is still noted.
    EXPECT_TRUE(p.trafficEnabledSet);
    EXPECT_FALSE(p.trafficEnabled);
    EXPECT_TRUE(p.parachuteDeployHeightSet);
    EXPECT_EQ(p.parachuteDeployHeight, 12.5f);
    EXPECT_TRUE(p.superBricksEnabledSet && p.superBricksEnabled);
    EXPECT_TRUE(p.raceInProgressSet);
    EXPECT_FALSE(p.raceInProgress);
    EXPECT_TRUE(p.scannerUnlocked);
}

TEST(ProgressNatives, SlotImageAndSaveRequests) {
    ProgressNativeState p;
    EXPECT_EQ(p.image.size(), 21040u);
    std::vector<std::uint8_t> shortSlot(100);
    // Fills the bytes with 1 to 100, none of them zero, so a copied byte can't be mistaken for the
    // zero padding that follows.
    for (std::size_t i = 0; i < shortSlot.size(); ++i) shortSlot[i] = static_cast<std::uint8_t>(i + 1);
    p.setSlotImage(shortSlot);
    ASSERT_EQ(p.image.size(), 21040u);
    EXPECT_TRUE(std::equal(shortSlot.begin(), shortSlot.end(), p.image.begin()));
    EXPECT_EQ(p.image[100], 0);
    p.setSlotImage(std::vector<std::uint8_t>(30000, 7));
    EXPECT_EQ(p.image.size(), 21040u);

    // An empty slot must wipe the image: any byte of 7 left from the previous call would show up
    // in the bit list below.
    p.setSlotImage({});
    p.requestSave(0x01020304);
    EXPECT_EQ(p.saveRequests, 1u);
    // The value is stored lowest byte first from 20880: 04 is bit 2, 03 is bits 0 and 1, 02 is bit
    // 1 and 01 is bit 0.
    EXPECT_EQ(setBits(p.image), (Bits{{20880, 2}, {20881, 0}, {20881, 1}, {20882, 1}, {20883, 0}}));
    p.setBit(21039, 7, true);
    // Bit 8 of the last byte carries over into byte 21040, just past the end, so it is counted and
    // not written. Bit 7 on the line before is the last one that fits.
    p.setBit(21039, 8, true);
    EXPECT_EQ(p.outOfRange, 1u);
    EXPECT_TRUE(p.bit(21039, 7));
    EXPECT_FALSE(p.bit(21040, 0));
}

}  // namespace
