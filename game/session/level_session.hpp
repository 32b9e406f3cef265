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
#include "game/session/carry.hpp"
#include "game/session/character_visibility.hpp"
#include "game/session/doors.hpp"
#include "game/session/hand_items.hpp"
#include "game/session/level_characters.hpp"
#include "game/session/effects.hpp"
#include "game/session/fall_apart.hpp"
#include "game/session/particles.hpp"
#include "game/session/cutscene.hpp"
#include "game/session/movies.hpp"
#include "game/session/near_camera_fades.hpp"
#include "game/session/player.hpp"
#include "game/session/prop_parts.hpp"
#include "game/session/shadows.hpp"
#include "game/session/super_bricks.hpp"
#include "game/session/stud_drops.hpp"
#include "game/session/pedestrians.hpp"
#include "game/session/traffic.hpp"
#include "game/session/traffic_light_looks.hpp"
#include "game/script_steps.hpp"
#include "game/session/world_object_types.hpp"
#include "game/session/player.hpp"
#include "qol/bottom_screen.hpp"
#include "qol/draw/pause_entry.hpp"
#include "qol/mouse_camera.hpp"
#include "qol/stores_ports.hpp"
#include "render/character.hpp"
#include "render/glow.hpp"
#include "render/hud_overlay.hpp"
#include "render/particles.hpp"
#include "render/rope.hpp"
#include "render/scene.hpp"
#include "render/studs.hpp"
#include "runtime/ai/ai_conduct.hpp"
#include "runtime/ai/ai_move_watch.hpp"
#include "runtime/ai/ai_script_core.hpp"
#include "runtime/ai/ai_spawner.hpp"
#include "runtime/ai/ai_super_jump.hpp"
#include "runtime/interactions/ability_table.hpp"
#include "runtime/interactions/buildits.hpp"
#include "runtime/interactions/carriables.hpp"
#include "runtime/interactions/cat_rescue.hpp"
#include "runtime/interactions/detective.hpp"
#include "runtime/interactions/fast_travel.hpp"
#include "runtime/interactions/pushables.hpp"
#include "runtime/interactions/scanner.hpp"
#include "runtime/interactions/scanner_hud.hpp"
#include "runtime/interactions/super_buildits.hpp"
#include "runtime/interactions/switches.hpp"
#include "runtime/interactions/ability_table.hpp"
#include "runtime/interactions/touch_map_buttons.hpp"
#include "runtime/interactions/use_markers.hpp"
#include "runtime/interactions/use_spots.hpp"
#include "runtime/player/camera_lock_icon.hpp"
#include "runtime/player/camera_rig.hpp"
#include "runtime/player/arrests.hpp"
#include "runtime/player/attack_targets.hpp"
#include "runtime/player/character_air.hpp"
#include "runtime/player/character_hits.hpp"
#include "runtime/player/takedowns.hpp"
#include "runtime/player/fall_arrest.hpp"
#include "runtime/player/pad.hpp"
#include "runtime/player/screen_shake.hpp"
#include "runtime/props/attached_children.hpp"
#include "runtime/props/ground_ride.hpp"
#include "runtime/props/level_platforms.hpp"
#include "runtime/props/node_attachments.hpp"
#include "runtime/props/particle_objects.hpp"
#include "runtime/props/particle_system.hpp"
#include "runtime/props/prop_animations.hpp"
#include "runtime/props/studs.hpp"
#include "runtime/props/bouncers.hpp"
#include "runtime/props/debris.hpp"
#include "runtime/props/wobbly_props.hpp"
#include "runtime/player/player_attack.hpp"
#include "runtime/vehicles/vehicle_prop_smash.hpp"
#include "runtime/script/animation_driver.hpp"
#include "runtime/script/player_script_animation.hpp"
#include "runtime/script/script_runner.hpp"
#include "runtime/script/script_thread_log.hpp"
#include "runtime/traversal/acrobat_poles.hpp"
#include "runtime/traversal/climb_bars.hpp"
#include "runtime/traversal/fence_vaults.hpp"
#include "runtime/traversal/grab_bricks.hpp"
#include "runtime/traversal/ladders.hpp"
#include "runtime/traversal/poles.hpp"
#include "runtime/traversal/zipline.hpp"
#include "runtime/player/arrests.hpp"
#include "runtime/traffic/cop_whistle.hpp"
#include "runtime/traffic/script_cars.hpp"
#include "runtime/traffic/traffic_push_supply.hpp"
#include "runtime/vehicles/character_vehicle_entry.hpp"
#include "runtime/traversal/zipline_rope.hpp"
#include "runtime/vehicles/vehicle_boarding.hpp"
#include "runtime/vehicles/vehicle_break.hpp"
#include "runtime/vehicles/vehicle_damage.hpp"
#include "runtime/vehicles/vehicle_hud.hpp"
#include "runtime/vehicles/vehicle_prop_smash.hpp"
#include "runtime/vehicles/vehicle_world.hpp"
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

// A level character's world matrix turned about y by a heading (65536 to the turn) and moved
// to a point (character_vehicle_entry.cpp).
std::array<float, 16> characterHeadingMatrix(std::uint16_t heading, const std::array<float, 3>& position);

// The player's row of the characters' ability table, as the use markers and switches read it;
// the cop whistle takes the player's ability word from it (cop_whistle.cpp).
inline constexpr std::uint32_t kPlayerAbilityRow = 9;

// The tint of a vehicle's hit flash colour: its low three bytes as red, green and blue
// (vehicle_effects.cpp).
std::array<float, 3> vehicleFlashTint(std::uint32_t colour);

