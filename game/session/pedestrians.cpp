// The level's pedestrians: loaded with the level's characters, entered into the scene with
// the level's pregenerated spawn points, spawned and removed in the systems phase and walked,
// animated, posed and faded in the object phase.
#include "game/session/pedestrians.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "assets/pregen_traffic.hpp"
#include "game/session/level_session.hpp"
#include "render/render_math.hpp"
#include "render/scene.hpp"
#include "runtime/player/vertical_motion.hpp"
#include "runtime/script/animation_clip_info.hpp"
#include "runtime/traffic/pedestrian_walk.hpp"
#include "runtime/vehicles/vehicle_body.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace game_pedestrians {
namespace {

// Binds the pedestrian rules to the level's figures through one slot index shared by slots,
// system.slotInfos, system.bodies and the fades. load builds that table and must run first;
// enterScene then hands over the spawn data. updateSystem applies spawns and removals by editing
// the hidden names in the placed-object state. updateCharacters advances the clock, lets the rules
// move the bodies and request clips, then writes pose, placement and opacity into the scene. Clips
// load on first request and are shared by index. The LevelSession methods at the end gather
// camera, player, vehicle and room data for these calls.
std::string lower(const std::string& text) { return vorel::assets::lowerAscii(text); }

// The whole path is lower-cased because it serves both as the archive lookup and as the clipIndex
// key, so class names that differ only in case share one loaded clip.
std::string clipPath(const std::string& clipClass, vorel::runtime::PedestrianClip clip) {
    return lower("models/char_pelmin/" + clipClass + "/" + vorel::runtime::pedestrianClipName(clip) + ".bfnanm");
}

// The first two dodges are the only clips a class may borrow from the generic folder.
bool borrowsGeneric(vorel::runtime::PedestrianClip clip) { return clip == 1 || clip == 2; }

// Widens four rows of three floats to a 4x4 matrix: row 3, column 1 lands at index 13. The fourth
// element of rows 0 to 2 stays 0 and the last becomes 1, which keeps the matrix affine with the
// translation in elements 12 to 14.
std::array<float, 16> frameMatrix(const vorel::runtime::PedestrianFrame& frame) {
    std::array<float, 16> m{};
    for (std::size_t row = 0; row < 4; ++row) {
        for (std::size_t k = 0; k < 3; ++k) m[row * 4 + k] = frame[row][k];
    }
    m[15] = 1.0f;
    return m;
}

}  // namespace

// This lower-cased name is the key for the hidden set, the disabled test and the character lookup,
// so all of them must go through here. A slot outside slotInfos throws from at().
std::string LevelPedestrians::slotName(std::uint64_t slot) const { return lower(system.slotInfos.at(slot).name); }

// Joins slots to characters by lower-cased object name. A slot without a matching, instantiated
// character stays in the table with a null rig, which keeps the indices aligned and makes the pose
// loop pass over it.
void LevelPedestrians::load(const vorel::assets::Level& level, const vorel::assets::ClassLookup& classLookup,
                            const std::vector<vorel::assets::CharacterObject>& characters,
                            const std::vector<std::optional<vorel::render::CharacterInstance>>& instances,
                            vorel::assets::PlacedObjectState& state) {
    system.manager.init();
    std::map<std::string, std::size_t> byName;
    // emplace keeps the first entry, so when two characters share a name the earlier one supplies
    // the figure.
    for (std::size_t i = 0; i < characters.size(); ++i) byName.emplace(lower(characters[i].placement.name), i);
    const auto modelOf = [&characters](std::size_t i) {
        return vorel::assets::meshModelPath(characters[i].appearance.model);
    };
    // Called back by loadLevel, so byName must be filled before that call. An object with no
    // character, or whose model has no bounds, gets radius 0.
    const auto radiusOf = [&](const vorel::assets::LevelObject& object) {
        const auto found = byName.find(lower(object.name));
        if (found == byName.end()) return 0.0f;
        std::array<float, 3> centre{};
        std::array<float, 3> half{};
        if (!vorel::assets::modelBounds(*archive, modelOf(found->second), centre.data(), half.data())) return 0.0f;
        return vorel::runtime::pedestrianEntityBox(centre, half).radius;
    };
    system.loadLevel(level, classLookup, radiusOf);

    // Sized only after loadLevel, which settles how many slotInfos there are.
    slots.assign(system.slotInfos.size(), Slot{});
    std::vector<game_pedestrian_fade::NodeBounds> nodeBounds(slots.size());
    for (std::size_t s = 0; s < slots.size(); ++s) {
        const std::string name = slotName(s);
        state.hidden.insert(name);  // nobody walks until the system spawns the slot
        const auto found = byName.find(name);
        if (found == byName.end() || found->second >= instances.size() || !instances[found->second]) continue;
        const vorel::assets::CharacterObject& character = characters[found->second];
        Slot& slot = slots[s];
        slot.clipClass = character.animationClass.empty() ? kGenericClipClass : character.animationClass;
        slot.instance = *instances[found->second];
        const std::string model = modelOf(found->second);
        if (!vorel::assets::modelBounds(*archive, model, slot.boundsCentre.data(), slot.boundsHalf.data())) {
            slot.boundsCentre = {};
            slot.boundsHalf = {};
        }
        nodeBounds[s] = game_pedestrian_fade::nodeBoundsOf(*archive, model);
        // Slots with the same model share one rig. The map's elements do not move when others are
        // inserted, so the pointers held by earlier slots stay valid; a vector would break them as
        // it grew.
        auto rig = rigs.find(model);
        if (rig == rigs.end()) rig = rigs.emplace(model, vorel::render::loadCharacterRig(*archive, model)).first;
        slot.rig = &rig->second;
    }
    fades.load(system, nodeBounds);
}

