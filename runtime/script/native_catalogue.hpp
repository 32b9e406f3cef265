#pragma once

// Every name a level script may call: the word table (control words and the natives the
// runner handles itself) and the name tables of the thirteen native groups, with each
// native's number, the arguments it needs and whether it is handled in simplified form.
// Names are matched after ASCII lower-casing; the tables hold them in lower case.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::runtime {

// Word numbers of the word table; the group words follow. 0 is a name nothing knows.
inline constexpr int kWordUnknown = 0;
inline constexpr int kWordIf = 1;
inline constexpr int kWordElse = 2;
inline constexpr int kWordElseIf = 3;
inline constexpr int kWordEnd = 4;
inline constexpr int kWordAssign = 5;
inline constexpr int kWordArithmetic = 6;
inline constexpr int kWordCallScript = 7;
inline constexpr int kWordSpawnScript = 8;
inline constexpr int kWordWait = 9;
inline constexpr int kWordEnableObject = 10;
inline constexpr int kWordEnableCollision = 11;
inline constexpr int kWordTriggerObject = 12;
inline constexpr int kWordEnableTrigger = 13;
inline constexpr int kWordEnableBound = 14;
inline constexpr int kWordGetGameComplete = 15;
inline constexpr int kWordIsLevelUnlocked = 16;
inline constexpr int kWordIsRedBrickExtraActive = 17;
inline constexpr int kWordWarningDialogBox = 18;
inline constexpr int kWordInformationBox = 19;
inline constexpr int kWordFadeScreen = 20;
inline constexpr int kWordPositionObject = 21;
inline constexpr int kWordPositionPlayer = 22;
inline constexpr int kWordSceneChange = 23;
inline constexpr int kWordKillScript = 24;
inline constexpr int kWordObjectGroup = 25;
inline constexpr int kWordVehicleGroup = 26;
inline constexpr int kWordProgressGroup = 27;
inline constexpr int kWordMusicGroup = 28;
inline constexpr int kWordSoundGroup = 29;
inline constexpr int kWordTextGroup = 30;
inline constexpr int kWordObjectiveGroup = 31;
inline constexpr int kWordAiGroup = 32;
inline constexpr int kWordAnimationGroup = 33;
inline constexpr int kWordCutsceneGroup = 34;
inline constexpr int kWordEffectGroup = 35;
inline constexpr int kWordWorldGroup = 36;
inline constexpr int kWordPartyGroup = 37;
inline constexpr int kWordSetPropRocking = 38;
inline constexpr int kWordWaitForPlatform = 39;
inline constexpr int kWordPlatform = 40;
inline constexpr int kWordPlayParticlesGo = 41;
inline constexpr int kWordStartDCam = 42;
inline constexpr int kWordStartDCamTrack = 43;
inline constexpr int kWordDCamActive = 44;
inline constexpr int kWordWaitForDCam = 45;
inline constexpr int kWordEndDCam = 46;
inline constexpr int kWordSnapCamera = 47;
inline constexpr int kWordShakeScreen = 48;
inline constexpr int kWordSet3dFocusObject = 49;
inline constexpr int kWordSetDCamStartWait = 50;
inline constexpr int kWordSetDCamEndWait = 51;
inline constexpr int kWordCameraFollow = 52;
inline constexpr int kWordAwardViewer = 53;
inline constexpr int kWordBulletTime = 54;
inline constexpr int kWordSpawnDebris2Colour = 55;
inline constexpr int kWordVehicleSetAi = 56;
inline constexpr int kWordVehicleSetVoreld = 57;
inline constexpr int kWordVehicleSetThrowObjects = 58;

// One row of the word table. `arguments` is the least number of arguments with which the
// call has its effect (a condition with fewer is false, a native with fewer does nothing).
struct ScriptWordRow {
    std::string_view name;
    int word = 0;
    bool simplified = false;
    unsigned arguments = 0;
};

// The 48 rows in table order (control words, then the direct natives).
std::span<const ScriptWordRow> scriptWordTable();

