/*
 * Checks a flat table of 7 groups by 17 slots and the entity list that it steers. In each value,
 * bit 2 marks the slot active for its group and bit 1 is a separate low flag. Whether an entity
 * belongs on the list depends on its own flags and on the active bit for its group and slot.
 * Placing an entity applies that answer by adding or removing it, and returns a message only when
 * there is something to announce.
 */
#include "runtime/world/room_layers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace vorel::runtime;

// Slots of one group lie next to each other, so group 5, slot 16 is index 5 * 17 + 16 = 101. The
// last valid index is 118.
std::uint16_t at(const RoomLayers& t, int group, int slot) { return t[static_cast<std::size_t>(group * 17 + slot)]; }

TEST(RoomLayers, StartupTable) {
    // Per group: the value of slots 0 to 15 and of slot 16.
    const int expected[7][2] = {{3, 0}, {3, 2}, {2, 0}, {0, 0}, {1, 0}, {3, 3}, {3, 0}};
    const RoomLayers& t = startupRoomLayers();
    for (int g = 0; g < 7; ++g) {
        for (int s = 0; s < 16; ++s) EXPECT_EQ(at(t, g, s), expected[g][0]) << g << " " << s;
        EXPECT_EQ(at(t, g, 16), expected[g][1]) << g;
    }
    EXPECT_EQ(at(t, 1, 16), 2);
    EXPECT_EQ(at(t, 5, 16), 3);
}

TEST(RoomLayers, SetWritesTheSlotAndEveryHigherOne) {
    const struct {
        std::uint8_t group, slot;
        bool low, active;
    } cases[] = {
        {2, 5, true, true},
        {0, 0, false, false},
        {5, 16, false, true},
        {3, 10, true, false},
    };
    for (const auto& c : cases) {
        RoomLayers t = startupRoomLayers();
        t[c.group * 17u + 16] |= 0x40;  // a bit outside the two it writes survives
        const RoomLayers before = t;
        setRoomLayers(t, c.group, c.slot, c.low, c.active);
        // For active and low both true this is 3. Group 2, slot 16 starts at 0, holds 0x40 after
        // the extra bit and must end as 0x43.
        const int bits = (c.active ? 2 : 0) | (c.low ? 1 : 0);
        for (int g = 0; g < 7; ++g) {
            for (int s = 0; s < 17; ++s) {
                const std::uint16_t old = at(before, g, s);
                const std::uint16_t want = (g == c.group && s >= c.slot) ? static_cast<std::uint16_t>((old & ~3) | bits) : old;
                EXPECT_EQ(at(t, g, s), want) << int(c.group) << " " << int(c.slot) << " at " << g << " " << s;
            }
        }
    }
    RoomLayers t = startupRoomLayers();
    setRoomLayers(t, 2, 5, true, true);
    // Group 2 starts with 2 in slots 0 to 15, so the slots below 5 show the old value and the rest
    // gain the low bit. Slot 16 goes from 0 to 3.
    for (int s = 0; s < 5; ++s) EXPECT_EQ(at(t, 2, s), 2);
    for (int s = 5; s < 17; ++s) EXPECT_EQ(at(t, 2, s), 3);
}

TEST(RoomLayers, OutOfTableWritesChangeNothing) {
    const struct {
        // Group and slot must each be checked by themselves. Group 2, slot 17 gives index 51,
        // which is inside the table but is really group 3, slot 0.
        std::uint8_t group, slot;
    } cases[] = {{2, 17}, {0, 255}, {7, 0}, {255, 3}};
    for (const auto& c : cases) {
        RoomLayers t = startupRoomLayers();
        setRoomLayers(t, c.group, c.slot, true, true);
        EXPECT_EQ(t, startupRoomLayers()) << int(c.group) << " " << int(c.slot);
    }
}

TEST(RoomLayers, CutsceneClearsTheLastGroupOnly) {
    RoomLayers t = startupRoomLayers();
    // 0x13 also has a bit above the lowest two. The cutscene copy must clear the whole value,
    // whereas setRoomLayers keeps such bits.
    t[6 * 17 + 3] = 0x13;
    const RoomLayers c = cutsceneRoomLayers(t);
    for (int s = 0; s < 17; ++s) EXPECT_EQ(at(c, 6, s), 0);
    for (std::size_t i = 0; i < 6 * 17; ++i) EXPECT_EQ(c[i], t[i]) << i;
    EXPECT_EQ(at(t, 6, 3), 0x13);  // the source stays as it was
}

