/*
 * Turns one touch sample per update into button visuals, storyboards and a list of events for the
 * caller to carry out. Each update advances the timers, settles a pending answer or map switch,
 * finds the one button under the touch and passes it to actOnTouch; releases are handled in update
 * itself. The characters panel and the fast-travel map share the button records: opening the map
 * disables the main buttons and enables the area ones, and closing it does the reverse. The mode
 * field carries the map from one update to the next, so a level change requested by a tap takes
 * effect at the start of the following unpaused update.
 */
#include "runtime/interactions/touch_map_buttons.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorel::runtime {
namespace {

constexpr std::int32_t kSoundCharactersDenied = 19;
constexpr float kLongPress = 0.5f;  // seconds on the characters button that open its panel
// The largest finite float compares at or above every finite storyboard length, so ended() reports
// a marked storyboard as finished.
constexpr float kEndMarker = std::numeric_limits<float>::max();

constexpr std::size_t at(MapButton button) { return static_cast<std::size_t>(button); }
// The slot must be 0 to 5; slot 6 would already give areaExit.
constexpr MapButton areaButton(std::size_t slot) { return static_cast<MapButton>(at(MapButton::area0) + slot); }

}  // namespace

// A touch seen as off, on, on, off, off gives none, pressed, held, released, none. Touching again
// straight after released counts as a new press.
TouchPhase nextTouchPhase(TouchPhase previous, bool touching) {
    const bool down = previous == TouchPhase::pressed || previous == TouchPhase::held;
    if (touching) return down ? TouchPhase::held : TouchPhase::pressed;
    return down ? TouchPhase::released : TouchPhase::none;
}

// Rows are looked up by MapButton value, so their order must match the enum. A row left out would
// still compile and leave null names at the end, which the constructor would then assign to a
// string.
const MapButtonInfo* mapButtonInfo() {
    static constexpr MapButtonInfo kButtons[kMapButtonCount] = {
        {"buttonScan", "buttonIcon_scan", 0.0f, 0},
        {"buttonExit", "buttonIcon_exit", 0.0f, 0},
        {"buttonChars", "buttonIcon_chars", 0.0f, 0},
        {"buttonAudio", "buttonIcon_audio", 0.0f, 0},
        {"buttonRedBricks", "buttonIcon_redbricks", 0.0f, 0},
        {"buttonFreeplay", "buttonIcon_freeplay", 0.0f, 0},
        {"buttonHint", "buttonIcon_hint", 0.0f, 0},
        {"area_0", "icon_RizivaDoreZidov", 64.0f, 1},
        {"area_1", "icon_ZirizuzodOvudez", 64.0f, 1},
        {"area_2", "icon_Auburn", 64.0f, 1},
        {"area_3", "icon_ZeveVuzuzod", 64.0f, 1},
        {"area_4", "icon_RoruviRizaro", 64.0f, 1},
        {"area_5", "icon_DuradiriDudUvur", 64.0f, 1},
        {"area_exit", "icon_AreaExit", 64.0f, 1},
    };
    return kButtons;
}

// Ids must stay within 2 to 8: openFastTravel shifts the level mask by id - 2 and tests the home
// level against the same range. The row position matters too, because areaLevel stores rows, not
// ids.
const FastTravelLevel* fastTravelLevels() {
    // Rows 6 and 7 pair id 6 with the "06" pad and id 7 with the "05" pad: the data's own pairing.
    static constexpr FastTravelLevel kLevels[kFastTravelLevelCount] = {
        {2, "FastTravel_01_RizivaDoreZidov", "icon_RizivaDoreZidov"},
        {3, "FastTravel_02_ZirizuzodOvudez", "icon_ZirizuzodOvudez"},
        {4, "FastTravel_03_Auburn", "icon_Auburn"},
        {5, "FastTravel_04_ZeveVuzuzod", "icon_ZeveVuzuzod"},
        {6, "FastTravel_06_RoruviRizaro", "icon_RoruviRizaro"},
        {7, "FastTravel_05_ZerazeveDedud", "icon_DuradiriDudUvur"},
        {8, "FastTravel_07_Downtown", "icon_Downtown"},
    };
    return kLevels;
}

MapButtons::MapButtons(const MapButtonsSetup& setup) : MapButtonsSetup(setup) {
    const MapButtonInfo* info = mapButtonInfo();
    for (std::size_t i = 0; i < kMapButtonCount; ++i) buttons[i].icon = info[i].icon;
    setDisabled(MapButton::audio, true);
    // Every panel starts in its closed pose.
    for (const char* name : {"fastTravelOff", "charsClose", "ScanOff", "RedBricksOff", "FreeplayOff", "AudioOff",
                             "ExitOff", "HintOff"}) {
        playEnd(name);
    }
    slideIn(false);
    setDisabled(MapButton::chars, true);
}

