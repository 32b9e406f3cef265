#pragma once

#include "qol/settings.hpp"
#include "runtime/world/room_streaming.hpp"

#include <array>
#include <map>
#include <set>
#include <vector>

namespace qol {

struct RoomBounds {
    int room = 0;
    std::array<float, 3> min{};
    std::array<float, 3> max{};
};

struct RoomCamera {
    std::array<float, 3> position{};
    std::array<float, 3> forward{};  // need not be unit length
    float fov = 0;                   // vertical, radians
    float far = 0;                   // the view distance before scaling
};

// A longer view distance or the widened view asks for rooms the handheld would not load.
bool roomRequestsActive(const Settings& settings);
float nearestDistance(const RoomBounds& room, const std::array<float, 3>& point);
// Whether the camera's view pyramid with that width-to-height aspect overlaps the box.
bool frustumReaches(const RoomBounds& room, const RoomCamera& camera, float aspect);
// The rooms within the scaled view distance and, with the widened view, those only the wider
// view pyramid reaches.
std::set<int> viewRooms(const std::vector<RoomBounds>& rooms, const RoomCamera& camera, const Settings& settings);
std::set<int> withViewRooms(std::set<int> requested, const std::vector<RoomBounds>& rooms, const RoomCamera& camera);
// The level session's form: returns the requested set untouched, without looking at a box,
// while no PC feature asks for rooms.
std::set<int> withViewRooms(std::set<int> requested, const std::map<int, vorel::runtime::RoomBox>& rooms,
                            const std::array<float, 3>& position, const std::array<float, 3>& forward, float fov,
                            float far);
// Scales both distance triples by the active settings' effective view-distance factor.
void scaleViewDistances(std::array<float, 3>& first, std::array<float, 3>& second);

}  // namespace qol
