/*
 * Holds the tables of script function names and answers questions about them: which word and group
 * a name belongs to, how many arguments it needs and how it is supported. Each group has its own
 * table, and a row's position is the numeric value of that group's kind, so the tables and the
 * kind enums must keep the same order. Callers either go through lookUp, which lower-cases the
 * name and tries the words before the groups, or ask one group directly with a name already in
 * lower case. The accessors that take a kind also accept values outside the table and return a
 * fixed fallback for them.
 */
#include "runtime/script/native_catalogue.hpp"

#include "assets/path_name_hash.hpp"

#include <array>

namespace vorel::runtime {

namespace {

// The words that lookUp tries before any group, so a name listed here hides the same name in a
// group table. Several names can share one word number, as the four platform rows do. The array
// size must match the rows: a larger size adds rows with an empty name, which an empty lookup
// would match.
constexpr std::array<ScriptWordRow, 48> kWords{{
    {"?", kWordIf, false, 3},
    {"!?", kWordElse, false, 0},
    {"?!", kWordElseIf, false, 3},
    {"??", kWordEnd, false, 0},
    {"=", kWordAssign, false, 2},
    {"=+", kWordArithmetic, false, 4},
    {"callscript", kWordCallScript, false, 1},
    {"spawnscript", kWordSpawnScript, false, 1},
    {"wait", kWordWait, false, 0},
    {"enableobject", kWordEnableObject, false, 2},
    {"enablecollision", kWordEnableCollision, false, 2},
    {"triggerobject", kWordTriggerObject, false, 2},
    {"enabletrigger", kWordEnableTrigger, false, 2},
    {"enablebound", kWordEnableBound, false, 2},
    {"getgamecomplete", kWordGetGameComplete, false, 1},
    {"islevelunlocked", kWordIsLevelUnlocked, false, 2},
    {"isredbrickextraactive", kWordIsRedBrickExtraActive, false, 2},
    {"warningdialogbox", kWordWarningDialogBox, false, 0},
    {"informationbox", kWordInformationBox, true, 1},
    {"fadescreen", kWordFadeScreen, false, 1},
    {"positionobject", kWordPositionObject, false, 2},
    {"positionplayer", kWordPositionPlayer, true, 2},
    {"scenechange", kWordSceneChange, false, 1},
    {"killscript", kWordKillScript, false, 1},
    {"setproprocking", kWordSetPropRocking, false, 2},
    {"waitforplatform", kWordWaitForPlatform, true, 1},
    {"setplatformspeed", kWordPlatform, false, 2},
    {"setplatformorigin", kWordPlatform, true, 2},
    {"setplatformtarget", kWordPlatform, true, 2},
    {"moveplatform", kWordPlatform, false, 3},
    {"playparticlesgo", kWordPlayParticlesGo, true, 6},
    {"startdcam", kWordStartDCam, false, 4},
    {"startdcamtrack", kWordStartDCamTrack, true, 4},
    {"dcamactive", kWordDCamActive, true, 2},
    {"waitfordcam", kWordWaitForDCam, false, 0},
    {"enddcam", kWordEndDCam, false, 0},
    {"snapcamera", kWordSnapCamera, true, 0},
    {"shakescreen", kWordShakeScreen, true, 3},
    {"set3dfocusobject", kWordSet3dFocusObject, true, 0},
    {"setdcamstartwait", kWordSetDCamStartWait, false, 1},
    {"setdcamendwait", kWordSetDCamEndWait, false, 1},
    {"camerafollow", kWordCameraFollow, true, 0},
    {"awardviewer", kWordAwardViewer, false, 0},
    {"bullettime", kWordBulletTime, true, 3},
    {"spawndebris2colour", kWordSpawnDebris2Colour, true, 7},
    {"vehiclesetai", kWordVehicleSetAi, true, 1},
    {"vehiclesetvoreld", kWordVehicleSetVoreld, true, 3},
    {"vehiclesetthrowobjects", kWordVehicleSetThrowObjects, false, 2},
}};

// A group row: name, least arguments, simplified flag, and one group-specific number
// (object: takes a value; vehicle: argument form; sound: object argument; ai: leading names).
struct Row {
    // Compared exactly, so names here must be written in lower case to be found.
    std::string_view name;
    // Callers check the call's size against this before they index its arguments, so a number set
    // too low lets them read past the end.
    unsigned arguments;
    bool simplified;
    // Means something different in each table and is 0 throughout the tables that do not use it,
    // so read it through that group's accessor.
    int extra;
};

// Row order is the order of ObjectNativeKind, since kindOf casts the index; a row inserted in the
// middle shifts every kind after it. The rows marked 1 are those with two arguments, the object
// and its value.
constexpr std::array<Row, 15> kObject{{
    {"toggleuseable", 2, true, 1},
    {"enabletargetable", 2, true, 1},
    {"setindestructible", 2, true, 1},
    {"activeduringdcam", 2, true, 1},
    {"objectunshovable", 2, true, 1},
    {"toggleupdateflag", 2, true, 1},
    {"resetobject", 1, true, 0},
    {"skiptofinalstate", 1, true, 0},
    {"printdebugstring", 1, false, 0},
    {"revealcollectable", 1, false, 0},
    {"destroyprop", 1, true, 0},
    {"killobject", 1, true, 0},
    {"enableshadow", 2, true, 1},
    {"enableswitch", 2, true, 1},
    {"enableobjectfade", 2, true, 1},
}};

// The last number selects an argument form and is not a count: vehiclejumpin and vehiclesetlocked
// both need two arguments but have forms 2 and 1. The simplified flag is false in all rows, and
// groupNative sets the support level itself.
constexpr std::array<Row, 9> kVehicle{{
    {"vehiclesetlocked", 2, false, 1},
    {"vehiclesetforcedstop", 2, false, 1},
    {"setforcedstoponmyvehicle", 2, false, 1},
    {"vehicleallowjumpout", 2, false, 1},
    {"vehiclesetunshovable", 1, false, 0},
    {"vehiclejumpout", 1, false, 0},
    {"vehiclejumpin", 2, false, 2},
    {"stopplayervehicle", 1, false, 3},
    {"vehiclesettopspeed", 2, false, 1},
}};

// Has a shape in place of a plain count, so argumentsOf and the generic branch of groupNative
// cannot be used with it.
struct ProgressRow {
    std::string_view name;
    ProgressArgumentShape shape;
    bool simplified;
};

// The three shape numbers add up to the least argument count: getcharacterunlocked with {1, 0, 1}
// needs 2, quicksave with {0, 0, 0} needs none.
constexpr std::array<ProgressRow, 25> kProgress{{
    {"enablestudsbygroup", {2, 0, 0}, true},
    {"givereward", {1, 0, 0}, true},
    {"unlockability", {1, 0, 0}, true},
    {"unlockcharacter", {1, 0, 0}, true},
    {"lockcharacter", {1, 0, 0}, true},
    {"setraceinprogress", {1, 0, 0}, true},
    {"addstuds", {1, 0, 0}, true},
    {"quicksave", {0, 0, 0}, true},
    {"awardracingcar", {0, 0, 0}, true},
    {"countraceswon", {0, 0, 1}, false},
    {"isracingcarawarded", {0, 0, 1}, false},
    {"setracewon", {1, 0, 0}, true},
    {"unlocklevel", {1, 0, 0}, false},
    {"disablesuperbuiltitsave", {1, 1, 0}, true},
    {"setparachutedeployheight", {1, 0, 0}, true},
    {"lockability", {1, 0, 0}, true},
    {"enablesuperbricks", {1, 0, 0}, true},
    {"getcharacterunlocked", {1, 0, 1}, false},
    {"getlanguage", {0, 0, 1}, true},
    {"getplayernumber", {0, 0, 1}, true},
    {"isredbrickbought", {1, 0, 1}, false},
    {"unlockscanner", {0, 0, 0}, true},
    {"enabletrafficandpedestrians", {1, 0, 0}, true},
    {"settrafficmaxvehicles", {1, 0, 0}, true},
    {"enabletrafficpath", {1, 1, 0}, false},
}};

// musicNative reads into an array of one number, so a row with more arguments would need that
// array enlarged.
constexpr std::array<Row, 3> kMusic{{
    {"overridemusic", 1, true, 0},
    {"automaticmusic", 0, true, 0},
    {"stopmusic", 1, true, 0},
}};

// The last number is the index of the argument that names an object, or -1 for none: playsoundgo
// has it second (1), playsoundatobject first (0).
constexpr std::array<Row, 10> kSound{{
    {"playsound", 2, true, -1},
    {"playsoundgo", 3, true, 1},
    {"playsoundatobject", 2, true, 0},
    {"stopsound", 3, true, -1},
    {"stopsoundgo", 3, true, 1},
    {"registersound", 2, true, -1},
    {"scalesoundfrequency", 3, true, -1},
    {"setsoundvolume", 3, true, -1},
    {"vehiclestopsounds", 1, true, 0},
    {"vehicleenabledrivingmusic", 2, true, 0},
}};

// informationbox is also in kWords, so lookUp reports it as a word and never reaches this row.
// textNativeKind still finds it here, and removing it would shift the two kinds after it.
constexpr std::array<Row, 16> kText{{
    {"showtiptextonce", 1, true, 0},
    {"showtiptexttimed", 2, true, 0},
    {"showdialoguetext", 3, true, 0},
    {"showdialoguetexttimed", 4, true, 0},
    {"showdialogbg", 1, true, 0},
    {"setmissiontitle", 1, true, 0},
    {"setmissionsummary", 1, true, 0},
    {"showintrotext", 1, true, 0},
    {"showleveltext", 0, true, 0},
    {"showcharacterintro", 1, true, 0},
    {"showtally", 5, true, 0},
    {"showbosshearts", 2, true, 0},
    {"showracestart", 0, true, 0},
    {"informationbox", 1, true, 0},
    {"showportraitovervehicle", 2, true, 0},
    {"showinfopointer", 2, true, 0},
}};

// The first row also serves as the fallback of objectiveNativeIsStandIn, so changing its flag
// changes the answer for unknown kinds.
constexpr std::array<Row, 15> kObjective{{
    {"setactivewaypoint", 2, true, 0},
    {"subobjectivegotoenable", 3, false, 0},
    {"subobjectiveenemyenable", 3, false, 0},
    {"subobjectivearrowgotoenable", 2, false, 0},
    {"subobjectivearrowenemyenable", 2, false, 0},
    {"enableminimapwipe", 1, true, 0},
    {"enablescanner", 1, true, 0},
    {"overridescannable", 2, true, 0},
    {"panmaptoobject", 4, true, 0},
    {"setmapdummylocobj", 1, true, 0},
    {"clearmapdummylocobj", 0, true, 0},
    {"enablescannerbutton", 1, true, 0},
    {"blackoutmap", 1, true, 0},
    {"removescannermapmarker", 0, true, 0},
    {"disableicon", 2, true, 0},
}};

// The last number counts the leading arguments that are names: aimove takes two names and then one
// more argument, aifacetarget two names and nothing else.
constexpr std::array<Row, 16> kAi{{
    {"aienable", 2, true, 1},
    {"aiactive", 1, true, 1},
    {"aimove", 3, true, 2},
    {"aimovenoavoid", 3, true, 2},
    {"aifacetarget", 2, true, 2},
    {"aiignoreplayer", 2, true, 1},
    {"ainostate", 1, true, 1},
    {"characterinvulnerable", 2, true, 1},
    {"aisuperjump", 3, true, 2},
    {"airesetstate", 1, true, 1},
    {"aifollowsimplepath", 5, true, 2},
    {"aipursuit", 3, true, 2},
    {"aicantattack", 2, true, 1},
    {"aistalkplayer", 2, true, 1},
    {"aimillabout", 2, true, 1},
    {"airunaway", 1, true, 1},
}};

// The last number is unused here and in the cutscene, effect and world tables below; only the
// argument count and the flag matter.
constexpr std::array<Row, 13> kAnimation{{
    {"playcharanim", 4, true, 0},
    {"playanimation", 5, true, 0},
    {"loadanimation", 4, true, 0},
    {"unloadanimation", 2, true, 0},
    {"stopcharanim", 1, true, 0},
    {"stopanim", 1, true, 0},
    {"waitforcurrentanim", 1, true, 0},
    {"waitforcurrentcharanim", 1, true, 0},
    {"attachobject", 2, true, 0},
    {"attachtobone", 4, true, 0},
    {"attachtobonerot", 6, true, 0},
    {"attachtoworldroot", 1, true, 0},
    {"attachtoroom", 1, true, 0},
}};

constexpr std::array<Row, 7> kCutscene{{
    {"dcamcutsceneload", 1, true, 0},
    {"dcamcutsceneplay", 5, true, 0},
    {"dcamcutscenewait", 1, true, 0},
    {"dcamcutscenefree", 1, true, 0},
    {"dcamcutscenefadedisable", 0, true, 0},
    {"playcutscene", 1, true, 0},
    {"playcutscenenofadebackin", 1, true, 0},
}};

// effectNative indexes up to a[4] for the first row and a[1] for the other two, relying on these
// counts.
constexpr std::array<Row, 3> kEffect{{
    {"effectfadeobject", 5, true, 0},
    {"enabledistancefade", 2, true, 0},
    {"addtosemitransnearcameralist", 2, true, 0},
}};

// The flags differ here: setpartycharacter gets support 2 from groupNative, streamroomin 1.
constexpr std::array<Row, 2> kWorld{{
    {"setpartycharacter", 3, true, 0},
    {"streamroomin", 1, false, 0},
}};

// Like ProgressRow, carries a shape whose numbers partyArguments adds up.
struct PartyRow {
    std::string_view name;
    PartyArgumentShape shape;
    bool simplified;
};

// firebeamweapon with {1, 3, 0} needs 4 arguments, usepet with {0, 0, 2} needs 2. Digits, hyphens
// and underscores are part of the name and must match exactly.
constexpr std::array<PartyRow, 17> kParty{{
    {"swapallegiance", {1, 0, 0}, true},
    {"setweaponenabled", {1, 1, 0}, true},
    {"charsetallowvehicleentry", {1, 1, 0}, true},
    {"superfreeplayswap", {1, 1, 0}, true},
    {"relockvorelplainclothes", {0, 0, 0}, true},
    {"walnuts_hit", {1, 0, 0}, true},
    {"1-8_rejoinfight", {1, 0, 0}, true},
    {"getinmech", {2, 0, 0}, true},
    {"1-8_runfromarrest", {1, 0, 0}, true},
    {"charsetskydivemode", {1, 1, 0}, true},
    {"firebeamweapon", {1, 3, 0}, true},
    {"getoutmech", {1, 0, 0}, true},
    {"hack_playdowntownintro", {0, 0, 1}, false},
    {"rex_axesmash_done", {1, 0, 0}, true},
    {"rex_grapplepull_done", {1, 0, 0}, true},
    {"usepet", {0, 0, 2}, false},
    {"walnuts_startphase2", {1, 0, 0}, true},
}};

// Returns the index of the first row with this exact name. A name repeated within one table would
// leave the later row unreachable by name.
template <typename Table>
std::optional<std::size_t> rowOf(const Table& table, std::string_view name) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].name == name) return i;
    }
    return std::nullopt;
}

