// Arbitrary pad and touch streams through the pause menu over the fixture archive: every two
// bytes are one update (seven buttons and the touch flag, then a touch point), with the
// owner's answers (a save acknowledged, a reopening once finished) and a draw now and then,
// so every page, page move and close sees odd input. Nothing here may throw.
#include "frontend/pause_menu.hpp"
#include "tests/support/pause_menu_fixture.hpp"
#include "tests/support/ui_fixture.hpp"

#include <cstdint>
#include <memory>

using namespace vorel;

namespace {

struct Data {
    Data() {
        for (const auto& [name, bytes] : testsupport::pauseMenuFixture().entries) archive.add(name, bytes);
        resources = std::make_unique<frontend::Resources>(archive.open());
        setup = frontend::pauseMenuSetup(*resources, "localisation/gametext_uk.loc", "localisation/systemtext_uk.loc");
        setup.extras.push_back({"Extra", "UI_StatusScreen_Options.png"});
        fresh = std::make_unique<frontend::PauseMenu>(setup);
    }
    testsupport::UiArchive archive;
    std::unique_ptr<frontend::Resources> resources;
    frontend::PauseMenuSetup setup;
    // A new menu is copied from this one: building one makes and seals a blank save for its
    // own options, which costs more than a whole stream of updates.
    std::unique_ptr<frontend::PauseMenu> fresh;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Data fixture;
    // 31 updates and one draw at most: long streams only repeat what short ones reach, and a
    // fuzz run should see thousands of inputs a second.
    if (size < 2 || size > 64) return 0;
    frontend::PauseMenu menu = *fixture.fresh;
    std::array<std::uint8_t, 540> options{};
    options[1] = 1;
    options[2] = static_cast<std::uint8_t>(data[0] % 3 == 2 ? 0xFF : data[0] % 3);
    options[4] = options[5] = static_cast<std::uint8_t>(data[1] % 11);
    options[6] = options[7] = 5;
    runtime::OptionVolumes volumes{options[4], 5};
    if (data[0] & 0x80) menu.bindOptions(options.data(), &volumes, 1 + data[1] % 9);
    menu.open();
    menu.ticker = "News";
    // The canvases outlive the input: making and clearing them costs more than the menu's updates.
    static frontend::Canvas top(400, 240);
    static frontend::Canvas bottom(320, 240);
    for (std::size_t i = 2; i + 1 < size; i += 2) {
        const std::uint8_t b = data[i];
        const std::uint8_t p = data[i + 1];
        frontend::PauseInput in;
        in.start = (b & 0x01) != 0 && (p & 0x0F) == 0;  // Start only now and then
        in.left = (b & 0x02) != 0;
        in.right = (b & 0x04) != 0;
        in.up = (b & 0x08) != 0;
        in.down = (b & 0x10) != 0;
        in.a = (b & 0x20) != 0;
        in.b = (b & 0x40) != 0;
        in.touching = (b & 0x80) != 0;
        in.touchX = static_cast<float>(p & 0x0F) * 21.0f;
        in.touchY = static_cast<float>(p >> 4) * 16.0f;
        menu.update(1.0f / 30.0f, in);
        (void)menu.takeSounds();
        (void)menu.takeGains();
        (void)menu.takeUnported();
        (void)menu.takeExtraChosen();
        (void)menu.takeLanguageChange();
        if (menu.takeSaveRequest()) menu.saveDone();
        if (menu.finished) menu.open();
    }
    // The screen a stream ends on is drawn for one stream in 64, the bottom one, or in 32, the
    // top one: a draw of the bottom screen costs as much as a hundred streams of updates. A
    // hash of the whole stream decides, so that the streams made from one that was drawn are
    // drawn no more often than any others, yet every state can be drawn.
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    switch (hash >> 26) {
    case 0:
        menu.drawBottom(bottom, *fixture.resources);
        break;
    case 1:
    case 2:
        menu.drawTop(top, *fixture.resources);
        break;
    default:
        break;
    }
    return 0;
}