void LevelPedestrians::enterScene(const vorel::assets::Level& level, const std::string& levelPath,
                                  const vorel::runtime::StreamRooms* rooms, const vorel::runtime::RoomBoxes* boxes,
                                  int room, std::ostream& log) {
    vorel::runtime::PedestrianSceneEnter enter;
    enter.levels = {&level};
    enter.enabled = vorel::runtime::levelHasPedestrianSystem(level);
    if (std::optional<std::vector<std::uint8_t>> bytes =
            vorel::assets::readPregenSpawnFile(*archive, vorel::assets::PregenSpawnKind::Pedestrians, levelPath)) {
        // The bytes move into a member because the system is given a pointer to them, not a local
        // that would die with this call. With no spawn file, pregenBytes keeps its default.
        spawnBytes = std::move(*bytes);
        enter.pregenBytes = &spawnBytes;
    }
    enter.roomContext = {rooms, boxes, room};
    system.enterScene(enter);
    log << "pedestrians: " << system.manager.slots.size() << " slots, limit " << system.manager.limit << ", "
        << system.pregen.points.size() << " spawn points, spawn data "
        << (system.manager.spawnDataLoaded ? "loaded" : "not loaded") << '\n';
}

// Runs the spawn rules once and mirrors the outcome into the hidden set. It leaves the clock
// alone, so an animation stopped here is stamped with the time of the last updateCharacters call.
void LevelPedestrians::updateSystem(const SystemInputs& inputs, vorel::assets::PlacedObjectState& state) {
    // An empty enable leaves the manager's current setting as it is.
    if (inputs.enable) system.manager.setEnabled(*inputs.enable);
    vorel::runtime::PedestrianSystemStep step;
    step.viewerPosition = inputs.cameraPosition;
    step.viewerForward = inputs.cameraForward;
    step.lookAhead = inputs.seatedSpeed;
    step.probePosition = inputs.playerPosition;
    // Asks for disabled, not hidden: every slot starts hidden, so testing that would keep the
    // first spawn from happening.
    step.slotEnabled = [this, &state](std::uint64_t slot) { return !state.isDisabled(slotName(slot)); };
    step.roomOf = [&inputs](int room) {
        // Without a roomShown callback every room counts as shown.
        return std::optional<vorel::runtime::PedestrianRoom>(
            vorel::runtime::pedestrianRoomObject(room, inputs.roomShown ? inputs.roomShown(room) : true));
    };
    step.fadeTable = game_pedestrian_fade::kPedestrianFadeDistances;
    game_pedestrian_blocking::wireSystemStep(step, inputs.blocking, system, random);
    step.nodeLayer = 2;
    // Scaling comes after the wiring and works on whatever table the step holds by then.
    step.fadeTable = game_pedestrian_fade::scaledFadeTable(step.fadeTable);

    const vorel::runtime::PedestrianManagerUpdate update = system.update(step, random);
    // At most one slot spawns per update. Removals are applied afterwards, so a slot named in both
    // would end up hidden.
    if (update.spawned) {
        state.hidden.erase(slotName(*update.spawned));
        fades.spawned(system, *update.spawned);
    }
    for (const vorel::runtime::PedestrianRemoval& removal : update.removed) {
        if (removal.stopAnimation && removal.slot < slots.size()) slots[removal.slot].animation.stop(clock);
        state.hidden.insert(slotName(removal.slot));
    }
}

