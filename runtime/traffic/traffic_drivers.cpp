/*
 * Runs the driver of every occupied traffic slot once per update and mirrors the outcome into the
 * manager. A driver record shares its index with the manager's slot, and the held car and whistle
 * are shared by all of them. For each car, hooks are bound to locals of that pass, then input,
 * state change and post step run in that order on one working pose. Changed poses and events are
 * collected in the result for the caller to apply. A slot's removal has to be handled before it is
 * started again, since the old signal is needed to leave its queue.
 */
#include "runtime/traffic/traffic_drivers.hpp"

#include "runtime/traffic/traffic_route_mover.hpp"
#include "runtime/vehicles/vehicle_drivetrain.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace vorel::runtime {

namespace {

// Turns a failed lookup into an exception naming the signal, so the callers can use the junction
// without a null test.
TrafficJunctionRecord& signalJunction(TrafficJunctionWorld& world, std::uint32_t signal) {
    TrafficJunctionRecord* junction = trafficSignalJunction(world, signal);
    if (junction == nullptr) throw std::logic_error("traffic driver: unknown signal object " + std::to_string(signal));
    return *junction;
}

// Ids are slot + 1 because 0 means that no car is held. The node bytes stay null, so a release
// through this view changes the record but no node flags.
TrafficRaceTrimCar heldView(std::uint64_t slot, TrafficDriverEntry& entry) {
    TrafficRaceTrimCar car;
    car.id = static_cast<std::uint32_t>(slot + 1);
    car.record = &entry.record;
    car.raceStart = &entry.steering.raceStart;
    return car;
}

}  // namespace

// Replaces all records with one per ride height, in slot order. The setKinematic hook does nothing
// here, so loading reaches no body.
void TrafficDrivers::load(const std::vector<float>& rideHeights) {
    entries.clear();
    AiDriverHooks hooks;
    hooks.setKinematic = [](bool) {};
    for (const float height : rideHeights) {
        TrafficDriverEntry entry;
        entry.record = createAiDriverRecord(height, AiPose{}, hooks);
        entries.push_back(entry);
    }
}

// Only requests the start state: `state` itself is reset to none, and the change is left to a
// later driver run. An out-of-range slot throws from at().
void TrafficDrivers::start(std::uint64_t slot, std::uint32_t route, std::uint32_t signal, float distance,
                           const AiPose& pose) {
    AiDriverRecord& record = entries.at(slot).record;
    record.flags |= kDriverActive;
    record.state = kDriverNone;
    record.requestedState = kDriverStart;
    record.distance = distance;
    record.route = route;
    record.signal = signal;
    record.node = pose;
}

void TrafficDrivers::leaveQueue(std::uint64_t slot, TrafficJunctionWorld& world) {
    AiDriverRecord& record = entries.at(slot).record;
    // An inactive driver or one without a signal is in no queue to leave, and signal 0 must not
    // reach the lookup, which throws for unknown signals.
    if ((record.flags & kDriverActive) == 0 || record.signal == 0) return;
    leaveTrafficJunctionQueue(signalJunction(world, record.signal), record, static_cast<std::uint32_t>(slot));
}

void TrafficDrivers::removed(std::uint64_t slot, TrafficJunctionWorld& world) {
    // The queue comes first: releasing the held car clears its active flag, and leaveQueue returns
    // early for an inactive driver, which would leave the car queued.
    leaveQueue(slot, world);
    TrafficRaceTrimCar car = heldView(slot, entries.at(slot));
    releaseTrafficHeldCar(car, held);
}

void TrafficDrivers::removed(const std::vector<TrafficEvent>& events, TrafficJunctionWorld& world) {
    for (const TrafficEvent& event : events)
        if (event.kind == kTrafficEventRemoved) removed(event.slot, world);
}

