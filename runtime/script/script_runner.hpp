#pragma once

// The level-script machine: runs the scripts of one level as threads of calls, one step of
// every thread per update, with control words, float variables, bound triggers and the
// named natives. The runner never calls the level session: what scripts ask of the world is
// queued for the session to take, and what they need to know comes in through hooks and
// public fields the session sets.
//
// The members are defined by feature: threads and control words in script_runner.cpp, the
// natives' dispatch in script_words.cpp, bounds and triggers in bounds_triggers.cpp, queues
// and hooks in script_requests.cpp; each native group in the file named after it.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/object_collision.hpp"
#include "runtime/script/animation_driver.hpp"
#include "runtime/script/animation_natives.hpp"
#include "runtime/script/bullet_time.hpp"
#include "runtime/script/cutscene_natives.hpp"
#include "runtime/script/objective_natives.hpp"
#include "runtime/script/particle_debris_natives.hpp"
#include "runtime/script/vehicle_ai_natives.hpp"
#include "runtime/script/waypoints.hpp"
#include "runtime/script/bounds_triggers.hpp"
#include "runtime/script/director_camera.hpp"
#include "runtime/script/effect_natives.hpp"
#include "runtime/script/music_natives.hpp"
#include "runtime/script/native_catalogue.hpp"
#include "runtime/script/object_natives.hpp"
#include "runtime/script/owned_sets.hpp"
#include "runtime/script/party_natives.hpp"
#include "runtime/script/progress_natives.hpp"
#include "runtime/script/sound_natives.hpp"
#include "runtime/script/text_natives.hpp"
#include "runtime/script/screen_fade.hpp"
#include "runtime/script/script_requests.hpp"
#include "runtime/script/script_variables.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorel::runtime {

// Thread flags.
inline constexpr std::uint16_t kThreadWaiting = 1;  // waits for a script it called
inline constexpr std::uint16_t kThreadElseIf = 2;   // the next call is an else-if reached from a failed condition
inline constexpr std::uint16_t kThreadRerun = 4;    // the current call blocked in an earlier update

// Call results.
inline constexpr int kCallDone = 0;     // go on with the next call
inline constexpr int kCallBlocked = 1;  // run this call again next update
inline constexpr int kCallFault = 2;    // the call met a fault; the runner reports it and stops the thread

// A thread counts its calls in 16 bits, so a script may hold at most this many.
inline constexpr std::size_t kMaxScriptCalls = 65535;
// Scripts started by a call run at once inside it; these bound how deep such starts may
// nest and how many one update (or one start) may make, so that a script that starts
// itself before it blocks ends in a fault instead of recursing without end.
inline constexpr int kMaxScriptNesting = 32;
inline constexpr int kMaxScriptStartsPerUpdate = 4096;

// One running instance of a script.
struct ScriptThread {
    const assets::LevelScript* script = nullptr;  // calls are read in place from the level
    std::uint16_t flags = 0;
    std::uint16_t pc = 0;      // index of the current call
    float timer = 0;           // seconds left of a running "wait"
    ScriptThread* parent = nullptr;  // the thread waiting for this one, or null
};

// A thread start or end, queued for the thread log.
struct ScriptThreadEvent {
    std::uint32_t script = 0;  // name hash of the script
    bool started = false;
};

// The dialog kind of an information box (one button); any other kind is a two-button dialog.
inline constexpr std::uint32_t kInformationBoxKind = 0xdf3cad3b;

class ScriptRunner {
public:
    // Both must outlive the runner. Nothing runs yet.
    ScriptRunner(const assets::Level& level, assets::PlacedObjectState& objects);
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;
    ~ScriptRunner();

    // ---- Threads, control words and variables (script_runner.cpp).

    // Starts the named script as a new thread and runs it until it blocks or ends; false,
    // changing nothing, when the level has no such script.
    bool start(const std::string& name);
    // One script update; dt in seconds.
    void update(float step);
    // Whether the first thread of the named script is still running; with `ignoreWaiting`
    // a thread waiting for a script it called counts as not running.
    bool running(const std::string& name, bool ignoreWaiting) const;
    // The same test (waiting counts as not running) on the first thread of that script.
    bool scriptActive(const assets::LevelScript& script) const;
    const assets::LevelScript* find(const std::string& name) const;
    std::optional<float> variable(std::uint32_t nameHash) const;
    std::optional<float> variable(const std::string& name) const;
    // The value of an argument: a script number, else the variable it names (0 when unset).
    float read(const std::string& text) const;
    // How often a call of that exact lower-cased name ran without a handler.
    std::uint32_t unhandledCalls(const std::string& lowerName) const;
    // Ends every other thread of the named script at its next execution.
    void killScript(const ScriptThread* caller, const std::string& name);

