#pragma once

#include "assets/table.hpp"
#include "save/completion.hpp"
#include "save/save_image.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::save {

// What a slot commit writes into the slot besides its progress.
struct SlotSummaryInput {
    std::uint64_t studs = 0;
    std::uint32_t superBricks = 0;
    std::uint8_t studType = 0;  // 0..7
};

struct SlotRowValues {
    bool inUse = false;
    std::uint32_t playTicks = 0;
    std::uint16_t permille = 0;
    std::uint8_t currentLevel = 0;
};

struct PlayTime {
    bool capped = false;  // 1000 hours or more
    std::uint32_t hours = 0;
    std::uint32_t minutes = 0;
    std::uint32_t seconds = 0;
};

// Owns the image of the save file it writes and writes the whole file on every commit. Its
// image always equals the file as it last wrote it; a failed write leaves it unchanged. A file
// at the path that is not a valid save is moved aside before a write replaces it
// (setAsideUnreadable); its new name waits in takeSetAside for the caller to report.
class SaveRequestWriter {
public:
    SaveRequestWriter();  // saving off: empty path, a new image, slot 0, no totals
    SaveRequestWriter(std::string path, SaveImage image, std::uint32_t slot, std::optional<CompletionTotals> totals);

    // Stores a changed options block; false when saving is off.
    bool storeOptions(const std::uint8_t* options);
    // Commits the running slot with a fresh summary. The slot bytes (and the option bytes, when
    // given) take the summary and the last slot even when nothing is written.
    bool request(std::vector<std::uint8_t>& slotBytes, const SlotSummaryInput& input, std::uint8_t* options);

    const std::string& path() const { return path_; }
    const SaveImage& image() const { return image_; }
    std::uint32_t slot() const { return slot_; }
    const std::optional<CompletionTotals>& totals() const { return totals_; }
    std::uint32_t stores() const { return stores_; }
    // The name an unreadable file at the path was moved to by a write since the last call,
    // whether that write then succeeded or not; cleared by the call.
    std::optional<std::string> takeSetAside();

private:
    void storeAt(const SaveImage& image);

    std::string path_;
    SaveImage image_;
    std::uint32_t slot_ = 0;
    std::optional<CompletionTotals> totals_;
    std::uint32_t stores_ = 0;
    std::optional<std::string> setAside_;
};

// Takes the writer's set-aside name and makes its report line, without a line end: "save: not a
// valid save file: PATH, kept as KEPT". Every write that can move the file reports it so, at
// once, whichever menu or level asked for the write.
std::optional<std::string> takeSetAsideReport(SaveRequestWriter& writer);

bool commitSlot(SaveImage& image, int slot, const std::vector<std::uint8_t>& slotBytes);
bool writeSlotSummary(std::uint8_t* slot, std::size_t length, const SlotSummaryInput& input, std::uint16_t permille);
void setSlotPermille(std::uint8_t* slot, std::uint16_t permille);
std::uint32_t slotStudType(SlotView slot);
void setSlotStudType(std::uint8_t* slot, std::uint32_t type);  // 4 keeps the current type
std::uint32_t playTicks(SlotView slot);
void addPlayTick(std::uint8_t* slot);

std::optional<SlotRowValues> slotRow(SlotView slot);
PlayTime playTime(std::uint32_t ticks);
std::string formatPlayTime(std::uint32_t ticks);
std::string formatPercent(std::uint16_t permille, std::uint8_t language);
int locationLevel(std::int8_t locationCode);
std::optional<std::uint32_t> locationTextHash(const assets::Table& levels, int level);

}  // namespace vorel::save
