/*
 * Carries a save slot through a run. start fills Progress from a save file or a new game and has
 * to come first, because the functions that take a Progress rely on its slot, options and writer.
 * slotStartFor turns the slot into a start state, which apply and setUpParty put into the script
 * runner. During play, update counts time in the slot image and writes the file only when the
 * number of save requests has changed.
 */
#include "game/save_progress.hpp"

#include "assets/table.hpp"
#include "save/completion.hpp"
#include "save/new_game.hpp"
#include "save/save_image.hpp"

#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace game_save {
namespace {

// Looks up and parses the table again on every call, and throws when the archive lacks it.
vorel::assets::Table levelTable(vorel::assets::VaskArchive& archive) {
    const vorel::assets::VaskEntry* entry = archive.find("tables/tableslevels.bxls");
    if (entry == nullptr) throw std::runtime_error("TablesLevels missing in the archive");
    return archive.parse(*entry, vorel::assets::parseTable);
}

// Empty when the table has no level for the scene. start and slotStartFor then use 0, while
// sceneEntered leaves the slot alone.
std::optional<std::uint32_t> levelIdOf(vorel::assets::VaskArchive& archive, const std::string& levelPath) {
    return vorel::save::levelIdForScene(levelTable(archive), sceneNameOf(levelPath));
}

// The strict way to load, for a save the run depends on: a missing or invalid file throws, so play
// never starts from a substitute.
vorel::save::SaveImage loadedImage(const std::string& path) {
    vorel::save::LoadedSave loaded = vorel::save::load(path);
    if (!loaded.exists) throw std::runtime_error("save file not found: " + path);
    if (loaded.status != vorel::save::kSaveValid || !loaded.image) {
        throw std::runtime_error("not a valid save file: " + path);
    }
    return *loaded.image;
}

// The lenient counterpart of loadedImage for the file to be written. A valid file at path wins,
// then the save given in the options, which must be valid, and last a fresh image in the chosen
// language.
vorel::save::SaveImage baseImage(const std::string& path, const game_options::Options& options) {
    vorel::save::LoadedSave loaded = vorel::save::load(path);
    if (loaded.exists && loaded.status == vorel::save::kSaveValid && loaded.image) return *loaded.image;
    if (!options.save.empty()) return loadedImage(options.save);
    vorel::save::SaveImage image;
    image.resetOptions(static_cast<std::uint8_t>(options.language));
    image.seal();
    return image;
}

}  // namespace

// Gives the name of the folder that holds the level file: "levels/a/a_main.blvl" yields "a", and
// so does "a/b.blvl". A path without a slash comes back whole, extension included.
std::string sceneNameOf(const std::string& levelPath) {
    const std::size_t last = levelPath.rfind('/');
    const std::string folder = last == std::string::npos ? levelPath : levelPath.substr(0, last);
    const std::size_t before = folder.rfind('/');
    return before == std::string::npos ? folder : folder.substr(before + 1);
}

// The given save comes first, so a loaded game is written back to its own file. The default path
// is asked for last, and start copes with an exception from it.
std::string saveTarget(const game_options::Options& options) {
    if (!options.save.empty()) return options.save;
    // A new game chosen on the slot page of a given save file plays into that file, never
    // into the same slot of the per-user default save.
    if (options.newGame && !options.frontSave.empty()) return options.frontSave;
    return vorel::save::defaultSavePath();
}

