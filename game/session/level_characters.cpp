/*
 * Animates the level's characters and keeps the world matrix each is drawn with. Construction
 * pairs character objects with their scene instances, leaving out pedestrians, and shares rigs by
 * model and clips by path. Requests then find an entry by name and change only its animation
 * slots, idle marks or matrix; the scene is touched in update, which advances one clock for all
 * entries, runs the idles and poses the shown ones. Joint queries therefore answer with the last
 * pose made. The session's own step at the end runs the rules that move characters first and
 * update after them.
 */
#include "game/session/level_characters.hpp"

#include "game/session/level_session.hpp"

#include "assets/placements.hpp"
#include "render/render_math.hpp"
#include "render/scene.hpp"
#include "runtime/script/animation_clip_info.hpp"
#include "runtime/script/animation_natives.hpp"
#include "runtime/world/room_number.hpp"

#include <algorithm>
#include <cmath>

namespace game_characters {
namespace {

constexpr const char* kPedestrianClass = "chars/pedestrian";  // the pedestrians animate themselves

}  // namespace

// The archive and the object list are kept by pointer and read long after construction, so both
// must outlive this object and the list must keep its order.
LevelCharacters::LevelCharacters(vorel::assets::VaskArchive& source,
                                 const std::vector<vorel::assets::CharacterObject>& levelObjects,
                                 const std::vector<std::optional<vorel::render::CharacterInstance>>& instances)
    : archive(&source), objects(&levelObjects) {
    // Objects and instances match by index, and the loop ends with the shorter list. Skipped
    // characters make entry indices differ from object indices: if object 0 is a pedestrian,
    // object 1 becomes entry 0. That is why the entry stores its object index.
    for (std::size_t i = 0; i < levelObjects.size() && i < instances.size(); ++i) {
        const vorel::assets::CharacterObject& object = levelObjects[i];
        if (!instances[i] || object.placement.className == kPedestrianClass) continue;
        const std::string model = vorel::assets::meshModelPath(object.appearance.model);
        auto rig = rigs.find(model);
        if (rig == rigs.end()) rig = rigs.emplace(model, vorel::render::loadCharacterRig(source, model)).first;
        Entry entry;
        entry.object = i;
        entry.instance = *instances[i];
        // Characters of one model point at the same rig, so a stored rig must stay where it is
        // while entries exist.
        entry.rig = &rig->second;
        entry.idleClip = clipOf(vorel::render::levelCharacterAnimationPath(source, object.animationClass, "idle"));
        entry.idle2Clip = clipOf(vorel::render::levelCharacterAnimationPath(source, object.animationClass, "idle2"));
        entry.world = vorel::assets::placementMatrix(object.placement);
        // The size before the push is the index the new entry gets. The key is in lower case, and
        // when two placements share a name the later one takes it; the earlier is still posed by
        // update but can't be reached by name.
        byName[vorel::render::lower(object.placement.name)] = entries.size();
        entries.push_back(std::move(entry));
    }
}

// Loads a clip on first use and returns its index in clips, which the slots later use as clipId.
// Indices stay good because clips are only ever appended here. A path the archive lacks gives
// nothing and isn't remembered, so it is looked up again next time.
std::optional<std::uint32_t> LevelCharacters::clipOf(const std::string& path) {
    if (const auto known = clipIndex.find(path); known != clipIndex.end()) return known->second;
    if (archive->find(path) == nullptr) return std::nullopt;
    Clip clip;
    clip.path = path;
    clip.animation = vorel::render::loadAnimation(*archive, path);
    const auto id = static_cast<std::uint32_t>(clips.size());
    // Read through the shared clip facts, so that a clip whose rate reads below one frame a
    // second still ends instead of holding its character forever.
    clip.info = vorel::runtime::animationClipInfo(clip.animation, id);
    clips.push_back(std::move(clip));
    clipIndex.emplace(path, id);
    return id;
}

// Compares the name as given against lower-case keys, so callers must pass it in lower case.
LevelCharacters::Entry* LevelCharacters::find(const std::string& name) {
    const auto found = byName.find(name);
    return found == byName.end() ? nullptr : &entries[found->second];
}

const LevelCharacters::Entry* LevelCharacters::find(const std::string& name) const {
    const auto found = byName.find(name);
    return found == byName.end() ? nullptr : &entries[found->second];
}

// Handles two kinds of request: a character request goes through the character rules and holds the
// idles, while any other plays as a plain object animation. An unknown object or missing clip
// starts nothing.
void LevelCharacters::play(const vorel::runtime::AnimationPlay& request) {
    Entry* entry = find(request.object);
    if (entry == nullptr) return;
    const vorel::runtime::AnimationRequest& r = request.request;
    // This mark is handed to the idle logic, which clears it once the clip ends. It is separate
    // from idleHeld, which stays until holdIdle changes it.
    if (r.character) entry->idle.held = true;
    // An empty folder must add no slash. Folder "Talk" with clip "Wave" gives
    // "models/char_pelmin/talk/wave.bfnanm" once lowered, and with no folder
    // "models/char_pelmin/wave.bfnanm".
    const std::string folder = r.folder.empty() ? std::string() : r.folder + "/";
    const std::optional<std::uint32_t> id =
        clipOf(vorel::render::lower("models/char_pelmin/" + folder + r.clip + ".bfnanm"));
    if (!id) return;
    const vorel::runtime::AnimationClipInfo& info = clips[*id].info;
    if (!r.character) {
        vorel::runtime::playObjectAnimation(entry->slots, info, r, clock);
        return;
    }
    // Either idle clip counts as the same clip even when it isn't the one playing. The clip in
    // slot 0 counts only if a character request put it there. A missing idle clip never matches,
    // as id is known to hold a value here.
    const bool sameClip = entry->idleClip == id || entry->idle2Clip == id ||
                          (entry->slots.count != 0 && entry->characterClip && entry->slots.slots[0].clipId == *id);
    vorel::runtime::playCharacterAnimation(entry->slots, entry->characterClip, info, sameClip, r.loop, clock);
}

void LevelCharacters::stop(const std::string& name) {
    if (Entry* entry = find(name)) entry->slots.stop(clock);
}

std::optional<bool> LevelCharacters::currentNearEnd(const std::string& name) const {
    const Entry* entry = find(name);
    if (entry == nullptr) return std::nullopt;
    return entry->slots.currentNearEnd(clock);
}

// No value means there is no such character, which callers can tell apart from false, a clip still
// running.
std::optional<bool> LevelCharacters::clipFinished(const std::string& name) const {
    const Entry* entry = find(name);
    if (entry == nullptr) return std::nullopt;
    return entry->slots.kind(clock) == vorel::runtime::kModeStopped;
}

// While held, update skips the idle logic altogether, but a clip already in the slots goes on
// playing and posing.
void LevelCharacters::holdIdle(const std::string& name, bool held) {
    if (Entry* entry = find(name)) entry->idleHeld = held;
}

void LevelCharacters::pauseClip(const std::string& name, bool paused) {
    if (Entry* entry = find(name)) entry->slots.pause(paused, clock);
}

// The animation is the stored clip itself, not a copy, and the frame is the raw slot position,
// without the clamp update applies before posing.
std::optional<std::pair<const vorel::assets::Animation*, float>> LevelCharacters::currentClip(
    const std::string& name) const {
    const Entry* entry = find(name);
    if (entry == nullptr || entry->slots.count == 0) return std::nullopt;
    const Clip& clip = clips[entry->slots.slots[0].clipId];
    return std::make_pair(&clip.animation, entry->slots.position(0, clock, 0).frame);
}

// Finds the clip through the character's animation class, where play uses a fixed folder. It sets
// neither idle mark, so keeping the idles away is up to the caller through holdIdle.
bool LevelCharacters::startStateClip(const std::string& name, const std::string& clip) {
    Entry* entry = find(name);
    if (entry == nullptr) return false;
    const std::string& animationClass = (*objects)[entry->object].animationClass;
    const std::optional<std::uint32_t> id =
        clipOf(vorel::render::levelCharacterAnimationPath(*archive, animationClass, clip));
    if (!id) return false;
    entry->slots.start(clips[*id].info, 0, 0, vorel::runtime::kWholeClip, 1.0f, 0.1f, clock);
    return true;
}

// Only stores the matrix; the model moves at the next update that shows the character. A later
// followAi replaces it if the AI moved the character.
bool LevelCharacters::place(const std::string& name, const std::array<float, 16>& matrix) {
    Entry* entry = find(name);
    if (entry == nullptr) return false;
    entry->world = matrix;
    return true;
}

std::optional<std::array<float, 16>> LevelCharacters::world(const std::string& name) const {
    const Entry* entry = find(name);
    if (entry == nullptr) return std::nullopt;
    return entry->world;
}

// The world matrix is given for any known character, but head and hat stay empty until update has
// posed it once, or for good if its rig lacks that joint.
std::optional<LevelCharacters::BodyPose> LevelCharacters::bodyPose(const std::string& name) const {
    const Entry* entry = find(name);
    if (entry == nullptr) return std::nullopt;
    BodyPose out;
    out.world = entry->world;
    const auto onJoint = [&](const std::optional<std::uint64_t>& joint) -> std::optional<std::array<float, 16>> {
        if (entry->joints.empty() || !joint) return std::nullopt;
        return vorel::render::attachedModelWorld(joint, entry->joints, entry->world);
    };
    out.head = onJoint(entry->rig->headJoint);
    out.hat = onJoint(entry->rig->hatJoint);
    return out;
}

// Reads the skeleton's rest pose, so unlike jointFrame it answers before the character has ever
// been posed.
std::optional<std::array<float, 16>> LevelCharacters::jointBind(const std::string& name,
                                                                const std::string& joint) const {
    const Entry* entry = find(name);
    if (entry == nullptr) return std::nullopt;
    const std::optional<std::uint64_t> index = vorel::render::jointIndex(entry->rig->skeleton, joint);
    if (!index) return std::nullopt;
    return entry->rig->skeleton.joints[*index].bindModel;
}

std::optional<LevelCharacters::JointFrame> LevelCharacters::jointFrame(const std::string& name,
                                                                       const std::string& joint) const {
    const Entry* entry = find(name);
    if (entry == nullptr) return std::nullopt;
    const std::optional<std::uint64_t> index = vorel::render::jointIndex(entry->rig->skeleton, joint);
    // The joint list is empty until the first pose, so the index is checked against it as well as
    // against the skeleton.
    if (!index || *index >= entry->joints.size()) return std::nullopt;
    return JointFrame{entry->rig->skeleton.joints[*index].bindModel, entry->joints[*index], entry->world};
}

std::optional<LevelCharacters::Pose> LevelCharacters::pose(const std::string& name) const {
    // Lowers the name itself, so this query takes any case, unlike those that call find directly.
    const Entry* entry = find(vorel::render::lower(name));
    if (entry == nullptr || entry->slots.count == 0) return std::nullopt;
    return Pose{clips[entry->slots.slots[0].clipId].path, entry->slots.position(0, clock, 0).frame};
}

std::uint64_t LevelCharacters::started() const {
    return static_cast<std::uint64_t>(
        std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.slots.count != 0; }));
}

