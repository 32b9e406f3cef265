// Save files: the image's validation, and every slot reader over the image's slots and over the
// raw bytes taken as a slot of any length.
#include "assets/level.hpp"
#include "assets/path_name_hash.hpp"
#include "save/completion.hpp"
#include "save/save_image.hpp"
#include "save/save_writer.hpp"
#include "save/slot_fields.hpp"
#include "save/slot_progress.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace {

// The entry point reads the input first as one slot of whatever length it has, then as a bare
// level state, and last as a whole image whose two slots go through the same readSlot. The
// completion totals also come from the input's leading bytes, so they vary along with the slot
// data. Results are dropped: a run fails by crashing or by an exception that leaves a call made
// outside a try.
vorel::assets::LevelParam saved(const char* name, std::uint16_t type, std::vector<std::uint8_t> block = {}) {
    vorel::assets::LevelParam param;
    param.nameHash = vorel::assets::nameHash(name);
    param.flags = 2;
    param.type = type;
    // A param saved without a block keeps an empty blocks list, not a list holding one empty
    // block.
    if (!block.empty()) param.blocks.push_back(std::move(block));
    return param;
}

const vorel::assets::Level& sampleLevel() {
    static const vorel::assets::Level level = [] {
        vorel::assets::Level made;
        made.params = {saved("StoryProgress", 7), saved("Speed", 0), saved("Name", 1, {'a', 0}), saved("Spot", 2),
                       saved("Ref", 4)};
        return made;
    }();
    return level;
}

void readSlot(vorel::save::SlotView slot, const vorel::save::CompletionTotals& totals) {
    using namespace vorel::save;
    static_cast<void>(slotInUse(slot));
    static_cast<void>(slotRow(slot));
    static_cast<void>(slotStudType(slot));
    static_cast<void>(playTicks(slot));
    static_cast<void>(completionCounts(slot, totals));
    static_cast<void>(completionPermille(slot, totals));
    // Both bounds are inclusive, so a slot gets 10 levels times 14 categories, or 140
    // categoryCounter calls.
    for (std::uint32_t level = 0; level <= 9; ++level) {
        static_cast<void>(levelCollected(slot, level));
        for (std::uint32_t category = 0; category <= 13; ++category) static_cast<void>(categoryCounter(slot, category, level));
        if (const std::optional<LevelStateView> state = levelState(slot, level)) {
            if (const std::optional<ObjectRecords> records = objectRecords(*state)) {
                static_cast<void>(tasksCompleteVariables(*records));
            }
            static_cast<void>(levelVariables(sampleLevel(), *state));
            // The same state is read against a level with no params, so the reader must cope when
            // there is nothing to match.
            static_cast<void>(levelVariables(vorel::assets::Level{}, *state));
        }
        // Exceptions are accepted from slotStart and continueStart alone; the readers above must
        // return normally for any bytes.
        try {
            static_cast<void>(slotStart(slot, sampleLevel(), level, 10));
        } catch (const std::exception&) {
        }
    }
    try {
        static_cast<void>(continueStart(slot, vorel::assets::Table{}));
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    vorel::save::CompletionTotals totals;
    for (std::size_t i = 0; i < 7 && i < size; ++i) totals.levelTotals[i] = data[i];
    // Nine input bytes, for example, fill all seven level totals and add two discounted
    // characters; shorter input leaves the remaining totals as constructed.
    for (std::size_t i = 7; i < 12 && i < size; ++i) totals.discountedCharacters.push_back(data[i]);

    readSlot(vorel::save::SlotView{data, size}, totals);
    // The raw bytes as the record data of a level state, past the block's own checks.
    const vorel::save::LevelStateView state{data, size, 0};
    static_cast<void>(vorel::save::objectRecords(state));
    static_cast<void>(vorel::save::levelVariables(sampleLevel(), state));

    if (const std::optional<vorel::save::SaveImage> image = vorel::save::SaveImage::fromBytes(bytes)) {
        // The verdict is not used as a gate: the slots below are read even from an image that
        // fails validation.
        static_cast<void>(image->validate());
        static_cast<void>(image->lastSlot());
        for (std::size_t slot = 0; slot < 2; ++slot) readSlot(image->slotView(slot), totals);
    }
    return 0;
}