// The cast from index to kind is what ties each table's order to its enum; nothing here checks
// that the two agree.
template <typename Kind, typename Table>
std::optional<Kind> kindOf(const Table& table, std::string_view name) {
    if (auto row = rowOf(table, name)) return static_cast<Kind>(*row);
    return std::nullopt;
}

// The row of a kind, or null for a number outside the table (a kind may hold any value of
// its underlying type).
template <typename Table, typename Kind>
const typename Table::value_type* rowAt(const Table& table, Kind kind) {
    // A negative kind turns into a very large index, so the single upper bound check covers both
    // ends.
    const auto index = static_cast<std::size_t>(kind);
    return index < table.size() ? &table[index] : nullptr;
}

// The names come out in row order, so position i in the result is the name of kind i.
template <typename Table>
std::vector<std::string> namesOf(const Table& table) {
    std::vector<std::string> out;
    out.reserve(table.size());
    for (const auto& row : table) out.emplace_back(row.name);
    return out;
}

// A kind outside the table gives 0, the same as a native that needs no arguments, so the result
// cannot tell the two apart.
template <typename Table, typename Kind>
unsigned argumentsOf(const Table& table, Kind kind) {
    const auto* row = rowAt(table, kind);
    return row ? row->arguments : 0;
}

// disablesuperbuiltitsave with {1, 1, 0} gives 2.
unsigned progressArguments(const ProgressArgumentShape& s) { return s.numberCount + s.nameFirst + s.resultVariable; }
unsigned partyArguments(const PartyArgumentShape& s) { return s.strings + s.numbers + s.results; }

