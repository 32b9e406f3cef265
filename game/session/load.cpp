// The load sequence: the constructor reads as the ordered list of load steps.
#include "game/session/level_session.hpp"

#include "assets/model.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "frontend/script_text_pages.hpp"
#include "game/game_options.hpp"
#include "render/frame_state.hpp"
#include "render/render_math.hpp"
#include "render/scene_textures.hpp"
#include "render/window.hpp"
#include "runtime/world/room_number.hpp"

#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace game_level {
namespace {

// Builds one spawn per stud object, in the same order. The pickupType number is cast to StudKind
// without a range check, so the two numberings have to agree.
std::vector<vorel::runtime::StudSpawn> studSpawns(const std::vector<vorel::assets::StudObject>& objects) {
    std::vector<vorel::runtime::StudSpawn> spawns;
    for (const vorel::assets::StudObject& stud : objects) {
        spawns.push_back({static_cast<vorel::runtime::StudKind>(stud.pickupType), stud.position, stud.groupOrder});
    }
    return spawns;
}

}  // namespace

// The scene starts with no models and gets the level's own ones here, each with the identity
// matrix. One that cannot be added ends the load with an exception, whereas placeProps only counts
// a prop whose model fails.
std::unique_ptr<vorel::render::Scene> makeScene(vorel::assets::VaskArchive& archive, const std::string& levelPath) {
    auto scene = std::make_unique<vorel::render::Scene>(archive, std::vector<std::string>{});
    for (const std::string& path : vorel::render::levelModels(archive, levelPath, "")) {
        if (!scene->addModel(path, vorel::render::identity(), {}, {}, -1)) {
            throw std::runtime_error("not in archive: " + vorel::assets::printableText(path));
        }
    }
    return scene;
}

// Returns the name of the folder that holds the level file, in lower case. "levels/Hub/Hub.blvl"
// is cut to "levels/hub" and gives "hub"; "Hub/Hub.blvl" also gives "hub", since there is no
// second slash to cut at. A path without any slash comes back whole, extension included.
std::string levelKeyOf(const std::string& levelPath) {
    std::string key = vorel::render::lower(levelPath);
    const std::size_t last = key.rfind('/');
    if (last != std::string::npos) key.resize(last);
    const std::size_t before = key.rfind('/');
    return before == std::string::npos ? key : key.substr(before + 1);
}

