#pragma once

#include "tests/support/game_run_fixture.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

// Whether there is a display to open the game's window on.
bool haveDisplay();

#define REQUIRE_DISPLAY()                 \
    if (!::vorel::testsupport::haveDisplay()) \
    GTEST_SKIP() << "no display to open the game's window on (DISPLAY is not set)"

// The settings of a test run of the game program: a 60 s limit, and, where `environment` does
// not set them itself, a hidden window, the dummy audio driver and no APPDATA. Leak detection
// is always off: ending SDL unloads the GL driver, whose remaining buffers then look like leaks.
RunSettings gameRunSettings(std::vector<std::pair<std::string, std::optional<std::string>>> environment = {});

// Runs of one game program on fixture archives, each written to a folder of its own, with a
// controls file that binds "Up" to W.
class GameProgram {
public:
    explicit GameProgram(std::string program);

    // Writes the fixture as a new archive and returns the arguments that load it.
    std::vector<std::string> archiveArgs(const GameRunFixture& fixture);
    // The fixture's archive and the controls file, then `args`.
    ProgramResult run(const GameRunFixture& fixture, const std::vector<std::string>& args,
                      const RunSettings& settings = gameRunSettings());
    // Level "t" in a 960 x 600 window played by `script`, then `more`.
    ProgramResult runScript(const GameRunFixture& fixture, const std::string& script,
                            const std::vector<std::string>& more = {});

    TempDir dir;
    std::string controls;

private:
    std::string program_;
    int archives_ = 0;
};

// The lines of a text, as they are.
std::vector<std::string> allLinesOf(const std::string& text);
// The lines of a game run's report. An interactive run also prints its rate once a second of
// wall time, so a loaded machine can put such a line anywhere in the report: it is no part of it.
std::vector<std::string> reportLinesOf(const std::string& text);
// The lines of a text that hold `part` anywhere.
std::vector<std::string> linesContaining(const std::string& text, const std::string& part);

}  // namespace vorel::testsupport