// What an attack hands to a level character: a hit (message 0) and the start of a fight move,
// each with its candidate's index in that update's list and the character's lower-cased name.
struct CharacterHit {
    std::uint64_t candidate = 0;
    std::string name;
    std::uint32_t damage = 0;
    std::uint32_t kind = 0;
};
struct CharacterFightStart {
    std::uint64_t candidate = 0;
    std::string name;
    std::int32_t state = 0;  // 227 a fight move, 255 a grab
    std::int32_t move = 0;
};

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
    // waypoint_props.cpp: whether a waypoint (lower-cased name) is on the map, and the map
    // markers of the waypoint props that are.
    bool waypointOnMap(const std::string& name) const;
    std::vector<vorel::frontend::MapMarkerSource> activeMapMarkers() const;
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
    // The one stud total is the field's: the progress's at load, script studs add to it and
    // the save, the report and the hand-over read it. The stud sprites and the glow pass
    // (studs.cpp) are engaged by the load and freed early by releaseOverlays.
    vorel::runtime::StudField studs;
    std::optional<vorel::render::StudSprites> studSprites;
    std::optional<vorel::render::GlowPass> glowPass;
    std::uint32_t superBrickCount = 0;
    float superBrickProgress = 0;

    // ---- Level particles and particle objects (particles.cpp, particle_objects.cpp), debris
    // and smoke (effects.cpp), stud drops and debris pickup (stud_drops.cpp), shadows
    // (shadows.cpp). The particles are made first of all, in the load body. The particle
    // objects' names that ever started an effect; the level's fall-arrest bounds and the
    // engaged table, emptied by the particle-object load. The stud drops and the debris field
    // share one ring of wall planes.
    std::optional<game_particles::LevelParticles> particles;
    vorel::runtime::ParticleObjects particleObjects;
    std::set<std::string> startedParticleObjects;
    std::vector<std::uint64_t> fallArrestBounds;
    vorel::runtime::EngagedTable engaged;
    vorel::runtime::DebrisPlaneRing debrisPlanes;
    game_effects::LevelEffects effects;
    game_stud_drops::LevelStudDrops studDrops;
    game_shadows::LevelShadows shadows;
    // Super bricks (super_bricks.cpp): loaded with the stud drops; their banked total is
    // superBrickCount.
    game_super_bricks::LevelSuperBricks superBricks;
    // Characters falling apart (fall_apart.cpp), loaded first of the effects.
    game_fall_apart::LevelFallApart fallApart;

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
    // The waypoint-attached props (waypoint_props.cpp), parallel: their instances and placements.
    std::vector<std::uint64_t> waypointInstances;
    std::vector<vorel::assets::Placement> waypointPlacements;
    // Each frame's badge alpha of every waypoint prop (1 without a waypoint record), which the
    // prop parts read after the waypoint props are shown.
    std::vector<float> waypointAlphas;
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

    // ---- Nested, animated and rocking props (animated_props.cpp): each nested prop's owner
    // placement and scene instance, the animated props whose hold by a cutscene was logged,
    // each rocking prop's switch as last seen and its scene instance, found on first use.
    std::vector<std::pair<std::size_t, std::uint64_t>> nestedProps;
    std::set<std::string> heldPropsLogged;
    std::map<std::string, bool> rockingLogged;
    std::map<std::string, std::optional<std::uint64_t>> rockingInstances;

    // ---- Platforms and attachments (platform_riding.cpp, platform_nodes.cpp,
    // attach_children.cpp, attach_bone.cpp, attached_characters.cpp): the player's link to the
    // ground entity under the feet; the names the node carry has moved; each attached prop's
    // carry offset less its parent's as last seen; the links of props attached to props, of
    // props attached to bones and of characters attached to placed objects with the serial of
    // each character's last applied request; the placement search by name, cached; and the
    // drawn-position log of attached props.
    vorel::runtime::GroundEntityLink groundLink;
    std::set<std::string> carriedNodes;
    std::map<std::string, std::array<float, 3>> childOffsets;
    vorel::runtime::AttachedChildren attachedChildren;
    vorel::runtime::BoneAttachments boneAttachments;
    vorel::runtime::NodeAttachments characterAttachments;
    std::map<std::string, std::uint32_t> attachSerials;
    mutable std::map<std::string, std::optional<std::uint64_t>> placedInstanceCache;
    vorel::runtime::AttachedDrawnLog attachedDrawnLog;
    // The current world matrix of the first placed object whose lower-cased name is `name`.
    std::optional<std::array<float, 16>> placedNodeWorld(const std::string& name) const;

    // ---- Script-owned sets: the runner owns the AI core, the vehicle set and the platforms
    // (installed by setUpRunner); these point at them for the session's own steps.
    vorel::runtime::LevelPlatforms* levelPlatforms = nullptr;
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
    // Carrying and hand items (carry.cpp, hand_items.cpp): the hand offsets of carried models,
    // filled on first need, and the items the player's clips show in the hands.
    mutable game_carry::HeldObjects heldObjects;
    game_hand_items::HandItems handItems;

    // ---- Switches and levers (switches.cpp, switch_use.cpp): the set, the events of linking
    // and of script messages waiting for the next switch step, the usability last handed to
    // each lever, and the characters' abilities (loaded with the use markers).
    vorel::runtime::SwitchSet switches;
    std::vector<vorel::runtime::SwitchEvent> pendingSwitchEvents;
    std::map<std::string, bool> switchUsableApplied;
    vorel::runtime::AbilityTable abilities;

    // ---- Detective mode and use markers (detective.cpp, use_markers.cpp): the footprint
    // pool (slots 0-15 feet, 16-31 paws; kNoInstance where the model was not added), the
    // detective states last printed (spots, reveal spots, reveal props, then the player) and
    // the markers' renderer, made at the first draw that has a marker.
    static constexpr std::uint64_t kNoInstance = ~std::uint64_t{0};
    std::array<std::uint64_t, vorel::runtime::DetectiveSet::kFootprintSlots> footprintInstances{};
    std::vector<std::int32_t> detectiveStatesLogged;
    std::optional<vorel::render::ParticleRenderer> useMarkerRenderer;

    // ---- Prop parts (prop_parts.cpp): waypoint child props and build-it bricks.
    game_prop_parts::PropParts propParts;

    // ---- Scanner, super build-its and fast travel (scanner.cpp, super_buildits.cpp,
    // fast_travel.cpp). The scanner: the last "enablescanner" call count passed on, the
    // bottom-screen panel and the three top-screen heads-up models. The super build-its: the
    // set, whether its completion movie plays, the prompt's shown flag and clock, the prompt
    // pictures by type, the scene models of the parts they reveal and how many of the script's
    // save-disable requests were applied. Fast travel: the pads with their helicopters in the
    // scene (one per pad whose model loaded, in pad order) and the bottom-screen touch phase.
    std::uint32_t scannerEnableCount = 0;
    vorel::runtime::ScannerBottom scannerBottom;
    vorel::runtime::ScannerReticle scannerReticle;
    vorel::runtime::ScannerMarkers scannerMarkers;
    vorel::runtime::ScannerInfo scannerInfo;
    vorel::runtime::SuperBuilditSet superBuildits;
    bool superBuilditMoviePlaying = false;
    bool superBuilditPromptShown = false;
    float superBuilditPromptTime = 0;
    std::vector<std::string> superBuilditPictures;
    std::vector<game_super_buildit::Model> superBuilditModels;
    std::uint64_t superBuilditSaveRequests = 0;
    vorel::runtime::FastTravelPads fastTravel;
    std::vector<game_fast_travel::Helicopter> helicopters;
    vorel::runtime::TouchPhase mapTouchPhase = vorel::runtime::TouchPhase::none;

    // ---- Traversal fixtures (traversal.cpp).
    std::vector<vorel::runtime::ZiplineAnchor> ziplineAnchors;
    std::vector<vorel::runtime::GrabBrick> grabBricks;
    vorel::runtime::ClimbBarSet climbBars;
    std::vector<vorel::runtime::PoleObject> poles;
    std::vector<vorel::runtime::LadderObject> ladders;
    std::vector<vorel::runtime::FenceVaultObject> fenceVaults;
    // The player's state on each fixture and the root motion of the clips that carry the
    // player, cached once a clip has some (zipline.cpp, brick_grab.cpp, climb_bar.cpp,
    // acrobat_pole.cpp, pole.cpp, ladder.cpp, fence_vault.cpp); the ropes and their renderer.
    vorel::runtime::ZiplineRider ziplineRider;
    std::vector<vorel::runtime::ZiplineRope> ziplineRopes;
    std::optional<vorel::render::RopeRenderer> ropeRenderer;
    std::optional<vorel::assets::RootMotion> ziplineRideMotion;  // clip 23
    vorel::runtime::BrickClimber brickClimber;
    std::map<int, vorel::assets::RootMotion> brickClipMotion;
    vorel::runtime::ClimbBarRider climbBarRider;
    std::optional<vorel::assets::RootMotion> climbBarMotion40;
    std::optional<vorel::assets::RootMotion> climbBarMotion41;
    vorel::runtime::AcrobatPoleRider acrobatRider;
    std::optional<vorel::runtime::AcrobatPoleClips> acrobatClips;
    vorel::runtime::PoleClimber poleClimber;
    std::array<std::optional<vorel::assets::RootMotion>, 3> poleMotions;  // clips 220, 221, 222
    vorel::runtime::LadderClimber ladderClimber;
    std::optional<vorel::assets::RootMotion> ladderMotion;  // clip 13
    vorel::runtime::FenceVaulter fenceVaulter;
    std::map<int, vorel::assets::RootMotion> fenceVaultMotions;
    // Pushables (pushables.cpp): the set, the player's grip, each pushable's scene instance
    // (found or not) and the pushables that reached their destination since the last drawn
    // frame's position log.
    vorel::runtime::PushableSet pushables;
    vorel::runtime::PushGrip pushGrip;
    std::vector<std::pair<std::uint64_t, bool>> pushableInstances;
    std::set<std::uint64_t> movedPushables;
    // What the player step hands the movers for this update: the camera yaw, A pressed (the
    // use entries) and A held (pushing).
    float traversalCameraYaw = 0;
    bool usePressed = false;
    bool pushHeld = false;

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

    // ---- Cutscenes and cutscene movies (cutscene.cpp, movies.cpp): the in-engine cutscene
    // player with the roster of level things it may take over, the movie player, whether the
    // script's movie has been opened, the one-shot skip of the game intro a new game has just
    // shown, and the presentation last logged ("movie NAME", "cutscene NAME" or empty).
    std::optional<game_cutscene::InEngine> inEngine;
    std::optional<game_cutscene::Movies> movies;
    bool movieShowing = false;
    bool skipIntroMovie = false;
    std::string loggedPresentation;
    // Whether the shown cutscene holds the level entity with this object index (draw flags,
    // character visibility and prop animations read it); false before the cutscenes load.
    bool cutsceneHolds(std::uint64_t key) const;
    // A cutscene movie plays (a script's or a super build-it's).
    bool moviePlaying() const;

    // ---- Session vehicles (boardable_vehicles.cpp and the vehicle files beside it). One row
    // per boardable vehicle in the three parallel lists: what boarding sees of it, its record
    // in the vehicle set and the session's driving state. Rows never change after the load.
    struct VehicleDrive {
        explicit VehicleDrive(const std::array<float, 16>& placed) : history(placed) {}
        vorel::runtime::VehicleRigidBody body;
        vorel::runtime::DrivetrainState drivetrain;
        std::vector<vorel::runtime::WheelState> wheels;
        vorel::runtime::FloorTracker floorTracker;  // cell -1: not tracked
        vorel::runtime::VehicleBoxContacts boxContacts;
        std::array<vorel::runtime::VehicleVec3, 2> bodyBox{};     // minimum, maximum
        std::array<vorel::runtime::VehicleVec3, 2> contactBox{};  // minimum, maximum
        float massScale = 1.0f;
        bool bodyBuilt = false;
        bool awake = false;
        bool posedAsleep = false;
        bool movedByContact = false;
        std::uint64_t drawableIndex = 0;  // into placedProps and propInstances
        std::array<float, 6> modelBounds{};  // centre, then half extents
        vorel::runtime::DrivenStuckTimer stuckTimer;
        vorel::runtime::VehicleWreck wreck;
        vorel::runtime::VehicleMatrixHistory history;
        bool returnPlaceGood = false;
    };
    std::vector<vorel::runtime::BoardingVehicle> boardingVehicles;
    std::vector<std::uint64_t> boardingRecordIndices;
    std::vector<VehicleDrive> vehicleDrives;
    // The player's boarding and the level characters' vehicle entry, engaged with a player.
    std::optional<vorel::runtime::VehicleBoarding> boarding;
    std::optional<vorel::runtime::CharacterVehicleEntry> characterVehicles;
    std::optional<vorel::runtime::AiRouteFunctions> aiRoutes;
    // The wheels and other parts of the vehicle records in the scene: {index of the vehicle
    // in placedProps, part instance}, with each part's placement, its number within its
    // vehicle and its model bounds (centre, half extents).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> vehicleParts;
    std::vector<vorel::assets::Placement> vehiclePartPlacements;
    std::vector<std::uint64_t> vehiclePartIndex;
    std::vector<std::array<float, 6>> vehiclePartBounds;
    // The follow camera's subject of each row, the row whose subject it has and its name.
    std::vector<vorel::runtime::FollowCameraPreset> vehicleCameraSubjects;
    std::optional<std::size_t> cameraVehicleRow;
    std::string cameraSubjectName;
    // The vehicle physics' time left over and the manifolds of vehicle pairs.
    float vehiclePhysicsRemainder = 0;
    vorel::runtime::VehiclePairCache vehiclePairs;
    // The vehicle's portrait and hearts on the HUD, the board icon over the player's head and
    // the pursued car's target hearts (kept, not drawn).
    vorel::runtime::VehicleHud vehicleHud;
    vorel::runtime::CameraLockIcon headIcon{0.3f, 0.3f, 0.5f};
    vorel::runtime::TargetHeartsDisplay targetHearts;
    // The road traffic (its whistle stop serves the cop whistle) and the cop whistle
    // (cop_whistle.cpp): the whistle clip loaded, the whistle's run, and the ability word it
    // reads from the player's row of the characters' abilities.
    game_traffic::LevelTraffic traffic;
    // The pedestrians (pedestrians.cpp, pedestrian_fade.cpp, pedestrian_blocking.cpp,
    // pedestrian_rooms.cpp), engaged by the load, and what blocks them this update.
    std::optional<game_pedestrians::LevelPedestrians> pedestrians;
    game_pedestrian_blocking::Blocking pedestrianBlocking() const;
    // The junctions' traffic-light looks (traffic_light_looks.cpp), loaded with the world
    // objects; the junction updates hand them every light change.
    game_traffic_lights::TrafficLightLooks trafficLightLooks;
    // The session's side of the traffic (traffic.cpp, traffic_cars.cpp, traffic_car_lights.cpp),
    // per car slot unless said otherwise: the vehicle row that stands for the car, the fade last
    // put on its instances; the car bodies with the world they are stepped in and the floor
    // copy; the contact bodies the vehicle world meets, the drive inputs of knocked cars (kept
    // at their load value: the cars coast) and, per vehicle row, the car slot it stands for;
    // the brake lights with their glow points, the cull bounds and the lights switched off.
    std::vector<std::optional<std::size_t>> trafficVehicle;
    std::vector<int> trafficFadeShown;
    vorel::runtime::TrafficCarBodies trafficBodies;
    vorel::runtime::TrafficCarBodies::World trafficBodyWorld;
    std::optional<vorel::runtime::FloorMesh> trafficFloor;
    std::vector<game_traffic::ContactBody> trafficContacts;
    std::vector<vorel::runtime::BodyInputs> trafficBodyInputs;
    std::vector<std::optional<std::size_t>> trafficSlotOfRow;
    std::shared_ptr<vorel::runtime::TrafficCarLights> trafficLights;
    std::vector<std::array<std::array<float, 3>, 4>> trafficLightPoints;
    std::vector<game_traffic::CullBounds> trafficCullBounds;
    std::vector<bool> trafficLightsOff;
    game_traffic::SystemInputs trafficInputs();
    bool placeTrafficCar(const vorel::runtime::TrafficCarPlacement& placement);
    void loadTrafficBodies();
    void loadTrafficContact();
    void setupTrafficCarLights();
    const vorel::runtime::FloorMesh* trafficBodyFloor();
    float trafficClock() const;
    bool trafficBodyDynamic(std::size_t slot) const;
    void syncTrafficDriverFields(bool toDrivers);
    void trafficCarContact(std::size_t slot, const vorel::runtime::ContactOther& other);
    std::optional<vorel::runtime::TrafficCarBody> trafficCarBody(std::size_t slot) const;
    void readTrafficBody(std::size_t slot, vorel::runtime::TrafficCarBody& body) const;
    // True when the traffic posed the wheel part of the row (a kinematic traffic car's).
    bool poseTrafficWheel(std::size_t row, std::size_t part);
    void applyTrafficCarLights();
    // Of the drive, the traffic and characters (traffic_characters.cpp): the character grid
    // the cars search and the push supply, both built at the first drive with room streaming
    // and room boxes (none when the level's boxes give no grid), fed with the player and the
    // pedestrians and wired to the drive step's contact hooks, and the pushes of the drive
    // logged; per car slot the characters its last contact gather listed.
    std::unique_ptr<vorel::runtime::TrafficCharacterFeed> trafficFeed;
    std::unique_ptr<vorel::runtime::TrafficPushSupply> trafficPushSupply;
    bool trafficGridRejected = false;
    std::vector<std::uint64_t> trafficGatherCounts;
    bool buildTrafficCharacterGrid();
    void feedTrafficCharacters(vorel::runtime::TrafficDriveStep& step);
    void reportTrafficPushes();
    // Of the junction update, the traffic-light looks (traffic_light_looks.cpp): every light
    // change of the update, in order.
    void applyTrafficLightChanges(const std::vector<vorel::runtime::TrafficJunctionLightEvent>& changes);
    bool whistleLoaded = false;
    vorel::runtime::PlayerCopWhistle copWhistle;
    std::uint32_t playerAbilityWord() const;

    // ---- Characters.
    std::vector<std::optional<vorel::render::CharacterInstance>> placedCharacters;
    // The player (player_session.cpp): engaged while the level has a player start.
    std::optional<game_player::PlayerRig> player;
    // The player moved by script AI (player_step.cpp): its super-jump height and move log.
    vorel::runtime::AiSuperJumpVertical aiSuperJump;
    vorel::runtime::AiMoveWatch aiMoveWatch;
    // The vehicle the waypoint step saw, handed to the next update's waypoint step.
    std::optional<vorel::runtime::WaypointVehicle> lastWaypointVehicle;

    // ---- Level characters (level_characters.cpp): every placed character but the player and
    // the pedestrians, engaged by the load; the first driver of the animation chain.
    std::optional<game_characters::LevelCharacters> characters;

    // ---- Doors (doors.cpp): the level's doors in load order, advanced in the object phase.
    std::vector<game_doors::DoorObject> doors;

    // ---- Near-camera fades (near_camera_fades.cpp): the script's semi-transparent scenery,
    // stepped each update and faded each frame; character visibility
    // (character_visibility.cpp): the characters this rule hides.
    game_semi_trans::NearCameraFades nearCameraFades;
    game_object_visibility::CharacterVisibility characterVisibility;

    // ---- Animation drivers: the level characters join the chain first once they exist.
    std::optional<vorel::runtime::PropAnimations> propAnimations;
    std::optional<vorel::runtime::PlayerScriptAnimation> playerScriptAnimation;
    vorel::runtime::AnimationDriverChain animationChain;
    vorel::runtime::CatRescueSet cats;  // cat_rescue.cpp: loaded with the animated-prop names

    // ---- Prop destruction (prop_destroy.cpp). A prop sound is logged and played at a point
    // (sound 0 is none); a destroyed prop's super block, unless the level has no debris field
    // or the script switched super bricks off, is the block moved to the prop's matrix; a
    // destroyed prop's explosion particle and brick burst with their log line.
    void playPropSound(std::uint16_t sound, const std::array<float, 3>& position);
    std::optional<vorel::runtime::DebrisSuperBlock> destroyedSuperBlock(
        const std::optional<vorel::runtime::DebrisSuperBlock>& block, const std::array<float, 16>& matrix);
    // The super block of a vehicle's brick burst: `value` super bricks at the row's vehicle,
    // whatever the script says of the super bricks of props.
    std::optional<vorel::runtime::DebrisSuperBlock> contactSuperBlock(std::size_t row, int value);
    void propDestroyedEffects(const vorel::runtime::SmashedProp& prop);
    // Destructible props, bouncers and prop destruction (props_destructible.cpp): the props
    // vehicles may smash and scripts destroy, the wobbly props attacks knock about, the bounce
    // pads with the memory of the previous bounce, and this player step's attack hits on props
    // (each the prop's lower-cased name and the hit).
    vorel::runtime::VehiclePropSmasher propSmasher;
    vorel::runtime::WobblyProps wobblyProps;
    vorel::runtime::BouncerSet bouncers;
    vorel::runtime::BounceMemory bounceMemory;
    std::vector<std::pair<std::string, vorel::runtime::AttackHit>> attackHits;
    void loadScriptDestroyProps(vorel::assets::VaskArchive& archive);
    void loadDestructibleProps(vorel::assets::VaskArchive& archive);
    // Whether a wobbly prop of that name took the hit.
    bool deliverPropHit(const std::string& name, const vorel::runtime::WobbleHitMessage& message);
    // The player step's hits on props, then the bounce of a landing on a pad (the posture and
    // fall speed from before the move); a script message destroying a prop.
    void deliverAttackHits();
    void bounceOnLanding(std::int32_t posture, float fallSpeed);
    void propDestroyMessage(const std::string& name);

    // ---- Player attacks and attack characters (attack.cpp, attack_characters.cpp). The props
    // attacks can hit, the player's attack clips (122 to 126 and the fight moves'), the tap of
    // the attack button and the attack machine; the attack tables with their fight moves, the
    // player's attack entity, one record per level character with what its entity, the fall
    // arrest and the conduct read, and the hooks that take hits and fight starts on characters.
    struct AttackCharacter {
        std::string name;  // lower-cased
        std::int32_t room = -1;
        vorel::runtime::AttackEntity entity;
        bool badGuy = false;  // "AIBadGuy"
        bool boss = false;    // "Boss_IsBoss"
        bool rowFlag = false;  // bit 0 of byte 28 of the character's row, kept as read
        vorel::runtime::CharacterBox box;
        std::uint16_t fallArrestSound = 0;
    };
    std::vector<vorel::runtime::AttackTargetObject> attackTargets;
    vorel::runtime::AttackClips attackClips;
    vorel::runtime::AttackTap attackTap;
    vorel::runtime::PlayerAttack playerAttack;
    vorel::runtime::PlayerAttackTables attackTables;
    vorel::runtime::AttackEntity playerEntity = vorel::runtime::playerAttackEntity();
    std::vector<AttackCharacter> attackCharacters;
    std::function<void(const CharacterHit&)> characterHitHook;
    std::function<void(const CharacterFightStart&)> fightStartHook;
    void loadAttack(vorel::assets::VaskArchive& archive, const std::vector<vorel::assets::ObjectCollision>& collisions);
    void loadAttackCharacters(vorel::assets::VaskArchive& archive);
    void installAttackFacts();
    // The candidates of the shown, enabled characters whose world matrix is known.
    void appendAttackCharacters(std::vector<vorel::runtime::AttackCandidate>& candidates);
    void deliverAttackCharacterMessages(const vorel::runtime::AttackStep& step,
                                        const std::vector<vorel::runtime::AttackCandidate>& candidates);

    // ---- Character hits (character_hits.cpp): one record per character hit or engaged, by
    // lower-cased name.
    struct CharacterHitEntry {
        vorel::runtime::CharacterHitTarget target;
        vorel::runtime::CharacterHitStates states;
    };
    std::map<std::string, CharacterHitEntry> hitEntries;
    void characterHit(const std::string& name, const vorel::runtime::CharacterHitMessage& message);
    void updateCharacterHits();

    // ---- Takedowns and arrests (character_takedowns.cpp, character_air.cpp,
    // character_arrests.cpp). Per character its takedown and arrest states with the updates
    // their last requests were made in; the takedown tables, the arrestable list and the
    // characters' script-event hook; the characters thrown or moved through the air; the
    // player's arrest with its button tap and clip 314; the characters out of crashed vehicles.
    struct CharacterTakedownEntry {
        vorel::runtime::TakedownCharacter character;
        vorel::runtime::CharacterTakedownStates takedown;
        vorel::runtime::CharacterArrestStates arrest;
        std::uint32_t takedownRequestUpdate = 0;
        std::uint32_t arrestRequestUpdate = 0;
    };
    vorel::runtime::TakedownTables takedownTables;
    vorel::runtime::ArrestableList arrestable;
    std::function<void(const std::string& event, const std::string& name)> characterEventHook;
    std::map<std::string, CharacterTakedownEntry> takedownEntries;
    std::map<std::string, vorel::runtime::CharacterAir> airStates;
    vorel::runtime::AttackTap arrestTap;
    vorel::runtime::PlayerArrest playerArrest;
    std::optional<vorel::runtime::AttackClip> arrestClip;
    vorel::runtime::CrashArrestTargets crashArrestTargets;
    void loadCharacterTakedowns(vorel::assets::VaskArchive& archive);
    void loadCharacterArrest(vorel::assets::VaskArchive& archive);
    void characterTakedownStart(const CharacterFightStart& start);
    void updateCharacterArrests(float dt);
    void updateCharacterTakedowns(float dt);
    bool moveTakedownCharacter(const std::string& name, std::uint16_t state, bool clipFinished, float dt);
    void enterTakedownAir(const std::string& name, std::uint16_t state);
    std::optional<std::uint8_t> characterTakedownTargetMode(const std::string& name) const;
    bool enabledObjectTrigger(const std::string& event, const std::string& object) const;
    void characterAggro(const std::string& name, const vorel::runtime::CharacterHitSender& sender);
    std::optional<vorel::runtime::ArrestCandidate> arrestCandidate(const std::string& name) const;

    // ---- AI spawners and enemy conduct (ai_spawners.cpp, ai_conduct.cpp): the spawner set,
    // reached through a world made for one call; the conduct with one entity per character
    // and the player, the characters waiting for a free slot and the states already reported.
    vorel::runtime::AiSpawnerSet aiSpawners;
    vorel::runtime::AiConduct aiConduct;
    std::set<std::string> aiSlotWaiting;
    std::map<std::string, std::set<int>> aiLoggedStates;
    void withAiSpawnerWorld(const std::function<void(vorel::runtime::AiSpawnerWorld&)>& action);
    void applyAiConductEvents();
    // Aggression after a hit; `sender` is the hit's sender record.
    void aiAggro(const std::string& name, const vorel::runtime::CharacterHitSender& sender);
    void landReleasedFlights(float dt);
    void updateAiConduct(float dt);
    // The fall-arrest bounds' catch of falling engaged characters, after the particle objects.
    void updateFallArrest();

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
    // cutscene.cpp: the in-engine cutscene player and its roster (from the animated props the
    // load placed); the cutscene loader hook, and the start-up's stop hook when given options.
    void loadCutscenes(const std::vector<vorel::runtime::AnimatedProp>& animatedProps);
    void installCutsceneHooks(vorel::runtime::SceneStartOptions* startOptions);
    // load.cpp: the real load steps. The animated-prop names and list live only while loading.
    std::set<std::string> animatedPropNames();
    // Also fills the instance-by-name map of the placed props (the doors and the boardable
    // vehicles find their instances in it).
    void placeProps(const std::set<std::string>& animated, std::vector<vorel::runtime::AnimatedProp>& animatedProps,
                    game_doors::PlacedInstances& instances);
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
    // zipline.cpp: the ropes and their renderer, and the anchors' poles posed along their lines.
    void loadZiplineRopes(vorel::assets::VaskArchive& archive);
    void placeZiplinePoles();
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
    // forward axis it plans with, and the vehicles' moves between rooms (the pedestrians' with
    // their update steps below).
    void startRoomStreaming();
    void showLoadedRooms();
    void updateRoomStreaming();
    void moveVehicleRooms();
    std::array<float, 3> cameraForward() const;

