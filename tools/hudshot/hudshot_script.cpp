/*
 * Turns the command line into Options and the script text into a list of commands. The script is
 * cut at semicolons and each piece into words, where the first word picks the command and the rest
 * are its fields. Field counts and number ranges are checked here, so the code that runs the
 * commands can use and cast the values without checking them again.
 */
#include "tools/hudshot/hudshot_script.hpp"

#include "cli/strict.hpp"

#include <cfloat>
#include <stdexcept>

namespace hudshot {

namespace {

// Each option takes one value, so the branches only pick where it goes and the last line reads it.
// The target stays null only on the reject path, which therefore must not return.
void readArgument(Options& options, int argc, char** argv, int& i) {
    const std::string arg = argv[i];
    std::string* target = nullptr;
    if (arg == "--qar") {
        target = &options.qar;
    } else if (arg == "--names") {
        target = &options.names;
    } else if (arg == "--script") {
        target = &options.script;
    } else if (arg == "--output") {
        target = &options.output;
    } else {
        strict::reject("unknown option", arg);
    }
    *target = strict::nextValue(argc, argv, i);
}

// The range is checked while the number is still a double, so the cast cannot overflow to
// infinity.
float finite(const std::string& word) { return static_cast<float>(strict::real(word, -FLT_MAX, FLT_MAX)); }

// These must match the names compared in the Press case of Run::execute. A name added only here
// would be accepted and then press nothing.
const char* const kButtons[] = {"START", "A", "B", "LEFT", "RIGHT", "UP", "DOWN"};

// The counts passed to requireFields include the command word itself, so "run N" asks for 2.
Command parseCommand(const std::string& piece) {
    const std::vector<std::string> words = strict::words(piece);
    if (words.empty()) strict::reject("empty command", piece);
    const std::string& word = words[0];
    Command c;
    if (word == "run") {
        requireFields(words, 2, "run N", piece);
        c.kind = CommandKind::Run;
        c.count = static_cast<std::uint32_t>(strict::integer(words[1], 0, 1000000));
    } else if (word == "hearts") {
        requireFields(words, 2, "hearts N", piece);
        c.kind = CommandKind::Hearts;
        c.count = static_cast<std::uint32_t>(strict::integer(words[1], 0, 6));
    } else if (word == "studs") {
        requireFields(words, 3, "studs TYPE TOTAL", piece);
        c.kind = CommandKind::Studs;
        c.type = static_cast<std::uint32_t>(strict::integer(words[1], 0, 3));
        // The limit is the largest signed 64-bit value. Totals are never negative, so the later
        // cast to an unsigned type keeps them.
        c.total = strict::integer(words[2], 0, 9223372036854775807LL);
    } else if (word == "brickcount" || word == "brickbank") {
        requireFields(words, 2, "brickcount TOTAL / brickbank TOTAL", piece);
        // Both words share one check and differ only in kind. The limit below is the largest
        // unsigned 32-bit value, so the later cast loses nothing.
        c.kind = word == "brickcount" ? CommandKind::BrickCount : CommandKind::BrickBank;
        c.total = strict::integer(words[1], 0, 4294967295LL);
    } else if (word == "brick") {
        requireFields(words, 1, "brick", piece);
        c.kind = CommandKind::Brick;
    } else if (word == "marker") {
        requireFields(words, 3, "marker X Z", piece);
        c.kind = CommandKind::Marker;
        // The second field, Z, is kept in the point's y.
        c.point = {finite(words[1]), finite(words[2])};
    } else if (word == "ring") {
        requireFields(words, 2, "ring SECONDS", piece);
        c.kind = CommandKind::Ring;
        c.seconds = static_cast<float>(strict::real(words[1], 0, 3));
    } else if (word == "map") {
        requireFields(words, 7, "map LEVEL X Z CAMERAYAW PLAYERYAW NAME", piece);
        c.kind = CommandKind::Map;
        // The level name is taken as it is, without a check here.
        c.level = words[1];
        c.view.playerX = finite(words[2]);
        c.view.playerZ = finite(words[3]);
        c.view.mapAngle = finite(words[4]);
        c.view.playerHeading = finite(words[5]);
        c.name = words[6];
    } else if (word == "pause") {
        requireFields(words, 1, "pause", piece);
        c.kind = CommandKind::Pause;
    } else if (word == "press") {
        requireFields(words, 2, "press START|A|B|LEFT|RIGHT|UP|DOWN", piece);
        c.kind = CommandKind::Press;
        bool known = false;
        // Compares the text, not the pointers, because words[1] is a std::string. Case matters:
        // "a" is not a button.
        for (const char* button : kButtons) known = known || words[1] == button;
        if (!known) strict::reject("unknown button", words[1]);
        c.name = words[1];
    } else if (word == "touch") {
        requireFields(words, 4, "touch X Y N", piece);
        c.kind = CommandKind::Touch;
        // The limits are the last column and row of the 320x240 bottom screen.
        c.point = {static_cast<float>(strict::real(words[1], 0, 319)), static_cast<float>(strict::real(words[2], 0, 239))};
        // At least 1, so a touch lasts for one update or more before its release.
        c.count = static_cast<std::uint32_t>(strict::integer(words[3], 1, 1000000));
    } else if (word == "shot") {
        requireFields(words, 2, "shot NAME", piece);
        c.kind = CommandKind::Shot;
        c.name = words[1];
    } else {
        strict::reject("unknown command", word);
    }
    return c;
}

}  // namespace

// Fails both when --script is missing and when its value is empty.
Options parseArguments(int argc, char** argv) {
    Options options;
    strict::readArguments(argc, argv, [&](int& i) { readArgument(options, argc, argv, i); });
    if (options.script.empty()) throw std::runtime_error("--script is required");
    return options;
}

// The usage text goes into the message, next to the command as it was written.
void requireFields(const std::vector<std::string>& words, std::size_t count, const std::string& usage,
                   const std::string& command) {
    if (words.size() != count) strict::reject("expected " + usage, command);
}

// Keeps the commands in script order, which matters because each one acts on the state left by
// those before it.
std::vector<Command> parseScript(const std::string& text) {
    std::vector<Command> commands;
    for (const std::string& piece : strict::pieces(text, ';')) commands.push_back(parseCommand(piece));
    return commands;
}

}  // namespace hudshot