void start(Progress& progress, const game_options::Options& options, vorel::assets::VaskArchive& archive,
           const std::string& levelPath) {
    // Checked before any file is read, since the number selects one of two slots.
    if (options.slot != 0 && options.slot != 1) throw std::runtime_error("--slot must be 0 or 1");
    const auto slot = static_cast<std::uint32_t>(options.slot);
    const vorel::save::NewGameTables tables = vorel::save::newGameTables(archive);
    if (!options.save.empty()) {
        const vorel::save::SaveImage image = loadedImage(options.save);
        const vorel::save::SlotView view = image.slotView(slot);
        if (!vorel::save::slotInUse(view)) throw std::runtime_error("save slot " + std::to_string(slot) + " is empty");
        // The view points into image, which ends with this block, so the bytes have to be copied.
        progress.slot.assign(view.data, view.data + view.size);
    } else {
        progress.slot = vorel::save::newGameSlot(tables);
    }
    // Needs the slot filled by either branch above. A scene without a table row enters as level 0.
    const vorel::save::LevelEntry entry =
        vorel::save::enterLevel(progress.slot, levelIdOf(archive, levelPath).value_or(0), tables);
    progress.started = true;
    progress.studs = entry.studs;
    progress.superBricks = entry.superBricks;
    progress.volumes = {static_cast<std::uint8_t>(options.soundVolume), static_cast<std::uint8_t>(options.musicVolume)};

    // Without a target no writer is set up, but the game still starts; only saving is lost.
    std::optional<std::string> target;
    try {
        target = saveTarget(options);
    } catch (const std::exception& e) {
        std::cout << "save: writing disabled (" << e.what() << ")\n";
    }

    // A loaded save keeps its stored options. A new game starts from the target's image if that is
    // valid, so the rest of that file is kept, and resets the options of the chosen slot alone.
    // Byte 2 records the slot, which loadingScreen reads back to find the volumes.
    vorel::save::SaveImage optionsImage;
    if (!options.save.empty()) {
        optionsImage = loadedImage(options.save);
    } else {
        optionsImage = baseImage(target.value_or(std::string()), options);
        vorel::save::resetSlotOptions(optionsImage, slot);
        optionsImage.options()[2] = static_cast<std::uint8_t>(slot);
        optionsImage.setSoundVolume(slot, static_cast<std::uint8_t>(options.soundVolume));
        optionsImage.setMusicVolume(slot, static_cast<std::uint8_t>(options.musicVolume));
    }
    progress.options.assign(optionsImage.options(), optionsImage.options() + vorel::save::kOptionsSize);

    if (target) {
        // For a loaded save the target is that same file, so its image is the base. A new game
        // passes on the image whose options were just reset.
        vorel::save::SaveImage writerImage = options.save.empty() ? optionsImage : baseImage(*target, options);
        progress.writer = vorel::save::SaveRequestWriter(*target, std::move(writerImage), slot,
                                                         vorel::save::completionTotals(archive));
        std::cout << "save: " << (options.save.empty() ? "new game" : "loaded") << " in slot " << slot
                  << ", save requests write " << *target << '\n';
    }
    std::cout << "save: level entry " << entry.level << ", studs " << progress.studs << ", super bricks "
              << progress.superBricks << '\n';
}

void sceneEntered(Progress& progress, vorel::assets::VaskArchive& archive, const std::string& levelPath) {
    const std::optional<std::uint32_t> id = levelIdOf(archive, levelPath);
    // Only the low 8 bits of the id fit in the byte. The size test keeps an unfilled slot from
    // being written past its end.
    if (id && progress.slot.size() > 6) progress.slot[6] = static_cast<std::uint8_t>(*id);
}

void loadingScreen(Progress& progress) {
    if (progress.options.size() == vorel::save::kOptionsSize) {
        const std::uint8_t last = progress.options[2];
        // Slot 0 has its volumes in bytes 4 and 6, slot 1 in bytes 5 and 7. With any other slot
        // number, the volumes from start stay in force.
        if (last <= 1) progress.volumes = {progress.options[4 + last], progress.options[6 + last]};
    }
    std::cout << "loading screen: sound volume " << unsigned{progress.volumes.sound} << ", music volume "
              << unsigned{progress.volumes.music} << '\n';
}

vorel::save::SlotStart slotStartFor(const Progress& progress, vorel::assets::VaskArchive& archive,
                                    const vorel::assets::Level& level, const std::string& levelPath) {
    // The view borrows the slot's bytes, so the slot must not be resized while it is in use.
    const vorel::save::SlotView view{progress.slot.data(), progress.slot.size()};
    const std::uint32_t id = levelIdOf(archive, levelPath).value_or(0);
    return vorel::save::slotStart(view, level, id, vorel::save::completionTotals(archive).levelTotals[6]);
}

void apply(const vorel::save::SlotStart& start, vorel::runtime::ScriptRunner& runner) {
    runner.levelsUnlocked = start.unlockedLevels;
    runner.gameComplete = start.finalLevelComplete;
    runner.activeExtras = 0;
    runner.progress.setSlotImage(start.slotBytes);
    // Saved values are added or overwrite those of the same hash; other variables already in the
    // runner stay.
    for (const vorel::save::SavedVariable& variable : start.variables) runner.variables[variable.nameHash] = variable.value;
}