// Members are initialised in the order the class declares them, not in the order written here. The
// declarations must therefore keep archive and options before scene and level, level before
// drawables, drawables before studs, level and classLookup before objectState, and runner before
// sceneStart. The body then runs steps that hand results on through members and a few locals, so
// moving one means checking what it reads.
LevelSession::LevelSession(const Shared& shared)
    : archive(*shared.archive),
      options(*shared.options),
      audio(*shared.audio),
      hubLevel(*shared.hubLevel),
      sceneChangeObjects(*shared.sceneChanges),
      updatesBefore(shared.updateCount),
      afterSceneChange(shared.afterSceneChange),
      progress(*shared.progress),
      storesPorts(shared.stores),
      scene(makeScene(archive, options.levelPath)),
      level(archive.parseRequired(options.levelPath, vorel::assets::parseLevel)),
      drawables(vorel::assets::drawableObjects(archive, level)),
      studs(studSpawns(drawables.studs)),
      classLookup(vorel::assets::archiveClassLookup(archive)),
      objectState(vorel::runtime::levelInitialState(level, classLookup)),
      fogs(vorel::assets::fogObjects(level, classLookup)),
      lights(vorel::assets::lightObjects(level, classLookup)),
      background(vorel::assets::levelBackgroundColour(level)),
      runner(level, objectState),
      sceneStart(level, classLookup, runner),
      worldLevel(vorel::runtime::worldLevelOfFile(hubLevel, options.levelPath).name),
      sameLevelEntries(vorel::runtime::sameLevelEntries(level, sceneChangeObjects, worldLevel)),
      resources(archive) {
    loadParticles();
    const std::set<std::string> animated = animatedPropNames();
    std::vector<vorel::runtime::AnimatedProp> animatedProps;
    game_doors::PlacedInstances instancesByName;
    // Taken before any prop is placed, so this count is the id the next instance gets. loadShadows
    // receives it as the start of the props, after more instances may have been added.
    const std::uint64_t firstPropInstance = scene->instances();
    if (const auto sea = vorel::assets::objectStart(level, "Sea")) seaHeight = sea->position[1];
    // Fills animatedProps and instancesByName. The animation drivers and cutscenes need the first,
    // the vehicle parts, boarding vehicles and doors the second, so this has to come before all of
    // them.
    placeProps(animated, animatedProps, instancesByName);
    placeNestedProps();
    placeWaypointProps();
    placedCharacters = vorel::render::placeLevelCharacters(*scene, archive, drawables.characters);
    loadLevelCharacters();
    loadAiSpawners();
    loadAiConduct();
    loadParticleObjects();
    loadPedestrians();
    linkAnimationDrivers(animatedProps);
    setUpRunner();
    installScriptHooks();
    loadEffects();
    placePlayer();
    loadShadows(firstPropInstance);
    runner.setAllRoomsLoaded();
    loadWaypoints();
    loadVehicleTable();
    loadVehicleSet();
    placeVehicleParts(instancesByName);
    loadBoardingVehicles(instancesByName);
    loadTraffic();
    // The heading, the minimap and the level music are all looked up by this key, so it is set
    // before those steps.
    levelKey = levelKeyOf(options.levelPath);
    setLevelHeadingAndMinimap();
    installObjectPositionHook();
    loadNavigation();
    startProgress();
    // Comes after startProgress has applied the save slot to the runner, so a variable given in
    // the options is written last.
    applyVariables();
    vorel::runtime::SceneStartOptions startOptions = sceneStartOptions();
    loadCutscenes(animatedProps);
    loadMovies();
    // With startCutscenes the hooks are in place while the startup runs, and they get the address
    // of the local startOptions that run reads. That address is valid only until the constructor
    // returns. Without the option, the hooks are installed after the startup and get null.
    if (options.startCutscenes) installCutsceneHooks(&startOptions);
    if (audio) audio->startLevelMusic(archive, levelKey);
    const int startupUpdates = sceneStart.run(startOptions);
    settleVehicles();
    if (!options.startCutscenes) installCutsceneHooks(nullptr);
    startCalledScripts();
    applyStartupPlacements();
    applyPlayerOptions();
    reportUnhandled();
    threadLog.emplace(level);
    for (const std::string& name : options.callScripts) threadLog->learn(name);
    // The result is dropped on purpose of order: events gathered up to here belong to the startup
    // and are not passed to threadLog.
    runner.takeThreadEvents();
    std::cout << "scripts: startup ended after " << startupUpdates << " updates, " << runner.threads.size()
              << " threads running\n";
    reportScriptFaults();
    // One candidate list serves the collision world, its other users, the doors and the objective
    // boxes, so they all work from the same set.
    const std::vector<vorel::assets::ObjectCollision> candidates = vorel::assets::objectCollisionCandidates(archive, level);
    collision = loadCollision(archive, options.levelPath, candidates,
                              vorel::assets::nestedObjectCollisionCandidates(archive, level), vehicleBoxes);
    loadCandidateUsers(candidates);
    // Must follow the assignment to collision, which replaces the whole object and would discard
    // any state applied earlier.
    vorel::runtime::applyObjectCollisionState(collision, objectState);
    loadDoors(candidates, instancesByName);
    loadObjectiveBoxes(candidates);
    loadBuildits();
    loadWorldObjects();
    loadCarry();
    loadInteractionSets();
    loadZiplines();
    loadTraversal();
    std::cout << "collision: " << collision.triangleCount() << " triangles in " << collision.entries.size()
              << " entries\n";
    std::array<float, 3> centre{};
    scene->bounds(centre.data(), sceneRadius);
    std::uint64_t inPlace = 0;
    // An entry of placedCharacters can be empty; only the filled ones count as standing in place.
    for (const auto& character : placedCharacters) inPlace += character ? 1 : 0;
    reportLoaded(inPlace);
    placeholderCamera.frameScene(centre.data(), sceneRadius);
    loadCamera();
    vorel::render::setDepthTest(true);
    vorel::render::setCullFace(true);
    vorel::render::setFrontFace(true);
    loadHud();
    superBrickProgress = progress.superBrickProgress;  // carried from the level before
    hudOverlay.emplace(400, 320, 240);
    startRoomStreaming();
    enterPedestrianScene();
    enterTrafficScene();
    counterFrequency = SDL_GetPerformanceFrequency();
    // Read near the end of loading, so time measured from this point leaves out the load. Counter
    // values mean something only as differences, divided by counterFrequency to get seconds.
    counterStart = SDL_GetPerformanceCounter();
    scheduler.emplace(vorel::runtime::StepConfig{0.03f, 0.07f, 0.0f, 1.0f, false, 1}, virtualClock, 3000u);
    if (!options.script.empty()) {
        // A scripted run steers the player, so the level must have one.
        if (!player) throw std::runtime_error("--script needs a level with a player start");
        scriptSteps = game_options::parseScript(options.script);
        // scriptEnd grows by the length of every step: steps with counts 30 and 12 add 42.
        for (const game_options::ScriptStep& step : scriptSteps) scriptEnd += step.count;
    }
}