// The order matters: clock first, then the rules with their clip requests, then the fades, and the
// poses last, so that a clip started in this update is already posed and the opacity is current.
void LevelPedestrians::updateCharacters(vorel::render::Scene& scene, const CharacterInputs& inputs,
                                        const vorel::assets::PlacedObjectState& state) {
    // The clock counts 3000 ticks a second, rounded per update: a dt of 1/30 s adds 100. Finish
    // tests, clip starts and poses below all read this same time.
    clock += std::llround(static_cast<double>(inputs.dt) * 3000.0);
    vorel::runtime::PedestrianCharacterStep step;
    step.dt = inputs.dt;
    step.playerPosition = inputs.playerPosition;
    step.playerDriving = inputs.seated;
    step.playerState = inputs.controllerState;
    if (inputs.world != nullptr) {
        const vorel::runtime::CollisionWorld* world = inputs.world;
        const float dt = inputs.dt;
        step.reposition = [world, dt](std::uint64_t, vorel::runtime::PedestrianVector& position) {
            vorel::runtime::GroundProbe probe;
            probe.position = position;
            probe.dirZ = 1.0f;
            probe.dt = dt;
            // Only the height is replaced. Where the probe finds no ground, the position keeps the
            // height it had.
            if (const std::optional<float> ground = vorel::runtime::groundHeight(*world, probe, vorel::runtime::kPlayerGroundBox)) {
                position[1] = *ground;
            }
        };
    }
    step.clipFinished = [this](std::uint64_t slot, const vorel::runtime::PedestrianClip& clip) {
        return clipFinished(slot, clip);
    };
    const std::array<float, 3> fadePoint = inputs.fadePoint;
    step.drawTest = [this, fadePoint](std::uint64_t slot) { return fades.drawTest(system, slot, fadePoint); };
    game_pedestrian_blocking::wireCharacterStep(step, inputs.blocking, system, random);

    for (const vorel::runtime::PedestrianCharacterUpdate& update : system.updateCharacters(step, random)) {
        if (update.slot >= slots.size()) continue;
        Slot& slot = slots[update.slot];
        for (const vorel::runtime::PedestrianClipRequest& request : update.update.clips) {
            const std::optional<std::uint32_t> id = clipOf(slot.clipClass, request.clip);
            // A clip that cannot be found is skipped, which leaves the slot's current animation
            // untouched.
            if (!id) continue;
            slot.animation.start(clips[*id].info, static_cast<std::uint32_t>(request.mode), request.rangeStart,
                                 request.rangeEnd, request.rate, request.offset, clock);
        }
    }

    // Tests disabled only, so a slot that is merely hidden still counts as drawn here. The fades
    // and the pose loop share this one snapshot.
    std::vector<bool> drawn(slots.size(), false);
    for (std::size_t s = 0; s < slots.size(); ++s) drawn[s] = !state.isDisabled(slotName(s));
    fades.step(system, drawn, inputs.fadePoint);

    for (std::size_t s = 0; s < slots.size(); ++s) {
        Slot& slot = slots[s];
        if (slot.rig == nullptr || !slot.instance || !drawn[s] || slot.animation.count == 0) continue;
        const Clip& clip = clips.at(slot.animation.slots[0].clipId);
        // The last valid frame index: 31 frames give 30. An empty clip gives 0, since subtracting
        // from zero would leave the clamp without a usable upper bound.
        const float last = clip.animation.frames == 0 ? 0.0f : static_cast<float>(clip.animation.frames - 1);
        const float frame = std::clamp(slot.animation.position(0, clock, 0).frame, 0.0f, last);
        const std::vector<std::array<float, 16>> joints =
            vorel::render::poseBody(scene, *slot.rig, *slot.instance, clip.animation, frame);
        vorel::render::placeCharacter(scene, *slot.rig, *slot.instance, joints, frameMatrix(system.bodies.at(s).frame));
        game_pedestrian_fade::applyOpacity(scene, *slot.instance,
                                           vorel::runtime::nodeFadeOpacity(fades.fades.fades.at(s)));
    }
}

