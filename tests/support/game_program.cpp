/*
 * Runs the game program on archives written from a fixture and picks lines out of the text it
 * prints. A script run puts the level, window size and script ahead of the caller's extra
 * arguments and passes them to the general run, which in turn puts the archive and controls
 * arguments first. The line helpers share one splitter and then drop the lines that are not
 * wanted.
 */
#include "tests/support/game_program.hpp"

#include "tests/support/controls_writer.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace vorel::testsupport {

bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != 0;
}

RunSettings gameRunSettings(std::vector<std::pair<std::string, std::optional<std::string>>> environment) {
    RunSettings settings;
    settings.limitSeconds = 60;
    settings.environment = std::move(environment);
    // An entry counts as set even when its value is nullopt, so a caller can also ask for a
    // variable to be absent without the default coming back.
    const auto unset = [&](const std::string& name) {
        return std::none_of(settings.environment.begin(), settings.environment.end(),
                            [&](const auto& change) { return change.first == name; });
    };
    if (unset("VOREL_HIDDEN_WINDOW")) settings.environment.emplace_back("VOREL_HIDDEN_WINDOW", "1");
    if (unset("SDL_AUDIODRIVER")) settings.environment.emplace_back("SDL_AUDIODRIVER", "dummy");
    if (unset("APPDATA")) settings.environment.emplace_back("APPDATA", std::nullopt);
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The leak switch goes last so that it overrides a detect_leaks=1 inherited from the parent's
    // options.
    settings.environment.emplace_back("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
    return settings;
}

// dir must stay declared before controls in the class, because its folder has to exist when the
// controls file is written.
GameProgram::GameProgram(std::string program)
    : controls(dir.write("controls.cfg", controlsText({{"Up", "key", "W", "hold", ""}}))), program_(std::move(program)) {}

std::vector<std::string> GameProgram::archiveArgs(const GameRunFixture& fixture) {
    // The counter rises before use, giving "a1", "a2" and so on, so a later run does not overwrite
    // an earlier archive.
    const auto [qar, csv] = fixture.writer().writeTo((dir.path() / ("a" + std::to_string(++archives_))).string());
    return {"--qar", qar, "--names", csv};
}

ProgramResult GameProgram::run(const GameRunFixture& fixture, const std::vector<std::string>& args,
                               const RunSettings& settings) {
    std::vector<std::string> all = archiveArgs(fixture);
    all.insert(all.end(), {"--config", controls});
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(program_, all, settings);
}

ProgramResult GameProgram::runScript(const GameRunFixture& fixture, const std::string& script,
                                     const std::vector<std::string>& more) {
    std::vector<std::string> args{"--level", kGameRunLevel, "--window", "960x600", "--script", script};
    args.insert(args.end(), more.begin(), more.end());
    return run(fixture, args);
}

// A final newline adds no empty line, but blank lines inside the text are kept.
std::vector<std::string> allLinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> linesContaining(const std::string& text, const std::string& part) {
    std::vector<std::string> lines = allLinesOf(text);
    std::erase_if(lines, [&](const std::string& line) { return line.find(part) == std::string::npos; });
    return lines;
}

std::vector<std::string> reportLinesOf(const std::string& text) {
    std::vector<std::string> lines = allLinesOf(text);
    // Only a match at position 0 drops the line.
    std::erase_if(lines, [](const std::string& line) { return line.rfind("updates/s ", 0) == 0; });
    return lines;
}

}  // namespace vorel::testsupport
