/*
 * Builds the start state of a level from slot bytes, and finds the level and scene where a saved
 * game continues. slotStart locates the level's block through levelState, then walks the same
 * record bytes twice: levelVariables for the id-0 record, objectRecords for the rest.
 * continueStart goes from the current-level byte through the levels table to a scene and its path.
 * The small readers report bad input as an empty result, which these two entry points turn into a
 * std::runtime_error where they cannot go on.
 */
#include "save/slot_progress.hpp"

#include "assets/path_name_hash.hpp"
#include "save/slot_fields.hpp"

#include <bit>
#include <stdexcept>

namespace vorel::save {

namespace {

// Read in place of a record id, this ends the list; bytes behind it are counted but not parsed.
constexpr std::uint32_t kEndMarker = 0xFFFFFFFFu;
constexpr std::uint16_t kSavedFlag = 0x02;

// Assembles the value low byte first, so alignment and host byte order do not matter. The caller
// must have checked that four bytes are there.
std::uint32_t readU32(const std::uint8_t* at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return value;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The scene text of a levels-table row; nothing when the cell is absent or cannot be read.
std::optional<std::string> sceneCell(const assets::TableSheet& sheet, std::uint64_t row) {
    // Column 21 is why both callers demand at least 22 columns.
    try {
        const assets::TableValue value = assets::tableValue(sheet, row, 21);
        if (!value.present) return std::nullopt;
        return value.text;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// Whether the level's saved parameters take any bytes in the id-0 record. A level whose saved
// parameters take none gets no id-0 record from the state writer.
bool variablesNeedBytes(const assets::Level& level) {
    for (const assets::LevelParam& param : level.params) {
        if ((param.flags & kSavedFlag) == 0) continue;
        // These types must stay the same as those that consume bytes in readVariables. Type 1
        // belongs here because even an empty string stores its terminator.
        switch (param.type) {
        case 0:
        case 1:
        case 2:
        case 5:
        case 7: return true;
        default: break;
        }
    }
    return false;
}

// Decodes the payload purely by the order of the saved parameters, so the table must match the one
// it was written with. Saved parameters of types 0, 1 and 2 with the string "ab" take 4 + 3 + 12 =
// 19 bytes, yet only the type 0 one yields a variable.
std::optional<std::vector<SavedVariable>> readVariables(const assets::Level& level, const std::uint8_t* data,
                                                        std::size_t size) {
    std::vector<SavedVariable> variables;
    std::size_t pos = 0;
    for (const assets::LevelParam& param : level.params) {
        if ((param.flags & kSavedFlag) == 0) continue;
        switch (param.type) {
        case 0:
        case 5:
        case 7: {
            // pos never passes size, so the subtraction cannot wrap.
            if (size - pos < 4) return std::nullopt;
            const std::uint32_t bits = readU32(data + pos);
            // Type 0 stores the bits of a float; types 5 and 7 store an unsigned integer that is
            // converted, which may round above 2^24.
            const float value = param.type == 0 ? std::bit_cast<float>(bits) : static_cast<float>(bits);
            variables.push_back({param.nameHash, value});
            pos += 4;
            break;
        }
        case 1: {
            std::size_t end = pos;
            while (end < size && data[end] != 0) ++end;
            // A string without its terminator inside the payload fails the whole read.
            if (end == size) return std::nullopt;
            pos = end + 1;
            break;
        }
        case 2:
            if (size - pos < 12) return std::nullopt;
            pos += 12;
            break;
        default: break;
        }
    }
    // Leftover bytes mean that the table and the payload disagree, so the values already read are
    // dropped too.
    if (pos != size) return std::nullopt;
    return variables;
}

}  // namespace

bool slotInUse(SlotView slot) {
    if (slot.size < 8) return false;
    const std::optional<std::uint8_t> flags = slot.u8(slot::kFlags);
    return flags && (*flags & slot::kInUse) != 0;
}

std::optional<std::uint8_t> slotCurrentLevel(SlotView slot) { return slot.u8(slot::kCurrentLevel); }

// Two bits per level, counted from level 0: level 8, bit 1 is bit 17, in byte 20962.
std::optional<bool> levelUnlockBit(SlotView slot, std::uint32_t level, std::uint32_t bit) {
    if (level > 8 || bit > 1) return std::nullopt;
    return slot.bit(slot::kLevelBits, 2 * level + bit);
}

std::optional<bool> gameComplete(SlotView slot, std::uint8_t total) {
    const std::optional<std::uint8_t> collected = levelCollected(slot, 8);
    if (!collected) return std::nullopt;
    return *collected >= total;
}

// The returned view points into the slot's bytes and owns nothing, so those bytes must outlive it.
// An absent block and an overlong length both give an empty result.
std::optional<LevelStateView> levelState(SlotView slot, std::uint32_t level) {
    const std::optional<std::size_t> offset = levelBlockOffset(level);
    // Checking the whole block once covers the unchecked reads through base below.
    if (!offset || !slot.holds(*offset, block::kSize)) return std::nullopt;
    const std::uint8_t* base = slot.data + *offset;
    if (base[block::kPresent] == 0) return std::nullopt;
    const std::size_t length = static_cast<std::size_t>(base[block::kLength] | base[block::kLength + 1] << 8);
    // Records start at byte 31, so the longest allowed run ends at 31 + 2048 = 2079, right before
    // the collected byte.
    if (length > block::kRecordArea) return std::nullopt;
    const auto story = static_cast<std::int16_t>(base[block::kStory] | base[block::kStory + 1] << 8);
    return LevelStateView{base + block::kRecords, length, story};
}

// p stands just behind the current id. After the id come a length byte, three bytes that are not
// read, and n data bytes. With n = 4 in the first record, the data fills bytes 8..11, the next id
// starts at 12 and p becomes 16. Any truncated record discards the whole result.
std::optional<ObjectRecords> objectRecords(LevelStateView state) {
    const std::size_t size = state.size;
    if (state.data == nullptr || size < 4) return std::nullopt;
    ObjectRecords result;
    std::size_t p = 4;
    for (;;) {
        const std::uint32_t id = readU32(state.data + p - 4);
        if (id == kEndMarker) {
            result.trailingBytes = size - p;
            return result;
        }
        if (size - p < 4) return std::nullopt;
        const std::size_t n = state.data[p];
        if (size - (p + 4) < n) return std::nullopt;
        // The id-0 record is levelVariables' business, but it must still be stepped over.
        if (id != 0) {
            const std::uint8_t* begin = state.data + p + 4;
            result.records.push_back({id, std::vector<std::uint8_t>(begin, begin + n)});
        }
        p += 4 + n + 4;
        // Ensures that the next id lies wholly inside the view before the loop reads it.
        if (p > size) return std::nullopt;
    }
}

// Here p stands on the id itself, not behind it as in objectRecords. The walk stops at the first
// id-0 record, so nothing after that record is checked here.
std::optional<std::vector<SavedVariable>> levelVariables(const assets::Level& level, LevelStateView state) {
    const std::size_t size = state.size;
    if (state.data == nullptr) return std::nullopt;
    std::size_t p = 0;
    for (;;) {
        if (size - p < 4) return std::nullopt;
        const std::uint32_t id = readU32(state.data + p);
        if (id == kEndMarker) {
            // No id-0 record: right for a level whose saved parameters take no bytes, since the
            // state writer leaves the record out for such a level.
            if (variablesNeedBytes(level)) return std::nullopt;
            return std::vector<SavedVariable>{};
        }
        if (size - p < 8) return std::nullopt;
        const std::size_t n = state.data[p + 4];
        if (size - (p + 8) < n) return std::nullopt;
        if (id == 0) return readVariables(level, state.data + p + 8, n);
        p += 8 + n;
    }
}

// Size alone selects a record, whatever its id. The ids are not kept, so several entries can carry
// the same hash.
std::vector<SavedVariable> tasksCompleteVariables(const ObjectRecords& records) {
    static const std::uint32_t kTasksComplete = assets::nameHash("TASKS_COMPLETE");
    std::vector<SavedVariable> variables;
    for (const ObjectRecord& record : records.records) {
        if (record.data.size() != 4) continue;
        variables.push_back({kTasksComplete, std::bit_cast<float>(readU32(record.data.data()))});
    }
    return variables;
}

// Throws when the unlock bits or level 8's collected byte cannot be read, or when a state is found
// but does not parse. If levelState finds none, hasState stays false and the state fields keep
// their defaults.
SlotStart slotStart(SlotView slot, const assets::Level& level, std::uint32_t levelNumber, std::uint8_t level8Total) {
    SlotStart start;
    start.level = levelNumber;
    for (std::uint32_t l = 0; l <= 8; ++l) {
        const std::optional<bool> unlocked = levelUnlockBit(slot, l, 0);
        if (!unlocked) throw std::runtime_error("slot is too short for the level unlock bits");
        // Levels 1 and 2 unlocked give 0b110 = 6.
        if (*unlocked) start.unlockedLevels |= 1u << l;
    }
    const std::optional<bool> complete = gameComplete(slot, level8Total);
    if (!complete) throw std::runtime_error("slot is too short for the level 8 block");
    start.finalLevelComplete = *complete;

    if (const std::optional<LevelStateView> state = levelState(slot, levelNumber)) {
        std::optional<std::vector<SavedVariable>> variables = levelVariables(level, *state);
        if (!variables) throw std::runtime_error("the saved state of the level does not match its parameter table");
        start.hasState = true;
        start.storyProgress = state->storyProgress;
        start.variables = std::move(*variables);
        std::optional<ObjectRecords> records = objectRecords(*state);
        if (!records) throw std::runtime_error("the object records of the saved state are malformed");
        // Must run before the records are moved out below.
        const std::vector<SavedVariable> tasks = tasksCompleteVariables(*records);
        start.variables.insert(start.variables.end(), tasks.begin(), tasks.end());
        start.objectRecords = std::move(records->records);
        start.trailingBytes = records->trailingBytes;
    }
    start.currentLevel = slotCurrentLevel(slot);
    // A copy, so the result does not depend on the slot buffer's lifetime.
    if (slot.data != nullptr) start.slotBytes.assign(slot.data, slot.data + slot.size);
    return start;
}

std::optional<std::uint32_t> levelIdForScene(const assets::Table& levels, const std::string& scene) {
    if (levels.sheets.empty()) return std::nullopt;
    const assets::TableSheet& sheet = levels.sheets[0];
    if (sheet.rows < 9 || sheet.columns.size() < 22) return std::nullopt;
    const std::string wanted = lowerAscii(scene);
    // The row number is the level id; row 0 is not searched. An unreadable cell is passed over,
    // and the first match wins.
    for (std::uint32_t row = 1; row <= 8; ++row) {
        const std::optional<std::string> text = sceneCell(sheet, row);
        if (text && lowerAscii(*text) == wanted) return row;
    }
    return std::nullopt;
}

std::string sceneNameOfLevel(const assets::Table& levels, std::uint32_t level) {
    if (levels.sheets.empty() || level < 1 || level > 8) return "";
    const assets::TableSheet& sheet = levels.sheets[0];
    // The negative test comes first because the cast would turn a negative row count into a huge
    // one.
    if (sheet.rows < 0 || level >= static_cast<std::uint32_t>(sheet.rows) || sheet.columns.size() < 22) return "";
    return sceneCell(sheet, level).value_or("");
}

// "Intro" gives "levels/levels/intro/intro_main.blvl".
std::string levelPathOfScene(const std::string& scene) {
    const std::string s = lowerAscii(scene);
    return "levels/levels/" + s + "/" + s + "_main.blvl";
}

ContinuePoint continueStart(SlotView slot, const assets::Table& levels) {
    if (!slotInUse(slot)) throw std::runtime_error("the save slot is empty, there is nothing to continue");
    const std::optional<std::uint8_t> current = slotCurrentLevel(slot);
    if (!current) throw std::runtime_error("the save slot is too short to hold its current level");
    // A stored 0 continues at level 2. Other values are kept, so 9 finds no scene and throws
    // below.
    const std::uint32_t level = *current == 0 ? 2 : *current;
    const std::string scene = sceneNameOfLevel(levels, level);
    if (scene.empty()) {
        throw std::runtime_error("the slot's current level " + std::to_string(level) +
                                 " has no scene in TablesLevels (levels 1 to 8 are known)");
    }
    return ContinuePoint{level, scene, levelPathOfScene(scene)};
}

}  // namespace vorel::save
