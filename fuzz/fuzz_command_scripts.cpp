// The game program's scripted pad input, the front-end script and the whole command line from
// arbitrary bytes. Every accepted step must hold values inside its documented ranges.
#include "frontend/front_script.hpp"
#include "game/game_options.hpp"
#include "game/script_steps.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

// Ends the process with abort rather than a throw, because the callers' catch blocks would swallow
// an exception as an ordinary parse error.
void checkSteps(const std::vector<game_options::ScriptStep>& steps) {
    for (const game_options::ScriptStep& step : steps) {
        // The button mask allows bits 0, 1, 3 and 8 to 11; a step holding 0x4, for example,
        // aborts.
        const bool ranges = step.stickX >= -156 && step.stickX <= 156 && step.stickY >= -156 && step.stickY <= 156 &&
                            step.count <= 1000000 && step.touchX >= 0 && step.touchX <= 319 && step.touchY >= 0 &&
                            step.touchY <= 239 && (step.buttons & ~0xF0Bu) == 0;
        if (!ranges) std::abort();
    }
}

void checkCommands(const std::vector<vorel::frontend::ScriptCommand>& commands) {
    for (const vorel::frontend::ScriptCommand& command : commands) {
        // Written as a negated range so that NaN, for which both comparisons are false, is caught
        // as well.
        if (!(command.seconds >= 0 && command.seconds <= 3600)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        checkSteps(game_options::parseScript(text));
    } catch (const std::exception&) {
    }
    // Has its own try, so text the pad script reader rejects still reaches this one.
    try {
        checkCommands(vorel::frontend::parseFrontScript(text));
    } catch (const std::exception&) {
    }
    // The same bytes as a command line, one argument per NUL-separated piece.
    std::vector<std::string> args = {"vorel-game"};
    std::size_t start = 0;
    // The bytes "a", NUL, "b" give the arguments "a" and "b". Empty pieces are kept, so empty
    // input yields one empty argument. The limit of 24 includes the program name, leaving 23 for
    // the input.
    for (std::size_t end = text.find('\0'); args.size() < 24; end = text.find('\0', start)) {
        args.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::vector<char*> argv;
    // Runs only once args is complete: the pointers lead into its strings, and another push_back
    // could move them.
    for (std::string& arg : args) argv.push_back(arg.data());
    // The closing null matches what main receives and is not part of the count passed to parse.
    argv.push_back(nullptr);
    try {
        const game_options::Options options = game_options::parse(static_cast<int>(args.size()), argv.data());
        checkSteps(game_options::parseScript(options.script));
        checkCommands(vorel::frontend::parseFrontScript(options.frontScript.empty() ? "run 0" : options.frontScript));
    } catch (const std::exception&) {
    }
    return 0;
}
