/*
 * Checks that roomNumber accepts "room" in any letter case followed by digits alone, and gives -1
 * for the other names tried.
 */
#include "runtime/world/room_number.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using vorel::runtime::roomNumber;

TEST(RoomNumber, NamesAndNumbers) {
    // Range depends on the value, not the length: many leading zeros still give 42, while
    // 2147483648, one past the limit, gives -1.
    const struct {
        std::string name;
        int expected;
    } cases[] = {
        {"ROOM12", 12},
        {"room7", 7},
        {"Room07", 7},
        {"room0", 0},
        {"room200", 200},
        {"room", -1},
        {"room7a", -1},
        {"room-7", -1},
        {"room 7", -1},
        {"rooms7", -1},
        {"xroom7", -1},
        {"", -1},
        {"room2147483647", 2147483647},
        // Digits beyond the signed 32-bit range name no room instead of wrapping.
        {"room2147483648", -1},
        {"room99999999999999999999", -1},
        {"room000000000000000000000042", 42},
    };
    for (const auto& c : cases) EXPECT_EQ(roomNumber(c.name), c.expected) << c.name;
}

}  // namespace
