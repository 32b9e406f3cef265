// The catalogue of script function names, checked against the tables as the game's script
// language defines them, written out here by hand.
#include "runtime/script/native_catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace vorel::runtime;

// The full list of function names, the support levels, the word lookup and the tables of each
// native group are compared with values written out here. Position carries meaning throughout: the
// full list is these words followed by the groups in a fixed order, and a name's row within its
// group equals the value of its kind. A change to a table's order or length therefore shows up in
// several tests at once. Lookups that take a script's spelling ignore letter case, while the group
// kind functions expect lower case.
const std::vector<std::string> kWordNames{
    "?", "!?", "?!", "??", "=", "=+", "callscript", "spawnscript", "wait", "enableobject", "enablecollision",
    "triggerobject", "enabletrigger", "enablebound", "getgamecomplete", "islevelunlocked", "isredbrickextraactive",
    "warningdialogbox", "informationbox", "fadescreen", "positionobject", "positionplayer", "scenechange", "killscript",
    "setproprocking", "waitforplatform", "setplatformspeed", "setplatformorigin", "setplatformtarget", "moveplatform",
    "playparticlesgo", "startdcam", "startdcamtrack", "dcamactive", "waitfordcam", "enddcam", "snapcamera",
    "shakescreen", "set3dfocusobject", "setdcamstartwait", "setdcamendwait", "camerafollow", "awardviewer",
    "bullettime", "spawndebris2colour", "vehiclesetai", "vehiclesetvoreld", "vehiclesetthrowobjects",
};

TEST(NativeCatalogue, HandledFunctionsListTheWordsThenEachGroup) {
    const std::vector<std::string> handled = handledScriptFunctions();
    // The 48 words and the 151 names of the groups make 199. This must hold before the comparisons
    // below, which read the list without checking its end.
    ASSERT_EQ(handled.size(), 199u);
    EXPECT_TRUE(std::equal(kWordNames.begin(), kWordNames.end(), handled.begin()));
    // The groups follow in their order, each in its table order.
    const std::vector<std::vector<std::string>> groups{
        objectNativeNames(),    vehicleNativeNames(),   progressNativeNames(),  musicNativeNames(),
        soundNativeNames(),     textNativeNames(),      objectiveNativeNames(), aiNativeNames(),
        animationNativeNames(), cutsceneNativeNames(),  effectNativeNames(),    worldNativeNames(),
        partyNativeNames(),
    };
    // Group sizes in the order of the list above; adding a native means changing its entry here as
    // well as the total.
    const std::size_t sizes[] = {15, 9, 25, 3, 10, 16, 15, 16, 13, 7, 3, 2, 17};
    std::size_t at = kWordNames.size();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        SCOPED_TRACE(g);
        // The size is asserted first so that the comparison and the running offset stay inside the
        // full list.
        ASSERT_EQ(groups[g].size(), sizes[g]);
        EXPECT_TRUE(std::equal(groups[g].begin(), groups[g].end(), handled.begin() + static_cast<std::ptrdiff_t>(at)));
        at += groups[g].size();
    }
    // With 48 words at indexes 0 to 47, index 48 is the first row of the first group.
    EXPECT_EQ(handled[48], "toggleuseable");
    EXPECT_EQ(handled.back(), "walnuts_startphase2");
    // 190 natives and 9 control words; only "informationbox" appears twice.
    EXPECT_EQ(std::count(handled.begin(), handled.end(), "informationbox"), 2);
    // One name stands in both the word list and the text group, so 199 entries give 198 different
    // names.
    EXPECT_EQ(std::set<std::string>(handled.begin(), handled.end()).size(), 198u);
    // Lookups fold a script's spelling to lower case, so a table name holding a capital could not
    // be matched.
    for (const std::string& name : handled) {
        EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << name;
    }
}

