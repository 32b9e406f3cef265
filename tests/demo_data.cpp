// Writes a small demo data folder (archive and name index) made with the fixture kit: a data
// table and two UI layouts, enough to try the tools without the game's data, and the smallest
// level run of the game program (a hub, the level "t" with a prop and a stud, the save tables,
// the sound table) with a controls file beside the archive.
#include "tests/support/archive_writer.hpp"
#include "tests/support/controls_writer.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/table_writer.hpp"

#include <fstream>
#include <iostream>
#include <stdexcept>

namespace {

using namespace vorel::testsupport;
using vorel::assets::UiElement;
using vorel::assets::UiLayout;

Bytes demoTable() {
    TableSheetSpec levels;
    levels.types = {1, 5, 4, 3};
    levels.rows = {
        {1, "Harbour", TableCell::real(0.5f), 3},
        {2, "Old Town", TableCell::real(1.25f), 0},
        {-1, "Rooftops", TableCell::real(2.0f), 7},
    };
    TableSheetSpec empty;
    empty.types = {2, 6};
    return writeTable({levels, empty});
}

Bytes demoLayout() {
    UiLayout layout;
    layout.root.type = 1;
    layout.root.name = "root";
    layout.root.width = 400;
    layout.root.height = 240;
    UiElement logo;
    logo.type = 2;
    logo.name = "logo";
    logo.source = "logo.tga";
    logo.x = 10;
    logo.y = 20;
    logo.width = 64;
    logo.height = 32;
    UiElement button;
    button.type = 3;
    button.name = "button";
    button.source = "demo_button";
    button.x = 100;
    button.y = 180;
    button.width = 200;
    button.height = 40;
    button.opacity = 0.5f;
    layout.root.children = {logo, button};
    vorel::assets::UiStoryboard fade;
    fade.name = "FadeIn";
    vorel::assets::UiTrack track;
    track.name = "logo";
    track.property = 6;
    track.repeat = 2;
    track.duration = 0.5f;
    vorel::assets::UiKeyframe first;
    first.value = 0;
    first.time = 0;
    vorel::assets::UiKeyframe last;
    last.value = 1;
    last.time = 0.5f;
    track.keyframes = {first, last};
    fade.tracks = {track};
    layout.storyboards = {fade};
    return layoutFile(layout);
}

Bytes demoButton() {
    UiLayout layout;
    layout.root.name = "button";
    layout.root.width = 200;
    layout.root.height = 40;
    return layoutFile(layout);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc != 2) throw std::runtime_error("usage: vorel-demodata FOLDER");
        ArchiveWriter writer = gameRunFixture().writer();
        writer.add("tables/demo.bxls", demoTable(), Storage::RefPackChunks);
        writer.add("sprites/demo.bxaml", demoLayout(), Storage::PlainChunks);
        writer.add("sprites/demo_button.bxaml", demoButton());
        const auto [qar, csv] = writer.writeTo(argv[1]);
        const std::string controls = std::string(argv[1]) + "/controls.cfg";
        std::ofstream(controls) << controlsText({{"Up", "key", "W", "hold", ""}, {"Down", "key", "S", "hold", ""},
                                                 {"Left", "key", "A", "hold", ""}, {"Right", "key", "D", "hold", ""}});
        std::cout << "wrote " << qar << ", " << csv << " and " << controls << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "vorel-demodata: " << e.what() << '\n';
        return 1;
    }
}
