// The traffic cars' brake lights and their view culling: the lamp nodes and glow points of
// each car from its vehicle's model and record, the cars tested against the frame's view
// every draw (a culled car's lights do not glow), and the light changes of each drive put on
// the scene instances and the particle system, with the glows following their cars.
#include "game/session/level_session.hpp"

#include "assets/model.hpp"
#include "render/render_math.hpp"
#include "runtime/traffic/traffic_car_lights.hpp"
#include "runtime/world/visibility.hpp"

#include <cmath>

namespace game_level {
namespace {

// The point moved by the matrix's rotation and translation.
std::array<float, 3> worldOf(const std::array<float, 16>& m, const std::array<float, 3>& p) {
    // The axes sit in elements 0, 4 and 8 onward and the translation in 12 to 14. With unrotated
    // axes and a translation of (10, 0, 5), the point (1, 2, 3) becomes (11, 2, 8).
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

}  // namespace

// Needs trafficVehicle to be filled, which is why loadTraffic calls it last. A slot without a
// vehicle or a readable model keeps zero points and a zero radius, and no lights are set up for
// it.
void LevelSession::setupTrafficCarLights() {
    const std::size_t cars = traffic.system.cars.size();
    trafficLights = std::make_shared<vorel::runtime::TrafficCarLights>();
    trafficLights->load(cars);
    trafficLightPoints.assign(cars, {});
    trafficCullBounds.assign(cars, {});
    for (std::size_t slot = 0; slot < cars; ++slot) {
        const std::optional<std::size_t> row = trafficVehicle[slot];
        if (!row) continue;
        const std::string& path = scene->instanceModel(propInstances[vehicleDrives[*row].drawableIndex]);
        const std::optional<vorel::assets::Model> model = archive.parseIfPresent(path, vorel::assets::parseModel);
        if (!model) continue;
        const vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[*row]];
        vorel::runtime::TrafficBrakeLightClass lightClass;
        lightClass.models = record.brakeLightModels;
        lightClass.locators = record.brakeLightLocators;
        lightClass.particle = record.brakeLightParticle;
        const vorel::runtime::TrafficBrakeLights brake = vorel::runtime::makeTrafficBrakeLights(lightClass, model->nodeNames);
        trafficLights->setup(slot, brake);
        for (std::size_t j = 0; j < brake.glowNodes.size(); ++j) {
            const std::int32_t node = brake.glowNodes[j];
            // A glow without a valid node is skipped but keeps its place in the list, so index j
            // means the same glow in glowNodes, trafficLightPoints and glowIds. Its point stays at
            // the model's origin.
            if (node < 0 || static_cast<std::size_t>(node) >= model->nodeNames.size()) continue;
            // Only the translation is kept: the node's position in the model's own space, which
            // worldOf later carries into the world with the vehicle's matrix.
            const std::array<float, 16> m = vorel::assets::nodeDrawMatrix(*model, static_cast<std::size_t>(node));
            trafficLightPoints[slot][j] = {m[12], m[13], m[14]};
        }
        std::array<float, 3> centre{}, half{};
        if (vorel::assets::modelBounds(archive, path, centre.data(), half.data())) {
            // The radius is the length of the half extents, so the sphere reaches the box's
            // corners: halves of 3, 4 and 12 give 13.
            trafficCullBounds[slot] = {centre, std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2])};
        }
    }
}

void LevelSession::cullTrafficCars(const std::array<float, 16>& view, float fov, float aspect, float nearDistance,
                                   float farDistance) {
    // There are no lights before the traffic is loaded, and a frame may be drawn by then.
    if (!trafficLights) return;
    // Inverting the view gives the camera's placement in the world: its axes in the first three
    // columns and the eye in elements 12 to 14. As the name of the helper says, this suits a view
    // made of rotation and translation only.
    const std::array<float, 16> world = vorel::render::rigidInverse(view);
    vorel::runtime::ViewCamera camera;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        camera.rows[axis] = {world[4 * axis], world[4 * axis + 1], world[4 * axis + 2]};
    }
    // The renderer's view looks down its -z axis; the view test wants the direction looked in.
    for (float& c : camera.rows[2]) c = -c;
    camera.eye = {world[12], world[13], world[14]};
    vorel::runtime::viewScales(fov, aspect, camera.scaleX, camera.scaleY);
    camera.near = nearDistance;
    camera.far = farDistance;
    const std::array<vorel::runtime::ViewPlane, 6> planes = vorel::runtime::viewPlanes(camera);
    for (std::size_t slot = 0; slot < trafficVehicle.size(); ++slot) {
        const std::optional<std::size_t> row = trafficVehicle[slot];
        // A disabled car is not tested, so the lights keep the last culled result they were given
        // for it.
        if (!row || objectState.isDisabled(boardingVehicles[*row].name)) continue;
        vorel::runtime::ViewNode node;
        node.matrix = game_traffic::matrixPose(boardingVehicles[*row].matrix);
        node.centre = trafficCullBounds[slot].centre;
        node.radius = trafficCullBounds[slot].radius;
        // A car faded out completely counts as not shown, whatever its position in the view.
        node.shown = traffic.system.manager.fades.at(slot) != 0;
        node.enabled = true;
        node.sphereTest = true;
        trafficLights->setNodeCulled(slot, vorel::runtime::viewNodeCulled(camera, planes, node));
    }
}

