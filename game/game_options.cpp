/*
 * Turns the command line into an options record. Each argument is looked up in a table of rules,
 * and the rule found writes its checked value into the record, sometimes marking the run as
 * gameplay as well. Faults are thrown as runtime errors that name the option. Checks that involve
 * two options wait until all arguments are read, so the order on the command line does not matter
 * to them.
 */
#include "game/game_options.hpp"

#include "frontend/front_script.hpp"
#include "game/script_steps.hpp"
#include "cli/strict.hpp"

#include <cfloat>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <system_error>

namespace game_options {

const char* const kUsage =
    "usage: vorel-game [--qar F] [--names CSV] [--config CFG] [--gameplay] "
    "[--level levels/levels/<name>/<name>_main.blvl] [--screenshot OUT.bmp] [--frames N] "
    "[--script \"X Y COUNT [BUTTONS];at X Y Z [FACING];touch X Y COUNT;...\"] [--save savegame.dat] "
    "[--save-out FILE] [--front-save savegame.dat] [--slot 0|1] [--start \"X Y Z\"] "
    "[--particle \"DEFINITION X Y Z\"] [--facing DEGREES] [--hide-room N] [--no-camera-collision] "
    "[--no-start-cutscenes] [--set-variable NAME=VALUE] [--super-bricks N] [--extras MASK] "
    "[--debug-overlay] [--sound-volume 0-10] [--music-volume 0-10] "
    "[--front-script \"run 5; press A; until slot; ...\"] [--language 1-9] [--returning] "
    "[--window WIDTHxHEIGHT]";

namespace {

float real(const std::string& text) { return static_cast<float>(strict::real(text, -DBL_MAX, DBL_MAX)); }

// The range is checked before the narrowing cast, so the bounds passed in must themselves fit 32
// signed bits.
std::int32_t integer(const std::string& text, long long low, long long high) {
    return static_cast<std::int32_t>(strict::integer(text, low, high));
}

// The bound is a 64-bit constant, so the full range up to 4294967295 is accepted.
std::uint32_t unsigned32(const std::string& text) {
    return static_cast<std::uint32_t>(strict::integer(text, 0, 0xFFFFFFFFLL));
}

// Reads three words from the given index without checking, so callers test the word count first.
std::array<float, 3> position(const std::vector<std::string>& words, std::size_t first) {
    return {real(words[first]), real(words[first + 1]), real(words[first + 2])};
}

// Splits at the first equals sign: "speed=1.5" gives the name "speed" and the value 1.5. A
// repeated name adds another entry and keeps the earlier one, in command-line order.
void setVariable(Options& options, const std::string& value) {
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos) strict::reject("expected NAME=VALUE", value);
    const std::string name = value.substr(0, equals);
    if (name.empty() || name.find_first_of(" \t") != std::string::npos) {
        strict::reject("expected a variable name before '='", value);
    }
    options.variables.emplace_back(name, real(value.substr(equals + 1)));
}

// Splits at the first "x", so "960x600" gives 960 and 600. Width must be at least 200 and height
// at least 240. The flag is set last, after both numbers have passed.
void setWindow(Options& options, const std::string& value) {
    const std::size_t cut = value.find('x');
    if (cut == std::string::npos) strict::reject("expected WIDTHxHEIGHT", value);
    options.windowWidth = integer(value.substr(0, cut), 200, 16384);
    options.windowHeight = integer(value.substr(cut + 1), 240, 16384);
    options.windowGiven = true;
}

// "5 1 2 3" asks for definition 5 at position (1, 2, 3). Each use adds one more effect, and one is
// enough to make this a gameplay run.
void addParticle(Options& options, const std::string& value) {
    const std::vector<std::string> words = strict::words(value);
    if (words.size() != 4) strict::reject("expected DEFINITION X Y Z", value);
    ParticleRequest request;
    request.definition = integer(words[0], 0, 65535);
    request.position = position(words, 1);
    options.particles.push_back(request);
    options.gameplay = true;
}

// Unlike the particle option, a repeat replaces the earlier position.
void setStart(Options& options, const std::string& value) {
    const std::vector<std::string> words = strict::words(value);
    if (words.size() != 3) strict::reject("expected X Y Z", value);
    options.start = position(words, 0);
    options.gameplay = true;
}

// What one option does with its value (empty for the options that take none).
struct Rule {
    // When false, the parser passes an empty string and leaves the next argument to be read as an
    // option.
    bool takesValue = true;
    std::function<void(Options&, const std::string&)> apply;
};

// Built on the first call and shared by later ones. Names are matched whole, so a value joined on
// with an equals sign is an unknown option. A new option needs an entry here, and the usage text
// is kept separately.
const std::map<std::string, Rule>& rules() {
    using O = Options;
    using S = const std::string&;
    static const std::map<std::string, Rule> table = {
        {"--qar", {true, [](O& o, S v) { o.archivePath = v; }}},
        {"--names", {true, [](O& o, S v) { o.namesPath = v; }}},
        {"--config", {true, [](O& o, S v) { o.configPath = v; }}},
        {"--level",
         {true,
          [](O& o, S v) {
              o.levelPath = v;
              // Tells a level the user named from the default path, which is never empty.
              o.levelGiven = true;
              o.gameplay = true;
          }}},
        {"--gameplay", {false, [](O& o, S) { o.gameplay = true; }}},
        {"--screenshot", {true, [](O& o, S v) { o.screenshot = v; }}},
        {"--frames", {true, [](O& o, S v) { o.frames = integer(v, 0, 1000000); }}},
        {"--script",
         {true,
          [](O& o, S v) {
              parseScript(v);  // checked now, parsed again by each level session
              o.script = v;
              o.gameplay = true;
          }}},
        {"--call-script", {true, [](O& o, S v) { o.callScripts.push_back(v); }}},
        {"--set-variable", {true, setVariable}},
        {"--super-bricks", {true, [](O& o, S v) { o.superBricks = unsigned32(v); }}},
        {"--extras", {true, [](O& o, S v) { o.extras = unsigned32(v); }}},
        {"--save",
         {true,
          [](O& o, S v) {
              o.save = v;
              o.gameplay = true;
          }}},
        {"--save-out", {true, [](O& o, S v) { o.saveOut = v; }}},
        {"--front-save", {true, [](O& o, S v) { o.frontSave = v; }}},
        {"--slot", {true, [](O& o, S v) { o.slot = integer(v, 0, 1); }}},
        {"--start", {true, setStart}},
        {"--particle", {true, addParticle}},
        {"--facing", {true, [](O& o, S v) { o.facing = real(v); }}},
        {"--hide-room", {true, [](O& o, S v) { o.hideRoom = integer(v, 1, 99); }}},
        {"--no-camera-collision", {false, [](O& o, S) { o.cameraCollision = false; }}},
        {"--no-start-cutscenes", {false, [](O& o, S) { o.startCutscenes = false; }}},
        {"--debug-overlay", {false, [](O& o, S) { o.debugOverlay = true; }}},
        {"--sound-volume", {true, [](O& o, S v) { o.soundVolume = integer(v, 0, 10); }}},
        {"--music-volume", {true, [](O& o, S v) { o.musicVolume = integer(v, 0, 10); }}},
        {"--front-script",
         {true,
          [](O& o, S v) {
              vorel::frontend::parseFrontScript(v);  // checked now, run by the front end
              o.frontScript = v;
          }}},
        {"--language", {true, [](O& o, S v) { o.language = integer(v, 1, 9); }}},
        {"--returning", {false, [](O& o, S) { o.returning = true; }}},
        {"--window", {true, setWindow}},
    };
    return table;
}

// The absolute, lexically normal form of a path; empty when it cannot be made.
std::filesystem::path normalPath(const std::string& path) {
    // The error code overload reports failure without throwing. Normalising works on the text
    // alone: "saves/../a.dat" ends as "a.dat" in the current folder, and symbolic links are not
    // followed.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? std::filesystem::path() : absolute.lexically_normal();
}

}  // namespace

