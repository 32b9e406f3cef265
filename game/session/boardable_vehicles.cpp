// The level's boardable vehicles: the wheels and parts of the vehicle records placed in the
// scene, one row per placed vehicle whose model has a collision box (what boarding sees, its
// record and the session's driving state), the hooks through which the runner and the vehicle
// set ask about vehicles, paths and boarding, and the answers the rest of the session reads:
// names, positions, the room test points and the part instances' poses and visibility.
#include "game/session/level_session.hpp"

#include "assets/model.hpp"
#include "assets/path_name_hash.hpp"
#include "runtime/vehicles/vehicle_wheel_pose.hpp"

#include <algorithm>
#include <iostream>

namespace game_level {
namespace {

// The vehicle set asks about the player under this name, written exactly so.
constexpr const char* kPlayerName = "player1";
// The player's "jump" clip, whose length is the jump into a seat and out of it.
constexpr int kJumpClip = 3;

}  // namespace

void LevelSession::placeVehicleParts(const game_doors::PlacedInstances& instances) {
    for (const vorel::runtime::VehicleRecord& record : vehicles->set().records) {
        const auto placed = instances.find(record.name);
        if (placed == instances.end()) continue;
        const std::uint64_t index = static_cast<std::uint64_t>(
            std::find(propInstances.begin(), propInstances.end(), placed->second.first) - propInstances.begin());
        for (std::size_t w = 0; w < record.wheels.size(); ++w) {
            const vorel::assets::Placement& part = record.wheels[w].placement;
            const std::string model = vorel::assets::meshModelPath(part.meshName);
            const std::uint64_t id = scene->instances();
            const std::array<float, 16> matrix =
                vorel::assets::multiply(vorel::assets::placementMatrix(part), placed->second.second);
            if (!scene->addModel(model, matrix, {}, {}, -1)) continue;
            std::array<float, 6> bounds{};
            vorel::assets::modelBounds(archive, model, bounds.data(), bounds.data() + 3);
            vehicleParts.emplace_back(index, id);
            vehiclePartPlacements.push_back(part);
            vehiclePartIndex.push_back(w);
            vehiclePartBounds.push_back(bounds);
        }
    }
}

void LevelSession::loadBoardingVehicles(const game_doors::PlacedInstances& instances) {
    if (!player) return;
    const vorel::assets::Animation& jump = player->clips.at(kJumpClip);
    const auto jumpTicks =
        static_cast<std::uint32_t>(vorel::runtime::animationLengthTicks(jump.frames, vorel::assets::animationFramesPerSecond(jump)));
    boarding.emplace();
    boarding->jumpTicks = jumpTicks;
    characterVehicles.reset();
    characterVehicles.emplace();
    characterVehicles->jumpTicks = jumpTicks;

    const std::vector<vorel::runtime::VehicleRecord>& records = vehicles->set().records;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const vorel::runtime::VehicleRecord& record = records[i];
        const auto placed = instances.find(record.name);
        if (placed == instances.end()) continue;
        const auto placement = std::find_if(drawables.props.begin(), drawables.props.end(),
                                            [&](const vorel::assets::Placement& p) { return p.name == record.name; });
        if (placement == drawables.props.end()) continue;
        const std::string model = vorel::assets::meshModelPath(placement->meshName);
        std::array<float, 3> centre{}, half{};
        if (!vorel::assets::modelCollisionBox(archive, model, centre.data(), half.data())) continue;
        // A vehicle the drawn objects lack has no instance to move or draw: it is not boardable
        // (its row would index past the drawn lists).
        const auto drawn = std::find_if(placedProps.begin(), placedProps.end(),
                                        [&](const vorel::assets::Placement& p) { return p.name == record.name; });
        if (drawn == placedProps.end()) continue;

        vorel::runtime::BoardingVehicle vehicle;
        vehicle.name = vorel::assets::lowerAscii(record.name);
        vehicle.matrix = placed->second.second;
        vehicle.boxCentre = centre;
        vehicle.boxHalfSize = half;
        // A boarding character lands on the driver's seat and leaves from it; while seated it
        // is held at the centre of mass, the point the vehicle turns about.
        vehicle.seat = record.driverPosition.value_or(vorel::runtime::VehicleVec3{});
        vehicle.body = record.centreOfMass;
        vehicle.canExit = true;
        VehicleDrive drive(vehicle.matrix);
        drive.boxContacts.box.margin = vorel::runtime::kBoxMargin;
        drive.drawableIndex = static_cast<std::uint64_t>(drawn - placedProps.begin());
        vorel::assets::modelBounds(archive, model, drive.modelBounds.data(), drive.modelBounds.data() + 3);
        boardingVehicles.push_back(std::move(vehicle));
        boardingRecordIndices.push_back(i);
        vehicleDrives.push_back(std::move(drive));
    }
    loadVehicleCameras();
    std::cout << "boardable vehicles: " << boardingVehicles.size() << '\n';
    installVehicleHooks();
}

void LevelSession::installVehicleHooks() {
    aiRoutes = vorel::runtime::levelPathRouteFunctions(level);
    vorel::runtime::VehicleAiNatives& natives = runner.vehicleAi;
    natives.nearestPathPlace = [nearest = aiRoutes->nearest](std::uint32_t path, const float* point, int samples,
                                                             float scale) {
        return nearest(path, {point[0], point[1], point[2]}, static_cast<std::uint32_t>(samples), scale);
    };
    natives.levelPath = [this](std::uint32_t key) -> const vorel::assets::LevelPath* {
        for (const vorel::assets::LevelPath& path : level.paths) {
            if (path.nameHash == key) return &path;
        }
        return nullptr;
    };
    natives.nodeMatrix = [this](const std::string& name) { return scriptCarNodeMatrix(name); };
    vorel::runtime::VehicleSet& set = vehicles->set();
    set.requestBoarding = [this](vorel::runtime::BoardingRequestKind kind, const std::string& who,
                                 const std::string& vehicle) {
        if (who == kPlayerName) {
            scriptBoardingRequest(kind, vehicle);
        } else {
            characterBoardingRequest(kind, who, vehicle);
        }
    };
    set.seatedVehicleOf = [this](const std::string& who) { return seatedVehicleOf(who); };
}