// Goes through the name map, so characters come out once per name and, for a repeated name, only
// the last placed is listed.
std::vector<std::pair<std::string, const vorel::assets::CharacterObject*>> LevelCharacters::characters() const {
    std::vector<std::pair<std::string, const vorel::assets::CharacterObject*>> out;
    for (const auto& [name, index] : byName) out.emplace_back(name, &(*objects)[entries[index].object]);
    return out;
}

void LevelCharacters::followAi(const vorel::runtime::AiCore& core) {
    for (const auto& [name, index] : byName) {
        // Characters the AI left alone keep their matrix, so one set through place isn't undone.
        if (!core.movedLastUpdate(name)) continue;
        const vorel::runtime::AiCharacter* ai = core.character(name);
        if (ai == nullptr || !ai->position) continue;
        Entry& entry = entries[index];
        // Works on a copy of the original placement, so the level's object stays as loaded. If the
        // AI gives no heading, the rotation is the placement's own, not the last one shown.
        vorel::assets::Placement placement = (*objects)[entry.object].placement;
        placement.position = *ai->position;
        // A full turn is 65536 heading units, so 16384 becomes 90 degrees.
        if (ai->heading) placement.rotation = {0, static_cast<float>(*ai->heading) * 360.0f / 65536.0f, 0};
        entry.world = vorel::assets::placementMatrix(placement);
    }
}