    ScriptThread& create(const assets::LevelScript& script);
    void execute(ScriptThread& thread);
    void finish(ScriptThread& thread);
    // One call of a thread: kCallDone, kCallBlocked or kCallFault.
    int call(ScriptThread& thread, const assets::ScriptCall& call);
    int callScript(ScriptThread& thread, const assets::ScriptCall& call, bool wait);
    int wait(ScriptThread& thread, const assets::ScriptCall& call);
    bool holds(const assets::ScriptCall& call) const;
    void assignArithmetic(const assets::ScriptCall& call);

    // The faults scripts met since the last take (a call of a missing script, nesting too
    // deep, a script too long to count); each stopped the thread that met it.
    std::vector<std::string> takeFaults();

    // ---- Words and native dispatch (script_words.cpp).

    // Runs a call of word 10 or above: kCallBlocked when it blocks, kCallFault on a fault.
    int native(ScriptThread& thread, const assets::ScriptCall& call, int word);
    // The player's answer to the open dialog: 2 confirm, 1 back.
    void answerDialog(int answer);
    // The localised text key an argument names: an all-digit text is the key itself, any
    // other text the truncated value it reads as. Throws std::out_of_range for digits beyond
    // 64 bits.
    std::uint32_t textKeyOf(const std::string& text) const;

    int vehicleNative(const assets::ScriptCall& call);
    void aiNative(const assets::ScriptCall& call);
    void setPropRockingNative(const assets::ScriptCall& call);
    bool waitForPlatformNative(const assets::ScriptCall& call);
    void platformNative(const assets::ScriptCall& call);
    void awardViewerNative();

    // The director-camera words: startdcam, startdcamtrack, dcamactive, waitfordcam,
    // enddcam, snapcamera, shakescreen, setdcamstartwait and setdcamendwait.
    int directorNative(ScriptThread& thread, const assets::ScriptCall& call, int word);

    // ---- Object natives (object_natives.cpp).

    void objectNative(const assets::ScriptCall& call);
    // Destroys a named object by script or by play unless it is already hidden or disabled:
    // fires its "dead" event, queues its destroyed message and takes it out of play.
    void destroyEntity(const std::string& name);
    void destroyNative(const std::string& name);
    // Shows (and for a restored placement enables) an object again after a reset.
    void resetEntity(const std::string& name);
    // The effect of "enableobject": any value but 0 (NaN too) shows the object, 0 hides it.
    void showObject(const std::string& name, float value);

    // ---- Effect natives (effect_natives.cpp).

    void effectNative(const assets::ScriptCall& call);

    // ---- Progress natives (progress_natives.cpp).

    void progressNative(const assets::ScriptCall& call);

    // ---- World natives (world_natives.cpp).

    // kCallBlocked while a room it streams in is not loaded yet.
    int worldNative(const assets::ScriptCall& call);
    int streamRoomInNative(const std::string& room);
    // "setpartycharacter", the party state's request (party_natives.cpp).
    void setPartyCharacterNative(const assets::ScriptCall& call);

    // ---- Bounds and triggers (bounds_triggers.cpp).

