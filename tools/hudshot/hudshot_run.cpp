/*
 * Carries out script commands one after another on a single HUD and saves pictures of the result.
 * Run holds all the state that commands share: the HUD and its clock, the map markers and ring
 * phase, and a pause menu that exists only after a pause command. Most commands just change this
 * state, and a later shot or map draws it, so their order decides what a picture shows. Once a
 * pause menu exists, shots show it instead of the HUD, while run commands go on updating both.
 */
#include "tools/hudshot/hudshot_run.hpp"

#include "assets/archive.hpp"
#include "frontend/canvas.hpp"
#include "frontend/hud.hpp"
#include "frontend/level_map.hpp"
#include "frontend/map_markers.hpp"
#include "frontend/minimap.hpp"
#include "frontend/pause_menu.hpp"
#include "frontend/resources.hpp"

#include <optional>
#include <stdexcept>

namespace hudshot {

namespace {

namespace fe = vorel::frontend;

// Seconds that one update moves the HUD, pause menu and map markers forward.
constexpr float kUpdate = 1.0f / 30.0f;
// At 1/30 s each, these updates give the markers 1.5 s before a map is drawn.
constexpr int kMapMarkerUpdates = 45;

// Keeps references to the options and the stream, so both must outlive it.
struct Run {
    Run(const Options& o, std::ostream& s)
        : options(o), out(s), archive(o.qar), resources(withNames(archive, o.names)),
          hud(resources, fe::HudConfig{"police", "cop", 4}) {}

    // Lets the initialiser list load the names between building the archive and building the
    // resources from it.
    static vorel::assets::VaskArchive& withNames(vorel::assets::VaskArchive& a, const std::string& names) {
        a.loadNames(names);
        return a;
    }

    std::string path(const std::string& name) const { return options.output + "/" + name + ".bmp"; }

    // Advances the menu by one update and then empties what it has collected, printing a line for
    // each item. A save request is answered with saveDone at once, as no save is written here.
    void pauseUpdate(const fe::PauseInput& input) {
        pause->update(kUpdate, input);
        for (const int id : pause->takeSounds()) out << "pause sound " << id << '\n';
        for (const int entry : pause->takeUnported()) out << "pause entry " << entry << " (not available here)\n";
        if (pause->takeSaveRequest()) {
            out << "pause options save\n";
            pause->saveDone();
        }
    }

    // Guards commands that need an open menu; the text is the error shown when there is none.
    fe::PauseMenu& requirePause(const char* what) {
        if (!pause) throw std::runtime_error(what);
        return *pause;
    }

    // Writes the HUD as two pictures so that it can be laid over any background. The canvas starts
    // transparent to keep the HUD's own alpha. The first picture holds colour times alpha and the
    // second the alpha as grey: 200 at alpha 128 becomes 200 * 128 / 255 = 100, with 128 in the
    // mask.
    void hudShot(const std::string& name) {
        top.clearTransparent();
        hud.draw(top, clock, fe::kAllHudParts);
        fe::Canvas colour(top.width, top.height);
        fe::Canvas mask(top.width, top.height);
        for (std::size_t i = 0; i < top.pixels.size(); i += 4) {
            const unsigned alpha = top.pixels[i + 3];
            for (std::size_t c = 0; c < 3; ++c) {
                colour.pixels[i + c] = static_cast<std::uint8_t>(top.pixels[i + c] * alpha / 255u);
                mask.pixels[i + c] = static_cast<std::uint8_t>(alpha);
            }
        }
        colour.writeBmp(path(name));
        mask.writeBmp(options.output + "/" + name + "-mask.bmp");
        out << name << ": hearts " << hud.hearts << ", studs " << hud.studTotal << ", bar state "
            << static_cast<unsigned>(hud.barState) << ", sink " << hud.studSink[0] << ' ' << hud.studSink[1] << '\n';
    }

    // Needs an existing pause menu; execute checks this before calling.
    void pauseShot(const std::string& name) {
        fe::Canvas upper(400, 240);
        fe::Canvas lower(320, 240);
        pause->drawTop(upper, resources);
        pause->drawBottom(lower, resources);
        fe::composeScreens(upper, lower).writeBmp(path(name));
        const fe::RoundMenu& ring = pause->roundMenu;
        out << name << ": pause selected " << ring.current << ", menu state " << static_cast<unsigned>(ring.state);
        if (pause->finished) out << ", closed";
        // An empty ring has no current item to index.
        if (!ring.items.empty()) out << ", text " << ring.items[static_cast<std::size_t>(ring.current)].text;
        out << '\n';
    }