// An idle variation starts only from the idle clips the character has: with one of the two
// missing the other always plays, with both missing none starts.
void LevelCharacters::runIdle(Entry& entry) {
    const std::optional<std::uint32_t> first = entry.idleClip ? entry.idleClip : entry.idle2Clip;
    const std::optional<std::uint32_t> second = entry.idle2Clip ? entry.idle2Clip : entry.idleClip;
    if (!first) {
        // Nothing can start, but a scripted clip's mark still clears once it ends.
        if (entry.idle.held) entry.idle.update(entry.slots, clock, random, {}, {});
        return;
    }
    // A character with a single idle clip passes it twice, so either pick of the idle logic has
    // something to play.
    entry.idle.update(entry.slots, clock, random, clips[*first].info, clips[*second].info);
}

void LevelCharacters::update(vorel::render::Scene& scene, float dt,
                             const std::function<bool(const vorel::assets::CharacterObject&)>& shown) {
    // The clock counts 3000 ticks a second in whole numbers: a dt of 1/60 adds 50. It advances
    // before the loop and for hidden characters too, so a clip's time runs on while its character
    // is out of sight.
    clock += std::llround(static_cast<double>(dt) * 3000.0);
    for (Entry& entry : entries) {
        // A hidden character gets no idle logic and no new pose; its joints stay as last posed.
        if (!shown((*objects)[entry.object])) continue;
        if (!entry.idleHeld) runIdle(entry);
        if (entry.slots.count == 0) continue;
        const Clip& clip = clips[entry.slots.slots[0].clipId];
        // A clip of 30 frames ends at frame 29. The zero case keeps the upper bound from falling
        // below the lower one, which std::clamp doesn't allow.
        const float last = clip.animation.frames == 0 ? 0.0f : static_cast<float>(clip.animation.frames - 1);
        const float frame = std::clamp(entry.slots.position(0, clock, 0).frame, 0.0f, last);
        // The joints are kept in the entry because bodyPose and jointFrame read them between
        // updates.
        entry.joints = vorel::render::poseBody(scene, *entry.rig, entry.instance, clip.animation, frame);
        vorel::render::placeCharacter(scene, *entry.rig, entry.instance, entry.joints, entry.world);
    }
}

}  // namespace game_characters

