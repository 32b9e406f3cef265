/*
 * Plays clips on level props and turns the root motion in those clips into movement of the prop's
 * matrix. A play request resolves its clip to an index into the shared clip list and starts it in
 * the prop's slots at the current clock. Each update advances that one clock, samples the root of
 * each started prop and applies the change since the previous sample. Poses are then built from
 * the same clock and frame time, so they should be taken after the update for skin and root motion
 * to agree.
 */
#include "runtime/props/prop_animations.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/animation_clip_info.hpp"

#include <cmath>

namespace vorel::runtime {

namespace {

// Far more ticks than any frame time; a larger value is no frame time at all.
constexpr double kMostTicks = 4611686018427387904.0;  // 2^62

// Callers test this before they read slot 0 and its clip id, which mean something just when a slot
// is filled.
bool hasStarted(const PropAnimations::Entry& entry) { return entry.slots.count != 0; }

}  // namespace

// The object name keeps two props that share a model from sharing a key.
std::string propSceneKey(const std::string& modelPath, const std::string& objectName) {
    return modelPath + "@" + objectName;
}

std::set<std::string> animationTargets(const assets::Level& level) {
    std::set<std::string> out;
    for (const assets::LevelScript& script : level.scripts) {
        for (const assets::ScriptCall& call : script.calls) {
            const std::string name = assets::lowerAscii(call.command);
            if ((name == "playanimation" || name == "loadanimation") && !call.args.empty()) {
                out.insert(assets::lowerAscii(call.args[0]));
            }
        }
    }
    return out;
}

std::int64_t propAnimationTicks(float dt) {
    const double ticks = std::round(static_cast<double>(dt) * 3000.0);
    // A frame of 1/60 s gives 50 ticks, and one shorter than 1/6000 s rounds to 0. The test is
    // written as a negation so that NaN fails it too, and the upper bound keeps the cast defined.
    if (!(ticks >= 0 && ticks < kMostTicks)) return 0;
    return static_cast<std::int64_t>(ticks);
}

PropAnimations::PropAnimations(assets::VaskArchive& source, const std::vector<AnimatedProp>& props) : archive(source) {
    for (const AnimatedProp& prop : props) {
        const std::size_t dot = prop.modelPath.rfind('.');
        // The extension is swapped, so "a/b.mdl" looks for "a/b.bfnskl"; a path without a dot just
        // gets the suffix. The archive is kept by reference for later clip loads and must outlive
        // this object.
        const std::string path = (dot == std::string::npos ? prop.modelPath : prop.modelPath.substr(0, dot)) + ".bfnskl";
        const assets::VaskEntry* found = archive.find(path);
        if (!found) continue;
        Entry entry;
        entry.skeleton = archive.parse(*found, assets::parseSkeleton);
        entry.name = prop.name;
        entry.modelPath = prop.modelPath;
        entry.mesh = prop.mesh;
        entry.placement = prop.placement;
        entry.sceneKey = propSceneKey(prop.modelPath, prop.name);
        entry.current = prop.placement;
        entries.push_back(std::move(entry));
    }
}

std::string PropAnimations::animationPath(const std::string& mesh, const std::string& clip) {
    // The folder is the part before the first slash, or the whole mesh name without one: mesh
    // "Crate/Lid" and clip "Open" give "models/crate/open.bfnanm".
    const std::size_t slash = mesh.find('/');
    const std::string folder = slash == std::string::npos ? mesh : mesh.substr(0, slash);
    return "models/" + assets::lowerAscii(folder) + "/" + assets::lowerAscii(clip) + ".bfnanm";
}

std::optional<std::uint32_t> PropAnimations::clipOf(const std::string& path) {
    if (const auto known = clipIds.find(path); known != clipIds.end()) return known->second;
    const assets::VaskEntry* found = archive.find(path);
    if (!found) return std::nullopt;
    Clip clip;
    clip.animation = archive.parse(*found, assets::parseAnimation);
    // The id is the index the clip is about to take. Parsing comes first, so a parse failure
    // leaves both the list and the id map unchanged. Adding a clip may move the list's storage, so
    // hold ids across this call, not references to clips.
    const auto id = static_cast<std::uint32_t>(clips.size());
    clip.info = animationClipInfo(clip.animation, id);
    clips.push_back(std::move(clip));
    clipIds.emplace(path, id);
    return id;
}

void PropAnimations::play(const AnimationPlay& p) {
    Entry* entry = find(p.object);
    // An unknown object, a character request or a missing clip is ignored, and whatever the prop
    // was playing goes on.
    if (!entry || p.request.character) return;
    const std::optional<std::uint32_t> id = clipOf(animationPath(entry->mesh, p.request.clip));
    if (!id) return;
    playObjectAnimation(entry->slots, clips[*id].info, p.request, clock);
}

void PropAnimations::stop(const std::string& object) {
    if (Entry* entry = find(object)) entry->slots.stop(clock);
}

std::optional<bool> PropAnimations::currentNearEnd(const std::string& object) const {
    const Entry* entry = find(object);
    // No value means the object is not one of these props, which differs from a prop that answers
    // false.
    if (!entry) return std::nullopt;
    return entry->slots.currentNearEnd(clock);
}

double PropAnimations::frameTime(const Entry& entry) const {
    const AnimationSlot& slot = entry.slots.slots[0];
    const Clip& clip = clips.at(slot.clipId);
    const float frame = entry.slots.position(0, clock, 0).frame;
    // The last frame the clip stores: a one-shot clip's slot holds there (its length is that
    // index), a looping one's wrap frame shows the last stored frame.
    const std::uint32_t count = clip.animation.frames & 0x3FFF;
    // The zero case is split off because count - 1 would wrap round in unsigned arithmetic. With
    // 30 stored frames the last is 29, so a position of 31.5 samples frame 29.
    const float last = count == 0 ? 0.0f : static_cast<float>(count - 1);
    // Raised to 0, then lowered to the last frame; NaN samples frame 0.
    const float raised = frame > 0 ? frame : 0.0f;
    return static_cast<double>(raised < last ? raised : last);
}

void PropAnimations::update(float dt) {
    clock += propAnimationTicks(dt);
    for (Entry& entry : entries) {
        entry.motion.reset();
        if (!hasStarted(entry)) continue;
        const AnimationSlot& slot = entry.slots.slots[0];
        const std::optional<RootSample> sample = rootSample(clips.at(slot.clipId).animation, frameTime(entry));
        if (!sample) continue;
        // Two samples are compared just within one start of a clip. Across a restart or a change
        // of clip the roots are unrelated, and their difference would make the prop jump.
        if (entry.previous && slot.serial == entry.previousStart) {
            const RootSample delta = rootDelta(*entry.previous, *sample);
            entry.current = applyRootDelta(entry.current, delta);
            entry.placed = true;
            // A zero step still marks the prop as placed but reports no motion. A NaN component is
            // not equal to 0, so it does count as motion.
            if (!(delta.x == 0) || !(delta.y == 0) || !(delta.z == 0) || !(delta.yaw == 0)) entry.motion = delta;
        }
        entry.previous = sample;
        entry.previousStart = slot.serial;
    }
}

bool PropAnimations::place(const std::string& name, const std::array<float, 16>& matrix) {
    Entry* entry = find(name);
    if (!entry) return false;
    // The previous root sample is kept, so a clip that is playing carries on from the new matrix
    // with its next step.
    entry->current = matrix;
    entry->placed = true;
    return true;
}

std::size_t PropAnimations::started() const {
    std::size_t n = 0;
    for (const Entry& entry : entries) n += hasStarted(entry) ? 1 : 0;
    return n;
}

PropAnimations::Entry* PropAnimations::find(const std::string& name) {
    for (Entry& entry : entries) {
        // If two props have the same name, the first one answers.
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

const PropAnimations::Entry* PropAnimations::find(const std::string& name) const {
    for (const Entry& entry : entries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

std::vector<PropPose> PropAnimations::poses() const {
    std::vector<PropPose> out;
    for (const Entry& entry : entries) {
        if (!hasStarted(entry)) continue;
        const Clip& clip = clips.at(entry.slots.slots[0].clipId);
        out.push_back({entry.sceneKey, assets::skinMatrices(entry.skeleton, clip.animation, frameTime(entry)), entry.name,
                       entry.placed, entry.current, entry.motion});
    }
    return out;
}

}  // namespace vorel::runtime
