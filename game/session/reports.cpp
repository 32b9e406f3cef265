// What the session hands outward: the scripted-run report, the rate line, the overlay values
// and the progress at a scene change.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "runtime/player/angles.hpp"

#include <cmath>
#include <iostream>
#include <sstream>

namespace game_level {

// Gathers session state for readers outside it: report text, an update rate, debug values and the
// progress record. The scripted report is made in two steps, first copying the state into a
// ScriptedValues and then turning that into lines without touching the session. The rate stored by
// reportRate is the one debugValues shows until the next call. The progress record belongs to the
// session and is refreshed in place before it is handed over.
std::vector<std::string> scriptedReportLines(const ScriptedValues& v) {
    std::vector<std::string> lines;
    // Joins parts of any streamable type into one entry. Each call has its own stream, so nothing
    // carries over between lines.
    const auto line = [&lines](const auto&... parts) {
        std::ostringstream out;
        (out << ... << parts);
        lines.push_back(out.str());
    };
    // start holds only x and z, so its second element pairs with player[2]. The distance is flat:
    // from start (0, 0) to player (3, 9, 4) it is 5, and the height of 9 does not count.
    line("scripted: ", v.updates, " updates, player moved ", std::hypot(v.player[0] - v.start[0], v.player[2] - v.start[1]),
         " units, facing ", v.heading, ", run timer ", v.runTimer, ", height ", v.player[1]);
    line("StoryProgress ", v.storyProgress);
    line("screen brightness ", v.brightness);
    line("player ended at ", v.player[0], " ", v.player[1], " ", v.player[2]);
    line("studs: counter ", v.studCounter, ", ", v.studsCollecting, " collecting, ", v.studsCollected, " collected, ",
         v.studsLeft, " left");
    lines.push_back(v.superBrickLine);
    if (v.hudLines) {
        // The HUD text may hold several lines in one string; splitting it gives each its own entry
        // in the result.
        std::istringstream hud(*v.hudLines);
        for (std::string text; std::getline(hud, text);) lines.push_back(text);
    }
    std::ostringstream doors;
    doors << "doors:";
    for (const auto& [name, state] : v.doors) {
        // Doors in state 1 are left out, so a bare "doors:" means that none is in another state. A
        // door named gate in state 2 with timer 5 is written as gate=2/5.
        if (state.first != 1) doors << ' ' << vorel::assets::printableText(name) << '=' << state.first << '/'
                                    << state.second;
    }
    lines.push_back(doors.str());
    std::ostringstream sounds;
    sounds << "sounds:";
    for (const auto& [update, id] : v.sounds) sounds << ' ' << update << ':' << id;
    lines.push_back(sounds.str());
    std::ostringstream heights;
    heights << "heights:";
    for (float height : v.heights) heights << ' ' << height;
    lines.push_back(heights.str());
    return lines;
}

// Without a player the player fields keep their ScriptedValues defaults, and without a HUD
// hudLines stays unset, so the report has no HUD lines.
void LevelSession::reportScripted() const {
    ScriptedValues values;
    values.updates = updates;
    if (player) {
        values.player = player->position();
        values.start = player->start;
        // The signed cast makes headings past half a turn negative: 49152 is reported as -16384.
        values.heading = static_cast<std::int16_t>(player->locomotion.heading);
        values.runTimer = player->locomotion.runTimer;
    }
    values.storyProgress = runner.variable(std::string("StoryProgress")).value_or(0.0f);
    values.brightness = runner.screenFade.brightness();
    values.studCounter = studs.total;
    values.studsCollecting = studs.count(vorel::runtime::StudState::flying);
    values.studsCollected = studs.count(vorel::runtime::StudState::banked);
    values.studsLeft = studs.count(vorel::runtime::StudState::waiting);
    for (const game_doors::DoorObject& door : doors) {
        values.doors.push_back({door.name, {door.state.state, door.state.timer}});
    }
    values.sounds = soundLog;
    values.heights = heightLog;
    if (hud) {
        std::ostringstream lines;
        lines << "hud: " << hud->hearts << " hearts, stud display " << hud->studTotal << ", bar state "
              << static_cast<unsigned>(hud->barState) << "\nhud super bricks: shown count " << hud->superBricks.value
              << ", number " << (hud->superBricks.view().counterVisible ? "shown" : "hidden");
        values.hudLines = lines.str();
    }
    values.superBrickLine = superBricks.report();
    for (const std::string& line : scriptedReportLines(values)) {
        if (!line.empty()) std::cout << line << '\n';
    }
}

// Closes one counting period. The result is the number of updates since the previous call, so it
// is a rate per second only when this is called once a second. Script steps suppress the printed
// line, but the count is stored and reset either way.
unsigned LevelSession::reportRate() {
    if (scriptSteps.empty()) {
        std::cout << "updates/s " << updatesThisSecond << ", dt " << scheduler->lastDt << " s, stick "
                  << pad.slot(vorel::runtime::kPadStickX).value << ' ' << pad.slot(vorel::runtime::kPadStickY).value << '\n';
    }
    lastRate = updatesThisSecond;
    updatesThisSecond = 0;
    return lastRate;
}

vorel::runtime::DebugGameValues LevelSession::debugValues() const {
    vorel::runtime::DebugGameValues values;
    values.updatesPerSecond = lastRate;
    values.level = levelKey;
    if (player) {
        values.hasPlayer = true;
        values.position = player->position();
        // The heading is converted from its 16-bit form to radians and then to degrees, so a
        // quarter turn of about 1.5708 radians becomes 90.
        values.heading =
            vorel::runtime::headingRadians(static_cast<std::int16_t>(player->locomotion.heading)) * 180.0f / 3.1415927f;
    }
    values.scriptThreads = runner.threads.size();
    // Rooms are counted only while streaming keeps a current room; a level without streaming
    // has every room shown and no count.
    if (roomStreamer) {
        values.roomsKnown = true;
        values.roomsLoaded = roomStreamer->loaded.size();
    }
    return values;
}

// The reference is to the session's own record: it must not outlive the session, and a later call
// overwrites what it shows.
game_save::Progress& LevelSession::handOverProgress() {
    const std::span<const std::uint8_t> image(runner.progress.image);
    // Copies the bytes out of the runner's image, so the slot does not change when the runner's
    // progress does.
    progress.slot.assign(image.begin(), image.end());
    progress.studs = studs.total;
    progress.superBricks = superBrickCount;
    // The display's value is the count it shows; without a HUD the record keeps its own.
    if (hud) progress.superBrickDisplay = static_cast<float>(hud->superBricks.value);
    progress.superBrickProgress = superBrickProgress;
    return progress;
}

}  // namespace game_level
