/*
 * Rebuilds a level's saved state as a run of records and stores it in that level's block of a
 * slot. levelStateData writes the saved variables first under id 0, then the objects in their
 * saved order, then live objects the save did not know, and closes with an end mark and zero
 * padding. storyProgressOf extracts one parameter, which writeLevelState stores beside the record
 * data. Both value readers go through liveValue, so the running level's value wins over the level
 * file's.
 */
#include "save/level_state.hpp"

#include "assets/path_name_hash.hpp"
#include "save/slot_fields.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vorel::save {

namespace {

constexpr std::uint16_t kSavedFlag = 0x02;
constexpr std::size_t kMaxRecordData = 255;

// Without a live value the level file's own is used. For type 0 its 32 bits already are a float
// (0x3F800000 is 1.0); for other types they are a number to convert.
float liveValue(const assets::LevelParam& param, const LevelStateInput& input) {
    if (input.lookup) {
        if (const std::optional<float> value = input.lookup(param.nameHash)) return *value;
    }
    return param.type == 0 ? std::bit_cast<float>(param.value) : static_cast<float>(param.value);
}

// Converting NaN or an out-of-range float to an integer is undefined in C++, so those cases are
// settled first. The upper test uses 2147483648 because a float cannot hold 2147483647 exactly.
std::int32_t toInt32(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Lowest byte first: 0x11223344 is stored as 44 33 22 11.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One record; false when its data would not fit the one-byte size field.
bool putRecord(std::vector<std::uint8_t>& out, std::uint32_t id, const std::vector<std::uint8_t>& data) {
    // Tested before anything is appended, so a refused record leaves the buffer as it was.
    if (data.size() > kMaxRecordData) return false;
    putU32(out, id);
    out.push_back(static_cast<std::uint8_t>(data.size()));
    // Three zeros bring the header to eight bytes, so a record with 4 bytes of data takes 12.
    out.insert(out.end(), 3, 0);
    out.insert(out.end(), data.begin(), data.end());
    return true;
}

// Values are packed without names or types, so only the order, flags and types of the level's
// parameters tell where each one lies.
std::vector<std::uint8_t> variableBytes(const assets::Level& level, const LevelStateInput& input) {
    std::vector<std::uint8_t> out;
    for (const assets::LevelParam& param : level.params) {
        if ((param.flags & kSavedFlag) == 0) continue;
        switch (param.type) {
        case 0: putU32(out, std::bit_cast<std::uint32_t>(liveValue(param, input))); break;
        case 5:
        // The fraction is dropped toward zero: 2.9 is stored as 2.
        case 7: putU32(out, static_cast<std::uint32_t>(toInt32(liveValue(param, input)))); break;
        case 1: {
            if (!param.blocks.empty()) {
                // The text stops at its first zero or at the end of its block, and one zero is
                // then added; a parameter without a block still yields that single zero.
                const std::vector<std::uint8_t>& text = param.blocks[0];
                out.insert(out.end(), text.begin(), std::find(text.begin(), text.end(), 0));
            }
            out.push_back(0);
            break;
        }
        case 2: {
            // The entry is 12 bytes whatever is stored: shorter data is padded with zeros, longer
            // data is cut.
            std::uint8_t value[12] = {};
            if (!param.blocks.empty()) {
                const std::vector<std::uint8_t>& stored = param.blocks[0];
                std::copy_n(stored.begin(), std::min<std::size_t>(stored.size(), 12), value);
            }
            out.insert(out.end(), value, value + 12);
            break;
        }
        default: break;
        }
    }
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> levelStateData(const assets::Level& level, const LevelStateInput& input) {
    std::vector<std::uint8_t> out;
    const std::vector<std::uint8_t> variables = variableBytes(level, input);
    // A level with no saved variables gets no record 0 at all, not an empty one.
    if (!variables.empty() && !putRecord(out, 0, variables)) return std::nullopt;

    std::uint32_t taskValue = 0;
    if (input.lookup) {
        if (const std::optional<float> value = input.lookup(assets::nameHash("TASKS_COMPLETE"))) {
            // The float's bits are kept as they are, not converted to an integer; without a live
            // value the four bytes stay zero.
            taskValue = std::bit_cast<std::uint32_t>(*value);
        }
    }
    std::vector<std::uint8_t> taskBytes;
    putU32(taskBytes, taskValue);

    std::vector<bool> used(input.liveRecords.size(), false);
    for (const ObjectRecord& saved : input.savedRecords) {
        // A live record replaces the saved one of the same id. Failing that, a saved record of
        // exactly 4 bytes receives the task value, and one of another size is carried over
        // unchanged.
        const auto live = std::find_if(input.liveRecords.begin(), input.liveRecords.end(),
                                       [&saved](const ObjectRecord& r) { return r.id == saved.id; });
        bool fits = true;
        if (live != input.liveRecords.end()) {
            fits = putRecord(out, saved.id, live->data);
            used[static_cast<std::size_t>(live - input.liveRecords.begin())] = true;
        } else if (saved.data.size() == 4) {
            fits = putRecord(out, saved.id, taskBytes);
        } else {
            fits = putRecord(out, saved.id, saved.data);
        }
        if (!fits) return std::nullopt;
    }
    for (std::size_t i = 0; i < input.liveRecords.size(); ++i) {
        if (!used[i] && !putRecord(out, input.liveRecords[i].id, input.liveRecords[i].data)) return std::nullopt;
    }
    // Stands where the next record's id would be.
    putU32(out, 0xFFFFFFFFu);
    // Checked before the zeros are added, so a wild count cannot ask for a huge buffer.
    if (out.size() > block::kRecordArea || input.trailingBytes > block::kRecordArea - out.size()) return std::nullopt;
    // The check above limits the padding to what is left of the area, so the cast cannot cut it.
    out.insert(out.end(), static_cast<std::size_t>(input.trailingBytes), 0);
    return out;
}

// No such parameter gives nullopt, which makes writeLevelState leave the stored story value alone;
// a parameter of a non-numeric type gives 0, which is written.
std::optional<std::int32_t> storyProgressOf(const assets::Level& level, const LevelStateInput& input) {
    static const std::uint32_t kStoryProgress = assets::nameHash("StoryProgress");
    for (const assets::LevelParam& param : level.params) {
        if (param.nameHash != kStoryProgress) continue;
        if (param.type == 0 || param.type == 5 || param.type == 7) return toInt32(liveValue(param, input));
        return 0;
    }
    return std::nullopt;
}

bool writeLevelState(std::vector<std::uint8_t>& slot, std::uint32_t level, const std::vector<std::uint8_t>& data,
                     std::optional<std::int32_t> storyProgress) {
    const std::optional<std::size_t> offset = levelBlockOffset(level);
    if (!offset || slot.size() < *offset + block::kSize || data.size() > block::kRecordArea) return false;
    std::uint8_t* base = slot.data() + *offset;
    // The whole area is cleared first, so shorter data leaves no remains of the previous records
    // behind it.
    std::fill_n(base + block::kRecords, block::kRecordArea, 0);
    std::copy(data.begin(), data.end(), base + block::kRecords);
    detail::putU16(base + block::kLength, static_cast<std::uint32_t>(data.size()));
    base[block::kPresent] = 1;
    if (storyProgress) detail::putU16(base + block::kStory, static_cast<std::uint32_t>(*storyProgress));
    return true;
}

}  // namespace vorel::save
