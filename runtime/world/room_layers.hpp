#pragma once

// Which entity groups take part in the world on which room layer slot, and the list of
// entities that are currently updated.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorel::runtime {

inline constexpr std::size_t kRoomLayerGroups = 7;
inline constexpr std::size_t kRoomLayerSlots = 17;
// Entry of group g and slot s at g * 17 + s. Bit value 2 (active) admits the group's entities
// on that slot to the update list; bit value 1 is a second flag kept beside it.
using RoomLayers = std::array<std::uint16_t, kRoomLayerGroups * kRoomLayerSlots>;

inline constexpr std::uint16_t kRoomLayerLow = 1;
inline constexpr std::uint16_t kRoomLayerActive = 2;

// Messages of entities entering and leaving the update list.
inline constexpr std::uint32_t kUpdateListEntered = 0x80000004u;
inline constexpr std::uint32_t kUpdateListLeft = 0x80000003u;

struct UpdateListEntity {
    bool disabled = false;
    bool excluded = false;
    std::uint8_t group = 0;  // 0 to 6
    std::uint8_t tag = 0;    // kept with the list entry
    bool addable = false;    // the entity may be put on the list
    bool announceRemoval = false;
};

struct UpdateListMessage {
    std::uint64_t id = 0;
    std::uint32_t message = 0;
};

// The table at level start.
const RoomLayers& startupRoomLayers();

// Writes (active * 2 + low) into the two low bits of the group's entries from `slot` to 16,
// keeping the other bits. A slot above 16, or a group outside the table, changes nothing.
void setRoomLayers(RoomLayers& table, std::uint8_t group, std::uint8_t slot, bool low, bool active);

// A copy with every slot of group 6 cleared.
RoomLayers cutsceneRoomLayers(const RoomLayers& table);

// False without a slot; a slot above 16 reads slot 16. Throws std::out_of_range when the
// entity's group lies outside the table.
bool entityBelongsOnUpdateList(const UpdateListEntity& entity, std::optional<std::uint8_t> slot,
                               const RoomLayers& table);

class EntityUpdateList {
public:
    struct Entry {
        std::uint64_t id = 0;
        std::uint8_t tag = 0;
    };

    bool listed(std::uint64_t id) const;
    // Appends the id when the entity is addable and reports its entry; a listed id only
    // takes the entity's tag.
    std::optional<UpdateListMessage> add(std::uint64_t id, const UpdateListEntity& entity);
    // Drops the id (the last entry takes its place); reports the exit when the entity
    // announces its removal.
    std::optional<UpdateListMessage> remove(std::uint64_t id, const UpdateListEntity& entity);
    // add when the entity belongs on the list, else remove; throws as
    // entityBelongsOnUpdateList does, before anything changes.
    std::optional<UpdateListMessage> place(std::uint64_t id, const UpdateListEntity& entity,
                                           std::optional<std::uint8_t> slot, const RoomLayers& table);

    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry>::iterator find(std::uint64_t id);

    std::vector<Entry> entries_;
};

}  // namespace vorel::runtime
