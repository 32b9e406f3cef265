/*
 * Blends the level's camera sources into one smoothed output pose per update. Director requests
 * and changes of the record set push entries onto a stack held newest first, and the follow camera
 * runs while an entry of its kind is in the stack. `update` then hands out weights from the newest
 * entry down, re-evaluates the unfrozen poses, blends them and eases the output toward the blend
 * by the two ramps. `reset` starts over with a single entry; `setDirector` must come before
 * `update` for its requests to count in that update.
 */
#include "runtime/player/camera_rig.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

// Rate 1 also ends a ramp already under way, which is how `setRamps` overrides an ease begun by
// `followTakesOver`.
void FilterRamp::set(float newTarget, float newRate) {
    target = newTarget;
    rate = newRate;
    if (newRate == 1) {
        value = newTarget;
        active = false;
    } else {
        active = true;
    }
}

void FilterRamp::step() {
    if (!active) return;
    // Closes the fraction `rate` of the remaining distance per call, whatever the frame time: from
    // 0.3 toward 1 at rate 0.1 the value goes to 0.37, then 0.433.
    value += (target - value) * rate;
    // Also stops a ramp that went NaN, which would otherwise never settle.
    if (!(std::fabs(target - value) > 0.0001f)) {
        value = target;
        active = false;
    }
}

// Up to 50 a larger byte smooths more: 1 gives 0.9604, the default eye filter 32 gives 0.36² =
// 0.1296, and 50 gives 0, which stops the output. Zero is a case of its own and smooths more than
// 1 does.
float poseFilterFactor(std::uint8_t filter) {
    if (filter == 0) return 0.3f;
    const float k = 1 - 0.02f * static_cast<float>(filter);
    return k * k;
}

CameraRig::CameraRig(const assets::Level& level, const std::string& cameraText)
    : follow(FollowCameraPreset{}, 2), records(level, cameraText) {
    selector.records = &records;
}

CameraRig::Entry CameraRig::newEntry(std::int32_t kind, float rate) const {
    Entry entry;
    entry.kind = kind;
    entry.rate = rate;
    entry.weight = 1;
    // The entry keeps its own copy, so an older records entry fades out with the records it had
    // while the selector moves on.
    if (kind == kRecordsEntry) entry.set = selector.pushed;
    return entry;
}

void CameraRig::setRamps(float eye, float look) {
    eyeRamp.set(eye, 1);
    lookRamp.set(look, 1);
}

void CameraRig::reset(const Vec3& position, float yaw, float heading) {
    follow.reset(position, yaw, heading);
    selector.change = 0;
    selector.changed = false;
    selector.current = {};
    selector.pushed = {};
    selector.update(position);
    entries.clear();

    Entry entry = newEntry(selector.change == 2 ? kRecordsEntry : kFollowEntry, 0);
    entry.progress = 1;
    if (entry.kind == kRecordsEntry) {
        setRamps(poseFilterFactor(recordEyeFilter(records, entry.set)),
                 poseFilterFactor(recordLookFilter(records, entry.set)));
    } else {
        setRamps(1, 1);
    }
    entry.pose = entryPose(entry, position);
    pose = entry.pose;
    heldPose = entry.pose;
    push(std::move(entry), false);
}

void CameraRig::setDirector(const RecordPose& director, std::vector<DirectorRequest> requests) {
    directorPose = director;
    // Requests pile up until `update` takes them, while the pose is replaced by the latest one.
    directorRequests.insert(directorRequests.end(), requests.begin(), requests.end());
}

float CameraRig::verticalFieldOfView() const { return FollowCamera::verticalFieldOfView(pose.fieldOfView); }

void CameraRig::push(Entry entry, bool clear) {
    if (clear) entries.clear();
    // Merging before inserting keeps the limit: at four entries the oldest two become one, and the
    // new entry makes four again.
    if (entries.size() >= kMaxEntries) mergeOldestTwo();
    entries.insert(entries.begin(), std::move(entry));
}

void CameraRig::mergeOldestTwo() {
    if (entries.size() < 2) return;
    Entry& second = entries[entries.size() - 2];
    const Entry& oldest = entries.back();
    // Must run before the weights are added: weights 0.3 and 0.1 mix the poses 0.75 to 0.25, and
    // their sum 0.4 keeps the pair's share. The result belongs to no single source, hence frozen.
    second.pose = weightedPose({second, oldest});
    second.frozen = true;
    second.weight += oldest.weight;
    entries.pop_back();
}

RecordPose CameraRig::entryPose(const Entry& entry, const Vec3& subject) const {
    switch (entry.kind) {
    case kRecordsEntry:
        return blocksCamera(records, entry.set) ? heldPose : evaluateRecordPose(records, entry.set, subject);
    case kFollowEntry: {
        RecordPose p;
        p.target = follow.outTarget;
        p.eye = follow.outEye;
        p.fieldOfView = 40;
        p.depthOffset = 0;
        return p;
    }
    default: return directorPose;
    }
}

RecordPose CameraRig::weightedPose(const std::vector<Entry>& list) const {
    if (list.empty()) return pose;
    float total = 0;
    for (const Entry& e : list) total += e.weight;
    // Entries that all weigh nothing count alike rather than dividing by zero.
    const bool even = !(total > 0);
    if (even) total = static_cast<float>(list.size());
    RecordPose out;
    for (const Entry& e : list) {
        const float w = (even ? 1 : e.weight) / total;
        for (int a = 0; a < 3; ++a) {
            out.target[a] += w * e.pose.target[a];
            out.eye[a] += w * e.pose.eye[a];
        }
        out.fieldOfView += w * e.pose.fieldOfView;
        out.depthOffset += w * e.pose.depthOffset;
    }
    return out;
}

