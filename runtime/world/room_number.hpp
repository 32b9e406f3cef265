#pragma once

#include <string>

namespace vorel::runtime {

// The number of a room name: "room" followed by decimal digits, letter case ignored ("room7"
// and "Room07" are 7). Any other name, and a number too large for a signed 32-bit integer,
// gives -1; a name that is not a room name belongs to every room.
int roomNumber(const std::string& name);

}  // namespace vorel::runtime
