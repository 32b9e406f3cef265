// Feeds arbitrary bytes to the UI layout reader: it must either return a layout or throw a
// std::exception, never crash, hang or trip a sanitizer.
#include "assets/xaml.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        (void)vorel::assets::parseLayout(bytes);
    } catch (const std::exception&) {
    }
    return 0;
}
