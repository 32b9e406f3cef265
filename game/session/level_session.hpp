#pragma once
// One loaded level being played. The shell builds it from a Shared record, calls advance and
// draw once per displayed frame and destroys it at a scene change. This header is the
// session's table of contents: the members by group, in construction order, and the steps of
// load, update and draw by the feature file that holds them. A step whose feature is not
// built yet is its named call in its final place, doing nothing.
#include "assets/archive.hpp"
#include "assets/drawables.hpp"
#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/object_collision.hpp"
#include "assets/object_placements.hpp"
#include "assets/placements.hpp"
#include "frontend/award_viewer.hpp"
#include "frontend/canvas.hpp"
#include "frontend/hud.hpp"
#include "frontend/level_map.hpp"
#include "frontend/map_markers.hpp"
#include "frontend/minimap.hpp"
#include "frontend/pause_menu.hpp"
#include "frontend/resources.hpp"
#include "game/game_audio.hpp"
#include "game/game_options.hpp"
#include "game/save_progress.hpp"
#include "game/screen_placement.hpp"
#include "game/session/player.hpp"
#include "game/script_steps.hpp"
#include "game/session/player.hpp"
#include "qol/bottom_screen.hpp"
#include "qol/draw/pause_entry.hpp"
#include "qol/mouse_camera.hpp"
#include "qol/stores_ports.hpp"
#include "render/character.hpp"
#include "render/hud_overlay.hpp"
#include "render/particles.hpp"
#include "render/scene.hpp"
#include "runtime/ai/ai_move_watch.hpp"
#include "runtime/ai/ai_script_core.hpp"
#include "runtime/ai/ai_super_jump.hpp"
#include "runtime/interactions/buildits.hpp"
#include "runtime/interactions/carriables.hpp"
#include "runtime/interactions/cat_rescue.hpp"
#include "runtime/interactions/detective.hpp"
#include "runtime/interactions/scanner.hpp"
#include "runtime/interactions/touch_map_buttons.hpp"
#include "runtime/interactions/use_markers.hpp"
#include "runtime/interactions/use_spots.hpp"
#include "runtime/player/camera_lock_icon.hpp"
#include "runtime/player/camera_rig.hpp"
#include "runtime/player/pad.hpp"
#include "runtime/player/screen_shake.hpp"
#include "runtime/props/particle_system.hpp"
#include "runtime/props/prop_animations.hpp"
#include "runtime/props/studs.hpp"
#include "runtime/script/animation_driver.hpp"
#include "runtime/script/player_script_animation.hpp"
#include "runtime/script/script_runner.hpp"
#include "runtime/script/script_thread_log.hpp"
#include "runtime/traversal/climb_bars.hpp"
#include "runtime/traversal/fence_vaults.hpp"
#include "runtime/traversal/grab_bricks.hpp"
#include "runtime/traversal/ladders.hpp"
#include "runtime/traversal/poles.hpp"
#include "runtime/traversal/zipline.hpp"
#include "runtime/vehicles/vehicle_boarding.hpp"
#include "runtime/vehicles/vehicle.hpp"
#include "runtime/vehicles/vehicle_box_contact.hpp"
#include "runtime/vehicles/vehicle_script_set.hpp"
#include "runtime/world/collision_world.hpp"
#include "runtime/world/debug_metrics.hpp"
#include "runtime/world/doors.hpp"
#include "runtime/world/game_random.hpp"
#include "runtime/world/lighting.hpp"
#include "runtime/world/room_streaming.hpp"
#include "runtime/world/scene_change.hpp"
#include "runtime/world/scene_start.hpp"
#include "runtime/world/scheduler.hpp"
#include "save/level_state.hpp"
#include "save/slot_progress.hpp"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace game_level {

// What the shell hands every level session; the pointed-to objects outlive all sessions.
struct Shared {
    vorel::assets::VaskArchive* archive = nullptr;
    game_options::Options* options = nullptr;
    std::optional<GameAudio>* audio = nullptr;  // empty optional: no sound
    const vorel::assets::Level* hubLevel = nullptr;
    const std::vector<vorel::runtime::SceneChangeObject>* sceneChanges = nullptr;
    std::uint32_t updateCount = 0;  // updates of the earlier sessions of this run
    bool afterSceneChange = false;
    game_save::Progress* progress = nullptr;
    qol::StoresPorts stores;  // the settings menu's ports, for the pause menu's entry
};

// The free camera used while the level has no gameplay camera.
struct PlaceholderCamera {
    std::array<float, 3> position{};
    float yaw = 0.6108653f;     // 35 degrees
    float pitch = -0.4363323f;  // -25 degrees
    float speed = 1.0f;