// The group entry of a lower-cased name, asking the groups in the given word order.
std::optional<ScriptNative> groupNative(std::string_view name, const int* order, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int word = order[i];
        // Builds the result for tables made of Row: the group's word, the row index as the kind,
        // the least arguments, and support 2 for a simplified row or 1 otherwise.
        auto entry = [&](const auto& table) -> std::optional<ScriptNative> {
            if (auto row = rowOf(table, name)) {
                const auto& r = table[*row];
                return ScriptNative{word, static_cast<int>(*row), r.arguments, r.simplified ? 2 : 1};
            }
            return std::nullopt;
        };
        std::optional<ScriptNative> found;
        switch (word) {
        case kWordObjectGroup: found = entry(kObject); break;
        case kWordVehicleGroup:
            // Vehicle natives count as handled; their table has no simplified flag.
            found = entry(kVehicle);
            if (found) found->support = 1;
            break;
        case kWordProgressGroup:
            // Written out because ProgressRow has no `arguments` member for the lambda to read;
            // the count comes from the shape. The party case does the same.
            if (auto row = rowOf(kProgress, name)) {
                const auto& r = kProgress[*row];
                found = ScriptNative{word, static_cast<int>(*row), progressArguments(r.shape), r.simplified ? 2 : 1};
            }
            break;
        case kWordMusicGroup: found = entry(kMusic); break;
        case kWordSoundGroup: found = entry(kSound); break;
        case kWordTextGroup: found = entry(kText); break;
        case kWordObjectiveGroup: found = entry(kObjective); break;
        case kWordAiGroup: found = entry(kAi); break;
        case kWordAnimationGroup: found = entry(kAnimation); break;
        case kWordCutsceneGroup: found = entry(kCutscene); break;
        case kWordEffectGroup: found = entry(kEffect); break;
        case kWordWorldGroup: found = entry(kWorld); break;
        case kWordPartyGroup:
            if (auto row = rowOf(kParty, name)) {
                const auto& r = kParty[*row];
                found = ScriptNative{word, static_cast<int>(*row), partyArguments(r.shape), r.simplified ? 2 : 1};
            }
            break;
        // A word that is not a group is passed over and the search goes on with the next.
        default: break;
        }
        // The first group that knows the name wins, which is why the order is a parameter.
        if (found) return found;
    }
    return std::nullopt;
}

