/*
 * Builds a vehicle's record from level parameters and a data table. parseVehicleTable turns the
 * table's second sheet into rows, readParameters uses one of them for the hearts and fills the
 * plain fields, and readWheelsAndEngine then adds wheels, grip, steering and engine. That order
 * matters, because the last step uses the centre of mass, mass and top speed already in the
 * record. Spring and damper values are stored for a mass scale of 2, and vehicleRecordAtMassScale
 * makes copies for other scales.
 */
#include "runtime/vehicles/vehicle.hpp"

#include "assets/object_placements.hpp"
#include "assets/path_name_hash.hpp"
#include "runtime/props/debris.hpp"
#include "runtime/world/effective_param.hpp"

#include <bit>
#include <cmath>
#include <cstdio>

namespace vorel::runtime {

namespace {

bool isInteger(const assets::LevelParam& p) { return p.type == 5 || p.type == 7; }

// Typed reads of one object's parameters by name. A missing parameter or one of an unsuitable type
// gives the fallback, false, 0 or an empty text instead of an error. The reader is held by
// reference, so it must outlive this object.
class Params {
public:
    explicit Params(const ParamReader& reader) : reader_(reader) {}

    const assets::LevelParam* find(const std::string& name) const {
        return effectiveParam(reader_.object, reader_.classLevel, assets::nameHash(name));
    }

    // Float parameters keep their bits in the integer value, so they are reinterpreted, not
    // converted. Integers are read as signed: a stored 0xFFFFFFFF gives -1.
    float number(const std::string& name, float fallback) const {
        const assets::LevelParam* p = find(name);
        if (p == nullptr) return fallback;
        if (p->type == assets::kParamFloat) return std::bit_cast<float>(p->value);
        if (isInteger(*p)) return static_cast<float>(static_cast<std::int32_t>(p->value));
        return fallback;
    }

    // A float counts by its whole part, so 0.9 is false while 1.0 and -1.5 are true.
    bool flag(const std::string& name) const {
        const assets::LevelParam* p = find(name);
        if (p == nullptr) return false;
        // Truncation toward zero is non-zero exactly from 1 on (NaN is not).
        if (p->type == assets::kParamFloat) return std::fabs(std::bit_cast<float>(p->value)) >= 1;
        if (isInteger(*p)) return p->value != 0;
        return false;
    }

    // Keeps the low 16 bits instead of clamping, so an integer 65537 reads as 1. A missing
    // parameter reads as 0, which is also a usable table row.
    std::uint16_t smallInteger(const std::string& name) const {
        const assets::LevelParam* p = find(name);
        if (p == nullptr) return 0;
        if (p->type == assets::kParamFloat) {
            return static_cast<std::uint16_t>(assets::truncatedLowBits(std::bit_cast<float>(p->value), 16));
        }
        if (isInteger(*p)) return static_cast<std::uint16_t>(p->value & 0xFFFF);
        return 0;
    }

    std::optional<VehicleVec3> vector(const std::string& name) const { return assets::vectorValue(find(name)); }

