#include "runtime/interactions/super_buildits.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_runner.hpp"

#include <set>

namespace vorel::runtime {
namespace {

// A script variable as the whole number the rule compares, by the one float-to-integer rule of
// the data (NaN and infinities 0).
std::int32_t whole(float value) { return static_cast<std::int32_t>(assets::truncatedLowBits(value, 32)); }

}  // namespace

SuperBuilditMessageResult superBuilditMessage(SuperBuilditObject& object, std::uint8_t message,
                                              assets::PlacedObjectState& state,
                                              const std::function<std::optional<float>(const std::string&)>& lookup) {
    switch (message) {
        case 6: {
            // Only the helipad plate: once the story has reached it and the helipad is built,
            // the plate costs nothing.
            if (assets::nameHash(object.name) != assets::nameHash("1-3_Helipad.SBPlate")) return {true};
            const std::optional<float> progress = lookup("StoryProgress");
            const std::optional<float> built = lookup("1-3_HelipadBuilt");
            if (progress && built && whole(*progress) == 3 && whole(*built) != 0) object.value = 0;
            return {true};
        }
        case 8:
            state.hidden.erase(object.name);
            if (!object.revealProp.empty()) state.hidden.insert(object.revealProp);
            object.usable = true;
            object.appliedState = 1;
            object.state = 2;
            return {true};
        case 252: return {true};
        case 254:
            if (object.appliedState == 2) object.state = 1;
            return {true};
        default: return {false};
    }
}

void disableSuperBuilditSave(SuperBuilditObject& object, bool off) { object.saveDisabled = off; }

std::uint8_t superBuilditSaveByte(const SuperBuilditObject& object) {
    if (object.saveDisabled) return 0;
    return object.built ? 1 : 0;
}

std::vector<SuperBuilditRecord> superBuilditRecords(const SuperBuilditSet& set) {
    std::vector<SuperBuilditRecord> records;
    for (const SuperBuilditObject& object : set.objects) {
        if (object.saved) records.push_back({assets::nameHash(object.name), superBuilditSaveByte(object)});
    }
    return records;
}

std::size_t restoreSuperBuildits(SuperBuilditSet& set, const std::vector<SuperBuilditRecord>& records,
                                 assets::PlacedObjectState& state, ScriptRunner& runner) {
    // The record restores the saved super build-it it matched (not an unsaved namesake), and a
    // repeated record does not fire its triggers a second time.
    std::set<std::size_t> restored;
    for (const SuperBuilditRecord& record : records) {
        if ((record.saveByte & 1) == 0) continue;
        for (std::size_t i = 0; i < set.objects.size(); ++i) {
            SuperBuilditObject& r = set.objects[i];
            if (!r.saved || assets::nameHash(r.name) != record.nameKey) continue;
            if (restored.insert(i).second) {
                r.built = true;
                state.hidden.insert(r.name);
                if (!r.hideObject.empty()) state.hidden.insert(r.hideObject);
                if (!r.revealProp.empty()) state.hidden.erase(r.revealProp);
                if (!r.completeTrigger.empty()) runner.triggerObjectEnabling(r.completeTrigger);
                if (!r.useObject.empty()) state.hidden.erase(r.useObject);
            }
            break;
        }
    }
    return restored.size();
}

}  // namespace vorel::runtime