    // Puts the sphere in view: 2.2 radii back along the forward axis, half a radius a second.
    void frameScene(const float* centre, float radius);
    // One step of free flight from the pad's logical slots.
    void update(float dt, const vorel::runtime::PadDevice& pad);
};

// The scene of the level models, in levelModels order; "not in archive: " + path when one
// cannot be added.
std::unique_ptr<vorel::render::Scene> makeScene(vorel::assets::VaskArchive& archive, const std::string& levelPath);

// The level's collision world: its own model's collision items as static entries, then the
// object and nested candidates. Without a level model it is empty and `vehicleBoxes` is kept.
vorel::runtime::CollisionWorld loadCollision(vorel::assets::VaskArchive& archive, const std::string& levelPath,
                                             const std::vector<vorel::assets::ObjectCollision>& objects,
                                             const std::vector<vorel::assets::ObjectCollision>& nested,
                                             std::vector<vorel::runtime::BulletBox>& vehicleBoxes);

// The lower-cased folder name of a level path: levels/levels/NAME/NAME_main.blvl gives NAME.
std::string levelKeyOf(const std::string& levelPath);

// What the scripted report prints, gathered from the session so the lines are a pure function.
struct ScriptedValues {
    std::uint32_t updates = 0;
    std::array<float, 3> player{};
    std::array<float, 2> start{};
    std::int16_t heading = 0;
    float runTimer = 0;
    float storyProgress = 0;
    float brightness = 1;
    std::uint64_t studCounter = 0;
    std::uint64_t studsCollecting = 0, studsCollected = 0, studsLeft = 0;
    std::string superBrickLine;
    std::optional<std::string> hudLines;  // both HUD lines, present only with a HUD
    std::vector<std::pair<std::string, std::pair<int, int>>> doors;  // name, state, step counter
    std::vector<std::pair<std::uint32_t, std::uint16_t>> sounds;
    std::vector<float> heights;
};
std::vector<std::string> scriptedReportLines(const ScriptedValues& values);

// What may take the player's whole body for an update (player_step.cpp), and the clip that
// wins: the carry phase, then building (183), then a super build-it (678 while its player
// state is 387, else 582), then pulling a lever (state 76, when it has a clip), then the
// scanner; 0 leaves the move's clip.
struct PlayerBodyClipInput {
    int carryPhaseClip = 0;
    bool building = false;
    std::int32_t superBuilditState = 0;
    std::int32_t switchUseState = 0;
    std::int32_t switchUseClip = 0;
    std::int32_t scannerClip = 0;
};
int playerBodyClip(const PlayerBodyClipInput& input);

// ---- Scene changes (scene_change.cpp).
// Rewrites the run for the destination of a scene change the leaving session released: adds
// its updates to the running count and marks the run as following a scene change.
void advanceToDestination(vorel::assets::VaskArchive& archive, game_options::Options& options,
                          const vorel::runtime::SceneChangeDestination& destination, unsigned updates,
                          unsigned& updateCount, bool& afterSceneChange);

class LevelSession;
// The hand-over at the end of a session's frames (level_chain.cpp): when the session holds a
// pending scene change, its progress goes into the progress record and the run is rewritten
// for the destination (advanceToDestination); true when the next session is to be built.
bool followSceneChange(LevelSession& session, game_options::Options& options, std::uint32_t& updateCount,
                       bool& afterSceneChange);

class LevelSession {
public:
    explicit LevelSession(const Shared& shared);  // load.cpp: the load sequence
    ~LevelSession();
    LevelSession(const LevelSession&) = delete;
    LevelSession& operator=(const LevelSession&) = delete;

    // update.cpp
    void advance(const vorel::runtime::PadState& pad);
    void simulate(float dt, const vorel::runtime::PadState& pad);
    bool playerSeated() const;
    bool screenOpen() const;
    // draw.cpp
    void draw(int width, int height);
    void releaseOverlays();
    // reports.cpp
    void reportScripted() const;
    unsigned reportRate();
    vorel::runtime::DebugGameValues debugValues() const;
    game_save::Progress& handOverProgress();
    // rooms.cpp
    bool roomShown(int room) const;
    void applyFog(const vorel::runtime::ClipPlanes& planes) const;
    // objective_markers.cpp: where the use marker of a named object stands (its use spot's use
    // point, 3 floats) and how opaque it is; false when the object has no marker slot or no
    // use spot of exactly that name.
    bool objectiveUseMarker(const std::string& name, float* out, float& alpha) const;
    // gameplay_camera.cpp: the yaw the player's stick is read against, the gameplay camera's
    // (poseYaw of its pose) or else the placeholder camera's; and the drawn eye made afresh
    // from the pose and the shake offset (the placeholder's position without a gameplay camera).
    float cameraPoseYaw() const;
    const std::array<float, 3>& refreshDrawnEye();
    // objective_markers.cpp: where an objective's target stands (3 floats); false when the
    // name has no position.
    bool objectiveTargetPosition(const std::string& name, float* out) const;
    // objective_markers.cpp, the markers' steps of load, update and draw: the collision boxes'
    // heights, the runner's objective update with the session's queries and the markers'
    // clock, the arrows in the current 3D pass and the sub-objective icons on the map view.
    void loadObjectiveBoxes(const std::vector<vorel::assets::ObjectCollision>& candidates);
    void updateObjectiveMarkers(float dt);
    void drawObjectiveArrows(const std::array<float, 16>& viewProjection, const std::array<float, 16>& cameraWorld);
    void addObjectiveMapIcons(vorel::frontend::MinimapView& view) const;
    // interactions.cpp: whether the player is free to use things: carrying nothing, in no
    // carry phase, not building and in no build-it's use zone.
    bool playerFree() const;
    // detective.cpp: the detective-mode clip in place of the clip chosen for the player.
    int detectiveClip(int clip) const;