LevelSession::~LevelSession() = default;

// What the collision candidates feed besides the collision world: props vehicles smash and
// scripts destroy, wobbly props and bouncers, attacks, takedowns and arrests.
void LevelSession::loadCandidateUsers(const std::vector<vorel::assets::ObjectCollision>& candidates) {
    propSmasher.load(level, classLookup, candidates);
    loadScriptDestroyProps(archive);
    loadDestructibleProps(archive);
    loadAttack(archive, candidates);
    loadCharacterTakedowns(archive);
    loadCharacterArrest(archive);
    loadCopWhistle(archive);
}

// placeProps looks up lower-cased placement names in this set, so a name must be in lower case to
// match. A name from both sources is held once.
std::set<std::string> LevelSession::animatedPropNames() {
    std::set<std::string> names = vorel::runtime::animationTargets(level);
    addCatNames(names);
    return names;
}

// The chain stores the addresses of these members and the runner stores the address of the chain,
// so none of them may move or go away while the runner uses them. characters is dereferenced here
// and must already hold a value.
void LevelSession::linkAnimationDrivers(const std::vector<vorel::runtime::AnimatedProp>& animatedProps) {
    propAnimations.emplace(archive, animatedProps);
    playerScriptAnimation.emplace(vorel::runtime::archiveAnimationLoader(archive));
    // The level characters come first, so they answer the near-end questions about their names.
    animationChain.drivers = {&*characters, &*propAnimations, &*playerScriptAnimation};
    runner.animationDriver = &animationChain;
}

// Reads levelKey, which the constructor has to set first.
void LevelSession::setLevelHeadingAndMinimap() {
    runner.textState.levelHeading = vorel::frontend::levelHeadingKey(resources, levelKey);
    minimap = vorel::frontend::minimapProjection(resources, levelKey);
}

void LevelSession::setUpRunner() {
    runner.loadAnimationOffsets(classLookup);
    runner.objectNatives.loadKinds(level, classLookup);
    // The real platforms and rocking props in place of the runner's empty stand-in, kept
    // reachable for riding, the node carry and rocking.
    auto platforms = std::make_unique<vorel::runtime::LevelPlatforms>();
    // The raw pointer is taken before the move, which leaves the unique_ptr null. The runner owns
    // the object; levelPlatforms, like aiCore and vehicles below, only refers to it and would
    // dangle if the runner's object were replaced.
    levelPlatforms = platforms.get();
    runner.setPlatformSet(std::move(platforms));
    runner.loadGeneratorNatives(classLookup);
    runner.classLookup = classLookup;
    runner.sound.entityIds = vorel::runtime::SceneEntityIds(level, classLookup, false);
    // The runner's owned AI core and vehicle set: the real ones in place of its empty stand-ins,
    // kept reachable for the navigation and vehicle steps.
    auto ai = std::make_unique<vorel::runtime::AiScriptCore>();
    aiCore = ai.get();
    runner.setAiCore(std::move(ai));
    auto vehicleSet = std::make_unique<vorel::runtime::ScriptVehicles>();
    vehicles = vehicleSet.get();
    runner.setVehicleSet(std::move(vehicleSet));
}

