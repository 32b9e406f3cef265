#include "runtime/traffic/ai_driver_record.hpp"

#include "runtime/script/objective_natives.hpp"

#include <bit>
#include <stdexcept>

namespace vorel::runtime {

void AiDriverHooks::callSetKinematic(bool on) const {
    if (!setKinematic) throw std::logic_error("ai driver hook missing: setKinematic");
    setKinematic(on);
}

AiDriverRecord createAiDriverRecord(float speedScale, const DriverMatrix& matrix, const AiDriverHooks& hooks) {
    AiDriverRecord record;
    record.matrix = matrix;
    record.speedScale = speedScale;
    record.flags = kDriverScriptCar;
    hooks.callSetKinematic(true);
    return record;
}

void setVehicleThrowObjects(AiDriverRecord* record, float value) {
    if (!record) return;
    // The value's bits, not its number: -0.0 counts as set.
    if (std::bit_cast<std::uint32_t>(value) != 0) {
        record->flags |= kDriverThrowObjects;
    } else {
        record->flags &= static_cast<std::uint8_t>(~kDriverThrowObjects);
    }
}

void setTrafficVorelMarkers(ObjectiveState& objectives, const std::string& group, const std::string& vehicle, bool on,
                            bool visible) {
    objectives.setArrow(1, vehicle, on);
    objectives.setSubObjective(group, vehicle, 1, on, visible);
}

}  // namespace vorel::runtime
