/*
 * Decides which entities are on the update list from a table of layer flags by group and slot.
 * place looks up the entity's flags and either adds or removes it, returning a message only when
 * the list changed and the entity's settings call for one. The table is passed in on each call, so
 * after changing it place must be called again for the list to follow.
 */
#include "runtime/world/room_layers.hpp"

#include <algorithm>

namespace vorel::runtime {

namespace {

// The table is one flat run of groups: slot s of group g lies at g * kRoomLayerSlots + s, so slot
// 16 of group 1 is element 33 and holds 2.
RoomLayers makeStartupRoomLayers() {
    // Per group: slots 0 to 15, then slot 16.
    constexpr std::uint16_t pattern[kRoomLayerGroups][2] = {{3, 0}, {3, 2}, {2, 0}, {0, 0}, {1, 0}, {3, 3}, {3, 0}};
    RoomLayers table{};
    for (std::size_t g = 0; g < kRoomLayerGroups; ++g) {
        for (std::size_t s = 0; s + 1 < kRoomLayerSlots; ++s) table[g * kRoomLayerSlots + s] = pattern[g][0];
        table[g * kRoomLayerSlots + kRoomLayerSlots - 1] = pattern[g][1];
    }
    return table;
}

}  // namespace

// Built once on the first call and shared as const; a caller that wants to change layers works on
// a copy.
const RoomLayers& startupRoomLayers() {
    static const RoomLayers table = makeStartupRoomLayers();
    return table;
}

void setRoomLayers(RoomLayers& table, std::uint8_t group, std::uint8_t slot, bool low, bool active) {
    // The group is checked too: a group past the table would write beyond it.
    if (slot >= kRoomLayerSlots || group >= kRoomLayerGroups) return;
    const auto bits = static_cast<std::uint16_t>((active ? kRoomLayerActive : 0) | (low ? kRoomLayerLow : 0));
    // The setting runs from the given slot to the last one: slot 5 changes slots 5 to 16. Only the
    // two low bits are replaced, and the higher bits of each entry survive.
    for (std::size_t s = slot; s < kRoomLayerSlots; ++s) {
        std::uint16_t& entry = table[group * kRoomLayerSlots + s];
        entry = static_cast<std::uint16_t>((entry & ~3u) | bits);
    }
}

RoomLayers cutsceneRoomLayers(const RoomLayers& table) {
    RoomLayers copy = table;
    // Zeroing group 6 clears its active flag in every slot, so its entities fail
    // entityBelongsOnUpdateList under the copy; the caller's table stays as it was.
    for (std::size_t s = 0; s < kRoomLayerSlots; ++s) copy[6 * kRoomLayerSlots + s] = 0;
    return copy;
}

bool entityBelongsOnUpdateList(const UpdateListEntity& entity, std::optional<std::uint8_t> slot,
                               const RoomLayers& table) {
    if (!slot) return false;
    // A slot past the end reads the group's last slot instead of running into the next group. The
    // group is not clamped; at() throws if the index leaves the table.
    const std::size_t index = entity.group * kRoomLayerSlots + std::min<std::size_t>(*slot, kRoomLayerSlots - 1);
    const std::uint16_t entry = table.at(index);
    return (entry & kRoomLayerActive) != 0 && !entity.disabled && !entity.excluded;
}

std::vector<EntityUpdateList::Entry>::iterator EntityUpdateList::find(std::uint64_t id) {
    return std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
}

bool EntityUpdateList::listed(std::uint64_t id) const {
    return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
}

std::optional<UpdateListMessage> EntityUpdateList::add(std::uint64_t id, const UpdateListEntity& entity) {
    const auto at = find(id);
    // An entity already listed only has its tag refreshed, even if it is no longer addable, and no
    // second message is sent.
    if (at != entries_.end()) {
        at->tag = entity.tag;
        return std::nullopt;
    }
    if (!entity.addable) return std::nullopt;
    entries_.push_back({id, entity.tag});
    return UpdateListMessage{id, kUpdateListEntered};
}

std::optional<UpdateListMessage> EntityUpdateList::remove(std::uint64_t id, const UpdateListEntity& entity) {
    const auto at = find(id);
    if (at == entries_.end()) return std::nullopt;
    *at = entries_.back();
    // The last entry has taken the removed one's place, which avoids shifting the rest but changes
    // the list's order.
    entries_.pop_back();
    // The entry is gone either way; this flag only decides whether a message reports it.
    if (!entity.announceRemoval) return std::nullopt;
    return UpdateListMessage{id, kUpdateListLeft};
}

std::optional<UpdateListMessage> EntityUpdateList::place(std::uint64_t id, const UpdateListEntity& entity,
                                                         std::optional<std::uint8_t> slot, const RoomLayers& table) {
    // Repeating the call with the same inputs sends no further message, since add and remove both
    // return nothing when the list already agrees.
    if (entityBelongsOnUpdateList(entity, slot, table)) return add(id, entity);
    return remove(id, entity);
}

}  // namespace vorel::runtime
