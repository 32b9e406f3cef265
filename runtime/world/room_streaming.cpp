/*
 * Turns a level's link records and room models into a room graph with boxes, then decides on each
 * update which rooms stay loaded. planRoomStreaming keeps no state: it maps the loaded set,
 * position and view to a keep set and requests, which RoomStreamer::apply carries over into loaded
 * and pending. update first counts pending loads down, then relocates the current room, then
 * plans, so a room that has just finished already takes part. objectRoomAfterMove searches the
 * same boxes and links for both the streamer's current room and the objects handled by
 * ObjectRoomMover.
 */
#include "runtime/world/room_streaming.hpp"

#include "assets/path_name_hash.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace vorel::runtime {

namespace {

using Vec3 = std::array<float, 3>;

// Both bounds are inclusive and limit the model files looked up as well as the room hashes
// recognised in link records.
constexpr std::int32_t kFirstRoom = 1;
constexpr std::int32_t kLastRoom = 200;
constexpr int kSettlePasses = 16;

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 boxCentre(const RoomBox& box) {
    return {(box.min[0] + box.max[0]) * 0.5f, (box.min[1] + box.max[1]) * 0.5f, (box.min[2] + box.max[2]) * 0.5f};
}

Vec3 boxHalf(const RoomBox& box) {
    return {(box.max[0] - box.min[0]) * 0.5f, (box.max[1] - box.min[1]) * 0.5f, (box.max[2] - box.min[2]) * 0.5f};
}

// How squarely the camera faces a room's centre from the position.
float viewDot(const StreamRoom& room, const Vec3& position, const Vec3& view) {
    Vec3 d{room.centre[0] - position[0], room.centre[1] - position[1], room.centre[2] - position[2]};
    const float length = std::sqrt(dot(d, d));
    // At the centre itself there is no direction to normalise, so +z stands in and no division by
    // a near-zero length takes place. The negated test also catches a NaN length.
    if (!(length > 1.1920929e-7f)) {
        d = {0.0f, 0.0f, 1.0f};
    } else {
        for (float& c : d) c /= length;
    }
    // With a unit view vector this is a cosine: 1 straight ahead, 0 to the side, -1 behind.
    return dot(d, view);
}

bool boxOfRoomContains(const RoomBoxes& boxes, std::int32_t room, const Vec3& point) {
    const auto it = boxes.find(room);
    return it != boxes.end() && roomContains(it->second, point);
}

}  // namespace

std::optional<RoomBox> roomBoxOf(const assets::Model& model) {
    if (model.meshes.size() < 2) return std::nullopt;
    bool any = false;
    RoomBox box;
    for (std::size_t m = 1; m < model.meshes.size(); ++m) {
        for (const assets::ModelPart& part : model.meshes[m].parts) {
            for (const assets::Vertex& v : part.vertices) {
                for (int a = 0; a < 3; ++a) {
                    // The first vertex sets both bounds whatever its value; otherwise the
                    // zero-initialised box would always include the origin.
                    if (!any || v.position[a] < box.min[a]) box.min[a] = v.position[a];
                    if (!any || v.position[a] > box.max[a]) box.max[a] = v.position[a];
                }
                any = true;
            }
        }
    }
    if (!any) return std::nullopt;
    return box;
}

RoomBoxes roomBoxesOf(assets::VaskArchive& archive, const std::string& modelFolder) {
    RoomBoxes boxes;
    for (std::int32_t n = kFirstRoom; n <= kLastRoom; ++n) {
        const assets::VaskEntry* entry = archive.find(modelFolder + "/room" + std::to_string(n) + ".bfnmdl");
        if (!entry) continue;
        // A model that yields no box leaves its number out of the map, which later lookups treat
        // as a room holding no point.
        if (const auto box = roomBoxOf(archive.parse(*entry, assets::parseModel))) boxes[n] = *box;
    }
    return boxes;
}

