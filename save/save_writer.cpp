/*
 * Puts a running slot or a changed options block into the save file, and reads and formats the
 * slot values that menus show. SaveRequestWriter edits a copy of its image, has storeAt set aside
 * an invalid file and write the copy, and adopts the copy only once that returns. An exception on
 * the way therefore leaves its image and store count as they were. The free functions below work
 * on slot bytes or an image alone and touch no file.
 */
#include "save/save_writer.hpp"

#include "save/slot_progress.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace vorel::save {

namespace {

void putStudType(std::uint8_t* slot, std::uint32_t type) {
    std::uint8_t& byte = slot[slot::kStudType];
    // The type sits in bits 2 to 4, and the byte's other bits are kept. Type 5 put into 0xE3 gives
    // 0xF7, from which slotStudType reads 5 again. Types above 7 lose their high bits.
    byte = static_cast<std::uint8_t>((byte & ~0x1Cu) | ((type & 7u) << 2));
}

}  // namespace

SaveRequestWriter::SaveRequestWriter() = default;

SaveRequestWriter::SaveRequestWriter(std::string path, SaveImage image, std::uint32_t slot,
                                     std::optional<CompletionTotals> totals)
    : path_(std::move(path)), image_(std::move(image)), slot_(slot), totals_(std::move(totals)) {}

// The exchange empties the member. Moving out of an optional would leave it engaged, and the same
// name would be reported twice.
std::optional<std::string> SaveRequestWriter::takeSetAside() { return std::exchange(setAside_, std::nullopt); }

void SaveRequestWriter::storeAt(const SaveImage& image) {
    // Recorded before store runs, so the name survives if store throws. It is assigned only when a
    // file was moved, so a later ordinary write does not erase a name still waiting to be taken.
    if (std::optional<std::string> kept = setAsideUnreadable(path_)) setAside_ = std::move(kept);
    store(path_, image);
}

bool SaveRequestWriter::storeOptions(const std::uint8_t* options) {
    if (path_.empty() || options == nullptr) return false;
    SaveImage copy = image_;
    std::copy_n(options, kOptionsSize, copy.options());
    // store seals only its own copy, so this one is sealed here to keep the image adopted below
    // equal to the file.
    copy.seal();
    storeAt(copy);
    image_ = std::move(copy);
    ++stores_;
    return true;
}

bool SaveRequestWriter::request(std::vector<std::uint8_t>& slotBytes, const SlotSummaryInput& input,
                                std::uint8_t* options) {
    // The size is checked before anything is changed, so a buffer of the wrong size comes back
    // untouched.
    if (slotBytes.size() != kSlotSize) return false;
    std::uint8_t* slot = slotBytes.data();
    detail::putU64(slot + slot::kStuds, input.studs);
    putStudType(slot, input.studType);
    detail::putU32(slot + slot::kSuperBricks, input.superBricks);
    if (totals_) {
        // Computed from the slot bytes with the new super brick count already in them. Without
        // totals, or when no figure results, the permille already in the slot stays.
        if (const std::optional<std::uint16_t> permille = completionPermille(SlotView{slot, kSlotSize}, *totals_)) {
            setSlotPermille(slot, *permille);
        }
    }
    if (path_.empty()) return false;

    SaveImage copy = image_;
    if (options != nullptr && slot_ < 2) {
        // Set in the caller's own block before it is copied, so the running game and the file
        // agree on the last slot. When no options are given, commitSlot sets the byte in the image
        // copy alone.
        options[2] = static_cast<std::uint8_t>(slot_);
        std::copy_n(options, kOptionsSize, copy.options());
    }
    if (slot_ >= 2 || !commitSlot(copy, static_cast<int>(slot_), slotBytes)) return false;
    storeAt(copy);
    image_ = std::move(copy);
    ++stores_;
    return true;
}

std::optional<std::string> takeSetAsideReport(SaveRequestWriter& writer) {
    const std::optional<std::string> kept = writer.takeSetAside();
    if (!kept) return std::nullopt;
    return "save: not a valid save file: " + writer.path() + ", kept as " + *kept;
}

bool commitSlot(SaveImage& image, int slot, const std::vector<std::uint8_t>& slotBytes) {
    if (slot < 0 || slot > 1 || slotBytes.size() != kSlotSize) return false;
    std::copy(slotBytes.begin(), slotBytes.end(), image.slot(static_cast<std::size_t>(slot)));
    image.options()[2] = static_cast<std::uint8_t>(slot);
    // Sealing comes last because the slot and the last-slot byte both lie in the checksummed
    // range.
    image.seal();
    return true;
}