TEST(NativeCatalogue, SupportLevels) {
    struct Case {
        const char* name;
        int support;
    };
    // Support 1 means handled, 2 simplified and 0 unknown. In the word table the flag belongs to
    // the single name, so close relatives can differ: positionobject gives 1 and positionplayer 2.
    // Apart from letter case the match is exact, so a trailing space makes a name unknown.
    const Case cases[] = {
        // Word table: the simplified flag decides.
        {"callscript", 1}, {"?", 1}, {"informationbox", 2}, {"positionplayer", 2}, {"positionobject", 1},
        {"startdcam", 1}, {"startdcamtrack", 2}, {"waitforplatform", 2}, {"setplatformspeed", 1},
        {"setplatformorigin", 2}, {"vehiclesetthrowobjects", 1}, {"vehiclesetvoreld", 2}, {"camerafollow", 2},
        // Groups with their own flag.
        {"toggleuseable", 2}, {"printdebugstring", 1}, {"unlocklevel", 1}, {"quicksave", 2}, {"getlanguage", 2},
        {"subobjectivegotoenable", 1}, {"setactivewaypoint", 2}, {"setpartycharacter", 2}, {"streamroomin", 1},
        {"usepet", 1}, {"1-8_rejoinfight", 2},
        // Vehicles count as handled; the other groups as simplified.
        {"vehiclesetlocked", 1}, {"stopplayervehicle", 1}, {"playsound", 2}, {"overridemusic", 2}, {"showtally", 2},
        {"aimove", 2}, {"playcharanim", 2}, {"playcutscene", 2}, {"effectfadeobject", 2},
        // Letter case does not matter; anything else is unknown.
        {"CallScript", 1}, {"VEHICLESETLOCKED", 1}, {"ShowTipTextOnce", 2}, {"domagic", 0}, {"", 0}, {"call script", 0},
        {"callscript ", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(scriptFunctionSupport(c.name), c.support) << c.name;
}

TEST(NativeCatalogue, WordsAndGroupRowsOfNames) {
    EXPECT_EQ(scriptWordOf("informationbox"), kWordInformationBox);  // the word wins over the text group
    EXPECT_EQ(scriptWordOf("InformationBox"), 19);
    // Word numbers are not positions in the name list: moveplatform is the 30th name but word 40.
    // Do not derive one from the other.
    EXPECT_EQ(scriptWordOf("moveplatform"), 40);
    EXPECT_EQ(scriptWordOf("vehiclesetthrowobjects"), 58);
    EXPECT_EQ(scriptWordOf("nothing"), kWordUnknown);
    // The thirteen groups own the words 25 to 37, in the same order in which the full list strings
    // them together. One name from each group stands for the rest.
    const std::pair<const char*, int> groups[] = {
        {"killobject", 25}, {"vehiclejumpin", 26}, {"addstuds", 27}, {"stopmusic", 28}, {"stopsoundgo", 29},
        {"showdialogbg", 30}, {"blackoutmap", 31}, {"aipursuit", 32}, {"attachtoroom", 33},
        {"dcamcutscenefree", 34}, {"enabledistancefade", 35}, {"streamroomin", 36}, {"getinmech", 37},
    };
    for (const auto& [name, word] : groups) EXPECT_EQ(scriptWordOf(name), word) << name;

    // For a group native the word tells which group it is in and the kind tells the row there, so
    // both are needed to identify the call.
    const ScriptNative move = scriptNative("AiFollowSimplePath");
    EXPECT_EQ(move.word, kWordAiGroup);
    EXPECT_EQ(move.kind, static_cast<int>(AiNativeKind::AiFollowSimplePath));
    EXPECT_EQ(move.arguments, 5u);
    EXPECT_EQ(scriptNative("getcharacterunlocked").arguments, 2u);  // a number and the result variable
    // The count is the sum of the parts of the party shape checked further down: one string and
    // three numbers make 4.
    EXPECT_EQ(scriptNative("firebeamweapon").arguments, 4u);
    // Result variables count as arguments too; the two here are the two results in its party
    // shape.
    EXPECT_EQ(scriptNative("usepet").arguments, 2u);
    // This name is a word of its own and not a group row, yet it carries an argument count as
    // well.
    EXPECT_EQ(scriptNative("spawndebris2colour").arguments, 7u);
}

TEST(NativeCatalogue, GroupTablesGiveTheirRowsByKind) {
    // Each name list and kind function agree row for row.
    auto check = [](const std::vector<std::string>& names, auto kindOf) {
        // The kind is cast to a number and compared with the row, so inserting a name without
        // adding its kind at the same place fails from that row on.
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto kind = kindOf(names[i]);
            ASSERT_TRUE(kind.has_value()) << names[i];
            EXPECT_EQ(static_cast<std::size_t>(*kind), i) << names[i];
        }
        // The trailing space makes this a near miss of a real text native, which shows that names
        // are matched whole and not by prefix.
        EXPECT_FALSE(kindOf("informationbox ").has_value());
    };
    check(objectNativeNames(), objectNativeKind);
    check(vehicleNativeNames(), vehicleNativeKind);
    check(progressNativeNames(), progressNativeKind);
    check(musicNativeNames(), musicNativeKind);
    check(soundNativeNames(), soundNativeKind);
    check(textNativeNames(), textNativeKind);
    check(objectiveNativeNames(), objectiveNativeKind);
    check(aiNativeNames(), aiNativeKind);
    check(animationNativeNames(), animationNativeKind);
    check(cutsceneNativeNames(), cutsceneNativeKind);
    check(effectNativeNames(), effectNativeKind);
    check(worldNativeNames(), worldNativeKind);
    check(partyNativeNames(), partyNativeKind);
    EXPECT_FALSE(objectNativeKind("ToggleUseable").has_value());  // callers lower-case first

    EXPECT_TRUE(objectNativeTakesValue(ObjectNativeKind::EnableObjectFade));
    EXPECT_FALSE(objectNativeTakesValue(ObjectNativeKind::KillObject));
    EXPECT_FALSE(objectNativeIsStandIn(ObjectNativeKind::RevealCollectable));
    // The object group has 15 rows, 0 to 14, so 15 is the first value past its end and must give a
    // plain false.
    EXPECT_FALSE(objectNativeTakesValue(static_cast<ObjectNativeKind>(15)));

    // Expected results by row for the nine vehicle natives; reordering the vehicle kinds means
    // reordering these too.
    const std::uint32_t forms[] = {1, 1, 1, 1, 0, 0, 2, 3, 1};
    for (std::uint32_t k = 0; k < 9; ++k) EXPECT_EQ(vehicleNativeArgs(static_cast<VehicleNativeKind>(k)), forms[k]) << k;
    EXPECT_EQ(vehicleNativeArgs(static_cast<VehicleNativeKind>(9)), 0u);

    const ProgressArgumentShape path = progressNativeShape(ProgressNativeKind::EnableTrafficPath);
    EXPECT_EQ(path.numberCount, 1u);
    EXPECT_EQ(path.nameFirst, 1);
    EXPECT_EQ(path.resultVariable, 0);
    EXPECT_EQ(progressNativeShape(ProgressNativeKind::EnableStudsByGroup).numberCount, 2u);
    EXPECT_FALSE(progressNativeIsStandIn(ProgressNativeKind::IsRedBrickBought));

    const PartyArgumentShape beam = partyNativeShape(PartyNativeKind::FireBeamWeapon);
    EXPECT_EQ(beam.strings, 1u);
    EXPECT_EQ(beam.numbers, 3u);
    EXPECT_EQ(partyNativeShape(PartyNativeKind::UsePet).results, 2u);
    // A kind past the 17 party rows gives an empty shape.
    EXPECT_EQ(partyNativeShape(static_cast<PartyNativeKind>(40)).strings, 0u);

    EXPECT_EQ(musicNativeArguments(MusicNativeKind::AutomaticMusic), 0u);
    // The result is the zero-based position of the argument that names an object, and -1 when the
    // call has none. Position 0 is a valid answer, so callers must test for a negative value and
    // not for zero.
    EXPECT_EQ(soundNativeObjectArgument(SoundNativeKind::PlaySoundGo), 1);
    EXPECT_EQ(soundNativeObjectArgument(SoundNativeKind::StopSound), -1);
    EXPECT_EQ(soundNativeObjectArgument(SoundNativeKind::VehicleEnableDrivingMusic), 0);
    EXPECT_EQ(textNativeArguments(TextNativeKind::ShowTally), 5u);
    EXPECT_EQ(objectiveNativeArguments(ObjectiveNativeKind::PanMapToObject), 4u);
    // Out-of-range kinds are not treated alike across the groups. Here 99 falls back to the first
    // objective row and reports its 2 arguments, while the vehicle and world counts give 0.
    EXPECT_EQ(objectiveNativeArguments(static_cast<ObjectiveNativeKind>(99)), 2u);
    EXPECT_TRUE(objectiveNativeIsStandIn(static_cast<ObjectiveNativeKind>(99)));  // as the first row
    EXPECT_FALSE(objectiveNativeIsStandIn(ObjectiveNativeKind::SubObjectiveEnemyEnable));
    EXPECT_EQ(aiNativeObjects(AiNativeKind::AiFaceTarget), 2u);
    EXPECT_EQ(aiNativeArguments(AiNativeKind::AiRunAway), 1u);
    EXPECT_EQ(animationNativeArguments(AnimationNativeKind::AttachToBoneRot), 6u);
    EXPECT_EQ(cutsceneNativeArguments(CutsceneNativeKind::DCamCutscenePlay), 5u);
    EXPECT_EQ(effectNativeArguments(EffectNativeKind::EffectFadeObject), 5u);
    EXPECT_EQ(worldNativeArguments(WorldNativeKind::SetPartyCharacter), 3u);
    // The world group has two rows, 0 and 1, so 2 is the first kind past the end.
    EXPECT_EQ(worldNativeArguments(static_cast<WorldNativeKind>(2)), 0u);
    EXPECT_FALSE(worldNativeIsStandIn(WorldNativeKind::StreamRoomIn));
}

}  // namespace