public:
    // The feature steps, open to each feature's tests. The boardable vehicles' room test
    // points by prop index (boardable_vehicles.cpp).
    std::vector<vorel::runtime::MovingObject> boardableVehicleRoomPoints() const;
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
    void loadFallApart();
    void loadSuperBricks();
    void loadStudPasses();
    void placePlayer();
    void loadShadows(std::uint64_t firstPropInstance);
    void loadWaypoints();
    void placeVehicleParts(const game_doors::PlacedInstances& instances);
    void loadBoardingVehicles(const game_doors::PlacedInstances& instances);
    void loadTraffic();
    void setLevelHeadingAndMinimap();
    void installObjectPositionHook();
    void loadMovies();
    void applyPlayerOptions();
    void loadCandidateUsers(const std::vector<vorel::assets::ObjectCollision>& candidates);
    void loadCopWhistle(vorel::assets::VaskArchive& archive);
    void loadDoors(const std::vector<vorel::assets::ObjectCollision>& candidates,
                   const game_doors::PlacedInstances& instances);
    void loadBuildits();
    void loadWorldObjects();
    void loadBuilditParts();
    void loadTrafficLightLooks();
    void loadPushables();
    void loadSuperBuildits();
    void loadFastTravel();
    // super_buildits.cpp, fast_travel.cpp: loaded with the world objects.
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
    // Of the world objects: the doors (doors.cpp), then switches, AI spawners and pushables.
    void updateDoors(const float* position, const std::function<void(const vorel::runtime::SoundCall&)>& play);
    void updateSwitches(float dt, const std::function<void(const vorel::runtime::SoundCall&)>& play);
    void updateAiSpawners();
    void updatePushables(const std::function<void(const vorel::runtime::SoundCall&)>& play);
    void updatePedestrianCharacters(float dt);
    void movePedestrianRooms();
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
    void enableStudGroups();
    void applyMusicRequests();
    void applySoundRequests();
    void updateSaveProgress();
    void checkTriggersAndWaypoints(float dt);
    void deliverObjectMessages();
    // Whether a switch of the message's name exists.
    bool deliverSwitchMessage(const vorel::runtime::ScriptObjectMessage& message);
    void deliverAiSpawnerMessage(const vorel::runtime::ScriptObjectMessage& message);
    void deliverParticleObjectMessage(const vorel::runtime::ScriptObjectMessage& message);
    void deliverSuperBuilditMessage(const std::string& name, std::uint8_t message);
    void messageDoors(const std::string& name, vorel::runtime::DoorMessage message);
    void updateParticleObjects(float dt);
    void updateLevelCharacters(float dt);
    // The level-character step's other steps, around followAi and LevelCharacters::update:
    // AI-moved snapping, character attachment, prop animations and rocking, attached-character
    // following, character vehicle steps and bone attachments (enemy conduct, released
    // flights, hits, takedowns and arrests are with their features above).
    void snapAiMovedCharacters(float dt);
    void attachLevelCharacters();
    void updatePropAnimations(float dt);
    void updatePropRocking();
    void followAttachedCharacters();
    void stepCharacterVehicles(float dt);
    void followBoneAttached();
    void followPlacedChildren();
    void attachPlacedChildren();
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
    // The script's particles on the level particle system (particles.cpp), its debris bursts
    // in the debris field, and the line test of every debris burst and stud drop: the
    // collision world less the boardable vehicles (effects.cpp).
    std::uint32_t startScriptParticles(std::int32_t definition, const vorel::runtime::ParticleStart& start);
    void burstScriptDebris(const vorel::runtime::DebrisBurst& burst);
    vorel::runtime::DebrisLineQuery debrisLineStandIn();
    // What other features answer: the target hearts, boardable vehicles and their break-up,
    // the death rules of level characters, nested-object fades and the node carry's offsets.
    void showTargetHearts(const std::string& vehicle);
    std::vector<std::string> boardableVehicleNames() const;
    bool vehicleDriveBroken(std::uint64_t index) const;
    void breakVehicleNode(std::uint64_t index);
    bool characterDeathMessage(const std::string& name);
    void fadeNestedObjects(std::size_t placement, float alpha);
    std::array<float, 3> nodeCarryOffset(const std::string& name) const;
    // ---- Owners the player step and the interaction steps call.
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
    // The engaged acrobat swing and fence vault, which the climb-bar link hands the update to,
    // and the hand-over from a bar that is an acrobat pole to the swing.
    std::pair<int, float> acrobatPoleMovePlayer(const vorel::runtime::StickIntent& intent, float dt);
    bool acrobatPoleHandOver();
    std::pair<int, float> fenceVaultMovePlayer(float dt);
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
    // super_buildits.cpp, fast_travel.cpp, scanner.cpp: the script's save switches and reset
    // messages of super build-its; the touch map; the common gates of using a world object
    // (no waypoint holding the player, no director shot, no script movie pending).
    void updateSuperBuilditSaves();
    void rebuildSuperBuilditRecords();
    void updateMapButtons(float dt, const vorel::runtime::PadState& input, bool allowed);
    bool worldObjectUseOpen() const;
    // The script runner's "disablesuperbuiltitsave" requests {name, on/off byte} in call order,
    // never removed.
    std::vector<std::pair<std::string, std::uint8_t>> superBuilditSaveSwitches() const;
    void updateDetective(float dt, bool free, const std::function<void(const vorel::runtime::SoundCall&)>& play);
    std::optional<std::array<float, 16>> heldObjectWorld(const vorel::assets::Placement& placement, bool small) const;
    void updateCarryArrows(const std::vector<vorel::runtime::CarryAction>& actions, bool free, const float* position);
    std::optional<std::uint16_t> headingTowards(const float* point) const;
    void applyCarryClipTimings();
    // Use spots, lever use, use markers, the scanner and super bricks.
    void updateUseSpots(bool free);
    void useSwitches(bool free);
    // switch_use.cpp: the levers' clips and use spots at load, the scripts' usability of each
    // lever, and the lever use's player state reported and its pose put on the player.
    void loadSwitchUse(vorel::assets::VaskArchive& archive);
    void syncSwitchZones();
    void stepSwitchUse(std::int32_t previousState);
    // The mesh name of each placed prop by object name; a later placement wins.
    std::map<std::string, std::string> placedMeshNames() const;
    void updateUseMarkers(float dt);
    void logDetectiveStates();
    // The use markers' candidates in source order (use spots, detective spots, levers), with
    // the local point each one's ground is probed from.
    std::vector<vorel::runtime::UseMarkerCandidate> useMarkerCandidates(std::vector<std::array<float, 3>>& probes) const;
    vorel::runtime::UseMarkerCandidate useMarkerCandidate(const std::string& name, const std::array<float, 16>& matrix,
                                                          bool shown, int ability) const;
    // The names of the markers that hold a slot.
    std::set<std::string> slottedMarkers() const;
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
    // The traffic cars against the frame's view (the view matrix, the vertical field of view,
    // the aspect, the near and far distances).
    void cullTrafficCars(const std::array<float, 16>& view, float fov, float aspect, float nearDistance,
                         float farDistance);
    void applyObjectFades(std::vector<bool>& drawn);
    void applyTrafficFades();
    void applySuperBricks();
    void applyCharacterVisibility();
    // Whether the character of this lower-cased name rides hidden inside a vehicle (character
    // vehicle entry).
    bool characterHiddenInVehicle(const std::string& name) const;
    void showNestedProps(const std::vector<bool>& drawn);
    void showNestedObjects(const std::vector<bool>& drawn);
    void showWaypointObjects();
    void applyPropPartsAndTrafficLights(const std::vector<bool>& drawn);
    // Of that step: the traffic-light looks (traffic_light_looks.cpp), and per waypoint placement whether
    // it is shown and its fade, for the waypoints' child props (waypoint_props.cpp).
    void applyTrafficLightLooks(const std::vector<bool>& drawn);
    std::vector<bool> waypointPlacementsShown() const;
    std::vector<float> waypointPlacementFades() const;
    void logDrawnPositions();
    void applyEffects();
    void applyFallApart();
    void applyNearCameraFades();
    void drawFootprints();
    void drawHandItems();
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
    void drawSuperBuilditPrompt(const vorel::runtime::SuperBuilditPrompt& prompt);
    void drawScriptDialog();
    void drawSceneChangePages();
    void drawMovies();
    void drawMovieSubtitles();
    // ---- Session vehicles. Boardable vehicles (boardable_vehicles.cpp): the row of a
    // vehicle-set record's vehicle, the hooks the runner and the vehicle set ask through, the
    // wheel poses and where each part instance stands.
    void loadVehicleCameras();
    void installVehicleHooks();
    std::optional<vorel::runtime::AiPose> scriptCarNodeMatrix(const std::string& name) const;
    std::string seatedVehicleOf(const std::string& who) const;
    void poseVehicleWheels(std::size_t row);
    std::array<float, 16> wheelWorldMatrix(std::size_t part) const;
    // Driving (vehicle_driving.cpp).
    void driveVehicles(float dt);
    void vehicleImpact(std::size_t row, float speed, const vorel::runtime::ContactOther& other,
                       const vorel::runtime::VehicleVec3& point);
    void smashProps(std::size_t row);
    vorel::runtime::WheelRay vehicleWheelRay() const;
    // The traffic's part of the drive: its car bodies
    // stepped first, the car slot a row stands for, and its contact bodies.
    void stepTrafficCarBodies(int steps);
    std::optional<std::size_t> trafficCarOf(std::size_t row) const;
    void addTrafficContactBodies(std::vector<vorel::runtime::VehicleWorldBody>& bodies);
    // Boarding and the vehicle HUD (boarding.cpp).
    vorel::runtime::BoardingInput boardingInput(float dt);
    void handleBoardingEvents(const std::vector<vorel::runtime::BoardingEvent>& events);
    void scriptBoardingRequest(vorel::runtime::BoardingRequestKind kind, const std::string& vehicle);
    void enterVehicleHud(const vorel::runtime::VehicleRecord& record);
    void leaveVehicleHud();
    std::string vehiclePortrait(const vorel::runtime::VehicleRecord& record) const;
    // Damage, wrecks and returns (vehicle_break.cpp).
    void applyVehicleDamage(std::size_t row, const vorel::runtime::DamageMessage& message, float speed);
    bool stepVehicleWreck(std::size_t row, float dt);
    void returnVehicle(std::size_t row);
    void recordVehicleReturnPlace(std::size_t row);
    bool wreckHides(std::uint64_t drawable, std::optional<std::uint64_t> wheel) const;
    // Script pursuit cars (vehicle_pursuit.cpp).
    std::optional<vorel::runtime::BodyInputs> runScriptCar(std::size_t row, float dt, bool postStep);
    void voreldCarImpact(std::size_t row, float speed, const vorel::runtime::ContactOther& other);
    // Placement (vehicle_place.cpp).
    void placeVehicleAt(std::size_t row, const std::array<float, 16>& matrix);
    // Effects (vehicle_effects.cpp).
    void vehicleBrickBurst(std::size_t row, const vorel::runtime::VehicleVec3& point, std::int32_t superBrickValue);
    void vehicleBreakBurst(std::size_t row);
    void vehicleDamageEffects(std::size_t row, const vorel::runtime::DamageOutcome& outcome);
    // Character vehicle entry and the arrest after a crash (character_vehicle_entry.cpp,
    // arrest_after_crash.cpp).
    vorel::runtime::CharacterAboard characterAboard(const std::string& name) const;
    void applyCharacterVehicleStep(const vorel::runtime::CharacterVehicleStep& step);
    void characterBoardingRequest(vorel::runtime::BoardingRequestKind kind, const std::string& who,
                                  const std::string& vehicle);
    // False, registering nothing, for a character without a level object, class or rig.
    bool characterLeftVehicle(const vorel::runtime::CharacterLeftVehicle& left);
    // Gives the character the hit and takedown entries a takedown or an arrest needs, each only
    // when it has none, so a running one keeps its states.
    void addArrestEntries(const std::string& name, const vorel::assets::LevelObject& object,
                          const vorel::assets::Level& classLevel);
    // ---- What the HUD, the map and the 2D boxes ask of other features.
    void syncVehicleHud();
    void updateHeadIcon(float dt);
    bool drawScannerOverlay(vorel::frontend::Canvas& top);
    void drawHeadIcon(vorel::frontend::Canvas& top);
    vorel::runtime::ScannerBottomPose scannerPanelPose() const;
    std::vector<std::string> movieSubtitleLines() const;
};

}  // namespace game_level
