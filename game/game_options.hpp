#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace game_options {

// A particle effect placed by --particle "DEFINITION X Y Z".
struct ParticleRequest {
    std::int32_t definition = 0;  // 0..65535
    std::array<float, 3> position{};
};

// vorel-game's command line with its defaults. The program keeps a mutable copy: the front
// end's outcome and each scene change rewrite the level, start, save and slot fields.
struct Options {
    std::string archivePath = "artifacts/romfs/romfs/kolv_vale3ds.qar";
    std::string namesPath = "artifacts/romfs/romfs/kolv_vale3ds.csv";
    std::string configPath = "config/controls.cfg";
    std::string levelPath = "levels/levels/lvl_00_policestation/lvl_00_policestation_main.blvl";
    bool levelGiven = false;
    std::string screenshot;
    std::int32_t frames = 2;
    std::string script;
    std::vector<std::string> callScripts;
    std::vector<std::pair<std::string, float>> variables;
    std::optional<std::uint32_t> superBricks;
    std::optional<std::uint32_t> extras;
    std::string save;
    std::string saveOut;
    std::string frontSave;
    std::int32_t slot = 0;
    bool cameraCollision = true;
    bool startCutscenes = true;
    bool debugOverlay = false;
    std::optional<std::array<float, 3>> start;
    std::optional<float> facing;  // degrees
    std::uint32_t arrivalPad = 0;  // name hash of the fast-travel pad arrived at, 0 for none
    std::vector<ParticleRequest> particles;
    std::optional<std::int32_t> hideRoom;
    std::string startRoom;
    std::int32_t soundVolume = 10;
    std::int32_t musicVolume = 8;
    bool gameplay = false;  // a level run rather than the front end
    std::string frontScript;
    std::int32_t language = 1;
    bool returning = false;
    bool newGame = false;
    std::int32_t windowWidth = 960;
    std::int32_t windowHeight = 600;
    bool windowGiven = false;  // the two sizes count only when set
};

// Where a new game puts the player in the first level.
inline constexpr std::array<float, 3> kNewGameStart = {886.764f, 16.589f, 1111.166f};

// The one-line usage text an unknown argument prints.
extern const char* const kUsage;

// The options of the arguments after the program name. The first bad argument throws
// std::runtime_error "<option>: <fault>"; an unknown one "<arg>: unknown option: '<arg>'", a
// line feed and the usage text. The cross-option checks run last.
Options parse(int argc, char** argv);

// --save-out must not name the file --save reads, however the path is written.
void checkSaveOut(const Options& options);
// Only the front end reads --front-save, so it cannot go with a level run.
void checkFrontSave(const Options& options);

// The cutscene movies' folder: "cutscenes" beside the archive file (--qar).
std::string movieFolder(const Options& options);

}  // namespace game_options
