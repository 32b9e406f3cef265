/*
 * Turns the script's animation and attachment commands into per-object state and driver calls.
 * ScriptRunner::animationNative() reads each argument as text and as a number, then
 * AnimationNativeState::apply() updates its maps and forwards plays and stops to the driver, if
 * there is one. The returned bool says whether the command is done; only the two wait commands can
 * give false. The two play functions apply a resolved clip to an object's AnimationSlots. Start
 * offsets come from loadAnimationOffsets(), which has to run before a PlayAnimation can use them.
 */
#include "runtime/script/animation_natives.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/script/script_runner.hpp"

#include <cmath>

namespace vorel::runtime {

namespace {

using assets::lowerAscii;

// A fresh request that keeps only the play count of the one it replaces.
AnimationRequest& freshRequest(std::map<std::string, AnimationRequest>& current, const std::string& object) {
    // Creates a default entry for an object with no request, so its first play counts as 1.
    AnimationRequest& entry = current[object];
    const std::uint32_t plays = entry.plays;
    entry = AnimationRequest{};
    // Stays at the maximum instead of wrapping to 0.
    entry.plays = plays == UINT32_MAX ? plays : plays + 1;
    return entry;
}

// The integer part of a mode argument, kept to its low byte.
std::uint32_t modeByte(float value) { return static_cast<std::uint32_t>(saturatedInt32(value)) & 0xFFu; }

}  // namespace

bool AnimationNativeState::apply(AnimationNativeKind kind, const std::vector<std::string>& a,
                                 const std::vector<float>& numbers, AnimationDriver* driver) {
    // A call with too few arguments counts as done and changes nothing. This check also guards the
    // indexing below, which relies on numbers being as long as the argument list.
    if (a.size() < animationNativeArguments(kind)) return true;
    const std::string object = lowerAscii(a[0]);
    const auto newAttachment = [&](std::int32_t attachKind) -> Attachment& {
        Attachment& entry = attachments[lowerAscii(a[1])];
        // Attachments are keyed by the second argument, the attached object; the first is its
        // parent. Resetting the entry drops the bone and rotation of an earlier attachment.
        entry = Attachment{};
        entry.kind = attachKind;
        entry.parent = object;
        // One counter serves all these attachments, so attaching again, even to the same parent,
        // gives a new serial.
        entry.serial = ++attachmentSerial;
        return entry;
    };
    switch (kind) {
    case AnimationNativeKind::PlayCharAnim: {
        AnimationRequest& entry = freshRequest(current, object);
        entry.clip = a[1];
        entry.folder = lowerAscii(a[2]);
        entry.character = true;
        entry.loop = numbers[3] > 0;
        entry.mode = entry.loop ? 1 : 0;
        if (driver) driver->play({object, entry});
        return true;
    }
    case AnimationNativeKind::PlayAnimation: {
        const auto clips = loaded.find(object);
        // Only a clip registered by LoadAnimation can play. Otherwise the object's current request
        // stays as it was and the driver hears nothing.
        if (clips == loaded.end()) return true;
        const auto clip = clips->second.find(lowerAscii(a[1]));
        if (clip == clips->second.end()) return true;
        AnimationRequest& entry = freshRequest(current, object);
        entry.clip = a[1];
        entry.folder = clip->second;
        entry.speed = numbers[2];
        entry.mode = modeByte(numbers[3]);
        // Looping follows the reduced mode, so an argument of 256 becomes 0 and doesn't loop.
        entry.loop = entry.mode != 0;
        entry.transitionSeconds = numbers[4];
        const auto offset = animationOffsets.find(object);
        entry.offset = offset == animationOffsets.end() ? 0 : offset->second;
        if (driver) driver->play({object, entry});
        return true;
    }
    case AnimationNativeKind::LoadAnimation:
        loaded[object].try_emplace(lowerAscii(a[1]), lowerAscii(a[2]));  // a second load keeps the first folder
        return true;
    case AnimationNativeKind::UnloadAnimation: {
        const auto clips = loaded.find(object);
        // Erasing the clip lets a later load give it another folder. A request already playing is
        // not touched.
        if (clips != loaded.end()) clips->second.erase(lowerAscii(a[1]));
        return true;
    }
    case AnimationNativeKind::StopCharAnim:
    case AnimationNativeKind::StopAnim: {
        // Erasing the request also drops its play count, so the next play starts again at 1.
        current.erase(object);
        std::uint32_t& stops = stopRequestCounts[object];
        // Counted even when the object had no request or there is no driver.
        if (stops < UINT32_MAX) ++stops;
        if (driver) driver->stop(object);
        return true;
    }
    case AnimationNativeKind::WaitForCurrentAnim:
    case AnimationNativeKind::WaitForCurrentCharAnim: {
        if (waitCalls < UINT32_MAX) ++waitCalls;
        // Without a driver no clip could ever near its end, so waiting would hold the thread
        // forever.
        if (!driver) return true;
        // An object no driver knows does not hold the thread.
        return driver->currentNearEnd(object).value_or(true);
    }
    case AnimationNativeKind::AttachObject: newAttachment(0); return true;
    case AnimationNativeKind::AttachToBone: {
        Attachment& entry = newAttachment(1);
        entry.bone = lowerAscii(a[2]);
        entry.extraName = lowerAscii(a[3]);
        return true;
    }
    case AnimationNativeKind::AttachToBoneRot: {
        Attachment& entry = newAttachment(2);
        entry.bone = lowerAscii(a[2]);
        entry.extraName = lowerAscii(a[3]);
        entry.rotation = {numbers[3], numbers[4], numbers[5]};
        return true;
    }
    case AnimationNativeKind::AttachToWorldRoot:
    case AnimationNativeKind::AttachToRoom: {
        // Here the first argument is the attached object itself, so it is the key. The entry gets
        // no parent and takes no new serial.
        Attachment& entry = attachments[object];
        entry = Attachment{};
        entry.kind = kind == AnimationNativeKind::AttachToWorldRoot ? 3 : 4;
        return true;
    }
    }
    return true;
}

const AnimationRequest* AnimationNativeState::request(const std::string& object) const {
    const auto found = current.find(object);
    // The pointer stays good until a stop erases the entry; a later play overwrites what it points
    // to.
    return found == current.end() ? nullptr : &found->second;
}

bool AnimationNativeState::isLoaded(const std::string& object, const std::string& clip) const {
    const auto clips = loaded.find(object);
    // Names are compared as given, so both must already be lower-cased.
    return clips != loaded.end() && clips->second.count(clip) != 0;
}

const Attachment* AnimationNativeState::attachment(const std::string& name) const {
    const auto found = attachments.find(name);
    return found == attachments.end() ? nullptr : &found->second;
}

std::uint32_t AnimationNativeState::stopRequests(const std::string& object) const {
    const auto found = stopRequestCounts.find(object);
    return found == stopRequestCounts.end() ? 0 : found->second;
}

void playCharacterAnimation(AnimationSlots& slots, bool& scriptOwned, const AnimationClipInfo& clip, bool reuse,
                            bool loop, std::int64_t now) {
    // If this function already owns the same clip in slot 0, it only sets the mode and goes back
    // to offset 0, without a new start.
    if (slots.count != 0 && reuse && slots.slots[0].clipId == clip.id && scriptOwned) {
        slots.setMode(loop ? 1 : 0);
        slots.setOffset(0, now);
        return;
    }
    scriptOwned = false;
    slots.start(clip, loop ? 1 : 0, 0, kWholeClip, 1.0f, 0.1f, now);
    // Only a start without reuse claims ownership. After a start with reuse the flag stays false,
    // so the next call starts the clip again even if it is the same one.
    if (!reuse) scriptOwned = true;
}

void playObjectAnimation(AnimationSlots& slots, const AnimationClipInfo& clip, const AnimationRequest& request,
                         std::int64_t now) {
    slots.start(clip, request.mode, 0, kWholeClip, request.speed, request.transitionSeconds, now);
    // Applied after start() so that it acts on the new clip; 0 means no offset was given.
    if (request.offset != 0) slots.setOffset(static_cast<float>(request.offset), now);
}

// ---- The runner's entries.

bool ScriptRunner::animationNative(const assets::ScriptCall& call) {
    const auto kind = animationNativeKind(lowerAscii(call.command));
    // An unknown command counts as done, so the script moves on.
    if (!kind) return true;
    std::vector<std::string> arguments;
    std::vector<float> numbers;
    arguments.reserve(call.args.size());
    numbers.reserve(call.args.size());
    for (const std::string& arg : call.args) {
        arguments.push_back(unquoted(arg));
        // Both lists get an entry for each argument, so one index means the same argument in
        // either.
        numbers.push_back(read(arg));
    }
    const bool done = animation.apply(*kind, arguments, numbers, animationDriver);
    // Runs after apply() has recorded the attachment, and for every kind, including a wait that
    // isn't done.
    platformAttachment(*kind, arguments);
    return done;
}

void ScriptRunner::loadAnimationOffsets(const assets::ClassLookup& lookup) {
    std::map<std::string, std::uint32_t> offsets;
    const std::uint32_t hash = assets::nameHash("AnimationOffset");
    for (const assets::LevelObject& object : level.objects) {
        // An empty lookup gives no class for any object, which leaves the offsets empty.
        const assets::Level* classLevel = lookup ? lookup(object.className) : nullptr;
        if (!classLevel) continue;
        if (const assets::LevelParam* param = assets::effectiveParam(object, *classLevel, hash)) {
            // The parameter's raw word is the start frame, with no conversion from float.
            offsets[lowerAscii(object.name)] = param->value;
        }
    }
    // Replaces the whole map, so offsets from an earlier call don't linger.
    animation.animationOffsets = std::move(offsets);
}

}  // namespace vorel::runtime
