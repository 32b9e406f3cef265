#pragma once

#include "frontend/minimap.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace hudshot {

struct Options {
    std::string qar = "artifacts/romfs/romfs/kolv_vale3ds.qar";
    std::string names = "artifacts/romfs/romfs/kolv_vale3ds.csv";
    std::string script;  // the script text itself
    std::string output = ".";
    double clockStep = 1.0 / 30.0;  // HUD clock seconds per update
};

enum class CommandKind {
    Run,
    Hearts,
    Studs,
    Map,
    Shot,
    Marker,
    Ring,
    BrickCount,
    Brick,
    BrickBank,
    Pause,
    Press,
    Touch,
};

struct Point {
    float x = 0;
    float y = 0;
};

// One script command; the fields a command does not use stay zero or empty.
struct Command {
    CommandKind kind = CommandKind::Run;
    std::uint32_t count = 0;  // run N, hearts N, touch N
    std::uint32_t type = 0;   // studs TYPE
    std::int64_t total = 0;   // studs, brickcount and brickbank TOTAL
    Point point;              // marker X Z, touch X Y
    float seconds = 0;        // ring SECONDS
    std::string level;        // map LEVEL
    std::string name;         // shot NAME, map NAME, press BUTTON
    vorel::frontend::MinimapView view;
};

// Arguments in pairs of option word and value; "--script is required" without a script.
Options parseArguments(int argc, char** argv);
// The whole script, checked before any command runs; fails on the first bad command.
std::vector<Command> parseScript(const std::string& text);
void requireFields(const std::vector<std::string>& words, std::size_t count, const std::string& usage,
                   const std::string& command);

}  // namespace hudshot