// Drops a running storyboard of the same name first, so a name occurs at most once and a replay
// moves to the back of the list. Frames are converted at 30 per second: frame 8 starts at about
// 0.27 s.
void MapButtons::play(const std::string& storyboard, float startFrame) {
    std::erase_if(storyboards, [&](const MapStoryboard& s) { return s.name == storyboard; });
    storyboards.push_back({storyboard, startFrame / 30.0f});
}

void MapButtons::playEnd(const std::string& storyboard) {
    play(storyboard, 0.0f);
    // Relies on play() having just appended the storyboard at the back.
    storyboards.back().time = kEndMarker;
}

bool MapButtons::ended(const std::string& storyboard) const {
    const auto playing = std::find_if(storyboards.begin(), storyboards.end(),
                                      [&](const MapStoryboard& s) { return s.name == storyboard; });
    // A storyboard that was never played, or whose length is not in the table, counts as ended, so
    // it cannot block touches waiting for it.
    if (playing == storyboards.end()) return true;
    const auto length = storyboardLengths.find(storyboard);
    return length == storyboardLengths.end() || playing->time >= length->second;
}

// Resets the visual and its time even when the flag does not change, so a call in every update
// would keep the visual at its first moment.
void MapButtons::setDisabled(MapButton button, bool disabled) {
    MapButtonState& b = buttons[at(button)];
    b.disabled = disabled;
    b.visual = disabled ? "disabled" : "default";
    b.visualTime = 0.0f;
}

void MapButtons::toggle(MapButton button, bool on, std::vector<MapButtonsEvent>& events) {
    MapButtonState& b = buttons[at(button)];
    b.visual = on ? "toggleOn" : "toggleOff";
    b.visualTime = 0.0f;
    events.push_back({0, on ? kMapButtonSoundToggleOn : kMapButtonSoundToggleOff});
    b.on = on;
}

// Tests a circle centred in the box, not the box itself. A box at (100, 50) sized 40 by 30 with
// diameter 0 has centre (120, 65) and radius 20, so a touch at (120, 84) hits although the box
// ends at y 80. The released phase never hits, which is what leads update() to its release branch.
bool MapButtons::hit(MapButton button, const MapButtonsInput& input) const {
    if (buttons[at(button)].disabled) return false;
    if (input.phase != TouchPhase::pressed && input.phase != TouchPhase::held) return false;
    const MapButtonBox& box = boxes[at(button)];
    const float diameter = mapButtonInfo()[at(button)].diameter;
    const float radius = (diameter != 0.0f ? diameter : box[2]) / 2.0f;
    const float dx = input.x - (box[0] + box[2] / 2.0f);
    const float dy = input.y - (box[1] + box[3] / 2.0f);
    return std::sqrt(dx * dx + dy * dy) <= radius;
}

// Plays the entry storyboards of the shown buttons, from frame 0 or from frame 8. The characters
// button is skipped while its panel is open.
void MapButtons::slideIn(bool fromStart) {
    const float frame = fromStart ? 0.0f : 8.0f;
    if (!charactersOpen) play("CharsOnDelay", frame);
    if (scanShown) play("ScanOnDelay", frame);
    if (redBricksShown) play("RedBricksOnDelay", frame);
    if (freeplayShown) play("FreeplayOnDelay", frame);
}

void MapButtons::closeCharacters(std::vector<MapButtonsEvent>& events) {
    toggle(MapButton::chars, false, events);
    play("charsClose", 0.0f);
    slideIn(false);  // still open here, so "CharsOnDelay" is left out
    charactersOpen = false;
    events.push_back({10, 0});
}

void MapButtons::openFastTravel(std::uint32_t levelMask) {
    for (MapButton b : {MapButton::scan, MapButton::chars, MapButton::exit, MapButton::audio, MapButton::redBricks,
                        MapButton::freeplay, MapButton::hint}) {
        setDisabled(b, true);
    }
    for (std::size_t i = at(MapButton::area0); i <= at(MapButton::areaExit); ++i) {
        setDisabled(static_cast<MapButton>(i), false);
    }
    play("fastTravelOn", 0.0f);
    play("CharsOff", 0.0f);
    if (scanShown) play("ScanOff", 0.0f);
    if (redBricksShown) play("RedBricksOff", 0.0f);
    if (freeplayShown) play("FreeplayOff", 0.0f);
    // Without a home level among the destinations the map opens at once with no level selected
    // (255). Otherwise mode 3 makes the next update select the home level.
    if (homeLevel < 2 || homeLevel > 8) {
        mapLevel = 255;
        mode = 1;
    } else {
        pendingLevel = homeLevel;
        mode = 3;
    }
    // Packs the reachable destinations into the slots from the front, leaving out the home level;
    // the rest stay locked. With home level 3 and mask binary 1011 (ids 2, 3 and 5), slot 0 gets
    // row 0, slot 1 gets row 3 and slots 2 to 5 are locked. The slot bound matters when all seven
    // rows qualify, as there are only six slots.
    areaLocked.fill(true);
    std::size_t slot = 0;
    const FastTravelLevel* levels = fastTravelLevels();
    for (std::size_t row = 0; row < kFastTravelLevelCount && slot < areaLocked.size(); ++row) {
        const std::uint64_t id = levels[row].id;
        if (id == homeLevel || ((levelMask >> (id - 2)) & 1u) == 0) continue;
        areaLevel[slot] = static_cast<std::int32_t>(row);
        areaLocked[slot] = false;
        ++slot;
    }
    // A locked slot may hold a row from an earlier opening, so areaLevel is read only after
    // areaLocked.
    for (std::size_t t = 0; t < areaLocked.size(); ++t) {
        buttons[at(areaButton(t))].icon =
            areaLocked[t] ? "icon_Locked" : levels[static_cast<std::size_t>(areaLevel[t])].icon;
    }
}

