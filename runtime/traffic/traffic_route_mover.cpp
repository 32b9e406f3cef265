/*
 * Drives a kinematic car one tick at a time: it turns the car towards a target point, moves it
 * forward, and advances the target along the route whenever the car comes within reach. At the
 * route's end chooseTrafficJunction picks an output, switches the record to the lane that leads
 * there and enters the car in the junction's queue; leaveTrafficJunctionQueue takes it out again.
 * The driver record carries route, distance, target and signal between calls, and the junction
 * world holds the queues and lights that the stop test reads. Signal ids are junction index + 1,
 * with 0 for none.
 */
#include "runtime/traffic/traffic_route_mover.hpp"

#include "runtime/traffic/pedestrian_walk.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vorel::runtime {

namespace {

constexpr float kTinyLength = 1.1920929e-7f;  // 2^-23

// Names the unset hook in the error, where calling an empty std::function would only throw
// std::bad_function_call.
template <typename Function>
const Function& moverHook(const Function& slot, const char* name) {
    if (!slot) throw std::logic_error(std::string("traffic route mover: hook ") + name + " is not set");
    return slot;
}

const AiRouteFunctions& moverRoutes(const AiRouteFunctions* routes) {
    if (routes == nullptr) throw std::logic_error("traffic route mover: no route functions");
    return *routes;
}

// A vector too short to divide by, or one with a NaN length, becomes the z axis.
AiVector normalisedOrUp(const AiVector& v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > kTinyLength)) return {0.0f, 0.0f, 1.0f};
    return {v[0] / length, v[1] / length, v[2] / length};
}

AiVector cross(const AiVector& a, const AiVector& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// An output index outside the junction's list counts as switched off.
bool routeEnabledAt(const TrafficJunctionWorld& world, const TrafficJunctionRecord& junction, std::uint64_t output) {
    return output < junction.outputs.size() && trafficRouteEnabled(world.routes, junction.outputs[output]);
}

}  // namespace

// Ids start at 1, so id 3 is records[2]; 0 and ids past the end give null.
TrafficJunctionRecord* trafficSignalJunction(TrafficJunctionWorld& world, std::uint32_t signal) {
    if (signal == 0 || signal > world.records.size()) return nullptr;
    return &world.records[signal - 1];
}

const TrafficJunctionRecord* trafficSignalJunction(const TrafficJunctionWorld& world, std::uint32_t signal) {
    if (signal == 0 || signal > world.records.size()) return nullptr;
    return &world.records[signal - 1];
}

// The route must be known to the evaluate function, and record.route and record.distance must be
// set before the call, since the target is derived from both.
void routeTarget(AiDriverRecord& record, const AiRouteFunctions& routes, float heightOffset) {
    routes.evaluate(record.route, record.distance, &record.target, nullptr);
    record.target[1] += record.rideHeight - heightOffset;
}

