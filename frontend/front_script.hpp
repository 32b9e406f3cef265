#pragma once

#include "frontend/screen.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorel::frontend {

// One command of a front-end script ("run 5; press A; until slot; shot out.bmp").
struct ScriptCommand {
    enum class Kind : std::int32_t { Run = 0, Press = 1, Until = 2, Shot = 3 };

    Kind kind = Kind::Run;
    float seconds = 0;         // run time of run, time limit of until
    std::uint32_t button = 0;  // the input button bit of press
    Screen screen = Screen::Boot;  // the awaited screen of until
    std::string text;          // the screen name as written (until) or the file name (shot)
};

// Every command of the script, or the first fault as "<what>: '<text>'". Nothing runs here, so
// a faulty last command stops a script before its first update.
std::vector<ScriptCommand> parseFrontScript(const std::string& text);

class FrontEnd;

// What a script may call out for: `shot` receives each shot command's file name; empty, shot
// commands do nothing.
struct ScriptHooks {
    std::function<void(const std::string&)> shot;
};

// Parses the whole script, then runs it on the front end in updates of the float 1/30 s and
// returns the number of updates made. An "until" that runs out of time fails with "screen
// <name> not reached in <seconds> s"; the front end keeps the state it reached.
unsigned runScript(FrontEnd& frontEnd, const std::string& text, const ScriptHooks& hooks);

// The script's and the reports' name of a screen; "?" for a value outside the table.
const char* screenName(Screen screen);
// The screen of a name (exact case); fails with "unknown screen: '<name>'".
Screen screenFromName(const std::string& name);

}  // namespace vorel::frontend