std::optional<vorel::runtime::AiPose> LevelSession::scriptCarNodeMatrix(const std::string& name) const {
    for (const vorel::runtime::BoardingVehicle& vehicle : boardingVehicles) {
        if (vehicle.name != name) continue;
        vorel::runtime::AiPose pose{};
        for (std::size_t c = 0; c < 4; ++c) {
            for (std::size_t r = 0; r < 3; ++r) pose[c][r] = vehicle.matrix[4 * c + r];
        }
        return pose;
    }
    return std::nullopt;
}

std::string LevelSession::seatedVehicleOf(const std::string& who) const {
    if (who == kPlayerName) {
        return playerSeated() ? boardingVehicles.at(boarding->vehicle).name : std::string();
    }
    if (!characterVehicles) return {};
    const std::optional<std::size_t> row = characterVehicles->seatedVehicle(who);
    return row && *row < boardingVehicles.size() ? boardingVehicles[*row].name : std::string();
}

bool LevelSession::playerSeated() const {
    return boarding && boarding->phase == vorel::runtime::BoardingPhase::Seated;
}

std::vector<std::string> LevelSession::boardableVehicleNames() const {
    std::vector<std::string> names;
    names.reserve(boardingVehicles.size());
    for (const vorel::runtime::BoardingVehicle& vehicle : boardingVehicles) names.push_back(vehicle.name);
    return names;
}

bool LevelSession::vehicleDriveBroken(std::uint64_t index) const {
    return index < vehicleDrives.size() && vehicleDrives[index].wreck.active;
}

bool LevelSession::boardingVehiclePosition(const std::string& name, float* out) const {
    for (const vorel::runtime::BoardingVehicle& vehicle : boardingVehicles) {
        if (vehicle.name != name) continue;
        for (std::size_t a = 0; a < 3; ++a) out[a] = vehicle.matrix[12 + a];
        return true;
    }
    return false;
}

// The room test point of a vehicle: its position plus the lower corner of its model bounds,
// as the model stores it (not turned with the vehicle).
std::vector<vorel::runtime::MovingObject> LevelSession::boardableVehicleRoomPoints() const {
    std::vector<vorel::runtime::MovingObject> points;
    for (std::size_t row = 0; row < vehicleDrives.size(); ++row) {
        const VehicleDrive& drive = vehicleDrives[row];
        if (drive.drawableIndex >= propRooms.size()) continue;
        vorel::runtime::MovingObject object;
        object.index = drive.drawableIndex;
        for (std::size_t a = 0; a < 3; ++a) {
            object.position[a] =
                boardingVehicles[row].matrix[12 + a] + drive.modelBounds[a] - drive.modelBounds[3 + a];
        }
        points.push_back(object);
    }
    return points;
}

// Every wheel instance of the vehicle follows its body: turned by its spin and suspension
// while the body has wheel states, else carried at its placement.
void LevelSession::poseVehicleWheels(std::size_t row) {
    const VehicleDrive& drive = vehicleDrives[row];
    for (std::size_t k = 0; k < vehicleParts.size(); ++k) {
        if (vehicleParts[k].first != drive.drawableIndex) continue;
        if (poseTrafficWheel(row, k)) continue;
        scene->setTransform(vehicleParts[k].second, wheelWorldMatrix(k));
    }
}

std::array<float, 16> LevelSession::wheelWorldMatrix(std::size_t part) const {
    const std::array<float, 16> placement = vorel::assets::placementMatrix(vehiclePartPlacements[part]);
    for (std::size_t row = 0; row < vehicleDrives.size(); ++row) {
        const VehicleDrive& drive = vehicleDrives[row];
        if (drive.drawableIndex != vehicleParts[part].first) continue;
        const std::size_t w = vehiclePartIndex[part];
        const vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[row]];
        if (w < drive.wheels.size() && w < drive.drivetrain.wheels.size() && w < record.wheels.size()) {
            return vorel::runtime::wheelPoseMatrix(record.wheels[w].suspension, drive.drivetrain.wheels[w], w,
                                                   drive.wheels[w].length, vorel::runtime::bodyOriginMatrix(drive.body));
        }
        return vorel::assets::multiply(placement, boardingVehicles[row].matrix);
    }
    return placement;
}

// A script fade of a vehicle reaches its parts too.
void LevelSession::fadeNestedObjects(std::size_t placement, float alpha) {
    for (const auto& [index, instance] : vehicleParts) {
        if (index == placement) scene->setInstanceFade(instance, alpha);
    }
}

void LevelSession::showNestedObjects(const std::vector<bool>& drawn) {
    for (std::size_t k = 0; k < vehicleParts.size(); ++k) {
        const std::uint64_t p = vehicleParts[k].first;
        const bool shown = p < drawn.size() && drawn[p] && p < propRooms.size() && roomShown(propRooms[p]) &&
                           !wreckHides(p, vehiclePartIndex[k]);
        scene->setInstanceVisible(vehicleParts[k].second, shown);
    }
}

}  // namespace game_level