TrafficDriveResult TrafficDrivers::drive(TrafficManager& manager, TrafficJunctionWorld& world,
                                         const AiRouteFunctions& routes, const TrafficDriveStep& step,
                                         GameRandom& random) {
    // Slots and records are matched by index alone, so differing counts would pair cars with the
    // wrong drivers. This is checked even when no body function is given.
    if (manager.slots.size() != entries.size())
        throw std::logic_error("traffic driver: the manager's cars and the driver records differ");
    TrafficDriveResult result;
    if (!step.body) return result;
    std::vector<TrafficObstacle> others;
    for (std::uint64_t slot = 0; slot < entries.size(); ++slot) {
        if (manager.slots[slot].free != 0) continue;
        const std::optional<TrafficCarBody> body = step.body(slot);
        // An occupied slot without a body is skipped whole: its record does not advance and its
        // manager slot keeps the values of an earlier update.
        if (!body) continue;
        TrafficDriverEntry& entry = entries[slot];
        AiDriverRecord& record = entry.record;
        AiDriverVehicle& vehicle = entry.vehicle;
        // Hooks and steps work on this copy of the body's pose. `moved` records whether anything
        // wrote to it, which decides at the end if the pose is reported.
        AiPose node = body->pose;
        bool moved = false;
        std::vector<TrafficContactEntry> contacts;
        std::vector<TrafficStateEvent> events;

        TrafficStateContext context;
        context.record = &record;
        context.vehicle = &vehicle;
        context.steering = &entry.steering;
        context.node = &node;
        context.moved = &moved;
        context.speedCap = body->speedCap;
        context.reach = body->reach;
        context.endFlag = step.pursuitEndFlag;
        // Optional step functions are bound only when present, since a wrapper around an empty one
        // would look set and then throw when called.
        if (step.copyInputs) context.copyInputs = [&step, slot] { step.copyInputs(slot); };
        if (step.normalGravity) context.normalGravity = [&step, slot] { step.normalGravity(slot); };
        if (step.wakeBody) context.wakeBody = [&step, slot] { step.wakeBody(slot); };
        if (step.setListed) context.setListed = [&step, slot](bool on) { step.setListed(slot, on); };
        // The gathered list is kept outside the hook because the slide hook works on it
        // afterwards. Clearing first means that without a gather function the count is 0 and the
        // slide has nothing to push against.
        context.contactHooks.gather = [&step, &contacts, slot](const AiVector& position, const AiVector& radii,
                                                               const TrafficContactDescriptor& descriptor,
                                                               std::uint32_t limit) {
            contacts.clear();
            if (step.gather) contacts = step.gather(slot, position, radii, descriptor, limit);
            return static_cast<std::uint32_t>(contacts.size());
        };
        const float reach = body->reach;
        context.contactHooks.slide = [&step, &contacts, slot, reach](AiVector& move, std::uint32_t) {
            // Bit 0 of slideFlags becomes the car's flag: set, the slide stops at the first hit;
            // clear, it performs full pushes. A per-slot pushOf takes precedence over the common
            // push.
            const TrafficContactCar car{static_cast<std::uint32_t>(slot + 1), 0,
                                        static_cast<std::uint8_t>(step.slideFlags & 1), reach};
            TrafficContactSlideHooks slideHooks;
            slideHooks.ignorePair = step.ignorePair;
            slideHooks.push = step.pushOf ? step.pushOf(slot) : step.push;
            slideTrafficCarContacts(car, move, contacts, slideHooks);
        };
        context.events = &events;

        AiDriverHooks hooks;
        connectTrafficDriverStates(hooks, context);
        // These hooks hold references to this pass's locals, so they must not be kept beyond it.
        hooks.setKinematic = [&step, slot](bool on) {
            if (step.setKinematic) step.setKinematic(slot, on);
        };
        // The signal comes from the caller, but the route tested is the one in the record at the
        // time of the call.
        hooks.signalLetsPass = [&world, &record](std::uint32_t signal) {
            return trafficJunctionAllowsCar(signalJunction(world, signal), record.route);
        };
        hooks.leaveSignalQueue = [&world, &record, slot](std::uint32_t signal) {
            leaveTrafficJunctionQueue(signalJunction(world, signal), record, static_cast<std::uint32_t>(slot));
        };
        hooks.snapTarget = [&step, &record] { snapTrafficTarget(record, step.ground); };
        hooks.chooseNextRoute = [&world, &routes, &random, &node, slot](AiDriverRecord& driver, std::uint32_t& junction) {
            const TrafficJunctionChoiceFrame frame{static_cast<std::uint32_t>(slot), node[3], 0.0f, &routes};
            return chooseTrafficJunction(driver, frame, world, random, junction);
        };
        hooks.leaveTraffic = [&manager, &result, slot] { leaveTraffic(manager, slot, &result.events); };
        // The whistle is compared with this step's update number when a driver asks, so one stop
        // applies to all cars.
        hooks.stopAll = [this, &step] { return trafficWhistleStops(whistle, step.update); };
        hooks.lights = [&step, &entry, slot](bool braking, float dt) {
            if (step.lights != nullptr) {
                step.lights->run(slot, braking ? 1.0f : 0.0f, dt);
            } else {
                // Without shared lights the entry's own lamp state is run and the returned changes
                // are dropped. Switches 1, 1, 0 make the lamp follow braking alone.
                TrafficBrakeLightFrame frame;
                frame.switches = {1, 1, 0};
                frame.braking = braking ? 1.0f : 0.0f;
                frame.dt = dt;
                runTrafficBrakeLights(entry.lights, frame);
            }
        };
        hooks.stopAtRouteEnd = [&world, &record] { return trafficStopAtLights(record, world); };
        hooks.setNodeMatrix = [&node, &moved](const AiPose& pose) {
            node = pose;
            moved = true;
        };
        // Without shared lights there is no culling state to consult, and the node counts as
        // hidden.
        hooks.nodeHidden = [&step, slot] { return step.lights == nullptr || step.lights->lights.at(slot).culled; };
        // The mover receives this same hook set, captured by reference, so it can call back into
        // the junction, light and node hooks while it runs. Its pose then replaces the working
        // one, and a velocity is asked for only when the body is kinematic.
        hooks.moveAlongRoute = [&step, &world, &routes, &random, &hooks, &node, &moved, slot,
                                reach](AiDriverRecord& driver) {
            TrafficMoverFrame frame;
            frame.slot = static_cast<std::uint32_t>(slot);
            frame.node = node;
            frame.dt = step.dt;
            frame.reach = reach;
            frame.heightOffset = 0.0f;
            frame.wantVelocity = step.isKinematic && step.isKinematic(slot);
            frame.routes = &routes;
            const TrafficMoverResult moverResult = runTrafficRouteMover(driver, frame, world, hooks, random);
            node = moverResult.pose;
            if (moverResult.velocity && step.setVelocity) step.setVelocity(slot, *moverResult.velocity);
            moved = true;
        };

        others.clear();
        // The car's own obstacle is left out so that it does not brake for itself. Slot numbers
        // are compared only for traffic cars; another kind of obstacle with the same number stays
        // in.
        for (const TrafficObstacle& obstacle : step.obstacles)
            if (!(obstacle.trafficCar && obstacle.slot == slot)) others.push_back(obstacle);
        AiDriverInputFrame input;
        input.pose = node;
        input.halfWidth = body->halfWidth;
        input.halfHeight = body->halfHeight;
        input.halfLength = body->halfLength;
        input.groundOffset = 0.0f;
        input.dt = step.dt;
        input.resultFlag = true;
        input.obstacles = others;
        input.routes = &routes;
        runAiDriverInput(record, vehicle, input, hooks);

        AiDriverStateFrame stateFrame;
        // Read again after the input step, whose hooks may have moved the node; the transposed
        // pose has to come from the same matrix.
        stateFrame.pose = node;
        stateFrame.transposed = transposedDriverPose(node);
        stateFrame.groundOffset = 0.0f;
        stateFrame.forwardSpeed = body->forwardSpeed;
        stateFrame.bodyMode = body->bodyMode;
        stateFrame.routes = &routes;
        // Lane events come from comparing the state around this one call. Leaving is reported only
        // for a change to driving the route; a car that goes from the lane to some other state
        // produces no event here.
        const std::uint8_t before = record.state;
        runAiDriverStateChange(record, vehicle, stateFrame, hooks, random);
        if (record.state == kDriverJunctionLane && before != kDriverJunctionLane)
            result.driveEvents.push_back({kTrafficDriveEnteredLane, slot, record.signal});
        else if (before == kDriverJunctionLane && record.state == kDriverDriveRoute)
            result.driveEvents.push_back({kTrafficDriveLeftLane, slot, record.signal});

        // Sampled after input and state change, so only a change made by the post step counts.
        // Full brake is exactly 1.0: going from 1.0 to 0.4 reports off, 0.4 to 0.0 reports
        // nothing, and 0.7 to 1.0 reports on.
        const float brakeBefore = vehicle.brake;
        AiDriverPostFrame post;
        post.pose = node;
        post.dt = step.dt;
        post.forwardSpeed = body->forwardSpeed;
        post.angularSpeed = body->angularSpeed;
        post.clock = step.clock;
        post.wheels = body->wheels;
        post.wheelsOnGround = body->wheelsOnGround;
        post.routes = &routes;
        runAiDriverPostStep(record, vehicle, post, hooks, random);
        // A knocked car's brake belongs to its body, not to traffic: no brake events.
        if (record.state != kDriverKnocked) {
            if (brakeBefore == 1.0f && vehicle.brake != 1.0f)
                result.driveEvents.push_back({kTrafficDriveBrakeOff, slot, record.signal});
            else if (brakeBefore != 1.0f && vehicle.brake == 1.0f)
                result.driveEvents.push_back({kTrafficDriveBrakeOn, slot, record.signal});
        }

        // Copied after all three steps, so the manager sees the final state of this update.
        TrafficManagerSlot& out = manager.slots[slot];
        out.state = record.state;
        out.started = static_cast<std::uint8_t>(record.flags & kDriverActive);
        out.requestedState = record.requestedState;
        out.hidden = record.hiddenTicks > 0 ? 1 : 0;
        out.speed = record.speed;
        out.distance = record.distance;
        // The record names its route by id while the manager wants an index into its routes. An id
        // missing from the table leaves the slot without a route.
        const std::optional<std::uint64_t> index = trafficRouteIndex(manager.routes, record.route);
        out.route = index ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*index)) : std::nullopt;
        out.position = node[3];

        // A car whose pose nothing wrote is not listed, so the caller can leave its body where it
        // is.
        if (moved) result.nodes.push_back({slot, node});
        for (TrafficStateEvent& event : events) result.stateEvents.push_back({slot, std::move(event)});
    }
    return result;
}