bool writeSlotSummary(std::uint8_t* slot, std::size_t length, const SlotSummaryInput& input, std::uint16_t permille) {
    if (slot == nullptr || length < kSlotSize) return false;
    detail::putU64(slot + slot::kStuds, input.studs);
    putStudType(slot, input.studType);
    // The caller supplies the permille here, whereas request works it out from its totals.
    setSlotPermille(slot, permille);
    detail::putU32(slot + slot::kSuperBricks, input.superBricks);
    return true;
}

void setSlotPermille(std::uint8_t* slot, std::uint16_t permille) {
    if (slot != nullptr) detail::putU16(slot + slot::kPermille, permille);
}

std::uint32_t slotStudType(SlotView slot) {
    // A view too short to reach the type byte reads as type 0.
    if (slot.size < slot::kStudType + 1) return 0;
    return (slot.u8(slot::kStudType).value_or(0) >> 2) & 7u;
}

void setSlotStudType(std::uint8_t* slot, std::uint32_t type) {
    if (slot == nullptr || type == 4) return;
    putStudType(slot, type);
}

std::uint32_t playTicks(SlotView slot) { return slot.u32(slot::kPlayTicks).value_or(0); }

void addPlayTick(std::uint8_t* slot) {
    if (slot == nullptr) return;
    const std::uint32_t ticks = playTicks(SlotView{slot, 4});
    detail::putU32(slot + slot::kPlayTicks, ticks + 1);
}

std::optional<SlotRowValues> slotRow(SlotView slot) {
    // The reads below are dereferenced unchecked and rely on this test, so a field placed past
    // byte 6 would need a wider range here.
    if (!slot.holds(0, 7)) return std::nullopt;
    SlotRowValues row;
    row.inUse = slotInUse(slot);
    row.playTicks = *slot.u32(slot::kPlayTicks);
    row.permille = *slot.u16(slot::kPermille);
    row.currentLevel = *slot.u8(slot::kCurrentLevel);
    return row;
}

PlayTime playTime(std::uint32_t ticks) {
    PlayTime time;
    // The divisors amount to 30 ticks a second: 1800 a minute and 108000 an hour. 200000 ticks
    // give 1 hour with 92000 left, then 51 minutes with 200 left, then 6 seconds. The cap begins
    // at 108000000 ticks.
    time.hours = ticks / 108000;
    time.capped = time.hours > 999;
    const std::uint32_t rest = ticks - time.hours * 108000;
    time.minutes = rest / 1800;
    time.seconds = rest % 1800 / 30;
    return time;
}

std::string formatPlayTime(std::uint32_t ticks) {
    const PlayTime time = playTime(ticks);
    if (time.capped) return "999:59:59";
    char text[32];
    if (time.hours > 0) {
        std::snprintf(text, sizeof text, "%u:%02u:%02u", time.hours, time.minutes, time.seconds);
    } else {
        // Below one hour the hours are dropped, so 1830 ticks read "01:01".
        std::snprintf(text, sizeof text, "%02u:%02u", time.minutes, time.seconds);
    }
    return text;
}

std::string formatPercent(std::uint16_t permille, std::uint8_t language) {
    const char* separator = language == 1 ? "." : ",";
    if (permille == 1) return std::string("0") + separator + "0%";
    if (permille == 1000) return "100%";
    char text[32];
    // Tenths of a percent come from the last digit: 457 gives "45.7%" for language 1 and "45,7%"
    // for the others.
    std::snprintf(text, sizeof text, "%u%s%u%%", static_cast<unsigned>(permille / 10), separator,
                  static_cast<unsigned>(permille % 10));
    return text;
}

// Negative codes pass through unchanged, and locationTextHash then gives nothing for them.
int locationLevel(std::int8_t locationCode) { return locationCode == 0 ? 1 : locationCode; }

std::optional<std::uint32_t> locationTextHash(const assets::Table& levels, int level) {
    if (level < 0 || levels.sheets.empty()) return std::nullopt;
    const assets::TableSheet& sheet = levels.sheets[0];
    // The level is the row number and the hash is in column 11, hence at least 12 columns.
    if (sheet.rows <= level || sheet.columns.size() < 12) return std::nullopt;
    try {
        const assets::TableValue value = assets::tableValue(sheet, static_cast<std::uint64_t>(level), 11);
        if (!value.present) return std::nullopt;
        return value.raw;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

}  // namespace vorel::save
