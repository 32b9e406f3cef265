/*
 * Runs script cars on the same driver code as traffic cars, and works out what contacts do to a
 * pursued car and how its hearts are displayed. An update copies the car's pose into a short-lived
 * step, builds hooks that write to that step, runs the driver through them and turns the step into
 * the result. Contacts pass a filter before they reach the damage rule, and the two are coupled
 * through the hold count in the driver record: a refused collision sets it and the filter reads
 * it. The hearts display keeps its last counts between calls, since its blend depends on what was
 * shown before.
 */
#include "runtime/traffic/script_cars.hpp"

#include "runtime/traffic/traffic_route_mover.hpp"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace vorel::runtime {

namespace {

constexpr float kDamagingContactSpeed = 3.0f;
constexpr std::uint8_t kContactImmunityTicks = 128;

}  // namespace

AiRouteFunctions levelPathRouteFunctions(const assets::Level& level) {
    // The first path of a name key answers for it, as a level lookup by name would.
    auto index = std::make_shared<std::unordered_map<std::uint32_t, std::size_t>>();
    // emplace leaves an existing key alone, which is what makes the first of two paths with the
    // same key win; assigning through the index operator would let the last one win.
    for (std::size_t i = 0; i < level.paths.size(); ++i) index->emplace(level.paths[i].nameHash, i);
    // The returned functions keep this bare pointer, so the level must outlive them. The index is
    // shared, so copies of the functions use one table.
    const assets::Level* l = &level;
    AiRouteFunctions functions =
        pathRouteFunctions([l, index](std::uint32_t route) -> const assets::LevelPath& {
            const auto found = index->find(route);
            if (found == index->end())
                throw std::invalid_argument("script car route " + std::to_string(route) + " is no path of the level");
            return l->paths[found->second];
        });
    // Script cars never rejoin a route and their paths end at no junction.
    functions.follow = [](const AiVector&, AiPose&, AiVector&, std::uint32_t&, float&) { return false; };
    functions.signal = [](std::uint32_t) { return std::uint32_t{0}; };
    return functions;
}

// ---- Driving a script car.

namespace {

// What the hooks of one update change besides the driver's parts.
struct ScriptCarStep {
    AiPose node{};
    bool moved = false;
    std::vector<TrafficStateEvent> events;
};

// Must run before the hooks are built, because they keep these pointers and dereference them
// without a further test.
void checkParts(const ScriptCarDriver& driver) {
    if (!driver.record || !driver.vehicle || !driver.steering || !driver.lights || !driver.kinematic || !driver.inputs)
        throw std::logic_error("script car driver: a part of the car is missing");
}

// The hooks shared with traffic cars, then the script car's own: it has no junctions, no
// traffic manager and no route mover, and counts as out of sight.
AiDriverHooks scriptCarHooks(const ScriptCarDriver& driver, const ScriptCarFrame& frame, ScriptCarStep& step) {
    TrafficStateContext context;
    context.record = driver.record;
    context.vehicle = driver.vehicle;
    context.steering = driver.steering;
    context.node = &step.node;
    context.moved = &step.moved;
    context.speedCap = frame.pursuerSpeed;
    context.reach = frame.reach;
    context.endFlag = frame.pursuitEndFlag;
    // Captures the frame's values rather than the frame, while other hooks hold the step by
    // reference; the hooks as a whole must therefore not outlive the step.
    context.copyInputs = [vehicle = driver.vehicle, inputs = driver.inputs, code = frame.stateCode,
                          flag = frame.inputFlag, speed = frame.forwardSpeed] {
        *inputs = copyVehicleRecordInputs(*vehicle, code, flag, speed).inputs;
    };
    context.setListed = frame.setListed;
    // A script car pushes nothing aside: its gather finds nothing.
    context.contactHooks.gather = [](const AiVector&, const AiVector&, const TrafficContactDescriptor&,
                                     std::uint32_t) { return std::uint32_t{0}; };
    context.contactHooks.slide = [](AiVector&, std::uint32_t) {};
    context.events = &step.events;

    AiDriverHooks hooks;
    // Comes before the assignments below so that the script car's own hooks win over any that the
    // shared set-up fills in.
    connectTrafficDriverStates(hooks, context);
    hooks.setKinematic = [kinematic = driver.kinematic](bool on) { *kinematic = on ? 1 : 0; };
    hooks.snapTarget = frame.snapTarget;
    // The one place here that writes both the pose and the moved flag directly; without the flag,
    // finish would drop the new pose.
    hooks.setNodeMatrix = [&step](const AiPose& pose) {
        step.node = pose;
        step.moved = true;
    };
    // In an empty junction world every route end leaves traffic, which a script car ignores.
    hooks.chooseNextRoute = [&step, routes = frame.routes](AiDriverRecord& record, std::uint32_t& junction) {
        TrafficJunctionWorld none;
        // A local generator with a fixed seed, so this choice draws nothing from the caller's
        // random sequence.
        GameRandom random(1);
        const TrafficJunctionChoiceFrame choice{0, step.node[3], 0.0f, routes};
        return chooseTrafficJunction(record, choice, none, random, junction);
    };
    hooks.leaveTraffic = [] {};
    hooks.stopAll = [] { return false; };
    hooks.lights = [lights = driver.lights](bool braking, float dt) {
        runTrafficBrakeLights(*lights, TrafficBrakeLightFrame{{1, 1, 0}, braking ? 1.0f : 0.0f, dt});
    };
    hooks.nodeHidden = [] { return true; };
    hooks.signalLetsPass = nullptr;
    hooks.leaveSignalQueue = nullptr;
    hooks.stopAtRouteEnd = nullptr;
    hooks.moveAlongRoute = nullptr;
    return hooks;
}

// Uses the step up: its events are moved out, and the node is filled in only if a hook marked it
// as moved.
ScriptCarResult finish(ScriptCarStep& step) {
    ScriptCarResult result;
    if (step.moved) result.node = step.node;
    result.events = std::move(step.events);
    return result;
}

}  // namespace