enum class ObjectNativeKind : std::uint8_t {
    ToggleUseable, EnableTargetable, SetIndestructible, ActiveDuringDcam, ObjectUnshovable,
    ToggleUpdateFlag, ResetObject, SkipToFinalState, PrintDebugString, RevealCollectable,
    DestroyProp, KillObject, EnableShadow, EnableSwitch, EnableObjectFade,
};
enum class VehicleNativeKind : std::uint32_t {
    SetLocked, SetForcedStop, SetForcedStopOnMyVehicle, AllowJumpOut, SetUnshovable, JumpOut,
    JumpIn, StopPlayerVehicle, SetTopSpeed,
};
enum class ProgressNativeKind : std::uint8_t {
    EnableStudsByGroup, GiveReward, UnlockAbility, UnlockCharacter, LockCharacter,
    SetRaceInProgress, AddStuds, QuickSave, AwardRacingCar, CountRacesWon, IsRacingCarAwarded,
    SetRaceWon, UnlockLevel, DisableSuperBuiltItSave, SetParachuteDeployHeight, LockAbility,
    EnableSuperBricks, GetCharacterUnlocked, GetLanguage, GetPlayerNumber, IsRedBrickBought,
    UnlockScanner, EnableTrafficAndPedestrians, SetTrafficMaxVehicles, EnableTrafficPath,
};
enum class MusicNativeKind : std::uint8_t { OverrideMusic, AutomaticMusic, StopMusic };
enum class SoundNativeKind : std::uint8_t {
    PlaySound, PlaySoundGo, PlaySoundAtObject, StopSound, StopSoundGo, RegisterSound,
    ScaleSoundFrequency, SetSoundVolume, VehicleStopSounds, VehicleEnableDrivingMusic,
};
enum class TextNativeKind : std::uint8_t {
    ShowTipTextOnce, ShowTipTextTimed, ShowDialogueText, ShowDialogueTextTimed, ShowDialogBg,
    SetMissionTitle, SetMissionSummary, ShowIntroText, ShowLevelText, ShowCharacterIntro,
    ShowTally, ShowBossHearts, ShowRaceStart, InformationBox, ShowPortraitOverVehicle,
    ShowInfoPointer,
};
enum class ObjectiveNativeKind : std::uint8_t {
    SetActiveWaypoint, SubObjectiveGotoEnable, SubObjectiveEnemyEnable,
    SubObjectiveArrowGotoEnable, SubObjectiveArrowEnemyEnable, EnableMinimapWipe, EnableScanner,
    OverrideScannable, PanMapToObject, SetMapDummyLocObj, ClearMapDummyLocObj,
    EnableScannerButton, BlackoutMap, RemoveScannerMapMarker, DisableIcon,
};
enum class AiNativeKind : std::uint8_t {
    AiEnable, AiActive, AiMove, AiMoveNoAvoid, AiFaceTarget, AiIgnorePlayer, AiNoState,
    CharacterInvulnerable, AiSuperJump, AiResetState, AiFollowSimplePath, AiPursuit,
    AiCantAttack, AiStalkPlayer, AiMillAbout, AiRunAway,
};
enum class AnimationNativeKind : std::uint8_t {
    PlayCharAnim, PlayAnimation, LoadAnimation, UnloadAnimation, StopCharAnim, StopAnim,
    WaitForCurrentAnim, WaitForCurrentCharAnim, AttachObject, AttachToBone, AttachToBoneRot,
    AttachToWorldRoot, AttachToRoom,
};
enum class CutsceneNativeKind : std::uint8_t {
    DCamCutsceneLoad, DCamCutscenePlay, DCamCutsceneWait, DCamCutsceneFree,
    DCamCutsceneFadeDisable, PlayCutscene, PlayCutsceneNoFadeBackIn,
};
enum class EffectNativeKind : std::uint8_t { EffectFadeObject, EnableDistanceFade, AddToSemiTransNearCameraList };
enum class WorldNativeKind : std::uint8_t { SetPartyCharacter, StreamRoomIn };
enum class PartyNativeKind : std::uint8_t {
    SwapAllegiance, SetWeaponEnabled, CharSetAllowVehicleEntry, SuperFreePlaySwap,
    RelockVorelPlainClothes, WalnutsHit, RejoinFight, GetInMech, RunFromArrest,
    CharSetSkydiveMode, FireBeamWeapon, GetOutMech, HackPlayDowntownIntro, RexAxeSmashDone,
    RexGrapplePullDone, UsePet, WalnutsStartPhase2,
};

// How a progress native reads its arguments: an optional leading name, then the numbers,
// then the variable that receives the result.
struct ProgressArgumentShape {
    std::uint32_t numberCount = 0;
    std::uint8_t nameFirst = 0;
    std::uint8_t resultVariable = 0;
};
// How a party native reads its arguments: lower-cased names, then numbers, then results.
struct PartyArgumentShape {
    std::uint32_t strings = 0;
    std::uint32_t numbers = 0;
    std::uint32_t results = 0;
};