bool MapButtons::closeFastTravel(bool force, bool mapReady, std::vector<MapButtonsEvent>& events) {
    // A refused close changes nothing, mode included, so the caller has to try again once the map
    // is ready.
    if (!force && !mapReady) return false;
    for (MapButton b : {MapButton::scan, MapButton::chars, MapButton::redBricks, MapButton::freeplay, MapButton::hint,
                        MapButton::exit, MapButton::audio}) {
        setDisabled(b, false);
    }
    for (std::size_t i = at(MapButton::area0); i <= at(MapButton::areaExit); ++i) {
        setDisabled(static_cast<MapButton>(i), true);
    }
    play("fastTravelOff", 0.0f);
    slideIn(true);
    mode = 0;
    events.push_back({12, 0});
    return true;
}

std::vector<MapButtonsEvent> MapButtons::update(const MapButtonsInput& input) {
    std::vector<MapButtonsEvent> events;
    for (MapStoryboard& s : storyboards) {
        if (s.time != kEndMarker) s.time += input.dt;
    }
    for (MapButtonState& b : buttons) b.visualTime += input.dt;
    // Returning here also keeps pressTime and pressedButton as they were, so a pause does not
    // count towards a long press.
    if (input.paused) return events;

    if (charactersOpen && input.characterKey != charactersKey) closeCharacters(events);

    // Answer 1 closes the map only when it is ready; until then the question stays pending. Answer
    // 2 forces the close, so its event 14 is followed by event 12.
    if (mode == 2 && input.answer == 1) {
        closeFastTravel(false, input.mapReady, events);
    } else if (mode == 2 && input.answer == 2) {
        events.push_back({14, chosenSlot});
        closeFastTravel(true, input.mapReady, events);
        mode = 0;
    }
    bool switched = false;
    if (mode == 3) {
        mode = 1;
        mapLevel = pendingLevel;
        switched = true;
    }
    if (!switched && input.charactersUsable && mode == 0) {
        if (buttons[at(MapButton::chars)].disabled) setDisabled(MapButton::chars, false);
        if (input.freeplayUsable) {
            setDisabled(MapButton::freeplay, false);
            if (input.freeplayUnlocked && !freeplayShown) {
                freeplayShown = true;
                play("FreeplayOnDelay", 0.0f);
                events.push_back({11, 0});
            }
        } else {
            // Sets the flag alone, leaving the current visual and its time untouched.
            buttons[at(MapButton::freeplay)].disabled = true;
        }
    } else {
        buttons[at(MapButton::chars)].disabled = true;
        buttons[at(MapButton::freeplay)].disabled = true;
    }

    std::optional<MapButton> touched;
    const std::pair<MapButton, bool> mainButtons[] = {
        {MapButton::scan, scanShown},         {MapButton::exit, true},      {MapButton::chars, true},
        {MapButton::audio, true},             {MapButton::redBricks, redBricksShown},
        {MapButton::freeplay, freeplayShown}, {MapButton::hint, hintShown},
    };
    // The first shown button that is hit wins. Disabled ones never hit, so with the map open the
    // touch falls through to the area buttons.
    for (const auto& [button, shown] : mainButtons) {
        if (shown && hit(button, input)) {
            touched = button;
            break;
        }
    }
    if (!touched && mode != 0) {
        if (hit(MapButton::areaExit, input)) {
            touched = MapButton::areaExit;
        } else {
            for (std::size_t t = 0; t < areaLocked.size(); ++t) {
                if (hit(areaButton(t), input)) touched = areaButton(t);
            }
        }
    }
    // While the panel is opening, touches are dropped and the press is forgotten. A finger still
    // down from the long press therefore neither acts again nor counts as a tap when lifted.
    if (touched && !ended("charsOpen")) touched.reset();

    if (touched) {
        const MapButton m = *touched;
        // A press that starts off every button still adds dt to pressTime below, so a button it
        // later slides onto is not seen as first touched.
        const bool first = pressTime == 0.0f;
        if (first) {
            pressedButton = static_cast<std::int32_t>(m);
        } else if (pressedButton != static_cast<std::int32_t>(m)) {
            pressedButton = -1;  // sliding onto a button does not press it
        }
        // While the characters button is on, no button acts on touch; the panel is closed by a
        // short tap, handled on release below, or by a changed key.
        if (!buttons[at(MapButton::chars)].on) actOnTouch(m, first, input, events);
    } else {
        // A tap is a release before 0.5 s. With dt 0.25, a release in the second update after the
        // press finds pressTime at exactly 0.5 and is neither a tap nor a long press.
        if (input.phase == TouchPhase::released && pressTime != 0.0f &&
            pressedButton == static_cast<std::int32_t>(MapButton::chars) && pressTime < kLongPress &&
            !buttons[at(MapButton::chars)].disabled) {
            MapButtonState& chars = buttons[at(MapButton::chars)];
            chars.visual = "pressed";
            chars.visualTime = 0.0f;
            events.push_back({0, kMapButtonSoundToggleOn});
            if (charactersOpen) {
                closeCharacters(events);
            } else {
                events.push_back({8, 0});
            }
        }
        pressedButton = -1;
        pressTime = 0.0f;
    }
    if (input.phase != TouchPhase::none) pressTime += input.dt;
    return events;
}