ScriptCarResult runScriptCarDriver(const ScriptCarDriver& driver, const ScriptCarFrame& frame, GameRandom& random) {
    checkParts(driver);
    ScriptCarStep step;
    step.node = frame.pose;
    const AiDriverHooks hooks = scriptCarHooks(driver, frame, step);

    AiDriverInputFrame input;
    input.pose = step.node;
    input.halfWidth = frame.halfWidth;
    input.halfHeight = frame.halfHeight;
    input.halfLength = frame.halfLength;
    input.dt = frame.dt;
    input.matchSpeed = frame.matchSpeed;
    input.matchedSpeed = frame.pursuerSpeed;
    input.resultFlag = true;
    input.routes = frame.routes;
    runAiDriverInput(*driver.record, *driver.vehicle, input, hooks);

    // Reads the pose from the step, not from the frame, so a pose set by a hook during the input
    // run above is what the state change works with.
    AiDriverStateFrame state;
    state.pose = step.node;
    state.transposed = transposedDriverPose(step.node);
    state.forwardSpeed = frame.forwardSpeed;
    state.routes = frame.routes;
    runAiDriverStateChange(*driver.record, *driver.vehicle, state, hooks, random);
    return finish(step);
}

// Starts from a fresh step, so a pose set during runScriptCarDriver reaches this call only if the
// caller has put it into frame.pose.
ScriptCarResult runScriptCarPostStep(const ScriptCarDriver& driver, const ScriptCarFrame& frame, GameRandom& random) {
    checkParts(driver);
    ScriptCarStep step;
    step.node = frame.pose;
    const AiDriverHooks hooks = scriptCarHooks(driver, frame, step);
    AiDriverPostFrame post;
    post.pose = step.node;
    post.dt = frame.dt;
    post.forwardSpeed = frame.forwardSpeed;
    post.routes = frame.routes;
    runAiDriverPostStep(*driver.record, *driver.vehicle, post, hooks, random);
    return finish(step);
}

TrafficScriptEvent vorelEndEntry(VehicleRecord& vehicle) {
    std::uint8_t stopped = 0;
    TrafficScriptEvent event = enterTrafficStopping(stopped, 0);
    vehicle.forcedStop = stopped != 0;
    return event;
}

// ---- Contacts and damage.

std::optional<DamageMessage> voreldCarContactDamage(const AiDriverRecord& record, const VoreldCarContact& contact) {
    if (record.state != kDriverPursued || record.holdTicks != 0) return std::nullopt;
    // The speed limit is exclusive: 3.0 does no damage. Written as a negated comparison so that a
    // NaN speed is rejected too.
    if (contact.touching == 0 || contact.excluded != 0 || !(contact.speed > kDamagingContactSpeed)) return std::nullopt;
    return DamageMessage{1, 0.0f, kDamageCollision, 0, 0};
}