// Differs from kSupportOrder only in the cutscene group, which comes last here. No name stands in
// two group tables, so both orders now give the same answer; a name added to a second group would
// go to whichever comes first.
constexpr int kDispatchOrder[] = {kWordObjectGroup, kWordVehicleGroup, kWordProgressGroup, kWordMusicGroup,
                                  kWordSoundGroup, kWordTextGroup, kWordObjectiveGroup, kWordAiGroup,
                                  kWordAnimationGroup, kWordEffectGroup, kWordWorldGroup, kWordPartyGroup,
                                  kWordCutsceneGroup};
// Must list every group too: one left out would have its names reported as unknown by
// scriptFunctionSupport while scriptNative still found them.
constexpr int kSupportOrder[] = {kWordObjectGroup, kWordVehicleGroup, kWordProgressGroup, kWordMusicGroup,
                                 kWordSoundGroup, kWordTextGroup, kWordObjectiveGroup, kWordAiGroup,
                                 kWordAnimationGroup, kWordCutsceneGroup, kWordEffectGroup, kWordWorldGroup,
                                 kWordPartyGroup};

ScriptNative lookUp(std::string_view name, const int* order, std::size_t count) {
    // Makes the public lookups ignore case; the table rows are lower case already.
    const std::string lower = assets::lowerAscii(std::string(name));
    for (const ScriptWordRow& row : kWords) {
        // A word has no row in a group table, so its kind index is -1.
        if (row.name == lower) return ScriptNative{row.word, -1, row.arguments, row.simplified ? 2 : 1};
    }
    if (auto found = groupNative(lower, order, count)) return *found;
    // An unknown name gives the default entry, not an error, so callers have to look at its
    // fields.
    return ScriptNative{};
}

}  // namespace