// Position and velocity use the speed the record came in with; the speed is eased towards
// desiredSpeed last and takes effect on the next call. The new position is only returned in the
// result's pose, while the turned axes are also stored in the record.
TrafficMoverResult runTrafficRouteMover(AiDriverRecord& record, const TrafficMoverFrame& frame,
                                        TrafficJunctionWorld& world, const AiDriverHooks& hooks, GameRandom& random) {
    const AiRouteFunctions& routes = moverRoutes(frame.routes);
    // Counting from 0, the sixth call reaches 6, runs the hook and starts over.
    if (++record.snapTicks > 5) {
        moverHook(hooks.snapTarget, "snapTarget")();
        record.snapTicks = 0;
    }
    AiPose pose = frame.node;
    // At a speed of 1 or less the car keeps its heading, and record.node is left as it was.
    if (record.speed > 1.0f) {
        // The fraction of the turn made this tick: with dt = 0.05 it is 0.3 above speed 20 and 0.2
        // otherwise.
        const float k = record.speed > 20.0f ? frame.dt * 6.0f : frame.dt * 4.0f;
        PedestrianFrame look{};
        pedestrianLookAt(look, frame.node[3], record.target);
        AiVector right{}, forward{};
        for (int a = 0; a < 3; ++a) {
            right[a] = frame.node[0][a] + (look[0][a] - frame.node[0][a]) * k;
            forward[a] = frame.node[2][a] + (look[2][a] - frame.node[2][a]) * k;
        }
        // Blended rows are neither unit length nor perpendicular. Forward is kept and the other
        // two are rebuilt from it; the operand order matters, as z cross x gives +y and y cross z
        // gives +x, while swapping them would flip the axes.
        forward = normalisedOrUp(forward);
        const AiVector up = normalisedOrUp(cross(forward, right));
        right = cross(up, forward);
        record.node[0] = pose[0] = right;
        record.node[1] = pose[1] = up;
        record.node[2] = pose[2] = forward;
    }
    const AiVector& forward = pose[2];
    for (int a = 0; a < 3; ++a) pose[3][a] = frame.node[3][a] + forward[a] * record.speed * frame.dt;

    // Measured from the position after this tick's move, not from frame.node.
    const AiVector gap{pose[3][0] - record.target[0], pose[3][1] - record.target[1], pose[3][2] - record.target[2]};
    if (std::sqrt(gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2]) < frame.reach) {
        const std::uint16_t points = routes.length(record.route);
        const auto length = static_cast<float>(points);
        // Past the end there is no route point to aim at, so the target is pushed one unit along
        // the heading and the car runs straight on.
        if (length < record.distance) {
            for (int a = 0; a < 3; ++a) record.target[a] += forward[a];
        } else {
            const float step = points == 4 ? 0.15f : 0.4f;
            // With 10 points and distance 9.7, a step of 0.4 would reach 10.1, so the distance is
            // set to 10 and a junction is chosen.
            if (length <= record.distance + step) {
                record.distance = length;
                // A car told to stand still does not choose yet. Its distance stays at the end, so
                // this branch is entered again on a later tick within reach.
                if (record.desiredSpeed > 0.0f) {
                    std::uint32_t signal = 0;
                    const TrafficJunctionChoiceFrame choice{frame.slot, frame.node[3], frame.heightOffset, frame.routes};
                    // The distance was just set to the full length, so the chooser's own end test
                    // passes here.
                    if (chooseTrafficJunction(record, choice, world, random, signal)) {
                        if (signal == 0)
                            moverHook(hooks.leaveTraffic, "leaveTraffic")();
                        else
                            record.requestedState = kDriverJunctionLane;
                    }
                }
            } else {
                record.distance += step;
            }
            // Comes after the choice because that may have changed record.route to a lane. It
            // replaces the target set there, this time with the whole rideHeight added.
            routeTarget(record, routes, 0.0f);
        }
    }

    TrafficMoverResult result;
    result.pose = pose;
    if (frame.wantVelocity)
        result.velocity = AiVector{forward[0] * record.speed, forward[1] * record.speed, forward[2] * record.speed};
    // Without an output range (traffic) there is nothing to scale, and no speed scale to divide by.
    if (frame.outputHigh != frame.outputLow)
        result.output = frame.outputLow + (frame.outputHigh - frame.outputLow) * record.speed / frame.speedScale;
    else
        result.output = frame.outputLow;
    // Closes 18 percent of the gap per call, independent of dt: from 0 towards 10 the speed goes
    // 1.8, then 3.276.
    record.speed += (record.desiredSpeed - record.speed) * 0.18f;
    // Easing alone only creeps closer, so the last thousandth is closed at once.
    if (std::fabs(record.desiredSpeed - record.speed) < 0.001f) record.speed = record.desiredSpeed;
    return result;
}

// False means the car is still more than half a point from the end and nothing has changed, not
// even signal. Callers must look at signal after true, since leaving traffic and taking a lane
// both return it.
bool chooseTrafficJunction(AiDriverRecord& record, const TrafficJunctionChoiceFrame& frame,
                           TrafficJunctionWorld& world, GameRandom& random, std::uint32_t& signal) {
    const AiRouteFunctions& routes = moverRoutes(frame.routes);
    if (record.distance < static_cast<float>(routes.length(record.route)) - 0.5f) return false;
    signal = 0;
    const auto index = trafficSignalForRoute(world.signals, record.route);
    // signal is already 0 here, so a route without a junction, or whose junction has no record,
    // means leaving traffic.
    if (!index || *index >= world.records.size()) return true;
    TrafficJunctionRecord& junction = world.records[*index];
    const auto input = std::find(junction.inputs.begin(), junction.inputs.end(), record.route);
    if (input == junction.inputs.end() || static_cast<std::size_t>(input - junction.inputs.begin()) >= junction.choices.size())
        throw std::runtime_error("traffic junction: the car's route is not one of its inputs");
    const auto i = static_cast<std::uint64_t>(input - junction.inputs.begin());
    const std::vector<std::uint64_t>& choices = junction.choices[i];
    if (choices.size() > 8) throw std::runtime_error("traffic junction: more than 8 choices for an input");
    std::uint64_t chosen = 0;
    // A single choice is taken directly, without the enabled test and without using up a random
    // number.
    if (choices.size() == 1) {
        chosen = choices[0];
    } else {
        // Every output switched off by scripts: the car leaves traffic as at a route's end.
        const bool any = std::any_of(choices.begin(), choices.end(),
                                     [&](std::uint64_t c) { return routeEnabledAt(world, junction, c); });
        if (!any) return true;
        // With 3 choices the draw is taken modulo 24 and divided by 8, so 17 gives index 2.
        // Disabled outputs are drawn again; the check above guarantees that one can be hit.
        do {
            chosen = choices[(random.next() % (8 * choices.size())) / 8];
        } while (!routeEnabledAt(world, junction, chosen));
    }
    // laneEnds and lanes run in parallel: entry n tells which input and output lanes[n] joins.
    std::size_t lane = 0;
    while (lane < junction.laneEnds.size() && !(junction.laneEnds[lane].input == i && junction.laneEnds[lane].output == chosen))
        ++lane;
    if (lane == junction.laneEnds.size() || lane >= junction.lanes.size() || chosen >= junction.outputs.size())
        throw std::runtime_error("traffic junction: no lane joins the car's input and the chosen output");
    // A full queue lets no more cars in: this one leaves traffic instead.
    if (junction.queueCars.size() >= kTrafficQueueLimit) return true;
    // The checks on the junction's data are done before this first write, so a failure in them
    // leaves record and queue untouched. The route must be set before the nearest search, which
    // runs on the new lane.
    record.route = junction.lanes[lane];
    record.nextRoute = junction.outputs[chosen];
    record.distance = routes.nearest(record.route, frame.position, 10, 1.0f);
    routeTarget(record, routes, frame.heightOffset);
    record.flags |= kDriverQueued;
    record.signal = static_cast<std::uint32_t>(*index + 1);
    // Cars and lanes are parallel lists and must grow together; leaving the queue throws when
    // their sizes differ.
    junction.queueCars.push_back(frame.slot);
    junction.queueLanes.push_back(static_cast<std::uint32_t>(lane));
    signal = record.signal;
    return true;
}

