/*
 * Builds the traffic junctions of a scene from its level objects. trafficJunctionFills walks the
 * levels, junctionSource resolves an object's parameters to paths and lights, and
 * fillTrafficJunction turns those into path ends, turn choices, lanes and crossing pairs. The
 * order matters: ends need their sides before turns are chosen, and the chosen turns decide which
 * lanes exist and can cross. Lane hashes run on from junction to junction in one range, which no
 * level path's hash may fall into. While cars drive, trafficJunctionAllowsCar reads the crossings
 * and the queue to decide who may enter.
 */
#include "runtime/traffic/traffic_junction.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/pooled.hpp"
#include "assets/printable_text.hpp"
#include "runtime/traffic/traffic_route_table.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace vorel::runtime {

namespace {

using assets::Level;
using assets::LevelObject;
using assets::LevelParam;
using assets::LevelPath;
using Vec3 = std::array<float, 3>;

constexpr float kTinyLength = 1.1920929e-7f;  // 2^-23

// Matches by name hash, not by text; the first parameter with that hash wins, and null means the
// object has none.
const LevelParam* objectParam(const LevelObject& object, const std::string& name) {
    const std::uint32_t hash = assets::nameHash(name);
    for (const LevelParam& param : object.params)
        if (param.nameHash == hash) return &param;
    return nullptr;
}

// For example "InputPath%02u" with 3 gives "InputPath03"; snprintf cuts anything past 31
// characters.
std::string numbered(const char* format, unsigned n) {
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// The path a parameter names, or null when the parameter is absent or names no level path.
const LevelPath* namedPath(const LevelObject& object, const std::string& name,
                           const std::vector<const Level*>& levels) {
    const LevelParam* param = objectParam(object, name);
    if (param == nullptr) return nullptr;
    const std::string text = param->blocks.empty() ? std::string() : assets::detail::cString(param->blocks.front());
    // Paths are compared through pathNameHash, whereas parameters and objects go through nameHash.
    // The levels are searched in order, so on equal hashes the earliest path is taken.
    const std::uint32_t hash = assets::pathNameHash(text);
    for (const Level* level : levels)
        for (const LevelPath& path : level->paths)
            if (path.nameHash == hash) return &path;
    return nullptr;
}

const LevelObject* referencedObject(const LevelObject& object, const std::string& name,
                                    const std::vector<const Level*>& levels) {
    const LevelParam* param = objectParam(object, name);
    if (param == nullptr) return nullptr;
    const std::uint32_t hash = assets::objectReferenceHash(*param);
    // A hash of 0 counts as no reference, so it is never compared with the objects' names. The
    // target may sit in a different level from the object that refers to it.
    if (hash == 0) return nullptr;
    for (const Level* level : levels)
        for (const LevelObject& candidate : level->objects)
            if (assets::nameHash(candidate.name) == hash) return &candidate;
    return nullptr;
}

// Takes Path01 to Path04; a number that names no level path is skipped, so the routes close up and
// their index does not tell the number.
TrafficLight lightRoutes(const LevelObject& light, const std::vector<const Level*>& levels) {
    TrafficLight result;
    for (unsigned n = 1; n <= 4; ++n)
        if (const LevelPath* path = namedPath(light, numbered("Path%02u", n), levels))
            result.routes.push_back(path->nameHash);
    return result;
}

// The inputs and outputs point into the levels, which must stay alive and unchanged while the
// source is in use. Gaps in the numbering close up here too, but a missing position is a fault.
TrafficJunctionSource junctionSource(const LevelObject& object, const std::vector<const Level*>& levels) {
    TrafficJunctionSource source;
    const auto position = assets::vectorValue(objectParam(object, "initialposition"));
    if (!position)
        throw TrafficJunctionFault("traffic junction " + assets::printableText(object.name) + " has no initialposition");
    source.position = *position;
    for (unsigned n = 1; n <= 8; ++n)
        if (const LevelPath* path = namedPath(object, numbered("InputPath%02u", n), levels))
            source.inputs.push_back(path);
    for (unsigned n = 1; n <= 8; ++n)
        if (const LevelPath* path = namedPath(object, numbered("OutputPath%02u", n), levels))
            source.outputs.push_back(path);
    for (unsigned n = 1; n <= 8; ++n) {
        const LevelObject* light = referencedObject(object, numbered("TrafficLight%02u", n), levels);
        if (light == nullptr) continue;
        TrafficLightPair pair;
        pair[0] = lightRoutes(*light, levels);
        std::string slaveName;
        if (const LevelObject* slave = referencedObject(*light, "SlaveLight", levels)) {
            pair[1] = lightRoutes(*slave, levels);
            slaveName = slave->name;
        }
        source.lights.push_back(std::move(pair));
        // Pairs close up over unused numbers, so the zero-based slot is kept beside them: with
        // TrafficLight01 and TrafficLight03 set, pairs 0 and 1 carry the numbers 0 and 2. The
        // three light vectors must grow together.
        source.lightNumbers.push_back(n - 1);
        source.lightNames.emplace_back(light->name, slaveName);
    }
    return source;
}

// An input path ends at the junction and an output path starts there, so the junction point is the
// last point of one and the first of the other. The direction follows the travel either way: into
// the junction for inputs, out of it for outputs.
TrafficJunctionEnd junctionEnd(const LevelPath& path, bool input) {
    // The path's name leads, as the level's own text may hold any byte.
    const std::string named = "path " + assets::printableText(path.name) + ": ";
    if (path.points.size() < 2) throw TrafficJunctionFault(named + "traffic junction path has fewer than two points");
    // The cars drive the whole path and cast for the ground under every point they aim at.
    for (std::size_t k = 0; k < path.points.size(); ++k)
        for (const float value : path.points[k])
            if (!std::isfinite(value))
                throw TrafficJunctionFault(named + "traffic junction path point " + std::to_string(k) +
                                           " is not a finite number");
    TrafficJunctionEnd end;
    end.route = path.nameHash;
    const std::size_t count = path.points.size();
    end.position = input ? path.points[count - 1] : path.points[0];
    end.neighbour = input ? path.points[count - 2] : path.points[1];
    const Vec3& from = input ? end.neighbour : end.position;
    const Vec3& to = input ? end.position : end.neighbour;
    const float dx = to[0] - from[0];
    const float dy = to[1] - from[1];
    const float dz = to[2] - from[2];
    // The length includes the height, so on a slope the x, z direction is shorter than 1: a step
    // of (3, 4, 0) has length 5 and gives (0.6, 0).
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Two points that practically coincide give no direction; +z stands in for it and the division
    // by zero is avoided.
    if (length <= kTinyLength)
        end.direction = {0.0f, 1.0f};
    else
        end.direction = {dx / length, dz / length};
    return end;
}

// Takes x, z directions, so index 1 is z here, not y.
float dot2(const std::array<float, 2>& a, const std::array<float, 2>& b) { return a[0] * b[0] + a[1] * b[1]; }

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot3(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

TrafficJunctionEnd trafficJunctionInputEnd(const LevelPath& path) { return junctionEnd(path, true); }
TrafficJunctionEnd trafficJunctionOutputEnd(const LevelPath& path) { return junctionEnd(path, false); }

// Pairs up ends that point almost the same way and gives one side 1, the other side 2, by which
// side of end j's line end i lies on. With both heading (0, 1), i at x = 2 and j at x = 0, c is
// -2, so i gets side 1 and j side 2. An end that matches several others keeps the sides from its
// last pair.
void markTrafficJunctionSides(std::vector<TrafficJunctionEnd>& ends) {
    for (std::size_t i = 0; i < ends.size(); ++i) {
        for (std::size_t j = i + 1; j < ends.size(); ++j) {
            // For unit directions 0.9 is an angle of about 26 degrees. Written as a negation, the
            // test also skips a NaN product.
            if (!(dot2(ends[i].direction, ends[j].direction) >= 0.9f)) continue;
            const float c = ends[j].direction[0] * (ends[i].position[2] - ends[j].position[2]) -
                            ends[j].direction[1] * (ends[i].position[0] - ends[j].position[0]);
            ends[i].side = c < 0.0f ? 1 : 2;
            ends[j].side = c < 0.0f ? 2 : 1;
        }
    }
}

// Returns indices into outputs, in rising order. An input without a side may take every output
// that is not a U-turn; one with a side is held to outputs that suit it, which can leave the list
// empty.
std::vector<std::uint64_t> trafficJunctionChoices(const TrafficJunctionEnd& input,
                                                  const std::vector<TrafficJunctionEnd>& outputs,
                                                  std::uint64_t outputCount) {
    // A lone output is taken whatever its direction, even if it would count as a U-turn below.
    if (outputCount == 1 && outputs.size() == 1) return {0};
    std::vector<std::uint64_t> choices;
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        const TrafficJunctionEnd& output = outputs[o];
        const float d = dot2(output.direction, input.direction);
        if (d < -0.84999996f) continue;  // a U-turn
        bool sideFits = input.side == 0 || output.side == input.side;
        // An output without a side is judged by the turn: nearly straight on suits both sides,
        // otherwise the turn must go towards the input's own side. Heading (0, 1) and turning to
        // (1, 0) gives k = -1, which only side 1 may take; that is the side at larger x in
        // markTrafficJunctionSides.
        if (!sideFits && output.side == 0) {
            const float k = output.direction[1] * input.direction[0] - output.direction[0] * input.direction[1];
            sideFits = d > 0.9f || input.side == (k > 0.0f ? 2 : 1);
        }
        if (sideFits) choices.push_back(o);
    }
    return choices;
}

// Samples a cubic Hermite curve from the input's junction point to the output's at 0, 1/3, 2/3 and
// 1. The tangents are the two directions scaled by the horizontal distance, with no height part.
// Straight on from z = 0 to z = 27, the middle points fall at 7 + 4 - 2 = 9 and 20 + 2 - 4 = 18.
LevelPath trafficJunctionLanePath(const TrafficJunctionEnd& input, const TrafficJunctionEnd& output,
                                  std::uint32_t hash) {
    LevelPath lane;
    lane.nameHash = hash;
    lane.type = 0;
    lane.closed = false;
    const Vec3& p0 = input.position;
    const Vec3& p3 = output.position;
    const float dx = p3[0] - p0[0];
    const float dz = p3[2] - p0[2];
    const float length = std::sqrt(dx * dx + dz * dz);
    const Vec3 t0{length * input.direction[0], 0.0f, length * input.direction[1]};
    const Vec3 t1{length * output.direction[0], 0.0f, length * output.direction[1]};
    Vec3 p1{};
    Vec3 p2{};
    for (int a = 0; a < 3; ++a) {
        p1[a] = 20.0f / 27.0f * p0[a] + 7.0f / 27.0f * p3[a] + 4.0f / 27.0f * t0[a] - 2.0f / 27.0f * t1[a];
        p2[a] = 7.0f / 27.0f * p0[a] + 20.0f / 27.0f * p3[a] + 2.0f / 27.0f * t0[a] - 4.0f / 27.0f * t1[a];
    }
    lane.points = {p0, p1, p2, p3};
    return lane;
}

// Finds where the two infinite lines come closest and accepts it only if both points lie within
// their segments; nothing is clamped to an end. For (0,0,0)-(2,0,0) and (1,0,-1)-(1,0,1), a = e =
// 4, b = 0, c = -2 and f = 2, so s = t = 8/16 and both points are (1,0,0).
TrafficSegmentPoints trafficSegmentClosest(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1) {
    const Vec3 d1 = sub(a1, a0);
    const Vec3 d2 = sub(b1, b0);
    const Vec3 r = sub(a0, b0);
    const float a = dot3(d1, d1);
    const float e = dot3(d2, d2);
    const float b = dot3(d1, d2);
    const float c = dot3(d1, r);
    const float f = dot3(d2, r);
    const float denominator = a * e - b * b;
    TrafficSegmentPoints result;
    // Parallel or zero-length segments make this zero, and dividing by it would be meaningless;
    // they report nothing found.
    if (!(denominator > 0.0f)) return result;
    const float s = (b * f - e * c) / denominator;
    const float t = (a * f - b * c) / denominator;
    if (!(s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f)) return result;
    result.found = true;
    for (int k = 0; k < 3; ++k) {
        result.onA[k] = a0[k] + s * d1[k];
        result.onB[k] = b0[k] + t * d2[k];
    }
    return result;
}

// Pairs segment k of one lane with segment k of the other, which is why b needs at least as many
// points as a. Lanes from trafficJunctionLanePath have four points each.
bool trafficLanesCross(const LevelPath& a, const LevelPath& b) {
    if (a.points.size() <= 1 || b.points.size() <= 1) return false;
    if (b.points.size() < a.points.size())
        throw std::runtime_error("traffic lane has fewer points than the lane it is tested against");
    for (std::size_t k = 0; k + 1 < a.points.size(); ++k) {
        const TrafficSegmentPoints closest =
            trafficSegmentClosest(a.points[k], a.points[k + 1], b.points[k], b.points[k + 1]);
        if (!closest.found) continue;
        const float dx = closest.onA[0] - closest.onB[0];
        const float dz = closest.onA[2] - closest.onB[2];
        // The gap is measured in x and z only and may be up to about 0.1, so lanes at different
        // heights can still count as crossing.
        if (dx * dx + dz * dz <= 0.010000001f) return true;
    }
    return false;
}

TrafficJunctionFill fillTrafficJunction(const TrafficJunctionSource& source, std::uint32_t laneBase) {
    TrafficJunctionFill fill;
    fill.position = source.position;
    for (const LevelPath* path : source.inputs) {
        fill.inputEnds.push_back(trafficJunctionInputEnd(*path));
        fill.inputs.push_back(path->nameHash);
    }
    for (const LevelPath* path : source.outputs) {
        fill.outputEnds.push_back(trafficJunctionOutputEnd(*path));
        fill.outputs.push_back(path->nameHash);
    }
    // Inputs and outputs are marked apart, so an input never gets its side from an output.
    markTrafficJunctionSides(fill.inputEnds);
    markTrafficJunctionSides(fill.outputEnds);
    if (source.lights.size() > kTrafficLightPairLimit)
        throw TrafficJunctionFault("traffic junction: more than 8 light pairs");
    fill.lights = source.lights;
    fill.lightNumbers = source.lightNumbers;
    fill.lightNames = source.lightNames;
    // Pair 0 starts on green with the same 6.0 that runTrafficJunctionLights gives a new green
    // phase.
    fill.greenPair = 0;
    fill.phase = 2;
    fill.phaseTime = 6.0f;
    for (std::size_t i = 0; i < fill.inputEnds.size(); ++i) {
        std::vector<std::uint64_t> choices =
            trafficJunctionChoices(fill.inputEnds[i], fill.outputEnds, fill.outputEnds.size());
        for (const std::uint64_t o : choices) {
            // The hash is the base plus the lane's index, so it must be taken before the lane is
            // pushed. lanes, lanePaths and laneEnds stay parallel.
            const std::uint32_t hash = laneBase + static_cast<std::uint32_t>(fill.lanes.size());
            fill.lanePaths.push_back(trafficJunctionLanePath(fill.inputEnds[i], fill.outputEnds[o], hash));
            fill.laneEnds.push_back({i, o});
            fill.lanes.push_back(hash);
        }
        // Pushed even when empty, to keep choices aligned with the inputs.
        fill.choices.push_back(std::move(choices));
    }
    for (std::size_t i = 0; i < fill.lanes.size(); ++i) {
        for (std::size_t j = i + 1; j < fill.lanes.size(); ++j) {
            // Lanes that share an end meet there anyway, so they would be taken for crossing; they
            // are left out.
            if (fill.laneEnds[i].input == fill.laneEnds[j].input || fill.laneEnds[i].output == fill.laneEnds[j].output)
                continue;
            if (!trafficLanesCross(fill.lanePaths[i], fill.lanePaths[j])) continue;
            if (fill.crossings.size() >= kTrafficCrossingLimit)
                throw TrafficJunctionFault("traffic junction: more than 64 conflict pairs");
            // i is below j, which gives the (lower, higher) order. A source from junctionSource
            // has at most 8 inputs and 8 outputs, so at most 64 lanes, and the indices fit a byte.
            fill.crossings.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j)});
        }
    }
    return fill;
}