void MapButtons::actOnTouch(MapButton m, bool first, const MapButtonsInput& input,
                            std::vector<MapButtonsEvent>& events) {
    if (first) {
        switch (m) {
            case MapButton::scan:
                if (input.actionsUsable) {
                    toggle(m, true, events);
                    events.push_back({1, 0});
                }
                break;
            case MapButton::exit:
                if (input.exitUsable && input.actionsUsable) {
                    toggle(m, true, events);
                    events.push_back({2, 0});
                }
                break;
            case MapButton::audio:
                if (input.actionsUsable) {
                    const bool on = !buttons[at(m)].on;
                    toggle(m, on, events);
                    events.push_back({3, on ? 1 : 0});
                }
                break;
            case MapButton::redBricks:
                toggle(m, false, events);
                events.push_back({4, 0});
                break;
            case MapButton::freeplay:
                toggle(m, false, events);
                events.push_back({5, 0});
                break;
            case MapButton::hint:
                toggle(m, false, events);
                events.push_back({input.hintAlternative ? 6 : 7, 0});
                break;
            default: break;
        }
    }
    // The long press fires while the finger is still down, and only if the press began on this
    // button and the panel is not still moving.
    if (m == MapButton::chars && pressedButton == static_cast<std::int32_t>(MapButton::chars) &&
        pressTime > kLongPress && ended("charsClose") && ended("charsOpen")) {
        if (input.charactersMayOpen) {
            toggle(MapButton::chars, true, events);
            play("charsOpen", 0.0f);
            if (scanShown) play("ScanOff", 0.0f);
            if (redBricksShown) play("RedBricksOff", 0.0f);
            if (freeplayShown) play("FreeplayOff", 0.0f);
            charactersOpen = true;
            // Remembered so that update() can close the panel when the input's key differs.
            charactersKey = input.characterKey;
            events.push_back({9, 0});
        } else {
            events.push_back({0, kSoundCharactersDenied});
        }
    }
    if (mode == 1 && first) {
        if (m >= MapButton::area0 && m <= MapButton::area5) {
            const std::size_t t = at(m) - at(MapButton::area0);
            if (!areaLocked[t]) {
                // The first tap on an area shows its map and a second one asks about travelling.
                // With level 3 shown and id 5 in slot 1, the first tap sends 15 with value 5, the
                // next update makes 5 the map level, and a further tap sends 13 with value 1.
                const auto level = static_cast<std::uint8_t>(fastTravelLevels()[areaLevel[t]].id);
                if (level == mapLevel) {
                    mode = 2;
                    chosenSlot = static_cast<std::int32_t>(t);
                    events.push_back({13, static_cast<std::int32_t>(t)});
                } else {
                    pendingLevel = level;
                    mode = 3;
                    events.push_back({15, level});
                }
            }
        } else if (m == MapButton::areaExit) {
            // Leaving from another level's map goes back to the home level first; a further tap
            // then closes, provided the map is ready.
            if (homeLevel == mapLevel) {
                closeFastTravel(false, input.mapReady, events);
            } else {
                pendingLevel = homeLevel;
                mode = 3;
                events.push_back({15, homeLevel});
            }
        }
    }
}

}  // namespace vorel::runtime