    void mapShot(const Command& c) {
        fe::Canvas canvas(320, 240);
        // A copy, because the command is const and the markers and field are added to the view
        // here.
        fe::MinimapView view = c.view;
        view.waypoints = markers;
        const fe::MapProjection projection = fe::minimapProjection(resources, c.level);
        if (projection.present) {
            // The player stands still while the markers advance. The field belongs to Run, so a
            // second map goes on from where the first one left it.
            for (int i = 0; i < kMapMarkerUpdates; ++i) {
                field.advance(kUpdate, projection, view.playerX, view.playerZ, view.mapAngle, markers);
            }
        }
        view.markerField = &field;
        // Set after the updates above, so the picture shows the phase from the ring command,
        // whatever they did to it.
        field.ringTime = ringPhase;
        fe::drawMinimap(canvas, resources, c.level, view);
        canvas.writeBmp(path(c.name));
    }

    void execute(const Command& c) {
        switch (c.kind) {
            case CommandKind::Run:
                // The clock moves by the step from the options, separately from the fixed kUpdate.
                // A count of 0 does nothing.
                for (std::uint32_t i = 0; i < c.count; ++i) {
                    hud.update(kUpdate);
                    if (pause) pauseUpdate({});
                    clock += options.clockStep;
                }
                break;
            case CommandKind::Hearts:
                hud.setHearts(c.count, false);
                break;
            case CommandKind::Studs:
                hud.studsBanked(c.type, static_cast<std::uint64_t>(c.total));
                break;
            case CommandKind::BrickCount:
                hud.superBricks.value = static_cast<std::uint32_t>(c.total);
                break;
            case CommandKind::BrickBank:
                hud.superBricks.banked(static_cast<std::uint32_t>(c.total));
                break;
            case CommandKind::Brick:
                hud.superBricks.show();
                break;
            case CommandKind::Marker:
                // Markers are numbered from 0 in script order. point.y holds the map's Z.
                markers.push_back({static_cast<int>(markers.size()), c.point.x, c.point.y});
                break;
            case CommandKind::Ring:
                ringPhase = c.seconds;
                break;
            case CommandKind::Map:
                mapShot(c);
                break;
            case CommandKind::Pause:
                // Each pause command starts over with a new menu; the old one is gone before the
                // new setup is built.
                pause.reset();
                pause.emplace(fe::pauseMenuSetup(resources, "localisation/gametext_uk.loc",
                                                 "localisation/systemtext_uk.loc"));
                pause->open();
                break;
            case CommandKind::Press: {
                // The button is held for one update and no release follows here; the next run
                // command sends empty input. The parser has already checked the name, so exactly
                // one flag is set.
                requirePause("press needs pause first");
                fe::PauseInput input;
                input.start = c.name == "START";
                input.a = c.name == "A";
                input.b = c.name == "B";
                input.left = c.name == "LEFT";
                input.right = c.name == "RIGHT";
                input.up = c.name == "UP";
                input.down = c.name == "DOWN";
                pauseUpdate(input);
                break;
            }
            case CommandKind::Touch: {
                requirePause("touch needs pause first");
                fe::PauseInput input;
                input.touching = true;
                input.touchX = c.point.x;
                input.touchY = c.point.y;
                // Holds the touch for the given number of updates and then sends one without it as
                // the release, so a count of 3 makes four updates.
                for (std::uint32_t i = 0; i < c.count; ++i) pauseUpdate(input);
                pauseUpdate({});
                break;
            }
            case CommandKind::Shot:
                if (pause) {
                    pauseShot(c.name);
                } else {
                    hudShot(c.name);
                }
                break;
        }
    }

    // Members are built in this order, not in that of the initialiser list: the archive must come
    // before the resources, and those before the HUD.
    const Options& options;
    std::ostream& out;
    vorel::assets::VaskArchive archive;
    fe::Resources resources;
    fe::Hud hud;
    fe::Canvas top{400, 240};
    fe::MapMarkerField field;
    std::vector<fe::MapMarkerSource> markers;
    float ringPhase = 0;
    double clock = 0;
    // Stays set after the menu has closed, so later shots still show it and add "closed" to their
    // line.
    std::optional<fe::PauseMenu> pause;
};

}  // namespace

void run(const Options& options, std::ostream& out) {
    // The data is opened and the HUD built before the script is read.
    Run state(options, out);
    // The whole script is parsed before the first command runs, so no picture is written while
    // later text is still unread.
    const std::vector<Command> commands = parseScript(options.script);
    for (const Command& command : commands) state.execute(command);
}

}  // namespace hudshot
