/*
 * Drives a front end from a text script of commands separated by semicolons. The whole text is
 * first parsed into commands, with names, fields and times checked there, and then runScript()
 * plays them in order with a fixed time step. Time passes only through FrontEnd::update(), so a
 * given script makes its updates with the same step sizes every time. The screen table serves
 * parsing in one direction and reports in the other.
 */
#include "frontend/front_script.hpp"

#include "frontend/front_end.hpp"
#include "cli/strict.hpp"

#include <map>
#include <stdexcept>

namespace vorel::frontend {

namespace {

const std::map<std::string, Screen>& screenTable() {
    // Built on first use and never changed afterwards, which is why screenName() may hand out
    // pointers into it.
    static const std::map<std::string, Screen> table = {
        {"boot", Screen::Boot},         {"logos", Screen::Logos},   {"quimbel", Screen::Quimbel},
        {"language", Screen::Language}, {"prompt", Screen::Prompt}, {"autosave", Screen::Autosave},
        {"slot", Screen::Slot},         {"saving", Screen::Saving}, {"loading", Screen::Loading},
        {"intro", Screen::Intro},       {"card", Screen::Card},     {"done", Screen::Done},
    };
    return table;
}

// The buttons a script can press, as the front end's input bits. Upper case only, and no
// names for the buttons the front end never reads.
const std::map<std::string, std::uint32_t>& buttonTable() {
    // The values repeat the kButton constants of flow.hpp and must stay equal to them.
    static const std::map<std::string, std::uint32_t> table = {
        {"A", 0x1}, {"B", 0x2}, {"X", 0x400}, {"Y", 0x800}, {"START", 0x8}, {"UP", 0x40}, {"DOWN", 0x80},
    };
    return table;
}

float seconds(const std::string& word) { return static_cast<float>(strict::real(word, 0, 3600)); }

ScriptCommand parseCommand(const std::string& piece) {
    const std::vector<std::string> words = strict::words(piece);
    // The code here counts on strict::reject() not returning: words[0] below, and button->second
    // later, would otherwise be read without an element behind them.
    if (words.empty()) strict::reject("empty command", piece);
    ScriptCommand command;
    // The limits include the command word itself, so 2 means exactly one argument. "until slot 30"
    // has three words, and 30 becomes its time limit.
    std::size_t low = 2;
    std::size_t high = 2;
    const std::string& name = words[0];
    if (name == "run") {
        command.kind = ScriptCommand::Kind::Run;
    } else if (name == "press") {
        command.kind = ScriptCommand::Kind::Press;
    } else if (name == "until") {
        command.kind = ScriptCommand::Kind::Until;
        high = 3;
    } else if (name == "shot") {
        command.kind = ScriptCommand::Kind::Shot;
    } else {
        strict::reject("unknown command", piece);
    }
    if (words.size() < low || words.size() > high) strict::reject("wrong number of fields", piece);
    switch (command.kind) {
        case ScriptCommand::Kind::Run:
            command.seconds = seconds(words[1]);
            break;
        case ScriptCommand::Kind::Press: {
            const auto button = buttonTable().find(words[1]);
            if (button == buttonTable().end()) strict::reject("unknown button", words[1]);
            command.button = button->second;
            break;
        }
        case ScriptCommand::Kind::Until:
            // Looked up while parsing, so a misspelt screen fails before any update is made.
            command.screen = screenFromName(words[1]);
            command.text = words[1];
            command.seconds = words.size() == 3 ? seconds(words[2]) : 120.0f;
            break;
        case ScriptCommand::Kind::Shot:
            command.text = words[1];
            break;
    }
    return command;
}

}  // namespace

std::vector<ScriptCommand> parseFrontScript(const std::string& text) {
    std::vector<ScriptCommand> commands;
    for (const std::string& piece : strict::pieces(text, ';')) commands.push_back(parseCommand(piece));
    return commands;
}

unsigned runScript(FrontEnd& frontEnd, const std::string& text, const ScriptHooks& hooks) {
    const float dt = 1.0f / 30.0f;
    const std::vector<ScriptCommand> commands = parseFrontScript(text);
    unsigned updates = 0;
    for (const ScriptCommand& command : commands) {
        switch (command.kind) {
            case ScriptCommand::Kind::Run: {
                // The seconds are at most 3600, so the count fits comfortably.
                const auto n = static_cast<unsigned>(command.seconds / dt + 0.5f);
                // Adding 0.5 rounds to the nearest count: "run 5" makes 150 updates, while "run
                // 0.01" gives 0.8 and makes none.
                for (unsigned i = 0; i < n; ++i) frontEnd.update(dt, {});
                updates += n;
                break;
            }
            case ScriptCommand::Kind::Press: {
                FrontInput input;
                // The button is set for a single update, which the flow reads as one new press.
                // After "until card" the flow still has three updates to swallow, so a press needs
                // a short run before it to have an effect.
                input.buttons = command.button;
                frontEnd.update(dt, input);
                ++updates;
                break;
            }
            case ScriptCommand::Kind::Until:
                for (unsigned k = 0; frontEnd.flow.screen != command.screen; ++k) {
                    // Checked before each update but after the screen test, so a screen already
                    // reached costs no update. With a limit of 0 one update is still made, because
                    // 0 is not greater than 0.
                    if (static_cast<float>(k) * dt > command.seconds) {
                        throw std::runtime_error("screen " + command.text + " not reached in " +
                                                 std::to_string(static_cast<double>(command.seconds)) + " s");
                    }
                    frontEnd.update(dt, {});
                    ++updates;
                }
                break;
            case ScriptCommand::Kind::Shot:
                // Calling an empty std::function would throw. A shot makes no update, so it sees
                // the state the previous command left.
                if (hooks.shot) hooks.shot(command.text);
                break;
        }
    }
    return updates;
}

const char* screenName(Screen screen) {
    for (const auto& [name, value] : screenTable()) {
        // Each screen has one entry in the table, so the first match is the only one.
        if (value == screen) return name.c_str();
    }
    return "?";
}

Screen screenFromName(const std::string& name) {
    const auto found = screenTable().find(name);
    if (found == screenTable().end()) strict::reject("unknown screen", name);
    return found->second;
}

}  // namespace vorel::frontend
