#pragma once

// Items shown in the player's hand for part of a clip: the clip names the item's model and
// bone and carries a step track of its visibility; rises and falls become show and hide
// events, and the set keeps per item whether it is shown and at which bone.

#include "assets/anim.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::runtime {

inline constexpr std::uint32_t kHandItemTrack = 0xBA1E5B53u;

struct HandItemEvent {
    bool shown = false;
    std::string model;  // as the clip gives it
    std::string bone;
};

// The clip's hand item (model, bone), from the aspects of the first sub-animation that holds
// the hand-item track; nothing when that list lacks a model or a bone.
std::optional<std::pair<std::string, std::string>> handItem(const assets::Animation& animation);
// The hand-item track's value at a time: its last key at or before it, else 0.
float handItemTrackValue(const assets::Animation& animation, float time);
// Every byte lower-cased (ASCII), nothing else changed.
std::string handItemKey(const std::string& name);

struct HandItemTrack {
    float value = 0;

    // The event of a change since the last update; `suppress` (the clip changed in this update)
    // takes the new value over without an event.
    std::optional<HandItemEvent> update(const assets::Animation& animation, float time, bool suppress);
};

struct HandItemState {
    std::string key;   // handItemKey of the model name
    std::string bone;  // handItemKey of the bone of the last show
    bool shown = false;
};

struct HandItemSet {
    std::vector<HandItemState> items;  // in the order of their first event; never removed

    const HandItemState* find(const std::string& name) const;
    // The item's state and whether this call added it.
    std::pair<HandItemState*, bool> apply(const HandItemEvent& event);
};

}  // namespace vorel::runtime