    // ---- Scripted placements, same-level entries and scene changes (placements.cpp).
    // The pad of scripted update n: that of the step covering it, zero past the end.
    vorel::runtime::PadState scriptedPad(std::uint32_t n) const;
    // Applies the "at" steps that begin exactly at scripted update n.
    void applyScriptTeleports(std::uint32_t n);
    // The one placement of the player: position, heading when given, the controller reset
    // after a placement, boarding cancelled, the rig posed.
    void placePlayer(const float* position, std::optional<float> headingDegrees);
    // A "positionplayer" or "positionobject" request: the object to the target's start.
    void applyPlacement(const vorel::runtime::ScriptPlacement& placement);
    void requestSameLevelEntry(const vorel::runtime::SameLevelEntry* entry);
    // Throws when the level has no object of the entry's destination.
    void applySameLevelEntry(const vorel::runtime::SameLevelEntry& entry);
    void requestSceneChange(const vorel::runtime::SceneChangeObject* object);
    // Writes each script function without a handler and each trigger event without a check
    // once per session.
    void reportUnhandled();
    // The update's steps that call them.
    void updateSameLevelEntry();
    bool sceneChangeUnderWay();
    void applyScriptSceneChanges();
    void walkInSceneChanges();
    void applyScriptPlacements();
    void applyStartupPlacements();

    // What the frame loop reads.
    const std::optional<vorel::runtime::SceneChangeDestination>& pendingSceneSwitch() const { return pendingSwitch; }
    bool scripted() const { return !scriptSteps.empty(); }
    std::uint32_t scriptLength() const { return scriptEnd; }
    std::uint32_t updateCount() const { return updates; }
    std::uint32_t updatesBeforeThis() const { return updatesBefore; }
    unsigned long long clockStart() const { return counterStart; }
    unsigned long long clockFrequency() const { return counterFrequency; }
    bool frameDeadlineValid() const { return deadlineValid; }
    std::uint32_t frameDeadline() const { return deadline; }
    // The pause menu, its settings window and the mouse camera (pause.cpp).
    int pausePage() const;
    bool pauseSettingsConsume(const SDL_Event& event, SDL_Window* window);
    void mouseCameraEvent(const SDL_Event& event, SDL_Window* window);
    void mouseCameraFrame(SDL_Window* window);

    // ---- Shared hand-over.
    vorel::assets::VaskArchive& archive;
    const game_options::Options& options;
    std::optional<GameAudio>& audio;
    const vorel::assets::Level& hubLevel;
    const std::vector<vorel::runtime::SceneChangeObject>& sceneChangeObjects;
    std::uint32_t updatesBefore = 0;
    bool afterSceneChange = false;
    game_save::Progress& progress;
    qol::StoresPorts storesPorts;  // given to the pause menu's settings entry

    // ---- Render scene.
    std::unique_ptr<vorel::render::Scene> scene;

    // ---- Level data.
    vorel::assets::Level level;
    vorel::assets::DrawableObjects drawables;

    // ---- Studs, effects and passes (particles, stud drops, super bricks, effects, shadows
    // and falling apart come with their owners).
    vorel::runtime::StudField studs;
    std::uint64_t studTotal = 0;
    std::uint32_t superBrickCount = 0;
    float superBrickProgress = 0;

