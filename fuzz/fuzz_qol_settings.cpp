// qol.cfg texts from arbitrary bytes: whatever the reader accepts keeps its setters' rules and
// writes back to a text that reads as the same settings.
#include "qol/settings.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    qol::Settings settings;
    try {
        std::istringstream in(text);
        settings = qol::readSettings(in);
    } catch (const std::exception&) {
        return 0;
    }
    if (settings.master == qol::Master::Custom && !settings.hasMix) __builtin_trap();
    if (settings.resolution && !qol::resolutionValid(*settings.resolution)) __builtin_trap();
    if (!qol::viewDistanceStepValid(settings.viewDistanceStep)) __builtin_trap();
    if (!qol::mouseSensitivityStepValid(settings.mouseSensitivityStep)) __builtin_trap();
    try {
        std::ostringstream out;
        qol::writeSettings(out, settings);
        std::istringstream back(out.str());
        if (!(qol::readSettings(back) == settings)) __builtin_trap();
    } catch (const std::exception&) {
        __builtin_trap();
    }
    return 0;
}