std::vector<TrafficJunctionFill> trafficJunctionFills(const std::vector<const Level*>& levels) {
    std::vector<TrafficJunctionFill> fills;
    // Kept in 64 bits so that the end of the range cannot wrap in the check below. If the first
    // junction has 12 lanes, the second starts at base + 12.
    std::uint64_t laneBase = kTrafficLaneHashBase;
    for (const Level* level : levels) {
        for (const LevelObject& object : level->objects) {
            if (object.className != "props/traffic_junction") continue;
            fills.push_back(fillTrafficJunction(junctionSource(object, levels), static_cast<std::uint32_t>(laneBase)));
            laneBase += fills.back().lanes.size();
        }
    }
    // Checked after the loop, as the end of the range is known only once the lanes of all
    // junctions are counted.
    for (const Level* level : levels)
        for (const LevelPath& path : level->paths)
            if (path.nameHash >= kTrafficLaneHashBase && path.nameHash < laneBase)
                throw TrafficJunctionFault("traffic lane id equals a level path's name hash");
    return fills;
}

// Copies just the TrafficJunction part of each fill, in the same order; choices, lights and lane
// paths are left behind.
std::vector<TrafficJunction> trafficJunctionLayouts(const std::vector<TrafficJunctionFill>& fills) {
    std::vector<TrafficJunction> layouts;
    layouts.reserve(fills.size());
    for (const TrafficJunctionFill& fill : fills) layouts.push_back(static_cast<const TrafficJunction&>(fill));
    return layouts;
}