StreamRooms streamRoomsOf(const assets::Level& worldLevel, const std::string& worldName,
                          const std::map<std::int32_t, Vec3>& centres) {
    std::unordered_map<std::uint32_t, std::int32_t> roomByKey;
    for (std::int32_t n = kFirstRoom; n <= kLastRoom; ++n) roomByKey[assets::nameHash("Room" + std::to_string(n))] = n;
    const std::uint32_t owner = assets::nameHash(worldName);

    StreamRooms rooms;
    for (const assets::RoomLinks& record : worldLevel.roomLinks) {
        if (record.nameHash != owner) continue;
        const auto self = roomByKey.find(static_cast<std::uint32_t>(record.room));
        if (self == roomByKey.end()) continue;
        // The room is created even if none of its links resolve, and a second record for it
        // appends to the same neighbour list.
        StreamRoom& room = rooms[self->second];
        for (const auto& link : record.links) {
            const auto other = roomByKey.find(link[0]);
            if (other != roomByKey.end()) room.neighbours.push_back(other->second);
        }
        // Without a known centre the room stays at the origin, which would distort viewDot;
        // forWorldLevel rejects a level with such a room.
        if (const auto centre = centres.find(self->second); centre != centres.end()) room.centre = centre->second;
    }
    return rooms;
}

StreamRooms streamRoomsOf(const assets::Level& worldLevel, const std::string& worldName, const RoomBoxes& boxes) {
    std::map<std::int32_t, Vec3> centres;
    for (const auto& [room, box] : boxes) centres[room] = boxCentre(box);
    return streamRoomsOf(worldLevel, worldName, centres);
}

RoomStreamPlan planRoomStreaming(const StreamRooms& rooms, const RoomStreamInput& input) {
    RoomStreamPlan plan;
    const auto isLoaded = [&input](std::int32_t room) { return input.loaded.count(room) != 0; };

    if (const auto current = rooms.find(input.currentRoom); current != rooms.end()) {
        std::vector<std::int32_t> around{input.currentRoom};
        around.insert(around.end(), current->second.neighbours.begin(), current->second.neighbours.end());
        std::vector<float> dots;
        dots.reserve(around.size());
        for (std::int32_t room : around) {
            const auto it = rooms.find(room);
            // dots runs parallel to around. A neighbour that is no stream room scores 0, which
            // also bars it from becoming the focus.
            dots.push_back(it == rooms.end() ? 0.0f : viewDot(it->second, input.position, input.viewDirection));
            plan.keep.insert(room);
        }

        for (std::size_t i = 0; i < around.size(); ++i) {
            if (isLoaded(around[i])) continue;
            std::int32_t priority = 255;
            if (around[i] != input.currentRoom) {
                // Counts the strictly better-facing entries, the current room among them. With 0.2
                // for the current room and 0.9, 0.5 and -0.3 for the neighbours, these get 254,
                // 253 and 251; equal dots share a priority.
                const auto better = std::count_if(dots.begin(), dots.end(), [&](float d) { return d > dots[i]; });
                priority = 254 - static_cast<std::int32_t>(better);
            }
            plan.requests.push_back({around[i], priority, 0});
        }

        // Starting at 0 with a strict comparison demands a neighbour less than 90 degrees off the
        // view. If no loaded one qualifies, focusRoom stays 0 and there is no look-ahead.
        float focusDot = 0.0f;
        for (std::size_t i = 0; i < around.size(); ++i) {
            if (around[i] == input.currentRoom || !isLoaded(around[i])) continue;
            if (dots[i] > focusDot) {
                focusDot = dots[i];
                plan.focusRoom = around[i];
            }
        }

        if (const auto focus = rooms.find(plan.focusRoom); plan.focusRoom != 0 && focus != rooms.end()) {
            std::vector<std::int32_t> beyond{plan.focusRoom};
            beyond.insert(beyond.end(), focus->second.neighbours.begin(), focus->second.neighbours.end());
            std::vector<std::pair<float, std::int32_t>> ahead;  // best-facing first, stable on ties
            for (std::int32_t room : beyond) {
                const auto it = rooms.find(room);
                // keep already holds the current room, its neighbours and the focus room itself,
                // so what passes lies one step further out.
                if (it == rooms.end() || plan.keep.count(room)) continue;
                const float d = viewDot(it->second, input.position, input.viewDirection);
                const auto at = std::find_if(ahead.begin(), ahead.end(), [d](const auto& e) { return e.first < d; });
                ahead.insert(at, {d, room});
            }
            // These are requested even when already loaded, because they must enter keep on each
            // plan to stay; apply skips the surplus requests.
            for (std::size_t i = 0; i < ahead.size() && i < 3; ++i) {
                plan.requests.push_back({ahead[i].second, 200 - static_cast<std::int32_t>(i), 1});
                plan.keep.insert(ahead[i].second);
            }
        }
    }

    // Comes last so that a required room already requested above keeps its higher priority.
    // Numbers that are no stream room are ignored.
    for (std::int32_t room : input.required) {
        if (!rooms.count(room)) continue;
        plan.keep.insert(room);
        const bool requested = std::any_of(plan.requests.begin(), plan.requests.end(),
                                           [room](const RoomRequest& r) { return r.room == room; });
        if (!isLoaded(room) && !requested) plan.requests.push_back({room, 0, 0});
    }
    return plan;
}