// Dereferences the lights and the particle system without a test, so both must exist before the
// first drive.
void LevelSession::applyTrafficCarLights() {
    vorel::runtime::TrafficCarLights& carLights = *trafficLights;
    trafficLightsOff.resize(trafficVehicle.size(), false);
    for (std::size_t slot = 0; slot < trafficVehicle.size(); ++slot) {
        const std::optional<std::size_t> row = trafficVehicle[slot];
        if (!row) continue;
        if (objectState.isDisabled(boardingVehicles[*row].name)) {
            // The flag makes disable run once, when the car becomes disabled, and not on every
            // update after. It is cleared as soon as the car is enabled again, ready for the next
            // time.
            if (!trafficLightsOff[slot]) carLights.disable(slot);
            trafficLightsOff[slot] = true;
        } else {
            trafficLightsOff[slot] = false;
        }
    }
    // Taken after the loop above, so that changes caused by disabling a car can go out in this
    // same pass.
    const vorel::runtime::TrafficCarLightChanges changes = carLights.takeChanges();
    for (const vorel::runtime::TrafficCarPartChange& change : changes.changes) {
        const std::optional<std::size_t> row = trafficVehicle.at(change.car);
        if (!row) continue;
        scene->setInstanceNodeShown(propInstances[vehicleDrives[*row].drawableIndex], static_cast<int>(change.node),
                                    change.shown, change.level);
    }
    vorel::runtime::ParticleSystem& system = *particles->system;
    for (const vorel::runtime::TrafficCarGlowRequest& request : changes.glowRequests) {
        // A stop needs only the particle id, so it is handled before the vehicle lookup and works
        // for a slot without a vehicle too.
        if (!request.start) {
            system.stop(request.id, 0);
            continue;
        }
        const std::optional<std::size_t> row = trafficVehicle.at(request.car);
        if (!row) continue;
        vorel::runtime::ParticleStart start;
        const std::array<float, 3> at =
            worldOf(boardingVehicles[*row].matrix, trafficLightPoints.at(request.car).at(request.slot));
        start.position = {at[0], at[1], at[2]};
        const std::uint32_t id = system.start(static_cast<std::uint32_t>(request.particle), start);
        // The id is reported back even when it is 0. Such a glow gets no callback, and the loop at
        // the end treats 0 as nothing to move.
        carLights.glowStarted(request.car, request.slot, id);
        if (id == 0) continue;
        // The glow may outlive the lights (the particles are the session's to the end): the
        // callback reaches them only while they exist.
        system.setCallback(id, [weak = std::weak_ptr<vorel::runtime::TrafficCarLights>(trafficLights),
                                car = request.car](std::uint32_t emitter, int event) {
            if (const std::shared_ptr<vorel::runtime::TrafficCarLights> alive = weak.lock()) {
                alive->glowEvent(car, emitter, event);
            }
        });
    }
    // Running glows do not follow a car by themselves: each pass moves every one with a nonzero id
    // to its light point under the vehicle's current matrix.
    for (std::size_t slot = 0; slot < trafficVehicle.size(); ++slot) {
        const std::optional<std::size_t> row = trafficVehicle[slot];
        if (!row || slot >= carLights.lights.size()) continue;
        const vorel::runtime::TrafficBrakeLights& car = carLights.lights[slot];
        for (std::size_t j = 0; j < car.glowIds.size(); ++j) {
            if (car.glowIds[j] == 0) continue;
            const std::array<float, 3> at = worldOf(boardingVehicles[*row].matrix, trafficLightPoints[slot][j]);
            system.setPosition(car.glowIds[j], {at[0], at[1], at[2]});
        }
    }
}

}  // namespace game_level
