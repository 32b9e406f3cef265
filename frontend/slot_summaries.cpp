/*
 * Turns a save file into the rows a slot page shows. The save is loaded and checked first, so a
 * bad save is reported before the archive is read. Each slot's view is then decoded into a row
 * whose numbers become text through the save layer, while the levels table serves only to find the
 * text key of the current level.
 */
#include "frontend/slot_summaries.hpp"

#include "assets/table.hpp"
#include "save/save_image.hpp"
#include "save/save_writer.hpp"
#include "save/slot_progress.hpp"

#include <optional>
#include <stdexcept>

namespace vorel::frontend {

std::vector<SlotSummary> slotSummariesFromSave(const std::string& path, assets::VaskArchive& archive, int language) {
    const save::LoadedSave loaded = save::load(path);
    if (!loaded.exists) throw std::runtime_error("save file not found: " + path);
    if (loaded.status != save::kSaveValid || !loaded.image) throw std::runtime_error("not a valid save file: " + path);

    const assets::VaskEntry* entry = archive.find("tables/tableslevels.bxls");
    if (entry == nullptr) throw std::runtime_error("TablesLevels missing in the archive");
    const assets::Table levels = archive.parse(*entry, assets::parseTable);

    std::vector<SlotSummary> summaries;
    for (std::size_t slot = 0; slot < 2; ++slot) {
        SlotSummary summary;
        const save::SlotView view = loaded.image->slotView(slot);
        if (save::slotInUse(view)) {
            // A slot marked in use whose row cannot be decoded keeps the defaults and so reads as
            // not in use.
            if (const std::optional<save::SlotRowValues> row = save::slotRow(view)) {
                summary.inUse = true;
                summary.playTime = save::formatPlayTime(row->playTicks);
                summary.percent = save::formatPercent(row->permille, static_cast<std::uint8_t>(language));
                const int level = save::locationLevel(static_cast<std::int8_t>(row->currentLevel));
                summary.locationKey = save::locationTextHash(levels, level).value_or(0);
            }
        }
        // Unused slots are added too, so an index in the result is the slot number.
        summaries.push_back(summary);
    }
    return summaries;
}

}  // namespace vorel::frontend
