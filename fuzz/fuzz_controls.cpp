// Controls texts from arbitrary bytes: the binding reader with SDL's key names, and the PC
// layer's entries, which must format into a text that reads back as the same entries.
#include "qol/controls_file.hpp"
#include "qol/controls_ports.hpp"
#include "qol/input_state.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        std::istringstream in(text);
        vorel::InputState input(vorel::readBindings(in, vorel::runtime::sdlKeyResolver));
        // Presses and releases made from the text; after a reset nothing may stay active.
        for (const std::uint8_t b : text.substr(0, 64)) {
            input.event(static_cast<vorel::Source>(b % 3), b, b & 0x80, false);
        }
        input.reset();
        for (int a = 0; a < vorel::kActionCount; ++a) {
            if (input.active(static_cast<vorel::Action>(a))) __builtin_trap();
        }
    } catch (const std::exception&) {
    }
    std::vector<qol::BindingEntry> entries;
    try {
        std::istringstream in(text);
        entries = qol::readBindingEntries(in, vorel::runtime::sdlKeyResolver, vorel::runtime::sdlKeyNamer);
    } catch (const std::exception&) {
        return 0;
    }
    // Whatever the reader accepts, the writer can write and the reader reads back unchanged.
    try {
        std::istringstream back(qol::formatBindingEntries(entries, vorel::runtime::sdlKeyResolver));
        if (qol::readBindingEntries(back, vorel::runtime::sdlKeyResolver, vorel::runtime::sdlKeyNamer) != entries) {
            __builtin_trap();
        }
    } catch (const std::exception&) {
        __builtin_trap();
    }
    return 0;
}