// The span views a constant table that lives as long as the program, so it can be kept.
std::span<const ScriptWordRow> scriptWordTable() { return kWords; }

// Does not lower-case the name, and neither do the other kind lookups below; a name with capitals
// gives nothing.
std::optional<ObjectNativeKind> objectNativeKind(std::string_view name) {
    return kindOf<ObjectNativeKind>(kObject, name);
}
// For example true for enableshadow and false for killobject; a kind outside the table gives
// false.
bool objectNativeTakesValue(ObjectNativeKind kind) {
    const Row* row = rowAt(kObject, kind);
    return row && row->extra != 0;
}
// Reports the row's simplified flag, the same flag that makes groupNative give support 2.
bool objectNativeIsStandIn(ObjectNativeKind kind) {
    const Row* row = rowAt(kObject, kind);
    return row && row->simplified;
}
std::vector<std::string> objectNativeNames() { return namesOf(kObject); }

std::optional<VehicleNativeKind> vehicleNativeKind(std::string_view name) {
    return kindOf<VehicleNativeKind>(kVehicle, name);
}
// Returns the argument form from the last column, not the number of arguments: vehiclesettopspeed
// needs two arguments and gives 1. The least count comes from scriptNative. Form 0 is also the
// answer for a kind outside the table.
std::uint32_t vehicleNativeArgs(VehicleNativeKind kind) {
    const Row* row = rowAt(kVehicle, kind);
    return row ? static_cast<std::uint32_t>(row->extra) : 0;
}
std::vector<std::string> vehicleNativeNames() { return namesOf(kVehicle); }

