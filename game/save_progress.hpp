#pragma once

#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "game/game_options.hpp"
#include "runtime/script/script_runner.hpp"
#include "save/level_state.hpp"
#include "save/save_writer.hpp"
#include "save/slot_progress.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The game's glue between the save file and the running levels: where a run's progress comes
// from, where its save requests go, and each level's start state.
namespace game_save {

// Sound and music volume, 0 to 10 each.
struct Volumes {
    std::uint8_t sound = 10;
    std::uint8_t music = 8;
};

// The progress that outlives level sessions; one per program run.
struct Progress {
    bool started = false;
    std::vector<std::uint8_t> slot;  // the live slot handed from session to session
    std::uint64_t studs = 0;
    std::uint32_t superBricks = 0;
    float superBrickDisplay = 0;
    float superBrickProgress = 0;
    vorel::save::SaveRequestWriter writer;  // an empty path writes nothing
    std::vector<std::uint8_t> options;      // the 540-byte options block
    Volumes volumes;
};

// The first level of a run: the live slot (loaded or new), the level entry, the save target
// and the options block, with their report lines.
void start(Progress& progress, const game_options::Options& options, vorel::assets::VaskArchive& archive,
           const std::string& levelPath);
// A later level becomes the slot's current level.
void sceneEntered(Progress& progress, vorel::assets::VaskArchive& archive, const std::string& levelPath);
// The loading screen's volumes, from the last-used slot of the options block.
void loadingScreen(Progress& progress);
vorel::save::SlotStart slotStartFor(const Progress& progress, vorel::assets::VaskArchive& archive,
                                    const vorel::assets::Level& level, const std::string& levelPath);
void apply(const vorel::save::SlotStart& start, vorel::runtime::ScriptRunner& runner);
void setUpParty(const vorel::save::SlotStart& start, vorel::assets::VaskArchive& archive,
                vorel::runtime::ScriptRunner& runner);
// The live values the level's saved state is later rebuilt from; it refers to the runner.
vorel::save::LevelStateInput levelStateInput(const vorel::save::SlotStart& start,
                                             const vorel::runtime::ScriptRunner& runner);
// Rewrites the level's state block in the slot bytes (levels 1 to 8); a state that does not
// fit is reported and the old block kept.
void refreshLevelState(std::vector<std::uint8_t>& slot, const vorel::assets::Level& level, unsigned levelNumber,
                       const vorel::save::LevelStateInput& input);
// One update of play time.
void playTick(vorel::runtime::ProgressNativeState& state);
// The per-update save step: counts play time and, when the scripts asked for a save since the
// last update, writes the live slot once (reporting "save: request N written to PATH"). A
// file that cannot be stored does not end the game: "save: request not written to PATH:
// REASON at update U" is reported, the file on disk and the writer's image stay as they were,
// and the next request tries again. A file at the target that is not a valid save is kept
// aside before the write replaces it: "save: not a valid save file: PATH, kept as KEPT".
void update(Progress& progress, vorel::runtime::ProgressNativeState& state, unsigned& handledRequests,
            std::uint64_t studs, unsigned superBricks, const std::function<void(std::vector<std::uint8_t>&)>& refresh,
            std::uint32_t updateNumber);
// Points the options' level at the level where the saved slot resumes.
void chooseContinueLevel(vorel::assets::VaskArchive& archive, game_options::Options& options);
// The name of the level file's folder: "levels/levels/t/t_main.blvl" gives "t".
std::string sceneNameOf(const std::string& levelPath);
// The --save file when given, the front end's save file for a new game chosen there, else
// the per-user default (which may throw).
std::string saveTarget(const game_options::Options& options);

}  // namespace game_save
