// Config text and camera files from arbitrary bytes, with every lookup run over the result.
#include "assets/config_text.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace {

// Looks up keys the block itself holds, then recurses, so the call depth follows the nesting of
// the text.
void lookups(const vorel::assets::ConfigBlock& block) {
    for (const auto& entry : block.entries) {
        try {
            (void)block.find(entry.key);
            (void)block.number(entry.key);
        } catch (const std::exception&) {
        }
        // Kept apart from the lookups above: a value that number() rejects with a throw must still
        // be tried as a list.
        try {
            (void)block.numbers(entry.key);
        } catch (const std::exception&) {
        }
    }
    for (const auto& nested : block.blocks) lookups(nested);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& block : vorel::assets::parseConfigText(text)) lookups(block);
    } catch (const std::exception&) {
    }
    // Runs on the same text whether or not the config reader accepted it.
    try {
        (void)vorel::assets::parseCameraFollow(text);
    } catch (const std::exception&) {
    }
    return 0;
}
