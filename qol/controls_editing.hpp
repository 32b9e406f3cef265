#pragma once

#include "qol/controls_file.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qol {

// The answer of every editing operation of the controls model.
enum class ControlsResult : std::int32_t {
    Unchanged = 0,     // nothing happened
    Listening = 1,     // a slot was selected and waits for an input
    Changed = 2,       // the bindings changed
    Conflict = 3,      // the offered input is already bound
    Rejected = 4,      // bad row or slot, empty or invalid input
    Cancelled = 5,     // listening, a pending clash or a pending reset was dropped
    ResetPending = 6,  // a reset waits for confirmation
};

// Selects the constructor that takes a validator for every kind of input.
struct AnyInput {};

using KeyValidator = std::function<bool(const std::string& name)>;

// The editing model of the controls menu: one row per action, the row's bindings in file
// order as its slots, a listening slot waiting for an input, a pending swap and a pending
// reset. It never throws for bad rows, slots or inputs; it answers Rejected instead. The
// menu reads the public state; only the operations below change it.
class ControlsTab {
public:
    // Throw std::invalid_argument for a missing validator or an entry whose action is not a row.
    ControlsTab(AnyInput, std::vector<std::string> actions, std::vector<BindingEntry> bindings,
                std::vector<BindingEntry> defaults, InputValidator validator);
    // Keys through the key validator and the five mouse buttons; no controller buttons.
    ControlsTab(std::vector<std::string> actions, std::vector<BindingEntry> bindings,
                std::vector<BindingEntry> defaults, KeyValidator keyValidator);

    static InputValidator keyAndMouse(KeyValidator keyValidator);
    static void requireKnown(const std::vector<std::string>& actions, const std::vector<BindingEntry>& entries,
                             const std::string& what);

    // Throw std::out_of_range for a row past the last action.
    const std::string& rowAction(std::uint64_t row) const;
    std::vector<std::string> rowKeys(std::uint64_t row) const;
    std::vector<std::size_t> slotsOf(std::uint64_t row) const;
    std::optional<std::uint64_t> rowOf(const std::string& action) const;

    ControlsResult activate(std::uint64_t row, std::uint64_t slot);
    ControlsResult assignInput(const std::string& source, const std::string& name);
    ControlsResult assignKey(const std::string& name);
    ControlsResult toggleMode(std::uint64_t row, std::uint64_t slot);
    ControlsResult clearSlot(std::uint64_t row, std::uint64_t slot);
    ControlsResult cancel();
    ControlsResult confirmSwap();
    ControlsResult cancelConflict();
    ControlsResult requestReset();
    ControlsResult confirmReset();
    ControlsResult reset();

    std::vector<std::string> actions;
    std::vector<BindingEntry> bindings;
    std::vector<BindingEntry> defaults;
    InputValidator validator;
    bool listening = false;
    std::uint64_t row = 0;
    std::uint64_t slot = 0;
    std::string conflictAction;
    std::string message;
    std::uint64_t conflictIndex = 0;
    bool conflict = false;
    std::string conflictSource;
    std::string conflictName;
    bool resetPending = false;

private:
    void clearConflict();
    void requireRow(std::uint64_t row) const;
};

}  // namespace qol
