// vorel-savecheck: checks a save file against the game data and prints, for each slot, how
// much it has collected out of what the game offers.
#include "assets/archive.hpp"
#include "cli/strict.hpp"
#include "save/completion.hpp"
#include "save/save_image.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Compares the two slots of a save with totals worked out from the game archive. The totals are
// computed first, then the save is loaded and has to pass its status check, and only then is each
// slot turned into a line. Every failure is an exception that main prints before returning 1.
const char* const kUsage = "usage: vorel-savecheck [--romfs DIR] savegame.dat";

struct Options {
    std::string romfs = "artifacts/romfs/romfs";
    std::string save;
};

Options parseArguments(int argc, char** argv) {
    if (argc < 2) throw std::runtime_error(kUsage);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--romfs") {
            options.romfs = strict::nextValue(argc, argv, i);
        } else if (!arg.empty() && arg[0] == '-') {
            strict::reject("unknown option", arg);
        } else if (!options.save.empty()) {
            // Only one save path is accepted; a second one is refused instead of replacing the
            // first.
            throw std::runtime_error("unexpected argument: " + arg);
        } else {
            options.save = arg;
        }
    }
    // Reached without a path when only --romfs was given, or when the path was an empty string.
    if (options.save.empty()) throw std::runtime_error(kUsage);
    return options;
}

std::string slotLine(std::size_t slot, const vorel::save::SaveImage& image, const vorel::save::CompletionTotals& totals) {
    const std::optional<vorel::save::CompletionCount> count =
        vorel::save::completionCounts(image.slotView(slot), totals);
    if (!count) throw std::runtime_error("slot " + std::to_string(slot) + " cannot be counted");
    char line[160];
    // An unsigned count that drops below zero becomes huge, minus one being 4294967295, so a count
    // above the total marks that case. It is tested first, so no share is computed from such a
    // number.
    if (count->collected > count->total) {
        std::snprintf(line, sizeof line, "slot %zu: empty (the game's formula wraps below zero here)\n", slot);
    } else {
        const unsigned permille = vorel::save::completionPermille(count->collected, count->total);
        // The percentage is made from the per mille value with integers alone: 873 gives 87 and 3,
        // printed as 87.3%.
        std::snprintf(line, sizeof line, "slot %zu: %u/%u collected, %u per mille, %u.%u%%\n", slot, count->collected,
                      count->total, permille, permille / 10, permille % 10);
    }
    return line;
}

void run(int argc, char** argv) {
    const Options options = parseArguments(argc, argv);
    vorel::assets::VaskArchive archive(options.romfs + "/kolv_vale3ds.qar");
    archive.loadNames(options.romfs + "/kolv_vale3ds.csv");
    const vorel::save::CompletionTotals totals = vorel::save::completionTotals(archive);

    const vorel::save::LoadedSave loaded = vorel::save::load(options.save);
    // Tested before the status so that a missing file gets its own message.
    if (!loaded.exists) throw std::runtime_error("no such file: " + options.save);
    // The image is dereferenced below, so a valid status alone is not enough.
    if (loaded.status != vorel::save::kSaveValid || !loaded.image) {
        throw std::runtime_error("not a valid save image (status " + std::to_string(loaded.status) + ")");
    }
    // Both lines are made before either is printed, so a failure prints no half report.
    const std::string lines = slotLine(0, *loaded.image, totals) + slotLine(1, *loaded.image, totals);
    std::cout << lines << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        run(argc, argv);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "vorel-savecheck: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