std::optional<ProgressNativeKind> progressNativeKind(std::string_view name) {
    return kindOf<ProgressNativeKind>(kProgress, name);
}
// A kind outside the table gets a default shape.
ProgressArgumentShape progressNativeShape(ProgressNativeKind kind) {
    const ProgressRow* row = rowAt(kProgress, kind);
    return row ? row->shape : ProgressArgumentShape{};
}
bool progressNativeIsStandIn(ProgressNativeKind kind) {
    const ProgressRow* row = rowAt(kProgress, kind);
    return row && row->simplified;
}
std::vector<std::string> progressNativeNames() { return namesOf(kProgress); }

std::optional<MusicNativeKind> musicNativeKind(std::string_view name) { return kindOf<MusicNativeKind>(kMusic, name); }
// musicNative compares the call's size with this before it reads a number.
std::uint32_t musicNativeArguments(MusicNativeKind kind) { return argumentsOf(kMusic, kind); }
std::vector<std::string> musicNativeNames() { return namesOf(kMusic); }

std::optional<SoundNativeKind> soundNativeKind(std::string_view name) { return kindOf<SoundNativeKind>(kSound, name); }
std::uint32_t soundNativeArguments(SoundNativeKind kind) { return argumentsOf(kSound, kind); }
// The -1 for a kind outside the table equals the value for sounds with no object argument, so a
// caller needs only one test before indexing.
int soundNativeObjectArgument(SoundNativeKind kind) {
    const Row* row = rowAt(kSound, kind);
    return row ? row->extra : -1;
}
std::vector<std::string> soundNativeNames() { return namesOf(kSound); }

std::optional<TextNativeKind> textNativeKind(std::string_view name) { return kindOf<TextNativeKind>(kText, name); }
// showtally needs the most in this group, five; showleveltext and showracestart need none.
std::uint32_t textNativeArguments(TextNativeKind kind) { return argumentsOf(kText, kind); }
std::vector<std::string> textNativeNames() { return namesOf(kText); }

std::optional<ObjectiveNativeKind> objectiveNativeKind(std::string_view name) {
    return kindOf<ObjectiveNativeKind>(kObjective, name);
}
// Falls back to 2 for a kind outside the table, where the other groups give 0, so argumentsOf
// cannot replace it.
std::uint32_t objectiveNativeArguments(ObjectiveNativeKind kind) {
    const Row* row = rowAt(kObjective, kind);
    return row ? row->arguments : 2;
}
bool objectiveNativeIsStandIn(ObjectiveNativeKind kind) {
    const Row* row = rowAt(kObjective, kind);
    // Outside the table the first row answers, which now means true; the similar functions of
    // other groups give false.
    return (row ? *row : kObjective[0]).simplified;
}
std::vector<std::string> objectiveNativeNames() { return namesOf(kObjective); }

std::optional<AiNativeKind> aiNativeKind(std::string_view name) { return kindOf<AiNativeKind>(kAi, name); }
std::uint32_t aiNativeArguments(AiNativeKind kind) { return argumentsOf(kAi, kind); }
// Counts the names at the front of the argument list, 1 or 2 for the rows in the table and 0 for a
// kind outside it.
std::uint32_t aiNativeObjects(AiNativeKind kind) {
    const Row* row = rowAt(kAi, kind);
    return row ? static_cast<std::uint32_t>(row->extra) : 0;
}
std::vector<std::string> aiNativeNames() { return namesOf(kAi); }