    // ---- Level queries and placed props.
    vorel::assets::ClassLookup classLookup;
    vorel::assets::PlacedObjectState objectState;
    std::vector<vorel::assets::FogObject> fogs;
    std::vector<vorel::assets::LightObject> lights;
    std::array<std::uint8_t, 3> background{};
    std::vector<std::uint64_t> propInstances;
    std::uint64_t skyInstance = 0;
    bool hasSky = false;
    std::optional<float> seaHeight;
    vorel::runtime::GameRandom wreckRandom{795581761u};
    vorel::runtime::GameRandom pursuitRandom{795581761u};
    std::vector<vorel::assets::Placement> placedProps;
    std::vector<std::int32_t> propRooms;
    std::uint64_t placedCount = 0;
    std::uint64_t unresolvedCount = 0;

    // ---- Scripts.
    vorel::runtime::ScriptRunner runner;
    std::optional<vorel::runtime::ScriptThreadLog> threadLog;
    vorel::save::LevelStateInput levelState;
    vorel::runtime::SceneStart sceneStart;
    std::string worldLevel;
    std::vector<vorel::runtime::SameLevelEntry> sameLevelEntries;
    std::optional<vorel::runtime::SceneChangeDestination> pendingSwitch;
    // Scripted placements, same-level entries and scene changes (placements.cpp): the two
    // flows, and how far the runner's lists of unhandled functions and unchecked trigger
    // events have been reported.
    vorel::runtime::SameLevelEntryFlow sameLevelFlow;
    vorel::runtime::SceneChangeFlow sceneChangeFlow;
    std::uint64_t reportedUnhandledCalls = 0;
    std::uint64_t reportedUncheckedEvents = 0;
    std::uint32_t levelNumber = 0;
    std::int16_t storyValue = 0;
    unsigned handledSaveRequests = 0;

    // ---- Attachments and world.
    vorel::runtime::CollisionWorld collision;
    std::vector<vorel::runtime::BulletBox> vehicleBoxes;
    std::optional<vorel::runtime::MapButtons> mapButtons;  // the touch map's buttons, once built

    // ---- Script-owned sets: the runner owns the AI core and the vehicle set (installed by
    // setUpRunner); these point at them for the session's own steps.
    vorel::runtime::AiScriptCore* aiCore = nullptr;
    vorel::runtime::ScriptVehicles* vehicles = nullptr;

    // ---- Vehicle table (vehicles.cpp): the rows of the vehicle data table and their names.
    std::vector<vorel::runtime::VehicleTableRow> vehicleRows;
    std::vector<std::string> vehicleNames;

    // ---- Build-its, carrying, detective trails, use spots and markers and the scanner
    // (interactions.cpp).
    vorel::runtime::BuilditSet buildits;
    vorel::runtime::BuilditPlayer builditPlayer;
    vorel::runtime::CarrySet carry;
    vorel::runtime::DetectiveSet detective;
    vorel::runtime::UseSpotSet useSpots;
    vorel::runtime::UseMarkers useMarkers;
    vorel::runtime::Scanner scanner;
    std::optional<vorel::runtime::DetectiveRoles> detectiveRoles;  // with the animation table

    // ---- Traversal fixtures (traversal.cpp).
    std::vector<vorel::runtime::ZiplineAnchor> ziplineAnchors;
    std::vector<vorel::runtime::GrabBrick> grabBricks;
    vorel::runtime::ClimbBarSet climbBars;
    std::vector<vorel::runtime::PoleObject> poles;
    std::vector<vorel::runtime::LadderObject> ladders;
    std::vector<vorel::runtime::FenceVaultObject> fenceVaults;

    // ---- Camera.
    float sceneRadius = 1.0f;
    PlaceholderCamera placeholderCamera;
    // The gameplay camera (gameplay_camera.cpp): engaged only with a player; its follow camera
    // sweeps against `collision` unless camera collision is off.
    std::optional<vorel::runtime::CameraRig> cameraRig;
    std::array<float, 3> screenShakeOffset{};  // written by the screen shake
    std::array<float, 3> drawnEye{};           // the pose's eye plus the shake offset, as last drawn or heard
    vorel::runtime::CameraLockIcon cameraLockIcon{0.3f, 0.3f, 0.5f};  // fade in, fade out, hold
    bool cameraSnap = false;  // a returned vehicle asks the next follow step to snap to the player
    // Script hooks and native requests (script_hooks.cpp): the camera shake scripts start, the
    // camera manager's mode bullet time asks for, the vehicles scripts destroyed this update
    // (broken in its native step) and the rooms scripts ask to stream this update.
    vorel::runtime::ScreenShake screenShake;
    vorel::runtime::CameraManagerModes cameraModes;
    std::vector<std::uint64_t> scriptDestroyedVehicles;
    std::set<int> requestedRooms;

    // ---- Rooms (rooms.cpp): the streamer, engaged while streaming is on (a world level with a
    // player and a camera); the scene instances of each room (its placed props, then its room
    // models); the round of the vehicles' room tracking.
    std::optional<vorel::runtime::RoomStreamer> roomStreamer;
    std::map<int, std::vector<std::uint64_t>> roomInstances;
    vorel::runtime::ObjectRoomMover vehicleRoomMover;

