// vorel-frontshot: runs the front end without a window, driven by a front-end script, and
// writes a picture of both screens for every "shot" the script asks for.
#include "assets/archive.hpp"
#include "frontend/canvas.hpp"
#include "frontend/front_end.hpp"
#include "frontend/front_script.hpp"
#include "frontend/movie_host.hpp"
#include "frontend/resources.hpp"
#include "frontend/slot_summaries.hpp"
#include "cli/strict.hpp"

#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string qar = "artifacts/romfs/romfs/kolv_vale3ds.qar";
    std::string names = "artifacts/romfs/romfs/kolv_vale3ds.csv";
    std::string movies = "artifacts/romfs/romfs/cutscenes";
    std::string script;
    std::string output = ".";
    // The command line accepts 1 to 9.
    int language = 1;
    bool askLanguage = true;
    std::string save;
};

// Handles the argument at i. --returning stands alone, while the other options take the next
// argument as their value.
void readArgument(Options& options, int argc, char** argv, int& i) {
    const std::string arg = argv[i];
    if (arg == "--returning") {
        options.askLanguage = false;
    } else if (arg == "--qar") {
        options.qar = strict::nextValue(argc, argv, i);
    } else if (arg == "--names") {
        options.names = strict::nextValue(argc, argv, i);
    } else if (arg == "--movies") {
        options.movies = strict::nextValue(argc, argv, i);
    } else if (arg == "--script") {
        options.script = strict::nextValue(argc, argv, i);
        // The result is dropped, since only the check matters here; runScript gets the text again
        // later.
        vorel::frontend::parseFrontScript(options.script);  // a faulty script stops us before loading
    } else if (arg == "--output") {
        options.output = strict::nextValue(argc, argv, i);
    } else if (arg == "--language") {
        options.language = static_cast<int>(strict::integer(strict::nextValue(argc, argv, i), 1, 9));
    } else if (arg == "--save") {
        options.save = strict::nextValue(argc, argv, i);
    } else {
        strict::reject("unknown option", arg);
    }
}

Options parseArguments(int argc, char** argv) {
    Options options;
    strict::readArguments(argc, argv, [&](int& i) { readArgument(options, argc, argv, i); });
    if (options.script.empty()) throw std::runtime_error("--script is required");
    return options;
}

// Builds the front end from the bottom up. The archive, resources and host are declared before the
// front end that is built on them, so they are destroyed after it.
void run(int argc, char** argv) {
    const Options options = parseArguments(argc, argv);
    vorel::assets::VaskArchive archive(options.qar);
    archive.loadNames(options.names);
    vorel::frontend::Resources resources(archive);
    vorel::frontend::MoviePictureHost host(options.movies);

    vorel::frontend::FlowConfig config;
    config.askLanguage = options.askLanguage ? 1 : 0;
    config.language = options.language;
    // Without --save the slots keep the defaults of FlowConfig.
    if (!options.save.empty()) {
        config.slots = vorel::frontend::slotSummariesFromSave(options.save, archive, options.language);
    }
    vorel::frontend::FrontEnd front(resources, &host, config);
    // One canvas for each screen, reused by all shots.
    vorel::frontend::Canvas top(400, 240);
    vorel::frontend::Canvas bottom(320, 240);

    vorel::frontend::ScriptHooks hooks;
    // Called from inside runScript, so it sees the front end as it is at that point of the script.
    // The locals it captures by reference are all still alive then. Both canvases must be drawn
    // before they are joined; with the default folder a shot named "title" goes to "./title.bmp".
    hooks.shot = [&](const std::string& name) {
        front.draw(top, bottom);
        vorel::frontend::composeScreens(top, bottom).writeBmp(options.output + "/" + name + ".bmp");
        // The cast makes the prompt print as a number.
        std::cout << name << ": screen " << vorel::frontend::screenName(front.flow.screen) << " prompt "
                  << static_cast<unsigned>(front.flow.prompt) << '\n';
    };
    // Runs the whole script, taking the shots on the way. The summary below therefore describes
    // the state after the last command.
    const unsigned updates = vorel::frontend::runScript(front, options.script, hooks);
    std::cout << "frontshot: " << updates << " updates, screen " << vorel::frontend::screenName(front.flow.screen)
              << ", handoff slot " << front.flow.chosenSlot
              << (front.flow.screen == vorel::frontend::Screen::Done ? " (done)" : "") << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    try {
        run(argc, argv);
    } catch (const std::exception& e) {
        // Shot lines already printed should appear before the error.
        std::cout.flush();
        std::cerr << "vorel-frontshot: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