void CameraRig::followTakesOver(const FollowCameraInput& in, bool keep, float rate, bool clear) {
    if (follow.takeOver(in.position, in.heading, pose.eye, keep)) {
        eyeRamp.set(1, 0.1f);
        lookRamp.set(1, 0.1f);
    } else {
        setRamps(1, 1);
    }
    push(newEntry(kFollowEntry, rate), clear);
    follow.update(in);
}

void CameraRig::handleDirectorRequest(const DirectorRequest& request, const FollowCameraInput& in) {
    // A cut, or a time that is zero, negative or NaN, replaces the whole stack; otherwise 2
    // seconds give a rate of 0.5 per second.
    const bool instant = request.cut || !(request.seconds > 0);
    const float rate = instant ? 0 : 1 / request.seconds;
    if (request.kind == kDirectorBegin) {
        follow.clearStoredHeading();
        Entry entry = newEntry(kDirectorEntry, rate);
        push(std::move(entry), instant);
        return;
    }
    // The shot has ended. Record changes during it pushed nothing, so the selector's present state
    // decides whether records or the follow camera come next.
    if (selector.change == 2) {
        push(newEntry(kRecordsEntry, rate), instant);
        return;
    }
    const bool keep = !entries.empty() && entries.front().kind == kRecordsEntry;
    followTakesOver(in, keep, rate, instant);
}

void CameraRig::update(const FollowCameraInput& in) {
    if (pose.fieldOfView > 0) FollowCamera::projectionScales(pose.fieldOfView, follow.projectionX, follow.projectionY);
    selector.update(in.position);

    // End requests wait one update, so a shot begun and ended in the same update still begins.
    std::vector<DirectorRequest> handled;
    // Ends held over from the last update go first, so a shot begun in this update lands on top of
    // them.
    handled.swap(deferredRequests);
    for (const DirectorRequest& request : directorRequests) {
        if (request.kind == kDirectorEnd) {
            deferredRequests.push_back(request);
        } else {
            handled.push_back(request);
        }
    }
    directorRequests.clear();
    for (const DirectorRequest& request : handled) handleDirectorRequest(request, in);

    const bool directorNewest = !entries.empty() && entries.front().kind == kDirectorEntry;
    if (selector.changed) {
        if (!directorNewest) {
            if (selector.change == 2) {
                const float fade = recordFadeSeconds(records, selector.pushed);
                const bool instant = !(fade > 0);
                push(newEntry(kRecordsEntry, instant ? 0 : 1 / fade), instant);
                setRamps(poseFilterFactor(recordEyeFilter(records, selector.pushed)),
                         poseFilterFactor(recordLookFilter(records, selector.pushed)));
            } else if (selector.change == 1 && !entries.empty() && entries.front().kind == kRecordsEntry) {
                followTakesOver(in, true, 2, false);
            }
        }
    } else if (selector.change == 2 && !entries.empty() && entries.front().kind == kRecordsEntry) {
        entries.front().set = selector.pushed;
    }

    // The follow camera must keep moving while it fades out, but with records on top the player's
    // turn input no longer steers it.
    const bool following = std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.kind == kFollowEntry; });
    if (following) {
        FollowCameraInput own = in;
        if (!entries.empty() && entries.front().kind == kRecordsEntry) {
            own.stickTurn = 0;
            own.shoulderTurn = 0;
        }
        follow.update(own);
    }

    eyeRamp.step();
    lookRamp.step();

    // Each entry takes its share of what the newer ones left, and the oldest gets the rest. Curve
    // values 0.25 and 0.5 over a third entry give weights 0.25, 0.375 and 0.375.
    float remaining = 1;
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        Entry& e = entries[i];
        e.progress = e.rate == 0 ? 1 : std::min(1.0f, e.progress + e.rate * in.dt);
        e.weight = fadeCurve(e.progress) * remaining;
        remaining -= e.weight;
    }
    if (!entries.empty()) {
        entries.back().weight = remaining;
        if (entries.size() > 1 && remaining == 0) entries.pop_back();
    }

    for (Entry& e : entries) {
        if (!e.frozen) e.pose = entryPose(e, in.position);
    }

    // Only eye, target and depth offset are eased; the field of view follows the blend at once.
    const RecordPose blended = weightedPose(entries);
    for (int a = 0; a < 3; ++a) {
        pose.eye[a] += (blended.eye[a] - pose.eye[a]) * eyeRamp.value;
        pose.target[a] += (blended.target[a] - pose.target[a]) * lookRamp.value;
    }
    pose.fieldOfView = blended.fieldOfView;
    pose.depthOffset += (blended.depthOffset - pose.depthOffset) * eyeRamp.value;
    heldPose = pose;
}

CameraManagerModes::Change CameraManagerModes::update() {
    // Returning early leaves `previous` alone, so it holds the mode before the last real switch.
    if (requested == current) return {current, current, false};
    previous = current;
    current = requested;
    changed = true;
    return {previous, current, true};
}

std::optional<CameraMode> bulletTimeRequestedMode(std::uint8_t call) {
    if (call == 1) return CameraMode::gameplay;
    if (call == 2) return CameraMode::rotFixedPreset;
    return std::nullopt;
}

const char* cameraModeName(CameraMode mode) {
    return mode == CameraMode::rotFixedPreset ? "rot fixed preset" : "gameplay";
}

}  // namespace vorel::runtime