// Turns the route hash into a lane index first, because the crossings and queueLanes are compared
// by index. Cars already on the same lane do not block, as a lane is never paired with itself.
bool trafficJunctionAllowsCar(const TrafficJunction& junction, std::uint32_t route) {
    std::size_t lane = 0;
    while (lane < junction.lanes.size() && junction.lanes[lane] != route) ++lane;
    if (lane == junction.lanes.size()) return true;
    for (const auto& crossing : junction.crossings) {
        std::size_t other = 0;
        if (crossing[0] == lane)
            other = crossing[1];
        else if (crossing[1] == lane)
            other = crossing[0];
        else
            continue;
        for (const std::uint32_t queued : junction.queueLanes)
            if (queued == other) return false;
    }
    return true;
}

std::vector<TrafficJunction> trafficJunctions(const std::vector<const Level*>& levels) {
    return trafficJunctionLayouts(trafficJunctionFills(levels));
}

// Builds the junctions afresh and drops the fills, so a caller that also needs lane paths or
// lights has to call trafficJunctionFills itself.
TrafficRoutes setUpTrafficRoutes(TrafficRouteTable& table, const std::vector<const Level*>& levels) {
    return setUpTrafficJunctionRoutes(table, trafficJunctions(levels));
}

}  // namespace vorel::runtime
