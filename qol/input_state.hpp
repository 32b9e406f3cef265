#pragma once

#include "qol/bindings.hpp"

#include <vector>

namespace vorel {

// The actions held or toggled by the inputs bound to them. File bindings come from a controls
// text and are replaced as a whole when the controls change; fixed bindings are added by the
// program and stay. Every look at the bindings walks the file bindings first.
class InputState {
public:
    explicit InputState(std::vector<Binding> bindings);

    // Adds a fixed hold binding that no rebind removes.
    void fix(Action action, Source source, int code);
    // One press (down) or release of an input; key repeats change nothing.
    void event(Source source, int code, bool down, bool repeat);
    // Releases every binding and switches every toggle off.
    void reset();
    // New file bindings with the flags they carry; the old ones and their state go.
    void rebind(std::vector<Binding> bindings);
    // New file bindings that take over the held state of inputs that are down, and the toggle
    // state of toggle bindings of the same action on the same input.
    void rebindKeepingHeld(std::vector<Binding> bindings);
    // Points the fixed bindings of the input at another action, except those held right now.
    void retargetFixed(Source source, int code, Action action);

    bool active(Action action) const;
    int horizontal() const;  // Right minus Left
    int vertical() const;    // Down minus Up

private:
    std::vector<Binding> file_;
    std::vector<Binding> fixed_;
};

}  // namespace vorel