    // ---- 2D interface.
    vorel::frontend::Resources resources;
    vorel::frontend::Canvas topCanvas{400, 240};
    vorel::frontend::Canvas bottomCanvas{320, 240};
    vorel::frontend::MapProjection minimap;
    std::string levelKey;
    vorel::runtime::PadDevice pad;
    std::optional<vorel::render::HudOverlay> hudOverlay;
    // The HUD and the map (hud.cpp): the top-screen HUD, engaged only with a player, and the
    // animations of the waypoint markers on the bottom-screen map.
    std::optional<vorel::frontend::Hud> hud;
    vorel::frontend::MapMarkerField mapMarkers;
    // Objective markers (objective_markers.cpp): the clock that bobs the arrows, the top of each
    // object's collision box above its origin (by lower-cased name), and the arrows' sprite
    // renderer, made at the first draw that has an arrow.
    float objectiveClock = 0;
    std::map<std::string, float> objectiveBoxHeights;
    std::optional<vorel::render::ParticleRenderer> arrowRenderer;
    // True from the update that logs a script dialog's opening until it is answered.
    bool dialogLogged = false;
    // The two menus that stop the level (pause.cpp); built on first use, kept for the session.
    std::unique_ptr<vorel::frontend::PauseMenu> pauseMenu;
    bool pauseRequested = false;
    qol::PauseSettings pauseSettings;
    vorel::runtime::OptionVolumes pauseVolumes;  // the menu's live volumes, kept in the record
    qol::MouseCameraSdl mouseCamera;
    std::unique_ptr<vorel::frontend::AwardViewer> awardViewer;
    std::size_t dpadRepeat = vorel::runtime::kNoDpadSlot;

    // ---- Characters.
    std::vector<std::optional<vorel::render::CharacterInstance>> placedCharacters;
    // The player (player_session.cpp): engaged while the level has a player start.
    std::optional<game_player::PlayerRig> player;
    // The player moved by script AI (player_step.cpp): its super-jump height and move log.
    vorel::runtime::AiSuperJumpVertical aiSuperJump;
    vorel::runtime::AiMoveWatch aiMoveWatch;
    // The vehicle the waypoint step saw, handed to the next update's waypoint step.
    std::optional<vorel::runtime::WaypointVehicle> lastWaypointVehicle;

    // ---- Animation drivers: the level characters join the chain first once they exist.
    std::optional<vorel::runtime::PropAnimations> propAnimations;
    std::optional<vorel::runtime::PlayerScriptAnimation> playerScriptAnimation;
    vorel::runtime::AnimationDriverChain animationChain;
    vorel::runtime::CatRescueSet cats;  // cat_rescue.cpp: loaded with the animated-prop names

    // ---- Clock.
    unsigned long long counterFrequency = 1;
    unsigned long long counterStart = 0;
    std::optional<vorel::runtime::Scheduler> scheduler;
    std::uint32_t framesPerUpdate = 2;
    std::uint32_t deadline = 0;
    std::uint32_t virtualClock = 0;
    bool deadlineValid = false;
    std::vector<game_options::ScriptStep> scriptSteps;
    std::uint32_t scriptEnd = 0;
    std::uint32_t updates = 0;
    std::uint32_t updatesThisSecond = 0;
    std::uint32_t lastRate = 0;
    std::uint32_t logUpdate = 0;
    double levelTime = 0;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> soundLog;
    std::vector<float> heightLog;

private:
    // load.cpp: the real load steps. The animated-prop names and list live only while loading.
    std::set<std::string> animatedPropNames();
    void placeProps(const std::set<std::string>& animated, std::vector<vorel::runtime::AnimatedProp>& animatedProps);
    void linkAnimationDrivers(const std::vector<vorel::runtime::AnimatedProp>& animatedProps);
    void startProgress();
    void applyVariables();
    vorel::runtime::SceneStartOptions sceneStartOptions() const;
    void startCalledScripts();
    void reportLoaded(std::uint64_t charactersInPlace) const;
    void reportScriptFaults();
    // vehicles.cpp: the vehicle table, the runner's vehicle set and its settling.
    void loadVehicleTable();
    void loadVehicleSet();
    void settleVehicles();
    // navigation.cpp: the navigation worlds of the runner's AI core.
    void loadNavigation();
    // traversal.cpp: the traversal fixtures the level places.
    void loadZiplines();
    // gameplay_camera.cpp: the camera a frame looks through.
    struct FrameCamera {
        std::array<float, 3> eye{};
        float yaw = 0, pitch = 0, fov = 1;
        float nearDistance = 1, farDistance = 260;
    };
    FrameCamera frameCamera();
    // update.cpp: the phase steps.
    void scriptStep(float dt);
    void threadLogStep();
    // sounds.cpp: one sound call played through the audio output and logged.
    void playSoundCall(const vorel::runtime::SoundCall& call);
    // interactions.cpp: the interaction steps run while the player is present.
    std::vector<vorel::runtime::SoundCall> updateBuildits(const float* position);
    void updateCarry(const float* position);
    void drawCarriedObjects();
    // player_step.cpp: the player step and the player moved by script AI.
    bool playerHeld(std::uint8_t scriptState) const;
    void setRigFlags();
    std::pair<int, float> movePlayerStep(std::uint8_t scriptState, bool held, const vorel::runtime::BoardingStep& boarding,
                                         const vorel::runtime::StickIntentInput& stick, float dt);
    void collectStuds(float dt);
    void playPlayerSounds();