namespace game_level {

// Needs drawables.characters and placedCharacters filled beforehand, in matching order.
void LevelSession::loadLevelCharacters() { characters.emplace(archive, drawables.characters, placedCharacters); }

bool LevelSession::placeLevelCharacter(const std::string& name, const std::array<float, 16>& matrix) {
    return characters && characters->place(name, matrix);
}

// The level-character step: each rule sees the characters as the steps before it left them,
// and the pose comes after every rule that moves or animates a character.
void LevelSession::updateLevelCharacters(float dt) {
    updateAiConduct(dt);
    // Comes after the conduct step so that this update's AI moves are taken up, and before the
    // later rules so that they can still override the matrix.
    if (characters && aiCore != nullptr) characters->followAi(aiCore->core());
    snapAiMovedCharacters(dt);
    landReleasedFlights(dt);
    attachLevelCharacters();
    updatePropAnimations(dt);
    updatePropRocking();
    followAttachedCharacters();
    stepCharacterVehicles(dt);
    updateCharacterHits();
    updateCharacterTakedowns(dt);
    updateCharacterArrests(dt);
    if (characters) {
        // A character is shown only if its object is enabled and its room is shown; failing
        // either, it is neither animated nor posed.
        characters->update(*scene, dt, [this](const vorel::assets::CharacterObject& character) {
            return !objectState.isDisabled(character.placement.name) &&
                   roomShown(vorel::runtime::roomNumber(character.placement.roomName));
        });
    }
    // Stays after the pose, so joints read from here on are this update's and not the last one's.
    followBoneAttached();
}

}  // namespace game_level
