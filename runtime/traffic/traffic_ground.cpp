/*
 * Finds the ground triangle under a driver's target and reports the colour blended at that spot.
 * snapTrafficTarget builds a short vertical segment, runs it through the cast that
 * trafficGroundWorld binds to a collision world, blends the hit triangle's three corner values by
 * the point's weights and hands the result to the colour receiver. A miss or an undefined colour
 * ends quietly with false, whereas missing callbacks throw. leaveTraffic stands apart and only
 * guards the slot index before calling the manager.
 */
#include "runtime/traffic/traffic_ground.hpp"

#include "runtime/player/camera_sweep.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vorel::runtime {

namespace {

AiVector sub(const AiVector& a, const AiVector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Lowest byte first: 0x34, 0x12 read as 0x1234. The caller keeps the range inside the bytes and
// the count at four or less.
std::uint32_t littleWord(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < count; ++k) word |= std::uint32_t{bytes[at + k]} << (8 * k);
    return word;
}

TrafficGroundMesh groundMesh(const assets::CollisionItem& item) {
    TrafficGroundMesh mesh;
    const std::vector<std::uint8_t>& second = item.extraBlock2;
    // A non-zero first word of the second block announces a palette; an empty block reads as zero
    // and so has none.
    mesh.hasPalette = littleWord(second, 0, std::min<std::size_t>(4, second.size())) != 0;
    if (!mesh.hasPalette) return mesh;
    // When the second block also serves as the palette it is read from its start, so the
    // announcing word is entry 0 as well. Leftover bytes short of a full word are dropped: 10
    // bytes give 2 entries.
    const std::vector<std::uint8_t>& source = item.extraBlock1.empty() ? second : item.extraBlock1;
    for (std::size_t at = 0; at + 4 <= source.size(); at += 4) mesh.palette.push_back(littleWord(source, at, 4));
    return mesh;
}

// The segment's ends in the box's own frame (column-ordered matrix, rigid).
AiVector intoBox(const std::array<float, 16>& m, const AiVector& p) {
    const AiVector d{p[0] - m[12], p[1] - m[13], p[2] - m[14]};
    // Dot products with the matrix columns undo the rotation without an inverse, which only works
    // while the axes are perpendicular and of unit length.
    return {m[0] * d[0] + m[1] * d[1] + m[2] * d[2], m[4] * d[0] + m[5] * d[1] + m[6] * d[2],
            m[8] * d[0] + m[9] * d[1] + m[10] * d[2]};
}

}  // namespace

// Runs downward: a target at height 10 is searched from 11.5 to 8.5. Both ends copy x and z
// unchanged, as castTrafficGround compares them exactly.
TrafficGroundSegment trafficGroundSegment(const AiVector& point) {
    return {{point[0], point[1] + 1.5f, point[2]}, {point[0], point[1] - 1.5f, point[2]}};
}

void applyTrafficColourMessage(TrafficNodeTint& tint, std::uint32_t colour) {
    // The top byte is dropped: 0xFF102030 stores 0x30, 0x20, 0x10.
    for (int k = 0; k < 3; ++k) tint.bytes[k] = static_cast<std::uint8_t>(colour >> (8 * k));
}

// Entries are tried in list order and the first one met decides, so the result need not be the
// nearest surface.
std::optional<TrafficGroundHit> castTrafficGround(const CollisionWorld& world, const TrafficGroundSegment& segment) {
    const AiVector& from = segment.from;
    const AiVector& to = segment.to;
    if (from[0] != to[0] || from[2] != to[2])
        throw std::invalid_argument("castTrafficGround: the segment is not vertical");
    const float g = to[1] > from[1] ? 1.0f : -1.0f;
    const float length = std::fabs(to[1] - from[1]);
    const CollisionVec3 low{from[0], std::min(from[1], to[1]), from[2]};
    const CollisionVec3 high{from[0], std::max(from[1], to[1]), from[2]};
    for (const CollisionWorld::Entry& entry : world.entries) {
        if (!entry.enabled || entry.item.nodes.empty() || (entry.layer & 1u) == 0) continue;
        if (entry.isBox) {
            // A box in the way ends the whole search without ground, even if a later mesh would be
            // hit.
            float t = 0;
            if (segmentMeetsBox(intoBox(entry.matrix, from), intoBox(entry.matrix, to), entry.boxCentre, entry.boxHalf, t))
                return std::nullopt;
            continue;
        }
        std::optional<TrafficGroundHit> hit;
        CollisionWorld::walk(entry.item, 0, low, high, [&](const CollisionWorld::Triangle& triangle) {
            // The first accepted triangle in walk order is kept and the rest are ignored.
            if (hit) return;
            const AiVector& a = triangle.points[0];
            const AiVector e1 = sub(triangle.points[1], a);
            const AiVector e2 = sub(triangle.points[2], a);
            const AiVector s = sub(from, a);
            // The usual ray and triangle test, reduced to a vertical direction. It is positive
            // only when the ray runs against the triangle's winding normal, so a downward cast
            // accepts upward faces; edge-on faces and NaN fail as well.
            const float det = g * (e1[0] * e2[2] - e2[0] * e1[2]);
            if (!(det > 1e-5f)) return;
            // u and v are still scaled by det, so they are compared with det rather than 1. Points
            // on an edge count as inside.
            const float u = g * (s[0] * e2[2] - e2[0] * s[2]);
            if (u < 0.0f || u > det) return;
            const float v = g * (s[2] * e1[0] - s[0] * e1[2]);
            if (v < 0.0f || u + v > det) return;
            const AiVector n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const float t = (s[0] * n[0] + s[1] * n[1] + s[2] * n[2]) / det;
            if (!(t >= 0.0f && t <= length)) return;
            TrafficGroundHit found;
            found.point = {from[0], from[1] + g * t, from[2]};
            // The stored normal is used, because n above is not of unit length.
            found.triangle.normal = triangle.source->normal;
            found.triangle.vertices = triangle.points;
            found.triangle.colours = triangle.source->surfaceExtra;
            found.mesh = groundMesh(entry.item);
            hit = std::move(found);
        });
        if (hit) return hit;
    }
    return std::nullopt;
}