std::optional<AnimationNativeKind> animationNativeKind(std::string_view name) {
    return kindOf<AnimationNativeKind>(kAnimation, name);
}
// Ranges from 1 for the stop and wait rows to 6 for attachtobonerot.
std::uint32_t animationNativeArguments(AnimationNativeKind kind) { return argumentsOf(kAnimation, kind); }
std::vector<std::string> animationNativeNames() { return namesOf(kAnimation); }

std::optional<CutsceneNativeKind> cutsceneNativeKind(std::string_view name) {
    return kindOf<CutsceneNativeKind>(kCutscene, name);
}
// dcamcutscenefadedisable is the one row here that needs no argument.
std::uint32_t cutsceneNativeArguments(CutsceneNativeKind kind) { return argumentsOf(kCutscene, kind); }
std::vector<std::string> cutsceneNativeNames() { return namesOf(kCutscene); }

std::optional<EffectNativeKind> effectNativeKind(std::string_view name) {
    return kindOf<EffectNativeKind>(kEffect, name);
}
// effectNative drops a call with fewer arguments than this and ignores extra ones.
std::uint32_t effectNativeArguments(EffectNativeKind kind) { return argumentsOf(kEffect, kind); }
std::vector<std::string> effectNativeNames() { return namesOf(kEffect); }

std::optional<WorldNativeKind> worldNativeKind(std::string_view name) { return kindOf<WorldNativeKind>(kWorld, name); }
std::uint32_t worldNativeArguments(WorldNativeKind kind) { return argumentsOf(kWorld, kind); }
// False for streamroomin and also for a kind outside the table, so false alone does not prove that
// the kind exists.
bool worldNativeIsStandIn(WorldNativeKind kind) {
    const Row* row = rowAt(kWorld, kind);
    return row && row->simplified;
}
std::vector<std::string> worldNativeNames() { return namesOf(kWorld); }

std::optional<PartyNativeKind> partyNativeKind(std::string_view name) { return kindOf<PartyNativeKind>(kParty, name); }
// Gives the split into strings, numbers and results, which the total in ScriptNative no longer
// shows.
PartyArgumentShape partyNativeShape(PartyNativeKind kind) {
    const PartyRow* row = rowAt(kParty, kind);
    return row ? row->shape : PartyArgumentShape{};
}
bool partyNativeIsStandIn(PartyNativeKind kind) {
    const PartyRow* row = rowAt(kParty, kind);
    return row && row->simplified;
}
std::vector<std::string> partyNativeNames() { return namesOf(kParty); }

// Gives the group's word for a group native, so all sound natives return the same number; the row
// is in the full entry from scriptNative.
int scriptWordOf(std::string_view name) { return scriptNative(name).word; }

// For a group native the entry holds the row index, which equals the value of that group's kind.
ScriptNative scriptNative(std::string_view name) {
    return lookUp(name, kDispatchOrder, std::size(kDispatchOrder));
}

// Gives 1 or 2 for a name that is found, 2 for a simplified row outside the vehicle group.
int scriptFunctionSupport(std::string_view name) {
    return lookUp(name, kSupportOrder, std::size(kSupportOrder)).support;
}

// Lists the words first and then the groups. Duplicates are kept, so informationbox appears twice,
// once as a word and once as a text native. The group sequence is written out here and does not
// follow the two order arrays, so a new group has to be added here as well.
std::vector<std::string> handledScriptFunctions() {
    std::vector<std::string> out;
    for (const ScriptWordRow& row : kWords) out.emplace_back(row.name);
    // The braced list holds the temporary vectors for the whole loop, so `names` stays valid while
    // its strings are copied out.
    for (const auto& names : {objectNativeNames(), vehicleNativeNames(), progressNativeNames(), musicNativeNames(),
                              soundNativeNames(), textNativeNames(), objectiveNativeNames(), aiNativeNames(),
                              animationNativeNames(), cutsceneNativeNames(), effectNativeNames(), worldNativeNames(),
                              partyNativeNames()}) {
        out.insert(out.end(), names.begin(), names.end());
    }
    return out;
}

}  // namespace vorel::runtime
