#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace vorel {

// The actions a controls text can bind; the value indexes the action names.
enum class Action : std::int32_t {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    A = 4,
    B = 5,
    X = 6,
    Y = 7,
    L = 8,
    R = 9,
    Start = 10,
    Select = 11,
    Walk = 12,
    DebugOverlay = 13,
    Fullscreen = 14,
};

inline constexpr int kActionCount = 15;

// Where an input comes from: a key code, a mouse button 1..5 or a controller button 0..20.
enum class Source : std::int32_t { Key = 0, Mouse = 1, Pad = 2 };

struct Binding {
    Action action = Action::Up;
    Source source = Source::Key;
    std::int32_t code = 0;
    std::int32_t mode = 0;  // 0 hold, 1 toggle
    bool held = false;
    bool toggled = false;
};

inline constexpr std::int32_t kHold = 0;
inline constexpr std::int32_t kToggle = 1;

// "Up" .. "Fullscreen"; "Unknown" for a value outside the fifteen.
const char* actionName(Action action);
// The controller button's number for its name (exact case), -1 for any other name.
int padButtonCode(const std::string& name);
// The name of controller button 0..20, null for any other number.
const char* padButtonName(int code);
// The mouse button's number 1..5 for its word "Left", "Middle", "Right", "X1" or "X2" (exact
// case), 0 for any other word; and the word of button 1..5, null for any other number.
int mouseButtonCode(const std::string& name);
const char* mouseButtonWord(int code);

// Maps a key name (its '_' already turned into blanks) to a key code, 0 for no such key.
using KeyResolver = std::function<int(const std::string&)>;

// Reads a controls text: one binding a line as ACTION SOURCE NAME MODE, '#' starts a comment.
// Throws std::runtime_error naming the first bad line, or when the text binds nothing; never
// returns part of a text.
std::vector<Binding> readBindings(std::istream& in, const KeyResolver& keyCode);

// Reads the controls file at `path` whole and hands its text to `read`. A file that does not
// open, a folder and a failed read throw `cannotOpen` + path, followed by ": " and the system's
// cause ("Is a directory", ...) except where nothing is at the path; a std::runtime_error of
// `read` gets the file's name in front: path + ": " + its text.
void readControlsFile(const std::string& path, const std::string& cannotOpen,
                      const std::function<void(std::istream&)>& read);
// readBindings over the file at `path`; "cannot open controls: " + path when it cannot be read.
std::vector<Binding> readBindingsFile(const std::string& path, const KeyResolver& keyCode);

}  // namespace vorel