void setUpParty(const vorel::save::SlotStart& start, vorel::assets::VaskArchive& archive,
                vorel::runtime::ScriptRunner& runner) {
    const vorel::save::NewGameTables tables = vorel::save::newGameTables(archive);
    const std::vector<std::uint8_t>& slot = start.slotBytes;
    // The highest byte read below is 21000, the last of the eight saved ones from 20993 on. If the
    // slot is too short or the level is missing from either table, the party is left as it was.
    if (start.level >= tables.levelRows.size() || start.level >= tables.levelWords.size() || slot.size() <= 21001) return;
    const std::uint16_t word = tables.levelWords[start.level];
    // Splits the word low byte first: 0x0305 becomes 5 and 3.
    const std::array<std::uint8_t, 2> pair = {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
    std::array<std::uint8_t, 8> saved{};
    for (std::size_t k = 0; k < saved.size(); ++k) saved[k] = slot[20993 + k];
    const vorel::runtime::PartyList list =
        vorel::runtime::partyList(tables.levelRows[start.level], pair, saved, (slot[7] & 1) != 0, false);
    vorel::runtime::PartyManager& party = runner.party.manager;
    // Two bytes, low one first: 0x34 and 0x12 make 0x1234. The bits and the level are in place
    // before setUp receives the list.
    party.unlockBits = static_cast<std::uint16_t>(slot[20923] | (slot[20924] << 8));
    party.setLevel(static_cast<std::int8_t>(start.level));
    party.setUp(list);
    std::cout << "party: level " << start.level << ", ids";
    for (const vorel::runtime::PartyMember& member : party.members) {
        std::cout << ' ' << unsigned{member.character} << (member.removed ? "-" : "");
    }
    std::cout << ", usable " << party.usableCount << ", walk " << party.walkCount << ", player character "
              << unsigned{party.currentCharacter} << '\n';
}

vorel::save::LevelStateInput levelStateInput(const vorel::save::SlotStart& start,
                                             const vorel::runtime::ScriptRunner& runner) {
    vorel::save::LevelStateInput input;
    // The lookup holds a reference to the runner and reads variables when called, so the input
    // must not outlive the runner.
    input.lookup = [&runner](std::uint32_t hash) { return runner.variable(hash); };
    input.savedRecords = start.objectRecords;
    input.trailingBytes = start.trailingBytes;
    return input;
}

void refreshLevelState(std::vector<std::uint8_t>& slot, const vorel::assets::Level& level, unsigned levelNumber,
                       const vorel::save::LevelStateInput& input) {
    // Only levels 1 to 8 have a block in the slot; other numbers are passed over without a
    // message.
    if (levelNumber < 1 || levelNumber > 8) return;
    const std::optional<std::vector<std::uint8_t>> data = vorel::save::levelStateData(level, input);
    // Story progress is worked out only when there is level data. Missing data and a failed write
    // both end in the message below, and the game goes on.
    const bool ok = data && vorel::save::writeLevelState(slot, levelNumber, *data, vorel::save::storyProgressOf(level, input));
    if (!ok) std::cout << "save: the level state of level " << levelNumber << " does not fit into its block\n";
}

void playTick(vorel::runtime::ProgressNativeState& state) {
    // update counts a tick itself, so calling both for one update would count it twice. An image
    // of the wrong size is not touched.
    if (state.image.size() == vorel::save::kSlotSize) vorel::save::addPlayTick(state.image.data());
}

void update(Progress& progress, vorel::runtime::ProgressNativeState& state, unsigned& handledRequests,
            std::uint64_t studs, unsigned superBricks, const std::function<void(std::vector<std::uint8_t>&)>& refresh,
            std::uint32_t updateNumber) {
    // Without a full slot image, neither time nor requests are handled. The tick is added before
    // the request test, so a save made now includes this update.
    if (state.image.size() != vorel::save::kSlotSize) return;
    vorel::save::addPlayTick(state.image.data());
    if (state.saveRequests == handledRequests) return;
    // Marked as handled before the write, so a failed write is not repeated until another request
    // arrives.
    handledRequests = state.saveRequests;  // however many came, one write per update
    // Must run before the stud type is read and the image is stored, so that both see the current
    // level state.
    if (refresh) refresh(state.image);
    vorel::save::SlotSummaryInput input;
    input.studs = studs;
    input.superBricks = superBricks;
    input.studType = static_cast<std::uint8_t>(
        vorel::save::slotStudType(vorel::save::SlotView{state.image.data(), state.image.size()}));
    // The writer gets a null pointer unless the option bytes have their full size.
    std::uint8_t* options = progress.options.size() == vorel::save::kOptionsSize ? progress.options.data() : nullptr;
    bool stored = false;
    std::optional<std::string> failure;
    try {
        stored = progress.writer.request(state.image, input, options);
    } catch (const std::exception& e) {
        // A full disk or a folder in the file's place loses this save, not the game in play.
        failure = e.what();
    }
    // An unreadable file in the target's place (the run started from a fresh image over it)
    // was kept aside before this write replaced it.
    if (const std::optional<std::string> kept = vorel::save::takeSetAsideReport(progress.writer)) {
        std::cout << *kept << '\n';
    }
    if (stored) {
        std::cout << "save: request " << progress.writer.stores() << " written to " << progress.writer.path() << '\n';
    } else if (failure) {
        std::cout << "save: request not written to " << progress.writer.path() << ": " << *failure << " at update "
                  << updateNumber << '\n';
    }
}

void chooseContinueLevel(vorel::assets::VaskArchive& archive, game_options::Options& options) {
    // Needs options.save to name a valid file, or this throws. The slot's continue point supplies
    // the scene, whose path replaces options.levelPath.
    const vorel::save::SaveImage image = loadedImage(options.save);
    const vorel::save::ContinuePoint point =
        vorel::save::continueStart(image.slotView(static_cast<std::size_t>(options.slot)), levelTable(archive));
    options.levelPath = vorel::save::levelPathOfScene(point.scene);
    std::cout << "continue: slot " << options.slot << " starts level " << point.level << " (" << point.scene << ")\n";
}

}  // namespace game_save