RoomStreamer::RoomStreamer(StreamRooms streamRooms, RoomBoxes roomBoxes)
    : rooms(std::move(streamRooms)), boxes(std::move(roomBoxes)) {}

std::optional<RoomStreamer> RoomStreamer::forWorldLevel(const assets::Level& worldLevel, const std::string& worldName,
                                                        assets::VaskArchive& archive, const std::string& modelFolder) {
    // The boxes are needed first, since the room centres are computed from them.
    RoomBoxes boxes = roomBoxesOf(archive, modelFolder);
    StreamRooms rooms = streamRoomsOf(worldLevel, worldName, boxes);
    if (rooms.empty()) return std::nullopt;
    for (const auto& [number, room] : rooms) {
        if (!boxes.count(number)) return std::nullopt;
        for (std::int32_t neighbour : room.neighbours) {
            if (!rooms.count(neighbour)) return std::nullopt;
        }
    }
    return RoomStreamer(std::move(rooms), std::move(boxes));
}

// Height is ignored, so rooms stacked above one another all match and the smallest x-z area
// decides. On equal areas the lower number wins, because the map is walked in ascending order.
std::int32_t RoomStreamer::roomAt(const Vec3& point) const {
    std::int32_t best = current;
    float bestArea = 0.0f;
    bool found = false;
    for (const auto& [number, box] : boxes) {
        if (!(box.min[0] <= point[0] && point[0] <= box.max[0] && box.min[2] <= point[2] && point[2] <= box.max[2])) {
            continue;
        }
        const float area = (box.max[0] - box.min[0]) * (box.max[2] - box.min[2]);
        if (!found || area < bestArea) {
            best = number;
            bestArea = area;
            found = true;
        }
    }
    return best;
}

// Planning repeats because look-ahead needs a loaded neighbour: the first pass loads the room and
// its neighbours, the second adds rooms beyond the focus, and the next finds nothing new and
// stops. pending is bypassed, so no delay applies.
void RoomStreamer::settle(std::int32_t room, const Vec3& position, const Vec3& viewDirection) {
    current = room;
    loaded.clear();
    pending.clear();
    for (int pass = 0; pass < kSettlePasses; ++pass) {
        RoomStreamInput input{current, position, viewDirection, loaded, {}};
        RoomStreamPlan plan = planRoomStreaming(rooms, input);
        if (plan.keep == loaded) break;
        loaded = std::move(plan.keep);
    }
}

void RoomStreamer::update(const Vec3& position, const Vec3& viewDirection, const std::set<std::int32_t>& required) {
    // A request made in one update is first counted down in the next, so with a delay of 9 the
    // room joins loaded on the ninth update after it.
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->second > 0) --it->second;
        if (it->second == 0) {
            loaded.insert(it->first);
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    current = roomAfterMove(rooms, boxes, current, position);
    apply(planRoomStreaming(rooms, RoomStreamInput{current, position, viewDirection, loaded, required}));
}

