// The README's examples that play the demo, read from README.md itself and run as written with
// bash, from a folder laid out as the repository's is after scripts/run: build/game and
// build/tools are this build's, build/demo the demo data vorel-demodata writes. Each example
// must do what the README says it does, and every README example that names the demo or the
// C library's folder must have its check here, so that the README and the programs cannot
// drift apart unnoticed.
#include "tests/support/demo_kit.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/pause_menu_fixture.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/window_shot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

namespace fs = std::filesystem;

// The shell code of a Markdown text: its indented blocks, split at blank lines into
// paragraphs, each without the four spaces of indentation. A here-document goes on until its
// end word, blank lines and all.
std::vector<std::string> codeParagraphs(const std::string& markdown) {
    std::vector<std::string> paragraphs;
    std::string current;
    std::string hereEnd;
    const std::regex hereStart("<<-?'?([A-Za-z_]+)'?");
    std::istringstream lines(markdown);
    std::string line;
    const auto close = [&] {
        if (!current.empty()) paragraphs.push_back(current);
        current.clear();
    };
    while (std::getline(lines, line)) {
        const bool code = line.rfind("    ", 0) == 0;
        if (!hereEnd.empty()) {
            const std::string text = code ? line.substr(4) : line;
            current += text + '\n';
            if (text == hereEnd) hereEnd.clear();
            continue;
        }
        if (!code) {
            close();
            continue;
        }
        const std::string text = line.substr(4);
        current += text + '\n';
        std::smatch here;
        if (std::regex_search(text, here, hereStart)) hereEnd = here[1].str();
    }
    close();
    return paragraphs;
}

struct Played {
    ProgramResult result;
    fs::path repo;  // the folder the example ran in
    std::string file(const std::string& relative) const { return (repo / relative).string(); }
};

// An example of the README, known by a piece of its text, and what the README says it does.
struct Example {
    const char* key;
    std::function<void(const Played&)> check;
};

// The number in the first match of the pattern's group, or -1.
double numberIn(const std::string& text, const std::string& pattern) {
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern))) return -1;
    return std::stod(match[1].str());
}