// Starts from the defaults and applies the arguments from left to right, so for options that hold
// a single value the last use wins.
Options parse(int argc, char** argv) {
    Options options;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const auto rule = rules().find(argument);
        if (rule == rules().end()) {
            // Thrown outside the try block below, so the option's name is not put in front a
            // second time.
            throw std::runtime_error(argument + ": unknown option: '" + argument + "'\n" + kUsage);
        }
        try {
            // Fetching the value also has to move the index past it, since the loop itself steps
            // over one argument alone.
            const std::string value = rule->second.takesValue ? strict::nextValue(argc, argv, index) : std::string();
            rule->second.apply(options, value);
        } catch (const std::runtime_error& error) {
            // Puts the option's name before the fault. Exceptions that are not runtime errors pass
            // through unchanged.
            throw std::runtime_error(argument + ": " + error.what());
        }
    }
    checkSaveOut(options);
    checkFrontSave(options);
    return options;
}

// Makes two comparisons because each covers what the other cannot. The normalised paths match
// different spellings, such as "a.dat" and "./a.dat", even when the file does not exist. The file
// system test finds one existing file reached by two paths, as through a link.
void checkSaveOut(const Options& options) {
    if (options.saveOut.empty() || options.save.empty()) return;
    // An empty result means the path could not be made absolute, so it must not count as a match
    // with another empty one.
    const std::filesystem::path out = normalPath(options.saveOut);
    const std::filesystem::path in = normalPath(options.save);
    std::error_code error;
    // A file that does not exist yet is equivalent to nothing, and no error escapes.
    const bool same = (!out.empty() && out == in) || std::filesystem::equivalent(options.saveOut, options.save, error);
    if (same) strict::reject("--save-out: must not be the file given with --save", options.saveOut);
}

// Tests the gameplay flag rather than the single options, so whatever sets that flag conflicts, a
// particle request included.
void checkFrontSave(const Options& options) {
    if (options.frontSave.empty() || !options.gameplay) return;
    strict::reject("--front-save: only the front end reads it, not a level run (--gameplay, --script, --level, "
                   "--start, --save)",
                   options.frontSave);
}

// "data/a.qar" gives "data/cutscenes", a bare "a.qar" gives "./cutscenes", and "/a.qar" gives
// "/cutscenes".
std::string movieFolder(const Options& options) {
    const std::size_t last = options.archivePath.rfind('/');
    const std::string folder = last == std::string::npos ? std::string(".") : options.archivePath.substr(0, last);
    return folder + "/cutscenes";
}

}  // namespace game_options