// The first flag returned tells that the car is stopping, the second is set only by the hit that
// caused it. Hearts are not worn down one by one: with 3 hearts, an amount of 1 leaves all 3,
// while with 1 heart it stops a pursued car.
VoreldDamageOutcome voreldCarDamage(AiDriverRecord& record, VehicleRecord& vehicle, const DamageMessage& damage) {
    if (record.requestedState == kDriverStopping) return {true, false};
    // Without this test, any amount from 0 up would pass the comparison below and stop a car that
    // has no hearts.
    if (vehicle.hearts == 0) return {false, false};
    if (damage.amount < std::int32_t{vehicle.hearts} || damage.source == kDamageDestroys ||
        record.state != kDriverPursued) {
        // As long as this count is not zero, voreldCarContactDamage yields no message, so a
        // lasting contact does not hit on every update.
        if (damage.kind == kDamageCollision) record.holdTicks = kContactImmunityTicks;
        return {false, false};
    }
    record.requestedState = kDriverStopping;
    vehicle.hearts = 0;
    return {true, true};
}

// A hit carries its velocity scale even when the damage rule refuses the damage; only a contact
// that fails the filter returns nothing.
std::optional<VoreldContactHit> voreldCarContact(AiDriverRecord& record, VehicleRecord& vehicle,
                                                 const VoreldCarContact& contact) {
    const std::optional<DamageMessage> message = voreldCarContactDamage(record, contact);
    if (!message) return std::nullopt;
    return VoreldContactHit{*message, voreldCarDamage(record, vehicle, *message),
                            voreldCarVelocityScale(contact.speed)};
}

float voreldCarVelocityScale(float speed) {
    // Also catches NaN, which would otherwise reach the division.
    if (!(speed < 36.0f)) return 0.4f;
    // Truncated as a float: a huge negative speed must not reach an integer conversion.
    const float band = std::trunc(speed / 12.0f);
    // Bands are 12 wide: a speed of 20 gives 1.67, truncated to 1, hence 0.8. Speeds between -12
    // and 0 truncate to negative zero, which equals 0, and get 0.9.
    if (band == 0.0f) return 0.9f;
    if (band == 1.0f) return 0.8f;
    if (band == 2.0f) return 0.7f;
    return 0.4f;
}

// ---- The target-hearts display.

namespace {

// A change of hearts blends from the previous count; a steady display rests on its second
// value, except for the maximum of 255 that never shows.
std::array<float, 2> heartsBlend(const TargetHeartsDisplay& display) {
    if (display.previousHearts != display.hearts || display.maxHearts == 255) return {1.0f, 0.0f};
    return {0.0f, 1.0f};
}

}  // namespace

void setTargetHearts(TargetHeartsDisplay& display, const TargetHeartsSource& source) {
    if (source.kind == 1 || source.kind == 2) {
        std::string path = "Sprites/portraits/%s.png";
        path.replace(path.find("%s"), 2, source.portrait);
        display.portraitPath = path;
        // A maximum of 0 or 255 keeps the display hidden, though its counts are still updated.
        display.visible = source.maxHearts >= 1 && source.maxHearts <= 254;
        // A different maximum is taken as a new target whose previous count starts full: maximum 3
        // with 2 hearts gives previous 3 and blend {1, 0}. Repeating the same source gives
        // previous 2 and blend {0, 1}.
        if (source.maxHearts != display.maxHearts) {
            display.maxHearts = source.maxHearts;
            display.previousHearts = source.maxHearts;
        } else {
            // Has to happen before hearts is overwritten below, or the change would be lost and no
            // blend would start.
            display.previousHearts = display.hearts;
        }
        display.hearts = source.hearts;
        display.blend = heartsBlend(display);
        display.vehicleName = source.vehicleName;
        return;
    }
    // An unknown kind throws before anything in the display has changed.
    if (source.kind != kTargetHeartsOff)
        throw std::invalid_argument("target hearts kind " + std::to_string(source.kind) + " is unknown");
    if (display.maxHearts == 0) {
        display.visible = false;
        display.previousHearts = display.hearts;
        display.hearts = 0;
        display.blend = heartsBlend(display);
    } else {
        display.visible = false;
        display.previousHearts = 0;
        display.hearts = 0;
        // With the maximum back at 0, the next target with a non-zero maximum counts as new, even
        // if it has the same maximum as the last one.
        display.maxHearts = 0;
        display.blend = {0.0f, 1.0f};
    }
    display.vehicleName.clear();
}

TargetHeartsDisplay targetHeartsOff() { return TargetHeartsDisplay{}; }

bool vehicleReturnShowsTarget(bool seated, std::optional<std::uint8_t> driverState) {
    // An empty driver state never equals a value, so a car without one gives false.
    return !seated && driverState == kDriverPursued;
}

// ---- Pursuit set-up.

void voreldNodeTest(bool flag, TrafficNodeBytes& nodeBytes) {
    if (!flag) return;
    nodeBytes.level = 255;
    // Clears just the test bits and leaves the other flags as they were.
    nodeBytes.flags &= static_cast<std::uint8_t>(~kDriverNodeTests);
}

}  // namespace vorel::runtime