bool trafficLightControls(const TrafficLight& light, std::uint32_t route) {
    if (light.routes.size() > 4) throw std::runtime_error("traffic light: more than 4 routes");
    return std::find(light.routes.begin(), light.routes.end(), route) != light.routes.end();
}

// A car stops when a light in a pair that is not letting traffic through controls its input route.
// Cars without a signal and junctions without lights do not stop.
bool trafficStopAtLights(const AiDriverRecord& record, const TrafficJunctionWorld& world) {
    if (record.signal == 0) return false;
    const TrafficJunctionRecord* junction = trafficSignalJunction(world, record.signal);
    if (junction == nullptr) throw std::logic_error("traffic stop test: unknown signal object");
    if (junction->lights.empty()) return false;
    if (junction->lights.size() > kTrafficLightPairLimit)
        throw std::runtime_error("traffic junction: more than 8 light pairs");
    std::uint32_t tested = 0;
    const auto has = [](const std::vector<std::uint32_t>& list, std::uint32_t route) {
        return std::find(list.begin(), list.end(), route) != list.end();
    };
    // Only a car still on an input can be held; one already on a lane inside the junction drives
    // on.
    if (has(junction->inputs, record.route))
        tested = record.route;
    else if (has(junction->lanes, record.route))
        return false;
    for (std::size_t p = 0; p < junction->lights.size(); ++p) {
        // The green pair is skipped only in a phase other than 0, so in phase 0 its lights stop
        // cars as well.
        if (p == junction->greenPair && junction->phase != 0) continue;
        for (const auto& light : junction->lights[p])
            if (light && trafficLightControls(*light, tested)) return true;
    }
    return false;
}

// Does nothing for a car not flagged as queued, so a second call is harmless. The record's route
// and signal are left for the caller to change.
void leaveTrafficJunctionQueue(TrafficJunctionRecord& junction, AiDriverRecord& record, std::uint32_t slot) {
    if ((record.flags & kDriverQueued) == 0) return;
    if (junction.queueCars.size() != junction.queueLanes.size())
        throw std::logic_error("traffic junction queue: car and lane lists differ");
    if (junction.queueCars.empty()) throw std::runtime_error("traffic junction queue: empty");
    // Searches from the back, so if a slot occurs twice its latest entry goes.
    const auto found = std::find(junction.queueCars.rbegin(), junction.queueCars.rend(), slot);
    if (found == junction.queueCars.rend())
        throw std::runtime_error("traffic junction queue: car " + std::to_string(slot) + " is not queued");
    // Turns the reverse iterator into a forward index: in a queue of 3, a hit on the last car
    // gives 3 - 0 - 1 = 2.
    const auto at = static_cast<std::size_t>(junction.queueCars.rend() - found - 1);
    // The last entry fills the gap in both lists, so removal does not keep the order: taking 7 out
    // of 7, 3, 9 leaves 9, 3.
    junction.queueCars[at] = junction.queueCars.back();
    junction.queueLanes[at] = junction.queueLanes.back();
    junction.queueCars.pop_back();
    junction.queueLanes.pop_back();
    record.flags = static_cast<std::uint8_t>(record.flags & ~kDriverQueued);
}

}  // namespace vorel::runtime
