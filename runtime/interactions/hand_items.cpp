/*
 * Finds the item a clip puts in the hand, turns steps of its visibility track into show and hide
 * events, and keeps the resulting state per item. HandItemTrack::update compares the track value
 * at the current time with the one stored by the call before. An event it returns can go to
 * HandItemSet::apply, which updates or adds the entry under the lower-cased model name.
 */
#include "runtime/interactions/hand_items.hpp"

#include <cstddef>

namespace vorel::runtime {

namespace {

constexpr std::uint32_t kModelAspect = 0;
constexpr std::uint32_t kBoneAspect = 4;

const assets::AnimTrack* firstHandItemTrack(const assets::Animation& animation, std::size_t* sub) {
    for (std::size_t g = 0; g < animation.subTracks.size(); ++g) {
        for (const assets::AnimTrack& track : animation.subTracks[g]) {
            if (track.id != kHandItemTrack) continue;
            if (sub) *sub = g;
            return &track;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> handItem(const assets::Animation& animation) {
    std::size_t g = 0;
    if (!firstHandItemTrack(animation, &g) || g >= animation.subTargets.size()) return std::nullopt;
    std::optional<std::string> model, bone;
    // A repeated aspect overrides the earlier one, so the last model and the last bone in the list
    // win.
    for (const assets::AnimationTarget& aspect : animation.subTargets[g]) {
        if (aspect.fixup == kModelAspect) model = aspect.name;
        if (aspect.fixup == kBoneAspect) bone = aspect.name;
    }
    if (!model || !bone) return std::nullopt;
    return std::make_pair(*model, *bone);
}

float handItemTrackValue(const assets::Animation& animation, float time) {
    const assets::AnimTrack* track = firstHandItemTrack(animation, nullptr);
    if (!track) return 0;
    float value = 0;
    for (const assets::CurveKey& key : track->keys) {
        // Keeps the last match in list order, so the keys must be sorted by ascending time.
        if (key.time <= time) value = key.value;
    }
    return value;
}

std::string handItemKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

std::optional<HandItemEvent> HandItemTrack::update(const assets::Animation& animation, float time, bool suppress) {
    const auto item = handItem(animation);
    if (!item) {
        // Without an item the stored value drops to 0 with no event, so a later clip whose track
        // reads 1 counts as a rise.
        value = 0;
        return std::nullopt;
    }
    const float v = handItemTrackValue(animation, time);
    const float d = v - value;
    // Stored before the suppress test, so a suppressed change is not reported by the next update
    // either.
    value = v;
    if (d == 0 || suppress) return std::nullopt;
    return HandItemEvent{d > 0, item->first, item->second};
}

const HandItemState* HandItemSet::find(const std::string& name) const {
    const std::string key = handItemKey(name);
    for (const HandItemState& state : items) {
        if (state.key == key) return &state;
    }
    return nullptr;
}

std::pair<HandItemState*, bool> HandItemSet::apply(const HandItemEvent& event) {
    const std::string key = handItemKey(event.model);
    for (HandItemState& state : items) {
        if (state.key != key) continue;
        state.shown = event.shown;
        if (event.shown) state.bone = handItemKey(event.bone);
        return {&state, false};
    }
    items.push_back(HandItemState{key, event.shown ? handItemKey(event.bone) : std::string(), event.shown});
    // The pointer goes into the vector, so a later call that adds an item can invalidate it.
    return {&items.back(), true};
}

}  // namespace vorel::runtime
