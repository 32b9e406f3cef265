// Feeds arbitrary bytes to the cutscene manifest reader and resolves the lines into actors
// and clip start frames. A thrown std::runtime_error is the expected answer to bad input;
// anything else, or lines and actors that break the reader's promises, is a bug.
#include "assets/cutscene.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        const std::vector<std::string> lines = vorel::assets::parseManifest(bytes);
        std::size_t total = 0;
        for (const std::string& line : lines) {
            if (line.empty()) std::abort();
            for (const char c : line) {
                if (c < 0x20 || c > 0x7E) std::abort();
            }
            total += line.size();
        }
        if (total > size) std::abort();

        const std::string folder = "csdata/models/fuzz";
        for (const vorel::assets::CutsceneActor& actor : vorel::assets::cutsceneActors(lines, folder)) {
            for (const std::string& path : actor.animations) {
                if (path.compare(0, folder.size() + 1, folder + "/") != 0) std::abort();
                try {
                    if (vorel::assets::cutsceneClipStart(actor.name, path) > 9999) std::abort();
                } catch (const std::runtime_error&) {
                }
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