    // The first level bound of that name (letter case ignored), -1 when none.
    int boundIndex(const std::string& name) const;
    // The room gate: false for a bound whose room is in the scene but not loaded.
    bool boundActive(std::size_t index) const;
    // Strictly inside the switched-on bound (a point on its surface is outside).
    bool pointInBound(std::size_t index, const std::array<float, 3>& point, bool checkRoom) const;
    bool playerInNamedBound(const std::string& name, const std::array<float, 3>& point) const;
    // The first level trigger whose own name hash is that of the name.
    std::optional<std::size_t> triggerIndex(const std::string& name) const;
    void setRoomLoaded(const std::string& room, bool loaded);
    void setSceneRooms(const std::set<std::string>& rooms);
    void setAllRoomsLoaded();
    bool roomKnown(const std::string& room) const;
    // The per-update check of every trigger against the player, then the start of the
    // queued triggers' threads (they first run in the next update).
    void checkTriggers(const std::array<float, 3>& player, bool playerInVehicle);
    void queueTrigger(std::size_t index);
    // Queues the first enabled trigger owned by the object with that event; both names
    // lower-cased (the empty owner addresses triggers without one).
    void fireObjectEvent(const std::string& event, const std::string& object);
    void fireObjectTriggered(const std::string& object);
    void fireAiMoveEvents();
    void enableObject(const std::string& object);
    void triggerObjectEnabling(const std::string& object);

    // ---- Requests, hooks and owned sets (script_requests.cpp).

    std::vector<ScriptObjectMessage> takeObjectMessages();
    std::vector<ScriptThreadEvent> takeThreadEvents();
    std::vector<std::string> takeSceneChanges();
    std::vector<ScriptPlacement> takePlacements();
    std::vector<std::string> takeRoomRequests();
    bool takeAwardViewerRequest();
    // Queues the message and hands it to the platform of that name at once.
    void sendObjectMessage(const std::string& object, std::uint8_t message);
    void platformMessage(const std::string& platform, std::uint8_t message);
    // Loads the rocking props and the platforms of the level.
    void loadGeneratorNatives(const assets::ClassLookup& lookup);

    // The owned sets; installing null puts back an empty set.
    void setPlatformSet(std::unique_ptr<ScriptPlatformSet> set);
    void setVehicleSet(std::unique_ptr<ScriptVehicleSet> set);
    // Also gives the core the runner's three answers.
    void setAiCore(std::unique_ptr<ScriptAiCore> core);
    ScriptPlatformSet& platformSet() { return *platforms_; }
    ScriptVehicleSet& vehicleSet() { return *vehicles_; }
    ScriptAiCore& aiCore() { return *ai_; }

    // ---- Data.

    const assets::Level& level;
    assets::PlacedObjectState& objects;
    std::list<ScriptThread> threads;  // newest first; addresses stay valid while a thread lives
    ScriptVariables variables;
    std::uint32_t levelsUnlocked = 4;  // bit n: level n unlocked
    bool gameComplete = false;
    std::uint32_t activeExtras = 0;    // bit n: red-brick extra n active
    std::map<std::string, std::uint32_t> unhandledCounts;
    std::vector<std::string> unhandledNames;
    std::vector<ScriptThreadEvent> threadEvents;
    float dt = 0;

    // The dialog a script waits on: localised text keys, kInformationBoxKind in `dialogKind`
    // marking an information box, and the answer the player gave.
    std::uint32_t dialogText = 0xfd849176;
    std::uint32_t dialogTitle = 0xd12f028b;
    std::uint32_t dialogKind = 0x994b0cc9;
    bool dialogOpen = false;
    bool dialogAnswered = false;
    std::int32_t dialogAnswer = 0;

    std::vector<TriggerState> triggerStates;  // one per level trigger
    std::vector<std::uint8_t> boundSwitches;  // one per level bound
    std::vector<std::size_t> pendingTriggers;
    std::set<std::string> loadedRooms;
    std::set<std::string> knownRooms;
    std::optional<std::set<std::string>> sceneRooms;
    bool allRoomsLoaded = false;
    std::vector<std::string> unknownTriggerEvents;

    std::vector<ScriptObjectMessage> objectMessages;
    std::vector<std::string> sceneChanges;
    std::vector<ScriptPlacement> placements;
    std::vector<std::string> roomRequests;
    bool awardViewerRequest = false;
    std::vector<std::string> faults;

    // Hooks the level session sets; each may stay empty.
    std::function<bool(const std::string&, float*)> objectPosition;
    std::function<void(const std::string&, std::uint8_t)> destroyHook;
    assets::ClassLookup classLookup;
    AnimationDriver* animationDriver = nullptr;  // not owned

    ScreenFade screenFade;

    // ---- Object, effect and progress natives (object_natives.cpp, effect_natives.cpp,
    // progress_natives.cpp).
    ObjectNativeState objectNatives;
    EffectNativeState effects;
    ProgressNativeState progress;

