/*
 * Turns a controls text into a list of bindings and translates between names and codes for
 * actions, pad buttons and mouse buttons. A file is read whole into memory, then handed as a
 * stream to a parser callback; each line loses its comment, is split into words and becomes one
 * binding. The first malformed line ends the reading with an exception, so a caller gets a
 * complete list or none. Key names are resolved by a function the caller supplies, while the other
 * names come from constant tables whose positions give the codes.
 */
#include "qol/bindings.hpp"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace vorel {

namespace {

// Indexed by the Action value, so the order must follow the enum. An entry short would leave a
// null pointer for actionByName to compare.
constexpr std::array<const char*, kActionCount> names = {
    "Up", "Down", "Left", "Right", "A", "B", "X", "Y",
    "L", "R", "Start", "Select", "Walk", "DebugOverlay", "Fullscreen",
};

// The position is the button code: "a" is 0, "dpup" 11, "touchpad" 20. Inserting a name in the
// middle shifts the codes after it.
constexpr std::array<const char*, 21> padNames = {
    "a", "b", "x", "y", "back", "guide", "start",
    "leftstick", "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft",
    "dpright", "misc1", "paddle1", "paddle2", "paddle3", "paddle4", "touchpad",
};

// Codes are the position plus one, Left 1 to X2 5, which leaves 0 free to mean no such button.
constexpr std::array<const char*, 5> mouseNames = {"Left", "Middle", "Right", "X1", "X2"};

// The C locale's white space, spelled out so that no locale setting changes how a file splits.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The words are views into the line, so its text must outlive them. A blank line gives an empty
// list.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        // Trailing blanks bring i to the end with no word begun; without this test they would add
        // an empty word.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<Action> actionByName(std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == names[i]) return static_cast<Action>(i);
    }
    return std::nullopt;
}

// One line as a binding, or nothing when the line breaks the grammar.
std::optional<Binding> parseLine(const std::vector<std::string_view>& w, const KeyResolver& keyCode) {
    // The four words are action, source, input name and mode, as in "A pad dpup hold".
    if (w.size() != 4) return std::nullopt;
    const std::optional<Action> action = actionByName(w[0]);
    if (!action) return std::nullopt;
    Binding binding;
    binding.action = *action;
    if (w[3] == "hold") binding.mode = kHold;
    else if (w[3] == "toggle") binding.mode = kToggle;
    else return std::nullopt;

    if (w[1] == "key") {
        std::string name(w[2]);
        // Blanks separate words, so a key name containing a space is written with underscores:
        // "left_shift" reaches the resolver as "left shift".
        for (char& c : name) {
            if (c == '_') c = ' ';
        }
        const int code = keyCode(name);
        if (code == 0) return std::nullopt;
        binding.source = Source::Key;
        binding.code = code;
    } else if (w[1] == "pad") {
        const int code = padButtonCode(std::string(w[2]));
        // Pad code 0 is a real button, so failure is a negative code here, whereas keys and mouse
        // buttons use 0.
        if (code < 0) return std::nullopt;
        binding.source = Source::Pad;
        binding.code = code;
    } else if (w[1] == "mouse") {
        const int code = mouseButtonCode(std::string(w[2]));
        if (code == 0) return std::nullopt;
        binding.source = Source::Mouse;
        binding.code = code;
    } else {
        return std::nullopt;
    }
    return binding;
}

}  // namespace

const char* actionName(Action action) {
    const auto value = static_cast<std::int32_t>(action);
    if (value < 0 || value >= kActionCount) return "Unknown";
    return names[static_cast<std::size_t>(value)];
}

int padButtonCode(const std::string& name) {
    for (std::size_t i = 0; i < padNames.size(); ++i) {
        if (name == padNames[i]) return static_cast<int>(i);
    }
    return -1;
}

const char* padButtonName(int code) {
    if (code < 0 || code >= static_cast<int>(padNames.size())) return nullptr;
    return padNames[static_cast<std::size_t>(code)];
}

int mouseButtonCode(const std::string& name) {
    for (std::size_t i = 0; i < mouseNames.size(); ++i) {
        if (name == mouseNames[i]) return static_cast<int>(i) + 1;
    }
    return 0;
}

const char* mouseButtonWord(int code) {
    if (code < 1 || code > static_cast<int>(mouseNames.size())) return nullptr;
    return mouseNames[static_cast<std::size_t>(code - 1)];
}

std::vector<Binding> readBindings(std::istream& in, const KeyResolver& keyCode) {
    std::vector<Binding> bindings;
    std::string line;
    std::uint64_t number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number in the message matches the one an
        // editor shows.
        ++number;
        // Without a '#', find gives npos and the whole line is kept.
        const std::string_view text = std::string_view(line).substr(0, line.find('#'));
        const std::vector<std::string_view> w = words(text);
        if (w.empty()) continue;
        const std::optional<Binding> binding = parseLine(w, keyCode);
        if (!binding) throw std::runtime_error("Invalid controls configuration at line " + std::to_string(number));
        bindings.push_back(*binding);
    }
    if (bindings.empty()) throw std::runtime_error("Controls configuration has no bindings");
    return bindings;
}

namespace {

// Why a file would not open, after its name: the system's text, or nothing where nothing is at
// the path (that message stays the plain one).
std::string openCause(int code) {
    if (code == 0 || code == ENOENT) return "";
    return ": " + std::system_category().message(code);
}

}  // namespace

void readControlsFile(const std::string& path, const std::string& cannotOpen,
                      const std::function<void(std::istream&)>& read) {
    std::error_code error;
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    // Saved at once, because the directory check below may overwrite errno.
    const int code = errno;
    // A folder opens as a stream but reads as nothing, which would pass for a file without
    // bindings.
    if (std::filesystem::is_directory(path, error)) throw std::runtime_error(cannotOpen + path + openCause(EISDIR));
    if (!in) throw std::runtime_error(cannotOpen + path + openCause(code));
    std::ostringstream whole;
    whole << in.rdbuf();
    if (in.bad()) throw std::runtime_error(cannotOpen + path);
    // An empty file gets this far as empty text; it is up to the callback to reject it, as
    // readBindings does.
    std::istringstream text(whole.str());
    try {
        read(text);
    } catch (const std::runtime_error& fault) {
        throw std::runtime_error(path + ": " + fault.what());
    }
}

std::vector<Binding> readBindingsFile(const std::string& path, const KeyResolver& keyCode) {
    std::vector<Binding> bindings;
    readControlsFile(path, "cannot open controls: ", [&](std::istream& in) { bindings = readBindings(in, keyCode); });
    return bindings;
}

}  // namespace vorel
