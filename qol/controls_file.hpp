#pragma once

#include "qol/bindings.hpp"
#include "save/save_folder.hpp"

#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace qol {

// One line of a controls file as its four words: action, source ("key", "mouse" or "pad"),
// the input's name as the file writes it (key names with '_' for each blank) and "hold" or
// "toggle".
struct BindingEntry {
    std::string action;
    std::string source;
    std::string name;
    std::string mode;

    bool operator==(const BindingEntry&) const = default;
};

using KeyResolver = vorel::KeyResolver;
// Key code to the key's name; empty when the code has none.
using KeyNamer = std::function<std::string(int)>;
// Whether an input, given as source and name, may be bound.
using InputValidator = std::function<bool(const std::string& source, const std::string& name)>;

// The fifteen action names in action order: the rows of the controls editor.
std::vector<std::string> controlActions();
// "Left", "Middle", "Right", "X1", "X2" for buttons 1..5; "" for any other number.
std::string mouseButtonName(int button);

// A validator for inputs that a controls file can hold. Throws std::invalid_argument for an
// empty resolver.
InputValidator fileInputValidator(KeyResolver resolveKey);

// The entries of a controls text, with every key under the namer's name for it.
std::vector<BindingEntry> readBindingEntries(std::istream& in, const KeyResolver& resolveKey, const KeyNamer& nameKey);
// The same over the file at `path`, read as vorel::readControlsFile reads it: `cannotOpen` +
// path when it cannot be read, the file's name in front of a fault of its text.
std::vector<BindingEntry> readBindingEntryFile(const std::string& path, const KeyResolver& resolveKey,
                                               const KeyNamer& nameKey, const std::string& cannotOpen);

// The controls text holding the entries, one line each, checked to read back in full.
std::string formatBindingEntries(const std::vector<BindingEntry>& entries, const KeyResolver& resolveKey);

// Replaces the file at the path with the formatted entries in one step; a failure leaves the
// old file and no temporary file. The second form lets tests fail a chosen file operation.
void writeBindingFile(const std::string& path, const std::vector<BindingEntry>& entries,
                      const KeyResolver& resolveKey);
void writeBindingFile(const std::string& path, const std::vector<BindingEntry>& entries, const KeyResolver& resolveKey,
                      const vorel::save::FileCalls& calls);

}  // namespace qol