// Returns an index into clips, loading the file on first use. Ids are positions in that vector and
// are held by running animations, so entries must not be removed or reordered. A borrowed dodge is
// cached under the generic path, so all classes that borrow it share one id.
std::optional<std::uint32_t> LevelPedestrians::clipOf(const std::string& clipClass, vorel::runtime::PedestrianClip clip) {
    std::string path = clipPath(clipClass, clip);
    if (archive->find(path) == nullptr && borrowsGeneric(clip)) path = clipPath(kGenericClipClass, clip);
    if (const auto known = clipIndex.find(path); known != clipIndex.end()) return known->second;
    if (archive->find(path) == nullptr) return std::nullopt;  // looked for again next time
    Clip loaded;
    loaded.animation = vorel::render::loadAnimation(*archive, path);
    const auto id = static_cast<std::uint32_t>(clips.size());
    loaded.info = vorel::runtime::animationClipInfo(loaded.animation, id);
    clips.push_back(std::move(loaded));
    clipIndex.emplace(path, id);
    return id;
}

// True only when the clip asked about is the one playing in the slot's first animation entry and
// it has ended. An idle slot, a missing clip or a different clip all give false.
bool LevelPedestrians::clipFinished(std::uint64_t slot, vorel::runtime::PedestrianClip clip) {
    Slot& entry = slots.at(slot);
    if (entry.animation.count == 0) {
        clipOf(entry.clipClass, clip);  // loads it for the start that follows
        return false;
    }
    const std::optional<std::uint32_t> id = clipOf(entry.clipClass, clip);
    if (!id || *id != entry.animation.slots[0].clipId) return false;
    return entry.animation.position(0, clock, 0).ended;
}

}  // namespace game_pedestrians

namespace game_level {

// emplace builds a fresh object, so the clock, the generator and the clip cache start over with
// each load.
void LevelSession::loadPedestrians() {
    pedestrians.emplace(archive);
    pedestrians->load(level, classLookup, drawables.characters, placedCharacters, objectState);
}

void LevelSession::enterPedestrianScene() {
    if (roomStreamer) {
        pedestrians->enterScene(level, options.levelPath, &roomStreamer->rooms, &roomStreamer->boxes,
                                roomStreamer->current, std::cout);
    } else {
        // Without streaming the room maps are null and the room is 0.
        pedestrians->enterScene(level, options.levelPath, nullptr, nullptr, 0, std::cout);
    }
}

void LevelSession::updatePedestrianSystem() {
    const game_pedestrian_blocking::Blocking blocking = pedestrianBlocking();
    game_pedestrians::SystemInputs inputs;
    // The script's traffic flag also switches pedestrians, but only once a script has set it;
    // until then nothing is passed on.
    inputs.enable = runner.progress.trafficEnabledSet ? std::optional<bool>(runner.progress.trafficEnabled) : std::nullopt;
    inputs.cameraPosition = refreshDrawnEye();
    // Without a camera rig, the view direction falls back to positive z.
    inputs.cameraForward = cameraRig ? cameraForward() : std::array<float, 3>{0, 0, 1};
    // The index check covers a seat whose vehicle has no drive; seatedSpeed then stays 0.
    if (playerSeated() && boarding->vehicle < vehicleDrives.size()) {
        inputs.seatedSpeed = vorel::runtime::forwardSpeed(vehicleDrives[boarding->vehicle].body);
    }
    // With no player, the camera position stands in as the probe point.
    inputs.playerPosition = player ? player->position() : inputs.cameraPosition;
    inputs.roomShown = [this](int room) { return roomShown(room); };
    // A pointer to a local, valid because updateSystem is called before this method returns.
    inputs.blocking = &blocking;
    pedestrians->updateSystem(inputs, objectState);
}

void LevelSession::updatePedestrianCharacters(float dt) {
    const game_pedestrian_blocking::Blocking blocking = pedestrianBlocking();
    game_pedestrians::CharacterInputs inputs;
    inputs.dt = dt;
    // Without a player, the position stays at the origin and the controller state at 0.
    if (player) {
        inputs.playerPosition = player->position();
        inputs.controllerState =
            static_cast<std::uint16_t>(vorel::runtime::playerControllerState(player->vertical, player->clip));
    }
    inputs.seated = playerSeated();
    inputs.world = &collision;
    inputs.blocking = &blocking;
    const std::array<float, 3>& eye = refreshDrawnEye();
    // The rig's own eye is passed alongside the drawn eye; with no rig the drawn eye fills both
    // places.
    inputs.fadePoint = vorel::runtime::pedestrianFadePoint(cameraRig ? cameraRig->pose.eye : eye, eye, false);
    pedestrians->updateCharacters(*scene, inputs, objectState);
}

}  // namespace game_level