void LevelSession::loadWaypoints() {
    runner.waypoints.load(level, classLookup);
    // This file is optional: when the archive lacks it, only the level's own waypoints are loaded.
    if (const auto charBits = archive.parseIfPresent("levels/charbits.blvl", vorel::assets::parseLevel)) {
        runner.waypoints.loadCarryItWaypoint(*charBits, classLookup);
    }
}

// Adds the level's props to the scene and records where each one went. A prop whose model cannot
// be added is counted in unresolvedCount and leaves no record, so the load goes on without it.
void LevelSession::placeProps(const std::set<std::string>& animated,
                              std::vector<vorel::runtime::AnimatedProp>& animatedProps,
                              game_doors::PlacedInstances& instances) {
    for (const vorel::assets::Placement& placement : drawables.props) {
        // The count before addModel is the id of the instance it adds, so it has to be read first.
        const std::uint64_t id = scene->instances();
        const std::array<float, 16> matrix = vorel::assets::placementMatrix(placement);
        const std::string model = vorel::assets::meshModelPath(placement.meshName);
        if (placement.className == "props/prop_skybox") {
            // The first skybox whose model loads becomes the sky, with the identity matrix instead
            // of its placement. Later ones are skipped, and if one fails the next can still take
            // its place. Skyboxes enter neither the placed nor the unresolved count.
            if (!hasSky && scene->addModel(model, vorel::render::identity(), {}, {}, -1)) {
                skyInstance = id;
                hasSky = true;
                scene->setInstanceSky(id);
            }
            continue;
        }
        const std::string name = vorel::render::lower(placement.name);
        const bool isAnimated = animated.count(name) != 0;
        const std::string key = isAnimated ? vorel::runtime::propSceneKey(model, name) : std::string();
        if (!scene->addModel(model, matrix, {}, key, -1)) {
            ++unresolvedCount;
            continue;
        }
        if (isAnimated) animatedProps.push_back({name, model, placement.meshName, matrix});
        // Keyed by the name as spelled in the level, unlike the lower-cased name used for
        // animation. When two placements share a name, the later one replaces the earlier.
        instances[placement.name] = {id, matrix};
        // propInstances, placedProps and propRooms grow together, so one index describes the same
        // prop in all three. An index is not an instance id: if the scene holds 10 instances and a
        // sky takes id 10, the next prop has id 11 but index 0.
        propInstances.push_back(id);
        placedProps.push_back(placement);
        propRooms.push_back(vorel::runtime::roomNumber(placement.roomName));
        roomInstances[propRooms.back()].push_back(id);
        ++placedCount;
    }
}