    // rooms.cpp: room streaming started by the load, run once per update, and the camera's
    // forward axis it plans with. Of its vehicle and pedestrian tracking, the session vehicles
    // and pedestrians are not built yet (pending.cpp): the boardable vehicles' room test points
    // by prop index, and the pedestrians' move between rooms.
    void startRoomStreaming();
    void showLoadedRooms();
    void updateRoomStreaming();
    void moveVehicleRooms();
    std::array<float, 3> cameraForward() const;
    std::vector<vorel::runtime::MovingObject> boardableVehicleRoomPoints() const;
    void movePedestrianRooms();

    // pending.cpp: steps whose owners are not built yet; each does nothing and prints nothing.
    // Load.
    void addCatNames(std::set<std::string>& names);
    void loadParticles();
    void placeNestedProps();
    void placeWaypointProps();
    void loadLevelCharacters();
    void loadAiSpawners();
    void loadAiConduct();
    void loadParticleObjects();
    void loadPedestrians();
    void setUpRunner();
    void installScriptHooks();
    void loadEffects();
    void placePlayer();
    void loadShadows();
    void loadWaypoints();
    void placeVehicleParts();
    void loadBoardingVehicles();
    void loadTraffic();
    void setLevelHeadingAndMinimap();
    void installObjectPositionHook();
    void loadCutscenes();
    void loadMovies();
    void installCutsceneHooks(bool beforeStartup);
    void applyPlayerOptions();
    void loadCandidateUsers(const std::vector<vorel::assets::ObjectCollision>& candidates);
    void loadDoors(const std::vector<vorel::assets::ObjectCollision>& candidates);
    void loadBuildits();
    void loadWorldObjects();
    void loadCarry();
    void loadInteractionSets();
    void loadDetective(vorel::assets::VaskArchive& archive);
    void loadHandItems(vorel::assets::VaskArchive& archive);
    void loadUseMarkers(vorel::assets::VaskArchive& archive);
    void loadSwitches(vorel::assets::VaskArchive& archive);
    void loadTraversal();
    void loadCamera();
    void loadHud();
    void enterPedestrianScene();
    void enterTrafficScene();
    // Update.
    void updateBulletTime(float step);
    void applyScriptVehicleExits(std::uint32_t n);
    bool dialogStep();
    void logCutsceneChange();
    bool holdForMovie(float dt);
    bool holdForSuperBuildit(float dt);
    bool holdForAwardViewer(float dt, const vorel::runtime::PadState& pad);
    bool holdForPause(float dt, const vorel::runtime::PadState& pad);
    void updateParticles(float dt);
    void stepVehicleFlashes();
    void updatePedestrianSystem();
    void updateTrafficSystem();
    void updateTrafficJunctions(float dt);
    void driveTrafficCars(float dt);
    void updateWorldObjects(float dt);
    void updatePedestrianCharacters(float dt);
    void playerStep(float dt);
    void updateInteractions(float dt, const vorel::runtime::PadState& input);
    void useSpotsStep(const vorel::runtime::PadState& input, float dt);
    void carryPlatformProps();
    void applyScriptNatives();
    void suppressDrivenVehicleCollision();
    void stepPropParts(float dt);
    void advanceMapMarkers(float dt);
    void updateInEngineCutscene();
    void followScriptAiPlayer();
    void takeScriptStuds();
    void applyMusicRequests();
    void applySoundRequests();
    void updateSaveProgress();
    void checkTriggersAndWaypoints(float dt);
    void deliverObjectMessages();
    void deliverSwitchMessage(const vorel::runtime::ScriptObjectMessage& message);
    void deliverAiSpawnerMessage(const vorel::runtime::ScriptObjectMessage& message);
    void deliverParticleObjectMessage(const vorel::runtime::ScriptObjectMessage& message);
    void deliverSuperBuilditMessage(const std::string& name, std::uint8_t message);
    void messageDoors(const std::string& name, vorel::runtime::DoorMessage message);
    void updateParticleObjects(float dt);
    void updateFallArrest();
    void updateLevelCharacters(float dt);
    void followPlacedChildren();
    void updateFallApart();
    void updateCameraModes();
    void updateFollowCamera(float dt);
    // Of the follow-camera step: a driven vehicle taking the camera, object node positions for
    // the director camera, the camera shake and the HUD's lock-icon alpha.
    void selectCameraSubject(vorel::runtime::FollowCameraInput& input);
    bool objectNodePosition(const std::string& name, float* out) const;
    void applyScreenShake(float dt);
    void setHudCameraLockAlpha(float alpha);
    void updateNearCameraFades();
    // ---- Script hooks and native requests (script_hooks.cpp): the destroy hook's answer, the
    // bullet-time sounds of one update, and where a named object's node stands now
    // (object_nodes.cpp: a carried object's position, else its start moved by the node carry).
    void scriptDestroyed(const std::string& name, std::uint8_t how);
    void playBulletTimeSounds(std::uint16_t owner);
    std::optional<std::array<float, 3>> objectNodeTranslation(const std::string& name) const;
    // Their owners not built yet (pending.cpp): the level particles, the debris field, the
    // target hearts, boardable vehicles and their break-up, the death and destroy rules of
    // level characters and props, nested-object fades and the node carry's offsets.
    std::uint32_t startScriptParticles(std::int32_t definition, const vorel::runtime::ParticleStart& start);
    void burstScriptDebris(const vorel::runtime::DebrisBurst& burst);
    void showTargetHearts(const std::string& vehicle);
    std::vector<std::string> boardableVehicleNames() const;
    bool vehicleDriveBroken(std::uint64_t index) const;
    void breakVehicleNode(std::uint64_t index);
    bool characterDeathMessage(const std::string& name);
    void propDestroyMessage(const std::string& name);
    void fadeNestedObjects(std::size_t placement, float alpha);
    std::array<float, 3> nodeCarryOffset(const std::string& name) const;
    // ---- Owners the player step and the interaction steps call (pending.cpp); each does
    // nothing, or answers as though its feature held nothing, until its feature lands.
    // The level runner's player-hold flag.
    bool runnerHoldsPlayer() const;
    // The super build-it's player state; the lever use's state, step and player clip.
    std::int32_t superBuilditPlayerState() const;
    std::int32_t switchUseState() const;
    std::int32_t switchUseStep() const;
    std::int32_t switchUseClip() const;
    // The HUD's update with the vehicle hearts, the head icon and the stud target.
    void updatePlayerHud(float dt);
    // The traversal movers' camera yaw and A press, and pushing's A hold.
    void feedTraversalMovers(float cameraYaw, bool aPressed, bool aHeld);
    vorel::runtime::BoardingStep stepBoarding(float dt);
    std::pair<int, float> applyBoarding(const vorel::runtime::BoardingStep& step);
    std::optional<std::pair<int, float>> updateCopWhistle(bool free);
    void rideGroundEntity();
    void linkGroundEntity();
    void deliverAttackHits();
    void bounceOnLanding(std::int32_t posture, float fallSpeed);
    // The player's move chain: each link handles its own state or hands on to the next; the
    // last hands on to game_player::updatePlayer. `jump` is B pressed, `action` A pressed.
    std::pair<int, float> arrestMovePlayer(const vorel::runtime::StickIntent& intent, bool jump, bool action,
                                           bool attackHeld, bool arrestHeld, bool attackAllowed, float dt);
    std::pair<int, float> attackMovePlayer(const vorel::runtime::StickIntent& intent, bool jump, bool action,
                                           bool attackHeld, bool attackAllowed, float dt);
    std::pair<int, float> climbBarMovePlayer(const vorel::runtime::StickIntent& intent, bool jump, bool action,
                                             float dt);
    std::pair<int, float> moveClimbingPlayer(const vorel::runtime::StickIntent& intent, bool jump, bool action,
                                             float dt);
    std::pair<int, float> movePlayerWithLadder(const vorel::runtime::StickIntent& intent, bool jump, float dt);
    std::pair<int, float> movePlayerWithPole(const vorel::runtime::StickIntent& intent, bool jump, float dt);
    std::pair<int, float> movePlayerWithVault(const vorel::runtime::StickIntent& intent, bool jump, float dt);
    std::pair<int, float> movePlayerWithPush(const vorel::runtime::StickIntent& intent, bool jump, float dt);
    std::pair<int, float> movePlayer(const vorel::runtime::StickIntent& intent, bool jump, float dt);
    // Hand items with their log line; dropped studs and super debris against the collect
    // point (their sound calls); the level effects; banking studs on the HUD.
    void updateHandItems();
    std::vector<vorel::runtime::SoundCall> updateStudDrops(float dt, const std::array<float, 3>& point);
    std::vector<vorel::runtime::SoundCall> updateDebrisPickup(float dt, const std::array<float, 3>& point);
    void updateEffects(float dt);
    void bankStudsOnHud();
    // Build-it stud drops (the drop mode when one was made), super build-its, fast travel,
    // detective mode, held objects, carry arrows and headings, carry clip timings.
    std::optional<std::uint8_t> dropStuds(const std::optional<vorel::runtime::StudDropRequest>& request);
    void updateSuperBuildits(const float* position, float dt);
    void updateFastTravel(float dt, const vorel::runtime::PadState& input);
    void updateDetective(float dt, bool free, const std::function<void(const vorel::runtime::SoundCall&)>& play);
    std::optional<std::array<float, 16>> heldObjectWorld(const vorel::assets::Placement& placement, bool small) const;
    void updateCarryArrows(const std::vector<vorel::runtime::CarryAction>& actions, bool free, const float* position);
    std::optional<std::uint16_t> headingTowards(const float* point) const;
    void applyCarryClipTimings();
    // Use spots, lever use, use markers, the scanner and super bricks.
    void updateUseSpots(bool free);
    void useSwitches(bool free);
    void updateUseMarkers(float dt);
    void updateScanner(const vorel::runtime::PadState& input);
    void updateSuperBricks(float dt);
    // The vehicle the waypoints see; a boardable vehicle's boarding position by name.
    std::optional<vorel::runtime::WaypointVehicle> waypointVehicle() const;
    bool boardingVehiclePosition(const std::string& name, float* out) const;
    // What placements ask of session vehicles, level characters and placed props: the seated
    // vehicle, a boardable vehicle or a level character or prop by name moved to a placement
    // (each false when it moved nothing), and boarding cancelled by a script placement.
    bool placeSeatedVehicle(const float* position, std::optional<float> facing);
    void cancelBoardingByPlacement();
    bool placeVehicle(const std::string& name, const vorel::assets::Placement& placement);
    bool placeLevelCharacter(const std::string& name, const std::array<float, 16>& matrix);
    bool placeProp(const std::string& name, const vorel::assets::Placement& placement);
    bool pauseShowing() const;
    bool awardViewerShowing() const;
    void playMenuSounds(const std::vector<int>& ids);
    // Draw.
    bool drawPause(int width, int height);
    bool drawAwardViewer(int width, int height);
    bool scannerView(float* eye, float& yaw, float& pitch, float& fov);
    void cullTrafficCars();
    void applyObjectFades(std::vector<bool>& drawn);
    void applyTrafficFades();
    void applySuperBricks();
    void applyCharacterVisibility();
    void showNestedProps(const std::vector<bool>& drawn);
    void showNestedObjects(const std::vector<bool>& drawn);
    void showWaypointObjects();
    void applyPropPartsAndTrafficLights(const std::vector<bool>& drawn);
    void logDrawnPositions();
    void applyEffects();
    void renderShadowMap(const std::array<float, 16>& cameraWorld, bool enabled);
    void applyShadows(const std::array<float, 16>& viewProjection);
    void drawStuds(const std::array<float, 16>& view, const std::array<float, 16>& viewProjection);
    void drawUseMarkers(const std::array<float, 16>& viewProjection);
    void drawParticles(const std::array<float, 16>& view, const std::array<float, 16>& viewProjection);
    void drawZiplineRopes(const std::array<float, 16>& view, const std::array<float, 16>& viewProjection);
    void applyGlow(const vorel::render::PixelRect& region, float strength, float spread);
    void drawHudAndMap(int width, int height, const game_hud::ScreenRects& rects, qol::CameraKind kind);
    void drawTextBoxes();
    void drawSuperBuildit();
    void drawScriptDialog();
    void drawSceneChangePages();
    void drawMovies();
    void drawMovieSubtitles();
    // ---- What the HUD, the map and the 2D boxes ask of owners not built yet (pending.cpp).
    void syncVehicleHud();
    void updateHeadIcon(float dt);
    bool drawScannerOverlay(vorel::frontend::Canvas& top);
    void drawHeadIcon(vorel::frontend::Canvas& top);
    vorel::runtime::ScannerBottomPose scannerPanelPose() const;
    std::vector<vorel::frontend::MapMarkerSource> activeMapMarkers() const;
    std::vector<std::string> movieSubtitleLines() const;
};

}  // namespace game_level