TrafficGroundWorld trafficGroundWorld(const CollisionWorld& world, std::function<void(unsigned)> colourReceiver) {
    TrafficGroundWorld ground;
    // Only a pointer is captured, so the collision world must outlive the returned functions.
    const CollisionWorld* w = &world;
    ground.cast = [w](const TrafficGroundSegment& segment) { return castTrafficGround(*w, segment); };
    ground.colour = std::move(colourReceiver);
    return ground;
}

TrafficTriangleWeights trafficTriangleWeights(const TrafficGroundTriangle& triangle, const AiVector& point) {
    const AiVector& n = triangle.normal;
    const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    int i = 0, j = 2;  // the two axes kept
    if (ax > ay)
        i = ax > az ? 1 : 0, j = 2;
    else if (ay > az)
        i = 0, j = 2;
    else
        i = 0, j = 1;
    const auto& v = triangle.vertices;
    // Corner 2 is the origin. For corners (8, 0), (0, 8), (0, 0) and point (2, 4) the weights are
    // 0.25, 0.5 and 0.25; the 0.125 scale cancels in the division. A point outside the triangle
    // gets weights outside 0..1.
    const float x0 = (v[0][i] - v[2][i]) * 0.125f, y0 = (v[0][j] - v[2][j]) * 0.125f;
    const float x1 = (v[1][i] - v[2][i]) * 0.125f, y1 = (v[1][j] - v[2][j]) * 0.125f;
    const float px = (point[i] - v[2][i]) * 0.125f, py = (point[j] - v[2][j]) * 0.125f;
    const float det = x0 * y1 - x1 * y0;
    TrafficTriangleWeights result;
    if (det == 0.0f) return result;
    const float w0 = (px * y1 - x1 * py) / det;
    const float w1 = (x0 * py - px * y0) / det;
    result.weights = {w0, w1, 1.0f - w0 - w1};
    result.valid = true;
    return result;
}

std::optional<std::uint32_t> trafficGroundColour(const TrafficGroundMesh& mesh, const TrafficGroundTriangle& triangle,
                                                 const AiVector& point) {
    const TrafficTriangleWeights w = trafficTriangleWeights(triangle, point);
    if (!w.valid) return std::nullopt;
    // Without a palette the corner bytes are grey levels: 100, 200, 0 with weights 0.25, 0.5, 0.25
    // give 125, hence 0xFF7D7D7D.
    if (!mesh.hasPalette) {
        float k = 0;
        for (int c = 0; c < 3; ++c) k += w.weights[c] * static_cast<float>(triangle.colours[c]);
        if (k < 0.0f) return 0xFF000000u;
        if (k > 255.0f) return 0xFFFFFFFFu;
        if (!(k >= 0.0f)) return std::nullopt;  // NaN weights give no colour
        return 0xFF000000u + static_cast<std::uint32_t>(k) * 0x010101u;
    }
    std::array<float, 3> sums{};
    for (int c = 0; c < 3; ++c) {
        // Here the corner bytes are palette indexes, so the looked-up colours are blended byte by
        // byte, never the indexes.
        const std::uint8_t index = triangle.colours[c];
        if (index >= mesh.palette.size()) throw std::out_of_range("traffic ground colour index " + std::to_string(index));
        for (int byte = 0; byte < 3; ++byte)
            sums[byte] += w.weights[c] * static_cast<float>((mesh.palette[index] >> (8 * byte)) & 0xFFu);
    }
    std::array<std::uint32_t, 3> s{};
    // NaN is replaced first because converting it to an integer is undefined.
    for (int byte = 0; byte < 3; ++byte)
        s[byte] = static_cast<std::uint32_t>(std::clamp(std::isnan(sums[byte]) ? 0.0f : std::trunc(sums[byte]), 0.0f, 255.0f));
    // The outer bytes change places: a palette word 0x00112233 at all three corners comes out as
    // 0xFF332211.
    return 0xFF000000u | s[0] << 16 | s[1] << 8 | s[2];
}

// The driver's target is only read, never moved; true means a colour reached the receiver.
bool snapTrafficTarget(const AiDriverRecord& driver, const TrafficGroundWorld& ground) {
    if (!ground.cast) throw std::logic_error("snapTrafficTarget: no ray cast");
    if (!ground.colour) throw std::logic_error("snapTrafficTarget: no colour receiver");
    const auto hit = ground.cast(trafficGroundSegment(driver.target));
    if (!hit) return false;
    const auto colour = trafficGroundColour(hit->mesh, hit->triangle, hit->point);
    if (!colour) return false;
    ground.colour(*colour);
    return true;
}

// True means that the slot exists and the call was passed on, not that a car was in it.
bool leaveTraffic(TrafficManager& manager, std::uint64_t slot, std::vector<TrafficEvent>* events) {
    if (slot >= manager.slots.size()) return false;
    manager.leaveTraffic(slot, events);
    return true;
}

}  // namespace vorel::runtime