// progress is shared and outlives this session. If it has already started, the level is entered as
// a further scene; otherwise it is started from the options.
void LevelSession::startProgress() {
    if (progress.started) {
        game_save::sceneEntered(progress, archive, options.levelPath);
    } else {
        game_save::start(progress, options, archive, options.levelPath);
    }
    game_save::loadingScreen(progress);
    if (audio) {
        // The lock covers both volume changes and is released at the end of this block.
        const std::lock_guard<std::mutex> lock(audio->mutex);
        // The stored volume is in tenths: 7 becomes 0.7.
        audio->sounds->setMasterVolume(static_cast<float>(progress.volumes.sound) / 10.0f);
        audio->music->setMasterVolume(static_cast<float>(progress.volumes.music) / 10.0f);
    }
    studs.total = std::min(progress.studs, vorel::runtime::kStudTotalLimit);
    // The option sets the count only for the first level. After a scene change the count carried
    // in progress stands, so bricks gained on the way are not reset.
    if (options.superBricks && !afterSceneChange) {
        superBrickCount = *options.superBricks;
        progress.superBricks = superBrickCount;
    } else {
        superBrickCount = progress.superBricks;
    }
    const vorel::save::SlotStart start = game_save::slotStartFor(progress, archive, level, options.levelPath);
    // slotStartFor reads progress, so the updates above come first. The slot is applied before the
    // party is set up and before the extras from the options, which replace the active ones after
    // every scene change too.
    game_save::apply(start, runner);
    game_save::setUpParty(start, archive, runner);
    if (options.extras) runner.activeExtras = *options.extras;
    levelNumber = start.level;
    storyValue = start.storyProgress;
    levelState = game_save::levelStateInput(start, runner);
    std::cout << "save: slot " << options.slot << ", level " << start.level << ", ";
    if (start.hasState) {
        std::cout << "saved state of the level (StoryProgress " << start.storyProgress << ", " << start.variables.size()
                  << " variables)";
    } else {
        std::cout << "no saved state of the level";
    }
    // std::hex stays in force on the stream, so std::dec restores decimal output for everything
    // printed later.
    std::cout << ", unlocked levels 0x" << std::hex << start.unlockedLevels << std::dec << ", game complete "
              << (start.finalLevelComplete ? 1 : 0) << '\n';
}

// After a scene change the options are ignored and the variables stay as they are. Otherwise each
// name must match a level parameter by hash. The check comes before the write because indexing the
// map would silently create an entry for a misspelled name.
void LevelSession::applyVariables() {
    if (afterSceneChange) return;
    for (const auto& [name, value] : options.variables) {
        const std::uint32_t key = vorel::assets::nameHash(name);
        bool declared = false;
        for (const vorel::assets::LevelParam& param : level.params) declared = declared || param.nameHash == key;
        if (!declared) throw std::runtime_error("--set-variable: no level variable named '" + name + "'");
        runner.variables[key] = value;
    }
}

vorel::runtime::SceneStartOptions LevelSession::sceneStartOptions() const {
    vorel::runtime::SceneStartOptions start;
    // A room named in the options wins, then the room of the level's player start; if there is
    // neither, -1 remains.
    start.sceneEnter = -1;
    start.dt = 0.034f;
    // With the dt above, 3000 frames cover 102 units of scene time.
    start.frameLimit = 3000;
    start.waitAll = false;
    if (!options.startRoom.empty()) {
        start.sceneEnter = vorel::runtime::roomNumber(options.startRoom);
    } else if (const auto playerPlacement = vorel::assets::playerStart(level)) {
        start.sceneEnter = vorel::runtime::roomNumber(playerPlacement->roomName);
    }
    return start;
}

void LevelSession::startCalledScripts() {
    for (const std::string& name : options.callScripts) {
        // start is tried in every case, but a missing script is an error only in the first level.
        // The same options apply after a scene change, where the new level may not have that
        // script.
        if (!runner.start(name) && !afterSceneChange) throw std::runtime_error("no level script " + name);
    }
}

// Prints counters gathered by earlier steps, so it is called once props, characters and studs are
// in place.
void LevelSession::reportLoaded(std::uint64_t charactersInPlace) const {
    std::cout << "loaded " << scene->instances() << " instance(s) (" << placedCount << " placed, " << unresolvedCount
              << " unresolved meshnames, " << charactersInPlace << " characters standing in place, "
              << studs.studs.size() << " studs (" << studs.count(vorel::runtime::StudState::waiting) << " visible), "
              << drawables.withoutModel << " without model in the archive, " << drawables.otherSkeletal
              << " other skeletal, " << drawables.customCharacters << " custom character and "
              << drawables.markerObjects << " marker objects skipped), " << scene->triangles() << " triangles, "
              << scene->missingTextures() << " missing textures\n";
}

void LevelSession::reportScriptFaults() {
    for (const std::string& fault : runner.takeFaults()) {
        // The text carries the level's call names and arguments, which may hold any byte.
        std::cout << "script fault: " << vorel::assets::printableText(fault) << " at update " << updates << '\n';
    }
}

}  // namespace game_level
