/*
 * Works out what the carry set means for the objective arrows, and reads carry timing and the hand
 * offset from animation and model data. The arrow step is split in two: one function collects
 * requests without touching the script runner, and another hands them over. The timing and offset
 * functions keep no state and depend only on their arguments.
 */
#include "runtime/interactions/carry_arrows.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/player/vertical_motion.hpp"
#include "runtime/script/script_runner.hpp"

#include <cmath>

namespace vorel::runtime {

namespace {

// The event track that carrying and lever use both read.
constexpr std::uint32_t kCarryEventTrack = 0x98D31B7Eu;

constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The clip's length in updates of 1/30 s, rounded up with a tolerance that keeps exact
// multiples. A rate that reads 0 counts as 15 fps, as everywhere clips are timed.
std::uint32_t clipUpdates(const assets::Animation& clip) {
    // A length of 10 at 24 fps is 12.5 updates and rounds up to 13. A result such as 40.0005, off
    // only by floating-point error, stays 40 because of the 0.001 taken away first.
    const double updates = static_cast<double>(assets::animationLength(clip)) * 30.0 /
                           static_cast<double>(clipFramesPerSecond(clip));
    return static_cast<std::uint32_t>(std::ceil(updates - 0.001));
}

}  // namespace

CarryArrowUpdate carryArrows(const CarrySet& set, const assets::PlacedObjectState& state, const float* point,
                             bool findInReach) {
    CarryArrowUpdate update;
    // A negative index means nothing is carried; any other must lie inside set.objects, as it is
    // not checked here.
    const std::string* carriedName =
        set.carried >= 0 ? &set.objects[static_cast<std::size_t>(set.carried)].name : nullptr;
    for (const CarryObject& o : set.objects) {
        if (!o.useStartActive || state.isDisabled(o.name)) continue;
        // The object in the player's hands gets an explicit false so that its arrow request is
        // withdrawn. One that is neither carried nor outside freeplay gets no request at all.
        if (o.carried) update.requests.push_back({o.name, false});
        else if (!o.freeplay) update.requests.push_back({o.name, true});
    }
    for (const CarryTarget& t : set.targets) {
        if (state.isDisabled(t.name)) continue;
        // Each enabled target gets a request on every call, true only while the object it names is
        // carried, so putting that object down turns the target off again. An empty useObject
        // never matches.
        const bool active = carriedName && !t.useObject.empty() && t.useObject == *carriedName;
        update.requests.push_back({t.name, active});
    }
    if (findInReach) {
        // The pair's first member tells which list its index belongs to: true for targets, false
        // for objects.
        if (const auto r = set.useAt(state, point))
            update.hideOn = r->first ? set.targets[r->second].name : set.objects[r->second].name;
    }
    return update;
}

void applyCarryArrows(const CarryArrowUpdate& update, ScriptRunner& runner) {
    for (const CarryArrowRequest& r : update.requests) runner.setCarryGroupTarget(r.name, r.active);
    if (!update.hideOn.empty()) runner.objectives.requestArrowHide(update.hideOn);
}

int carryEventUpdate(const assets::Animation& animation, std::uint32_t trackHash) {
    const double duration = assets::animationDuration(animation);
    for (const auto& tracks : animation.subTracks) {
        for (const assets::AnimTrack& track : tracks) {
            if (track.id != trackHash) continue;
            // Starting from 0 lets the first key count as a step when its value is above 0.5. Key
            // times are fractions of the duration: duration 2 and time 0.25 give update 15.
            float previous = 0;
            for (const assets::CurveKey& key : track.keys) {
                if (key.value - previous > 0.5f) {
                    const double at = std::round(duration * static_cast<double>(key.time) * 30.0);
                    // Key times come from the file: keep the result in range of the count.
                    return std::isfinite(at) && at >= 0 && at <= 1e9 ? static_cast<int>(at) : -1;
                }
                previous = key.value;
            }
        }
    }
    return -1;
}

// A clip without the event leaves the matching default of CarryTiming in place. Dropping has no
// clip of its own and takes both its times from the put-down clip.
CarryTiming carryTiming(const assets::Animation& pickup, const assets::Animation& putdown) {
    CarryTiming timing;
    if (const int a = carryEventUpdate(pickup, kCarryEventTrack); a >= 0) timing.pickupAttach = static_cast<std::uint32_t>(a);
    timing.pickupEnd = clipUpdates(pickup);
    timing.putdownEnd = timing.dropEnd = clipUpdates(putdown);
    if (const int b = carryEventUpdate(putdown, kCarryEventTrack); b >= 0)
        timing.putdownRelease = timing.dropRelease = static_cast<std::uint32_t>(b);
    return timing;
}

std::array<float, 16> carryHandOffset(const assets::Model& model) {
    for (std::size_t i = 0; i < model.nodeNames.size(); ++i) {
        if (i >= model.nodeMatrices.size()) return kIdentity;
        if (assets::lowerAscii(model.nodeNames[i]) != "carryhandle") continue;
        const std::array<float, 16>& m = model.nodeMatrices[i];
        std::array<float, 16> inv = kIdentity;
        // Transposing the 3x3 part inverts it only if it is a pure rotation, without scale. The
        // translation is then turned by that inverse and negated: with no rotation, (1, 2, 3)
        // becomes (-1, -2, -3).
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) inv[4 * c + r] = m[4 * r + c];
        for (int r = 0; r < 3; ++r)
            inv[12 + r] = -(inv[r] * m[12] + inv[4 + r] * m[13] + inv[8 + r] * m[14]);
        return inv;
    }
    return kIdentity;
}

}  // namespace vorel::runtime