TEST(RoomLayers, Belonging) {
    RoomLayers t = startupRoomLayers();
    // Either of the two leading flags rules an entity out, and so does a missing slot. Otherwise
    // only the active bit counts, so group 4 with value 1 fails. Slots above 16 are read as 16.
    const struct {
        UpdateListEntity entity;
        std::optional<std::uint8_t> slot;
        bool expected;
    } cases[] = {
        {{false, false, 0, 0, true, false}, 0, true},
        {{false, false, 0, 0, true, false}, 16, false},
        {{false, false, 0, 0, true, false}, std::nullopt, false},
        {{true, false, 0, 0, true, false}, 0, false},
        {{false, true, 0, 0, true, false}, 0, false},
        {{false, false, 4, 0, true, false}, 3, false},  // only the low bit
        {{false, false, 3, 0, true, false}, 3, false},
        {{false, false, 1, 0, true, false}, 40, true},  // reads slot 16: value 2
        {{false, false, 2, 0, true, false}, 40, false},  // reads slot 16: value 0
        {{false, false, 2, 0, true, false}, 15, true},
        {{false, false, 5, 0, true, false}, 255, true},
        {{false, false, 6, 0, true, false}, 16, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entityBelongsOnUpdateList(c.entity, c.slot, t), c.expected)
            << int(c.entity.group) << " " << (c.slot ? int(*c.slot) : -1);
    }
    // A disabled entity never belongs, whatever its slot.
    UpdateListEntity disabled{true, false, 5, 0, true, false};
    // Group 5 is active in all its slots, so only the disabled flag can cause these results.
    for (int s = 0; s < 256; ++s) EXPECT_FALSE(entityBelongsOnUpdateList(disabled, static_cast<std::uint8_t>(s), t));
    const UpdateListEntity outside{false, false, 7, 0, true, false};
    // Group 7 has no row in the table, so the lookup throws. Without a slot the answer is false
    // before any lookup, which is why the next call doesn't throw.
    EXPECT_THROW(entityBelongsOnUpdateList(outside, 0, t), std::out_of_range);
    EXPECT_FALSE(entityBelongsOnUpdateList(outside, std::nullopt, t));
}

std::vector<std::uint64_t> ids(const EntityUpdateList& list) {
    std::vector<std::uint64_t> out;
    for (const auto& e : list.entries()) out.push_back(e.id);
    return out;
}

TEST(EntityUpdateList, AddAndRemove) {
    EntityUpdateList list;
    UpdateListEntity e{false, false, 0, 7, true, true};
    const auto first = list.add(10, e);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 10u);
    // This is 0x80000004, the message for joining the list. Leaving it gives 0x80000003.
    EXPECT_EQ(first->message, 2147483652u);
    ASSERT_TRUE(list.add(20, e));
    ASSERT_TRUE(list.add(30, e));
    EXPECT_EQ(ids(list), (std::vector<std::uint64_t>{10, 20, 30}));

    // A listed id only takes the new tag.
    UpdateListEntity retagged = e;
    retagged.tag = 9;
    // The empty result means no second joining message, not that nothing changed: the tag is
    // updated in place and the order stays.
    EXPECT_FALSE(list.add(20, retagged));
    EXPECT_EQ(list.entries()[1].tag, 9);
    EXPECT_EQ(list.entries().size(), 3u);

    // Not addable: nothing happens.
    UpdateListEntity closed = e;
    closed.addable = false;
    EXPECT_FALSE(list.add(40, closed));
    EXPECT_FALSE(list.listed(40));

    // Removing the second of three leaves the first and the former third.
    const auto left = list.remove(20, e);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->id, 20u);
    EXPECT_EQ(left->message, 2147483651u);
    EXPECT_EQ(ids(list), (std::vector<std::uint64_t>{10, 30}));
    EXPECT_FALSE(list.listed(20));

    // Quiet removal, and removal of an id not listed.
    UpdateListEntity quiet = e;
    // The flag is read from the entity passed to remove, not from the one that id 10 was added
    // with. An empty result can therefore mean a quiet removal or an unlisted id; listed() tells
    // them apart.
    quiet.announceRemoval = false;
    EXPECT_FALSE(list.remove(10, quiet));
    EXPECT_FALSE(list.listed(10));
    EXPECT_FALSE(list.remove(99, e));
    EXPECT_EQ(ids(list), (std::vector<std::uint64_t>{30}));
}

TEST(EntityUpdateList, PlaceFollowsTheTable) {
    const RoomLayers t = startupRoomLayers();
    EntityUpdateList list;
    UpdateListEntity e{false, false, 0, 1, true, true};
    // Group 0 has value 3 in slot 2, so the active bit puts the entity on the list.
    ASSERT_TRUE(list.place(5, e, 2, t));
    EXPECT_TRUE(list.listed(5));
    EXPECT_FALSE(list.place(5, e, 2, t));  // already there
    const auto out = list.place(5, e, 16, t);  // group 0, slot 16 is inactive
    ASSERT_TRUE(out);
    EXPECT_EQ(out->message, kUpdateListLeft);
    EXPECT_FALSE(list.listed(5));
    ASSERT_TRUE(list.place(5, e, 2, t));
    EXPECT_TRUE(list.place(5, e, std::nullopt, t).has_value());  // an absent slot removes
    EXPECT_FALSE(list.listed(5));

    // Group 7 with slot 0 is index 119: throws before anything changes.
    ASSERT_TRUE(list.add(6, e));
    UpdateListEntity outside = e;
    // Id 6 was listed under group 0, so a place that removed first and looked up afterwards would
    // lose it here.
    outside.group = 7;
    EXPECT_THROW(list.place(6, outside, 0, t), std::out_of_range);
    EXPECT_TRUE(list.listed(6));
}

}  // namespace
