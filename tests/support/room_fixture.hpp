#pragma once
// The rooms of a world level as the room streaming reads them: a room model whose meshes after
// the first span the room's box, and the room-link record naming a room's neighbours.
#include "assets/level.hpp"
#include "tests/support/bytes.hpp"

#include <array>
#include <string>
#include <vector>

namespace vorel::testsupport {

// "models/<level>/room<N>.bfnmdl": a first mesh far outside the box (it does not count), then
// one quad mesh whose corners lie on `min` and `max`.
Bytes roomModelFile(const std::array<float, 3>& min, const std::array<float, 3>& max);
// The link record of room "Room<room>" of the world-level entry `world`, its neighbours in order.
assets::RoomLinks roomLinks(const std::string& world, int room, const std::vector<int>& neighbours);

}  // namespace vorel::testsupport
