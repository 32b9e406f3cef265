// Writes the demo data folder with the fixture kit: the demo archive and its name index (the
// hub with every feature, the front end's pages and the tools' sample table and layouts), the
// controls file with the shipped defaults beside it, the intro movie with its subtitles in
// "cutscenes/", and the scripted tour of the hub as "tour.script".
#include "tests/support/archive_writer.hpp"
#include "tests/support/demo_kit.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/movie_clip.hpp"
#include "tests/support/table_writer.hpp"

#include <filesystem>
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

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc != 2) throw std::runtime_error("usage: vorel-demodata FOLDER");
        const std::filesystem::path folder = argv[1];
        ArchiveWriter writer = demoFixture().writer();
        writer.add("tables/demo.bxls", demoTable(), Storage::RefPackChunks);
        writer.add("sprites/demo.bxaml", demoLayout(), Storage::PlainChunks);
        writer.add("sprites/demo_button.bxaml", demoButton());
        const auto [qar, csv] = writer.writeTo(folder.string());
        const std::filesystem::path controls = folder / "controls.cfg";
        writeText(controls, demoControls());
        writeText(folder / "controls.default.cfg", demoControls());
        // The intro movie the front end plays after a new game is chosen, made by FFmpeg's own
        // encoders, and its subtitles beside it.
        const std::filesystem::path movies = folder / "cutscenes";
        std::filesystem::create_directories(movies);
        ClipSpec clip;
        clip.width = 400;
        clip.height = 240;
        clip.rate = 15;
        clip.seconds = 3;
        clip.soundSeconds = 3;
        makeClip((movies / (std::string(kDemoMovie) + "_uk.moflex")).string(), clip);
        writeText(movies / (std::string(kDemoMovie) + "_uk.srt"), demoSubtitles());
        writeText(folder / "tour.script", demoScript());
        std::cout << "wrote " << qar << ", " << csv << ", " << controls.string() << ", " << movies.string()
                  << "/ and " << (folder / "tour.script").string() << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "vorel-demodata: " << e.what() << '\n';
        return 1;
    }
}