    // ---- Music natives (music_natives.cpp): the requests the level session applies to its
    // music block.
    MusicNativeState music;
    void musicNative(const assets::ScriptCall& call);

    // ---- Sound natives (sound_natives.cpp): sound requests, registered sounds, vehicle
    // sound switches and the voice handles of scripted objects.
    SoundNativeState sound;
    void soundNative(const assets::ScriptCall& call);

    // ---- Party natives (party_natives.cpp): the party manager with the records scripts
    // leave about characters, and the queue of requests to put a character into a player
    // slot, taken by the level session once per update.
    PartyNativeState party;
    std::vector<PartyRequest> partyRequests;
    std::vector<PartyRequest> takePartyRequests();
    void partyNative(const assets::ScriptCall& call);

    // ---- Text natives (text_natives.cpp): the tip, dialogue and heading boxes, mission
    // texts and the dialog background the level session draws.
    ScriptTextState textState;
    // kCallFault for a text key of more digits than 64 bits hold.
    int textNative(const assets::ScriptCall& call);

    // ---- Director camera (director_natives.cpp): the scripted camera shot; the level session
    // advances it and hands its pose and requests to the camera rig.
    DirectorCamera director;

    // ---- Animation natives (animation_natives.cpp): recorded plays, loaded clips, start
    // offsets and attach requests; plays, stops and waits go to `animationDriver`.
    AnimationNativeState animation;
    // Whether the call is complete (false blocks the thread).
    bool animationNative(const assets::ScriptCall& call);
    // Each object's "AnimationOffset" parameter, for the animation natives' plays.
    void loadAnimationOffsets(const assets::ClassLookup& lookup);

    // ---- Objective natives and waypoints (objective_natives.cpp, waypoints.cpp).
    ObjectiveState objectives;
    WaypointSet waypoints;
    void objectiveNative(const assets::ScriptCall& call);
    // The carry rules' target marker: a member of the carry-target group and its arrow.
    void setCarryGroupTarget(const std::string& name, bool on);
    // The pursuit rules' markers of a pursued vehicle.
    void setVorelMarkers(const std::string& name, bool on);
    // Fills the world's empty queries with the runner's own, then steps the objective state.
    void updateObjectiveMarkers(float step, SubObjectiveWorld world);
    // Steps the waypoints and applies what they report; returns the scripts started (they
    // first run in the next update).
    // `player` is the player's position (three floats); `vehicle` null when on foot.
    std::vector<std::string> updateWaypoints(float step, const float* player, const WaypointVehicle* vehicle);

    // ---- Vehicle AI natives (vehicle_ai_natives.cpp): script cars' driver records.
    VehicleAiNatives vehicleAi;
    void vehicleAiNative(const assets::ScriptCall& call, bool voreld);
    void vehicleThrowObjectsNative(const assets::ScriptCall& call);

    // ---- Bullet time (bullet_time.cpp).
    BulletTimeSystem bulletTime;
    void bulletTimeNative(const assets::ScriptCall& call);

    // ---- Particles, debris and attachments (particle_debris_natives.cpp).
    std::vector<ScriptParticleRequest> particleRequests;
    std::vector<ScriptDebrisRequest> debrisRequests;
    void playParticlesGoNative(const assets::ScriptCall& call);
    void spawnDebris2ColourNative(const assets::ScriptCall& call);
    std::vector<ScriptParticleRequest> takeParticleRequests();
    std::vector<ScriptDebrisRequest> takeDebrisRequests();
    // The attach natives' effect on platforms and carried nodes.
    void platformAttachment(AnimationNativeKind kind, const std::vector<std::string>& arguments);

    // ---- Cutscene natives (cutscene_natives.cpp).
    CutsceneNativeState cutscenes;
    int cutsceneNative(ScriptThread& thread, const assets::ScriptCall& call);

private:
    using ThreadList = std::list<ScriptThread>;

    // Calls of the level's scripts, classified once: the word and each argument read ahead,
    // kept in two flat arrays so that a thread's steps stay close together in memory.
    struct CompiledArgument {
        float value = 0;
        std::uint32_t hash = 0;
        bool number = false;
        std::uint8_t op = 0;  // the operator the unquoted text spells, 0 for none
        // Where the variable's value was found, good while the variables' keys stay as they were.
        mutable const float* cached = nullptr;
        mutable std::uint64_t cachedKeys = UINT64_MAX;
    };