// Dropping also cancels pending loads, so a room wanted again later waits the full delay anew.
// Priority and request order have no effect here, as each new request gets the same delay.
void RoomStreamer::apply(const RoomStreamPlan& plan) {
    std::erase_if(loaded, [&plan](std::int32_t room) { return !plan.keep.count(room); });
    std::erase_if(pending, [&plan](const auto& entry) { return !plan.keep.count(entry.first); });
    for (const RoomRequest& request : plan.requests) {
        // The plan repeats a request until the room is loaded; restarting the count each time
        // would keep it from ever finishing.
        if (loaded.count(request.room) || pending.count(request.room)) continue;
        pending[request.room] = kRoomLoadDelay;
    }
}

// Points on a face count as inside. The negated comparison makes a NaN coordinate fail.
bool roomContains(const RoomBox& box, const Vec3& point) {
    const Vec3 centre = boxCentre(box);
    const Vec3 half = boxHalf(box);
    for (int a = 0; a < 3; ++a) {
        if (!(std::fabs(point[a] - centre[a]) <= half[a])) return false;
    }
    return true;
}

// A position inside the box gives 0 for both values. For a box from x 2 to 4 and a position at x
// 0, within its y and z range, direction +x gives distance 2 and depth 2, while -x gives depth -2.
BoxApproach approachToBox(const RoomBox& box, const Vec3& position, const Vec3& direction) {
    Vec3 v{};
    for (int a = 0; a < 3; ++a) {
        const float clamped = std::max(box.min[a], std::min(position[a], box.max[a]));
        v[a] = clamped - position[a];
    }
    return {std::sqrt(dot(v, v)), dot(v, direction)};
}

// Searches outwards: own room, other room, the other room's neighbours, then every box in number
// order. Testing the own room first keeps an object in an overlap of two boxes from flipping
// between them.
std::int32_t objectRoomAfterMove(const StreamRooms& rooms, const RoomBoxes& boxes, std::int32_t ownRoom,
                                 std::int32_t otherRoom, const Vec3& point) {
    // The lift lets a point lying on a box's floor, or just under it, count as inside. The height
    // fallback further down uses the unlifted point.
    const Vec3 q{point[0], point[1] + 0.1f, point[2]};
    if (boxOfRoomContains(boxes, ownRoom, q)) return ownRoom;
    if (boxOfRoomContains(boxes, otherRoom, q)) return otherRoom;
    if (const auto other = rooms.find(otherRoom); other != rooms.end()) {
        for (std::int32_t neighbour : other->second.neighbours) {
            if (boxOfRoomContains(boxes, neighbour, q)) return neighbour;
        }
    }
    if (boxes.empty()) return ownRoom;
    for (const auto& [number, box] : boxes) {
        if (roomContains(box, q)) return number;
    }
    // Above or below every room: the room whose footprint holds the point and whose box lies
    // nearest in height.
    std::int32_t best = ownRoom;
    float bestGap = std::numeric_limits<float>::infinity();
    bool found = false;
    for (const auto& [number, box] : boxes) {
        const Vec3 centre = boxCentre(box);
        const Vec3 half = boxHalf(box);
        if (!(half[0] > std::fabs(point[0] - centre[0]) && half[2] > std::fabs(point[2] - centre[2]))) continue;
        // Distance above or below the box: for y 0 to 4 and a point at 6 it is |6 - 2| - 2 = 2. It
        // turns slightly negative when only the lift pushed the point out of the top, as at 3.95.
        const float gap = std::fabs(point[1] - centre[1]) - half[1];
        if (!found || gap < bestGap) {
            best = number;
            bestGap = gap;
            found = true;
        }
    }
    return best;
}