// Adds route following to the junction-based functions. `follow` keeps pointers to the spawns and
// the route table, so both must outlive the returned functions.
AiRouteFunctions trafficDriverRouteFunctions(const TrafficJunctions& junctions, const assets::PregenSpawns& spawns,
                                             const TrafficRouteTable& routeTable) {
    AiRouteFunctions functions = trafficRouteFunctions(junctions);
    const assets::PregenSpawns* points = &spawns;
    const TrafficRouteTable* table = &routeTable;
    functions.follow = [points, table](const AiVector& probe, AiPose& pose, AiVector& target, std::uint32_t& route,
                                       float& distance) {
        // The search covers the points of the cell at the probe's x and z and also gets the pose's
        // third row. On a miss the outputs keep their old values and the caller gets false.
        const std::vector<TrafficRoutePoint> cell = trafficRouteCell(*points, probe[0], probe[2]);
        const std::optional<TrafficRouteHit> hit = findTrafficRoutePoint(cell, *table, {probe, pose[2]});
        if (!hit) return false;
        target = hit->position;
        route = hit->route;
        distance = hit->distance;
        return true;
    };
    return functions;
}

// Speed at the given engine rpm in one gear, counted from 1, so gear 1 reads index 0, while 0 and
// negative gears throw.
float vehicleTopGearSpeed(float rpm, int gear, float finalDrive, float wheelRadius) {
    if (gear < 1 || gear > static_cast<int>(kGearRatios.size()))
        throw std::out_of_range("vehicle gear count " + std::to_string(gear) + " is outside the 7 ratios");
    const float ratio = kGearRatios[static_cast<std::size_t>(gear - 1)];
    // Engine rpm over the combined ratio is wheel rpm; 2 pi / 60 makes that radians per second,
    // and the radius makes it a road speed. At 6000 rpm, a combined ratio of 10 and a radius of
    // 0.3 give about 18.85. The absolute value keeps a negative ratio from turning the speed
    // negative.
    return rpm / std::fabs(finalDrive * ratio) * 0.10471975f * wheelRadius;
}

}  // namespace vorel::runtime