    // Reads the first block up to a zero byte or the block's end, so text without a terminator
    // stays within its bounds.
    std::string text(const std::string& name) const {
        const assets::LevelParam* p = find(name);
        if (p == nullptr || p->type != assets::kParamText || p->blocks.empty()) return "";
        const std::vector<std::uint8_t>& block = p->blocks.front();
        std::string out;
        for (const std::uint8_t c : block) {
            if (c == 0) break;
            out.push_back(static_cast<char>(c));
        }
        return out;
    }

private:
    const ParamReader& reader_;
};

// The operators promote to int, so the result is cast back to eight bits. The other bits keep
// their state.
void setBit(std::uint8_t& bits, std::uint8_t bit, bool on) {
    bits = static_cast<std::uint8_t>(on ? (bits | bit) : (bits & ~bit));
}

// The 02 in the formats is a minimum width: 3 gives "Wheel03" and 100 gives "Wheel100". snprintf
// cuts the text after 31 characters, so a longer name needs a larger buffer.
std::string numbered(const char* format, unsigned n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

}  // namespace

// Every sheet row yields an entry, even a blank one, because vehicleType indexes the result
// directly; skipping a row would shift the hearts of all later types.
std::vector<VehicleTableRow> parseVehicleTable(const assets::Table& table) {
    std::vector<VehicleTableRow> rows;
    if (table.sheets.size() < 2 || table.sheets[1].rows <= 0) return rows;
    const assets::TableSheet& sheet = table.sheets[1];
    for (std::int32_t i = 0; i < sheet.rows; ++i) {
        const auto row = static_cast<std::uint64_t>(i);
        VehicleTableRow out;
        out.name = assets::tableValue(sheet, row, 1).text;
        out.column2 = static_cast<std::int32_t>(assets::tableValue(sheet, row, 2).raw);
        out.hearts = static_cast<std::int32_t>(assets::tableValue(sheet, row, 3).raw);
        out.column4 = static_cast<std::int32_t>(assets::tableValue(sheet, row, 4).raw);
        // The narrower columns wrap rather than clamp: a raw 300 in column 5 is stored as 44.
        out.column5 = static_cast<std::uint8_t>(assets::tableValue(sheet, row, 5).raw);
        out.column6 = static_cast<std::uint8_t>(assets::tableValue(sheet, row, 6).raw);
        out.column7 = static_cast<std::uint16_t>(assets::tableValue(sheet, row, 7).raw);
        out.column8 = static_cast<std::uint8_t>(assets::tableValue(sheet, row, 8).raw);
        rows.push_back(std::move(out));
    }
    return rows;
}

// Fields guarded by an if keep the record's earlier value when the parameter is absent, while
// plain assignments overwrite it with the default given here. Filling a used record again
// therefore does not reset everything.
void readParameters(const ParamReader& reader, const std::vector<VehicleTableRow>& table, VehicleRecord& record) {
    const Params p(reader);
    record.vehicleType = p.smallInteger("VehicleType");
    record.musicTrack = p.smallInteger("MusicTrack");
    // The bit is the inverse of the parameter, so a vehicle without NoMusic plays its music.
    setBit(record.extraFlags, kVehiclePlaysMusic, !p.flag("NoMusic"));
    if (const auto v = p.vector("DriverPosition")) record.driverPosition = *v;
    if (const auto v = p.vector("CentreOfMass")) record.centreOfMass = *v;
    record.trafficHeightOffRoad = p.number("TrafficHeightOffRoad", 1.0f);
    for (unsigned i = 0; i < 2; ++i) record.brakeLightModels[i] = p.text(numbered("BrakeLightModel%02u", i + 1));
    for (unsigned i = 0; i < 4; ++i) record.brakeLightLocators[i] = p.text(numbered("BrakeLightLocator%02u", i + 1));
    record.brakeLightParticle =
        static_cast<std::int32_t>(assets::truncatedLowBits(p.number("BrakeLightParticle", 242), 32));
    // A type beyond the table gives 0 hearts instead of reading past the last row.
    if (record.vehicleType < table.size()) {
        record.maxHearts = record.hearts = static_cast<std::uint8_t>(table[record.vehicleType].hearts & 0xFF);
    } else {
        record.maxHearts = record.hearts = 0;
    }
    // Runs after the table lookup so that the override wins. Missing, zero, negative and NaN
    // values fail the test and leave the table's hearts.
    if (const float health = p.number("HealthOverride", 0); health > 0) {
        record.maxHearts = record.hearts = static_cast<std::uint8_t>(assets::truncatedLowBits(health, 8));
    }
    record.bumpCollision = p.flag("BumpCollision");
    if (const auto v = p.vector("DebrisColour")) record.debrisColour = debrisColourOf(*v);
    if (const auto v = p.vector("DebrisColour2")) record.debrisColour2 = debrisColourOf(*v);
    // Zero or a negative amount keeps what the record held, which is 6 in a fresh one.
    if (const float amount = p.number("DebrisAmount", 0); amount > 0) {
        record.debrisAmount = static_cast<std::int32_t>(assets::truncatedLowBits(amount, 8));
    }
    record.debrisRatio = p.number("DebrisRatio", 0);
    setBit(record.flags, kVehicleInvulnerable, p.flag("Invulnerable"));
    setBit(record.flags, kVehicleCameraOverride, p.flag("ATTR_CameraOverride"));
    record.topSpeed = p.number("TopSpeed", 0);
    record.dampingLinear = p.number("DampingLinear", 0);
    record.dampingAngular = p.number("DampingAngular", 0);
    record.wheelSuspensionScale = p.number("WheelSuspensionScale", 0);
    record.mass = p.number("Mass", 1400);
    if (const auto v = p.vector("InertiaScale")) record.inertiaScale = *v;
    if (const auto v = p.vector("CollSpheres")) record.collSpheres = *v;
    record.collRadius = p.number("CollRadius", 0.49f);
    // The lowest bit alone decides: 3 turns this on, 2 does not.
    record.extraColSpheres = (assets::truncatedLowBits(p.number("ExtraColSpheres1", 0), 1) & 1) != 0;
    record.cameraPosY = p.number("ATTR_CameraPosY", 0);
    record.cameraPosZ = p.number("ATTR_CameraPosZ", 0);
    record.cameraLookY = p.number("ATTR_CameraLookY", 0);
    record.cameraLookZ = p.number("ATTR_CameraLookZ", 0);
    record.panScale = p.number("ATTR_PanScale", 1.0f);
    setBit(record.flags, kVehicleRemoteControlled, p.flag("RC_Vehicle"));
    setBit(record.flags, kVehicleBigHitOnContact, p.flag("BigHitOnContact"));
    // This sets the bit without ever clearing it, unlike the setBit calls, so a lock already in
    // the record survives.
    if (p.flag("PlayerDisable")) record.flags |= kVehicleLocked;
    // Unshovable wins when both flags are set. With neither, requestedState stays as it was.
    if (p.flag("SpawnUnshovable")) {
        record.requestedState = 10;
    } else if (p.flag("SpawnParked")) {
        record.requestedState = 4;
    }
}

void readWheelsAndEngine(const ParamReader& reader, const assets::ClassLookup& classLookup, VehicleRecord& record) {
    // The wheel count is the class level's own: an empty object sees only class defaults.
    const assets::LevelObject noObject;
    const assets::LevelParam* count =
        effectiveParam(noObject, reader.classLevel, assets::nameHash("numWheels"));
    std::uint32_t wheels = 0;
    if (count != nullptr) {
        if (count->type == assets::kParamFloat) {
            wheels = assets::truncatedLowBits(std::bit_cast<float>(count->value), 32);
        } else if (isInteger(*count)) {
            wheels = count->value;
        }
    }
    // Keeps the low byte, so a count of 260 becomes 4.
    record.numWheels = static_cast<std::uint8_t>(wheels & 0xFF);

    // Cleared first, so that a second call replaces the wheels instead of appending to them.
    record.wheels.clear();
    if (record.numWheels > 0) {
        const std::vector<assets::Placement> placements = assets::objectPlacements(reader.classLevel, classLookup);
        std::vector<std::string> lowered;
        lowered.reserve(placements.size());
        for (const assets::Placement& placement : placements) lowered.push_back(assets::lowerAscii(placement.name));
        // Names are compared in lower case and the first matching placement wins. A number without
        // a placement adds nothing, so the wheels list can be shorter than numWheels; loops over
        // wheels must use the list's own size.
        for (unsigned n = 1; n <= record.numWheels; ++n) {
            const std::string wanted = assets::lowerAscii(numbered("Wheel%02u", n));
            for (std::size_t i = 0; i < placements.size(); ++i) {
                if (lowered[i] != wanted) continue;
                VehicleWheel wheel;
                wheel.name = placements[i].name;
                wheel.placement = placements[i];
                record.wheels.push_back(std::move(wheel));
                break;
            }
        }
    }

    const Params p(reader);
    const float ratio = p.number("WheelSuspensionRatio", 0);
    const float drive = p.number("WheelDriveRatio", 0);
    for (std::size_t k = 0; k < record.wheels.size(); ++k) {
        VehicleWheel& wheel = record.wheels[k];
        // Counted over the wheels found, positions 0 and 1 are front, 2 and 3 rear, and 4 and 5
        // front again.
        const bool rear = (k & 2) != 0;
        const std::string prefix = rear ? "Rear" : "Front";
        const auto value = [&](const char* base, float fallback) { return p.number(prefix + base, fallback); };
        // The front and rear shares add up to 2. A ratio of 0.5 gives 1 and 1, 0.6 gives 1.2 in
        // front and 0.8 behind, and a missing ratio puts everything on the rear.
        const float share = rear ? 2 - 2 * ratio : 2 * ratio;
        const VehicleVec3& at = wheel.placement.position;
        WheelSuspension& s = wheel.suspension;
        // The attachment point is relative to the centre of mass. Its height comes from
        // ShockYoffset, not from the placement, whose y is ignored here.
        s.attach = {at[0] - record.centreOfMass[0], value("ShockYoffset", 0) - record.centreOfMass[1],
                    at[2] - record.centreOfMass[2]};
        // The offset takes the sign of the wheel's side: a width of 0.4 gives 0.1 at positive x
        // and -0.1 at negative x.
        s.sideOffset = value("WheelWidth", 0) * 0.25f;
        if (at[0] < 0) s.sideOffset = -s.sideOffset;
        s.radius = value("WheelRadius", 0);
        s.travel = value("ShockTravelMax", 0);
        // The final doubling stores the value for mass scale 2. Stiffness 100 with a share of 1.2
        // becomes 240, and a copy at scale 1 brings it back to 120.
        s.stiffness = value("ShockStiffness", 0) * share * 2;
        s.dampingExtend = value("ShockDampingPos", 0) * share * 2;
        s.dampingCompress = value("ShockDampingNeg", 0) * share * 2;
        WheelGripSpec& g = wheel.grip;
        g.driveShare = rear ? 2 - 2 * drive : 2 * drive;
        g.steers = !rear;
        g.staticFriction = value("WheelFrictionStatic", 0) * 2;
        g.dynamicFriction = value("WheelFrictionDynamic", 0) * 2;
        g.inertia = value("WheelInertia", 0);
        g.driftScale = value("DriftScale", 1);
        g.handbrakeScale = value("HandbrakeScale", 0);
        g.brakeForce = value("BrakeForce", 0);
        g.brakeFriction = value("BrakeFriction", 0);
    }

    SteeringSpec steering;
    steering.steerSpeed = p.number("SteeringSpeed", 2);
    steering.steerSpeedReverse = p.number("SteeringSpeedNeg", 0.4f);
    steering.centreSpeed = p.number("SteeringSpeedCentre", 0.5f);
    steering.lockMax = p.number("SteeringLockMax", 0.9f);
    steering.lockMin = p.number("SteeringLockMin", 0.4f);
    steering.lockPower = p.number("SteeringLockPower", 3);
    const float slowdown = p.number("Slowdown", 0.2f);
    const float power = p.number("dtPower", 0);
    const float redline = p.number("Redline", 0);
    const float maxRpm = p.number("MaxRPM", 0);
    const float inertia = p.number("Inertia", 0);
    const float idle = p.number("IdleSpeed", 0);
    const float friction = p.number("Friction", 0);
    // The engine takes a single radius, that of the first wheel found. The check matters because
    // front() on an empty vector is undefined.
    const float radius = record.wheels.empty() ? 0.0f : record.wheels.front().suspension.radius;
    // The leading arguments are all floats and their order differs from the reads above, so a
    // swapped pair would still compile. The mass is doubled here just as the spring values are.
    record.engine = makeEngineSpec(friction, idle, inertia, maxRpm, redline, power, record.topSpeed, radius,
                                   2 * record.mass, slowdown, steering);
}

// The factor is 1 at scale 2 and 0.5 at scale 1. Start from the record as it was read, because
// scaling a copy again compounds: scale 1 applied twice leaves a quarter. The mass field itself is
// copied unchanged.
VehicleRecord vehicleRecordAtMassScale(const VehicleRecord& record, float scale) {
    VehicleRecord out = record;
    const float factor = 0.5f * scale;
    for (VehicleWheel& wheel : out.wheels) {
        wheel.suspension.stiffness *= factor;
        wheel.suspension.dampingExtend *= factor;
        wheel.suspension.dampingCompress *= factor;
    }
    out.engine.tyreForceScale *= factor;
    return out;
}

}  // namespace vorel::runtime
