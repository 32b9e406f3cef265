// The scanner's loader: scanner zones and scannable objects of a level.
#include "runtime/interactions/object_references.hpp"
#include "runtime/interactions/scanner.hpp"

#include "assets/object_collision.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"

#include <bit>
#include <stdexcept>

namespace vorel::runtime {

namespace {

constexpr std::uint32_t kZoneObjectType = 201;

// Only the class's second list decides whether an object is a zone: neither the object's
// own parameters nor the class's first list are consulted.
bool isZoneClass(const assets::Level& classLevel) {
    // The hash is computed on the first call and kept, as this check runs for each placed object
    // that has a class and a start.
    static const std::uint32_t objectType = assets::nameHash("ObjectType");
    for (const assets::LevelParam& param : classLevel.extraParams) {
        // The first ObjectType entry decides; a later duplicate is not looked at.
        if (param.nameHash == objectType) return param.value == kZoneObjectType;
    }
    return false;
}

// Looks a parameter up by the hash of its name for this object and its class. Callers must handle
// null, which leaves the field at its default.
const assets::LevelParam* param(const assets::LevelObject& object, const assets::Level& classLevel, const char* name) {
    return assets::effectiveParam(object, classLevel, assets::nameHash(name));
}

}  // namespace

// Replaces both lists with those of the level and returns one line per model problem, so an empty
// result means no such problem was met. Each object becomes a zone, a scannable object or nothing.
// Records are not rebuilt here: run updateRecords before updateTarget, or the old indices would be
// applied to the new targets.
std::vector<std::string> Scanner::load(assets::VaskArchive& archive, const assets::Level& level,
                                       const assets::ClassLookup& classLookup) {
    std::vector<std::string> lines;
    zones.clear();
    targets.clear();
    // Built once before the loop, because trigger references can name objects that come later in
    // the level.
    const LevelObjectNames names = levelObjectNames(level);
    for (const assets::LevelObject& object : level.objects) {
        const assets::Level* classLevel = classLookup(object.className);
        // An object without a known class or a start placement can be neither kind, so it is
        // skipped without a line.
        if (!classLevel) continue;
        const std::optional<assets::Placement> start = assets::objectStart(level, object.name);
        if (!start) continue;

        if (isZoneClass(*classLevel)) {
            ScannerZone zone;
            zone.name = assets::lowerAscii(object.name);
            zone.position = start->position;
            // Only the turn about the vertical axis is kept; any tilt of the placed zone is
            // ignored.
            zone.rotation = start->rotation[1];
            for (const assets::LevelBound& bound : classLevel->bounds) {
                // The name is matched without regard to case. The loop doesn't stop at a match, so
                // with several such bounds the last one counts.
                if (assets::lowerAscii(bound.name) != "usebound") continue;
                zone.hasBound = true;
                zone.boundOffset = bound.centre;
                zone.boundHalfSize = bound.extent;
            }
            if (const assets::LevelParam* mode = param(object, *classLevel, "ScannerMode")) {
                zone.scannerMode = static_cast<std::int32_t>(mode->value);
            }
            if (const assets::LevelParam* offset = param(object, *classLevel, "CameraYOffset")) {
                // Parameter values are stored as raw 32 bits, and the type tells how to read them.
                // The bits 0x40000000 marked as float mean 2.0, while an integer 2 must be
                // converted by value to give the same offset.
                zone.cameraYOffset = offset->type == assets::kParamFloat ? std::bit_cast<float>(offset->value)
                                                                         : static_cast<float>(offset->value);
            }
            zone.preEnterTrigger = referencedObject(object, *classLevel, "PreEnterScanTriggerObject", names);
            zone.enterTrigger = referencedObject(object, *classLevel, "EnterScanTriggerObject", names);
            zone.exitTrigger = referencedObject(object, *classLevel, "ExitScanTriggerObject", names);
            zone.completeExitTrigger = referencedObject(object, *classLevel, "CompleteExitTriggerObject", names);
            zone.lockedOnTrigger = referencedObject(object, *classLevel, "LockedOnTriggerObject", names);
            zone.zoomedInTrigger = referencedObject(object, *classLevel, "ZoomedInTriggerObject", names);
            // A zone of another mode is dropped altogether, not taken as a scannable object.
            if (zone.scannerMode == 1) zones.push_back(std::move(zone));
            continue;
        }

        const assets::LevelParam* shown = param(object, *classLevel, "ShowOnAudioScan");
        // Scanning is opt-in: a missing parameter counts the same as 0.
        if (!shown || shown->value == 0) continue;
        ScannableObject target;
        target.name = assets::lowerAscii(object.name);
        target.position = start->position;
        if (!start->meshName.empty()) {
            // The model only moves the lock-on point to its middle; without it the object is
            // still scannable where it stands, so the level goes on and the load says why.
            const std::string model = assets::meshModelPath(start->meshName);
            const std::string stays = "scannable object " + target.name + " stays at its start: ";
            std::array<float, 3> centre{}, half{};
            try {
                if (archive.find(model) == nullptr) {
                    lines.push_back(stays + "model \"" + model + "\" not found");
                } else if (assets::modelBounds(archive, model, centre.data(), half.data())) {
                    // The centre is added to the start position as an offset. When modelBounds
                    // returns false the object stays at its start and no line is written.
                    for (int k = 0; k < 3; ++k) target.position[k] += centre[k];
                }
            } catch (const std::runtime_error& error) {
                lines.push_back(stays + error.what());
            }
        }
        if (const assets::LevelParam* icon = param(object, *classLevel, "InfoIcon")) target.infoIcon = icon->value;
        target.scannedTrigger = referencedObject(object, *classLevel, "TriggerScanned", names);
        targets.push_back(std::move(target));
    }
    return lines;
}

}  // namespace vorel::runtime
