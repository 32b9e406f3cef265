// Arbitrary start settings and input streams through the front end over the fixture archive:
// every byte is one update (buttons, a pointed row and a step length), with a draw and the
// page targets now and then, so every screen and page sees odd rows, steps and selections.
#include "frontend/front_end.hpp"
#include "tests/support/front_end_fixture.hpp"
#include "tests/support/ui_fixture.hpp"

#include <cstdint>
#include <exception>
#include <memory>

using namespace vorel;

namespace {

struct Data {
    Data() {
        for (const auto& [name, bytes] : testsupport::frontEndFixture().entries) archive.add(name, bytes);
        resources = std::make_unique<frontend::Resources>(archive.open());
    }
    testsupport::UiArchive archive;
    std::unique_ptr<frontend::Resources> resources;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Data fixture;
    // 252 updates at most and a draw for one stream in 32 (the last byte says which, so the
    // fuzzer can draw any state it reaches): long streams only repeat what short ones reach,
    // and one draw of both screens costs as much as a hundred streams of updates.
    if (size < 4 || size > 256) return 0;
    frontend::FlowConfig config;
    config.askLanguage = data[0] & 1;
    config.language = static_cast<std::int8_t>(data[1]);
    config.saveFlags = {static_cast<std::uint8_t>(data[0] >> 1 & 1), static_cast<std::uint8_t>(data[0] >> 2 & 1),
                        static_cast<std::uint8_t>(data[0] >> 3 & 1), static_cast<std::uint8_t>(data[0] >> 4 & 1)};
    config.slotCount = data[2] & 7;
    for (int k = 0; k < (data[3] & 3); ++k) config.slots.push_back({(data[3] >> (2 + k) & 1) != 0, "1:00", "1%", 0});
    frontend::FrontEnd front(*fixture.resources, nullptr, config);
    static frontend::Canvas top(400, 240);
    static frontend::Canvas bottom(320, 240);
    const float steps[4] = {1.0f / 30.0f, 0.0f, 0.7f, 3.5f};
    const std::uint32_t bits[8] = {0x1, 0x2, 0x8, 0x40, 0x80, 0x400, 0x800, 0};
    try {
        for (std::size_t i = 4; i < size; ++i) {
            const std::uint8_t b = data[i];
            frontend::FrontInput input;
            input.buttons = bits[b & 7];
            input.pointed = (b & 8) != 0;
            input.row = static_cast<std::int32_t>(b >> 4) - 4;
            front.update(steps[b >> 6], input);
            (void)front.flow.takeSounds();
        }
        if ((data[size - 1] & 31) == 0) front.draw(top, bottom);
        (void)front.targets();
        (void)front.subtitleLines();
    } catch (const std::exception&) {
    }
    return 0;
}