std::size_t lineCount(const std::string& path) {
    std::ifstream in(path);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

void checkTableDump(const Played& run) {
    const std::string& out = run.result.out;
    // The demo's sample table: three rows in its first sheet, none in its second.
    EXPECT_NE(out.find("# tables/demo.bxls sheet 0: 3 rows"), std::string::npos) << out;
    for (const char* cell : {"\"Harbour\"", "\"Old Town\"", "\"Rooftops\""})
        EXPECT_NE(out.find(cell), std::string::npos) << cell << '\n' << out;
    EXPECT_NE(out.find("# tables/demo.bxls sheet 1: 0 rows"), std::string::npos) << out;
}

void checkHubFrame(const Played& run) {
    const std::string& out = run.result.out;
    EXPECT_NE(out.find("saved build/demo/game.bmp after 5 update(s)"), std::string::npos) << out;
    // Run without APPDATA, as the README's "Saving" says.
    EXPECT_NE(out.find("save: writing disabled (APPDATA is not set)"), std::string::npos) << out;
    const Bitmap shot = readBitmap(run.file("build/demo/game.bmp"));
    ASSERT_EQ(shot.width, 960);
    const auto [top, bottom] = windowScreens(960, 600);
    const auto drawn = [](const Colour& c) { return !hubBackground(c); };
    // The player in the middle of the top screen, the HUD in its top left corner.
    EXPECT_GT(count(shot, part(top, 0.4f, 0.25f, 0.6f, 0.75f), drawn), 500);
    EXPECT_GT(count(shot, part(top, 0, 0, 0.2f, 0.25f), drawn), 100);
    // The hub's map on the bottom screen: the player's icon over the map's picture of the ground.
    EXPECT_GT(count(shot, bottom, [](const Colour& c) { return c == colourOf(kGameRunPlayerIconColour); }), 20);
    EXPECT_GT(count(shot, bottom,
                    [](const Colour& c) { return c == colourOf(kDemoMapGrass[0]) || c == colourOf(kDemoMapGrass[1]); }),
              areaOf(bottom) / 10);
}

void checkWalk(const Played& run) {
    const std::string& out = run.result.out;
    // Forward for a second at walking pace, then ten updates holding A.
    const double moved = numberIn(out, "scripted: 40 updates, player moved ([0-9.]+) units");
    EXPECT_GT(moved, 1.0) << out;
    std::smatch save;
    ASSERT_TRUE(std::regex_search(out, save, std::regex("save: new game in slot 0, save requests write (\\S+)"))) << out;
    EXPECT_EQ(save[1].str(), run.file("build/demo/user/vorel/savegame.dat"));
}

void checkPause(const Played& run) {
    const std::string& out = run.result.out;
    const double opened = numberIn(out, "pause menu opened at update ([0-9]+)");
    const double saved = numberIn(out, "saved build/demo/pause\\.bmp after ([0-9]+) update\\(s\\)");
    ASSERT_GE(opened, 0) << out;
    // Shown a second (30 updates) after the menu opened.
    EXPECT_GE(saved - opened, 30) << out;
    const Bitmap shot = readBitmap(run.file("build/demo/pause.bmp"));
    const auto [top, bottom] = windowScreens(960, 600);
    // The round menu with Resume in its middle on the bottom screen, the collectables' icons on
    // the top screen.
    EXPECT_GT(count(shot, bottom, [](const Colour& c) { return c == colourOf(pausecolour::kResume); }), 500);
    EXPECT_GT(count(shot, top, [](const Colour& c) { return c == colourOf(pausecolour::kTopIcon); }), 500);
}

void checkInstall(const Played& run) {
    // pkg-config finds the installed library and prints its version.
    EXPECT_TRUE(std::regex_search(run.result.out, std::regex("(^|\n)[0-9]+\\.[0-9]+\\.[0-9]+\n$"))) << run.result.out;
    EXPECT_TRUE(fs::exists(run.file("build/sdk/include/vorel_assets.h")));
}

void checkCount(const Played& run) {
    // The name index holds one line per entry under its heading line.
    const std::size_t names = lineCount(run.file("build/demo/kolv_vale3ds.csv"));
    ASSERT_GT(names, 1u);
    EXPECT_EQ(run.result.out, std::to_string(names - 1) + " entries\n");
}

void checkFrontShot(const Played& run) {
    const std::string& out = run.result.out;
    EXPECT_NE(out.find("slot: screen slot prompt 0\n"), std::string::npos) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\nfrontshot: [0-9]+ updates, screen slot, handoff slot 0\n$"))) << out;
    const Bitmap shot = readBitmap(run.file("build/demo/slot.bmp"));
    ASSERT_EQ(shot.width, 400);
    ASSERT_EQ(std::abs(shot.height), 480);
    // Both screens of the slot page are drawn: the top one at (0, 0), the bottom one under it.
    const auto lit = [](const Colour& c) { return c != Colour{0, 0, 0}; };
    const Area top{0, 0, 400, 240};
    const Area bottom{40, 240, 360, 480};
    EXPECT_GT(count(shot, top, lit), areaOf(top) * 9 / 10);
    EXPECT_GT(count(shot, bottom, lit), areaOf(bottom) * 9 / 10);
}

void checkMovieFrame(const Played& run) {
    EXPECT_EQ(run.result.out, "frame at 1 s, subtitle lines: 1, saved build/demo/movie.bmp\n  A NEW CASE\n");
    EXPECT_GT(readBitmap(run.file("build/demo/movie.bmp")).width, 0);
}

const std::vector<Example>& examples() {
    static const std::vector<Example> table = {
        {"vorel-tabledump", checkTableDump},
        {"--screenshot build/demo/game.bmp --frames 5", checkHubFrame},
        {"--script \"0 150 30;0 0 10 A\"", checkWalk},
        {"--screenshot build/demo/pause.bmp", checkPause},
        {"cmake --install build", checkInstall},
        {"build/sdk/count build/demo/", checkCount},
        {"vorel-frontshot", checkFrontShot},
        {"vorel-fmv", checkMovieFrame},
    };
    return table;
}

// The README's examples that play the demo or use the installed library.
std::vector<std::string> readmeExamples() {
    const fs::path source = fs::path(VOREL_DEMO_SCRIPT).parent_path().parent_path();
    std::vector<std::string> found;
    for (const std::string& paragraph : codeParagraphs(readFileText((source / "README.md").string()))) {
        if (paragraph.find("build/demo/") != std::string::npos || paragraph.find("build/sdk") != std::string::npos)
            found.push_back(paragraph);
    }
    return found;
}

TEST(ReadmeCode, ParagraphsSplitAtBlankLinesAndKeepHereDocumentsWhole) {
    const std::string markdown =
        "Text\n\n    one\n      two\n\n    three\nprose\n    cat > f <<'EOF'\n    a\n\n    b\n    EOF\n    after\n";
    EXPECT_EQ(codeParagraphs(markdown),
              (std::vector<std::string>{"one\n  two\n", "three\n", "cat > f <<'EOF'\na\n\nb\nEOF\nafter\n"}));
}

TEST(ReadmeExamples, EachExampleOnTheDemoRunsAsWrittenAndDoesWhatTheReadmeSays) {
    const std::vector<std::string> found = readmeExamples();
    // Each example has exactly one check, and each check its example.
    std::vector<const Example*> checks;
    for (const std::string& text : found) {
        std::vector<const Example*> matching;
        for (const Example& example : examples())
            if (text.find(example.key) != std::string::npos) matching.push_back(&example);
        ASSERT_EQ(matching.size(), 1u) << "a README example needs exactly one check here:\n" << text;
        checks.push_back(matching.front());
    }
    for (const Example& example : examples())
        EXPECT_EQ(std::count(checks.begin(), checks.end(), &example), 1) << "no README example for: " << example.key;

    // The repository's folder as scripts/run leaves it.
    TempDir folder;
    const fs::path repo = folder.path() / "repo";
    fs::create_directories(repo / "build");
    for (const char* built : {"game", "tools", "cmake_install.cmake"})
        fs::create_symlink(fs::path(VOREL_BUILD_FOLDER) / built, repo / "build" / built);
    const ProgramResult data = runProgram(VOREL_DEMODATA, {(repo / "build/demo").string()});
    ASSERT_EQ(data.exitCode, 0) << data.err;

    RunSettings settings;
    settings.limitSeconds = 120;
    // The examples set what they need themselves; the user's own save folder stays out of reach.
    settings.environment = {{"APPDATA", std::nullopt},
                            {"MESA_GL_VERSION_OVERRIDE", std::nullopt},
                            {"MESA_GLSL_VERSION_OVERRIDE", std::nullopt},
                            {"SDL_AUDIODRIVER", std::nullopt},
                            {"PKG_CONFIG_PATH", std::nullopt}};
    // Ending SDL unloads the GL driver, whose remaining buffers then look like leaks.
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings.environment.emplace_back("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
#if defined(__SANITIZE_ADDRESS__)
    settings.limitSeconds = 600;
    // A sanitizer build's library needs its runtime in the program that links it.
    folder.write("bin/cc", std::string("#!/bin/sh\nexec /usr/bin/cc -fsanitize=address,undefined \"$@\"\n"));
    fs::permissions(folder.path() / "bin/cc", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    settings.environment.emplace_back("PATH", (folder.path() / "bin").string() + ":" + (path != nullptr ? path : ""));
#endif

    // The README's examples run one after another in one shell session: an export stays.
    std::string exports;
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(found[i]);
        const std::string script = "set -e\ncd '" + repo.string() + "'\n" + exports + found[i];
        Played run{runProgram("/bin/bash", {"-c", script}, settings), repo};
        ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
        checks[i]->check(run);
        std::istringstream lines(found[i]);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("export ", 0) == 0) exports += line + '\n';
    }
}

}  // namespace
}  // namespace vorel::testsupport