// Passing the room twice makes its own neighbours the next places searched. The further 0.1 lift
// puts the containment tests 0.787523 above the position.
std::int32_t roomAfterMove(const StreamRooms& rooms, const RoomBoxes& boxes, std::int32_t room, const Vec3& position) {
    const Vec3 test{position[0], position[1] + 0.687523f, position[2] + 0.139909f};
    return objectRoomAfterMove(rooms, boxes, room, room, test);
}

std::vector<RoomChange> ObjectRoomMover::update(const StreamRooms& rooms, const RoomBoxes& boxes,
                                                std::int32_t currentRoom, std::int32_t extraRoom,
                                                const std::vector<MovingObject>& objects,
                                                std::vector<std::int32_t>& objectRooms) {
    // Checking all indices before count advances means a throw leaves both the rotation and the
    // rooms untouched.
    for (const MovingObject& object : objects) {
        if (object.index >= objectRooms.size()) {
            throw std::runtime_error("moving object index out of range: " + std::to_string(object.index));
        }
    }
    std::vector<std::int32_t> turn{currentRoom};
    if (const auto it = rooms.find(currentRoom); it != rooms.end()) {
        turn.insert(turn.end(), it->second.neighbours.begin(), it->second.neighbours.end());
    }
    // turn holds at least the current room, so the modulo is valid. With current room 5 and
    // neighbours 6 and 8, counts 0, 1 and 2 examine 5, 6 and 8, and 3 returns to 5. count is not
    // reset when the current room changes.
    const std::int32_t examined = turn[count % turn.size()];
    ++count;

    std::vector<RoomChange> changes;
    for (const MovingObject& object : objects) {
        const std::int32_t room = objectRooms[object.index];
        // extraRoom is examined on every update, outside the rotation.
        if (room != examined && room != extraRoom) continue;
        const std::int32_t moved = objectRoomAfterMove(rooms, boxes, room, currentRoom, object.position);
        if (moved != room) changes.push_back({object.index, room, moved});
    }
    // Written after the loop so that each object is judged by its room at the start, even when an
    // index occurs twice.
    for (const RoomChange& change : changes) objectRooms[change.index] = change.to;
    return changes;
}

std::array<float, 3> pedestrianRoomTestPoint(const Vec3& position, const Vec3& offset) {
    return {position[0] + offset[0], position[1] + offset[1], position[2] + offset[2]};
}

std::vector<RoomChange> movePedestrianRooms(ObjectRoomMover& mover, const StreamRooms& rooms, const RoomBoxes& boxes,
                                            std::int32_t currentRoom, std::int32_t extraRoom,
                                            const std::vector<PedestrianRoomCandidate>& pedestrians) {
    // The mover works on dense slots; pedestrian indices may be sparse (or huge), so each
    // distinct index gets a slot of its own and the changes are reported by the index again.
    std::map<std::uint64_t, std::size_t> slotOf;
    std::vector<std::uint64_t> indexOf;
    std::vector<std::int32_t> slotRooms;
    std::vector<MovingObject> objects;
    objects.reserve(pedestrians.size());
    for (const PedestrianRoomCandidate& p : pedestrians) {
        // An existing slot is left alone: indices 900, 7, 900 get slots 0, 1, 0. Both entries for
        // 900 are still tested at their own positions, but against the room given last.
        auto [it, added] = slotOf.try_emplace(p.index, indexOf.size());
        if (added) {
            indexOf.push_back(p.index);
            slotRooms.push_back(p.room);
        } else {
            slotRooms[it->second] = p.room;  // a later pedestrian of the same index wins
        }
        objects.push_back({it->second, pedestrianRoomTestPoint(p.position, p.offset)});
    }
    // Each slot lies within slotRooms, so the mover's range check cannot throw here. The new rooms
    // go into this local vector; the caller learns of them through the returned changes.
    std::vector<RoomChange> changes = mover.update(rooms, boxes, currentRoom, extraRoom, objects, slotRooms);
    for (RoomChange& change : changes) change.index = indexOf[change.index];
    return changes;
}

}  // namespace vorel::runtime