// Each group: the kind of an (already lower-cased) name, nothing when the group does not
// know it; the arguments or shape of a kind; its simplified flag where the group has one;
// its names in table order.
std::optional<ObjectNativeKind> objectNativeKind(std::string_view name);
bool objectNativeTakesValue(ObjectNativeKind kind);
bool objectNativeIsStandIn(ObjectNativeKind kind);
std::vector<std::string> objectNativeNames();

std::optional<VehicleNativeKind> vehicleNativeKind(std::string_view name);
// 0 name only, 1 name and number, 2 name and text, 3 number only.
std::uint32_t vehicleNativeArgs(VehicleNativeKind kind);
std::vector<std::string> vehicleNativeNames();

std::optional<ProgressNativeKind> progressNativeKind(std::string_view name);
ProgressArgumentShape progressNativeShape(ProgressNativeKind kind);
bool progressNativeIsStandIn(ProgressNativeKind kind);
std::vector<std::string> progressNativeNames();

std::optional<MusicNativeKind> musicNativeKind(std::string_view name);
std::uint32_t musicNativeArguments(MusicNativeKind kind);
std::vector<std::string> musicNativeNames();

std::optional<SoundNativeKind> soundNativeKind(std::string_view name);
std::uint32_t soundNativeArguments(SoundNativeKind kind);
// The index of the argument that names an object, -1 when none does.
int soundNativeObjectArgument(SoundNativeKind kind);
std::vector<std::string> soundNativeNames();

std::optional<TextNativeKind> textNativeKind(std::string_view name);
std::uint32_t textNativeArguments(TextNativeKind kind);
std::vector<std::string> textNativeNames();

std::optional<ObjectiveNativeKind> objectiveNativeKind(std::string_view name);
// 2 for a number outside the table.
std::uint32_t objectiveNativeArguments(ObjectiveNativeKind kind);
// A number outside the table answers as the first row.
bool objectiveNativeIsStandIn(ObjectiveNativeKind kind);
std::vector<std::string> objectiveNativeNames();

std::optional<AiNativeKind> aiNativeKind(std::string_view name);
std::uint32_t aiNativeArguments(AiNativeKind kind);
// How many leading arguments name objects.
std::uint32_t aiNativeObjects(AiNativeKind kind);
std::vector<std::string> aiNativeNames();

std::optional<AnimationNativeKind> animationNativeKind(std::string_view name);
std::uint32_t animationNativeArguments(AnimationNativeKind kind);
std::vector<std::string> animationNativeNames();

std::optional<CutsceneNativeKind> cutsceneNativeKind(std::string_view name);
std::uint32_t cutsceneNativeArguments(CutsceneNativeKind kind);
std::vector<std::string> cutsceneNativeNames();

std::optional<EffectNativeKind> effectNativeKind(std::string_view name);
std::uint32_t effectNativeArguments(EffectNativeKind kind);
std::vector<std::string> effectNativeNames();

std::optional<WorldNativeKind> worldNativeKind(std::string_view name);
std::uint32_t worldNativeArguments(WorldNativeKind kind);
bool worldNativeIsStandIn(WorldNativeKind kind);
std::vector<std::string> worldNativeNames();

std::optional<PartyNativeKind> partyNativeKind(std::string_view name);
PartyArgumentShape partyNativeShape(PartyNativeKind kind);
bool partyNativeIsStandIn(PartyNativeKind kind);
std::vector<std::string> partyNativeNames();

// What the catalogue knows of one script function name.
struct ScriptNative {
    int word = kWordUnknown;  // the word-table row's word, or the group's word
    int kind = -1;            // the row number inside its group; -1 for word-table rows
    unsigned arguments = 0;   // least number of arguments for an effect
    int support = 0;          // as scriptFunctionSupport
};

// The word of a call name: the name is ASCII lower-cased, then the word table is searched,
// then the groups in the order object, vehicle, progress, music, sound, text, objective, ai,
// animation, effect, world, party, cutscene. Unknown names give kWordUnknown.
int scriptWordOf(std::string_view name);
// The whole entry of a call name, found the same way; word kWordUnknown when none.
ScriptNative scriptNative(std::string_view name);

// 0 unknown, 1 handled, 2 handled in simplified form; letter case does not matter.
int scriptFunctionSupport(std::string_view name);
// The word-table names, then each group's names (object, vehicle, progress, music, sound,
// text, objective, ai, animation, cutscene, effect, world, party), duplicates kept.
std::vector<std::string> handledScriptFunctions();

}  // namespace vorel::runtime