    static constexpr std::uint32_t kNoScript = UINT32_MAX;
    struct CompiledCall {
        int word = kWordUnknown;
        std::uint32_t firstArg = 0;
        std::uint32_t argCount = 0;
        std::uint32_t target = kNoScript;  // the level script a call or spawn starts
    };
    // A level trigger's names, lower-cased once.
    struct TriggerInfo {
        std::string owner;
        std::string event;
        TriggerEvent kind = TriggerEvent::None;
        int bound = -1;
        const assets::LevelScript* script = nullptr;
    };

    ThreadList::iterator createAt(const assets::LevelScript& script);
    ThreadList::iterator positionOf(const ScriptThread& thread);
    void executeAt(ThreadList::iterator at);
    void finishAt(ThreadList::iterator at);
    // The first compiled call of a level script, null for a script from elsewhere.
    const CompiledCall* compiledScript(const assets::LevelScript* script) const;
    const CompiledCall* compiledCall(const assets::LevelScript* script, const assets::ScriptCall& call) const;
    int wordAt(const assets::LevelScript& script, const CompiledCall* compiled, std::size_t index) const;
    std::size_t argCount(const assets::ScriptCall& call, const CompiledCall* compiled) const;
    // The variable an argument names, created at 0 when absent.
    float& assigned(const assets::ScriptCall& call, const CompiledCall* compiled, std::size_t index);
    float argument(const assets::ScriptCall& call, const CompiledCall* compiled, std::size_t index) const;
    std::uint8_t operatorOf(const assets::ScriptCall& call, const CompiledCall* compiled, std::size_t index) const;
    bool holdsCompiled(const assets::ScriptCall& call, const CompiledCall* compiled) const;
    void arithmeticCompiled(const assets::ScriptCall& call, const CompiledCall* compiled);
    int runCall(ScriptThread& thread, const assets::ScriptCall& call, const CompiledCall* compiled);
    int startCalled(ScriptThread& thread, const assets::ScriptCall& call, const CompiledCall* compiled, bool wait);
    // The scan of a failed condition; `compiled` is the thread's current call, when compiled.
    int failedCondition(ScriptThread& thread, const CompiledCall* compiled);
    int waitCompiled(ScriptThread& thread, const assets::ScriptCall& call, const CompiledCall* compiled);
    void fault(std::string text);

    // The text natives' step (text_natives.cpp).
    void stepTextNatives(float step);
    // Whether the objective state has blacked out the map (objective_natives.cpp).
    bool mapBlackedOut() const;
    // The effect natives' step (effect_natives.cpp).
    void stepEffectNatives(float step);
    // The cutscene state's step and the screen fades it asks for (cutscene_natives.cpp).
    void stepCutsceneNatives();
    // The party state's answer to a character unlocked or locked by the progress natives.
    void progressCharacterChanged(ProgressNativeKind kind, float character);
    // The screens the fade words cover: the text natives' dialog background choice
    // (text_natives.cpp).
    FadeScreens fadeScreensChoice() const;
    // The progress image the party natives read (progress_natives.cpp).
    std::span<const std::uint8_t> progressImage() const;
    // Whether a character may act now (the director camera's say).
    bool characterMayAct(const std::string& name) const;
    // Whether the cutscene state is busy with any cutscene ("waitfordcam" waits for it).
    bool cutsceneBusy() const;

    ThreadList spare_;  // nodes of finished threads, reused by new ones
    std::vector<CompiledCall> calls_;
    std::vector<std::size_t> scriptStart_;  // each level script's first call in calls_
    std::vector<CompiledArgument> args_;
    std::unordered_map<std::uint32_t, const assets::LevelScript*> firstScript_;
    std::vector<TriggerInfo> triggerInfo_;
    std::vector<std::string> boundNames_;  // lower-cased
    std::vector<std::string> boundRooms_;  // lower-cased
    std::unique_ptr<ScriptPlatformSet> platforms_;
    std::unique_ptr<ScriptVehicleSet> vehicles_;
    std::unique_ptr<ScriptAiCore> ai_;
    int nesting_ = 0;
    int starts_ = 0;
};

}  // namespace vorel::runtime
